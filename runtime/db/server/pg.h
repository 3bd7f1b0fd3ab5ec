#pragma once
// What the server driver's files share of libpq: the server's type numbers
// and a result that clears itself. Built with libpq only.

#include <libpq-fe.h>

#include <memory>


namespace rt::db::server {

// Type numbers of the server's built-in types.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kNumeric = 1700,
};

inline bool is_integer_type(Oid t) {
    return t == kInt8 || t == kInt2 || t == kInt4 || t == kOid || t == kBool;
}
inline bool is_date_type(Oid t) {
    return t == kDate || t == kTimestamp || t == kTimestamptz;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

}  // namespace rt::db::server
