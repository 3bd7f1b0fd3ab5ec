/*
 * Executes the UPDATE and then commits it, giving back nullopt on success or the caption and text
 * for a message box.
 */
#include "vargen/run_generation.h"

#include "runtime/db/transaction.h"

namespace telv_var {

std::optional<GenerationFailure> run_generation(rt::db::Transaction& tran,
                                                const std::string& mysql) {
    tran.ExecuteImmediate(mysql);
    // Kept as the system has it: the message's spelling.
    if (tran.SQLCode != 0) return GenerationFailure{"Error in Execute Immediacte", tran.SQLErrText};
    if (tran.Commit() != 0) {
        // Taken before Rollback, which may overwrite tran.SQLErrText.
        GenerationFailure failed{"Error in Commit", tran.SQLErrText};
        tran.Rollback();
        return failed;
    }
    return std::nullopt;
}

}  // namespace telv_var
