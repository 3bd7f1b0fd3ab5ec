#include "vargen/seed_level.h"

#include "runtime/db/transaction.h"

namespace telv_var {

namespace {

// ORA-00001: another user's seeding put the same rows in first.
constexpr long kKeyTaken = 1;

}  // namespace

std::optional<SeedFailure> seed_level_table(rt::db::Transaction& tran, const Level& level) {
    tran.ExecuteImmediate(level.seed_sql);
    // Once the other seeding has committed, the rows it wrote are no longer
    // missing: the second run inserts only what is still lacking.
    if (tran.SQLCode != 0 && tran.SQLDBCode == kKeyTaken) tran.ExecuteImmediate(level.seed_sql);
    if (tran.SQLCode != 0) return SeedFailure{level.seed_caption, tran.SQLErrText};
    tran.Commit();
    if (tran.SQLCode != 0)
        return SeedFailure{"D I R U 2 0 0 1 -  A n a l y s i s", level.commit_error};
    return std::nullopt;
}

}  // namespace telv_var
