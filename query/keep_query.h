#pragma once
// Keeping a shown query as a user-defined stored query: the numbering and
// the statements, apart from the window so that several users (each with a
// transaction of their own) can be run against one database.

#include <string>

#include "query/query_text.h"

namespace rt::db {
class Transaction;
}

namespace telv_qry {

// The highest stored number, and the INSERT of a kept query (number,
// description, statement part, condition part).
inline constexpr char kHighestNumberSql[] = "Select Max ( Qry_Id ) From Kavo2k_CustomQry ";
inline constexpr char kInsertQuerySql[] =
    "Insert Into Kavo2k_CustomQry ( QRY_ID ,QRY_DESC ,QRY_STATMNT ,QRY_COND ) VALUES ( ?, ?, ?, "
    "? )";

struct KeptQuery {
    bool stored = false;
    long number = 0;      // the number the query was stored (or tried) under
    std::string message;  // what the window shows under its caption
};

// Stores `parts` under the next number from 5001 upwards (one above the
// highest stored, at least 5001) with the description "User definded Query
// N", and commits. The key of the table refuses a number that another user
// took since the highest was read; the next number is then tried, so no save
// is lost and none shares a number.
KeptQuery keep_query(rt::db::Transaction& tran, const QueryParts& parts);

}  // namespace telv_qry
