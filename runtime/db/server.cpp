#include "runtime/db/server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

#include "runtime/base/names.h"
#include "runtime/base/secret.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/dialect.h"

#ifdef TELVANE_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace rt::db::server {

bool is_server_text(std::string_view text) {
    std::string t = rt::Trim(text);
    if (rt::starts_with_name(t, "postgresql://") || rt::starts_with_name(t, "postgres://"))
        return true;
    // key=value parameters: a word, then "=".
    size_t i = 0;
    while (i < t.size() && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
    if (i == 0) return false;
    while (i < t.size() && t[i] == ' ') ++i;
    return i < t.size() && t[i] == '=';
}

bool copy_row(std::string& out, const Binds& row, std::string& error) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += '\t';
        const rt::Value& v = row[i];
        switch (v.kind()) {
            case rt::ValueKind::Null:
                out += "\\N";
                break;
            case rt::ValueKind::Integer:
                out += std::to_string(v.to_int());
                break;
            case rt::ValueKind::Real:
                out += rt::number_to_text(v.to_double());
                break;
            case rt::ValueKind::Date:
                out += v.to_string();
                break;
            case rt::ValueKind::Text: {
                const std::string& text = *v.text_ptr();
                if (text.empty()) {  // Oracle keeps no empty texts
                    out += "\\N";
                    break;
                }
                if (text.find('\0') != std::string::npos) {
                    error = "A text with a NUL character cannot be stored on the database server.";
                    return false;
                }
                size_t from = 0;
                for (size_t at; (at = text.find_first_of("\\\t\n\r", from)) != std::string::npos;
                     from = at + 1) {
                    out.append(text, from, at - from);
                    switch (text[at]) {
                        case '\\':
                            out += "\\\\";
                            break;
                        case '\t':
                            out += "\\t";
                            break;
                        case '\n':
                            out += "\\n";
                            break;
                        case '\r':
                            out += "\\r";
                            break;
                    }
                }
                out.append(text, from, std::string::npos);
                break;
            }
        }
    }
    out += '\n';
    return true;
}

#ifndef TELVANE_HAVE_LIBPQ

bool available() {
    return false;
}
class Rows {};
void RowsDeleter::operator()(Rows* rows) const {
    delete rows;
}
struct Session::Impl {};
Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::~Session() = default;
std::unique_ptr<Session> Session::open(const std::string&, const std::string&, const std::string&,
                                       int, std::string& error) {
    error = "This build of Telvane has no database-server driver (libpq was missing).";
    return nullptr;
}
long Session::execute(Transaction&, std::string_view, const Binds&) {
    return -1;
}
long Session::select_into(Transaction&, std::string_view, const Binds&,
                          std::initializer_list<Target>) {
    return -1;
}
RowsPtr Session::open_cursor(Transaction&, std::string_view, const Binds&) {
    return nullptr;
}
long Session::fetch(Transaction&, Rows&, std::initializer_list<Target>) {
    return -1;
}
long Session::prepare(Transaction&, std::string_view) {
    return -1;
}
bool Session::describe(Transaction&, std::string_view, std::vector<ColumnInfo>&, std::string&) {
    return false;
}
long Session::retrieve(Transaction&, std::string_view, const Binds&,
                       const std::function<bool(const RowReader&)>&, std::vector<ColumnInfo>*) {
    return -1;
}
long Session::commit(Transaction&) {
    return -1;
}
long Session::script(Transaction&, std::string_view) {
    return -1;
}
long Session::rollback(Transaction&) {
    return -1;
}
long Session::copy_in(Transaction&, const std::string&, std::string_view, long& line) {
    line = 0;
    return -1;
}
long Session::disconnect(Transaction&) {
    return -1;
}
CellType cell_type(const void*, int, int) {
    return CellType::Null;
}
int64_t cell_integer(const void*, int, int) {
    return 0;
}
double cell_real(const void*, int, int) {
    return 0;
}
std::string_view cell_text(const void*, int, int) {
    return {};
}
void read_cells(const void*, int, int, Cell*) {}

#else

bool available() {
    return true;
}

