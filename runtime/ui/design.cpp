/*
 * Turns a window's design tables into settings and live controls. The window's own settings are
 * applied first, then one pass over the control table creates a control per row, gives it to its
 * parent and applies position, tab order, text and state. Parents and group boxes are looked up by
 * name in the window built so far, so a row must come after the rows it names. A contradiction in
 * the table throws std::logic_error and ends the pass, with the earlier controls already in the
 * window.
 */
#include "runtime/ui/design.h"

#include <map>
#include <stdexcept>
#include <string>

#include "runtime/ui/controls.h"

namespace rt {

namespace {

// The message reads like "w_example.cb_ok: unknown kind", with the quoted title in place of an
// empty class name. Being noreturn, it lets callers use a checked pointer straight after the
// check.
[[noreturn]] void design_fault(const Window& w, const ControlDesign& d, const std::string& what) {
    const std::string window = w.class_name().empty() ? "\"" + w.Title() + "\"" : w.class_name();
    throw std::logic_error(window + "." + d.name + ": " + what);
}

// The map is built on first use, so a registration that runs during static initialisation finds it
// ready whatever the order of source files.
std::map<ControlKind, ControlFactory>& factories() {
    static std::map<ControlKind, ControlFactory> m;
    return m;
}

// The control of the row, set up with what the kind needs before it is placed.
std::unique_ptr<Control> make(const Window& w, const ControlDesign& d) {
    switch (d.kind) {
        case ControlKind::StaticText: {
            auto c = std::make_unique<StaticText>();
            // Only values that differ from the design's defaults are passed on; otherwise the
            // control keeps what its constructor set.
            if (d.border != BorderStyle::None) c->BorderStyle(d.border);
            if (d.alignment != Alignment::Left) c->Alignment(d.alignment);
            if (d.text_color != kDefaultColor) c->TextColor(d.text_color);
            return c;
        }
        case ControlKind::SingleLineEdit: {
            auto c = std::make_unique<SingleLineEdit>();
            if (d.limit) c->Limit(d.limit);
            if (d.password) c->Password(true);
            if (d.display_only) c->DisplayOnly(true);
            return c;
        }
        case ControlKind::MultiLineEdit: {
            auto c = std::make_unique<MultiLineEdit>();
            if (d.limit) c->Limit(d.limit);
            if (d.display_only) c->DisplayOnly(true);
            return c;
        }
        case ControlKind::CommandButton:
        case ControlKind::PictureButton: {
            std::unique_ptr<CommandButton> c;
            if (d.kind == ControlKind::PictureButton)
                c = std::make_unique<PictureButton>();
            else
                c = std::make_unique<CommandButton>();
            if (d.default_button) c->Default(true);
            if (d.cancel_button) c->Cancel(true);
            return c;
        }
        case ControlKind::CheckBox:
            return std::make_unique<CheckBox>();
        case ControlKind::RadioButton:
            return std::make_unique<RadioButton>();
        case ControlKind::GroupBox: {
            auto c = std::make_unique<GroupBox>();
            if (d.text_color != kDefaultColor) c->TextColor(d.text_color);
            return c;
        }
        case ControlKind::Line:
            return std::make_unique<Line>();
        case ControlKind::ListBox: {
            auto c = std::make_unique<ListBox>();
            // Passed on even when true, so the row decides and not the control's own default.
            c->Sorted(d.sorted);
            return c;
        }
        case ControlKind::DropDownListBox: {
            auto c = std::make_unique<DropDownListBox>();
            c->Sorted(d.sorted);
            if (d.allow_edit) c->AllowEdit(true);
            return c;
        }
        case ControlKind::Tab:
            return std::make_unique<Tab>();
        case ControlKind::TabPage:
            // place() handles pages before it calls make(), so a page row does not normally get
            // here.
            design_fault(w, d, "a tab page is made by its tab control");
        case ControlKind::DataWindow: {
            auto it = factories().find(d.kind);
            if (it == factories().end()) design_fault(w, d, "no report control in this program");
            // The factory receives the whole row, since settings such as data_object are not
            // applied by the builder.
            return it->second(d);
        }
    }
    design_fault(w, d, "unknown kind");
}

// Makes the row's control and puts it where the row says: the client area,
// a tab page, or (a page) its tab control.
Control* place(Window& w, const ControlDesign& d) {
    // An empty parent means the client area. The text fields are dereferenced without a null
    // check, so a row must use "" and not nullptr.
    Control* parent = *d.parent ? w.control(d.parent) : nullptr;
    if (*d.parent && !parent)
        design_fault(w, d, std::string("no control ") + d.parent + " before it");
    if (d.kind == ControlKind::TabPage) {
        auto* tab = dynamic_cast<Tab*>(parent);
        // The cast of a null parent is null too, so a page row with an empty parent also ends
        // here.
        if (!tab) design_fault(w, d, "a tab page needs a tab control as parent");
        return tab->add_page(d.name, d.text);
    }
    std::unique_ptr<Control> c = make(w, d);
    // Taken before the move below, which hands ownership to the window or the page.
    Control* p = c.get();
    if (!parent) {
        w.adopt(std::move(c), nullptr, d.name, {});
    } else if (auto* page = dynamic_cast<TabPage*>(parent)) {
        page->add_control(std::move(c), d.name);
    } else {
        design_fault(w, d, std::string(d.parent) + " holds no controls");
    }
    if (d.kind == ControlKind::RadioButton && *d.group) {
        auto* g = dynamic_cast<GroupBox*>(w.control(d.group));
        // A missing name and a name that belongs to another kind of control give the same fault.
        if (!g) design_fault(w, d, std::string("no group box ") + d.group + " before it");
        static_cast<RadioButton*>(p)->group(g);
    }
    return p;
}

}  // namespace

void build_controls(Window& w, std::span<const ControlDesign> controls) {
    for (const ControlDesign& d : controls) {
        // Checked before anything is made, because parents, groups and later bindings find
        // controls by name alone.
        if (w.control(d.name)) design_fault(w, d, "a second control of that name");
        Control* c = place(w, d);
        if (d.kind == ControlKind::Line) {
            static_cast<Line*>(c)->set_line(d.x, d.y, d.x2, d.y2, d.thickness);
        } else if (d.kind == ControlKind::TabPage) {
            // The tab control lays its pages out.
        } else if (d.width || d.height) {
            // A row with x = 50 and a size of 0 by 0 skips both calls, so its position is ignored
            // as well; 300 by 0 runs both.
            c->Move(d.x, d.y);
            c->Resize(d.width, d.height);
        }
        c->TabOrder(d.tab_order);
        if (*d.text && d.kind != ControlKind::TabPage) c->Text(d.text);
        // Applied after place() has joined a radio button to its group. For other kinds both casts
        // give null and the flag has no effect.
        if (d.checked) {
            if (auto* cb = dynamic_cast<CheckBox*>(c)) cb->Checked(true);
            if (auto* rb = dynamic_cast<RadioButton*>(c)) rb->Checked(true);
        }
        if (!d.enabled) c->Enabled(false);
        if (!d.visible) c->Visible(false);
    }
}

// A second registration for a kind replaces the first. make() consults the map for DataWindow
// alone, and the factory must be there before such a row is built.
void register_control_kind(ControlKind kind, ControlFactory factory) {
    factories()[kind] = std::move(factory);
}

void build(Window& w, const WindowDesign& design, std::span<const ControlDesign> controls) {
    w.Title(design.title);
    w.set_window_type(design.type);
    if (*design.menu) w.MenuName(design.menu);
    w.Move(design.x, design.y);
    w.Resize(design.width, design.height);
    // These test whether a value was given, not what it is: min_box = false calls MinBox(false),
    // while an unset one makes no call and leaves the window type's choice.
    if (design.control_menu) w.ControlMenu(*design.control_menu);
    if (design.min_box) w.MinBox(*design.min_box);
    if (design.max_box) w.MaxBox(*design.max_box);
    if (design.resizable) w.Resizable(*design.resizable);
    if (design.back_color != kDefaultColor) w.BackColor(design.back_color);
    if (design.grows_for_toolbar) w.GrowsForToolbar(true);
    if (*design.resting_microhelp) w.RestingMicroHelp(design.resting_microhelp);
    build_controls(w, controls);
}

}  // namespace rt
