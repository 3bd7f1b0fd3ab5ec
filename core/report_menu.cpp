/*
 * Builds a menu from a table of rows and gives the items their handlers. The items are added in
 * table order; a later click goes from the item to its parent window, and from there to a named
 * event or to the report control found by name. The window is looked up at each click, and without
 * one no event is sent and no report is scrolled. Check marks on the items hold the preview and
 * zoom state.
 */
#include "core/report_menu.h"

#include <map>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

namespace telvane {

namespace {

// A zoom click clears these items by name, so a zoom entry missing from this list would keep its
// check mark.
constexpr const char* kZoomItems[] = {"m_25%", "m_50%", "m_normal", "m_300%"};

// Gives null when there is no window or the named control is not a DataWindow; the click handlers
// then do nothing.
rt::DataWindow* report_of(rt::Window* w, const std::string& report) {
    return w ? dynamic_cast<rt::DataWindow*>(w->control(report)) : nullptr;
}

}  // namespace

// A parent must come before its children, or made.at throws std::out_of_range. The handlers copy
// their strings but hold pointers to items and, for zoom, a reference to the menu, which must
// still exist at the click.
void build_report_menu(rt::Menu& menu, std::span<const ReportMenuEntry> entries,
                       const char* report_name) {
    using A = ReportMenuAction;
    std::map<std::string, rt::MenuItem*> made;
    const std::string report = report_name;
    for (const ReportMenuEntry& e : entries) {
        rt::MenuItem* item =
            e.parent ? made.at(e.parent)->add(e.name, e.text) : menu.add(e.name, e.text);
        made[e.name] = item;
        if (item->is_separator()) continue;
        item->Shortcut(e.shortcut).MicroHelp(e.microhelp);
        item->ToolbarItemName(e.picture).ToolbarItemText(e.picture_text).ToolbarItemSpace(e.space);
        item->ToolbarItemOrder(e.order);
        if (e.down_columns > 0) item->ToolbarItemDown(true).ToolbarItemDownColumns(e.down_columns);
        if (*e.selected)
            item->on("selected", [item, text = std::string(e.selected)] {
                if (rt::Window* w = item->ParentWindow()) w->SetMicroHelp(text);
            });
        auto on_report = [item, report](auto act) {
            item->on("clicked", [item, report, act] {
                if (auto* dw = report_of(item->ParentWindow(), report)) act(*dw);
            });
        };
        switch (e.action) {
            case A::None:
                break;
            case A::Event:
                item->on("clicked", [item, event = std::string(e.event)] {
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent(event);
                });
                break;
            case A::Preview:
                // The mark changes before the event, so the window's handler sees the new state.
                item->on("clicked", [item] {
                    if (item->Checked())
                        item->Uncheck();
                    else
                        item->Check();
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent("Ue_Preview");
                });
                break;
            case A::Zoom:
                // Works like a radio group: clicking m_50% checks it and clears the others that
                // exist. Clicking it again leaves it checked and sends the event again.
                item->on("clicked", [&menu, item] {
                    item->Check();
                    for (const char* other : kZoomItems)
                        if (rt::MenuItem* o = menu.item(other); o && o != item) o->Uncheck();
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent("Ue_Zoom");
                });
                break;
            case A::Setup:
                item->on("clicked", [] { rt::PrintSetup(); });
                break;
            case A::FirstPage:
                on_report([](rt::DataWindow& dw) { dw.ScrollToRow(0); });
                break;
            case A::NextPage:
                on_report([](rt::DataWindow& dw) { dw.ScrollNextPage(); });
                break;
            case A::PriorPage:
                on_report([](rt::DataWindow& dw) { dw.ScrollPriorPage(); });
                break;
            case A::LastPage:
                on_report([](rt::DataWindow& dw) { dw.ScrollToRow(dw.RowCount()); });
                break;
            case A::Exit:
                item->on("clicked", [item] {
                    if (rt::Window* w = item->ParentWindow()) rt::Close(w);
                });
                break;
        }
    }
}

}  // namespace telvane
