#pragma once
// Running a generation UPDATE and committing it, apart from the window so
// that it can be run on each driver with a failing commit.

#include <optional>
#include <string>

namespace rt::db {
class Transaction;
}

namespace telv_var {

// What the window shows when the variable was not generated.
struct GenerationFailure {
    std::string caption;
    std::string text;
};

// Runs the UPDATE and commits it. A failed UPDATE is left as the database
// left it (it undid only itself); a failed COMMIT is rolled back, so that
// the UPDATE does not stay pending to be committed by whatever comes next.
std::optional<GenerationFailure> run_generation(rt::db::Transaction& tran,
                                                const std::string& mysql);

}  // namespace telv_var
