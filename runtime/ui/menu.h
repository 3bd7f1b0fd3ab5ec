#pragma once
// Menus. A menu class is a subclass of rt::Menu that builds its item tree in
// its constructor and is registered by name (registry.h); every window that
// carries it gets its own instance (Window::MenuName).
//
//   class m_result : public rt::Menu {
//   public:
//       m_result() {
//           auto* m_output = add("m_output", "&Output");
//           auto* m_print = m_output->add("m_print", "&Print...\tCtrl+P");
//           m_print->Shortcut(336).MicroHelp("Prints the selected Report...")
//               .ToolbarItemName("Print!").ToolbarItemText("Print");
//           m_print->on("clicked", [m_print] { m_print->ParentWindow()->TriggerEvent("Ue_Print");
//           });
//       }
//   };
//
// Events of an item: "clicked" (chosen by mouse, access key, shortcut or
// toolbar) and "selected" (highlighted without being chosen).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/object.h"

class QAction;
class QIcon;

namespace rt {

class Window;
class Menu;
namespace detail {
struct MenuItemAccess;
}  // namespace detail

class MenuItem : public Object {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    MenuItem(std::string name, std::string text);
    ~MenuItem() override;

    // Adds a child item at the end; returns it.
    MenuItem* add(std::string name, std::string text);
    const std::vector<MenuItem*>& items() const { return item_ptrs_; }
    MenuItem* parent_item() const { return parent_; }
    Menu* menu() const { return menu_; }
    // The window that carries this item's menu (null while none does).
    Window* ParentWindow() const;

    // Properties. Text: "&" marks the access key, a tab separates the
    // shortcut text, "-" is a separator.
    const std::string& Text() const { return text_; }
    MenuItem& Text(std::string t);
    // Virtual-key code + 256 Ctrl + 512 Alt + 1024 Shift; 0 none.
    int Shortcut() const { return shortcut_; }
    MenuItem& Shortcut(int code);
    const std::string& MicroHelp() const { return microhelp_; }
    MenuItem& MicroHelp(std::string t);
    // A stock picture name ("Print!", "Exit!", ...): the item also gets a
    // toolbar button.
    const std::string& ToolbarItemName() const { return tb_name_; }
    MenuItem& ToolbarItemName(std::string n);
    const std::string& ToolbarItemText() const { return tb_text_; }
    MenuItem& ToolbarItemText(std::string t);
    int ToolbarItemSpace() const { return tb_space_; }
    MenuItem& ToolbarItemSpace(int s);
    // 0 keeps menu order; otherwise buttons are ordered by it (stable).
    int ToolbarItemOrder() const { return tb_order_; }
    MenuItem& ToolbarItemOrder(int o);
    // The item's button drops down its children's buttons, in columns.
    bool ToolbarItemDown() const { return tb_down_; }
    MenuItem& ToolbarItemDown(bool d);
    int ToolbarItemDownColumns() const { return tb_down_columns_; }
    MenuItem& ToolbarItemDownColumns(int c);
    bool Enabled() const { return enabled_; }
    MenuItem& Enabled(bool e);
    bool Visible() const { return visible_; }
    MenuItem& Visible(bool v);
    bool Checked() const { return checked_; }
    MenuItem& Checked(bool c);
    int Check() {
        Checked(true);
        return 1;
    }
    int Uncheck() {
        Checked(false);
        return 1;
    }

    bool is_separator() const { return text_ == "-"; }
    // True when the user can choose the item now: it and every item above it
    // enabled and visible, not a separator.
    bool choosable() const;
    // The user chooses the item: raises clicked when choosable; else nothing.
    bool choose();
    // The user highlights the item: the window shows its microhelp, then the
    // item raises selected.
    void highlight();

    // Depth-first search of this item's subtree by name (not the item itself).
    MenuItem* find(std::string_view name) const;
    QAction* action() const { return action_; }

  private:
    friend class Menu;
    friend class Window;
    friend struct detail::MenuItemAccess;
    void changed();
    std::string text_;
    int shortcut_ = 0;
    std::string microhelp_, tb_name_, tb_text_;
    int tb_space_ = 0, tb_order_ = 0, tb_down_columns_ = 0;
    bool tb_down_ = false;
    bool enabled_ = true, visible_ = true, checked_ = false;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::vector<MenuItem*> item_ptrs_;
    MenuItem* parent_ = nullptr;
    Menu* menu_ = nullptr;
    QAction* action_ = nullptr;
};

class Menu : public Object {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    Menu();
    ~Menu() override;

    const std::string& class_name() const { return class_name_; }

    // Adds an item of the menu bar.
    MenuItem* add(std::string name, std::string text);
    const std::vector<MenuItem*>& items() const { return root_.items(); }
    // An item anywhere in the tree by name, or null.
    MenuItem* item(std::string_view name) const;
    // Every item in menu order (depth first).
    std::vector<MenuItem*> all_items() const;
    // The first choosable item in menu order with this shortcut, else null.
    MenuItem* item_for_shortcut(int code) const;
    Window* ParentWindow() const { return window_; }

  private:
    friend class Window;
    friend class MenuItem;
    friend std::unique_ptr<Menu> create_menu(std::string_view cls);
    std::string class_name_;
    MenuItem root_;
    Window* window_ = nullptr;
};

// The icon of a stock toolbar picture name (matched without regard to case);
// unknown names get a plain drawn icon.
QIcon stock_icon(std::string_view name);

// Shortcut codes: "Ctrl+G" -> 327, "Shift+F1" -> 1136, "Enter" -> 13;
// 0 when the text names no key. shortcut_text(327) == "Ctrl+G".
int parse_key(std::string_view text);
std::string shortcut_text(int code);

}  // namespace rt
