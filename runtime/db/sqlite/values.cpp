/*
 * Moves data between SQLite statements and typed C++ variables, in both directions, with
 * Oracle-style error texts when a value does not fit. On the way in, bind_values attaches values
 * to a statement's markers before it runs. On the way out, deliver takes the current row, converts
 * each cell into a staging slot that the caller keeps between rows, and copies the slots to the
 * targets after the last conversion succeeds. The flags from date_columns tell that path which
 * texts may become dates. A separate step, column_info, describes a result column from its
 * declared type or, for expressions, from the first row's value.
 */
#include "runtime/db/sqlite/values.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/detail/sql_status.h"
#include "runtime/db/dialect.h"
#include "runtime/db/sqlite/errors.h"

namespace rt::db::sqlite {

using detail::set_fail;

namespace {

// SQLite has no date storage class, so the start of the declared type is what marks a date column.
// An expression has no declared type and arrives here as null, which counts as no date.
bool is_date_decl(const char* decl) {
    return decl && (rt::starts_with_name(decl, "DATE") || rt::starts_with_name(decl, "TIMESTAMP"));
}

// Accepts a text only if the whole of it, after trimming, is one number: "12.5" passes, "12abc"
// and blank text fail. On failure `out` may already hold the parsed prefix (12 for "12abc"), so
// callers must not use it then.
bool text_to_number(std::string_view s, double& out) {
    std::string t = rt::Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

// Text form of a cell of any storage class. NULL gives an empty string, so callers that must tell
// NULL from empty check the column type themselves.
std::string column_text(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(st, col));
        case SQLITE_FLOAT:
            return rt::number_to_text(sqlite3_column_double(st, col));
        default: {
            // Text and blobs are both read as raw bytes with an explicit length, so embedded zero
            // bytes survive. SQLite returns a null pointer for a zero-length blob, hence the check
            // before building the string.
            const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
            return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
        }
    }
}

// The column's value as a whole number within [lo, hi]; reals round half
// away from zero.
bool column_integer(sqlite3_stmt* st, int col, long long lo, long long hi, long long& out,
                    std::string& err) {
    // Declared ahead of the switch because both the real case and the text case fill it before
    // meeting at the `real` label.
    double d;
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            out = 0;
            return true;
        case SQLITE_INTEGER: {
            long long v = sqlite3_column_int64(st, col);
            // Leaving the switch by `break` is the overflow path: it lands on the ORA-01455 error
            // below, while each success returns directly.
            if (v < lo || v > hi) break;
            out = v;
            return true;
        }
        case SQLITE_FLOAT:
            d = sqlite3_column_double(st, col);
            goto real;
        default:
            if (!text_to_number(column_text(st, col), d)) {
                err = "ORA-01722: invalid number";
                return false;
            }
        real:
            // Rounding comes before the range check, so the rounded value decides. With hi =
            // 32767, 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768 and is refused.
            // Text takes this path too: "2.5" gives 3.
            d = std::round(d);
            if (d < double(lo) || d > double(hi)) break;
            out = static_cast<long long>(d);
            return true;
    }
    err = "ORA-01455: converting column overflows integer datatype";
    return false;
}

// Same contract as column_integer without the range: NULL reads as 0 and text must be entirely
// numeric. `out` can be altered by a failed text parse, so callers pass a local or a staging slot
// instead of the final target.
bool column_real(sqlite3_stmt* st, int col, double& out, std::string& err) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_NULL:
            out = 0;
            return true;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            out = sqlite3_column_double(st, col);
            return true;
        default:
            if (text_to_number(column_text(st, col), out)) return true;
            err = "ORA-01722: invalid number";
            return false;
    }
}

}  // namespace

