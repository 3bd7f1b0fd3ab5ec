// Oracle's SQL functions, the ALL_TAB_COLUMNS catalogue view and DUAL,
// installed on every connection. Texts are UTF-8; positions and lengths
// count characters, as Oracle's character functions do. A function whose
// result would be the empty text returns null, since Oracle has no empty text.

#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/base/value.h"
#include "runtime/db/dialect.h"

namespace rt::db::dialect {

namespace {

// ---- helpers ---------------------------------------------------------------

// A number as Oracle turns it into text: no leading zero before the point
// (.5, -.25).
std::string oracle_number_text(double v) {
    // Only a zero directly before the point goes: "0.5" becomes ".5" and "-0.25" becomes "-.25",
    // while a plain "0" matches neither prefix and stays.
    std::string s = rt::number_to_text(v);
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

// Oracle's number syntax: blanks, a sign, digits with at most one point, an
// exponent. strtod alone would also take hex, "inf" and "nan".
bool parse_number(std::string_view text, double& out) {
    // `out` is written only when the whole text is a number, so a caller's value survives a false.
    // The text is checked by hand first and strtod runs only on what passed.
    size_t b = 0, e = text.size();
    while (b < e && std::isspace((unsigned char)text[b])) ++b;
    while (e > b && std::isspace((unsigned char)text[e - 1])) --e;
    // The copy gives strtod a terminated text; the view itself need not end in a null character.
    std::string s(text.substr(b, e - b));
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." or a
    // lone sign has none and fails.
    size_t digits = 0;
    while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark needs a digit after it: "1e5" passes, "1e" and "1e+" do not.
        size_t exp_digits = 0;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // Anything left over refuses the text, such as the letters of "12abc" or the inner blank of "1
    // 2".
    if (i != s.size()) return false;
    out = std::strtod(s.c_str(), nullptr);
    return true;
}

// The text of an argument whatever its type. Null comes back as the empty text, so a function that
// must tell null from a value tests the argument's type before calling this.
std::string arg_text(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return oracle_number_text(sqlite3_value_double(v));
        case SQLITE_NULL:
            return {};
        default: {
            // sqlite3_value_text has to run before sqlite3_value_bytes: it may convert the value
            // to UTF-8, and the byte count must be that of the converted text.
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return p ? std::string(p, sqlite3_value_bytes(v)) : std::string();
        }
    }
}

bool any_null(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void result_text(sqlite3_context* ctx, const std::string& s) {
    // The one place that turns an empty result into null, so callers can build a text without
    // caring whether anything is left of it. SQLITE_TRANSIENT makes the engine take its own copy,
    // as the string usually dies when the calling function returns.
    if (s.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// A number result: whole values that fit exactly come back as integers, the
// way Oracle's NUMBER shows them.
void result_number(sqlite3_context* ctx, double d) {
    // Catches what the arithmetic before it could not represent, for example POWER(10, 400), which
    // std::pow gives as infinity.
    if (std::isnan(d) || std::isinf(d)) {
        sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
        return;
    }
    // The limit is 2 to the power 53, below which a double holds every whole number exactly, so
    // the cast loses nothing. 3.0 comes back as the integer 3; 2.5 and 1e20 stay reals.
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
    else
        sqlite3_result_double(ctx, d);
}

void invalid_number(sqlite3_context* ctx) {
    sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
}

// Numeric value of an argument; text must be a number (blanks around allowed).
bool arg_number(sqlite3_context* ctx, sqlite3_value* v, double& out) {
    // On false the error is already set on `ctx`, so the caller only returns. A null lands in the
    // default branch as an empty text and would be reported as an invalid number, which is why
    // callers deal with nulls first.
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out = double(sqlite3_value_int64(v));
            return true;
        case SQLITE_FLOAT:
            out = sqlite3_value_double(v);
            return true;
        default:
            if (parse_number(arg_text(v), out)) return true;
            invalid_number(ctx);
            return false;
    }
}

bool is_integer_arg(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_INTEGER;
}

// UTF-8 characters of a text, each as its byte range.
std::vector<std::string> chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte tell the length: 0xxxxxxx is one byte, 110xxxxx two,
        // 1110xxxx three, 11110xxx four. The byte 0xC3 shifted right by 5 gives 6, so two bytes
        // are taken. A stray continuation byte counts as a character of its own, so the loop
        // always moves on.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text is shortened to the bytes that are there.
        if (i + n > s.size()) n = s.size() - i;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Joins the characters from `from` up to but not including `to`; a `to` past the end is cut to the
// number of characters.
std::string join(const std::vector<std::string>& cs, size_t from, size_t to) {
    std::string r;
    for (size_t i = from; i < to && i < cs.size(); ++i) r += cs[i];
    return r;
}

// Counts the bytes that do not have the form 10xxxxxx, since those only continue a character. The
// two bytes C3 A9 therefore count as one. For well-formed UTF-8 this equals the size of chars(),
// without building the pieces.
long utf8_length(const std::string& s) {
    long n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// ---- null handling and choice ---------------------------------------------

void fn_nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The chosen argument is passed on as it is, type included; nothing is converted to the type
    // of the other one.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void fn_nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The second argument answers for a value, the third for null. The first one is only tested
    // and never returned.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[1] : argv[2]);
}

bool is_numeric(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Compares a with b after converting both to the type of `model`, as Oracle
// converts DECODE's and GREATEST's arguments: numbers by value (a text that
// is no number is ORA-01722), otherwise texts by their bytes. False when the
// conversion failed and the error is set.
bool compare_as(sqlite3_context* ctx, sqlite3_value* model, sqlite3_value* a, sqlite3_value* b,
                int& result) {
    // Callers keep nulls out, since arg_number would report one as an invalid number. The model
    // decides the order: against a numeric model 10 is greater than '9', but against a text model
    // "10" sorts before "9".
    if (is_numeric(model)) {
        double x, y;
        if (!arg_number(ctx, a, x) || !arg_number(ctx, b, y)) return false;
        result = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    int c = arg_text(a).compare(arg_text(b));
    result = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
}

void fn_decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The function is registered for any number of arguments, so the engine does not check the
    // count and this has to.
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    sqlite3_value* e = argv[0];
    bool enull = sqlite3_value_type(e) == SQLITE_NULL;
    // The expression and the search values take the first search value's type.
    sqlite3_value* model = nullptr;
    // Search values sit at the odd places, each followed by its result. The test k + 1 < argc
    // keeps a trailing default from being taken for a search value: with 6 arguments only places 1
    // and 3 are looked at. If all search values are null the model stays null, but then compare_as
    // is never called either.
    for (int k = 1; k + 1 < argc && !model; k += 2)
        if (sqlite3_value_type(argv[k]) != SQLITE_NULL) model = argv[k];
    // Declared outside the loop because its final value tells below whether a default was given.
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        bool snull = sqlite3_value_type(argv[i]) == SQLITE_NULL;
        // DECODE is the one place where null matches null.
        int c = 1;
        // `c` starts as 1, "not equal", so a null against a value never matches. Pairs are
        // compared one at a time up to the first match, so a text that is no number raises its
        // error only when the search gets that far.
        if (!enull && !snull && !compare_as(ctx, model, e, argv[i], c)) return;
        if ((enull && snull) || (!enull && !snull && c == 0)) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    // With 6 arguments the loop ends at i = 5, the default. With 5 arguments it ends at i = 5 too,
    // which is past the last one, and the result is null.
    if (i < argc)
        sqlite3_result_value(ctx, argv[i]);
    else
        sqlite3_result_null(ctx);
}

// The first argument decides the type: the others are converted to it, and
// so is the result.
void fn_greatest_least(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool greatest) {
    // One null makes the whole result null, and its absence is also what compare_as relies on.
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int best = 0;
    for (int i = 1; i < argc; ++i) {
        int c = 0;
        if (!compare_as(ctx, argv[0], argv[i], argv[best], c)) return;
        // The comparison is strict, so of several equal arguments the first one wins and keeps its
        // own spelling.
        if (greatest ? c > 0 : c < 0) best = i;
    }
    // When the winner already has the first argument's type it is returned untouched, which spares
    // a 64-bit integer the way through a double.
    if (best == 0 || sqlite3_value_type(argv[0]) == sqlite3_value_type(argv[best]))
        return sqlite3_result_value(ctx, argv[best]);
    // GREATEST(1, '20') compares by value, '20' wins, and it is returned as the number 20.
    // GREATEST('5', 7) takes the path below and returns the text '7'.
    if (is_numeric(argv[0])) {
        double v;
        if (arg_number(ctx, argv[best], v)) result_number(ctx, v);
        return;
    }
    result_text(ctx, arg_text(argv[best]));
}
void fn_greatest(sqlite3_context* c, int n, sqlite3_value** v) {
    fn_greatest_least(c, n, v, true);
}
void fn_least(sqlite3_context* c, int n, sqlite3_value** v) {
    fn_greatest_least(c, n, v, false);
}

// ---- text ------------------------------------------------------------------

void fn_concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A null adds nothing, so 'a' joined with null is 'a'. Only when every part is empty does
    // result_text make a null of it.
    std::string r;
    for (int i = 0; i < argc; ++i) r += arg_text(argv[i]);
    result_text(ctx, r);
}

void fn_substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    double start_d, len_d = 0;
    if (!arg_number(ctx, argv[1], start_d)) return;
    if (argc > 2 && !arg_number(ctx, argv[2], len_d)) return;
    // Keeps the characters alive when the argument is not a text and has to be converted; `text`
    // then points into this string, so it must not be declared in the inner block.
    std::string owned;
    std::string_view text;
    // For a text argument the view points straight into the engine's memory, without a copy. It
    // stays valid until the result is made because argv[0] is not converted again in between.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        text = std::string_view(p ? p : "", p ? size_t(sqlite3_value_bytes(argv[0])) : 0);
    } else {
        owned = arg_text(argv[0]);
        text = owned;
    }
    // Plain ASCII (every code of the data): characters are bytes, so the text
    // is cut in place instead of being split into characters first.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    std::vector<std::string> cs;
    if (!ascii) cs = chars(std::string(text));
    long n = ascii ? long(text.size()) : long(cs.size());
    long start = long(std::trunc(start_d));
    // Position 0 means the first character, like 1.
    if (start == 0) start = 1;
    // A negative start counts back from the end. With n = 5 and start = -2 this gives 4, so
    // SUBSTR('hello', -2) is 'lo'.
    if (start < 0) start = n + start + 1;
    // Covers an empty text, a start past the end, and a negative start that reaches before the
    // first character: -9 in a text of 5 gives -3.
    if (start < 1 || start > n) return sqlite3_result_null(ctx);
    // Without a length the whole text length is taken, and the minimum below cuts it to what is
    // left after the start.
    long len = argc > 2 ? long(std::trunc(len_d)) : n;
    if (len < 1) return sqlite3_result_null(ctx);
    // `end` is the last character counted from 1, or equally one past it counted from 0.
    // SUBSTR('hello', 2, 3) has start 2 and end 4, so the cut begins at offset 1 and is 3 long:
    // 'ell'.
    const long end = std::min(n, start - 1 + len);
    if (ascii)
        return sqlite3_result_text(ctx, text.data() + start - 1, int(end - start + 1),
                                   SQLITE_TRANSIENT);
    result_text(ctx, join(cs, size_t(start - 1), size_t(end)));
}

void fn_instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    double pos_d = 1, occ_d = 1;
    if (argc > 2 && !arg_number(ctx, argv[2], pos_d)) return;
    if (argc > 3 && !arg_number(ctx, argv[3], occ_d)) return;
    long pos = long(std::trunc(pos_d)), occ = long(std::trunc(occ_d));
    // Position 0 names no character, and the occurrence counts from 1.
    if (pos == 0 || occ < 1) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    // Both texts are split into characters, so the position returned counts characters and a match
    // can't begin in the middle of one.
    std::vector<std::string> s = chars(arg_text(argv[0])), sub = chars(arg_text(argv[1]));
    long n = long(s.size()), m = long(sub.size());
    // Takes a position counted from 0 and refuses one where the searched text would not fit, so
    // the indexing stays in range.
    auto match_at = [&](long i) {
        if (i < 0 || i + m > n) return false;
        for (long k = 0; k < m; ++k)
            if (s[i + k] != sub[k]) return false;
        return true;
    };
    if (pos > 0) {
        // The count of occurrences goes down only on a match, because && stops before it
        // otherwise. Matches may overlap, as the search moves on by one character: INSTR('aaa',
        // 'aa', 1, 2) is 2.
        for (long i = pos - 1; i + m <= n; ++i)
            if (match_at(i) && --occ == 0) return sqlite3_result_int64(ctx, i + 1);
    } else {
        // A negative position searches backwards. For -1 the first place tried is n - m, the last
        // one where the text fits. INSTR('abcabc', 'bc', -1) has n = 6 and m = 2, starts at 4,
        // matches there and returns 5.
        for (long i = n + pos - m + 1; i >= 0; --i)
            if (i + m <= n && match_at(i) && --occ == 0) return sqlite3_result_int64(ctx, i + 1);
    }
    sqlite3_result_int64(ctx, 0);
}

void fn_length(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // Numbers are measured by their text form, so LENGTH(120) is 3.
    std::string s = arg_text(argv[0]);
    if (s.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, utf8_length(s));
}

// Trims characters of `set` (blank by default) from the left and/or right.
void trim_impl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::vector<std::string> cs = chars(arg_text(argv[0]));
    // The second argument is a set of single characters, not a word: LTRIM('xyxabc', 'xy') removes
    // x, y and x and leaves 'abc'.
    std::vector<std::string> set =
        argc > 1 ? chars(arg_text(argv[1])) : std::vector<std::string>{" "};
    auto in_set = [&](const std::string& c) {
        for (const auto& x : set)
            if (x == c) return true;
        return false;
    };
    // The kept part runs from `b` up to but not including `e`. Both loops stop when the two meet,
    // so a text made only of trimmed characters ends empty and becomes null in result_text.
    size_t b = 0, e = cs.size();
    if (left)
        while (b < e && in_set(cs[b])) ++b;
    if (right)
        while (e > b && in_set(cs[e - 1])) --e;
    result_text(ctx, join(cs, b, e));
}
void fn_trim(sqlite3_context* c, int n, sqlite3_value** v) {
    trim_impl(c, n, v, true, true);
}
void fn_ltrim(sqlite3_context* c, int n, sqlite3_value** v) {
    trim_impl(c, n, v, true, false);
}
void fn_rtrim(sqlite3_context* c, int n, sqlite3_value** v) {
    trim_impl(c, n, v, false, true);
}

