/*
 * Carries values both ways between rt::Value and the text forms the server speaks. Going out,
 * copy_row writes a row as a line of COPY text and Params fills parallel arrays of types and texts
 * for a query's parameters; both send an empty text as null. Coming in, deliver converts a whole
 * row before it writes to a caller's variable, while read_cells and the cell readers hand cells
 * out without building a Value. parse_number is the quick path for numeric columns, and what it
 * refuses takes a slower route. Text views point into the PGresult and die with it. All but
 * copy_row needs libpq.
 */
#include "runtime/db/server/driver.h"

#ifdef TELVANE_HAVE_LIBPQ
#include "runtime/db/server/values.h"
#endif

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/base/text.h"

namespace rt::db::server {


// Appends one line in the text format of COPY: fields parted by tabs, \N for a null, a newline at
// the end. On false, `out` still holds the start of the refused row, so the caller has to drop it.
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
                // Tab and newline are COPY's own separators and the backslash its escape, so a raw
                // one inside a text would split the row or change its meaning. Runs between
                // special characters are copied whole: for a, tab, b the loop appends "a" and then
                // \t, and the append after it adds "b".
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

#ifdef TELVANE_HAVE_LIBPQ

// Builds the arrays side by side, one entry per bind. `texts` gets its full size first because
// `values` keeps pointers into its strings: growing or changing `texts` later would leave them
// dangling.
Params::Params(const Binds& binds) {
    texts.resize(binds.size());
    values.resize(binds.size());
    types.resize(binds.size());
    for (size_t i = 0; i < binds.size(); ++i) {
        const rt::Value& v = binds[i];
        switch (v.kind()) {
            case rt::ValueKind::Null:
                // Type 0 leaves the parameter's type for the server to infer from the statement,
                // and a null pointer in `values` is how libpq marks a null.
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
                // A text also goes untyped, so the server can read it as whatever type its place
                // in the statement calls for.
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

namespace {

// One cell as a Value: numbers as numbers, dates as dates (DATE columns),
// everything else as text.
rt::Value cell_value(const PGresult* r, int row, int col) {
    // The null test has to come first: libpq returns an empty string for a null cell, which the
    // branches below would take for a number or a text.
    if (PQgetisnull(r, row, col)) return {};
    const char* p = PQgetvalue(r, row, col);
    Oid t = PQftype(r, col);
    if (t == kBool) return rt::Value(static_cast<long long>(p[0] == 't'));
    if (is_integer_type(t)) return rt::Value(static_cast<long long>(std::strtoll(p, nullptr, 10)));
    if (t == kFloat4 || t == kFloat8) return rt::Value(std::strtod(p, nullptr));
    if (t == kNumeric) {
        // A numeric with a point, an exponent or NaN goes straight to strtod. The others are tried
        // as whole numbers so that they keep all their digits.
        if (!std::strpbrk(p, ".eEN")) {
            // strtoll sets errno on overflow but does not clear it on success, so a stale value
            // would look like a failure. A 20-digit number sets ERANGE here and is returned as a
            // double.
            errno = 0;
            long long v = std::strtoll(p, nullptr, 10);
            if (errno == 0) return rt::Value(v);
        }
        return rt::Value(std::strtod(p, nullptr));
    }
    if (is_date_type(t)) {
        // Nineteen characters hold "YYYY-MM-DD HH:MM:SS", so "2024-03-05 10:20:30.25" loses its
        // fraction. A bare date has 10 and is given midnight. If from_iso refuses the result, the
        // cell comes back as its full, uncut text.
        std::string s(p, std::min<size_t>(19, std::strlen(p)));
        if (s.size() == 10) s += " 00:00:00";
        rt::DateTime d;
        if (rt::DateTime::from_iso(s, d)) return rt::Value(d);
        return rt::Value(std::string(p));
    }
    return rt::Value(std::string(p, size_t(PQgetlength(r, row, col))));
}

// The whole trimmed text must be a number: " 42 " gives 42, while "12abc" fails because strtod
// stops at the "a". A blank text is refused too, not read as zero.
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
    // `n` counts only when `whole` is set, otherwise `d` does: 2.5 becomes 3 and -2.5 becomes -3.
    // The bounds lie just inside the 64-bit range, as casting a double beyond it is undefined. The
    // test is negated so that NaN, which fails every comparison, is refused as well.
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
    // The target's pointer type picks the branch at compile time. A null turns into an empty
    // string, a reset NString, a null Value, a default DateTime or zero, and is not an error for
    // any of them.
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
                // A null passes both tests and leaves `d` as constructed. A text is accepted if
                // from_iso can read it; a number is refused.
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
                    // An Integer is passed on as a long long instead of through `d`, because a
                    // double cannot hold each whole number above 2^53: 9007199254740993 would
                    // arrive as 9007199254740992.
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

// One cell converted for its target, held until the whole row has converted.
struct Staged {
    // `kind` says which member counts. Slow means that none does and the cell's Value is kept
    // beside the Staged; `text` is a view into the PGresult, not a copy.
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
    // Eighteen digits always fit in 64 bits, so this loop needs no overflow check. "-42" skips its
    // sign, gathers 42 and is negated at the end. "3.14" stops at the point, leaves q short of e
    // and falls through to the double parse below.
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
        // From 19 digits on a number may or may not fit, so from_chars checks the range.
        // 9223372036854775807 stays whole; one more than that fails here and is parsed as a
        // double.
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
        // Taken before the null test because both cases end as "": libpq gives length 0 for a
        // null, so the view is empty either way.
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
                // `s.integer` is both input and output here. That works because fit_integer takes
                // the number by value and writes the result only once it fits.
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
    // Pairings without a quick path land here, such as a number into a string or a text into an
    // int. The trial store with `write` off reports a failed conversion while the target is still
    // untouched.
    s.kind = Staged::Slow;
    slow = cell_value(r, row, col);
    return store(target, slow, false, err);
}

// Second half of stage: it must run on a Staged that stage filled for the same target. Errors are
// dropped because the same conversion has already succeeded once.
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

}  // namespace

// Fills the targets from the row's columns in order, all or nothing: the first loop only converts
// and may fail, the second only writes. A bad third column therefore leaves the first two
// variables as they were. `kinds`, when given, needs an entry for each target; without it the kind
// is worked out from the column's type.
bool deliver(const PGresult* r, int row, std::initializer_list<Target> targets,
             const ColumnKind* kinds, std::string& err) {
    // Rows of up to 32 targets are staged on the stack, which spares a heap allocation per fetched
    // row.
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
            // Sized on the first slow cell; later calls change nothing, so Values already stored
            // stay in place.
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

// Reads sizes from the type modifier, which PostgreSQL stores with 4 added and gives as -1 when
// the column declares none. `decl_type` is set only where the declaration carried a size.
ColumnInfo column_info(const PGresult* r, int col) {
    ColumnInfo c;
    c.name = PQfname(r, col);
    Oid t = PQftype(r, col);
    int mod = PQfmod(r, col);
    if (t == kVarchar || t == kBpchar) {
        // VARCHAR(20) has modifier 24 and gives size 20. Without a declared length the size falls
        // back to 255.
        c.size = mod > 4 ? mod - 4 : 255;
        c.type = "char(" + std::to_string(c.size) + ")";
        if (mod > 4)
            c.decl_type = (t == kBpchar ? "CHAR(" : "VARCHAR2(") + std::to_string(c.size) + ")";
    } else if (t == kNumeric && mod >= 4) {
        // Precision sits in the upper 16 bits and scale in the lower. NUMERIC(10,2) has modifier
        // 655366; less 4 that is 655362, or 10 * 65536 + 2.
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

// Tells which reader fits the cell: cell_integer, cell_real or cell_text. Call it first, since the
// two number readers do not test for null. `result` must be a PGresult.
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
    // A boolean arrives as "t" or "f", which strtoll would read as 0 in both cases.
    if (PQftype(r, col) == kBool) return p[0] == 't';
    return std::strtoll(p, nullptr, 10);
}

double cell_real(const void* result, int row, int col) {
    return std::strtod(PQgetvalue(static_cast<const PGresult*>(result), row, col), nullptr);
}

// The view is valid only until the result is cleared. A null gives an empty view, just as an empty
// text does, so only cell_type tells them apart.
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
        // Checking the length first saves a libpq call for each cell that has text. Only `type` is
        // written for a null; the other members keep what the caller's Cell held, so readers must
        // go by `type`.
        if (len == 0 && PQgetisnull(r, row, col)) {
            c.type = CellType::Null;
            continue;
        }
        Staged s;
        // parse_number settles both type and value in one pass. If it refuses the text, the branch
        // below asks cell_type and parses again, so both ways of reading agree.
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