namespace {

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

bool is_integer_type(Oid t) {
    return t == kInt8 || t == kInt2 || t == kInt4 || t == kOid || t == kBool;
}
bool is_date_type(Oid t) {
    return t == kDate || t == kTimestamp || t == kTimestamptz;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

using detail::kStacked;
using detail::set_fail;
using detail::set_no_row;
using detail::set_ok;

// The statement in the server's dialect: markers numbered, '' as null,
// SYSDATE and MINUS in the server's words, Oracle's column types as the
// server's sized types.
struct Statement {
    std::string sql;
    dialect::StatementKind kind = dialect::StatementKind::Other;
    int markers = 0;
    std::string error;
};

bool is_word(const dialect::Token& k, const char* w) {
    return k.kind == dialect::TokenKind::Word && rt::same_name(k.text, w);
}

// The arguments of the call named at t[i] (a word and "("), split at their
// top-level commas; `close` is the index of the closing ")". Empty when t[i]
// starts no call or the call is not closed.
std::vector<std::vector<dialect::Token> > call_args(const std::vector<dialect::Token>& t, size_t i,
                                                    size_t& close) {
    using dialect::TokenKind;
    size_t open = i + 1;
    while (open < t.size() && t[open].kind == TokenKind::Space) ++open;
    if (open >= t.size() || t[open].text != "(") return {};
    std::vector<std::vector<dialect::Token> > args(1);
    int depth = 0;
    for (close = open + 1; close < t.size(); ++close) {
        const dialect::Token& k = t[close];
        if (k.kind == TokenKind::Operator && k.text == "(") ++depth;
        if (k.kind == TokenKind::Operator && k.text == ")" && depth-- == 0) return args;
        if (depth == 0 && k.kind == TokenKind::Operator && k.text == ",")
            args.emplace_back();
        else
            args.back().push_back(k);
    }
    return {};
}

// The kind of an argument that is a lone literal: a text, a number (with its
// sign), or neither.
enum class Literal { Text, Number, Other };
Literal literal_kind(const std::vector<dialect::Token>& a) {
    std::vector<const dialect::Token*> sig;
    for (const dialect::Token& k : a)
        if (k.kind != dialect::TokenKind::Space) sig.push_back(&k);
    if (sig.size() == 1 && sig[0]->kind == dialect::TokenKind::String && sig[0]->text != "''")
        return Literal::Text;
    if (!sig.empty() && sig.back()->kind == dialect::TokenKind::Number &&
        (sig.size() == 1 || (sig.size() == 2 && (sig[0]->text == "-" || sig[0]->text == "+"))))
        return Literal::Number;
    return Literal::Other;
}

// Puts `a` into `out` as (a), or converted: CAST((a) AS pg_catalog.varchar) to compare
// as text, TO_NUMBER((a)) as a number.
void put_as(std::vector<dialect::Token>& out, const std::vector<dialect::Token>& a, Literal as) {
    auto add = [&](const char* text) { out.push_back({dialect::TokenKind::Operator, text}); };
    add(as == Literal::Text ? "CAST((" : as == Literal::Number ? "to_number((" : "(");
    out.insert(out.end(), a.begin(), a.end());
    add(as == Literal::Text ? ") AS pg_catalog.varchar)" : as == Literal::Number ? "))" : ")");
}

// GREATEST and LEAST take the type of their first argument, as in Oracle: a
// text first compares all as texts (GREATEST('10', 9) is '9'), a number
// first all as numbers (GREATEST(1, '3.925', '2.4') is 3.925).
void type_greatest(std::vector<dialect::Token>& t) {
    for (size_t i = t.size(); i-- > 0;) {
        if (!is_word(t[i], "GREATEST") && !is_word(t[i], "LEAST")) continue;
        if (i > 0 && t[i - 1].text == ".") continue;
        size_t close = 0;
        auto args = call_args(t, i, close);
        const Literal as = args.empty() ? Literal::Other : literal_kind(args[0]);
        if (args.size() < 2 || as == Literal::Other) continue;
        std::vector<dialect::Token> out = {t[i], {dialect::TokenKind::Operator, "("}};
        for (size_t k = 0; k < args.size(); ++k) {
            if (k > 0) out.push_back({dialect::TokenKind::Operator, ","});
            put_as(out, args[k], k == 0 ? Literal::Other : as);
        }
        out.push_back({dialect::TokenKind::Operator, ")"});
        t.erase(t.begin() + long(i), t.begin() + long(close) + 1);
        t.insert(t.begin() + long(i), out.begin(), out.end());
    }
}

// DECODE(e, s1, r1, ..., d) as a CASE that matches NULL to NULL, as Oracle's
// DECODE does. The expression and the search values compare as the type of
// the first search value (DECODE(2, '02', ...) compares texts), the results
// as the first result's. The last
// DECODE holds no other in its arguments, so expanding from the end reaches
// every one.
void expand_decode(std::vector<dialect::Token>& t) {
    using dialect::Token;
    using dialect::TokenKind;
    for (size_t i = t.size(); i-- > 0;) {
        bool nvl2 = is_word(t[i], "NVL2");
        if (!is_word(t[i], "DECODE") && !nvl2) continue;
        size_t close = 0;
        std::vector<std::vector<Token> > args = call_args(t, i, close);
        if (args.size() < 3 || (nvl2 && args.size() != 3)) continue;  // the server reports it
        const Literal as = nvl2 ? Literal::Other : literal_kind(args[1]);
        std::vector<Token> out;
        auto add = [&](const char* text) { out.push_back({TokenKind::Operator, text}); };
        auto put = [&](const std::vector<Token>& a) { put_as(out, a, Literal::Other); };
        auto put_compared = [&](const std::vector<Token>& a) { put_as(out, a, as); };
        // The results take the type of the first one: a text there makes them
        // all texts (DECODE(n, 10, 'ten', 0)).
        const Literal results =
            literal_kind(args[nvl2 ? 1 : 2]) == Literal::Text ? Literal::Text : Literal::Other;
        auto put_result = [&](const std::vector<Token>& a) { put_as(out, a, results); };
        add("(CASE");
        size_t k = 1;
        if (nvl2) {  // NVL2(a, b, c): b when a is not null, else c
            add(" WHEN ");
            put(args[0]);
            add(" IS NOT NULL THEN ");
            put_result(args[1]);
            k = 2;
        }
        for (; !nvl2 && k + 1 < args.size(); k += 2) {
            add(" WHEN ");
            put_compared(args[0]);
            add(" IS NOT DISTINCT FROM ");
            put_compared(args[k]);
            add(" THEN ");
            put_result(args[k + 1]);
        }
        if (k < args.size()) {
            add(" ELSE ");
            put_result(args[k]);
        }
        add(" END)");
        t.erase(t.begin() + long(i), t.begin() + long(close) + 1);
        t.insert(t.begin() + long(i), out.begin(), out.end());
    }
}

// UPDATE t SET t.col = ...: the server takes no qualified target column, so
// the qualifier goes (it can only name the updated table).
void unqualify_set_targets(std::vector<dialect::Token>& t) {
    using dialect::TokenKind;
    auto sig = [&](size_t i) {
        while (i < t.size() && t[i].kind == TokenKind::Space) ++i;
        return i;
    };
    size_t first = sig(0);
    if (first >= t.size() || !is_word(t[first], "UPDATE")) return;
    int depth = 0;
    bool in_set = false;
    for (size_t i = first; i < t.size(); ++i) {
        const dialect::Token& k = t[i];
        if (k.kind == TokenKind::Operator && k.text == "(") ++depth;
        if (k.kind == TokenKind::Operator && k.text == ")") --depth;
        if (depth != 0) continue;
        if (is_word(k, "WHERE")) return;
        bool start =
            is_word(k, "SET") || (in_set && k.kind == TokenKind::Operator && k.text == ",");
        if (!start) continue;
        in_set = true;
        size_t a = sig(i + 1), dot = sig(a + 1), col = sig(dot + 1);
        if (col < t.size() && (t[a].kind == TokenKind::Word || t[a].kind == TokenKind::Quoted) &&
            t[dot].text == "." &&
            (t[col].kind == TokenKind::Word || t[col].kind == TokenKind::Quoted)) {
            for (size_t j = a; j < col; ++j) t[j] = {TokenKind::Space, ""};
        }
    }
}

// The words that end a FROM list, or follow a FROM item that has no name.
bool ends_from_item(const dialect::Token& k) {
    static const char* const words[] = {
        "WHERE", "GROUP", "ORDER",  "HAVING", "UNION", "INTERSECT", "MINUS",    "EXCEPT", "JOIN",
        "INNER", "LEFT",  "RIGHT",  "FULL",   "CROSS", "NATURAL",   "ON",       "USING",  "CONNECT",
        "START", "LIMIT", "OFFSET", "FETCH",  "FOR",   "WINDOW",    "RETURNING"};
    for (const char* w : words)
        if (is_word(k, w)) return true;
    return false;
}

// A subquery in FROM needs no name in Oracle (SELECT COUNT(*) FROM (SELECT a
// FROM m1 MINUS SELECT a FROM m2)); the server refuses one without, so each
// gets a name of its own.
void name_from_subqueries(std::vector<dialect::Token>& t) {
    using dialect::TokenKind;
    auto sig = [&](size_t i) {
        while (i < t.size() && t[i].kind == TokenKind::Space) ++i;
        return i;
    };
    auto prev_sig = [&](size_t i) -> const dialect::Token* {
        while (i-- > 0)
            if (t[i].kind != TokenKind::Space) return &t[i];
        return nullptr;
    };
    auto is_open = [&](size_t i) {
        return i < t.size() && t[i].kind == TokenKind::Operator && t[i].text == "(";
    };
    auto starts_query = [&](size_t open) {
        size_t first = sig(open + 1);
        while (is_open(first)) first = sig(first + 1);
        return first < t.size() && (is_word(t[first], "SELECT") || is_word(t[first], "WITH"));
    };
    // Per parenthesis level: whether it is inside a FROM list, and whether it
    // holds a query (not a call such as EXTRACT(YEAR FROM d)).
    std::vector<bool> in_from(1, false), query(1, true);
    std::vector<bool> names_subquery;  // per open parenthesis
    int serial = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const dialect::Token& k = t[i];
        if (k.kind == TokenKind::Word) {
            if (is_word(k, "FROM") || is_word(k, "JOIN"))
                in_from.back() = query.back();
            else if (is_word(k, "SELECT") || (ends_from_item(k) && !is_word(k, "JOIN") &&
                                              !is_word(k, "ON") && !is_word(k, "USING")))
                in_from.back() = false;
            continue;
        }
        if (k.kind != TokenKind::Operator) continue;
        if (k.text == "(") {
            const dialect::Token* before = prev_sig(i);
            bool item = in_from.back() && before &&
                        (is_word(*before, "FROM") || is_word(*before, "JOIN") ||
                         (before->kind == TokenKind::Operator && before->text == ","));
            const bool inner = starts_query(i);
            names_subquery.push_back(item && inner);
            in_from.push_back(false);
            query.push_back(inner);
        } else if (k.text == ")" && !names_subquery.empty()) {
            bool item = names_subquery.back();
            names_subquery.pop_back();
            in_from.pop_back();
            query.pop_back();
            if (!item) continue;
            size_t after = sig(i + 1);
            bool named = after < t.size() &&
                         ((t[after].kind == TokenKind::Word && !ends_from_item(t[after])) ||
                          t[after].kind == TokenKind::Quoted);
            if (named) continue;
            t.insert(t.begin() + long(i) + 1,
                     {{TokenKind::Space, " "},
                      {TokenKind::Word, "telvane_from_" + std::to_string(++serial)}});
        }
    }
}

Statement translate(std::string_view text) {
    Statement s;
    s.kind = dialect::rewrite(text).kind;
    std::vector<dialect::Token> toks = dialect::tokenize(text);
    type_greatest(toks);
    expand_decode(toks);
    unqualify_set_targets(toks);
    name_from_subqueries(toks);
    bool ended = false;
    auto next_sig = [&](size_t i) -> const dialect::Token* {
        for (size_t k = i + 1; k < toks.size(); ++k)
            if (toks[k].kind != dialect::TokenKind::Space) return &toks[k];
        return nullptr;
    };
    auto prev_sig = [&](size_t i) -> const dialect::Token* {
        for (size_t k = i; k-- > 0;)
            if (toks[k].kind != dialect::TokenKind::Space) return &toks[k];
        return nullptr;
    };
    auto sig_at = [&](size_t i, int step) -> const dialect::Token* {
        for (long k = long(i) + step; k >= 0 && k < long(toks.size()); k += step)
            if (toks[size_t(k)].kind != dialect::TokenKind::Space) return &toks[size_t(k)];
        return nullptr;
    };
    auto is_op = [](const dialect::Token* k, std::initializer_list<const char*> ops) {
        if (!k || k->kind != dialect::TokenKind::Operator) return false;
        for (const char* o : ops)
            if (k->text == o) return true;
        return false;
    };
    // A text literal beside a number converts to a number, as in Oracle:
    // in arithmetic ('2.5' * 2) and compared with a number literal ('5' = 5);
    // two text literals compare blank-padded ('a ' = 'a').
    auto text_literal = [&](size_t i) -> std::string {
        const auto comparison = {"=", "<>", "!=", "<", ">", "<=", ">="};
        const dialect::Token* before = prev_sig(i);
        const dialect::Token* after = next_sig(i);
        if (is_op(before, {"+", "-", "*", "/"}) || is_op(after, {"+", "-", "*", "/"}))
            return "to_number(" + toks[i].text + ")";
        // The operand on the other side of a comparison.
        auto other = [&](int step) -> const dialect::Token* {
            size_t at = i;
            for (long k = long(i) + step; k >= 0 && k < long(toks.size()); k += step)
                if (toks[size_t(k)].kind != dialect::TokenKind::Space) {
                    at = size_t(k);
                    break;
                }
            const dialect::Token* o = sig_at(at, step);
            if (o && step > 0 && is_op(o, {"-", "+"})) o = sig_at(size_t(o - toks.data()), step);
            return o;
        };
        // A literal joined by || is part of a text expression, not an operand
        // of its own.
        auto joined = [&](const dialect::Token* k, int step) {
            return k && is_op(sig_at(size_t(k - toks.data()), step), {"||"});
        };
        const dialect::Token* left = is_op(before, comparison) ? other(-1) : nullptr;
        const dialect::Token* right = is_op(after, comparison) ? other(1) : nullptr;
        if (joined(left, -1)) left = nullptr;
        if (joined(right, 1)) right = nullptr;
        const bool alone = !is_op(before, {"||"}) && !is_op(after, {"||"});
        for (const dialect::Token* o : {left, right}) {
            if (o && o->kind == dialect::TokenKind::Number)
                return "to_number(" + toks[i].text + ")";
            if (alone && o && o->kind == dialect::TokenKind::String && o->text != "''")
                return "CAST(" + toks[i].text + " AS pg_catalog.bpchar)";
        }
        return toks[i].text;
    };
    bool ddl = s.kind == dialect::StatementKind::Ddl;
    // Text columns compare and sort byte by byte, as Oracle's binary order and
    // the file have it, whatever collation the database was created with: a
    // column's own collation outranks the database's default.
    constexpr const char* kBinary = " COLLATE \"C\"";
    bool collate_after_size = false;  // inside the (n) of a text column's type
    for (size_t i = 0; i < toks.size(); ++i) {
        const dialect::Token& k = toks[i];
        if (k.kind == dialect::TokenKind::Space) {
            s.sql += k.text;
            continue;
        }
        if (collate_after_size && k.kind == dialect::TokenKind::Operator && k.text == ")") {
            s.sql += ")";
            s.sql += kBinary;
            collate_after_size = false;
            continue;
        }
        if (ended) {
            if (k.text != ";") {
                s.error = kStacked;
                return s;
            }
            continue;
        }
        if (k.kind == dialect::TokenKind::Operator && k.text == ";") {
            ended = true;
            continue;
        }
        const dialect::Token* prev = prev_sig(i);
        const dialect::Token* next = next_sig(i);
        bool qualified = prev && prev->text == ".";
        bool call = next && next->text == "(";
        if (k.kind == dialect::TokenKind::String && k.text == "''") {
            s.sql += "NULL";
        } else if (k.kind == dialect::TokenKind::String) {
            s.sql += text_literal(i);
        } else if (k.kind == dialect::TokenKind::Quoted &&
                   std::none_of(k.text.begin(), k.text.end(),
                                [](unsigned char c) { return std::islower(c); })) {
            // Oracle keeps unquoted names in upper case, the server in lower
            // case: "NAME" is the unquoted NAME on both.
            s.sql += rt::Lower(k.text);
        } else if (k.kind == dialect::TokenKind::Bind) {
            s.sql += "$" + std::to_string(++s.markers);
        } else if (k.kind == dialect::TokenKind::Word && !qualified &&
                   rt::same_name(k.text, "SYSDATE") && !call) {
            s.sql += "LOCALTIMESTAMP(0)";
        } else if (k.kind == dialect::TokenKind::Word && rt::same_name(k.text, "MINUS")) {
            s.sql += "EXCEPT";
        } else if (k.kind == dialect::TokenKind::Operator && k.text == "/") {
            s.sql += "* 1.0 /";  // exact division, also of whole numbers
        } else if (call && !qualified &&
                   (is_word(k, "GREATEST") || is_word(k, "LEAST") || is_word(k, "TRIM"))) {
            // The server's own are syntax that a function cannot replace.
            s.sql += "ora_" + rt::Lower(k.text);
        } else if (ddl && k.kind == dialect::TokenKind::Word && !qualified) {
            std::string w = rt::Upper(k.text);
            const bool text_type = w == "VARCHAR2" || w == "NVARCHAR2" || w == "VARCHAR" ||
                                   w == "CHAR" || w == "NCHAR";
            const bool after_number = prev && prev->kind == dialect::TokenKind::Number;
            // A column's type, not CAST(x AS type) (no collation inside a cast).
            if (text_type && !after_number && !(prev && is_word(*prev, "AS"))) {
                s.sql += (w == "VARCHAR2" || w == "NVARCHAR2") ? std::string("VARCHAR") : k.text;
                if (next && next->text == "(")
                    collate_after_size = true;
                else
                    s.sql += kBinary;
            } else if (w == "VARCHAR2" || w == "NVARCHAR2")
                s.sql += "VARCHAR";
            else if (w == "NUMBER")
                s.sql += "NUMERIC";
            else if (w == "DATE")
                s.sql += "TIMESTAMP(0)";
            else if (w == "LONG" && !(next && next->kind == dialect::TokenKind::Word))
                s.sql += "pg_catalog.text";
            else if ((w == "BYTE" || w == "CHAR") && prev &&
                     prev->kind == dialect::TokenKind::Number)
                ;  // VARCHAR2(15 BYTE): the server counts characters
            else
                s.sql += k.text;
        } else {
            s.sql += k.text;
        }
    }
    return s;
}

std::string lost_text(PGconn* conn) {
    return detail::kConnectionLost + rt::Trim(PQerrorMessage(conn));
}

// The failure of a statement in Oracle's words where the system knows them
// (declared sizes, numbers), else the server's own message. A statement that
// lost the connection says so as every other operation does.
long set_fail_result(Transaction& t, const PGresult* r, PGconn* conn) {
    if (conn && PQstatus(conn) != CONNECTION_OK) return set_fail(t, lost_text(conn));
    if (!r) return set_fail(t, rt::Trim(PQerrorMessage(conn)));
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    std::string sqlstate = state ? state : "";
    std::string text = primary ? primary : rt::Trim(PQresultErrorMessage(r));
    if (sqlstate == "22001") return set_fail(t, "ORA-12899: value too large for column");
    if (sqlstate == "22003")
        return set_fail(t,
                        "ORA-01438: value larger than specified precision allowed for this column");
    if (sqlstate == "22P02" &&
        (text.find("numeric") != std::string::npos || text.find("integer") != std::string::npos ||
         text.find("double precision") != std::string::npos))
        return set_fail(t, "ORA-01722: invalid number");
    if (sqlstate == "2201F") return set_fail(t, "ORA-01428: argument is out of range: " + text);
    if (sqlstate == "23502") {
        const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
        const char* column = PQresultErrorField(r, PG_DIAG_COLUMN_NAME);
        return set_fail(t, "ORA-01400: cannot insert NULL into (\"" +
                               rt::Upper(table ? table : "") + "\".\"" +
                               rt::Upper(column ? column : "") + "\")");
    }
    // The name as Oracle writes an unquoted one, in upper case.
    // ("relation "k9" does not exist", "column t.x does not exist").
    auto named = [&] {
        size_t a = text.find('"'), b = a == std::string::npos ? a : text.find('"', a + 1);
        if (b != std::string::npos) return rt::Upper(text.substr(a + 1, b - a - 1));
        const std::string head = "column ", tail = " does not exist";
        if (text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            return rt::Upper(text.substr(head.size(), text.size() - head.size() - tail.size()));
        return text;
    };
    if (sqlstate == "42P01") return set_fail(t, detail::no_table_text(named()));
    if (sqlstate == "42703") return set_fail(t, detail::no_column_text(named()));
    if (sqlstate == "42601")
        return set_fail(t, text.find("at end of input") != std::string::npos
                               ? detail::missing_expression_text(text)
                               : detail::syntax_error_text(text));
    if (sqlstate == "22012") return set_fail(t, "ORA-01476: divisor is equal to zero");
    if (sqlstate == "23505") {
        const char* key = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME);
        return set_fail(t, "ORA-00001: unique constraint (" + rt::Upper(key ? key : text.c_str()) +
                               ") violated");
    }
    if (sqlstate == "42P07") return set_fail(t, detail::name_taken_text(text));
    if (sqlstate == "55P03")
        return set_fail(t, "ORA-00054: resource busy: another user holds the lock (" + text + ")");
    return set_fail(t, text);
}

// Bound values as texts; integers, reals and dates typed, texts left for the
// server to fit to where they go.
struct Params {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;
    explicit Params(const Binds& binds) {
        texts.resize(binds.size());
        values.resize(binds.size());
        types.resize(binds.size());
        for (size_t i = 0; i < binds.size(); ++i) {
            const rt::Value& v = binds[i];
            switch (v.kind()) {
                case rt::ValueKind::Null:
                    types[i] = 0;
                    values[i] = nullptr;
                    continue;
                case rt::ValueKind::Integer:
                    types[i] = kInt8;
                    texts[i] = std::to_string(v.to_int());
                    break;
                case rt::ValueKind::Real:
                    types[i] = kNumeric;
                    texts[i] = rt::number_to_text(v.to_double());
                    break;
                case rt::ValueKind::Text:
                    types[i] = 0;
                    texts[i] = *v.text_ptr();
                    if (texts[i].empty()) {  // Oracle keeps no empty texts
                        values[i] = nullptr;
                        continue;
                    }
                    break;
                case rt::ValueKind::Date:
                    types[i] = kTimestamp;
                    texts[i] = v.to_string();
                    break;
            }
            values[i] = texts[i].c_str();
        }
    }
};

// One cell as a Value: numbers as numbers, dates as dates (DATE columns),
// everything else as text.
rt::Value cell_value(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return {};
    const char* p = PQgetvalue(r, row, col);
    Oid t = PQftype(r, col);
    if (t == kBool) return rt::Value(static_cast<long long>(p[0] == 't'));
    if (is_integer_type(t)) return rt::Value(static_cast<long long>(std::strtoll(p, nullptr, 10)));
    if (t == kFloat4 || t == kFloat8) return rt::Value(std::strtod(p, nullptr));
    if (t == kNumeric) {
        if (!std::strpbrk(p, ".eEN")) {
            errno = 0;
            long long v = std::strtoll(p, nullptr, 10);
            if (errno == 0) return rt::Value(v);
        }
        return rt::Value(std::strtod(p, nullptr));
    }
    if (is_date_type(t)) {
        std::string s(p, std::min<size_t>(19, std::strlen(p)));
        if (s.size() == 10) s += " 00:00:00";
        rt::DateTime d;
        if (rt::DateTime::from_iso(s, d)) return rt::Value(d);
        return rt::Value(std::string(p));
    }
    return rt::Value(std::string(p, size_t(PQgetlength(r, row, col))));
}

bool text_to_number(const std::string& s, double& out) {
    std::string t = rt::Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

// A number as an integer target of type T takes it: a real rounds half away
// from zero; false with ORA-01455 when it does not fit.
template <class T>
bool fit_integer(bool whole, long long n, double d, long long& out, std::string& err) {
    if (!whole) {
        d = std::round(d);
        if (!(d >= -9.2e18 && d <= 9.2e18)) {
            err = "ORA-01455: converting column overflows integer datatype";
            return false;
        }
        n = static_cast<long long>(d);
    }
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
        err = "ORA-01455: converting column overflows integer datatype";
        return false;
    }
    out = n;
    return true;
}

// Converts a cell for a target; writes only when `write` is set, so that all
// columns can be proved first.
bool store(const Target& target, const rt::Value& v, bool write, std::string& err) {
    return std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            if (!p) {
                err = "Null fetch target.";
                return false;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                if (write) *p = v.is_null() ? std::string() : v.to_string();
                return true;
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                if (write) {
                    if (v.is_null())
                        p->reset();
                    else
                        *p = v.to_string();
                }
                return true;
            } else if constexpr (std::is_same_v<T, rt::Value>) {
                if (write) *p = v;
                return true;
            } else if constexpr (std::is_same_v<T, rt::DateTime>) {
                rt::DateTime d;
                if (v.kind() == rt::ValueKind::Date)
                    d = v.to_date();
                else if (!v.is_null() && !(v.kind() == rt::ValueKind::Text &&
                                           rt::DateTime::from_iso(v.to_string(), d))) {
                    err =
                        "ORA-01858: a non-numeric character was found where a numeric was expected";
                    return false;
                }
                if (write) *p = d;
                return true;
            } else {
                double d = 0;
                if (v.is_number())
                    d = v.to_double();
                else if (!v.is_null() && !text_to_number(v.to_string(), d)) {
                    err = "ORA-01722: invalid number";
                    return false;
                }
                if constexpr (std::is_floating_point_v<T>) {
                    if (write) *p = static_cast<T>(d);
                } else {
                    bool whole = v.kind() == rt::ValueKind::Integer;
                    long long n = 0;
                    if (!fit_integer<T>(whole, whole ? v.to_int() : 0, d, n, err)) return false;
                    if (write) *p = static_cast<T>(n);
                }
                return true;
            }
        },
        target);
}