bool is_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Unicode case mapping, as Oracle's with a Unicode character set (the
// platform's own Upper and name matching stay ASCII, which is also the
// short way for a text that is all ASCII).
void fn_upper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = arg_text(argv[0]);
    result_text(ctx,
                is_ascii(s) ? rt::Upper(s) : QString::fromStdString(s).toUpper().toStdString());
}
void fn_lower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = arg_text(argv[0]);
    result_text(ctx,
                is_ascii(s) ? rt::Lower(s) : QString::fromStdString(s).toLower().toStdString());
}
void fn_initcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QString s = QString::fromStdString(arg_text(argv[0]));
    QString r;
    r.reserve(s.size());
    // True at the beginning and after each character that is neither letter nor digit. "o'neil
    // smith" becomes "O'Neil Smith", and "3RD" becomes "3rd" because the digit already counts as
    // the start of the word.
    bool start = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A character outside the basic plane comes as a pair of halves.
        qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
        const QString ch = s.mid(i, n);
        // Both halves are joined into one code before the test, since half a pair alone is neither
        // a letter nor a digit.
        const char32_t code = n == 2 ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
        const bool alnum = QChar::isLetterOrNumber(code);
        r += alnum ? (start ? ch.toUpper() : ch.toLower()) : ch;
        start = !alnum;
        // Steps over the second half of a pair; the loop itself adds the other one.
        i += n - 1;
    }
    result_text(ctx, r.toStdString());
}

