#pragma once
// Controls: each is an rt::Object over a Qt widget, with position and size in
// layout units. Events by name: clicked, doubleclicked (lists: one argument,
// the 1-based index), selectionchanged (only for the user's choice, never
// for a script's SelectItem), modified (edits: on leaving or Enter when the
// text changed), getfocus, losefocus, constructor (run when the window
// opens, before its open event).
//
// Rt::Control is open for other kinds (the report control): a subclass
// hands its widget to the base constructor and overrides what it needs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/look.h"
#include "runtime/ui/object.h"

class QWidget;
class QListWidget;
class QComboBox;
class QTabWidget;

namespace rt {

class Window;
namespace detail {
struct ControlAccess;
struct StaticTextAccess;
}  // namespace detail

class Control : public Object {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    // Takes ownership of the widget.
    explicit Control(QWidget* widget);
    ~Control() override;

    QWidget* widget() const;
    // The window that holds the control (null until it is added to one).
    Window* window() const { return window_; }
    // Dotted name within the window ("lb_1", "tab_1.tabpage_1.lb_1").
    const std::string& path() const { return path_; }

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

    virtual std::string Text() const;
    virtual void Text(const std::string& t);

    // The control's own flags (a control on a disabled tab page keeps its own).
    bool Enabled() const;
    void Enabled(bool e);
    bool Visible() const;
    void Visible(bool v);
    int Hide() {
        Visible(false);
        return 1;
    }
    int Show() {
        Visible(true);
        return 1;
    }
    // True when a user can reach the control now: enabled and visible up to
    // the window, and the window not blocked by a response window.
    bool usable() const;

    int TabOrder() const { return tab_order_; }
    void TabOrder(int t) { tab_order_ = t; }
    // Moves the focus here: the control that had it raises losefocus (and an
    // edit its modified) first, then this one raises getfocus.
    int SetFocus();
    bool focused() const;
    // A user's gesture moves the focus here first; false when a handler of
    // the control left kept the focus (or the control is gone or unusable).
    bool take_focus();

    // What a user's gestures do; the driver and the Qt signals call these.
    // A control that is not usable does nothing.
    virtual void user_click();
    virtual void user_double_click();
    // The access key of the text ("&Move" gives 'M'), 0 when none.
    char mnemonic() const;

  protected:
    // Called when the control has been placed in its window.
    virtual void attached() {}
    // Called before the focus leaves the control (edits raise modified).
    virtual void leaving() {}
    void apply_geometry();

  private:
    friend class Window;
    friend struct detail::ControlAccess;
    QWidget* widget_;
    Window* window_ = nullptr;
    std::string path_;
    int16_t x_ = 0, y_ = 0, width_ = 100, height_ = 80;
    int tab_order_ = 0;
    std::string text_;
    bool enabled_ = true, visible_ = true;
};

// A static text paints its background in its window's colour, so it covers
// the lines drawn behind it (a caption on a frame line sits in a gap).
class StaticText : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    StaticText();
    std::string Text() const override;
    void Text(const std::string& t) override;
    rt::BorderStyle BorderStyle() const { return border_; }
    void BorderStyle(rt::BorderStyle b);
    rt::Alignment Alignment() const { return alignment_; }
    void Alignment(rt::Alignment a);
    // A colour set here holds whether the text is enabled or not (a text
    // disabled only to keep the focus away stays legible).
    Color TextColor() const { return text_color_; }
    void TextColor(Color c);

  private:
    friend struct detail::StaticTextAccess;
    Control* buddy_ = nullptr;  // the control its access key focuses
    rt::BorderStyle border_ = rt::BorderStyle::None;
    rt::Alignment alignment_ = rt::Alignment::Left;
    Color text_color_ = kDefaultColor;
};

class SingleLineEdit : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    SingleLineEdit();
    std::string Text() const override;
    void Text(const std::string& t) override;
    int Limit() const;
    void Limit(int n);  // 0: no limit
    bool Password() const;
    void Password(bool p);
    // A display-only edit shows its text, takes the focus and lets the user
    // select and copy, but not type; scripts still change it.
    bool DisplayOnly() const;
    void DisplayOnly(bool d);
    // Replaces the selection (or inserts at the caret) with text.
    int ReplaceText(const std::string& text);
    int SelectText(int start, int length);
    std::string SelectedText() const;
    // Inserts the clipboard's text at the caret, replacing the selection.
    int Paste();
    // The user's edit: replaces the text and leaves the control (a
    // display-only edit takes the focus and keeps its text).
    void user_type(const std::string& text);
    // Empties the edit and overwrites what it held in memory (the edit's
    // own text and the copy kept for the modified event): for a password,
    // once the login is done. Triggers no event.
    void wipe_text();

  protected:
    void leaving() override;
    void attached() override;

  private:
    std::string committed_;  // text as of the last modified or script change
};

