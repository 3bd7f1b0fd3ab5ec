#include "runtime/db/dialect.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "runtime/base/names.h"
#include "runtime/base/text.h"

namespace rt::db::dialect {

namespace {

bool is_word_start(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool is_word_char(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

bool is_word(const Token& t, std::string_view w) {
    return t.kind == TokenKind::Word && rt::same_name(t.text, w);
}
bool is_op(const Token& t, std::string_view op) {
    return t.kind == TokenKind::Operator && t.text == op;
}

std::string quote_ident(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string quote_text(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// The name an identifier token stands for, without its quotes.
std::string ident_name(const Token& t) {
    if (t.kind != TokenKind::Quoted) return t.text;
    std::string r;
    for (size_t i = 1; i + 1 < t.text.size(); ++i) {
        r += t.text[i];
        if (t.text[i] == '"' && t.text[i + 1] == '"') ++i;
    }
    return r;
}

// Index of the next/previous token that is not blank or comment; -1 if none.
long next_sig(const std::vector<Token>& t, long i) {
    for (++i; i < long(t.size()); ++i)
        if (t[i].kind != TokenKind::Space) return i;
    return -1;
}
long prev_sig(const std::vector<Token>& t, long i) {
    for (--i; i >= 0; --i)
        if (t[i].kind != TokenKind::Space) return i;
    return -1;
}

// Matching closer of the opener at i ("(" or CASE), or -1.
long match_forward(const std::vector<Token>& t, long i) {
    bool is_case = is_word(t[i], "CASE");
    int depth = 0;
    for (long j = i; j < long(t.size()); ++j) {
        if (is_case ? is_word(t[j], "CASE") : is_op(t[j], "(")) ++depth;
        if (is_case ? is_word(t[j], "END") : is_op(t[j], ")")) {
            if (--depth == 0) return j;
        }
    }
    return -1;
}
long match_backward(const std::vector<Token>& t, long i) {
    bool is_end = is_word(t[i], "END");
    int depth = 0;
    for (long j = i; j >= 0; --j) {
        if (is_end ? is_word(t[j], "END") : is_op(t[j], ")")) ++depth;
        if (is_end ? is_word(t[j], "CASE") : is_op(t[j], "(")) {
            if (--depth == 0) return j;
        }
    }
    return -1;
}

// Words that can stand before "(" without naming a function.
bool is_clause_word(const Token& t) {
    static const char* words[] = {
        "AND",     "OR",     "NOT",     "IN",     "WHERE",    "SELECT", "ON",    "WHEN",   "THEN",
        "ELSE",    "VALUES", "EXISTS",  "BY",     "HAVING",   "AS",     "FROM",  "LIKE",   "IS",
        "BETWEEN", "SET",    "INTO",    "USING",  "DISTINCT", "ALL",    "UNION", "EXCEPT", "MINUS",
        "RETURN",  "CASE",   "DEFAULT", "ESCAPE", "LIMIT",    "OFFSET"};
    if (t.kind != TokenKind::Word) return false;
    for (const char* w : words)
        if (rt::same_name(t.text, w)) return true;
    return false;
}

// First token of the operand that ends at token `end` (left of a ||).
long operand_start(const std::vector<Token>& t, long end) {
    long s = end;
    if (is_op(t[end], ")")) {
        s = match_backward(t, end);
        if (s < 0) return -1;
        long p = prev_sig(t, s);
        if (p >= 0 && (t[p].kind == TokenKind::Word || t[p].kind == TokenKind::Quoted) &&
            !is_clause_word(t[p]))
            s = p;  // function call
    } else if (is_word(t[end], "END")) {
        s = match_backward(t, end);
        if (s < 0) return -1;
    }
    // Qualified names: a.b.c
    for (;;) {
        long p = prev_sig(t, s);
        if (p >= 1 && is_op(t[p], ".")) {
            long q = prev_sig(t, p);
            if (q >= 0 && (t[q].kind == TokenKind::Word || t[q].kind == TokenKind::Quoted)) {
                s = q;
                continue;
            }
        }
        break;
    }
    return s;
}

// Last token of the operand that starts at token `start` (right of a ||).
long operand_end(const std::vector<Token>& t, long start) {
    long e = start;
    if (is_op(t[e], "-") || is_op(t[e], "+")) {
        long n = next_sig(t, e);
        return n < 0 ? -1 : operand_end(t, n);
    }
    if (is_op(t[e], "(") || is_word(t[e], "CASE")) return match_forward(t, e);
    if (t[e].kind == TokenKind::Word || t[e].kind == TokenKind::Quoted) {
        for (;;) {
            long n = next_sig(t, e);
            if (n >= 0 && is_op(t[n], ".")) {
                long m = next_sig(t, n);
                if (m >= 0 && (t[m].kind == TokenKind::Word || t[m].kind == TokenKind::Quoted)) {
                    e = m;
                    continue;
                }
            }
            if (n >= 0 && is_op(t[n], "(")) return match_forward(t, n);
            return e;
        }
    }
    if (t[e].kind == TokenKind::Operator) return -1;
    return e;
}

bool is_mul(const Token& t) {
    return is_op(t, "*") || is_op(t, "/");
}
bool is_add(const Token& t) {
    return is_op(t, "+") || is_op(t, "-");
}

// A token that can end an operand: a name, a literal, a marker, ")" or END.
bool ends_operand(const Token& t) {
    switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Bind:
        case TokenKind::Quoted:
            return true;
        case TokenKind::Word:
            return !is_clause_word(t);
        case TokenKind::Operator:
            return t.text == ")";
        default:
            return false;
    }
}

// Oracle's precedence: * and / bind tightest, then + - and || on one level,
// read left to right. These find the first (last) token of the expression
// that ends (starts) at a token, across * and / only (a term) or also across
// + - || (a sum). -1 when the text is malformed.
long expr_start(const std::vector<Token>& t, long end, bool sum) {
    long s = operand_start(t, end);
    while (s >= 0) {
        long p = prev_sig(t, s);
        if (p < 0) return s;
        long q = prev_sig(t, p);
        if (is_add(t[p]) && (q < 0 || !ends_operand(t[q]))) {
            s = p;  // a sign
            continue;
        }
        if (is_mul(t[p]) || (sum && (is_add(t[p]) || is_op(t[p], "||")))) {
            if (q < 0 || !ends_operand(t[q])) return -1;
            s = operand_start(t, q);
            continue;
        }
        return s;
    }
    return -1;
}
long expr_end(const std::vector<Token>& t, long start, bool sum) {
    long e = operand_end(t, start);
    while (e >= 0) {
        long n = next_sig(t, e);
        if (n < 0) return e;
        if (is_mul(t[n]) || (sum && (is_add(t[n]) || is_op(t[n], "||")))) {
            long m = next_sig(t, n);
            if (m < 0) return -1;
            e = operand_end(t, m);
            continue;
        }
        return e;
    }
    return -1;
}

// a || b || c -> ora_concat(ora_concat(a, b), c), so that a null operand
// counts as an empty text as in Oracle. SQLite's || binds tighter than any
// other operator; the operands are found by Oracle's precedence instead:
// 2 * 3 || 'x' is '6x', 1 + 2 || 'x' is '3x'.
void rewrite_concat(std::vector<Token>& t) {
    for (;;) {
        long bar = -1;
        for (long i = long(t.size()) - 1; i >= 0; --i)
            if (is_op(t[i], "||")) {
                bar = i;
                break;
            }
        if (bar < 0) return;
        long le = prev_sig(t, bar), rs = next_sig(t, bar);
        long ls = le < 0 ? -1 : expr_start(t, le, true);
        long re = rs < 0 ? -1 : expr_end(t, rs, false);
        if (ls < 0 || re < 0) {
            // Leave a malformed use to the engine's own error, under another name
            // so this loop ends.
            t[bar].kind = TokenKind::Space;
            t[bar].text = " || ";
            continue;
        }
        std::vector<Token> out(t.begin(), t.begin() + ls);
        out.push_back({TokenKind::Word, "ora_concat"});
        out.push_back({TokenKind::Operator, "("});
        out.insert(out.end(), t.begin() + ls, t.begin() + le + 1);
        out.push_back({TokenKind::Operator, ","});
        out.insert(out.end(), t.begin() + rs, t.begin() + re + 1);
        out.push_back({TokenKind::Operator, ")"});
        out.insert(out.end(), t.begin() + re + 1, t.end());
        t.swap(out);
    }
}

bool is_comparison(const Token& t) {
    static const char* ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "=="};
    if (t.kind != TokenKind::Operator) return false;
    for (const char* op : ops)
        if (t.text == op) return true;
    return false;
}

// What an operand is, as far as Oracle's implicit conversion goes.
enum class Operand { Other, Number, Text, Arithmetic };

Operand classify(const std::vector<Token>& t, long a, long b) {
    long k = a;
    while (k < b && is_add(t[k])) k = next_sig(t, k);
    if (k == b && t[b].kind == TokenKind::Number) return Operand::Number;
    if (a == b && t[a].kind == TokenKind::String) return Operand::Text;
    int depth = 0;
    for (long i = a; i <= b; ++i) {
        if (is_op(t[i], "(")) ++depth;
        if (is_op(t[i], ")")) --depth;
        if (depth == 0 && (is_mul(t[i]) || is_add(t[i]))) return Operand::Arithmetic;
    }
    return Operand::Other;
}

// Text put around a range of tokens; applied once all ranges are known, so
// that every range is found in the statement as written.
struct Wrap {
    long from, to;
    std::string before, after;
};

void apply_wraps(std::vector<Token>& t, std::vector<Wrap> wraps) {
    if (wraps.empty()) return;
    // Around one token the wider range goes outside.
    std::stable_sort(wraps.begin(), wraps.end(),
                     [](const Wrap& x, const Wrap& y) { return x.to - x.from > y.to - y.from; });
    std::vector<std::string> pre(t.size()), post(t.size());
    for (const Wrap& w : wraps) {
        pre[size_t(w.from)] += w.before;
        post[size_t(w.to)].insert(0, w.after);
    }
    std::vector<Token> out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!pre[i].empty()) out.push_back({TokenKind::Space, pre[i]});
        out.push_back(std::move(t[i]));
        if (!post[i].empty()) out.push_back({TokenKind::Space, post[i]});
    }
    t.swap(out);
}

// The "=" of UPDATE's SET list assign, they do not compare.
std::vector<bool> set_assignments(const std::vector<Token>& t, long first) {
    std::vector<bool> r(t.size(), false);
    if (first < 0 || !is_word(t[first], "UPDATE")) return r;
    int depth = 0;
    bool in_set = false;
    for (size_t i = size_t(first); i < t.size(); ++i) {
        if (is_op(t[i], "(")) ++depth;
        if (is_op(t[i], ")")) --depth;
        if (depth != 0) continue;
        if (is_word(t[i], "SET")) in_set = true;
        if (is_word(t[i], "WHERE")) break;
        if (in_set && is_op(t[i], "=")) r[i] = true;
    }
    return r;
}

bool is_numeric(Operand o) {
    return o == Operand::Number || o == Operand::Arithmetic;
}

// x [NOT] BETWEEN lo AND hi with a number among the three: the numbers get
// numeric affinity, so that a text column beside them is read as numbers, and
// a text literal goes through TO_NUMBER.
void between_conversions(const std::vector<Token>& t, long at, std::vector<Wrap>& wraps) {
    long xe = prev_sig(t, at);
    if (xe >= 0 && is_word(t[xe], "NOT")) xe = prev_sig(t, xe);
    long xs = xe < 0 ? -1 : expr_start(t, xe, true);
    long ls = next_sig(t, at);
    long le = ls < 0 ? -1 : expr_end(t, ls, true);
    long conj = le < 0 ? -1 : next_sig(t, le);
    if (xs < 0 || conj < 0 || !is_word(t[conj], "AND")) return;
    long hs = next_sig(t, conj);
    long he = hs < 0 ? -1 : expr_end(t, hs, true);
    if (he < 0) return;
    const long ranges[3][2] = {{xs, xe}, {ls, le}, {hs, he}};
    Operand kinds[3];
    int numeric = 0;
    for (int k = 0; k < 3; ++k) {
        kinds[k] = classify(t, ranges[k][0], ranges[k][1]);
        if (is_numeric(kinds[k])) ++numeric;
    }
    if (numeric == 0 || numeric == 3) return;
    for (int k = 0; k < 3; ++k) {
        if (is_numeric(kinds[k]))
            wraps.push_back({ranges[k][0], ranges[k][1], "CAST((", ") AS NUMERIC)"});
        else if (kinds[k] == Operand::Text)
            wraps.push_back({ranges[k][0], ranges[k][1], "CAST(TO_NUMBER(", ") AS NUMERIC)"});
    }
}

// Oracle's conversion rules, which SQLite's affinities do not follow:
// - a number compared with a text converts the text: the number's side
//   gets numeric affinity (CAST ... AS NUMERIC), so a text column is read as
//   numbers; a text literal beside it goes through TO_NUMBER (ORA-01722
//   when it is no number);
// - a text literal in arithmetic goes through TO_NUMBER;
// - two text literals compare blank-padded;
// - a division by zero is ORA-01476, and / divides exactly (SQLite would
//   divide integers as integers).
void rewrite_conversions(std::vector<Token>& t, long first) {
    std::vector<Wrap> wraps;
    const std::vector<bool> assign = set_assignments(t, first);
    const long n = long(t.size());
    // The engine's own settings are no Oracle statements.
    const bool pragma = first >= 0 && is_word(t[first], "PRAGMA");
    for (long i = 0; i < n && !pragma; ++i) {
        if (is_word(t[i], "BETWEEN")) {
            between_conversions(t, i, wraps);
            continue;
        }
        if (!is_comparison(t[i]) || assign[size_t(i)]) continue;
        long le = prev_sig(t, i), rs = next_sig(t, i);
        long ls = le < 0 ? -1 : expr_start(t, le, true);
        long re = rs < 0 ? -1 : expr_end(t, rs, true);
        if (ls < 0 || re < 0) continue;
        Operand l = classify(t, ls, le), r = classify(t, rs, re);
        auto closed = [](const Token& k) { return k.text.size() >= 2 && k.text.back() == '\''; };
        if (l == Operand::Text && r == Operand::Text) {
            if (!closed(t[ls]) || !closed(t[rs])) continue;
            // Blanks added to the shorter text's body pad its value.
            auto length = [](const Token& k) {
                size_t quotes = 0;
                for (size_t c = 1; c + 1 < k.text.size(); ++c)
                    if (k.text[c] == '\'') ++quotes;
                return k.text.size() - 2 - quotes / 2;
            };
            Token& shorter = length(t[ls]) < length(t[rs]) ? t[ls] : t[rs];
            const size_t pad = std::max(length(t[ls]), length(t[rs])) - length(shorter);
            shorter.text.insert(shorter.text.size() - 1, pad, ' ');
            continue;
        }
        const bool ln = is_numeric(l), rn = is_numeric(r);
        if (ln == rn) continue;
        auto text = ln ? r : l;
        long a = ln ? ls : rs, b = ln ? le : re;    // the numeric side
        long oa = ln ? rs : ls, ob = ln ? re : le;  // the other
        if (text == Operand::Text)
            wraps.push_back({oa, ob, "TO_NUMBER(", ")"});
        else
            wraps.push_back({a, b, "CAST((", ") AS NUMERIC)"});
    }
    for (long i = 0; i < n; ++i) {
        if (t[i].kind == TokenKind::String) {
            long p = prev_sig(t, i), q = next_sig(t, i);
            bool after_op = p >= 0 && (is_mul(t[p]) || is_add(t[p])) && prev_sig(t, p) >= 0 &&
                            ends_operand(t[prev_sig(t, p)]);
            bool before_op = q >= 0 && (is_mul(t[q]) || is_add(t[q]));
            if (after_op || before_op) wraps.push_back({i, i, "TO_NUMBER(", ")"});
        } else if (is_op(t[i], "/")) {
            long rs = next_sig(t, i);
            long re = rs < 0 ? -1 : operand_end(t, rs);
            // The factor joins the left operand's chain of * and /, keeping order.
            t[i].text = "* 1.0 /";
            if (re >= 0) wraps.push_back({rs, re, "ora_divisor(", ")"});
        }
    }
    apply_wraps(t, std::move(wraps));
}

// A column definition's Oracle type, as far as size rules go.
struct ColumnRule {
    std::string name;
    std::string kind;  // "text", "number"
    int size = 0;      // max characters, or precision
    int scale = 0;
};

// Rewrites the column list of CREATE TABLE in place and collects the size
// rules. `open` is the "(" of the list.
void rewrite_columns(std::vector<Token>& t, long open, std::vector<ColumnRule>& rules,
                     const std::string& table) {
    long close = match_forward(t, open);
    if (close < 0) return;
    std::vector<Token> out(t.begin(), t.begin() + open + 1);
    long i = open + 1;
    while (i < close) {
        // One element: up to the next comma at depth 0 of the list.
        long j = i;
        int depth = 0;
        for (; j < close; ++j) {
            if (is_op(t[j], "(")) ++depth;
            if (is_op(t[j], ")")) --depth;
            if (depth == 0 && is_op(t[j], ",")) break;
        }
        std::vector<Token> elem(t.begin() + i, t.begin() + j);
        long f = next_sig(elem, -1);
        bool constraint = f < 0 || is_word(elem[f], "CONSTRAINT") || is_word(elem[f], "PRIMARY") ||
                          is_word(elem[f], "UNIQUE") || is_word(elem[f], "CHECK") ||
                          is_word(elem[f], "FOREIGN");
        if (!constraint) {
            ColumnRule rule;
            rule.name = ident_name(elem[f]);
            long ty = next_sig(elem, f);
            if (ty >= 0 && elem[ty].kind == TokenKind::Word) {
                std::string word = rt::Upper(elem[ty].text);
                // Sizes: "(15)", "(15 BYTE)", "(10,2)".
                std::vector<int> nums;
                long p = next_sig(elem, ty);
                if (p >= 0 && is_op(elem[p], "(")) {
                    long q = match_forward(elem, p);
                    for (long k = p + 1; q > 0 && k < q; ++k) {
                        if (elem[k].kind == TokenKind::Number)
                            nums.push_back(std::atoi(elem[k].text.c_str()));
                        else if (is_op(elem[k], "-") && k + 1 < q &&
                                 elem[k + 1].kind == TokenKind::Number) {
                            nums.push_back(-std::atoi(elem[k + 1].text.c_str()));
                            ++k;
                        } else if (is_word(elem[k], "BYTE") || is_word(elem[k], "CHAR")) {
                            elem[k] = {TokenKind::Space, ""};
                        }
                    }
                }
                if ((word == "VARCHAR2" || word == "VARCHAR" || word == "CHAR" ||
                     word == "NVARCHAR2" || word == "NCHAR" || word == "CHARACTER")) {
                    rule.kind = "text";
                    rule.size = nums.empty() ? 1 : nums[0];
                    if (word != "CHAR" && word != "NCHAR" && word != "CHARACTER" && nums.empty())
                        rule.kind.clear();  // a VARCHAR2 without a size is refused by the engine
                } else if ((word == "NUMBER" || word == "NUMERIC" || word == "DECIMAL") &&
                           !nums.empty()) {
                    rule.kind = "number";
                    rule.size = nums[0];
                    rule.scale = nums.size() > 1 ? nums[1] : 0;
                } else if (word == "LONG") {
                    // Oracle's LONG is a text type; SQLite would give the bare word
                    // numeric affinity.
                    long n = next_sig(elem, ty);
                    if (n < 0 || !(is_word(elem[n], "RAW") || is_word(elem[n], "VARCHAR")))
                        elem[ty].text = "LONG VARCHAR";
                }
            }
            if (!rule.kind.empty()) {
                std::string check;
                if (rule.kind == "text")
                    check = " CHECK (telvane_fit_text(" + quote_ident(rule.name) + ", " +
                            std::to_string(rule.size) + ", " + quote_text(rt::Upper(table)) + ", " +
                            quote_text(rt::Upper(rule.name)) + "))";
                else {
                    const std::string c = quote_ident(rule.name);
                    check = " CHECK (";
                    const long digits = long(rule.size) - long(rule.scale);
                    if (rule.scale >= 0 && digits >= 0 && digits <= 15) {
                        // A whole number in range fits without rounding: tested in the
                        // engine's own operations, so the usual write calls no function.
                        const std::string lim = "1" + std::string(size_t(digits), '0');
                        check += "(" + c + " = CAST(" + c + " AS INTEGER) AND " + c + " > -" + lim +
                                 " AND " + c + " < " + lim + ") OR ";
                    }
                    check += "telvane_fit_number(" + c + ", " + std::to_string(rule.size) + ", " +
                             std::to_string(rule.scale) + "))";
                }
                // Before trailing blanks, so the text reads naturally.
                long last = prev_sig(elem, long(elem.size()));
                elem.insert(elem.begin() + last + 1, Token{TokenKind::Space, check});
                rules.push_back(rule);
            }
        }
        out.insert(out.end(), elem.begin(), elem.end());
        if (j < close) out.push_back(t[j]);  // the comma
        i = j + 1;
    }
    out.insert(out.end(), t.begin() + close, t.end());
    t.swap(out);
}

// Triggers that round NUMBER(p,s) values to s places on write, as Oracle
// stores them. Only reals (or any value for a negative scale) can need it.
std::vector<std::string> rounding_triggers(const std::string& table,
                                           const std::vector<ColumnRule>& rules) {
    std::string cond, set, cols;
    for (const auto& r : rules) {
        if (r.kind != "number") continue;
        std::string c = quote_ident(r.name), s = std::to_string(r.scale);
        if (!cond.empty()) {
            cond += " OR ";
            set += ", ";
            cols += ", ";
        }
        // Whole numbers keep their value at a scale of 0 or more; the cast test
        // lets them pass on every row without a function call.
        cond += "(" +
                std::string(r.scale >= 0 ? "NEW." + c + " <> CAST(NEW." + c + " AS INTEGER) AND "
                                         : "") +
                "NEW." + c + " <> round(NEW." + c + ", " + s + "))";
        set += c + " = round(" + c + ", " + s + ")";
        cols += c;
    }
    if (cond.empty()) return {};
    std::string t = quote_ident(table);
    std::string body = " FOR EACH ROW WHEN " + cond + " BEGIN UPDATE " + t + " SET " + set +
                       " WHERE rowid = NEW.rowid; END";
    return {"CREATE TRIGGER IF NOT EXISTS " + quote_ident("telvane_round_" + table + "_ins") +
                " AFTER INSERT ON " + t + body,
            "CREATE TRIGGER IF NOT EXISTS " + quote_ident("telvane_round_" + table + "_upd") +
                " AFTER UPDATE OF " + cols + " ON " + t + body};
}

// UPDATE t SET t.col = ...: Oracle accepts a qualified target column, SQLite
// only the bare name, so the qualifiers of each SET target are dropped.
void unqualify_set_targets(std::vector<Token>& t, long first) {
    long set = -1;
    int depth = 0;
    for (long i = first; i < long(t.size()); ++i) {
        if (is_op(t[i], "(")) ++depth;
        if (is_op(t[i], ")")) --depth;
        if (depth == 0 && is_word(t[i], "SET")) {
            set = i;
            break;
        }
    }
    if (set < 0) return;
    // UPDATE t b SET ...: SQLite wants the alias after AS.
    long name = next_sig(t, first);
    long after = name < 0 ? -1 : next_sig(t, name);
    if (after >= 0 && is_op(t[after], ".")) {
        name = next_sig(t, after);
        after = name < 0 ? -1 : next_sig(t, name);
    }
    if (after >= 0 && after < set && t[after].kind == TokenKind::Word && !is_word(t[after], "AS") &&
        next_sig(t, after) == set)
        t[after].text = "AS " + t[after].text;
    long start = set;  // token before an assignment target: SET or ","
    depth = 0;
    for (long i = set + 1; i <= long(t.size()); ++i) {
        bool at_end = i == long(t.size());
        if (!at_end) {
            if (is_op(t[i], "(")) ++depth;
            if (is_op(t[i], ")")) --depth;
        }
        bool boundary = at_end || (depth == 0 && (is_op(t[i], ",") || is_word(t[i], "WHERE")));
        if (!boundary) continue;
        // Target: name (. name)* =
        long a = next_sig(t, start);
        long last_dot = -1;
        for (long k = a; k >= 0 && k < i;) {
            if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::Quoted) break;
            long n = next_sig(t, k);
            if (n >= 0 && is_op(t[n], ".")) {
                last_dot = n;
                k = next_sig(t, n);
                continue;
            }
            break;
        }
        if (last_dot > 0)
            for (long k = a; k <= last_dot; ++k) t[k] = {TokenKind::Space, ""};
        if (at_end || is_word(t[i], "WHERE")) return;
        start = i;
    }
}

// ORDER BY puts NULLs where Oracle puts them: last going up, first going
// down (SQLite has them the other way round). An item that says where keeps
// it.
void order_nulls_as_oracle(std::vector<Token>& t) {
    auto ends_item = [](const Token& k) {
        static const char* words[] = {"LIMIT",  "OFFSET", "FETCH", "FOR",   "UNION", "INTERSECT",
                                      "EXCEPT", "MINUS",  "ROWS",  "RANGE", "GROUPS"};
        if (k.kind != TokenKind::Word) return is_op(k, ";");
        for (const char* w : words)
            if (rt::same_name(k.text, w)) return true;
        return false;
    };
    std::vector<long> item_ends;  // last token of each item without a NULLS
    for (long i = 0; i < long(t.size()); ++i) {
        if (!is_word(t[i], "ORDER")) continue;
        long by = next_sig(t, i);
        if (by < 0 || !is_word(t[by], "BY")) continue;
        int depth = 0;
        long last = -1;  // last significant token of the item so far
        auto close_item = [&] {
            if (last < 0) return;
            long p = prev_sig(t, last);
            bool placed = (is_word(t[last], "FIRST") || is_word(t[last], "LAST")) && p >= 0 &&
                          is_word(t[p], "NULLS");
            if (!placed) item_ends.push_back(last);
            last = -1;
        };
        long k = by + 1;
        for (; k < long(t.size()); ++k) {
            const Token& x = t[k];
            if (x.kind == TokenKind::Space) continue;
            if (is_op(x, "(")) ++depth;
            if (is_op(x, ")") && depth-- == 0) break;
            if (depth == 0 && (ends_item(x))) break;
            if (depth == 0 && is_op(x, ",")) {
                close_item();
                continue;
            }
            last = k;
        }
        close_item();
        i = k - 1;
    }
    for (auto e = item_ends.rbegin(); e != item_ends.rend(); ++e) {
        const bool desc = is_word(t[*e], "DESC");
        t.insert(t.begin() + *e + 1, {TokenKind::Space, desc ? " NULLS FIRST" : " NULLS LAST"});
    }
}

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    auto push = [&](TokenKind k, size_t from) {
        out.push_back({k, std::string(s.substr(from, i - from))});
    };
    while (i < n) {
        size_t b = i;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            push(TokenKind::Space, b);
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            push(TokenKind::Space, b);
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
            push(TokenKind::Space, b);
        } else if (c == '\'' || c == '"') {
            ++i;
            for (;;) {
                if (i >= n) break;
                if (s[i] == char(c)) {
                    if (i + 1 < n && s[i + 1] == char(c)) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == '\'' ? TokenKind::String : TokenKind::Quoted, b);
        } else if (std::isdigit(c) ||
                   (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
            while (i < n && (std::isdigit((unsigned char)s[i]) || s[i] == '.')) ++i;
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t k = i + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && std::isdigit((unsigned char)s[k])) {
                    i = k;
                    while (i < n && std::isdigit((unsigned char)s[i])) ++i;
                }
            }
            push(TokenKind::Number, b);
        } else if (is_word_start(c)) {
            while (i < n && is_word_char(static_cast<unsigned char>(s[i]))) ++i;
            push(TokenKind::Word, b);
        } else if (c == '?') {
            ++i;
            while (i < n && std::isdigit((unsigned char)s[i])) ++i;
            push(TokenKind::Bind, b);
        } else if (c == ':' && i + 1 < n && is_word_char((unsigned char)s[i + 1])) {
            ++i;
            while (i < n && is_word_char(static_cast<unsigned char>(s[i]))) ++i;
            push(TokenKind::Bind, b);
        } else {
            static const char* ops[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>"};
            ++i;
            for (const char* op : ops)
                if (s.substr(b, 2) == op) {
                    i = b + 2;
                    break;
                }
            push(TokenKind::Operator, b);
        }
    }
    return out;
}

