#pragma once
// The server driver's translation: a statement in Oracle's dialect as the
// server's SQL.

#include <string>
#include <string_view>

#include "runtime/db/dialect.h"

namespace rt::db::server {

// The statement in the server's dialect: markers numbered, '' as null,
// SYSDATE and MINUS in the server's words, Oracle's column types as the
// server's sized types.
struct Statement {
    std::string sql;
    dialect::StatementKind kind = dialect::StatementKind::Other;
    int markers = 0;
    std::string error;
};

Statement translate(std::string_view text);

}  // namespace rt::db::server
