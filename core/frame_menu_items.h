#pragma once
// The entries of the frame menu m_rerarozi as data: one row per entry in
// menu order, with its parent, text, shortcut code, initial state, microhelp
// and toolbar settings. The menu class builds its item tree from this table.

#include <array>

#include "runtime/ui/key_codes.h"

namespace telvane {

// What an entry does when chosen.
enum class FrameAction {
    None,          // submenu heads, separators, Technical Support
    OpenWindow,    // opens `window` through its class-wide instance
    OpenWithParm,  // opens `window` with `parm` as open parameter
    HelpIndex,
    HelpSearch,
    Exit,
};

struct FrameMenuEntry {
    const char* name;
    const char* parent;  // nullptr: an entry of the menu bar
    const char* text;
    int shortcut;  // a key code (runtime/ui/key_codes.h); 0 none
    bool enabled;
    const char* microhelp;
    const char* toolbar_picture;  // "" none
    const char* toolbar_text;
    int toolbar_space;
    FrameAction action;
    const char* window;
    const char* parm;
};

// The help file the two help entries open.
constexpr const char* kHelpFile = "\\Diru2001\\Rerarozi\\Rerarozi.Hlp";

constexpr const char* kExitCaption = "D I R U 2 0 0 1 - A n a l y s i s";
constexpr const char* kExitQuestion = "Are You Sure to Exit.";

using A = FrameAction;
constexpr std::array<FrameMenuEntry, 24> kFrameMenu{{
    {"m_query", nullptr, "&Query", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_generalquery", "m_query", "&General Query...\tCtrl+G", rt::ctrl('G'), true,
     "Analyze data from general data...", "Search!", "General Query", 1, A::OpenWindow,
     "w_genral_qry_in", ""},
    {"m_-1", "m_query", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_querywizard", "m_query", "&Custom Query...\tCtrl+C", rt::ctrl('C'), true,
     "Generates results through custom queries...", "RetrieveCancel!", "Custom queries", 0,
     A::OpenWindow, "w_customquery", ""},
    {"m_-", "m_query", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_pivottable", "m_query", "&Pivot table...\tCtrl+P", rt::ctrl('P'), true,
     "Cross-tabulate data...", "UserObject!", "Pivot Table", 0, A::OpenWindow, "w_pivot", ""},
    {"m_-2", "m_query", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_variablegeneration", "m_query", "&Variable generation...", 0, true,
     "Variable generation...", "Query!", "Variable generation", 0, A::None, "", ""},
    {"m_districtlevel", "m_variablegeneration", "&District level...\tCtrl+D", rt::ctrl('D'), true,
     "Variable generation at District level...", "Layer!", "District level", 0, A::OpenWithParm,
     "w_vargen", "D"},
    {"m_-5", "m_variablegeneration", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_blocklevel", "m_variablegeneration", "&Block level...\tCtrl+B", rt::ctrl('B'), true,
     "Variable generation at Block level...", "Tile!", "Block level", 0, A::OpenWithParm,
     "w_vargen", "B"},
    {"m_-6", "m_variablegeneration", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_clusterlevel", "m_variablegeneration", "&Cluster level...\tCtrl+C", rt::ctrl('C'), true,
     "Variable generation at Cluster level...", "Horizontal!", "Cluster level", 0, A::OpenWithParm,
     "w_vargen", "C"},
    {"m_-3", "m_variablegeneration", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_schoollevel", "m_variablegeneration", "&School level...\tCtrl+S", rt::ctrl('S'), true,
     "Variable generation at School level...", "Cascade!", "School level", 0, A::OpenWithParm,
     "w_vargen", "S"},
    {"m_help", nullptr, "&Help", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_index", "m_help", "&Index...\tF1", rt::key::F1, false, "Help Index...", "", "", 0,
     A::HelpIndex, "", ""},
    {"m_searchhelpon", "m_help", "&Search Help on...\tShift+F1", rt::shift(rt::key::F1), false,
     "Search for Help Topic...", "", "", 0, A::HelpSearch, "", ""},
    {"m_-9", "m_help", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_technicalsupport", "m_help", "&Technical Support...", 0, false, "Technical Support", "", "",
     0, A::None, "", ""},
    {"m_developmentteam", "m_help", "&Development Team...", 0, true,
     "Information about Development Team...", "Custom076!", "", 0, A::OpenWindow, "w_devteam", ""},
    {"m_-10", "m_help", "-", 0, true, "", "", "", 0, A::None, "", ""},
    {"m_aboutsoftware", "m_help", "&About Software...", 0, true, "About DIRU2001 - Analysis", "",
     "About", 1, A::OpenWindow, "w_about", ""},
    {"m_exit", nullptr, "E&xit", 0, true, "Returns to O.S.", "Exit!", "Exit (ALT + X)", 1, A::Exit,
     "", ""},
}};

}  // namespace telvane
