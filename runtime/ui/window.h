#pragma once
// Windows. A window class is a subclass of rt::Window that builds its
// controls from its design table (design.h) in its constructor, binds its
// typed members by name, registers its event handlers there, and is
// registered by class name (registry.h):
//
//   w_example::w_example() {
//       rt::build(*this, kWindow, kControls);
//       lb_1 = bind<rt::ListBox>("lb_1");
//       on("open", [this] { PostEvent("ue_postopen"); });
//   }
//
// Positions and sizes are layout units (environment.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/names.h"
#include "runtime/ui/look.h"
#include "runtime/ui/object.h"

class QAction;
class QEventLoop;
class QMainWindow;
class QWidget;

namespace rt {

class Control;
namespace detail {
struct WindowAccess;
}  // namespace detail
class Menu;
class MenuItem;

enum class WindowType { Main, Child, Popup, Response, MdiFrame, MdiHelp };

// One place on a window's toolbar: a button for a menu item, or a gap.
struct ToolbarEntry {
    MenuItem* item = nullptr;  // null for a gap
    bool drop_down = false;    // a button that drops down its item's children
};

class Window : public Object {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    Window();
    ~Window() override;

    // The class name the window was registered and opened under.
    const std::string& class_name() const { return class_name_; }

    int16_t X() const { return x_; }
    int16_t Y() const { return y_; }
    int16_t Width() const { return width_; }
    int16_t Height() const { return height_; }
    void X(int16_t v);
    void Y(int16_t v);
    void Width(int16_t v);
    void Height(int16_t v);
    int Move(int x, int y);
    int Resize(int w, int h);

    std::string Title() const { return title_; }
    void Title(const std::string& t);
    bool Visible() const { return visible_; }
    void Visible(bool v);
    int Hide() {
        Visible(false);
        return 1;
    }
    int Show() {
        Visible(true);
        return 1;
    }

    WindowType window_type() const { return type_; }
    void set_window_type(WindowType t);
    // The title bar's control menu and close box; without it the user
    // cannot close the window that way (the close step does nothing).
    bool ControlMenu() const { return control_menu_; }
    void ControlMenu(bool on);
    bool MinBox() const { return min_box_; }
    void MinBox(bool on);
    bool MaxBox() const { return max_box_; }
    void MaxBox(bool on);
    // False: the user cannot change the window's size.
    bool Resizable() const { return resizable_; }
    void Resizable(bool on);

    // The menu class this window carries; setting it creates this window's
    // own instance of the menu (destroyed with the window). Unknown class:
    // no menu.
    std::string MenuName() const { return menu_name_; }
    void MenuName(const std::string& cls);
    Menu* menu() const { return menu_.get(); }
    // Whether this window's menu has an item of that name with its check mark on.
    bool MenuChecked(std::string_view item) const;

    // The status line.
    int SetMicroHelp(const std::string& text);
    std::string MicroHelp() const { return microhelp_; }
    // What the status line shows again once a menu has closed; "" keeps the
    // last highlighted entry's microhelp.
    std::string RestingMicroHelp() const { return resting_microhelp_; }
    void RestingMicroHelp(const std::string& text) { resting_microhelp_ = text; }

    // The client area's colour (kDefaultColor: the look's own).
    Color BackColor() const { return back_color_; }
    void BackColor(Color c);
    // The layout keeps room at its top for a toolbar that the runtime shows
    // above the client area: true makes the window grow by the toolbar, so
    // the bottom of the layout stays in view.
    bool GrowsForToolbar() const { return grows_for_toolbar_; }
    void GrowsForToolbar(bool on);

    // The toolbar as built from the menu: buttons in order with gaps.
    std::vector<ToolbarEntry> toolbar_layout() const;
    // Rebuilds menu bar and toolbar after the menu's items changed.
    void refresh_menu();

    // Creates a control of type T (constructed with args) under this
    // window's client area with the given name.
    template <class T, class... A>
    T* add(std::string name, A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* p = c.get();
        adopt(std::move(c), nullptr, std::move(name), {});
        return p;
    }
    // Takes a control made elsewhere (tab pages use it). container is the
    // widget to place it in (null: the client area); prefix is the dotted
    // path of its parent ("tab_1.tabpage_1").
    Control* adopt(std::unique_ptr<Control> c, QWidget* container, std::string name,
                   std::string prefix);

    // A control by name ("lb_1", or "tab_1.tabpage_1.lb_1"), or null.
    Control* control(std::string_view name) const;
    // The control of that name as its kind, for a window's typed members:
    //   lb_1 = bind<rt::ListBox>("lb_1");
    // A name the window has no control of that kind for is a fault of the
    // window's code: std::logic_error names window and control.
    template <class T>
    T* bind(std::string_view name) const {
        T* c = dynamic_cast<T*>(control(name));
        if (!c) unbound(name);
        return c;
    }
    const std::vector<Control*>& controls() const { return order_; }