// How a column's cells convert for plain targets: texts and numbers straight
// from the server's text, anything else through a Value.
enum class ColumnKind : unsigned char { Text, Number, Other };

ColumnKind column_kind(Oid t) {
    if (t == kBool || is_date_type(t)) return ColumnKind::Other;
    if (is_integer_type(t) || t == kNumeric || t == kFloat4 || t == kFloat8)
        return ColumnKind::Number;
    return ColumnKind::Text;
}

// One cell converted for its target, held until the whole row has converted.
struct Staged {
    enum Kind : unsigned char { Null, Text, Integer, Real, Slow } kind = Null;
    std::string_view text;
    long long integer = 0;
    double real = 0;
};

// The number a server's number text stands for: a whole number when it is
// digits only and fits, else a double. False for what the quick parse does not
// take (NaN, Infinity, out of range): the Value path decides those.
bool parse_number(const char* b, size_t n, Staged& out) {
    const char* e = b + n;
    const char* p = b + (n > 0 && *b == '-');
    if (p < e && e - p <= 18) {
        unsigned long long v = 0;
        const char* q = p;
        for (; q < e && static_cast<unsigned>(*q - '0') < 10; ++q)
            v = v * 10 + static_cast<unsigned>(*q - '0');
        if (q == e) {
            out.integer = p == b ? static_cast<long long>(v) : -static_cast<long long>(v);
            out.kind = Staged::Integer;
            return true;
        }
    } else if (p < e) {  // 19 digits and more
        auto [q, ec] = std::from_chars(b, e, out.integer);
        if (ec == std::errc() && q == e) {
            out.kind = Staged::Integer;
            return true;
        }
    }
    auto [q, ec] = std::from_chars(b, e, out.real);
    if (ec != std::errc() || q != e) return false;
    out.kind = Staged::Real;
    return true;
}

