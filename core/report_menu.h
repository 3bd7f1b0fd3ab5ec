#pragma once
// What the result and pivot menus share: an item table and the builder that
// turns it into items whose commands trigger named events on the carrying
// window. Print preview and zoom state are the check marks of the instance's
// own items; the page items scroll the carrying window's report control.

#include <span>

#include "runtime/ui/menu.h"

namespace telvane {

enum class ReportMenuAction {
    None,
    Event,    // triggers `event` on the carrying window
    Preview,  // flips its own mark, then "Ue_Preview"
    Zoom,     // moves the zoom mark of this instance to itself, then "Ue_Zoom"
    Setup,    // the printer setup dialog
    FirstPage,
    NextPage,
    PriorPage,
    LastPage,
    Exit,  // closes the carrying window
};

struct ReportMenuEntry {
    const char* name;
    const char* parent;  // null: the menu bar
    const char* text;
    int shortcut;
    const char* microhelp;
    const char* picture;
    const char* picture_text;
    int space;
    const char* selected;  // status-line text while highlighted, "" none
    ReportMenuAction action;
    const char* event;
    int order = 0;         // toolbar order, 0 menu order
    int down_columns = 0;  // > 0: the button drops down its children's buttons
};

// Adds the items of `entries` to `menu` in table order; `report` names the
// report control of the carrying window that the page items scroll.
void build_report_menu(rt::Menu& menu, std::span<const ReportMenuEntry> entries,
                       const char* report);

}  // namespace telvane