void pad_impl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    double n_d;
    if (!arg_number(ctx, argv[1], n_d)) return;
    // The wanted length is that of the whole result in characters, not the number of characters to
    // add.
    long n = long(std::trunc(n_d));
    if (n < 1) return sqlite3_result_null(ctx);
    std::vector<std::string> cs = chars(arg_text(argv[0]));
    std::vector<std::string> pad =
        argc > 2 ? chars(arg_text(argv[2])) : std::vector<std::string>{" "};
    // A text that is already long enough is cut at its right end, for LPAD as well as RPAD:
    // LPAD('abcde', 3) is 'abc'.
    if (long(cs.size()) >= n) return result_text(ctx, join(cs, 0, size_t(n)));
    std::string fill;
    // The pad characters are repeated in order until the gap is full. LPAD('7', 4, 'ab') needs 3
    // of them, takes a, b, a and returns 'aba7'.
    for (long i = 0, need = n - long(cs.size()); i < need; ++i) fill += pad[size_t(i) % pad.size()];
    std::string body = join(cs, 0, cs.size());
    result_text(ctx, left ? fill + body : body + fill);
}
void fn_lpad(sqlite3_context* c, int n, sqlite3_value** v) {
    pad_impl(c, n, v, true);
}
void fn_rpad(sqlite3_context* c, int n, sqlite3_value** v) {
    pad_impl(c, n, v, false);
}

void fn_replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Only a null text gives null. A null search text leaves the text as it is, and a null or
    // absent replacement removes what was found, both by way of arg_text's empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = arg_text(argv[0]), from = arg_text(argv[1]);
    std::string to = argc > 2 ? arg_text(argv[2]) : std::string();
    // An empty search text would be found at every position without moving `i` forward, so the
    // loop below would never end.
    if (from.empty()) return result_text(ctx, s);
    std::string r;
    for (size_t i = 0;;) {
        size_t k = s.find(from, i);
        if (k == std::string::npos) {
            r += s.substr(i);
            break;
        }
        r += s.substr(i, k - i) + to;
        // The search goes on behind the match in the original text, so the replacement is not
        // searched again: REPLACE('aa', 'a', 'aa') is 'aaaa'.
        i = k + from.size();
    }
    result_text(ctx, r);
}

// ---- numbers ---------------------------------------------------------------

// The shortest decimal text that reads back as v, without exponent: the
// decimal value that Oracle's NUMBER would hold.
std::string decimal_text(double v) {
    // The buffer has to hold a number written out in full: the largest doubles have 309 digits
    // before the point, and the smallest have more than 300 zeros after it.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : rt::number_to_text(v);
}

// v rounded half away from zero, or truncated, to `places` decimal places
// (negative: left of the point), worked on its decimal digits so that 4.35
// stays 4.35 and 2.4999999995 rounds down.
double decimal_places(double v, int places, bool round) {
    // The cut-offs lie beyond the digits that a double can have, so more places leave the value as
    // it is and fewer leave nothing of it. They also keep the padding below short.
    if (std::isnan(v) || std::isinf(v) || places > 400) return v;
    if (places < -400) return 0;
    // The digits are those of the absolute value and the sign is put back at the end. That is what
    // rounds a half away from zero on both sides.
    std::string s = decimal_text(std::fabs(v));
    size_t point = s.find('.');
    std::string ip = s.substr(0, point), fp = point == std::string::npos ? "" : s.substr(point + 1);
    // A leading 0 takes the carry of 9.99 -> 10.0.
    std::string d = "0" + ip + fp;
    const long pp = long(ip.size()) + 1;  // digits before the point
    // The number of leading digits that stay. For 4.35 at 1 place, d is "0435", pp is 2 and keep
    // is 3. The digit at index 3 is '5', so "043" is raised to "044", which is read as 04.4.
    const long keep = pp + places;
    // The rounding place lies left of all digits, the added zero included, so nothing remains: 99
    // to the thousands is 0.
    if (keep <= 0) return 0;
    // Fills up with zeros so that the digit at index `keep`, which decides the rounding, exists.
    if (long(d.size()) < keep + 1) d.append(size_t(keep + 1 - long(d.size())), '0');
    const bool up = round && d[size_t(keep)] >= '5';
    std::string r = d.substr(0, size_t(keep));
    if (up) {
        // Carries through the nines. For 9.99 at 1 place "099" turns into "100", the point goes
        // after two digits and the result is 10.0.
        long k = keep - 1;
        while (k >= 0 && r[size_t(k)] == '9') r[size_t(k--)] = '0';
        if (k >= 0) ++r[size_t(k)];
    }
    std::string text;
    // When rounding left of the point, the dropped whole digits come back as zeros. 500 at -3
    // places keeps "0", which is raised to "1" and filled up to "1000".
    if (keep <= pp)
        text = r + std::string(size_t(pp - keep), '0');
    else
        text = r.substr(0, size_t(pp)) + "." + r.substr(size_t(pp));
    double out = std::strtod(text.c_str(), nullptr);
    // Keeps a negative value that rounds to nothing from coming back as minus zero.
    if (out == 0) return 0;
    return v < 0 ? -out : out;
}

// MOD on the decimal values: MOD(0.3, 0.1) is 0. Values whose digits do not
// fit a 64-bit integer at a common scale fall back to binary arithmetic.
double decimal_mod(double a, double b) {
    // Takes a value apart into its digits without the point and the number of digits after it; the
    // sign is left out here. 5.5 gives "55" and 1.
    auto split = [](double v, std::string& digits, size_t& frac) {
        std::string s = decimal_text(std::fabs(v));
        size_t point = s.find('.');
        frac = point == std::string::npos ? 0 : s.size() - point - 1;
        digits = point == std::string::npos ? s : s.substr(0, point) + s.substr(point + 1);
    };
    std::string da, db;
    size_t fa, fb;
    split(a, da, fa);
    split(b, db, fb);
    // Both values are brought to the same number of decimals, so the remainder can be taken on
    // whole numbers. MOD(5.5, 0.3) becomes 55 % 3 = 1 at one decimal, which is 0.1.
    const size_t f = std::max(fa, fb);
    da.append(f - fa, '0');
    db.append(f - fb, '0');
    // Leading zeros must go before the lengths are tested, or the zeros of a small fraction would
    // count as digits. A text of zeros only becomes "0", so there is always something to read.
    auto strip = [](std::string& d) {
        size_t z = d.find_first_not_of('0');
        d = z == std::string::npos ? "0" : d.substr(z);
    };
    strip(da);
    strip(db);
    // 18 digits always fit a signed 64-bit integer, so std::stoll can't overflow. The divisor is
    // not zero here, since fn_mod answers that case itself.
    if (da.size() > 18 || db.size() > 18 || f > 300) return a - b * std::trunc(a / b);
    const long long x = std::stoll(da), y = std::stoll(db);
    std::string r = std::to_string(x % y);
    // Puts back the zeros that the integer remainder lost, so that a digit stands before the
    // point: 1 at one decimal becomes "01" and then "0.1".
    if (r.size() <= f) r.insert(0, f - r.size() + 1, '0');
    if (f > 0) r.insert(r.size() - f, ".");
    double out = std::strtod(r.c_str(), nullptr);
    // The result takes the sign of the dividend and the sign of the divisor plays no part:
    // MOD(-5.5, 0.3) is -0.1.
    return a < 0 && out != 0 ? -out : out;
}

// Dates travel as "YYYY-MM-DD HH:MM:SS" texts.
bool arg_date(sqlite3_value* v, rt::DateTime& d) {
    // A number is never taken for a date; only a text that DateTime::from_iso accepts is. This
    // test is how the functions below tell a date from any other text.
    return sqlite3_value_type(v) == SQLITE_TEXT && rt::DateTime::from_iso(arg_text(v), d);
}

void result_date(sqlite3_context* ctx, const rt::DateTime& d) {
    result_text(ctx, d.to_iso());
}

// ROUND/TRUNC of a date: to the day by default, or 'MM' / 'YYYY'.
void date_round_trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, rt::DateTime d,
                      bool round) {
    std::string fmt = argc > 1 ? rt::Upper(rt::Trim(arg_text(argv[1]))) : "DD";
    rt::DateTime r = d;
    // The time is dropped in every branch, for TRUNC and ROUND alike. The original time stays in
    // `d`, where the rounding to the day looks at it.
    r.hour = r.minute = r.second = 0;
    if (fmt == "MM" || fmt == "MON" || fmt == "MONTH") {
        r.day = 1;
        // The 16th is the first day that rounds up to the next month. From 16 December on the
        // month passes 12 and becomes January of the next year.
        if (round && d.day >= 16) {
            if (++r.month > 12) r.month = 1, ++r.year;
        }
    } else if (fmt == "YYYY" || fmt == "YEAR" || fmt == "YY" || fmt == "Y") {
        r.day = r.month = 1;
        // July is the first month that rounds up to the next year.
        if (round && d.month >= 7) ++r.year;
    } else if (fmt == "DD" || fmt == "DDD" || fmt == "J") {
        if (round && d.hour >= 12) {
            std::tm tm{};
            tm.tm_year = d.year - 1900;
            tm.tm_mon = d.month - 1;
            // The day may run past the end of the month here: mktime normalises it, so 31 January
            // plus one day comes back as 1 February. The hour is set to noon so that a shift of
            // the clock by an hour can't move the day.
            tm.tm_mday = d.day + 1;
            tm.tm_hour = 12;
            std::mktime(&tm);
            r.year = tm.tm_year + 1900, r.month = tm.tm_mon + 1, r.day = tm.tm_mday;
        }
    } else {
        sqlite3_result_error(ctx, "ORA-01899: bad precision specifier", -1);
        return;
    }
    result_date(ctx, r);
}