// Converts cell (row, col) for a target of type T into `s` (a Value in `slow`
// when it takes one); false with the error of a cell that does not convert.
template <class T>
bool stage(const PGresult* r, int row, int col, ColumnKind kind, T*, Staged& s, rt::Value& slow,
           const Target& target, std::string& err) {
    const char* v = PQgetvalue(r, row, col);
    size_t len = size_t(PQgetlength(r, row, col));
    if constexpr (std::is_same_v<T, std::string>) {
        if (kind == ColumnKind::Text) {  // a null gives "" as an empty text does
            s.kind = Staged::Text;
            s.text = std::string_view(v, len);
            return true;
        }
    }
    // A number's text is never empty: no length is a null.
    if ((kind == ColumnKind::Number && len == 0) || (len == 0 && PQgetisnull(r, row, col))) {
        s.kind = Staged::Null;
        return true;
    }
    if constexpr (std::is_same_v<T, rt::NString>) {
        if (kind == ColumnKind::Text) {
            s.kind = Staged::Text;
            s.text = std::string_view(v, len);
            return true;
        }
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (kind == ColumnKind::Number && parse_number(v, len, s)) {
            if constexpr (std::is_integral_v<T>) {
                if (!fit_integer<T>(s.kind == Staged::Integer, s.integer, s.real, s.integer, err))
                    return false;
                s.kind = Staged::Integer;
            } else if (s.kind == Staged::Integer) {
                s.real = static_cast<double>(s.integer);
                s.kind = Staged::Real;
            }
            return true;
        }
    }
    s.kind = Staged::Slow;
    slow = cell_value(r, row, col);
    return store(target, slow, false, err);
}