// Converts column `col` for target `t`; writes only when `write` is set, so
// that a first pass can prove every column converts before any target changes.
bool store(const Target& target, sqlite3_stmt* st, int col, bool is_date, bool write,
           std::string& err) {
    return std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            // Checked regardless of `write`, so a pass that only tests conversions reports a null
            // pointer too.
            if (!p) {
                err = "Null fetch target.";
                return false;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                if (write) *p = column_text(st, col);
                return true;
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                // Text conversion cannot fail, so there is nothing to test when not writing.
                // Unlike std::string, which receives an empty text for NULL, this type keeps the
                // null state.
                if (write) {
                    if (sqlite3_column_type(st, col) == SQLITE_NULL)
                        p->reset();
                    else
                        *p = column_text(st, col);
                }
                return true;
            } else if constexpr (std::is_same_v<T, rt::Value>) {
                // A Value takes whatever storage class the cell has, so no cell is refused and a
                // test pass can stop here.
                if (!write) return true;
                switch (sqlite3_column_type(st, col)) {
                    case SQLITE_NULL:
                        *p = rt::Value();
                        break;
                    case SQLITE_INTEGER:
                        *p = rt::Value(static_cast<long long>(sqlite3_column_int64(st, col)));
                        break;
                    case SQLITE_FLOAT:
                        *p = rt::Value(sqlite3_column_double(st, col));
                        break;
                    // Text and blobs. A date column whose text does not parse as a date is still
                    // delivered, as plain text, instead of failing the row.
                    default: {
                        std::string s = column_text(st, col);
                        rt::DateTime d;
                        if (is_date && rt::DateTime::from_iso(s, d))
                            *p = rt::Value(d);
                        else
                            *p = rt::Value(std::move(s));
                    }
                }
                return true;
            } else if constexpr (std::is_same_v<T, rt::DateTime>) {
                rt::DateTime d;
                int type = sqlite3_column_type(st, col);
                // NULL passes and leaves `d` default-constructed. Otherwise only text that parses
                // is accepted; integers, reals and blobs fail even in a column declared as a date.
                if (type != SQLITE_NULL &&
                    !(type == SQLITE_TEXT && rt::DateTime::from_iso(column_text(st, col), d))) {
                    err =
                        "ORA-01858: a non-numeric character was found where a numeric was expected";
                    return false;
                }
                if (write) *p = d;
                return true;
            } else if constexpr (std::is_floating_point_v<T>) {
                // Converted into a local first, so a failed conversion leaves the target
                // untouched.
                double d;
                if (!column_real(st, col, d, err)) return false;
                if (write) *p = static_cast<T>(d);
                return true;
            } else {
                long long v;
                // The target type's own limits serve as the range, so the narrowing cast below
                // cannot lose digits.
                if (!column_integer(st, col, std::numeric_limits<T>::min(),
                                    std::numeric_limits<T>::max(), v, err))
                    return false;
                if (write) *p = static_cast<T>(v);
                return true;
            }
        },
        target);
}

namespace {

// The text of a cell into `out`, reusing its buffer.
void column_text_into(sqlite3_stmt* st, sqlite3_value* v, int type, int col, std::string& out) {
    if (type == SQLITE_TEXT) {
        const char* p = static_cast<const char*>(sqlite3_value_blob(v));
        // `assign` keeps the capacity already in `out`, which saves an allocation per row. The
        // other storage classes go through column_text, which builds a new string.
        out.assign(p ? p : "", p ? size_t(sqlite3_value_bytes(v)) : 0);
    } else {
        out = column_text(st, col);
    }
}

// Converts column `col` once, as `store` does, into `out`. The cell is read
// through its value object (one lookup of the column, then plain reads: the
// statement belongs to this thread).
bool convert(const Target& target, sqlite3_stmt* st, int col, bool is_date, Staged& out,
             std::string& err) {
    sqlite3_value* v = sqlite3_column_value(st, col);
    const int type = sqlite3_value_type(v);
    return std::visit(
        [&](auto* p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            if (!p) {
                err = "Null fetch target.";
                return false;
            }
            if constexpr (std::is_same_v<T, std::string>) {
                column_text_into(st, v, type, col, out.text);
                return true;
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                // Set on every row because the slot is reused. When it is true, `out.text` still
                // holds an older row's text and must not be read.
                out.null = type == SQLITE_NULL;
                if (!out.null) column_text_into(st, v, type, col, out.text);
                return true;
            } else if constexpr (std::is_same_v<T, rt::Value> || std::is_same_v<T, rt::DateTime>) {
                // Rare targets: the general conversion, into the staged copy.
                if constexpr (std::is_same_v<T, rt::Value>)
                    return store(&out.value, st, col, is_date, true, err);
                else
                    return store(&out.date, st, col, is_date, true, err);
            } else if constexpr (std::is_floating_point_v<T>) {
                if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
                    out.real = sqlite3_value_double(v);
                    return true;
                }
                return column_real(st, col, out.real, err);
            } else {
                // Shortcut for the common case. An integer outside T's range falls through to
                // column_integer, which refuses it again and supplies the error text; NULL, real
                // and text cells are handled there as well.
                if (type == SQLITE_INTEGER) {
                    long long i = sqlite3_value_int64(v);
                    if (i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) {
                        out.integer = i;
                        return true;
                    }
                }
                return column_integer(st, col, std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), out.integer, err);
            }
        },
        target);
}