void round_trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    rt::DateTime d;
    // Dates are tried first because they are texts too, and arg_number would refuse them as
    // invalid numbers.
    if (arg_date(argv[0], d)) return date_round_trunc(ctx, argc, argv, d, round);
    double v, p = 0;
    if (!arg_number(ctx, argv[0], v)) return;
    if (argc > 1 && !arg_number(ctx, argv[1], p)) return;
    // A whole number has no decimals to lose, so it is returned untouched. Going through a double
    // would change large integers.
    if (is_integer_arg(argv[0]) && p >= 0) return sqlite3_result_value(ctx, argv[0]);
    // Beyond 400 places either way the result no longer changes; the clamp
    // keeps a huge or infinite place count from overflowing the int.
    const int places = std::isnan(p) ? 0 : int(std::clamp(std::trunc(p), -401.0, 401.0));
    result_number(ctx, decimal_places(v, places, round));
}
void fn_round(sqlite3_context* c, int n, sqlite3_value** v) {
    round_trunc(c, n, v, true);
}
void fn_trunc(sqlite3_context* c, int n, sqlite3_value** v) {
    round_trunc(c, n, v, false);
}

// One-argument numeric function helper.
template <double (*F)(double)>
void unary(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The mathematical function is a template argument, so every instance is a plain function that
    // fits the table in install(). A null argument is answered before the conversion, which would
    // refuse it.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double v;
    if (!arg_number(ctx, argv[0], v)) return;
    result_number(ctx, F(v));
}
double d_abs(double v) {
    return std::fabs(v);
}
double d_ceil(double v) {
    return std::ceil(v);
}
double d_floor(double v) {
    return std::floor(v);
}
double d_sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

void fn_abs(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Integers stay in 64 bits and so keep all their digits. The smallest one has no positive
    // counterpart in that type, so it takes the way through a double, as do reals, texts and null.
    if (is_integer_arg(argv[0]) && sqlite3_value_int64(argv[0]) != INT64_MIN) {
        sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        return sqlite3_result_int64(ctx, v < 0 ? -v : v);
    }
    unary<d_abs>(ctx, argc, argv);
}

void fn_sqrt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    double v;
    if (!arg_number(ctx, argv[0], v)) return;
    if (v < 0) {
        std::string m = "ORA-01428: argument '" + rt::number_to_text(v) + "' is out of range";
        sqlite3_result_error(ctx, m.c_str(), -1);
        return;
    }
    result_number(ctx, std::sqrt(v));
}

void fn_power(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    double a, b;
    if (!arg_number(ctx, argv[0], a) || !arg_number(ctx, argv[1], b)) return;
    // std::pow gives "not a number" here, which result_number would report as an overflow, so this
    // case gets its own message first.
    if (a < 0 && b != std::floor(b)) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    result_number(ctx, std::pow(a, b));
}

void fn_mod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    if (is_integer_arg(argv[0]) && is_integer_arg(argv[1])) {
        sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        // A zero divisor returns the dividend instead of failing. The divisor -1 is answered
        // without dividing, because the remainder is 0 anyway and the smallest 64-bit integer
        // divided by -1 overflows.
        if (b == 0 || b == -1) return sqlite3_result_int64(ctx, b == 0 ? a : 0);
        return sqlite3_result_int64(ctx, a % b);  // C++ keeps the sign of a, as Oracle does
    }
    double a, b;
    if (!arg_number(ctx, argv[0], a) || !arg_number(ctx, argv[1], b)) return;
    // decimal_mod counts on a divisor other than zero, so zero is settled here.
    result_number(ctx, b == 0 ? a : decimal_mod(a, b));
}

// The right operand of every division: Oracle refuses division by zero
// where the engine would give null.
void fn_divisor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    double v;
    if (!arg_number(ctx, argv[0], v)) return;
    // Tested on the converted value, so a text such as '0' is refused just like the number.
    if (v == 0) return sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
    // A number passes through with its own type, integer or real; only a text is replaced by the
    // number it stands for.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
    result_number(ctx, v);
}

// ---- conversions -----------------------------------------------------------

const char* kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday comes first because the table is indexed with tm_wday, which counts from 0 for Sunday.
const char* kDays[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                       "THURSDAY", "FRIDAY", "SATURDAY"};

int weekday(const rt::DateTime& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    // mktime works in local time. Noon keeps a clock change of an hour from ending up on a
    // neighbouring day.
    tm.tm_hour = 12;
    std::mktime(&tm);
    return tm.tm_wday;
}

// Case of a format element's letters decides the case of a spelled-out word:
// MON -> JAN, Mon -> Jan, mon -> jan.
std::string cased(std::string word, std::string_view pattern) {
    // The first letter of the pattern decides the first letter of the word and the second one
    // decides all the rest, so "Month" gives "January" and "MOnth" gives "JANUARY".
    bool up1 = std::isupper((unsigned char)pattern[0]);
    bool up2 = pattern.size() > 1 && std::isupper((unsigned char)pattern[1]);
    for (size_t i = 0; i < word.size(); ++i) {
        bool up = i == 0 ? up1 : up2;
        word[i] = static_cast<char>(up ? std::toupper((unsigned char)word[i])
                                       : std::tolower((unsigned char)word[i]));
    }
    return word;
}

// Date format elements shared by TO_CHAR and TO_DATE, longest first.
const char* kDateElements[] = {"YYYY", "MONTH", "HH24", "HH12", "RRRR", "YYY", "MON", "DAY",
                               "DDD",  "YY",    "RR",   "MM",   "DD",   "DY",  "HH",  "MI",
                               "SS",   "AM",    "PM",   "D",    "Y",    "J"};

const char* match_element(std::string_view fmt, size_t i) {
    // Takes the first entry that fits, so an element must stand in the list before any other that
    // it begins with: YYYY before YY, MONTH before MON, HH24 before HH. Letter case is ignored,
    // and the entry returned is the upper-case spelling from the list.
    for (const char* e : kDateElements) {
        size_t n = std::strlen(e);
        if (i + n <= fmt.size() && strncasecmp(fmt.data() + i, e, n) == 0) return e;
    }
    return nullptr;
}