template <class T>
void write_staged(T* p, const Staged& s, const rt::Value& slow, const Target& target) {
    std::string unused;
    if (s.kind == Staged::Slow) {
        store(target, slow, true, unused);
    } else if constexpr (std::is_same_v<T, std::string>) {
        p->assign(s.kind == Staged::Text ? s.text : std::string_view());
    } else if constexpr (std::is_same_v<T, rt::NString>) {
        if (s.kind == Staged::Null)
            p->reset();
        else
            *p = std::string(s.text);
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (s.kind == Staged::Null)
            *p = 0;
        else if constexpr (std::is_integral_v<T>)
            *p = static_cast<T>(s.integer);
        else
            *p = static_cast<T>(s.real);
    } else {
        store(target, rt::Value(), true, unused);  // a null into a Value or a date
    }
}

// Converts every cell of the row, then writes the targets: a cell that does
// not convert leaves every target as it was. `kinds` per column, or null.
bool deliver(const PGresult* r, int row, std::initializer_list<Target> targets,
             const ColumnKind* kinds, std::string& err) {
    constexpr size_t kLocal = 32;
    Staged local[kLocal];
    std::vector<Staged> more;
    Staged* cells = local;
    if (targets.size() > kLocal) {
        more.resize(targets.size());
        cells = more.data();
    }
    std::vector<rt::Value> slow;  // allocated only for a cell that takes a Value
    int col = 0;
    for (const Target& t : targets) {
        if (!std::visit([](auto* p) { return p != nullptr; }, t)) {
            err = "Null fetch target.";
            return false;
        }
        ColumnKind kind = kinds ? kinds[col] : column_kind(PQftype(r, col));
        Staged& s = cells[col];
        rt::Value scratch;
        bool ok =
            std::visit([&](auto* p) { return stage(r, row, col, kind, p, s, scratch, t, err); }, t);
        if (!ok) return false;
        if (s.kind == Staged::Slow) {
            slow.resize(targets.size());
            slow[size_t(col)] = std::move(scratch);
        }
        ++col;
    }
    col = 0;
    static const rt::Value none;
    for (const Target& t : targets) {
        const Staged& s = cells[col];
        const rt::Value& v = s.kind == Staged::Slow ? slow[size_t(col)] : none;
        std::visit([&](auto* p) { write_staged(p, s, v, t); }, t);
        ++col;
    }
    return true;
}

ColumnInfo column_info(const PGresult* r, int col) {
    ColumnInfo c;
    c.name = PQfname(r, col);
    Oid t = PQftype(r, col);
    int mod = PQfmod(r, col);
    if (t == kVarchar || t == kBpchar) {
        c.size = mod > 4 ? mod - 4 : 255;
        c.type = "char(" + std::to_string(c.size) + ")";
        if (mod > 4)
            c.decl_type = (t == kBpchar ? "CHAR(" : "VARCHAR2(") + std::to_string(c.size) + ")";
    } else if (t == kNumeric && mod >= 4) {
        c.size = ((mod - 4) >> 16) & 0xffff;
        c.scale = (mod - 4) & 0xffff;
        c.type = "decimal(" + std::to_string(c.scale) + ")";
        c.decl_type = "NUMBER(" + std::to_string(c.size) + "," + std::to_string(c.scale) + ")";
    } else if (is_integer_type(t)) {
        c.type = "decimal(0)";
    } else if (t == kNumeric || t == kFloat4 || t == kFloat8) {
        c.type = "number";
    } else if (is_date_type(t)) {
        c.type = "date";
    } else {
        c.size = 255;
        c.type = "char(255)";
    }
    return c;
}

}  // namespace

// An open query read in batches from a cursor on the server, so that memory
// holds one batch however many rows the query has.
class Rows {
  public:
    Session::Impl* owner = nullptr;  // null once the session is gone
    std::string name;                // the server's cursor
    bool hold = false;               // declared WITH HOLD, outside any transaction
    bool on_server = false;          // the server still holds the cursor
    bool done = false;               // the server has handed over its last row
    bool described = false;          // columns, info and kinds known, from the first batch
    int columns = 0;
    int batch = 0;  // rows per FETCH
    std::vector<ColumnInfo> info;
    std::vector<ColumnKind> kinds;
    // The batch being read first; after a commit or rollback, the rest of
    // the rows the server gave up before the transaction ended.
    std::deque<Result> results;
    int next = 0;  // row of results.front()
    // A failure met reading ahead, reported after the rows before it.
    std::string error;
    long error_code = -1;
    ~Rows();
};

void RowsDeleter::operator()(Rows* rows) const {
    delete rows;
}

// Cells a cursor asks the server for at a time: a few thousand rows of a
// narrow query, fewer of a wide one.
constexpr int kBatchCells = 50000;
constexpr int kFirstBatch = 1000;

// A read's scope in a transaction: a savepoint whose rest is read only,
// rolled back after the read, so that what the read changed of the session
// goes with it. A cursor that a fetch moved stays where the fetch left it.
constexpr const char* kReadScope = "SAVEPOINT telvane_statement; SET TRANSACTION READ ONLY";
constexpr const char* kEndReadScope =
    "ROLLBACK TO SAVEPOINT telvane_statement; RELEASE SAVEPOINT telvane_statement";

// The server's function that changes its settings: a query calling it is
// refused (the embedded file has no such function). The read scope would
// undo the change anyway, but a cursor declared WITH HOLD (AutoCommit)
// computes its rows when its scope commits.
bool calls_set_config(const std::string& sql) {
    for (const dialect::Token& k : dialect::tokenize(sql)) {
        if (k.kind == dialect::TokenKind::Word && rt::same_name(k.text, "set_config")) return true;
        if (k.kind == dialect::TokenKind::Quoted && k.text == "\"set_config\"") return true;
    }
    return false;
}

struct Session::Impl {
    // libpq keeps the login's password for the connection's life: no core
    // file may carry it meanwhile. Made before the password reaches libpq.
    rt::NoCoreDumps no_core_dumps;
    PGconn* conn = nullptr;
    std::vector<Rows*> cursors;  // open, for the end of their transaction
    long cursor_serial = 0;
    // The transaction was begun for cursors to read in, and nothing has
    // written in it since: ending it would change nothing.
    bool reader_only = false;
    ~Impl() {
        for (Rows* r : cursors) {
            r->owner = nullptr;
            r->on_server = false;
        }
        if (conn) PQfinish(conn);
    }

    bool pending() {
        settle();
        return PQtransactionStatus(conn) != PQTRANS_IDLE;
    }

    Result exec(const char* sql) {
        settle();
        return Result(PQexec(conn, sql));
    }

    // The cursor whose next batch is on its way (one at a time): the server
    // reads it while the program works through the batch before. Every other
    // use of the connection first waits for it to arrive.
    Rows* ahead = nullptr;
    bool ahead_saved = false;  // sent under a savepoint

    void send_ahead(Rows& r) {
        if (ahead || r.done || !r.on_server || PQstatus(conn) != CONNECTION_OK) return;
        // Within a transaction a failed FETCH must undo only itself.
        ahead_saved = PQtransactionStatus(conn) != PQTRANS_IDLE;
        // The query runs as its rows are fetched: each fetch is a read scope
        // (a held cursor's rows are computed already).
        std::string fetch = "FETCH FORWARD " + std::to_string(r.batch) + " FROM " + r.name;
        std::string sql =
            ahead_saved ? std::string(kReadScope) + "; " + fetch + "; " + kEndReadScope : fetch;
        if (PQsendQuery(conn, sql.c_str())) {
            ahead = &r;
        } else {
            r.error = lost_text();
            r.done = true;
        }
    }

