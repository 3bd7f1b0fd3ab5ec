/*
 * Describes the pivot window's menu as a table and has build_report_menu turn it into items, so
 * changing a command is mostly a matter of editing a row. Rows marked A::Event pass their event
 * string to the window that carries the menu, while preview, zoom, paging, setup and exit are
 * handled by the shared builder. A row must come after the row it names as parent, because the
 * builder finds parents among the items already made. The global reference m_pivot is shared by
 * all instances and follows the latest one.
 */
#include "core/m_pivot.h"

#include "core/report_menu.h"
#include "runtime/ui/key_codes.h"
#include "runtime/ui/registry.h"

namespace telvane {

namespace {

using A = ReportMenuAction;

// Zoom is one drop-down button whose closed face shows a magnifier; Exit's
// toolbar order puts its button behind those kept in menu order.
// clang-format off
constexpr ReportMenuEntry kItems[] = {
    {"m_output", nullptr, "&Output", 0, "", "", "", 0, "", A::None, ""},
    {"m_print", "m_output", "&Print...\tCtrl+P", rt::ctrl('P'), "Prints the selected Report...", "Print!", "Print", 0, "", A::Event, "Ue_Print"},
    {"m_printpreview", "m_output", "Print Pre&view\tAlt+V", rt::alt('V'), "Print Preview On/Off...", "EditDataGrid!", "Preview", 0, "", A::Preview, ""},
    {"m_zoom", "m_output", "&Zoom", 0, "", "Search!", "Zoom", 1, "", A::None, "", 0, 2},
    {"m_25%", "m_zoom", "&25%", 0, "Preview in 25%...", "Replace!", "Zoom 25%", 0, "", A::Zoom, ""},
    {"m_50%", "m_zoom", "&50%", 0, "Preview in 50%...", "FindNext!", "Zoom 50%", 0, "", A::Zoom, ""},
    {"m_-1", "m_zoom", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_normal", "m_zoom", "&Normal", 0, "Preview in 100%...", "Search!", "Zoom Normal", 0, "", A::Zoom, ""},
    {"m_300%", "m_zoom", "&300%", 0, "Preview in 300%...", "Find!", "Zoom 300%", 0, "", A::Zoom, ""},
    {"m_-", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_setup", "m_output", "Printer &Setup...", 0, "Printer Setup...", "Custom068!", "Printer Setup", 1, "Provides facility to Setup Printer...", A::Setup, ""},
    {"m_-4", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_savereport", "m_output", "Save &Report...", 0, "Save report in Kavo format...", "Save!", "Save Report", 1, "", A::Event, "Ue_SaveReport"},
    {"m_export", "m_output", "&Export...\tCtrl+E", rt::ctrl('E'), "Export report in custom defined format...", "Watcom!", "Export", 0, "Exports the Result to different Softwares/Packages...", A::Event, "Ue_SaveAs"},
    {"m_-2", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_pivottable", "m_output", "Pivot Table...", 0, "Cross-tabulate data", "UserObject!", "Pivot Data", 0, "", A::Event, "Ue_Pivot"},
    {"m_-5", "m_output", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_exit", "m_output", "E&xit\tAlt+X", rt::alt('X'), "Exits from Output Menu...", "Exit!", "Exit", 1, "", A::Exit, "", 1},
    {"m_rows", nullptr, "&Rows", 0, "", "", "", 0, "", A::None, ""},
    {"m_sort", "m_rows", "&Sort...\tCtrl+S", rt::ctrl('S'), "Sorts the result data...", "NewspaperColumns!", "Sort", 1, "", A::Event, "Ue_Sort"},
    {"m_filter", "m_rows", "&Filter...\tCtrl+T", rt::ctrl('T'), "Filters the result data...", "Query!", "Filter", 0, "", A::Event, "Ue_Filter"},
    {"m_-3", "m_rows", "-", 0, "", "", "", 0, "", A::None, ""},
    {"m_firstpage", "m_rows", "&First Page\tCtrl+F", rt::ctrl('F'), "Scrolls to First Page...", "VCRFirst!", "First Page", 1, "", A::FirstPage, ""},
    {"m_nextpage", "m_rows", "&Next Page\tCtrl+N", rt::ctrl('N'), "Scrolls to Next Page...", "VCRNext!", "Next Page", 0, "", A::NextPage, ""},
    {"m_previouspage", "m_rows", "&Previous Page\tCtrl+V", rt::ctrl('V'), "Scrolls to Previous Page...", "VCRPrior!", "Previous Page", 0, "", A::PriorPage, ""},
    {"m_lastpage", "m_rows", "&Last Page\tCtrl+L", rt::ctrl('L'), "Scrolls to Last Page...", "VCRLast!", "Last Page", 0, "", A::LastPage, ""},
};
// clang-format on

}  // namespace

// The items are complete before the global reference is set, so code that reaches the menu through
// m_pivot finds them in place. "dw_pivot" must name a DataWindow control on the carrying window;
// otherwise the page items do nothing.
m_pivot::m_pivot() {
    // The page items scroll the pivot report like those of the result menu.
    build_report_menu(*this, kItems, "dw_pivot");
    // The class-wide reference names the most recently created instance.
    rt::globals().set_object_ref<rt::Menu>("m_pivot", this);
}

m_pivot::~m_pivot() {
    // With menus A and then B created, the reference names B: destroying A leaves it alone, and
    // destroying B clears it. Without the comparison, the older menu would take the reference away
    // from the newer one. An older menu that is still alive does not get the reference back.
    if (rt::globals().object<rt::Menu>("m_pivot") == this) rt::globals().reset_object("m_pivot");
}

void register_pivot_menu() {
    // The constructor and destructor use the same string for the global reference, so a rename has
    // to cover all of them.
    rt::register_menu<m_pivot>("m_pivot");
}

}  // namespace telvane