// Writes a converted cell into its target; texts swap buffers, so the staged
// one is reused by the next row.
void put(const Target& target, Staged& in) {
    // Pointers are not checked here: convert must have succeeded for this same target and slot
    // first, and it refuses null ones.
    std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Afterwards the slot holds the target's previous text, so its content means
                // nothing until the next convert overwrites it.
                p->swap(in.text);
            } else if constexpr (std::is_same_v<T, rt::NString>) {
                if (in.null)
                    p->reset();
                else
                    *p = in.text;
            } else if constexpr (std::is_same_v<T, rt::Value>) {
                *p = in.value;
            } else if constexpr (std::is_same_v<T, rt::DateTime>) {
                *p = in.date;
            } else if constexpr (std::is_floating_point_v<T>) {
                *p = static_cast<T>(in.real);
            } else {
                *p = static_cast<T>(in.integer);
            }
        },
        target);
}

}  // namespace

// Delivers the current row into the targets, all or nothing: every cell is
// converted once, and the targets are written only when all converted.
bool deliver(sqlite3_stmt* st, std::initializer_list<Target> targets,
             const std::vector<char>& is_date, std::vector<Staged>& staged, std::string& err) {
    // The vector only grows, so slots and their text buffers outlive the row and can serve
    // statements with fewer columns.
    if (staged.size() < targets.size()) staged.resize(targets.size());
    int col = 0;
    for (const Target& t : targets) {
        // Columns beyond the end of `is_date` count as non-dates, so an empty vector is valid and
        // simply turns date recognition off for Value targets.
        bool d = size_t(col) < is_date.size() && is_date[size_t(col)];
        // Stopping midway leaves some slots overwritten but no target changed, since the writing
        // loop has not begun.
        if (!convert(t, st, col, d, staged[size_t(col)], err)) return false;
        ++col;
    }
    col = 0;
    for (const Target& t : targets) put(t, staged[size_t(col++)]);
    return true;
}

// One flag per result column, in column order, as deliver expects. Declared types do not depend on
// the row, so the result can be reused for all rows of the statement.
std::vector<char> date_columns(sqlite3_stmt* st) {
    int n = sqlite3_column_count(st);
    std::vector<char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = is_date_decl(sqlite3_column_decltype(st, i));
    return v;
}

