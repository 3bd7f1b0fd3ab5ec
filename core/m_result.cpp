/*
 * Supplies the row table for the result window's menu and lets build_report_menu create the items
 * and their click handlers. Printing, saving, exporting, sorting and filtering are only announced
 * as events, so the window carrying the menu has to act on them, while paging works directly on
 * its control dw_1. Row order is item order, and a parent row must precede its children. Zoom rows
 * need the names in the builder's own zoom list, or their marks would not be cleared when another
 * zoom is chosen.
 */
#include "core/m_result.h"

#include "core/report_menu.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/registry.h"

namespace telvane {

namespace {

using A = ReportMenuAction;

// clang-format off
constexpr ReportMenuEntry kItems[] = {
    {"m_output", nullptr, "&Output", 0, "", "", "", 0, "", A::None, ""},
    {"m_print", "m_output", "&Print...\tCtrl+P", rt::ctrl('P'), "Prints the selected Report...", "Print!", "Print", 0, "Prints the Result...", A::Event, "Ue_Print"},
    {"m_printpreview", "m_output", "Print Pre&view\tAlt+V", rt::alt('V'), "Print Preview On/Off...", "Layer!", "Print Preview", 0, "Print Preview mode On/Off...", A::Preview, ""},
    {"m_zoom", "m_output", "&Zoom", 0, "", "", "", 0, "", A::None, ""},
    {"m_25%", "m_zoom", "&25%", 0, "", "Replace!", "Zoom 25%", 1, "Preview output 25% Zoom mode...", A::Zoom, ""},
    {"m_50%", "m_zoom", "&50%", 0, "", "FindNext!", "Zoom 50%", 0, "Preview output 50% Zoom mode...", A::Zoom, ""},
    {"m_-1", "m_zoom", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_normal", "m_zoom", "&Normal", 0, "", "Search!", "Zoom 100%", 0, "Preview output 100% Zoom mode...", A::Zoom, ""},
    {"m_300%", "m_zoom", "&300%", 0, "", "Find!", "Zoom 300%", 0, "Preview output 300% Zoom mode...", A::Zoom, ""},
    {"m_-", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_setup", "m_output", "Printer &Setup...", 0, "Printer Setup...", "Custom068!", "Printer Setup", 1, "Provides facility to Setup Printer...", A::Setup, ""},
    {"m_-4", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_savereport", "m_output", "Save &Report...", 0, "Save Report as MARLS format...", "Save!", "Save Report", 0, "", A::Event, "Ue_SaveReport"},
    {"m_loadreport", "m_output", "&Load Report...", 0, "Load Reports...", "SaveAs!", "Load Report", 0, "", A::None, ""},
    {"m_savequery", "m_output", "Save &Query...", 0, "Saves Query as ReadyMade Queries...", "New!", "Save Query", 0, "", A::Event, "Ue_Save_Query"},
    {"m_-2", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_export", "m_output", "&Export...\tCtrl+E", rt::ctrl('E'), "Exports Report data in different formats...", "CheckOut!", "Export", 0, "Exports the Result to different Softwares/Packages...", A::Event, "Ue_SaveAs"},
    {"m_-5", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_showsyntax", "m_output", "Sho&w syntax", 0, "Shows the generated syntax...", "", "", 0, "", A::Event, "Ue_ShowQuery"},
    {"m_rows", nullptr, "&Rows", 0, "", "", "", 0, "", A::None, ""},
    {"m_sort", "m_rows", "&Sort...\tCtrl+S", rt::ctrl('S'), "Sorts the result...", "ListView!", "Sort", 1, "", A::Event, "Ue_Sort"},
    {"m_filter", "m_rows", "&Filter...\tCtrl+T", rt::ctrl('T'), "Filters the results...", "TreeView!", "Filter", 0, "", A::Event, "Ue_Filter"},
    {"m_-3", "m_rows", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_firstpage", "m_rows", "&First Page\tCtrl+F", rt::ctrl('F'), "Move to First Page...", "VCRFirst!", "First Page", 0, "", A::FirstPage, ""},
    {"m_nextpage", "m_rows", "&Next Page\tCtrl+N", rt::ctrl('N'), "Move to Next Page...", "VCRNext!", "Next Page", 0, "", A::NextPage, ""},
    {"m_previouspage", "m_rows", "&Previous Page\tCtrl+V", rt::ctrl('V'), "Move to Previous Page...", "VCRPrior!", "Previous Page", 0, "", A::PriorPage, ""},
    {"m_lastpage", "m_rows", "&Last Page\tCtrl+L", rt::ctrl('L'), "Move to Last Page...", "VCRLast!", "Last Page", 0, "", A::LastPage, ""},
    {"m_exit", nullptr, "E&xit", 0, "Exit from output screen...", "Exit!", "Exit", 1, "", A::Exit, ""},
};
// clang-format on

}  // namespace

m_result::m_result() {
    // The page items look up dw_1 on the carrying window at each click, so the menu can be built
    // before it is attached to a window.
    build_report_menu(*this, kItems, "dw_1");
    // The row for m_loadreport has action None and so gets no click handler; disabling it shows
    // that to the user. This must follow the build, which creates the item, and the name must
    // match the row because the returned pointer is used directly.
    item("m_loadreport")->Enabled(false);
    // The class-wide reference names the most recently created instance.
    rt::globals().set_object_ref<rt::Menu>("m_result", this);
}

m_result::~m_result() {
    // Only the instance that the reference names may clear it. If a second result menu is created
    // while the first still exists, the reference names the second, and destroying the first must
    // not reset it.
    if (rt::globals().object<rt::Menu>("m_result") == this) rt::globals().reset_object("m_result");
}

void register_result_menu() {
    // An instance sets the global reference of the same name itself, in its constructor.
    rt::register_menu<m_result>("m_result");
}

}  // namespace telvane