// True when the word at i is called with exactly two arguments: "(", one
// comma at the outermost depth, then the matching ")". Not after a ".".
namespace {
bool two_argument_call(const std::vector<Token>& t, long i) {
    long p = prev_sig(t, i), n = next_sig(t, i);
    if ((p >= 0 && is_op(t[p], ".")) || n < 0 || !is_op(t[n], "(")) return false;
    int depth = 0, commas = 0;
    for (long k = n; k >= 0; k = next_sig(t, k)) {
        if (is_op(t[k], "(")) {
            ++depth;
        } else if (is_op(t[k], ")")) {
            if (--depth == 0) return commas == 1;
        } else if (depth == 1 && is_op(t[k], ",")) {
            ++commas;
        }
    }
    return false;
}
}  // namespace

Rewritten rewrite(std::string_view sql) {
    Rewritten r;
    std::vector<Token> t = tokenize(sql);

    long first = next_sig(t, -1);
    while (first >= 0 && is_op(t[first], "(")) first = next_sig(t, first);
    if (first >= 0 && t[first].kind == TokenKind::Word) {
        std::string w = rt::Upper(t[first].text);
        if (w == "SELECT" || w == "WITH")
            r.kind = StatementKind::Query;
        else if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "REPLACE")
            r.kind = StatementKind::Dml;
        else if (w == "CREATE" || w == "DROP" || w == "ALTER" || w == "RENAME")
            r.kind = StatementKind::Ddl;
        else if (w == "COMMIT" || w == "END")
            r.kind = StatementKind::Commit;
        else if (w == "ROLLBACK") {
            long n = next_sig(t, first);
            bool to_savepoint = false;
            for (long k = n; k >= 0; k = next_sig(t, k))
                if (is_word(t[k], "TO")) to_savepoint = true;
            r.kind = to_savepoint ? StatementKind::Other : StatementKind::Rollback;
        }
    }

    order_nulls_as_oracle(t);
    for (long i = 0; i < long(t.size()); ++i) {
        Token& k = t[i];
        if (k.kind == TokenKind::String && k.text == "''") {
            // Oracle has no empty text: '' is null.
            k = {TokenKind::Word, "NULL"};
        } else if (k.kind == TokenKind::Word &&
                   (rt::same_name(k.text, "SYSDATE") || rt::same_name(k.text, "MINUS"))) {
            long p = prev_sig(t, i), n = next_sig(t, i);
            bool qualified = p >= 0 && is_op(t[p], ".");
            bool call = n >= 0 && is_op(t[n], "(");
            if (!qualified && !call) {
                if (rt::same_name(k.text, "MINUS"))
                    k.text = "EXCEPT";
                else
                    k = {TokenKind::Word, "(datetime('now','localtime'))"};
            }
        } else if (k.kind == TokenKind::Word && rt::same_name(k.text, "NVL") &&
                   two_argument_call(t, i)) {
            // The engine's own COALESCE is evaluated inline; a function of
            // ours costs a call per row, which aggregates over large tables feel.
            k.text = "COALESCE";
        }
    }
    rewrite_concat(t);
    rewrite_conversions(t, first);
    first = next_sig(t, -1);
    while (first >= 0 && is_op(t[first], "(")) first = next_sig(t, first);
    if (first >= 0 && is_word(t[first], "UPDATE")) unqualify_set_targets(t, first);

    // CREATE [GLOBAL TEMPORARY] TABLE [IF NOT EXISTS] name ( columns )
    if (r.kind == StatementKind::Ddl && is_word(t[first], "CREATE")) {
        long k = next_sig(t, first);
        while (k >= 0 &&
               (is_word(t[k], "GLOBAL") || is_word(t[k], "TEMPORARY") || is_word(t[k], "TEMP")))
            k = next_sig(t, k);
        if (k >= 0 && is_word(t[k], "TABLE")) {
            long nm = next_sig(t, k);
            if (nm >= 0 && is_word(t[nm], "IF")) {
                nm = next_sig(t, nm);                // NOT
                nm = nm < 0 ? -1 : next_sig(t, nm);  // EXISTS
                nm = nm < 0 ? -1 : next_sig(t, nm);
            }
            long after = nm < 0 ? -1 : next_sig(t, nm);
            if (after >= 0 && is_op(t[after], ".")) {  // schema.name
                nm = next_sig(t, after);
                after = nm < 0 ? -1 : next_sig(t, nm);
            }
            if (nm >= 0 && after >= 0 && is_op(t[after], "(")) {
                std::string table = ident_name(t[nm]);
                std::vector<ColumnRule> rules;
                rewrite_columns(t, after, rules, table);
                bool without_rowid = false;
                for (const auto& tok : t)
                    if (is_word(tok, "WITHOUT")) without_rowid = true;
                if (!without_rowid) r.after = rounding_triggers(table, rules);
            }
        }
    }

    for (const auto& tok : t) r.sql += tok.text;
    return r;
}

