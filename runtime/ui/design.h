#pragma once
// A window's design as data: the window's own settings and one table of its
// controls, in the order of the window's control table (the order decides
// which control a label's access key reaches and what is drawn in front).
// One builder makes the controls from the table; the window then binds its
// typed member pointers by name.
//
//   constexpr rt::WindowDesign kWindow{.title = "Example",
//                                      .type = rt::WindowType::Response,
//                                      .width = 1200, .height = 800};
//   constexpr rt::ControlDesign kControls[] = {
//       {.name = "lb_1", .kind = rt::ControlKind::ListBox,
//        .x = 50, .y = 50, .width = 500, .height = 400, .tab_order = 10},
//       {.name = "cb_ok", .kind = rt::ControlKind::CommandButton, .x = 600, .y = 50,
//        .width = 300, .height = 100, .text = "&OK", .tab_order = 20, .default_button = true},
//   };
//   w_example::w_example() {
//       rt::build(*this, kWindow, kControls);
//       lb_1 = bind<rt::ListBox>("lb_1");
//       cb_ok = bind<rt::CommandButton>("cb_ok");
//       ...handlers...
//   }

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "runtime/ui/look.h"
#include "runtime/ui/window.h"

namespace rt {

enum class ControlKind {
    StaticText,
    SingleLineEdit,
    MultiLineEdit,
    CommandButton,
    PictureButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Line,
    ListBox,
    DropDownListBox,
    Tab,         // a tab control; its pages are rows of kind TabPage naming it as parent
    TabPage,     // a page of the tab control named as parent; text is the tab's text
    DataWindow,  // the report control (its tier registers the kind)
};

// One control. Positions and sizes in layout units; a size of 0 by 0 keeps
// the control's default (a control never shown). Settings that do not apply
// to the kind are ignored.
struct ControlDesign {
    const char* name;
    ControlKind kind;
    int x = 0, y = 0, width = 0, height = 0;
    const char* text = "";
    int tab_order = 0;  // 0: reached by mouse only once any control has one
    bool enabled = true;
    bool visible = true;
    // Lists.
    bool sorted = true;
    // Drop-down lists.
    bool allow_edit = false;
    // Command and picture buttons: Enter and Esc click them.
    bool default_button = false;
    bool cancel_button = false;
    // Check boxes and radio buttons.
    bool checked = false;
    // Radio buttons: the group box whose buttons uncheck one another ("":
    // the buttons of the same parent).
    const char* group = "";
    // Lines: from (x, y) to (x2, y2).
    int x2 = 0, y2 = 0, thickness = 5;
    // Static texts (and the caption colour of group boxes).
    BorderStyle border = BorderStyle::None;
    Alignment alignment = Alignment::Left;
    Color text_color = kDefaultColor;
    // Edits: the most characters (0: no limit), a password's dots, shown
    // but not typed into.
    int limit = 0;
    bool password = false;
    bool display_only = false;
    // Where the control sits: "" the window's client area, else a tab page
    // (or, for a TabPage row, the tab control) declared earlier.
    const char* parent = "";
    // Report controls: the stored report definition bound by name ("": none),
    // and the scroll bars (unset: the control's default, both shown).
    const char* data_object = "";
    std::optional<bool> hscroll = {}, vscroll = {};
};

// The window's own settings. The title bar's boxes left unset follow the
// window type (a response window has no minimise or maximise box).
struct WindowDesign {
    const char* title = "";
    WindowType type = WindowType::Main;
    int x = 0, y = 0, width = 2926, height = 1917;
    const char* menu = "";  // the menu class it carries, "" none
    std::optional<bool> control_menu = {}, min_box = {}, max_box = {}, resizable = {};
    Color back_color = kDefaultColor;
    // The layout keeps room at its top for a toolbar that the window shows
    // above its client area: the window grows by the toolbar.
    bool grows_for_toolbar = false;
    // What the status line shows again once a menu has closed ("" keeps
    // whatever the last highlighted entry put there).
    const char* resting_microhelp = "";
};

// Makes a control of a kind that a higher tier defines (the report
// control); the builder places and sets it up like any other. The tier
// registers its kind when it loads.
using ControlFactory = std::function<std::unique_ptr<Control>(const ControlDesign&)>;
void register_control_kind(ControlKind kind, ControlFactory factory);

// Sets the window from its design and creates its controls in table order.
// A radio button's group that names no group box before it is a design
// fault: std::logic_error names window and control.
void build(Window& w, const WindowDesign& design, std::span<const ControlDesign> controls);
// Creates the controls only (a window that sets itself up in code).
void build_controls(Window& w, std::span<const ControlDesign> controls);

}  // namespace rt
