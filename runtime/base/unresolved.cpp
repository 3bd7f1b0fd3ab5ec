/*
 * Keeps one process-wide observer slot: installing swaps its content, and reporting calls a copy
 * of it or does nothing when it is empty.
 */
#include "runtime/base/unresolved.h"

#include <utility>

namespace rt {

namespace {
UnresolvedObserver& observer() {
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed slot.
    static UnresolvedObserver o;
    return o;
}
}  // namespace

const char* unresolved_kind_name(UnresolvedKind kind) {
    switch (kind) {
        case UnresolvedKind::Event:
            return "event";
        case UnresolvedKind::Window:
            return "window";
        case UnresolvedKind::Function:
            return "function";
        case UnresolvedKind::Global:
            return "global";
        case UnresolvedKind::Menu:
            return "menu";
        case UnresolvedKind::Definition:
            return "definition";
    }
    return "name";
}

UnresolvedObserver set_unresolved_observer(UnresolvedObserver o) {
    // Handing back the old observer lets a caller put it back later.
    return std::exchange(observer(), std::move(o));
}

void report_unresolved(UnresolvedKind kind, std::string_view name) {
    // A copy: the observer may replace itself.
    if (UnresolvedObserver o = observer()) o(kind, name);
}

}  // namespace rt
