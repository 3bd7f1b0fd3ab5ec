#pragma once
// Seeding a level table with the rows its derived variables are computed
// in, apart from the window so that several users can be run at once.

#include <optional>
#include <string>

#include "vargen/vargen_text.h"

namespace rt::db {
class Transaction;
}

namespace telv_var {

// What the window shows when the seeding fails.
struct SeedFailure {
    std::string caption;
    std::string text;
};

// Runs the level's seeding INSERT (a row for each code and year of the master
// table that the level table lacks) and commits. Two users seeding at the same
// moment on a server would both insert the missing rows; the table's key
// refuses the second set, and the seeding then runs again and finds them.
std::optional<SeedFailure> seed_level_table(rt::db::Transaction& tran, const Level& level);

}  // namespace telv_var
