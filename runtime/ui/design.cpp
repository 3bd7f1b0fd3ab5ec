#include "runtime/ui/design.h"

#include <stdexcept>
#include <string>

#include "runtime/ui/controls.h"

namespace rt {

namespace {

[[noreturn]] void design_fault(const Window& w, const ControlDesign& d, const std::string& what) {
    const std::string window = w.class_name().empty() ? "\"" + w.Title() + "\"" : w.class_name();
    throw std::logic_error(window + "." + d.name + ": " + what);
}

Control* make(Window& w, const ControlDesign& d) {
    switch (d.kind) {
        case ControlKind::StaticText: {
            auto* c = w.add<StaticText>(d.name);
            if (d.border != BorderStyle::None) c->BorderStyle(d.border);
            if (d.alignment != Alignment::Left) c->Alignment(d.alignment);
            if (d.text_color != kDefaultColor) c->TextColor(d.text_color);
            return c;
        }
        case ControlKind::SingleLineEdit: {
            auto* c = w.add<SingleLineEdit>(d.name);
            if (d.limit) c->Limit(d.limit);
            if (d.password) c->Password(true);
            return c;
        }
        case ControlKind::MultiLineEdit: {
            auto* c = w.add<MultiLineEdit>(d.name);
            if (d.limit) c->Limit(d.limit);
            return c;
        }
        case ControlKind::CommandButton:
        case ControlKind::PictureButton: {
            CommandButton* c = d.kind == ControlKind::PictureButton ? w.add<PictureButton>(d.name)
                                                                    : w.add<CommandButton>(d.name);
            if (d.default_button) c->Default(true);
            if (d.cancel_button) c->Cancel(true);
            return c;
        }
        case ControlKind::CheckBox:
            return w.add<CheckBox>(d.name);
        case ControlKind::RadioButton: {
            auto* c = w.add<RadioButton>(d.name);
            if (*d.group) {
                auto* g = dynamic_cast<GroupBox*>(w.control(d.group));
                if (!g) design_fault(w, d, std::string("no group box ") + d.group + " before it");
                c->group(g);
            }
            return c;
        }
        case ControlKind::GroupBox:
            return w.add<GroupBox>(d.name);
        case ControlKind::Line:
            return w.add<Line>(d.name);
        case ControlKind::ListBox: {
            auto* c = w.add<ListBox>(d.name);
            c->Sorted(d.sorted);
            return c;
        }
        case ControlKind::DropDownListBox: {
            auto* c = w.add<DropDownListBox>(d.name);
            c->Sorted(d.sorted);
            if (d.allow_edit) c->AllowEdit(true);
            return c;
        }
    }
    design_fault(w, d, "unknown kind");
}

}  // namespace

void build_controls(Window& w, std::span<const ControlDesign> controls) {
    for (const ControlDesign& d : controls) {
        if (w.control(d.name)) design_fault(w, d, "a second control of that name");
        Control* c = make(w, d);
        if (d.kind == ControlKind::Line) {
            static_cast<Line*>(c)->set_line(d.x, d.y, d.x2, d.y2, d.thickness);
        } else if (d.width || d.height) {
            c->Move(d.x, d.y);
            c->Resize(d.width, d.height);
        }
        c->TabOrder(d.tab_order);
        if (*d.text) c->Text(d.text);
        if (d.checked) {
            if (auto* cb = dynamic_cast<CheckBox*>(c)) cb->Checked(true);
            if (auto* rb = dynamic_cast<RadioButton*>(c)) rb->Checked(true);
        }
        if (!d.enabled) c->Enabled(false);
        if (!d.visible) c->Visible(false);
    }
}

void build(Window& w, const WindowDesign& design, std::span<const ControlDesign> controls) {
    w.Title(design.title);
    w.set_window_type(design.type);
    if (*design.menu) w.MenuName(design.menu);
    w.Move(design.x, design.y);
    w.Resize(design.width, design.height);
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