    // Takes the batch on its way into its cursor's rows, or the failure
    // instead, to be reported after the rows before it.
    void settle() {
        if (!ahead) return;
        Rows& r = *ahead;
        ahead = nullptr;
        Result rows, failed;
        bool failure = false;
        while (PGresult* p = PQgetResult(conn)) {
            Result part(p);
            ExecStatusType st = PQresultStatus(p);
            if (st == PGRES_TUPLES_OK && !failure)
                rows = std::move(part);
            else if (st != PGRES_COMMAND_OK && !failure) {
                failure = true;
                failed = std::move(part);
            }
        }
        if (!failure && rows) {
            if (PQntuples(rows.get()) < r.batch) r.done = true;
            if (!r.described) {
                const PGresult* d = rows.get();
                r.described = true;
                r.columns = PQnfields(d);
                for (int i = 0; i < r.columns; ++i) {
                    r.info.push_back(column_info(d, i));
                    r.kinds.push_back(column_kind(PQftype(d, i)));
                }
                r.batch = std::clamp(kBatchCells / std::max(1, r.columns), 100, 10000);
            }
            r.results.push_back(std::move(rows));
            return;
        }
        r.done = true;
        if (PQstatus(conn) != CONNECTION_OK) {
            r.error = lost_text();
            return;
        }
        Transaction scratch;
        set_fail_result(scratch, failed.get(), conn);
        r.error = scratch.SQLErrText;
        r.error_code = scratch.SQLDBCode;
        if (ahead_saved) {
            Result(PQexec(conn, "ROLLBACK TO SAVEPOINT telvane_statement"));
            Result(PQexec(conn, "RELEASE SAVEPOINT telvane_statement"));
        }
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            Result(PQexec(conn, "ROLLBACK"));
            cursors_lost();
        }
    }

    // Runs one command that must succeed (transaction control).
    bool control(Transaction& t, const char* sql) {
        Result r = exec(sql);
        if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) return true;
        set_fail_result(t, r.get(), conn);
        return false;
    }

    // A lost connection is not opened again behind the user's back: what
    // was pending went with it, and that must show.
    bool connected(Transaction& t) {
        if (PQstatus(conn) == CONNECTION_OK) return true;
        set_fail(t, lost_text());
        return false;
    }
    std::string lost_text() const { return server::lost_text(conn); }

    // Runs a statement whose failure is of no consequence, under a savepoint
    // inside a transaction so that it cannot abort it.
    void quiet(const std::string& sql) {
        if (!pending()) {
            exec(sql.c_str());
            return;
        }
        exec(("SAVEPOINT telvane_quiet; " + sql + "; RELEASE SAVEPOINT telvane_quiet").c_str());
        if (PQtransactionStatus(conn) == PQTRANS_INERROR)
            exec("ROLLBACK TO SAVEPOINT telvane_quiet; RELEASE SAVEPOINT telvane_quiet");
    }

    // Ends the transaction with COMMIT or ROLLBACK. Its cursors would end with
    // it: each takes the rest of its rows from the server first, so that it
    // reads on as the embedded file's cursors do.
    bool end_transaction(Transaction& t, const char* sql) {
        for (Rows* r : cursors)
            if (!r->hold && r->on_server) drain(*r);
        reader_only = false;
        bool ok = control(t, sql);
        for (Rows* r : cursors)
            if (!r->hold) r->on_server = false;
        return ok;
    }

    void drain(Rows& r) {
        exec(kReadScope);
        Result all(fetch_rows(r, -1));
        if (all && PQresultStatus(all.get()) == PGRES_TUPLES_OK) {
            r.results.push_back(std::move(all));
        } else {
            Transaction scratch;
            set_fail_result(scratch, all.get(), conn);
            r.error = scratch.SQLErrText;
            r.error_code = scratch.SQLDBCode;
        }
        exec(kEndReadScope);
        r.done = true;
    }

    // The transaction ended before its cursors took their rows.
    void cursors_lost() {
        reader_only = false;
        for (Rows* r : cursors) {
            if (r->hold || !r->on_server) continue;
            r->on_server = false;
            if (!r->done && r->error.empty())
                r->error =
                    "ORA-01002: fetch out of sequence: the transaction the cursor read in was "
                    "rolled back";
            r->done = true;
        }
    }

    // FETCH FORWARD `count` rows (all: -1) of the cursor.
    PGresult* fetch_rows(const Rows& r, int count) {
        std::string sql = "FETCH FORWARD " +
                          (count < 0 ? std::string("ALL") : std::to_string(count)) + " FROM " +
                          r.name;
        return PQexecParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }

    // Opens a cursor on the server over the statement. Outside a transaction
    // it begins one to read in (the server keeps cursors in transactions);
    // with AutoCommit it is declared WITH HOLD instead, so that the
    // statements after it still commit as they run (the server then reads
    // the whole result at once, into its own storage).
    RowsPtr declare(Transaction& t, std::string_view text, const Binds& binds, Statement& s) {
        RowsPtr rows(new Rows);
        rows->name = "telvane_cursor_" + std::to_string(++cursor_serial);
        bool was_pending = pending();
        rows->hold = t.AutoCommit && !was_pending;
        std::string prefix = "DECLARE " + rows->name + " NO SCROLL CURSOR " +
                             (rows->hold ? "WITH HOLD " : "") + "FOR ";
        if (!run(t, text, binds, s, prefix, !rows->hold)) return nullptr;
        if (!was_pending && !rows->hold) reader_only = true;
        // The first batch is small, since the columns are not known yet;
        // it is asked for at once and tells them.
        rows->batch = kFirstBatch;
        rows->owner = this;
        rows->on_server = true;
        cursors.push_back(rows.get());
        send_ahead(*rows);
        return rows;
    }

    // Waits for the first batch when the columns are not known yet.
    void describe_rows(Rows& rows) {
        if (!rows.described && ahead == &rows) settle();
    }

    // Makes row `next` of the front batch the cursor's next row, asking the
    // server for another batch when this one is read: 1; 0 at the end
    // (status 100); -1 after a failure, which is reported once and leaves the
    // cursor at its end, as the embedded file's cursor is left.
    int advance(Transaction& t, Rows& rows) {
        for (;;) {
            if (!rows.results.empty()) {
                if (rows.next < PQntuples(rows.results.front().get())) {
                    // A fresh batch: the next one comes while this is read.
                    if (rows.next == 0 && rows.results.size() == 1) send_ahead(rows);
                    // Taking in what has come of the next batch now and then
                    // keeps the server writing instead of waiting for room.
                    if (ahead && (rows.next & 255) == 255) {
                        PQconsumeInput(conn);
                        PQisBusy(conn);
                    }
                    return 1;
                }
                rows.results.pop_front();
                rows.next = 0;
                continue;
            }
            if (ahead == &rows) {
                settle();
                continue;
            }
            if (!rows.error.empty()) {
                set_fail(t, rows.error, rows.error_code);
                rows.error.clear();
                return -1;
            }
            if (rows.done || !rows.on_server) {
                set_no_row(t);
                return 0;
            }
            settle();  // another cursor's batch
            if (!connected(t)) {
                rows.done = true;
                return -1;
            }
            send_ahead(rows);
        }
    }

    // Closes the cursor on the server; a transaction begun only for cursors
    // ends with the last of them.
    void release(Rows& rows) {
        if (ahead == &rows) settle();
        cursors.erase(std::remove(cursors.begin(), cursors.end(), &rows), cursors.end());
        if (PQstatus(conn) != CONNECTION_OK) return;
        bool reading = std::any_of(cursors.begin(), cursors.end(),
                                   [](const Rows* r) { return !r->hold && r->on_server; });
        // The last cursor of a transaction begun to read in ends with it.
        if (rows.on_server && !(reader_only && !reading && !rows.hold)) quiet("CLOSE " + rows.name);
        rows.on_server = false;
        if (reader_only && !reading && pending()) {
            exec("COMMIT");
            reader_only = false;
        }
    }

    // Runs a statement under Oracle's rules: the first writing statement
    // opens the transaction; within one, a failed statement undoes only
    // itself (a savepoint), so no error leaves the transaction aborted; DDL
    // commits what is pending and then itself. `run` sends the statement.
    // Returns null after setting the failure on `t`.
    // `block`: the statement needs a transaction block even when it only
    // reads (a cursor's DECLARE).
    Result guarded(Transaction& t, dialect::StatementKind kind,
                   const std::function<PGresult*()>& run, bool block = false) {
        settle();  // libpq would drop a batch still on its way
        if (!connected(t)) return nullptr;
        bool ddl = kind == dialect::StatementKind::Ddl;
        if (ddl && pending() && !end_transaction(t, "COMMIT")) return nullptr;
        if (kind != dialect::StatementKind::Query) reader_only = false;
        bool bare =
            t.AutoCommit || ddl || (!pending() && kind == dialect::StatementKind::Query && !block);
        bool began = false, saved = false;
        if (!bare && !pending()) {
            if (!control(t, "BEGIN")) return nullptr;
            began = true;
        } else if (!bare) {
            if (!control(t, "SAVEPOINT telvane_statement")) return nullptr;
            saved = true;
        }
        Result r(run());
        ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok) {
            set_fail_result(t, r.get(), conn);
            std::string text = t.SQLErrText;
            long code = t.SQLDBCode;
            if (began)
                exec("ROLLBACK");
            else if (saved)
                exec(
                    "ROLLBACK TO SAVEPOINT telvane_statement; RELEASE SAVEPOINT telvane_statement");
            if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
                exec("ROLLBACK");
                cursors_lost();
                text += " (the uncommitted changes were rolled back)";
            }
            set_fail(t, text, code);
            return nullptr;
        }
        if (saved) {
            Result rel = exec("RELEASE SAVEPOINT telvane_statement");
            if (!rel || PQresultStatus(rel.get()) != PGRES_COMMAND_OK) {
                set_fail_result(t, rel.get(), conn);
                return nullptr;
            }
        }
        return r;
    }

    // Runs a query in a read scope: the transaction is read only for it, so
    // the server refuses anything it would write (a function that writes, a
    // large object, SELECT ... INTO a new table), and the scope is undone
    // after it, so whatever it changed of the session (a setting) goes too,
    // as it can on the embedded file, where no query can do either. Outside
    // a transaction the scope is a read-only transaction of its own, sent
    // with the query in one exchange; `keep` commits it instead (a cursor
    // declared WITH HOLD must outlive it).
    Result read_scoped(Transaction& t, const std::string& sql, const Params& p, bool keep) {
        settle();
        if (!connected(t)) return nullptr;
        if (!pending()) return read_alone(t, sql, p, keep);
        if (!control(t, kReadScope)) return nullptr;
        Result r(PQexecParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                              p.values.data(), nullptr, nullptr, 0));
        ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok) set_fail_result(t, r.get(), conn);
        const std::string text = t.SQLErrText;
        const long code = t.SQLDBCode;
        Result end = exec(keep ? "RELEASE SAVEPOINT telvane_statement" : kEndReadScope);
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            exec("ROLLBACK");
            cursors_lost();
            set_fail(
                t, (ok ? std::string() : text + " ") + "(the uncommitted changes were rolled back)",
                ok ? -1 : code);
            return nullptr;
        }
        if (!ok) {
            set_fail(t, text, code);
            return nullptr;
        }
        if (!end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
            set_fail_result(t, end.get(), conn);
            return nullptr;
        }
        return r;
    }

    // BEGIN READ ONLY, the query and its end in one pipeline: one exchange
    // with the server, as the query alone would be.
    Result read_alone(Transaction& t, const std::string& sql, const Params& p, bool keep) {
        if (!PQenterPipelineMode(conn)) {
            set_fail(t, lost_text());
            return nullptr;
        }
        const char* end_sql = keep ? "COMMIT" : "ROLLBACK";
        bool sent =
            PQsendQueryParams(conn, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            PQsendQueryParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                              p.values.data(), nullptr, nullptr, 0) &&
            PQsendQueryParams(conn, end_sql, 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            PQpipelineSync(conn);
        // Each query's results end with a null; the sync point ends them all.
        Result results[3];
        int query = 0;
        while (sent) {
            PGresult* part = PQgetResult(conn);
            if (!part) {
                if (++query > 3 || PQstatus(conn) != CONNECTION_OK) break;
                continue;
            }
            if (PQresultStatus(part) == PGRES_PIPELINE_SYNC) {
                PQclear(part);
                break;
            }
            if (query < 3 && !results[query])
                results[query].reset(part);
            else
                PQclear(part);
        }
        PQexitPipelineMode(conn);
        if (!connected(t)) return nullptr;
        auto failed = [](const Result& r) {
            ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
        };
        // The first failure is the one to tell; the rest were skipped for it.
        const Result* bad = nullptr;
        for (const Result& r : results)
            if (!bad && failed(r)) bad = &r;
        if (bad) {
            set_fail_result(t, bad->get(), conn);
            if (PQtransactionStatus(conn) != PQTRANS_IDLE) Result(PQexec(conn, "ROLLBACK"));
            return nullptr;
        }
        return std::move(results[1]);
    }

    // Translates and runs a statement with its values.
    Result run(Transaction& t, std::string_view text, const Binds& binds, Statement& s,
               const std::string& prefix = {}, bool block = false) {
        s = translate(text);
        if (!s.error.empty()) {
            set_fail(t, s.error);
            return nullptr;
        }
        if (rt::Trim(s.sql).empty()) {
            set_fail(t, "ORA-00900: invalid SQL statement");
            return nullptr;
        }
        if (int(binds.size()) != s.markers) {
            set_fail(t, int(binds.size()) < s.markers ? "ORA-01008: not all variables bound"
                                                      : "ORA-01006: bind variable does not exist");
            return nullptr;
        }
        for (const rt::Value& v : binds)
            if (const std::string* text = v.text_ptr();
                text && text->find('\0') != std::string::npos) {
                set_fail(t, "A text with a NUL character cannot be stored on the database server.");
                return nullptr;
            }
        Params p(binds);
        std::string sql = prefix + s.sql;
        if (s.kind == dialect::StatementKind::Query) {
            if (calls_set_config(s.sql)) {
                set_fail(t, detail::no_column_text("SET_CONFIG") +
                                " (a query cannot change the session's settings)");
                return nullptr;
            }
            // A cursor's query runs at its fetches, each in a read scope.
            if (!block) return read_scoped(t, sql, p, !prefix.empty());
        }
        return guarded(
            t, s.kind,
            [&] {
                return PQexecParams(conn, sql.c_str(), int(p.values.size()), p.types.data(),
                                    p.values.data(), nullptr, nullptr, 0);
            },
            block);
    }
};

