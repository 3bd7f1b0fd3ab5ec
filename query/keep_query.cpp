#include "query/keep_query.h"

#include "runtime/db/transaction.h"

namespace telv_qry {

namespace {

// ORA-00001: the number was taken between reading the highest and inserting.
constexpr long kKeyTaken = 1;
// Each clash means another save went in first, so this bound is only a
// guard against a database that clashes for another reason.
constexpr int kAttempts = 1000;

}  // namespace

KeptQuery keep_query(rt::db::Transaction& tran, const QueryParts& parts) {
    KeptQuery kept;
    for (int attempt = 1;; ++attempt) {
        rt::Value last_qryid;
        tran.SelectInto(kHighestNumberSql, {}, {&last_qryid});
        const bool read = tran.SQLCode == 0;
        long new_qryid = 5001;
        if (read && !last_qryid.is_null() && last_qryid.to_int() > 5000)
            new_qryid = static_cast<long>(last_qryid.to_int()) + 1;
        const std::string qry_desc = "User definded Query " + std::to_string(new_qryid);
        kept.number = new_qryid;

        tran.ExecuteImmediate(kInsertQuerySql,
                              {rt::Value(static_cast<int64_t>(new_qryid)), rt::Value(qry_desc),
                               rt::Value(parts.statement), rt::Value(parts.condition)});
        if (tran.SQLCode != 0) {
            // Without a highest number to go on, a clash would only repeat.
            if (tran.SQLDBCode == kKeyTaken && read && attempt < kAttempts) continue;
            kept.message = "Error in inserting new Query Id. " + tran.SQLErrText;
            return kept;
        }
        tran.Commit();
        if (tran.SQLCode != 0) {
            kept.message = "Error in generating new Query Id. " + tran.SQLErrText;
            return kept;
        }
        kept.stored = true;
        kept.message = "New Query generated as \"" + qry_desc + "\"";
        return kept;
    }
}

}  // namespace telv_qry