// Walks the format once and appends to `out`. On false, `err` is set and `out` may already hold a
// part of the text, which the caller drops.
bool format_date(const rt::DateTime& d, std::string_view fmt, std::string& out, std::string& err) {
    bool fm = false;
    for (size_t i = 0; i < fmt.size();) {
        if (i + 2 <= fmt.size() && strncasecmp(fmt.data() + i, "FM", 2) == 0) {
            // Each FM switches the padding off or on again for what follows. For 5 March,
            // "FMDD.FMMM" gives "5.03".
            fm = !fm;
            i += 2;
            continue;
        }
        if (fmt[i] == '"') {
            size_t e = fmt.find('"', i + 1);
            // A quoted part without its closing quote runs to the end of the format; `i` then lies
            // past the end and the loop stops.
            if (e == std::string_view::npos) e = fmt.size();
            out += std::string(fmt.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        const char* e = match_element(fmt, i);
        if (!e) {
            unsigned char c = static_cast<unsigned char>(fmt[i]);
            // A letter or digit that begins no element is an error, while blanks and punctuation
            // are copied as they stand.
            if (std::isalnum(c)) {
                err = "ORA-01821: date format not recognized";
                return false;
            }
            out += fmt[i++];
            continue;
        }
        std::string el = e;
        // The element as the caller wrote it, since its letter case decides that of month names,
        // day names and AM/PM.
        std::string_view pat = fmt.substr(i, el.size());
        auto num = [&](int v, int width) {
            std::string s = std::to_string(v);
            if (!fm)
                while (int(s.size()) < width) s = "0" + s;
            return s;
        };
        // The chain works on the upper-case name of the element. HH and HH12 show both midnight
        // and noon as 12 and 15 o'clock as 03. AM and PM mean the same in a format, since the hour
        // decides which of them is written.
        if (el == "YYYY" || el == "RRRR")
            out += num(d.year, 4);
        else if (el == "YYY")
            out += num(d.year % 1000, 3);
        else if (el == "YY" || el == "RR")
            out += num(d.year % 100, 2);
        else if (el == "Y")
            out += std::to_string(d.year % 10);
        else if (el == "MM")
            out += num(d.month, 2);
        else if (el == "MON")
            out += cased(std::string(kMonths[d.month - 1]).substr(0, 3), pat);
        else if (el == "MONTH") {
            std::string m = cased(kMonths[d.month - 1], pat);
            // Nine is the length of SEPTEMBER, the longest month name; shorter ones are filled
            // with blanks so that columns line up, unless FM is on.
            if (!fm) m.resize(9, ' ');
            out += m;
        } else if (el == "DD")
            out += num(d.day, 2);
        else if (el == "DY")
            out += cased(std::string(kDays[weekday(d)]).substr(0, 3), pat);
        else if (el == "DAY") {
            std::string m = cased(kDays[weekday(d)], pat);
            if (!fm) m.resize(9, ' ');
            out += m;
        } else if (el == "D")
            out += std::to_string(weekday(d) + 1);
        else if (el == "DDD") {
            std::tm tm{};
            tm.tm_year = d.year - 1900, tm.tm_mon = d.month - 1, tm.tm_mday = d.day,
            tm.tm_hour = 12;
            std::mktime(&tm);
            // tm_yday counts from 0, so 1 February has 31 and is written as 032.
            out += num(tm.tm_yday + 1, 3);
        } else if (el == "HH24")
            out += num(d.hour, 2);
        else if (el == "HH" || el == "HH12")
            out += num(d.hour % 12 == 0 ? 12 : d.hour % 12, 2);
        else if (el == "MI")
            out += num(d.minute, 2);
        else if (el == "SS")
            out += num(d.second, 2);
        else if (el == "AM" || el == "PM")
            out += cased(d.hour < 12 ? "AM" : "PM", pat);
        else if (el == "J") {
            // J is in the list of elements, so it is recognised as one, but there is no text for
            // it here and it ends like an unknown letter.
            err = "ORA-01821: date format not recognized";
            return false;
        }
        i += el.size();
    }
    return true;
}

// The month whose name (MONTH: in full or its first three letters; MON:
// the first three) stands at p, 0 to 11, and p past it; -1 when none does.
int read_month_name(std::string_view text, size_t& p, bool full_name) {
    int found = -1;
    for (int m = 0; m < 12 && found < 0; ++m) {
        std::string full = kMonths[m];
        // For each month the full name is tried before its first three letters, so MONTH takes all
        // five letters of "MARCH" and only three of "MAR". With MON three letters are taken in
        // both cases, and the "CH" left over has to be matched by the rest of the format.
        size_t n = full_name ? full.size() : 3;
        if (text.size() - p >= n && strncasecmp(text.data() + p, full.c_str(), n) == 0)
            found = m, p += n;
        else if (full_name && text.size() - p >= 3 &&
                 strncasecmp(text.data() + p, full.c_str(), 3) == 0)
            found = m, p += 3;
    }
    return found;
}

// A date read field by field made whole: the afternoon hour, the current
// year and month where the format left them out, and the checks of month,
// day and time.
bool finish_date(rt::DateTime& d, bool h12, bool pm, std::string& err) {
    // The 12-hour elements stored the hour modulo 12, so 12 PM is 0 + 12 = 12, 3 PM is 15, and 12
    // AM stays 0. A PM beside an HH24 hour changes nothing.
    if (h12 && pm) d.hour += 12;
    // Year 0 and month -1 are the marks that parse_date sets for "not given". A month typed as 0
    // is not such a mark and fails in the next check.
    if (d.year == 0 || d.month == -1) {
        std::time_t now = std::time(nullptr);
        const std::tm* lt = std::localtime(&now);
        if (d.year == 0) d.year = lt->tm_year + 1900;
        if (d.month == -1) d.month = lt->tm_mon + 1;
    }
    // Must come before the table of month lengths is read, as the month is its index.
    if (d.month < 1 || d.month > 12) {
        err = "ORA-01843: not a valid month";
        return false;
    }
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 1900 is not.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int maxd = d.month == 2 && !leap ? 28 : mdays[d.month - 1];
    // Two errors for two cases: 30 February could be a day of some other month, while 0 or 32 is a
    // day of none.
    if (d.day >= 1 && d.day <= 31 && d.day > maxd) {
        err = "ORA-01839: date not valid for month specified";
        return false;
    }
    if (d.day < 1 || d.day > maxd) {
        err = "ORA-01847: day of month must be between 1 and last day of month";
        return false;
    }
    // Only upper limits are needed, since the fields are read from digits and have no sign.
    // Minutes and seconds out of range share the message for the hour.
    if (d.hour > 23 || d.minute > 59 || d.second > 59) {
        err = "ORA-01850: hour must be between 0 and 23";
        return false;
    }
    return true;
}

bool parse_date(std::string_view text, std::string_view fmt, rt::DateTime& d, std::string& err) {
    d = rt::DateTime{};
    d.year = 0;
    d.month = -1;  // what the format leaves out is the current year and month, day 1
    bool pm = false, h12 = false;
    size_t p = 0;
    auto skip_blanks = [&] {
        while (p < text.size() && text[p] == ' ') ++p;
    };
    // Reads at most `maxw` digits, which lets fields stand without separators: "20240315" under
    // YYYYMMDD splits into 2024, 03 and 15. Fewer digits are accepted, but none at all is a
    // failure.
    auto read_num = [&](int maxw, int& out) {
        skip_blanks();
        size_t b = p;
        while (p < text.size() && p - b < size_t(maxw) && std::isdigit((unsigned char)text[p])) ++p;
        if (p == b) return false;
        out = std::atoi(std::string(text.substr(b, p - b)).c_str());
        return true;
    };
    auto fail = [&] {
        err = "ORA-01861: literal does not match format string";
        return false;
    };
    for (size_t i = 0; i < fmt.size();) {
        if (i + 2 <= fmt.size() && strncasecmp(fmt.data() + i, "FM", 2) == 0) {
            // FM concerns padding only, and read_num accepts fields with or without leading zeros,
            // so it is skipped.
            i += 2;
            continue;
        }
        const char* e = match_element(fmt, i);
        if (!e) {
            if (std::isalnum((unsigned char)fmt[i])) {
                err = "ORA-01821: date format not recognized";
                return false;
            }
            // Separators match any separator (or none), as Oracle is lenient here.
            if (p < text.size() && !std::isalnum((unsigned char)text[p])) ++p;
            ++i;
            continue;
        }
        std::string el = e;
        int v = 0;
        if (el == "YYYY" || el == "RRRR") {
            if (!read_num(4, v)) return fail();
            d.year = v;
        } else if (el == "YY" || el == "RR") {
            if (!read_num(2, v)) return fail();
            // RR puts 00 to 49 in the 2000s and 50 to 99 in the 1900s, so 49 is 2049 and 50 is
            // 1950. YY always means the 2000s.
            d.year = el == "RR" ? (v < 50 ? 2000 + v : 1900 + v) : 2000 + v;
        } else if (el == "MM") {
            if (!read_num(2, v)) return fail();
            // Only stored here; whether month, day and time are possible is checked once in
            // finish_date, when all fields are known.
            d.month = v;
        } else if (el == "MON" || el == "MONTH") {
            skip_blanks();
            const int found = read_month_name(text, p, el == "MONTH");
            if (found < 0) {
                err = "ORA-01843: not a valid month";
                return false;
            }
            d.month = found + 1;
        } else if (el == "DD") {
            if (!read_num(2, v)) return fail();
            d.day = v;
        } else if (el == "HH24") {
            if (!read_num(2, v)) return fail();
            d.hour = v;
        } else if (el == "HH" || el == "HH12") {
            if (!read_num(2, v)) return fail();
            // 12 becomes 0, so that finish_date can add 12 for the afternoon without a special
            // case. The PM mark may come before or after the hour in the format.
            d.hour = v % 12;
            h12 = true;
        } else if (el == "MI") {
            if (!read_num(2, v)) return fail();
            d.minute = v;
        } else if (el == "SS") {
            if (!read_num(2, v)) return fail();
            d.second = v;
        } else if (el == "AM" || el == "PM") {
            skip_blanks();
            if (text.size() - p >= 2 && strncasecmp(text.data() + p, "PM", 2) == 0) pm = true;
            p += 2;
        } else {
            // Ends here for the elements that match_element knows but that can't be read back:
            // YYY, Y, DAY, DY, D, DDD and J.
            err = "ORA-01821: date format not recognized";
            return false;
        }
        i += el.size();
    }
    skip_blanks();
    // The format is used up; anything but blanks behind the last field makes the text invalid
    // instead of being ignored.
    if (p < text.size()) {
        err = "ORA-01830: date format picture ends before converting entire input string";
        return false;
    }
    return finish_date(d, h12, pm, err);
}

// Number formats: 9 (digit or blank), 0 (digit), . or D, , or G, leading $,
// FM (no padding), S / MI signs. A value that does not fit gives '#'s.
bool format_number(double v, std::string_view fmt_in, std::string& out, std::string& err) {
    std::string fmt = rt::Upper(fmt_in);
    bool fm = false, dollar = false, lead_s = false, trail_mi = false, trail_s = false;
    // The marks are taken off in a fixed order, FM, then $, then S at the front, and one sign mark
    // at the end. What remains may hold only digit places, group marks and the point.
    if (fmt.rfind("FM", 0) == 0) fm = true, fmt.erase(0, 2);
    if (!fmt.empty() && fmt[0] == '$') dollar = true, fmt.erase(0, 1);
    if (!fmt.empty() && fmt[0] == 'S') lead_s = true, fmt.erase(0, 1);
    if (fmt.size() >= 2 && fmt.compare(fmt.size() - 2, 2, "MI") == 0)
        trail_mi = true, fmt.resize(fmt.size() - 2);
    else if (!lead_s && !fmt.empty() && fmt.back() == 'S')
        trail_s = true, fmt.pop_back();
    // Both spellings of the point split the format; a second one would land in the decimals and be
    // refused by the check below.
    size_t dot = fmt.find_first_of(".D");
    std::string ip = fmt.substr(0, dot), fp = dot == std::string::npos ? "" : fmt.substr(dot + 1);
    for (char c : ip + fp)
        if (c != '9' && c != '0' && c != ',' && c != 'G') {
            err = "ORA-01481: invalid number format model";
            return false;
        }
    int decimals = int(fp.size());
    // Rounds on the decimal digits before printing, so that snprintf has nothing left to round.
    // 4.35 under 9.9 becomes 4.4 here, whereas printing it directly would give 4.3, since its
    // binary value lies slightly below.
    double r = decimal_places(std::fabs(v), decimals, true);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    std::string digits = buf;
    std::string int_digits = digits.substr(0, digits.find('.'));
    std::string frac_digits = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
    // Counts only the places for digits, not the group marks, to compare with the number of whole
    // digits.
    int positions = 0;
    for (char c : ip)
        if (c == '9' || c == '0') ++positions;
    if (int_digits == "0" && decimals > 0) {
        // Oracle writes no leading zero unless the format asks for one; a
        // format without decimals still shows the 0 of zero.
        bool zero_slot = ip.find('0') != std::string::npos;
        // 0.5 under 9.99 becomes ".50", and under 0.99 it stays "0.50".
        if (!zero_slot) int_digits.clear();
    }
    if (fm) {
        // FM drops the trailing zeros that 9 positions would show.
        size_t keep = frac_digits.size();
        while (keep > 0 && fp[keep - 1] == '9' && frac_digits[keep - 1] == '0') --keep;
        // 2.5 under FM9.99 ends as "2.5" and under FM9.90 as "2.50", since a 0 in the format holds
        // its place. When all decimals go the point still stays: "2." for 2.
        frac_digits.resize(keep);
    }
    if (int(int_digits.size()) > positions) {
        // The value has more whole digits than the format has places, and a cut number would be
        // misleading. 1234 under 999 gives five '#'.
        out = std::string(fmt.size() + 2, '#');
        return true;
    }
    // Fill the integer part from the right.
    std::string left;
    // `k` points at the next digit to place, from the right, while `i` walks the format in the
    // same direction. `k` falls below 0 once the digits are used up.
    int k = int(int_digits.size()) - 1;
    bool leading = false;  // past the first significant position
    for (int i = int(ip.size()) - 1; i >= 0; --i) {
        char c = ip[size_t(i)];
        if (c == ',' || c == 'G') {
            // A group mark shows only while digits remain to its left: 1234 under 9,999 gives
            // "1,234", but 123 leaves a blank in its place.
            left.insert(left.begin(), k >= 0 ? ',' : ' ');
            continue;
        }
        if (k >= 0)
            left.insert(left.begin(), int_digits[size_t(k--)]);
        else {
            // A 0 in the format forces zeros from there on leftwards.
            bool force = ip.find('0') != std::string::npos && size_t(i) >= ip.find('0');
            // Places from the first 0 of the format rightwards are filled with zeros, those before
            // it with blanks: 7 under 9099 gives a blank and then "007".
            left.insert(left.begin(), force ? '0' : ' ');
        }
        (void)leading;
    }
    std::string body = left + (dot != std::string::npos ? "." + frac_digits : "");
    // A negative value that rounds to zero is shown without a minus, as -0.001 under 9.99 is.
    bool neg = v < 0 && r != 0;
    // A positive number gets a blank where the minus would stand, so positive and negative ones
    // have the same width. With a sign mark at the end nothing is put in front.
    std::string sign = lead_s ? (neg ? "-" : "+") : trail_mi || trail_s ? "" : (neg ? "-" : " ");
    // The sign goes right before the first digit.
    size_t first = body.find_first_not_of(' ');
    if (first == std::string::npos) first = body.size();
    // The padding stays outside the sign: -12 under 9999 has the body "  12" and becomes "  -12".
    // 1234.5 under $9,999.99 becomes " $1,234.50".
    std::string s = body.substr(0, first) + sign + (dollar ? "$" : "") + body.substr(first);
    if (trail_mi) s += neg ? "-" : " ";
    if (trail_s) s += neg ? "-" : "+";
    // With FM the blanks at both ends go, including the one that stands for a plus.
    if (fm) {
        size_t b = s.find_first_not_of(' ');
        size_t e = s.find_last_not_of(' ');
        s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    out = s;
    return true;
}

void fn_to_char(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    int t = sqlite3_value_type(argv[0]);
    rt::DateTime d;
    std::string out, err;
    // A text that reads as a stored date is formatted as a date. Any other text goes on and, when
    // a format is given, has to be a number.
    if (t == SQLITE_TEXT && arg_date(argv[0], d)) {
        std::string fmt = argc > 1 ? arg_text(argv[1]) : "DD-MON-YY";
        if (!format_date(d, fmt, out, err)) return (void)sqlite3_result_error(ctx, err.c_str(), -1);
        return result_text(ctx, out);
    }
    if (argc == 1) {
        if (t == SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
        return result_text(ctx, arg_text(argv[0]));
    }
    double v;
    if (!arg_number(ctx, argv[0], v)) return;
    if (!format_number(v, arg_text(argv[1]), out, err))
        return (void)sqlite3_result_error(ctx, err.c_str(), -1);
    result_text(ctx, out);
}

void fn_to_number(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // A value that is a number already is returned unchanged, with or without a format.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER ||
        sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, argv[0]);
    std::string s = rt::Trim(arg_text(argv[0]));
    // Only the presence of the format counts; its places are not compared with the text.
    // '$1,234.50' is read as 1234.5.
    if (argc > 1) {  // a format allows group separators and a currency sign
        std::string k;
        for (char c : s)
            if (c != ',' && c != '$') k += c;
        s = k;
    }
    double v;
    if (!parse_number(s, v)) return invalid_number(ctx);
    result_number(ctx, v);
}

void fn_to_date(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (any_null(argc, argv)) return sqlite3_result_null(ctx);
    std::string text = rt::Trim(arg_text(argv[0])), err;
    rt::DateTime d;
    if (argc == 1) {
        // Without a format: the stored form, or Oracle's default DD-MON-YY(YY).
        if (rt::DateTime::from_iso(text, d)) return result_date(ctx, d);
        // The length chooses the year: "05-MAR-24" has 9 characters and is read with RR,
        // "05-MAR-2024" has 11 and is read with four digits.
        if (parse_date(text, text.size() > 9 ? "DD-MON-YYYY" : "DD-MON-RR", d, err))
            return result_date(ctx, d);
        return (void)sqlite3_result_error(ctx, err.c_str(), -1);
    }
    if (!parse_date(text, arg_text(argv[1]), d, err))
        return (void)sqlite3_result_error(ctx, err.c_str(), -1);
    result_date(ctx, d);
}

// ---- declared sizes ----------------------------------------------------------

struct Owner {
    // Borrowed: the string belongs to the caller of install() and must stay at its address as long
    // as the connection lives. It is read anew at each use, so a changed name shows at once.
    const std::string* name;
};

// CHECK of a VARCHAR2(n)/CHAR(n) column: true, or the statement fails.
void fn_fit_text(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The arguments are the value, the allowed number of characters, and the table and column
    // names for the message. Null passes, as a size says nothing about it.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_int(ctx, 1);
    long max = long(sqlite3_value_int64(argv[1]));
    long len;
    if (type == SQLITE_TEXT) {
        // Runs for every text written to a sized column: no copy, and a text
        // of no more bytes than allowed characters fits without counting.
        const int bytes = sqlite3_value_bytes(argv[0]);
        // A text never has more characters than bytes, so this settles the usual case.
        if (bytes <= max) return sqlite3_result_int(ctx, 1);
        const auto* p = sqlite3_value_text(argv[0]);
        len = 0;
        for (int i = 0; i < bytes; ++i)
            if ((p[i] & 0xC0) != 0x80) ++len;
    } else {
        // A value that is not a text is measured by the text that arg_text makes of it.
        len = utf8_length(arg_text(argv[0]));
    }
    if (len <= max) return sqlite3_result_int(ctx, 1);
    auto* owner = static_cast<Owner*>(sqlite3_user_data(ctx));
    std::string o = owner && owner->name ? rt::Upper(*owner->name) : std::string();
    std::string m = "ORA-12899: value too large for column ";
    if (!o.empty()) m += "\"" + o + "\".";
    m += "\"" + arg_text(argv[2]) + "\".\"" + arg_text(argv[3]) +
         "\" (actual: " + std::to_string(len) + ", maximum: " + std::to_string(max) + ")";
    // The error ends the statement that writes the row. Four letters in a column of three are
    // reported as "actual: 4, maximum: 3".
    sqlite3_result_error(ctx, m.c_str(), -1);
}

// CHECK of a NUMBER(p,s) column: the value rounded to s places must have at
// most p-s digits before the point.
void fn_fit_number(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_int(ctx, 1);
    double v;
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        v = sqlite3_value_double(argv[0]);
    } else {
        // The column's affinity made a number of every numeric text already.
        return invalid_number(ctx);
    }
    // `p` is the number of digits in all and `s` the number after the point, so p - s are left for
    // the whole part.
    int p = int(sqlite3_value_int64(argv[1])), s = int(sqlite3_value_int64(argv[2]));
    // The bounds on p - s also keep the index within the 19 powers of the table, 0 to 18. A
    // negative scale goes to the general way below, because there even a whole number is rounded.
    if (t == SQLITE_INTEGER && s >= 0 && p - s >= 0 && p - s <= 18) {
        // Every written whole number passes here: rounding leaves it as it is,
        // and up to 18 digits the comparison is exact in integers (a double
        // would take 99999999999999999 for 1e17).
        static constexpr int64_t kPowers[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000,
                                              10000000000000000,
                                              100000000000000000,
                                              1000000000000000000};
        const int64_t n = sqlite3_value_int64(argv[0]);
        const int64_t limit = kPowers[p - s];
        // For NUMBER(5,2) the limit is 1000: 999 and -999 pass, 1000 does not.
        if (n < limit && n > -limit) return sqlite3_result_int(ctx, 1);
        return sqlite3_result_error(
            ctx, "ORA-01438: value larger than specified precision allowed for this column", -1);
    }
    double r = rt::Round(v, s);
    // The test runs on the rounded value because rounding can add a digit: for NUMBER(5,2) a value
    // of 999.999 rounds to 1000 and no longer fits.
    if (std::fabs(r) < std::pow(10.0, p - s)) return sqlite3_result_int(ctx, 1);
    sqlite3_result_error(
        ctx, "ORA-01438: value larger than specified precision allowed for this column", -1);
}

// ---- ALL_TAB_COLUMNS ---------------------------------------------------------

// An eponymous virtual table: each scan lists the tables and views that exist
// at that moment, so tables created a moment before show at once.
struct CatalogRow {
    std::string table, column, type;
    // A negative precision or scale means that the type has none; cat_column shows it as null.
    int length, precision, scale;
    bool nullable;
    int id;
};

struct CatalogTab {
    // Must stay the first member: the engine only knows the address of this base, and the
    // functions below cast it back to the whole struct.
    sqlite3_vtab base;
    sqlite3* db;
    // Belongs to the module's registration, which frees it, so cat_disconnect leaves it alone.
    Owner* owner;
};

struct CatalogCursor {
    // First member for the same reason as in CatalogTab.
    sqlite3_vtab_cursor base;
    // The whole catalogue, read at the start of a scan, so later steps only move `pos` and do not
    // touch the database.
    std::vector<CatalogRow> rows;
    size_t pos = 0;
};

int cat_connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    // The order of the columns in this declaration fixes the numbers that cat_column receives,
    // from 0 for OWNER to 8 for COLUMN_ID. A change here needs the same change there.
    int rc = sqlite3_declare_vtab(
        db,
        "CREATE TABLE x(OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, DATA_TYPE TEXT, "
        "DATA_LENGTH INTEGER, DATA_PRECISION INTEGER, DATA_SCALE INTEGER, "
        "NULLABLE TEXT, COLUMN_ID INTEGER)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new CatalogTab{};
    t->db = db;
    t->owner = static_cast<Owner*>(aux);
    *out = &t->base;
    return SQLITE_OK;
}
int cat_disconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<CatalogTab*>(v);
    return SQLITE_OK;
}
int cat_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    // No constraint is claimed, so every scan delivers all rows and the engine applies the WHERE
    // conditions itself. The figures are fixed estimates for its planner.
    info->estimatedCost = 1000;
    info->estimatedRows = 1000;
    return SQLITE_OK;
}
int cat_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new CatalogCursor{};
    *out = &c->base;
    return SQLITE_OK;
}
int cat_close(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<CatalogCursor*>(c);
    return SQLITE_OK;
}

