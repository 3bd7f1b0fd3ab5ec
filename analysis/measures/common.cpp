/*
 * Fills list controls from one-column queries and puts a whole table into a report control, both
 * over the transaction of rt::tran_orcl(). The two functions share no other state.
 */
#include "analysis/measures/common.h"

#include "analysis/measures/statements.h"
#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telva_win {

void add_fetched(rt::ListControl& list, const std::string& sql, const std::string* bound) {
    rt::db::Cursor cur = rt::tran_orcl().Declare(sql);
    rt::db::Binds binds;
    // The SQL must hold one placeholder when a value is given and none when the pointer is null.
    if (bound) binds.push_back(rt::Value(*bound));
    cur.Open(binds);
    std::string value;
    while (cur.Fetch({&value}) == 0) list.AddItem(value);
    cur.Close();
}

}  // namespace telva_win

#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/dialogs.h"

namespace telva_win {

bool show_whole_table(rt::DataWindow& dw, const std::string& table) {
    std::string errors;
    const std::string syntax = rt::report::SyntaxFromSQL(
        rt::tran_orcl(), whole_table_sql(rt::Trim(table)), "style(type=tabular) ", errors);
    if (!errors.empty()) {
        rt::MessageBox("Caution...", "SyntaxFromSQL caused these errors: " + errors);
        return false;
    }
    // The string is known to be empty here, so the next test sees only what Create reports.
    dw.Create(syntax, errors);
    if (!errors.empty()) {
        rt::MessageBox("Caution...", "Create cause these errors: " + errors);
        return false;
    }
    // Binding follows Create, because a new definition starts without a transaction.
    dw.SetTransObject(rt::tran_orcl());
    dw.Retrieve();
    return true;
}

}  // namespace telva_win