class MultiLineEdit : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    MultiLineEdit();
    std::string Text() const override;
    void Text(const std::string& t) override;
    int Limit() const;
    void Limit(int n);
    int ReplaceText(const std::string& text);
    int SelectText(int start, int length);
    std::string SelectedText() const;
    int Paste();
    // Display-only: shown, selectable, but the user cannot change the text
    // (a script still can).
    bool DisplayOnly() const;
    void DisplayOnly(bool d);
    // The user's edit; a display-only edit takes none.
    void user_type(const std::string& text);

  protected:
    void leaving() override;
    void attached() override;

  private:
    std::string committed_;
    int limit_ = 0;
};

class CommandButton : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    CommandButton();
    // A click takes the focus first (the control left raises its events).
    void user_click() override;
    bool Default() const { return default_; }
    void Default(bool d);
    bool Cancel() const { return cancel_; }
    void Cancel(bool c) { cancel_ = c; }

  protected:
    void attached() override;

  private:
    bool default_ = false, cancel_ = false;
};

class PictureButton : public CommandButton {
  public:
    PictureButton();
    std::string PictureName() const { return picture_; }
    void PictureName(const std::string& p);

  private:
    std::string picture_;
};

class CheckBox : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    CheckBox();
    bool Checked() const;
    void Checked(bool c);
    void user_click() override;

  protected:
    void attached() override;
};

// Radio buttons form one group per parent (window client area, tab page or
// group box): checking one unchecks the others.
class RadioButton : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    RadioButton();
    bool Checked() const;
    void Checked(bool c);
    void user_click() override;
    // The group box the button sits in, for grouping (null: its parent).
    void group(Control* group_box) { group_ = group_box; }
    Control* group() const { return group_; }

  protected:
    void attached() override;

  private:
    Control* group_ = nullptr;
};

// A group box's caption sits in a gap of its frame line. It is drawn behind
// the controls laid inside it and takes no clicks, whatever its place in the
// window's description.
class GroupBox : public Control {
  public:
    GroupBox();
    // The caption's colour (kDefaultColor: the window text colour).
    Color TextColor() const { return text_color_; }
    void TextColor(Color c);

  protected:
    void attached() override;

  private:
    Color text_color_ = kDefaultColor;
};

// Lines are drawn on the window's surface, behind every control.
class Line : public Control {
  public:
    Line();
    // End points in layout units, relative to the client area.
    void set_line(int x1, int y1, int x2, int y2, int thickness = 5);

  protected:
    void attached() override;
};

// Operations shared by list boxes and drop-down lists; positions are
// 1-based. A list is sorted unless Sorted(false) says otherwise, as on the
// platform. The list search finds the first entry, after the start index,
// that begins with the text (ignoring case, as the platform's list search).
class ListControl : public Control {
  public:
    explicit ListControl(QWidget* widget);

    bool Sorted() const { return sorted_; }
    void Sorted(bool s);

    // Adds at the end, or at the sorted place; returns the position, -1 on error.
    int AddItem(const std::string& item);
    // Inserts before index (a sorted list takes its sorted place); appends
    // when index is past the end; the position, or -1 when index < 1.
    int InsertItem(const std::string& item, int index);
    // The number of entries left, or -1 when index is out of range.
    int DeleteItem(int index);
    int Reset();
    // Selects the first entry after start that begins with item; its index,
    // 0 when none matches (the selection stays), -1 on error.
    int SelectItem(const std::string& item, int start);
    // Selects entry index (0 clears the selection); the index, or -1 when
    // out of range (the selection stays).
    int SelectItem(int index);
    // The index of the first entry after start that begins with text; -1
    // when none.
    int FindItem(const std::string& text, int start) const;
    std::string SelectedItem() const;
    // The selected entry's index, 0 when none.
    int SelectedIndex() const;
    int TotalItems() const { return static_cast<int>(items_.size()); }
    using Control::Text;
    // The text of entry i; empty outside 1..TotalItems.
    std::string Text(int i) const;
    std::string Text(int i) { return static_cast<const ListControl*>(this)->Text(i); }
    const std::vector<std::string>& items() const { return items_; }