// Reads every table's and view's columns of `db` into `rows`; an engine code
// when the list could not be read whole (a list cut short would read as
// tables that do not exist).
int read_catalogue(sqlite3* db, std::vector<CatalogRow>& rows) {
    rows.clear();
    sqlite3_stmt* names = nullptr;
    int rc =
        sqlite3_prepare_v2(db,
                           "SELECT name FROM main.sqlite_schema WHERE type IN ('table','view') "
                           "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY name",
                           -1, &names, nullptr);
    if (rc != SQLITE_OK) return rc;
    // The names are collected and their statement is finished before any columns are read, so the
    // two readings do not overlap.
    std::vector<std::string> tables;
    while ((rc = sqlite3_step(names)) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    // Any end other than SQLITE_DONE means that the list of names is incomplete.
    if (rc != SQLITE_DONE) return rc;
    // The table name is bound as a value, so names that would need quoting work as well, and one
    // compiled statement serves all tables.
    sqlite3_stmt* cols = nullptr;
    rc = sqlite3_prepare_v2(
        db, "SELECT cid, name, type, \"notnull\" FROM pragma_table_info(?1, 'main')", -1, &cols,
        nullptr);
    if (rc != SQLITE_OK) return rc;
    for (const auto& t : tables) {
        sqlite3_bind_text(cols, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        // A view over a dropped table cannot be described; it is left out.
        while ((rc = sqlite3_step(cols)) == SQLITE_ROW) {
            CatalogRow r;
            r.table = rt::Upper(t);
            r.column = rt::Upper(reinterpret_cast<const char*>(sqlite3_column_text(cols, 1)));
            const char* decl = reinterpret_cast<const char*>(sqlite3_column_text(cols, 2));
            OracleType o = oracle_type(decl ? decl : "");
            r.type = o.name;
            r.length = o.length;
            r.precision = o.precision;
            r.scale = o.scale;
            r.nullable = sqlite3_column_int(cols, 3) == 0;
            // The engine counts columns from 0, COLUMN_ID counts from 1.
            r.id = sqlite3_column_int(cols, 0) + 1;
            rows.push_back(std::move(r));
        }
        // A statement has to be reset before the next name can be bound to it.
        sqlite3_reset(cols);
        // The low byte is the primary code, so extended forms of the schema error are recognised
        // too.
        if ((rc & 0xff) == SQLITE_SCHEMA) break;
    }
    sqlite3_finalize(cols);
    // After a normal end `rc` is SQLITE_DONE, which must not be handed up, since cat_filter takes
    // anything but SQLITE_OK for a failure.
    return (rc & 0xff) == SQLITE_SCHEMA ? rc : SQLITE_OK;
}

int cat_filter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**) {
    auto* c = reinterpret_cast<CatalogCursor*>(cur);
    auto* tab = reinterpret_cast<CatalogTab*>(cur->pVtab);
    // The engine may start the same cursor again, for example for each row of an outer table in a
    // join. The position goes back to 0, and read_catalogue clears the old rows.
    c->pos = 0;
    // The catalogue is read by statements run inside the caller's statement.
    // When another user changed the schema meanwhile they fail with
    // SQLITE_SCHEMA: handed up, the caller's statement fails or is prepared
    // again by the engine, where a shortened list would make tables missing.
    const int rc = read_catalogue(tab->db, c->rows);
    if (rc != SQLITE_OK) {
        // The engine releases this text with sqlite3_free, so the old one is freed that way and
        // the new one comes from sqlite3_mprintf. The "%s" keeps a percent sign in the message
        // from being read as a format.
        sqlite3_free(tab->base.zErrMsg);
        tab->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(tab->db));
    }
    return rc;
}
int cat_next(sqlite3_vtab_cursor* cur) {
    reinterpret_cast<CatalogCursor*>(cur)->pos++;
    return SQLITE_OK;
}
int cat_eof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<CatalogCursor*>(cur);
    // True at once when the list is empty, so cat_column is not asked for a row that does not
    // exist.
    return c->pos >= c->rows.size();
}
int cat_column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<CatalogCursor*>(cur);
    auto* tab = reinterpret_cast<CatalogTab*>(cur->pVtab);
    const CatalogRow& r = c->rows[c->pos];
    auto text = [&](const std::string& s) {
        // The engine copies the text, which is needed because some callers pass a temporary
        // string.
        sqlite3_result_text(ctx, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
    };
    switch (col) {
        case 0:
            text(tab->owner && tab->owner->name ? rt::Upper(*tab->owner->name)
                                                : std::string("TELVANE"));
            break;
        case 1:
            text(r.table);
            break;
        case 2:
            text(r.column);
            break;
        case 3:
            text(r.type);
            break;
        case 4:
            sqlite3_result_int(ctx, r.length);
            break;
        case 5:
            // Null for a type without a precision, as opposed to a precision of 0.
            r.precision < 0 ? sqlite3_result_null(ctx) : sqlite3_result_int(ctx, r.precision);
            break;
        case 6:
            r.scale < 0 ? sqlite3_result_null(ctx) : sqlite3_result_int(ctx, r.scale);
            break;
        case 7:
            text(r.nullable ? "Y" : "N");
            break;
        case 8:
            sqlite3_result_int(ctx, r.id);
            break;
    }
    return SQLITE_OK;
}
int cat_rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
    *id = sqlite3_int64(reinterpret_cast<CatalogCursor*>(cur)->pos);
    return SQLITE_OK;
}