Rows::~Rows() {
    if (owner) owner->release(*this);
}

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::~Session() = default;

std::unique_ptr<Session> Session::open(const std::string& server, const std::string& user,
                                       const std::string& password, int lock_timeout_ms,
                                       std::string& error) {
    // The password comes from the start window only: a server text carrying
    // one would put it where texts are shown and kept.
    char* perr = nullptr;
    PQconninfoOption* opts = PQconninfoParse(server.c_str(), &perr);
    if (!opts) {
        error = "The database server text is not valid: " + rt::Trim(perr ? perr : "out of memory");
        PQfreemem(perr);
        return nullptr;
    }
    bool has_password = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) has_password = true;
    PQconninfoFree(opts);
    if (has_password) {
        error = "The database server text must not hold a password: give it in the Password box.";
        return nullptr;
    }
    // Later entries override what the server text says; the start window's
    // user is the login.
    std::vector<const char*> keys = {"dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values = {server.c_str(), "UTF8", "telvane"};
    if (!user.empty()) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    auto impl = std::make_unique<Impl>();
    impl->conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!impl->conn) {
        error = "Cannot connect to the database server: out of memory";
        return nullptr;
    }
    if (PQstatus(impl->conn) != CONNECTION_OK) {
        error = rt::Trim(PQerrorMessage(impl->conn));
        return nullptr;
    }
    // Dates as "YYYY-MM-DD HH:MM:SS", as the embedded file keeps them; a lock
    // that cannot be had fails within the timeout instead of waiting forever.
    // The Oracle functions of the schema script come before the server's own.
    // Grouping and set operations by sorting, not hashing: Oracle (as the
    // embedded file) hands grouped rows over in the order of their keys, and
    // the system's statements group without ordering.
    std::string setup =
        "SET search_path = public, pg_catalog; SET DateStyle = 'ISO, YMD'; "
        "SET enable_hashagg = off; "
        "SET lock_timeout = " +
        std::to_string(std::max(0, lock_timeout_ms));
    Result r(PQexec(impl->conn, setup.c_str()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        error = "Cannot prepare the database connection: " +
                rt::Trim(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(impl->conn));
        return nullptr;
    }
    return std::unique_ptr<Session>(new Session(std::move(impl)));
}

long Session::execute(Transaction& t, std::string_view sql, const Binds& binds) {
    Statement s = translate(sql);
    if (s.error.empty() &&
        (s.kind == dialect::StatementKind::Commit || s.kind == dialect::StatementKind::Rollback)) {
        // ROLLBACK TO SAVEPOINT is a statement of its own.
        std::string w = rt::Upper(rt::Trim(sql));
        if (w.find(" TO ") == std::string::npos)
            return s.kind == dialect::StatementKind::Commit ? commit(t) : rollback(t);
    }
    Result r = impl_->run(t, sql, binds, s);
    if (!r) return t.SQLCode;
    long rows = 0;
    if (s.kind == dialect::StatementKind::Dml) rows = std::atol(PQcmdTuples(r.get()));
    return set_ok(t, rows);
}

long Session::select_into(Transaction& t, std::string_view sql, const Binds& binds,
                          std::initializer_list<Target> targets) {
    // A query, or a write that returns its rows; anything else (a SET, a
    // LOCK) would run and change the session with no row to give.
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query &&
        s.kind != dialect::StatementKind::Dml)
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    Result r = impl_->run(t, sql, binds, s);
    if (!r) return t.SQLCode;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || long(targets.size()) > PQnfields(r.get()))
        return set_fail(t, "ORA-01007: variable not in select list");
    int n = PQntuples(r.get());
    if (n == 0) return set_no_row(t);
    if (n > 1)
        return set_fail(t, "ORA-01422: exact fetch returns more than requested number of rows");
    std::string err;
    if (!deliver(r.get(), 0, targets, nullptr, err)) return set_fail(t, err);
    return set_ok(t, 1);
}

