#pragma once
// The Oracle dialect layer: a token-level rewrite of Oracle statements into
// SQLite's dialect, and the SQL functions and catalogue views that make the
// rest of Oracle's behaviour available inside the engine. Internal to the db
// tier; exposed for its tests.

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace rt::db::dialect {

enum class TokenKind {
    Space,   // blanks and comments
    Word,    // unquoted identifier or keyword
    Quoted,  // "quoted identifier"
    String,  // 'text literal'
    Number,
    Bind,      // ? or :name
    Operator,  // punctuation and operators, ( ) , . || <= ...
};

struct Token {
    TokenKind kind;
    std::string text;
};

// Splits a statement into tokens; quotes and comments stay whole. An
// unterminated quote leaves the rest of the text as one token, and the
// engine reports the syntax error.
std::vector<Token> tokenize(std::string_view sql);

enum class StatementKind { Query, Dml, Ddl, Commit, Rollback, Other };

struct Rewritten {
    std::string sql;  // the statement for SQLite
    StatementKind kind = StatementKind::Other;
    std::vector<std::string> after;  // statements to run with a CREATE TABLE (size rules)
};

// Rewrites one Oracle statement: '' becomes NULL, SYSDATE the current local
// date and time, a || b a null-tolerant concatenation, / a real division,
// MINUS EXCEPT, and the Oracle column types of CREATE TABLE gain the checks
// and rounding that Oracle applies to declared sizes.
Rewritten rewrite(std::string_view sql);

// Installs the Oracle functions, ALL_TAB_COLUMNS and DUAL on a connection.
// `owner` is the name shown as OWNER in the catalogue view; it must outlive
// the connection.
bool install(sqlite3* db, const std::string* owner, std::string& error);

// Oracle's type word, length, precision and scale for a declared column
// type ("VARCHAR2(15)" -> VARCHAR2, 15). Precision/scale -1 stand for null.
struct OracleType {
    std::string name;
    int length = 0;
    int precision = -1;
    int scale = -1;
};
OracleType oracle_type(std::string_view decl_type);

}  // namespace rt::db::dialect