sqlite3_module catalog_module() {
    // Everything not set below stays null. Without an xUpdate method the engine treats the table
    // as read-only.
    sqlite3_module m{};
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: no CREATE VIRTUAL TABLE
    m.xConnect = cat_connect;
    m.xBestIndex = cat_best_index;
    m.xDisconnect = cat_disconnect;
    m.xDestroy = cat_disconnect;
    m.xOpen = cat_open;
    m.xClose = cat_close;
    m.xFilter = cat_filter;
    m.xNext = cat_next;
    m.xEof = cat_eof;
    m.xColumn = cat_column;
    m.xRowid = cat_rowid;
    return m;
}

// The engine keeps the address of the module rather than a copy, so it has to outlive all
// connections.
const sqlite3_module kCatalogModule = catalog_module();

}  // namespace

// Runs once for each connection, since functions and modules belong to one. On false `error` holds
// the engine's text, and what was registered before the failure stays registered.
bool install(sqlite3* db, const std::string* owner, std::string& error) {
    struct Fn {
        const char* name;
        // The exact number of arguments, or -1 for any number. A function with optional arguments
        // has one entry per count, so the engine itself refuses a wrong count.
        int args;
        void (*f)(sqlite3_context*, int, sqlite3_value**);
    };
    // Names that the engine has built in, such as substr, length or round, are replaced on this
    // connection by the versions here.
    static const Fn fns[] = {
        {"nvl", 2, fn_nvl},
        {"nvl2", 3, fn_nvl2},
        {"decode", -1, fn_decode},
        {"greatest", -1, fn_greatest},
        {"least", -1, fn_least},
        {"concat", 2, fn_concat},
        {"ora_concat", -1, fn_concat},
        {"substr", 2, fn_substr},
        {"substr", 3, fn_substr},
        {"instr", 2, fn_instr},
        {"instr", 3, fn_instr},
        {"instr", 4, fn_instr},
        {"length", 1, fn_length},
        {"trim", 1, fn_trim},
        {"trim", 2, fn_trim},
        {"ltrim", 1, fn_ltrim},
        {"ltrim", 2, fn_ltrim},
        {"rtrim", 1, fn_rtrim},
        {"rtrim", 2, fn_rtrim},
        {"upper", 1, fn_upper},
        {"lower", 1, fn_lower},
        {"initcap", 1, fn_initcap},
        {"lpad", 2, fn_lpad},
        {"lpad", 3, fn_lpad},
        {"rpad", 2, fn_rpad},
        {"rpad", 3, fn_rpad},
        {"replace", 2, fn_replace},
        {"replace", 3, fn_replace},
        {"round", 1, fn_round},
        {"round", 2, fn_round},
        {"trunc", 1, fn_trunc},
        {"trunc", 2, fn_trunc},
        {"mod", 2, fn_mod},
        {"abs", 1, fn_abs},
        {"power", 2, fn_power},
        {"sqrt", 1, fn_sqrt},
        {"sign", 1, unary<d_sign>},
        {"ceil", 1, unary<d_ceil>},
        {"floor", 1, unary<d_floor>},
        {"to_char", 1, fn_to_char},
        {"to_char", 2, fn_to_char},
        {"to_number", 1, fn_to_number},
        {"to_number", 2, fn_to_number},
        {"to_date", 1, fn_to_date},
        {"to_date", 2, fn_to_date},
        {"ora_divisor", 1, fn_divisor},
    };
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const Fn& f : fns) {
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.f, nullptr, nullptr,
                                       nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    // The size checks sit in table definitions, so they must be usable from
    // the schema (innocuous) and know the owner for the error text.
    auto* own = new Owner{owner};
    if (sqlite3_create_function_v2(db, "telvane_fit_text", 4, flags, own, fn_fit_text, nullptr,
                                   nullptr,
                                   [](void* p) { delete static_cast<Owner*>(p); }) != SQLITE_OK ||
        sqlite3_create_function_v2(db, "telvane_fit_number", 3, flags, nullptr, fn_fit_number,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // A second object, because each registration deletes its own; sharing one would free it twice.
    auto* own2 = new Owner{owner};
    if (sqlite3_create_module_v2(db, "all_tab_columns", &kCatalogModule, own2,
                                 [](void* p) { delete static_cast<Owner*>(p); }) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    char* msg = nullptr;
    // A temporary view belongs to the connection and writes nothing into the database file. It
    // also stays out of ALL_TAB_COLUMNS, which lists only the main schema.
    if (sqlite3_exec(db, "CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY", nullptr,
                     nullptr, &msg) != SQLITE_OK) {
        // The message is copied into `error` before it is freed, and it can be null when the
        // engine has no memory for it.
        error = msg ? msg : "cannot create DUAL";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

}  // namespace rt::db::dialect