RowsPtr Session::open_cursor(Transaction& t, std::string_view sql, const Binds& binds) {
    // A cursor reads: a statement that writes and returns rows is refused
    // before it runs.
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query) {
        set_fail(t, "ORA-00900: invalid SQL statement: a cursor needs a SELECT");
        return nullptr;
    }
    RowsPtr rows = impl_->declare(t, sql, binds, s);
    if (rows) set_ok(t);
    return rows;
}

long Session::fetch(Transaction& t, Rows& rows, std::initializer_list<Target> targets) {
    if (!rows.owner) return set_fail(t, "ORA-01001: invalid cursor");
    impl_->describe_rows(rows);
    if (rows.described && long(targets.size()) > rows.columns)
        return set_fail(t, "ORA-01007: variable not in select list");
    if (impl_->advance(t, rows) <= 0) return t.SQLCode;
    std::string err;
    // A row that fails to convert is passed, as the engine's cursor passes it.
    if (!deliver(rows.results.front().get(), rows.next++, targets, rows.kinds.data(), err))
        return set_fail(t, err);
    return set_ok(t, 1);
}

long Session::prepare(Transaction& t, std::string_view sql) {
    Statement s = translate(sql);
    if (!s.error.empty()) return set_fail(t, s.error);
    // Compiling on the server checks names and syntax without running.
    Result r = impl_->guarded(t, dialect::StatementKind::Query, [&] {
        return PQprepare(impl_->conn, "", s.sql.c_str(), 0, nullptr);
    });
    return r ? set_ok(t) : t.SQLCode;
}

bool Session::describe(Transaction& t, std::string_view sql, std::vector<ColumnInfo>& columns,
                       std::string& error) {
    columns.clear();
    Statement s = translate(sql);
    if (!s.error.empty() || s.kind != dialect::StatementKind::Query) {
        set_fail(t, s.error.empty() ? "ORA-00900: invalid SQL statement: not a SELECT" : s.error);
        error = t.SQLErrText;
        return false;
    }
    Result r = impl_->guarded(t, dialect::StatementKind::Query, [&] {
        PGresult* p = PQprepare(impl_->conn, "", s.sql.c_str(), 0, nullptr);
        if (!p || PQresultStatus(p) != PGRES_COMMAND_OK) return p;
        PQclear(p);
        return PQdescribePrepared(impl_->conn, "");
    });
    if (!r) {
        error = t.SQLErrText;
        return false;
    }
    if (PQnfields(r.get()) == 0) {
        set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
        error = t.SQLErrText;
        return false;
    }
    for (int i = 0; i < PQnfields(r.get()); ++i) columns.push_back(column_info(r.get(), i));
    set_ok(t);
    error.clear();
    return true;
}

long Session::retrieve(Transaction& t, std::string_view sql, const Binds& binds,
                       const std::function<bool(const RowReader&)>& on_row,
                       std::vector<ColumnInfo>* columns) {
    Statement s = translate(sql);
    if (s.error.empty() && s.kind != dialect::StatementKind::Query)
        return set_fail(t, "ORA-00900: invalid SQL statement: not a SELECT");
    RowsPtr rows = impl_->declare(t, sql, binds, s);
    if (!rows) return t.SQLCode;
    impl_->describe_rows(*rows);
    if (columns) *columns = rows->info;
    long count = 0;
    int got;
    while ((got = impl_->advance(t, *rows)) > 0) {
        ++count;
        if (!on_row(RowReader(rows->results.front().get(), rows->next++, rows->columns))) break;
    }
    return got < 0 ? -1 : set_ok(t, count);
}

long Session::script(Transaction& t, std::string_view text) {
    if (impl_->pending() && !impl_->end_transaction(t, "COMMIT")) return -1;
    // The simple protocol runs several statements in one text, as one
    // transaction; the script's own texts are trusted, never a user's.
    Result r = impl_->exec(std::string(text).c_str());
    ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        return set_fail_result(t, r.get(), impl_->conn);
    return set_ok(t);
}

long Session::copy_in(Transaction& t, const std::string& sql, std::string_view data, long& line) {
    line = 0;
    PGconn* conn = impl_->conn;
    Result r = impl_->guarded(t, dialect::StatementKind::Dml, [&]() -> PGresult* {
        PGresult* start = PQexec(conn, sql.c_str());
        if (!start || PQresultStatus(start) != PGRES_COPY_IN) return start;
        PQclear(start);
        constexpr size_t kChunk = size_t(1) << 20;
        bool sent = true;
        for (size_t at = 0; sent && at < data.size(); at += kChunk)
            sent =
                PQputCopyData(conn, data.data() + at, int(std::min(kChunk, data.size() - at))) == 1;
        // A send that broke off ends the COPY with an error, so nothing of it stays.
        PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
        PGresult* end = PQgetResult(conn);
        while (PGresult* more = PQgetResult(conn)) PQclear(more);
        if (end && PQresultStatus(end) != PGRES_COMMAND_OK) {
            // "COPY name, line N[, column c]: ..."
            const char* context = PQresultErrorField(end, PG_DIAG_CONTEXT);
            const char* at = context ? std::strstr(context, ", line ") : nullptr;
            if (at) line = std::atol(at + 7);
        }
        return end;
    });
    if (!r) return t.SQLCode;
    return set_ok(t, std::atol(PQcmdTuples(r.get())));
}

// A transaction that only cursors read in stays open for them.
long Session::commit(Transaction& t) {
    if (!impl_->pending() || impl_->reader_only) return set_ok(t);
    return impl_->end_transaction(t, "COMMIT") ? set_ok(t) : -1;
}

long Session::rollback(Transaction& t) {
    if (!impl_->pending() || impl_->reader_only) return set_ok(t);
    return impl_->end_transaction(t, "ROLLBACK") ? set_ok(t) : -1;
}

long Session::disconnect(Transaction& t) {
    long rc = commit(t);
    PQfinish(impl_->conn);
    impl_->conn = nullptr;
    return rc == 0 ? set_ok(t) : rc;
}

CellType cell_type(const void* result, int row, int col) {
    auto* r = static_cast<const PGresult*>(result);
    if (PQgetisnull(r, row, col)) return CellType::Null;
    Oid t = PQftype(r, col);
    if (is_integer_type(t)) return CellType::Integer;
    if (t == kFloat4 || t == kFloat8) return CellType::Real;
    if (t == kNumeric) {
        // A whole number too wide for 64 bits is read as a real, as read_cells does.
        const char* p = PQgetvalue(r, row, col);
        if (std::strpbrk(p, ".eEN")) return CellType::Real;
        long long v = 0;
        const char* e = p + PQgetlength(r, row, col);
        return std::from_chars(p, e, v).ec == std::errc{} ? CellType::Integer : CellType::Real;
    }
    return CellType::Text;
}

int64_t cell_integer(const void* result, int row, int col) {
    auto* r = static_cast<const PGresult*>(result);
    const char* p = PQgetvalue(r, row, col);
    if (PQftype(r, col) == kBool) return p[0] == 't';
    return std::strtoll(p, nullptr, 10);
}

double cell_real(const void* result, int row, int col) {
    return std::strtod(PQgetvalue(static_cast<const PGresult*>(result), row, col), nullptr);
}

std::string_view cell_text(const void* result, int row, int col) {
    auto* r = static_cast<const PGresult*>(result);
    if (PQgetisnull(r, row, col)) return {};
    const char* p = PQgetvalue(r, row, col);
    std::string_view v(p, size_t(PQgetlength(r, row, col)));
    // Dates as the embedded file keeps them: "YYYY-MM-DD HH:MM:SS".
    if (is_date_type(PQftype(r, col)) && v.size() > 19) v = v.substr(0, 19);
    return v;
}

// The cells as cell_type and its readers give them, parsing each number's
// text once.
void read_cells(const void* result, int row, int columns, Cell* out) {
    auto* r = static_cast<const PGresult*>(result);
    for (int col = 0; col < columns; ++col) {
        Cell& c = out[col];
        Oid t = PQftype(r, col);
        const char* p = PQgetvalue(r, row, col);
        size_t len = size_t(PQgetlength(r, row, col));
        if (len == 0 && PQgetisnull(r, row, col)) {
            c.type = CellType::Null;
            continue;
        }
        Staged s;
        if (t == kNumeric && parse_number(p, len, s)) {
            c.type = s.kind == Staged::Integer ? CellType::Integer : CellType::Real;
            c.integer = s.integer;
            c.real = s.real;
        } else if (t == kNumeric || is_integer_type(t) || t == kFloat4 || t == kFloat8) {
            c.type = cell_type(result, row, col);
            if (c.type == CellType::Integer)
                c.integer = cell_integer(result, row, col);
            else
                c.real = cell_real(result, row, col);
        } else {
            c.type = CellType::Text;
            c.text = cell_text(result, row, col);
        }
    }
}

#endif

}  // namespace rt::db::server
