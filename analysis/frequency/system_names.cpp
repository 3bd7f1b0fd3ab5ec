/*
 * Decides whether a name collides with one that the database or its Oracle layer already uses. The
 * name is upper-cased once, tried against a few prefixes and then looked up in one set merged from
 * the word lists. That set is built on first use and not changed afterwards. Matching is exact, so
 * an entry added to a list or to the prefixes has to be written in upper case, or it will not be
 * found.
 */
#include "analysis/frequency/system_names.h"

#include <set>
#include <string>

#include "runtime/base/text.h"

namespace telva_win {

namespace {

// Upper case.
constexpr std::string_view kCatalogue[] = {"ALL_TAB_COLUMNS", "DUAL", "INFORMATION_SCHEMA"};

// The Oracle layer's functions, on the file and on the server.
constexpr std::string_view kFunctions[] = {
    "ABS",     "CEIL",    "CONCAT",    "DECODE", "FLOOR", "GREATEST", "INITCAP", "INSTR",
    "LEAST",   "LENGTH",  "LOWER",     "LPAD",   "LTRIM", "MOD",      "NVL",     "NVL2",
    "POWER",   "REPLACE", "ROUND",     "RPAD",   "RTRIM", "SIGN",     "SQRT",    "SUBSTR",
    "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRIM",   "TRUNC", "UPPER",
};

// Types the layer declares, casts to or takes as arguments, and the
// server's other common ones: a table's row type of that name shadows them.
constexpr std::string_view kTypes[] = {
    "ANYARRAY",   "ANYCOMPATIBLE", "ANYCOMPATIBLEARRAY",
    "ANYELEMENT", "ANYNONARRAY",   "BIGINT",
    "BIGSERIAL",  "BIT",           "BLOB",
    "BOOL",       "BOOLEAN",       "BYTEA",
    "CHAR",       "CHARACTER",     "CLOB",
    "DATE",       "DECIMAL",       "DOUBLE",
    "FLOAT",      "FLOAT4",        "FLOAT8",
    "INT",        "INT2",          "INT4",
    "INT8",       "INTEGER",       "INTERVAL",
    "JSON",       "JSONB",         "LONG",
    "MONEY",      "NAME",          "NCHAR",
    "NUMBER",     "NUMERIC",       "NVARCHAR2",
    "OID",        "RAW",           "REAL",
    "RECORD",     "REGCLASS",      "SERIAL",
    "SMALLINT",   "TEXT",          "TIME",
    "TIMESTAMP",  "UUID",          "VARBIT",
    "VARCHAR",    "VARCHAR2",      "XML",
};

// The server's reserved key words, and Oracle's pseudo-columns and words
// that the layer rewrites wherever they stand.
constexpr std::string_view kReserved[] = {
    "ALL",
    "ANALYSE",
    "ANALYZE",
    "AND",
    "ANY",
    "ARRAY",
    "AS",
    "ASC",
    "ASYMMETRIC",
    "AUTHORIZATION",
    "BINARY",
    "BOTH",
    "CASE",
    "CAST",
    "CHECK",
    "COLLATE",
    "COLLATION",
    "COLUMN",
    "CONCURRENTLY",
    "CONSTRAINT",
    "CREATE",
    "CROSS",
    "CURRENT_CATALOG",
    "CURRENT_DATE",
    "CURRENT_ROLE",
    "CURRENT_SCHEMA",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "DEFAULT",
    "DEFERRABLE",
    "DESC",
    "DISTINCT",
    "DO",
    "ELSE",
    "END",
    "EXCEPT",
    "FALSE",
    "FETCH",
    "FOR",
    "FOREIGN",
    "FREEZE",
    "FROM",
    "FULL",
    "GRANT",
    "GROUP",
    "HAVING",
    "ILIKE",
    "IN",
    "INITIALLY",
    "INNER",
    "INTERSECT",
    "INTO",
    "IS",
    "ISNULL",
    "JOIN",
    "LATERAL",
    "LEADING",
    "LEFT",
    "LIKE",
    "LIMIT",
    "LOCALTIME",
    "LOCALTIMESTAMP",
    "NATURAL",
    "NOT",
    "NOTNULL",
    "NULL",
    "OFFSET",
    "ON",
    "ONLY",
    "OR",
    "ORDER",
    "OUTER",
    "OVERLAPS",
    "PLACING",
    "PRIMARY",
    "REFERENCES",
    "RETURNING",
    "RIGHT",
    "SELECT",
    "SESSION_USER",
    "SIMILAR",
    "SOME",
    "SYMMETRIC",
    "SYSTEM_USER",
    "TABLE",
    "TABLESAMPLE",
    "THEN",
    "TO",
    "TRAILING",
    "TRUE",
    "UNION",
    "UNIQUE",
    "USER",
    "USING",
    "VARIADIC",
    "VERBOSE",
    "WHEN",
    "WHERE",
    "WINDOW",
    "WITH",
    // Oracle's
    "LEVEL",
    "MINUS",
    "ROWID",
    "ROWNUM",
    "SYSDATE",
    "UID",
};

// Prefixes of the engines' catalogues and of the layer's own helpers.
constexpr std::string_view kPrefixes[] = {"PG_", "SQLITE_", "ORA_", "TELVANE_"};

// Merges the four word lists into one sorted set; a word standing in two lists is simply kept
// once. The set holds views and not copies, which works because the words are string literals that
// live as long as the program.
const std::set<std::string_view>& system_names() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together.
    static const std::set<std::string_view> names = [] {
        std::set<std::string_view> s;
        s.insert(std::begin(kCatalogue), std::end(kCatalogue));
        s.insert(std::begin(kFunctions), std::end(kFunctions));
        s.insert(std::begin(kReserved), std::end(kReserved));
        s.insert(std::begin(kTypes), std::end(kTypes));
        return s;
    }();
    return names;
}

}  // namespace

bool is_system_name(std::string_view name) {
    const std::string upper = rt::Upper(name);
    // With start position 0, rfind can match only at the front: pg_class becomes PG_CLASS and is
    // caught by PG_, while MY_PG_X is not.
    for (std::string_view prefix : kPrefixes)
        if (upper.rfind(prefix, 0) == 0) return true;
    // Whole words are compared here: level is found as LEVEL, but levels is no entry and stays
    // usable. Nothing is trimmed in this function, so pass the name without blanks around it.
    return system_names().count(upper) > 0;
}

}  // namespace telva_win
