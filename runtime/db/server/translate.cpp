#include "runtime/db/server/translate.h"

#include <algorithm>
#include <vector>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"

namespace rt::db::server {

using detail::kStacked;

namespace {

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

// The tokens of one statement, with the neighbours a token's translation
// looks at.
struct Tokens {
    std::vector<dialect::Token> toks;

    const dialect::Token* sig_at(size_t i, int step) const {
        for (long k = long(i) + step; k >= 0 && k < long(toks.size()); k += step)
            if (toks[size_t(k)].kind != dialect::TokenKind::Space) return &toks[size_t(k)];
        return nullptr;
    }
    const dialect::Token* next_sig(size_t i) const { return sig_at(i, 1); }
    const dialect::Token* prev_sig(size_t i) const { return sig_at(i, -1); }
    size_t index(const dialect::Token* k) const { return size_t(k - toks.data()); }
};

bool is_op(const dialect::Token* k, std::initializer_list<const char*> ops) {
    if (!k || k->kind != dialect::TokenKind::Operator) return false;
    for (const char* o : ops)
        if (k->text == o) return true;
    return false;
}

// A text literal beside a number converts to a number, as in Oracle:
// in arithmetic ('2.5' * 2) and compared with a number literal ('5' = 5);
// two text literals compare blank-padded ('a ' = 'a').
std::string text_literal(const Tokens& t, size_t i) {
    const auto comparison = {"=", "<>", "!=", "<", ">", "<=", ">="};
    const std::string& text = t.toks[i].text;
    const dialect::Token* before = t.prev_sig(i);
    const dialect::Token* after = t.next_sig(i);
    if (is_op(before, {"+", "-", "*", "/"}) || is_op(after, {"+", "-", "*", "/"}))
        return "to_number(" + text + ")";
    // The operand on the other side of a comparison.
    auto other = [&](int step) -> const dialect::Token* {
        const dialect::Token* op = t.sig_at(i, step);
        const dialect::Token* o = t.sig_at(op ? t.index(op) : i, step);
        if (o && step > 0 && is_op(o, {"-", "+"})) o = t.sig_at(t.index(o), step);
        return o;
    };
    // A literal joined by || is part of a text expression, not an operand
    // of its own.
    auto joined = [&](const dialect::Token* k, int step) {
        return k && is_op(t.sig_at(t.index(k), step), {"||"});
    };
    const dialect::Token* left = is_op(before, comparison) ? other(-1) : nullptr;
    const dialect::Token* right = is_op(after, comparison) ? other(1) : nullptr;
    if (joined(left, -1)) left = nullptr;
    if (joined(right, 1)) right = nullptr;
    const bool alone = !is_op(before, {"||"}) && !is_op(after, {"||"});
    for (const dialect::Token* o : {left, right}) {
        if (o && o->kind == dialect::TokenKind::Number) return "to_number(" + text + ")";
        if (alone && o && o->kind == dialect::TokenKind::String && o->text != "''")
            return "CAST(" + text + " AS pg_catalog.bpchar)";
    }
    return text;
}

// Text columns compare and sort byte by byte, as Oracle's binary order and
// the file have it, whatever collation the database was created with: a
// column's own collation outranks the database's default.
constexpr const char* kBinary = " COLLATE \"C\"";

// A word of DDL: Oracle's column types as the server's. `collate_after_size`
// is set when the collation must follow the type's (n).
void ddl_word(const dialect::Token& k, const dialect::Token* prev, const dialect::Token* next,
              std::string& out, bool& collate_after_size) {
    std::string w = rt::Upper(k.text);
    const bool text_type =
        w == "VARCHAR2" || w == "NVARCHAR2" || w == "VARCHAR" || w == "CHAR" || w == "NCHAR";
    const bool after_number = prev && prev->kind == dialect::TokenKind::Number;
    // A column's type, not CAST(x AS type) (no collation inside a cast).
    if (text_type && !after_number && !(prev && is_word(*prev, "AS"))) {
        out += (w == "VARCHAR2" || w == "NVARCHAR2") ? std::string("VARCHAR") : k.text;
        if (next && next->text == "(")
            collate_after_size = true;
        else
            out += kBinary;
    } else if (w == "VARCHAR2" || w == "NVARCHAR2")
        out += "VARCHAR";
    else if (w == "NUMBER")
        out += "NUMERIC";
    else if (w == "DATE")
        out += "TIMESTAMP(0)";
    else if (w == "LONG" && !(next && next->kind == dialect::TokenKind::Word))
        out += "pg_catalog.text";
    else if ((w == "BYTE" || w == "CHAR") && after_number)
        ;  // VARCHAR2(15 BYTE): the server counts characters
    else
        out += k.text;
}

// One significant token in the server's words, appended to `s`.
void translate_token(const Tokens& t, size_t i, Statement& s, bool& collate_after_size) {
    const dialect::Token& k = t.toks[i];
    const dialect::Token* prev = t.prev_sig(i);
    const dialect::Token* next = t.next_sig(i);
    bool qualified = prev && prev->text == ".";
    bool call = next && next->text == "(";
    if (k.kind == dialect::TokenKind::String && k.text == "''") {
        s.sql += "NULL";
    } else if (k.kind == dialect::TokenKind::String) {
        s.sql += text_literal(t, i);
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
    } else if (s.kind == dialect::StatementKind::Ddl && k.kind == dialect::TokenKind::Word &&
               !qualified) {
        ddl_word(k, prev, next, s.sql, collate_after_size);
    } else {
        s.sql += k.text;
    }
}

}  // namespace

Statement translate(std::string_view text) {
    Statement s;
    s.kind = dialect::rewrite(text).kind;
    Tokens t{dialect::tokenize(text)};
    type_greatest(t.toks);
    expand_decode(t.toks);
    unqualify_set_targets(t.toks);
    name_from_subqueries(t.toks);
    bool ended = false;
    bool collate_after_size = false;  // inside the (n) of a text column's type
    for (size_t i = 0; i < t.toks.size(); ++i) {
        const dialect::Token& k = t.toks[i];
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
        translate_token(t, i, s, collate_after_size);
    }
    return s;
}

}  // namespace rt::db::server