    // The control with the focus in this window, or null.
    Control* focused_control() const { return focus_; }
    // The control a handler of the control being left kept the focus from
    // (null once the focus moved since): a mouse click on it does nothing.
    Control* focus_refused() const { return refused_; }

    // Values a window exposes by name (instance variables).
    void expose(std::string name, std::function<Value()> getter);
    bool has_var(std::string_view name) const;
    Value var(std::string_view name) const;

    // True while the window is open (between Open and Close).
    bool is_open() const { return open_; }
    // True while a response window opened after it is open: it takes no input.
    bool blocked() const { return blocked_ > 0; }

    // A key pressed in the window, as a shortcut code (virtual key + 256 Ctrl
    // + 512 Alt + 1024 Shift). Chooses a menu item by shortcut or by the
    // menu bar's access key, clicks the control bound to an access key, Enter
    // clicks the default button, Escape the cancel button, Tab moves the
    // focus. True when something took the key.
    bool press_key(int code);

    QWidget* widget() const;
    QWidget* client() const;

  private:
    [[noreturn]] void unbound(std::string_view name) const;
    friend class Control;
    friend class MenuItem;
    friend struct detail::WindowAccess;
    void set_focus_control(Control* c);
    // The controls Tab moves along, in tab order, that can take the focus now.
    std::vector<Control*> tab_ring() const;
    // The control that has the focus when the window opens and none was
    // given it: the first in tab order that can take it (the first in the
    // window's order when no control is numbered).
    Control* first_focus() const;
    void build_qt_menu();
    void sync_menu_states();
    void bind_mnemonics();
    void apply_flags();
    void apply_size();

    std::string class_name_;
    int16_t x_ = 0, y_ = 0, width_ = 2926, height_ = 1917;
    std::string title_;
    bool visible_ = true;
    WindowType type_ = WindowType::Main;
    bool control_menu_ = true, min_box_ = true, max_box_ = true, resizable_ = true;
    std::string menu_name_;
    std::unique_ptr<Menu> menu_;
    std::string microhelp_;
    std::string resting_microhelp_;
    Color back_color_ = kDefaultColor;
    bool grows_for_toolbar_ = false;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<Control*> order_;
    NameMap<Control*> by_name_;
    NameMap<std::function<Value()>> vars_;
    Control* focus_ = nullptr;
    // While the focus leaves a control its handlers may give it back
    // (refocused_) or send it elsewhere (redirect_); the move settles after.
    Control* leaving_ = nullptr;
    Control* redirect_ = nullptr;
    bool refocused_ = false;
    Control* refused_ = nullptr;  // the last control the focus was kept from
    bool open_ = false;
    int blocked_ = 0;
    QMainWindow* qt_ = nullptr;
    std::vector<std::pair<MenuItem*, QAction*>> tb_actions_;  // toolbar buttons
    QEventLoop* close_loop_ = nullptr;                        // a waiting opener's loop
    std::vector<Window*> blocked_by_me_;
};

// Opening and closing. Open and OpenWithParm use the class-wide instance
// (opening a window that is open reaches the open one); OpenNew makes a new
// instance each time. They return the window, or null when the class is not
// registered or its open failed. A response window returns only when it has
// closed (the answer is in message().StringParm); the result is then null,
// or the window itself when it is still open (a driver left it open).
Window* Open(std::string_view cls);
Window* OpenWithParm(std::string_view cls, const std::string& parm);
Window* OpenWithParm(std::string_view cls, double parm);
Window* OpenWithParm(std::string_view cls, Object* parm);
Window* OpenNew(std::string_view cls);
Window* OpenNew(std::string_view cls, const std::string& parm);

// Runs closequery (a result of 1 keeps the window open: -1) and close, then
// destroys the window with its controls and its menu instance. 1 closed.
int Close(Window* w);
// As Close, with text put into message().StringParm.
int CloseWithReturn(Window* w, const std::string& text);

// The class-wide instance of the class while it is open, else null.
Window* instance(std::string_view cls);
// Every open window of the class, in order of opening.
std::vector<Window*> instances(std::string_view cls);
// Every open window, in order of opening.
std::vector<Window*> open_windows();
// True when w is an open window.
bool IsValid(const Window* w);
// Destroys every window without running events (halt, between scenarios);
// notify: tell the window observer of each (the halt does).
void close_all_windows(bool notify = false);

// Observes windows opened and closed (the driver's transcript).
void set_window_observer(std::function<void(Window&, bool opened)> fn);

// How an opener waits for a response window. Without a runner, the GUI runs
// a nested event loop until the window closes. The driver installs a runner
// that goes on with its steps on the modal window until it closes.
void set_modal_runner(std::function<void(Window&)> runner);

}  // namespace rt