OracleType oracle_type(std::string_view decl) {
    OracleType o;
    std::string d = rt::Upper(decl);
    size_t paren = d.find('(');
    std::string word = d.substr(0, paren);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    std::vector<int> nums;
    if (paren != std::string::npos) {
        const char* p = d.c_str() + paren + 1;
        while (*p) {
            char* end = nullptr;
            long v = std::strtol(p, &end, 10);
            if (end == p) {
                ++p;
                continue;
            }
            nums.push_back(int(v));
            p = end;
        }
    }
    if (word == "VARCHAR2" || word == "VARCHAR" || word == "NVARCHAR2") {
        o.name = "VARCHAR2";
        o.length = nums.empty() ? 4000 : nums[0];
    } else if (word == "CHAR" || word == "NCHAR" || word == "CHARACTER") {
        o.name = "CHAR";
        o.length = nums.empty() ? 1 : nums[0];
    } else if (word == "NUMBER" || word == "NUMERIC" || word == "DECIMAL") {
        o.name = "NUMBER";
        o.length = 22;
        if (!nums.empty()) {
            o.precision = nums[0];
            o.scale = nums.size() > 1 ? nums[1] : 0;
        }
    } else if (word == "INTEGER" || word == "INT" || word == "SMALLINT" || word == "BIGINT") {
        o.name = "NUMBER";
        o.length = 22;
        o.scale = 0;
    } else if (word == "FLOAT" || word == "REAL" || word == "DOUBLE" ||
               word == "DOUBLE PRECISION") {
        o.name = "FLOAT";
        o.length = 22;
        o.precision = 126;
    } else if (word == "DATE" || word == "DATETIME" || word == "TIMESTAMP") {
        o.name = "DATE";
        o.length = 7;
    } else if (word == "LONG" || word == "LONG VARCHAR") {
        o.name = "LONG";
    } else if (word.empty() || word == "TEXT" || word == "CLOB") {
        o.name = word == "CLOB" ? "CLOB" : "VARCHAR2";
        o.length = 4000;
    } else {
        o.name = word;
    }
    return o;
}

}  // namespace rt::db::dialect
