#include "core/m_result.h"

#include <map>
#include <string>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/reportctl/datawindow.h"
#include "runtime/ui/window.h"

namespace telvane {

namespace {

enum class Action {
    None,
    Event,    // triggers `event` on the carrying window
    Preview,  // flips its own mark, then "Ue_Preview"
    Zoom,     // moves the zoom mark to itself, then "Ue_Zoom"
    Setup,
    FirstPage,
    NextPage,
    PriorPage,
    LastPage,
    Exit,
};

struct Entry {
    const char* name;
    const char* parent;  // null: the menu bar
    const char* text;
    int shortcut;
    const char* microhelp;
    const char* picture;
    const char* picture_text;
    int space;
    const char* selected;  // status-line text while highlighted, "" none
    Action action;
    const char* event;
};

// clang-format off
constexpr Entry kItems[] = {
    {"m_output", nullptr, "&Output", 0, "", "", "", 0, "", Action::None, ""},
    {"m_print", "m_output", "&Print...\tCtrl+P", rt::ctrl('P'), "Prints the selected Report...", "Print!", "Print", 0, "Prints the Result...", Action::Event, "Ue_Print"},
    {"m_printpreview", "m_output", "Print Pre&view\tAlt+V", rt::alt('V'), "Print Preview On/Off...", "Layer!", "Print Preview", 0, "Print Preview mode On/Off...", Action::Preview, ""},
    {"m_zoom", "m_output", "&Zoom", 0, "", "", "", 0, "", Action::None, ""},
    {"m_25%", "m_zoom", "&25%", 0, "", "Replace!", "Zoom 25%", 1, "Preview output 25% Zoom mode...", Action::Zoom, ""},
    {"m_50%", "m_zoom", "&50%", 0, "", "FindNext!", "Zoom 50%", 0, "Preview output 50% Zoom mode...", Action::Zoom, ""},
    {"m_-1", "m_zoom", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_normal", "m_zoom", "&Normal", 0, "", "Search!", "Zoom 100%", 0, "Preview output 100% Zoom mode...", Action::Zoom, ""},
    {"m_300%", "m_zoom", "&300%", 0, "", "Find!", "Zoom 300%", 0, "Preview output 300% Zoom mode...", Action::Zoom, ""},
    {"m_-", "m_output", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_setup", "m_output", "Printer &Setup...", 0, "Printer Setup...", "Custom068!", "Printer Setup", 1, "Provides facility to Setup Printer...", Action::Setup, ""},
    {"m_-4", "m_output", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_savereport", "m_output", "Save &Report...", 0, "Save Report as MARLS format...", "Save!", "Save Report", 0, "", Action::Event, "Ue_SaveReport"},
    {"m_loadreport", "m_output", "&Load Report...", 0, "Load Reports...", "SaveAs!", "Load Report", 0, "", Action::None, ""},
    {"m_savequery", "m_output", "Save &Query...", 0, "Saves Query as ReadyMade Queries...", "New!", "Save Query", 0, "", Action::Event, "Ue_Save_Query"},
    {"m_-2", "m_output", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_export", "m_output", "&Export...\tCtrl+E", rt::ctrl('E'), "Exports Report data in different formats...", "CheckOut!", "Export", 0, "Exports the Result to different Softwares/Packages...", Action::Event, "Ue_SaveAs"},
    {"m_-5", "m_output", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_showsyntax", "m_output", "Sho&w syntax", 0, "Shows the generated syntax...", "", "", 0, "", Action::Event, "Ue_ShowQuery"},
    {"m_rows", nullptr, "&Rows", 0, "", "", "", 0, "", Action::None, ""},
    {"m_sort", "m_rows", "&Sort...\tCtrl+S", rt::ctrl('S'), "Sorts the result...", "ListView!", "Sort", 1, "", Action::Event, "Ue_Sort"},
    {"m_filter", "m_rows", "&Filter...\tCtrl+T", rt::ctrl('T'), "Filters the results...", "TreeView!", "Filter", 0, "", Action::Event, "Ue_Filter"},
    {"m_-3", "m_rows", "-", 0, "", "", "", 0, "", Action::None, ""},
    {"m_firstpage", "m_rows", "&First Page\tCtrl+F", rt::ctrl('F'), "Move to First Page...", "VCRFirst!", "First Page", 0, "", Action::FirstPage, ""},
    {"m_nextpage", "m_rows", "&Next Page\tCtrl+N", rt::ctrl('N'), "Move to Next Page...", "VCRNext!", "Next Page", 0, "", Action::NextPage, ""},
    {"m_previouspage", "m_rows", "&Previous Page\tCtrl+V", rt::ctrl('V'), "Move to Previous Page...", "VCRPrior!", "Previous Page", 0, "", Action::PriorPage, ""},
    {"m_lastpage", "m_rows", "&Last Page\tCtrl+L", rt::ctrl('L'), "Move to Last Page...", "VCRLast!", "Last Page", 0, "", Action::LastPage, ""},
    {"m_exit", nullptr, "E&xit", 0, "Exit from output screen...", "Exit!", "Exit", 1, "", Action::Exit, ""},
};
// clang-format on

constexpr const char* kZoomItems[] = {"m_25%", "m_50%", "m_normal", "m_300%"};

// The report control of the carrying window; the page items scroll it.
rt::DataWindow* report_of(rt::Window* w) {
    return w ? dynamic_cast<rt::DataWindow*>(w->control("dw_1")) : nullptr;
}

}  // namespace

m_result::m_result() {
    std::map<std::string, rt::MenuItem*> made;
    for (const Entry& e : kItems) {
        rt::MenuItem* item =
            e.parent ? made.at(e.parent)->add(e.name, e.text) : add(e.name, e.text);
        made[e.name] = item;
        if (item->is_separator()) continue;
        item->Shortcut(e.shortcut).MicroHelp(e.microhelp);
        item->ToolbarItemName(e.picture).ToolbarItemText(e.picture_text).ToolbarItemSpace(e.space);
        if (*e.selected)
            item->on("selected", [item, text = std::string(e.selected)] {
                if (rt::Window* w = item->ParentWindow()) w->SetMicroHelp(text);
            });
        switch (e.action) {
            case Action::None:
                break;
            case Action::Event:
                item->on("clicked", [item, event = std::string(e.event)] {
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent(event);
                });
                break;
            case Action::Preview:
                item->on("clicked", [item] {
                    if (item->Checked())
                        item->Uncheck();
                    else
                        item->Check();
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent("Ue_Preview");
                });
                break;
            case Action::Zoom:
                item->on("clicked", [this, item] {
                    item->Check();
                    for (const char* other : kZoomItems)
                        if (rt::MenuItem* o = this->item(other); o && o != item) o->Uncheck();
                    if (rt::Window* w = item->ParentWindow()) w->TriggerEvent("Ue_Zoom");
                });
                break;
            case Action::Setup:
                item->on("clicked", [] { rt::PrintSetup(); });
                break;
            case Action::FirstPage:
                item->on("clicked", [item] {
                    if (auto* dw = report_of(item->ParentWindow())) dw->ScrollToRow(0);
                });
                break;
            case Action::NextPage:
                item->on("clicked", [item] {
                    if (auto* dw = report_of(item->ParentWindow())) dw->ScrollNextPage();
                });
                break;
            case Action::PriorPage:
                item->on("clicked", [item] {
                    if (auto* dw = report_of(item->ParentWindow())) dw->ScrollPriorPage();
                });
                break;
            case Action::LastPage:
                item->on("clicked", [item] {
                    if (auto* dw = report_of(item->ParentWindow())) dw->ScrollToRow(dw->RowCount());
                });
                break;
            case Action::Exit:
                item->on("clicked", [item] {
                    if (rt::Window* w = item->ParentWindow()) rt::Close(w);
                });
                break;
        }
    }
    made.at("m_loadreport")->Enabled(false);
    // The class-wide reference names the most recently created instance.
    rt::globals().set_object_ref<rt::Menu>("m_result", this);
}

m_result::~m_result() {
    if (rt::globals().object<rt::Menu>("m_result") == this) rt::globals().reset_object("m_result");
}

void register_result_menu() {
    rt::register_menu<m_result>("m_result");
}

}  // namespace telvane
