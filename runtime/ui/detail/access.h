#pragma once
// Access between the ui tier's classes to each other's insides (not for the
// libraries).

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

class QAction;

namespace rt::detail {

struct MenuItemAccess {
    static void set_action(MenuItem& it, QAction* a) { it.action_ = a; }
};

struct StaticTextAccess {
    static void set_buddy(StaticText& st, Control* c);
    static Control* buddy(StaticText& st) { return st.buddy_; }
};

struct ControlAccess {
    static void leave(Control& c) { c.leaving(); }
};

}  // namespace rt::detail
