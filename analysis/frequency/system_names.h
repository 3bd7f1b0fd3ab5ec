#pragma once
// Names that a user's result table must not take: a table of that name
// would hide or shadow what the database and its Oracle layer rely on.

#include <string_view>

namespace telva_win {

// Whether the name (any letter case) is one of the database's own: the
// catalogue view ALL_TAB_COLUMNS and DUAL, a function or a type of the
// Oracle layer or of the engines under it, a reserved word of the server
// or of Oracle, or a name of the engines' own catalogues (PG_..., SQLITE_...).
bool is_system_name(std::string_view name);

}  // namespace telva_win