    // The user picks entry index: selects it and raises selectionchanged.
    virtual void user_pick(int index);
    // The user double-clicks entry index: the first click selects it
    // (selectionchanged), then doubleclicked.
    virtual void user_double_click_item(int index);

  protected:
    virtual void sync_widget() = 0;  // items and selection to the widget
    // Entry pos (1-based) was just added: the widget takes it. Rebuilding
    // the whole widget instead makes filling a long list quadratic.
    virtual void sync_added(int pos) {
        (void)pos;
        sync_widget();
    }
    virtual void sync_selection() = 0;  // selection only
    std::vector<std::string> items_;
    int selected_ = 0;  // 1-based, 0 none
    bool sorted_ = true;
    bool syncing_ = false;  // true while the runtime updates the widget

  private:
    int sorted_position(const std::string& item) const;
};

class ListBox : public ListControl {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    ListBox();
    bool MultiSelect() const { return multi_; }
    void MultiSelect(bool m);
    // Multi-select state of entry index.
    int SetState(int index, bool selected);
    int State(int index) const;
    int TotalSelected() const;
    using ListControl::Text;
    std::string Text() const override { return SelectedItem(); }
    void Text(const std::string&) override {}

  protected:
    void sync_widget() override;
    void sync_added(int pos) override;
    void sync_selection() override;
    void attached() override;

  private:
    QListWidget* list() const;
    bool multi_ = false;
    std::vector<bool> states_;
};

// A drop-down's layout height includes its open list: closed it is one line
// high, open its list takes the rest of that height (whole entries, with a
// scroll bar for the others).
class DropDownListBox : public ListControl {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    DropDownListBox();
    bool AllowEdit() const { return allow_edit_; }
    void AllowEdit(bool a);
    using ListControl::Text;
    // The edit text (AllowEdit) or the chosen entry.
    std::string Text() const override;
    void Text(const std::string& t) override;
    // The user types into an editable drop-down and leaves it (modified).
    void user_type(const std::string& text);
    // selectionchanged; a pick-only list then raises modified at once when
    // its text changed, an editable one when the user leaves it.
    void user_pick(int index) override;

  protected:
    void sync_widget() override;
    void sync_selection() override;
    void attached() override;
    void leaving() override;

  private:
    QComboBox* combo() const;
    void picked(const std::string& committed_before);
    bool allow_edit_ = false;
    std::string edit_text_;
    std::string committed_;
};

class Tab;

// A page of a tab control: holds controls of its own.
class TabPage : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    TabPage();
    template <class T, class... A>
    T* add(std::string name, A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* p = c.get();
        add_control(std::move(c), std::move(name));
        return p;
    }
    Tab* tab() const { return tab_; }
    // The tip its tab shows while the tab control shows tips.
    const std::string& PowerTipText() const { return tip_; }
    void PowerTipText(const std::string& tip);
    // Takes a control made elsewhere (the window builder) under the name.
    void add_control(std::unique_ptr<Control> c, std::string name);

  private:
    friend class Tab;
    std::string tip_;
    Tab* tab_ = nullptr;
    std::vector<std::pair<std::unique_ptr<Control>, std::string>> pending_;
};

class Tab : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    Tab();
    // Adds a page with its tab text; pages are numbered from 1 in order.
    template <class T = TabPage>
    T* add_page(std::string name, const std::string& text) {
        auto p = std::make_unique<T>();
        T* raw = p.get();
        add_tab_page(std::move(p), std::move(name), text);
        return raw;
    }
    // Shows page index; the index, or -1 when out of range. A script's
    // SelectTab raises no selectionchanged.
    int SelectTab(int index);
    int SelectedTab() const;
    int page_count() const { return static_cast<int>(pages_.size()); }
    TabPage* page(int index) const;
    // Whether the tabs show their pages' tips.
    bool PowerTips() const { return power_tips_; }
    void PowerTips(bool on);
    // The user clicks tab page index: clicked (argument: the index), also on
    // the tab already shown, then selectionchanged (old and new index) when
    // it changed.
    void user_select_tab(int index);

  protected:
    void attached() override;

  private:
    friend class TabPage;
    void add_tab_page(std::unique_ptr<TabPage> p, std::string name, const std::string& text);
    void show_tip(TabPage* page);
    QTabWidget* tabs() const;
    bool power_tips_ = false;
    std::vector<TabPage*> pages_;
    std::vector<std::pair<std::unique_ptr<TabPage>, std::string>> pending_;
    bool syncing_ = false;
};

}  // namespace rt
