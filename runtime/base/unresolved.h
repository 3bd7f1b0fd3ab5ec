#pragma once
// Lookups by name that reach nothing. Windows, events, global functions,
// menus and report definitions are reached by name, and the platform lets a
// call to a name nobody declared pass quietly (TriggerEvent answers -1, Open
// gives null). That stays so on screen; an observer (the scenario runner)
// may still hear of each such call, so that a misspelt name shows at once.

#include <functional>
#include <string_view>

namespace rt {

// Global is for application globals once they are declared; until then a
// global never set reads as empty by design and is not reported.
enum class UnresolvedKind { Event, Window, Function, Global, Menu, Definition };

// "event", "window", "function", "global", "menu", "definition".
const char* unresolved_kind_name(UnresolvedKind kind);

using UnresolvedObserver = std::function<void(UnresolvedKind kind, std::string_view name)>;

// Installs the observer (null: none) and returns the one it replaces.
UnresolvedObserver set_unresolved_observer(UnresolvedObserver observer);

// Called where a lookup by name found nothing; tells the observer, if any.
void report_unresolved(UnresolvedKind kind, std::string_view name);

}  // namespace rt
