/*
 * Builds the frame's menu tree from the rows of kFrameMenu and carries out the chosen entry's
 * action. The constructor makes one item per row and ties rows that have an action to run(), which
 * opens a window, shows help or exits. The global m_rerarozi refers to the menu while it lives.
 */
#include "core/frame_menu.h"

#include <map>
#include <string>

#include "core/frame_menu_items.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane {

namespace {

void run(const FrameMenuEntry& e) {
    switch (e.action) {
        case FrameAction::None:
            break;
        case FrameAction::OpenWindow:
            rt::Open(e.window);
            break;
        case FrameAction::OpenWithParm:
            rt::OpenWithParm(e.window, std::string(e.parm));
            break;
        case FrameAction::HelpIndex:
            rt::ShowHelp(kHelpFile, rt::HelpCommand::Index);
            break;
        case FrameAction::HelpSearch:
            rt::ShowHelp(kHelpFile, rt::HelpCommand::Keyword, "");
            break;
        case FrameAction::Exit:
            // Only answer 1 halts the application; any other result leaves it running.
            if (rt::MessageBox(kExitCaption, kExitQuestion, rt::Icon::Question, rt::Buttons::YesNo,
                               2) == 1)
                rt::Halt();
            break;
    }
}

}  // namespace

m_rerarozi::m_rerarozi() {
    std::map<std::string, rt::MenuItem*> made;
    for (const FrameMenuEntry& e : kFrameMenu) {
        // A parent's row must precede its children, or made.at throws.
        rt::MenuItem* item =
            e.parent ? made.at(e.parent)->add(e.name, e.text) : add(e.name, e.text);
        made[e.name] = item;
        if (item->is_separator()) continue;
        item->Shortcut(e.shortcut).Enabled(e.enabled).MicroHelp(e.microhelp);
        item->ToolbarItemName(e.toolbar_picture)
            .ToolbarItemText(e.toolbar_text)
            .ToolbarItemSpace(e.toolbar_space);
        // Heads of submenus and Technical Support have no clicked script.
        if (e.action != FrameAction::None) item->on("clicked", [&e] { run(e); });
    }
    rt::globals().set_object_ref<rt::Menu>("m_rerarozi", this);
}

m_rerarozi::~m_rerarozi() {
    // A menu created later takes over the global, so destroying an earlier one must not clear it.
    if (rt::globals().object<rt::Menu>("m_rerarozi") == this)
        rt::globals().reset_object("m_rerarozi");
}

}  // namespace telvane