// Describes a column for display. Pass `have_row` as true only while the statement stands on a
// row, because an expression's type is then read from that row's cell.
ColumnInfo column_info(sqlite3_stmt* st, int col, bool have_row) {
    ColumnInfo c;
    // SQLite returns a null name when it runs out of memory.
    const char* name = sqlite3_column_name(st, col);
    c.name = name ? name : "";
    const char* decl = sqlite3_column_decltype(st, col);
    if (decl && *decl) {
        c.decl_type = decl;
        dialect::OracleType o = dialect::oracle_type(decl);
        if (o.name == "VARCHAR2" || o.name == "CHAR" || o.name == "CLOB") {
            c.type = "char(" + std::to_string(o.length) + ")";
            c.size = o.length;
        } else if (o.name == "LONG") {
            c.size = 32766;
            c.type = "char(32766)";
        } else if (o.name == "DATE") {
            c.type = "date";
        } else if (o.name == "NUMBER" && o.precision >= 0) {
            // The size carries the precision, while the type text carries only the scale:
            // precision 10 and scale 2 give size 10 and "decimal(2)".
            c.size = o.precision;
            c.scale = o.scale;
            c.type = "decimal(" + std::to_string(o.scale) + ")";
        } else if (o.name == "NUMBER" && o.scale == 0) {
            // Reached when the precision is negative, so size and scale keep their initial values.
            c.type = "decimal(0)";
        } else {
            c.type = "number";
        }
        return c;
    }
    // An expression: the engine knows its type only from a value, so the first
    // row decides. Text gets a display size; it does not limit the data.
    int t = have_row ? sqlite3_column_type(st, col) : SQLITE_NULL;
    // With no row `t` is SQLITE_NULL, so an expression over an empty result is described as
    // char(255), like a null one.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        c.type = "number";
    } else {
        rt::DateTime d;
        // 19 bytes is the length of a text like 2024-01-31 12:30:45. The length test comes first,
        // so a bare 2024-01-31, at 10 bytes, is described as text.
        if (t == SQLITE_TEXT && sqlite3_column_bytes(st, col) == 19 &&
            rt::DateTime::from_iso(column_text(st, col), d)) {
            c.type = "date";
        } else {
            c.size = 255;
            c.type = "char(255)";
        }
    }
    return c;
}

// Binds a statement's markers to their values, with Oracle's rule that an
// empty text is null. False after setting the failure on `t`.
bool bind_values(Transaction& t, sqlite3_stmt* st, const rt::Value* values, size_t n) {
    int count = sqlite3_bind_parameter_count(st);
    // Checked before the loop, which reads `values` up to `count`. SQLite counts by the highest
    // marker index, so a named marker used twice needs one value. With three markers, two values
    // give ORA-01008 and four give ORA-01006.
    if (int(n) != count) {
        set_fail(t, int(n) < count ? "ORA-01008: not all variables bound"
                                   : "ORA-01006: bind variable does not exist");
        return false;
    }
    // SQLite numbers markers from 1, the array from 0, hence `i + 1` in each bind.
    for (int i = 0; i < count; ++i) {
        const rt::Value& v = values[size_t(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case rt::ValueKind::Null:
                // Bound explicitly because SQLite keeps bindings across a reset; skipping the call
                // would leave a reused statement with its earlier value.
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case rt::ValueKind::Integer:
                rc = sqlite3_bind_int64(st, i + 1, v.to_int());
                break;
            case rt::ValueKind::Real:
                rc = sqlite3_bind_double(st, i + 1, v.to_double());
                break;
            case rt::ValueKind::Text: {
                const std::string* s = v.text_ptr();
                // Oracle keeps no empty texts: '' binds as null.
                rc = s->empty() ? sqlite3_bind_null(st, i + 1)
                                : sqlite3_bind_text(st, i + 1, s->data(), int(s->size()),
                                                    SQLITE_TRANSIENT);
                break;
            }
            case rt::ValueKind::Date: {
                // Dates travel as text. `s` dies at the end of this case, before the statement
                // runs, so SQLITE_TRANSIENT is needed to make SQLite take its own copy.
                std::string s = v.to_string();
                rc = sqlite3_bind_text(st, i + 1, s.data(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        // The first failure ends the loop, leaving earlier markers bound, so the statement must
        // not be run after a false return.
        if (rc != SQLITE_OK) {
            set_fail_db(t, sqlite3_db_handle(st));
            return false;
        }
    }
    return true;
}

}  // namespace rt::db::sqlite
