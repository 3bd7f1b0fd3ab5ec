/*
 * Evaluates an expression tree over lists of storage row indexes, one node for a whole batch at a
 * time, so that an operator runs as a tight loop over columns. A public call first asks covered
 * whether the tree can be handled here, then eval_chunks cuts the rows into chunks and eval_batch
 * recurses through the nodes, each child filling a ColumnValues that its parent reads. A batch
 * begins with all rows null and the loops write just the rows that have a value, so skipping a row
 * is how a null comes out. A node that reads no column gives a single entry with mask 0, which is
 * why batches are indexed through their mask. Made texts are kept alive by the batch's keep list,
 * which has to travel with the views.
 */
#include "runtime/report/expression.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <span>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/detail/expression_tree.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/sort_order.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"
#include "runtime/report/store.h"

// The expression language's column evaluator: the tree over batches of rows
// read straight from the store, for computed columns, filters and sorts.

namespace rt::report {

namespace {

using detail::aggregate_result;
using detail::arith;
using detail::compare_values;
using detail::make_bool;
using detail::truthy;

// ---------------------------------------------------------------------------
// Column-at-a-time evaluation: each node over a whole batch of rows, one
// loop an operator instead of a walk of the tree a row, with the values and
// the three-valued logic of the row evaluator. Aggregates and the functions of the
// page, the row or the clock are left to it.

using Rows = std::span<const uint32_t>;

// Rows evaluated together: their intermediate values stay in the cache.
constexpr size_t kChunkRows = 2048;

// The kinds as plain bytes, the form ColumnValues::kind holds them in. They must stay equal to the
// ValueKind numbers, because kind_at casts the byte straight back.
constexpr uint8_t kNullCell = static_cast<uint8_t>(ValueKind::Null);
constexpr uint8_t kIntCell = static_cast<uint8_t>(ValueKind::Integer);
constexpr uint8_t kRealCell = static_cast<uint8_t>(ValueKind::Real);
constexpr uint8_t kTextCell = static_cast<uint8_t>(ValueKind::Text);
constexpr uint8_t kDateCell = static_cast<uint8_t>(ValueKind::Date);  // packed as the store has it

// A date is not a number here although it also sits in num: its packed form must not be added or
// compared as a quantity.
bool is_num(uint8_t k) {
    return k == kIntCell || k == kRealCell;
}

// The functions call_batch can run. A name added here also needs an entry in kNames there, or its
// own branch as if and isnull have: a name not found in that table runs as round.
const char* const kBatchFunctions[] = {"if",     "isnull", "len",   "upper",    "lower",
                                       "trim",   "abs",    "round", "truncate", "number",
                                       "string", "mid",    "left",  "right"};

// Walks the tree before anything is evaluated. One node outside the supported set rejects the
// whole expression, so eval_batch has no failure path of its own and must be given only trees that
// passed here.
bool covered(const ExprNode& n, const ColumnStore& st) {
    switch (n.op) {
        case Op::Literal:
            return true;
        case Op::Column:
            // The index is checked against the store actually passed in, since read_column uses it
            // without a further check.
            return n.column >= 0 && static_cast<size_t>(n.column) < st.column_count();
        case Op::Unresolved:
            return true;
        case Op::Aggregate:
            return false;
        case Op::Call:
            if (std::find_if(std::begin(kBatchFunctions), std::end(kBatchFunctions),
                             [&](const char* f) { return n.name == f; }) ==
                std::end(kBatchFunctions))
                return false;
            break;
        default:
            break;
    }
    // Arguments count too: abs(sum(x for all)) is refused for the aggregate inside it, though abs
    // itself is supported.
    for (const auto& k : n.kids)
        if (!covered(*k, st)) return false;
    return true;
}

// Resets a batch to n null rows and reuses its memory. The full mask makes i & mask equal i.
// Dropping keep ends the life of texts that earlier views pointed to, so nothing may still use the
// old contents.
void start(ColumnValues& o, size_t n) {
    o.kind.assign(n, kNullCell);
    o.num.assign(n, 0);
    o.text.clear();
    o.keep.clear();
    o.mask = ~size_t(0);
}

// For full batches under construction: k is used without the mask, so start must already have made
// room for it.
void set_int(ColumnValues& o, size_t k, int64_t v) {
    o.kind[k] = kIntCell;
    o.num[k] = v;
}

// Reals share the num vector with whole numbers by storing their bit pattern. 1.5 goes in as
// 0x3FF8000000000000 and is only meaningful while the kind byte says real.
void set_real(ColumnValues& o, size_t k, double v) {
    o.kind[k] = kRealCell;
    o.num[k] = std::bit_cast<int64_t>(v);
}

// A batch of one entry that answers for any row: with mask 0, row 700 reads entry 700 & 0 = 0. Its
// vectors have length 1 whatever the number of rows, so their size must not be taken for the row
// count.
ColumnValues constant(const Value& v) {
    ColumnValues o;
    start(o, 1);
    o.mask = 0;
    switch (v.kind()) {
        case ValueKind::Integer:
            set_int(o, 0, v.to_int());
            break;
        case ValueKind::Real:
            set_real(o, 0, v.to_double());
            break;
        case ValueKind::Text: {
            // The text is copied because `v` may be a temporary. The view points into the string
            // owned by the shared pointer, so moving the batch or its keep list does not move the
            // characters.
            auto held = std::make_shared<const std::string>(*v.text_ptr());
            o.kind[0] = kTextCell;
            o.text.assign(1, std::string_view(*held));
            o.keep.push_back(std::move(held));
            break;
        }
        case ValueKind::Date:
            o.kind[0] = kDateCell;
            o.num[0] = pack_date(v.to_date());
            break;
        default:
            break;
    }
    return o;
}

// Value's conversions, on a row of a batch.
inline double number_at(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return static_cast<double>(v.whole(k));
        case kRealCell:
            return v.real(k);
        case kTextCell:
            return text_to_double(v.text_at(k));
        // Null and date rows count as 0. Callers for whom null matters test the kind first.
        default:
            return 0;
    }
}

// Whole numbers are returned directly and not through double, which would lose digits above 2^53.
// Null and date rows give 0, so an absent count argument that is null acts as 0.
int64_t to_int(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return v.whole(k);
        case kRealCell:
            return to_int64(v.real(k));
        case kTextCell:
            return to_int64(text_to_double(v.text_at(k)));
        default:
            return 0;
    }
}

// Appends without clearing `out`, which lets a join write both operands one after the other into
// the same arena. A null row adds nothing.
void append_text(std::string& out, const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell: {
            // The longest 64-bit number, -9223372036854775808, has 20 characters, so the
            // conversion cannot run out of room. to_chars writes no terminator, hence the append
            // up to r.ptr.
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, v.whole(k));
            out.append(buf, r.ptr);
            break;
        }
        case kRealCell:
            out += number_to_text(v.real(k));
            break;
        case kTextCell:
            out += v.text_at(k);
            break;
        case kDateCell:
            out += unpack_date(v.whole(k)).to_iso();
            break;
        default:
            break;
    }
}

std::string to_text(const ColumnValues& v, size_t k) {
    std::string s;
    append_text(s, v, k);
    return s;
}

// A text is true only as "true" or "yes", in any case and with outer blanks trimmed; the text '1'
// is false. Null also gives false here, so three-valued callers must look at the kind before
// calling.
bool truthy_at(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return v.whole(k) != 0;
        case kRealCell:
            return v.real(k) != 0;
        case kTextCell: {
            std::string t = Lower(Trim(v.text_at(k)));
            return t == "true" || t == "yes";
        }
        default:
            return false;
    }
}

// Value::to_date of a row.
DateTime date_at(const ColumnValues& v, size_t k) {
    // A row that is neither date nor text leaves this default-constructed value.
    DateTime d;
    const uint8_t kind = v.kind[k & v.mask];
    if (kind == kDateCell) return unpack_date(v.whole(k));
    if (kind == kTextCell) DateTime::from_iso(std::string(v.text_at(k)), d);
    return d;
}

// compare_values on two non-null rows.
int compare_at(const ColumnValues& a, size_t i, const ColumnValues& b, size_t j) {
    // Neither less nor greater counts as equal, which is also what a NaN on either side gives.
    auto num_cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const uint8_t ka = a.kind[i & a.mask], kb = b.kind[j & b.mask];
    if (is_num(ka) && is_num(kb)) return num_cmp(number_at(a, i), number_at(b, j));
    // Dates come before the number and text rules: one date operand is enough to compare both
    // sides as dates, with a text parsed from its ISO form.
    if (ka == kDateCell || kb == kDateCell) {
        const DateTime x = date_at(a, i), y = date_at(b, j);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // A number against a numeric text compares by amount: 10 against '9' gives 1, where comparing
    // characters would give -1. Against '9a' the text rule below applies, and '10' sorts before
    // '9a'.
    if (is_num(ka) && kb == kTextCell && IsNumber(b.text_at(j)))
        return num_cmp(number_at(a, i), number_at(b, j));
    if (is_num(kb) && ka == kTextCell && IsNumber(a.text_at(i)))
        return num_cmp(number_at(a, i), number_at(b, j));
    // Two texts are compared in place through their views; only mixed kinds pay for converting to
    // strings.
    int c = ka == kTextCell && kb == kTextCell ? a.text_at(i).compare(b.text_at(j))
                                               : to_text(a, i).compare(to_text(b, j));
    // compare may return any negative or positive number; it is reduced to -1, 0 or 1 like the
    // other paths.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Texts made for a batch: appended to one arena, made views once it is whole.
class TextOut {
  public:
    // Starts a text and hands out the arena to append to. Each open is followed by close before
    // the next one, since there is only one start offset.
    std::string& open() {
        from_ = arena_.size();
        return arena_;
    }
    // The length is whatever was appended since open. Only offsets are noted, because a later
    // append may reallocate the arena and would leave a view dangling.
    void close(ColumnValues& o, size_t k) {
        o.kind[k] = kTextCell;
        spans_.push_back({k, from_, arena_.size() - from_});
    }
    void put(ColumnValues& o, size_t k, std::string_view s) {
        open().append(s);
        close(o, k);
    }
    // Must run once, after the last close: it moves the arena away. Until then rows are marked as
    // texts but have no view yet. Without any text, o.text stays as it was.
    void finish(ColumnValues& o) {
        if (spans_.empty()) return;
        // The arena moves into its final heap string first and the views are taken from there.
        // Taking them before the move would break for short texts stored inside the string object.
        auto held = std::make_shared<const std::string>(std::move(arena_));
        if (o.text.size() < o.kind.size()) o.text.resize(o.kind.size());
        for (const Span& s : spans_) o.text[s.row] = std::string_view(held->data() + s.at, s.len);
        o.keep.push_back(std::move(held));
    }

  private:
    struct Span {
        size_t row, at, len;
    };
    std::string arena_;
    std::vector<Span> spans_;
    size_t from_ = 0;
};

// Fills `out` with the node's values for `rows`, in the order of `rows`. The result may be a
// single entry with mask 0, so callers read it with k & mask and take the row count from `rows`.
void eval_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out);

// Raw views of batches for the inner loops: a byte stored through a vector
// would make the compiler load every vector's data pointer again.
struct In {
    // Pointers into the batch's vectors, good only while those vectors are not resized or
    // reassigned.
    const uint8_t* kind;
    const int64_t* num;
    size_t mask;
    explicit In(const ColumnValues& v) : kind(v.kind.data()), num(v.num.data()), mask(v.mask) {}
    [[gnu::always_inline]] uint8_t at(size_t k) const { return kind[k & mask]; }
    [[gnu::always_inline]] int64_t whole(size_t k) const { return num[k & mask]; }
    [[gnu::always_inline]] double real(size_t k) const {
        return std::bit_cast<double>(num[k & mask]);
    }
    [[gnu::always_inline]] double numeric(size_t k) const {  // a row that is a number
        // Null, text and date rows would pass through the whole-number branch, so callers
        // establish that the kind is a number first.
        return at(k) == kRealCell ? real(k) : static_cast<double>(whole(k));
    }
};

// The writing side takes no mask and so needs a full-size batch. Construct it after start, whose
// assign may move the vectors.
struct Out {
    uint8_t* kind;
    int64_t* num;
    explicit Out(ColumnValues& v) : kind(v.kind.data()), num(v.num.data()) {}
    [[gnu::always_inline]] void set_int(size_t k, int64_t v) {
        kind[k] = kIntCell;
        num[k] = v;
    }
    [[gnu::always_inline]] void set_real(size_t k, double v) {
        kind[k] = kRealCell;
        num[k] = std::bit_cast<int64_t>(v);
    }
};

void read_column(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    const size_t col = static_cast<size_t>(n.column), size = rows.size();
    start(out, size);
    Out o(out);
    // Rows in storage order (a report neither sorted nor filtered) are read
    // a run at a time, each segment's form looked at once.
    const ColumnKind kind = st.kind(col);
    // A cheap first test: for a run such as 5,6,7,8 the last minus the first is 3, one less than
    // the count. The list 5,7,6,8 passes as well, so every index is still checked below before the
    // run is trusted.
    if ((kind == ColumnKind::Integer || kind == ColumnKind::Real) && size > 0 &&
        rows[size - 1] - rows[0] == size - 1) {
        bool run = true;
        for (size_t k = 1; k < size && run; ++k) run = rows[k] == rows[0] + k;
        if (run) {
            // Fixed buffers on the stack, which the loop below respects by reading at most
            // kChunkRows rows a pass. Batches from eval_chunks never exceed that, so for them it
            // makes one pass.
            uint8_t nulls[kChunkRows];
            const uint32_t n = static_cast<uint32_t>(size);
            for (uint32_t done = 0; done < n; done += kChunkRows) {
                const uint32_t m = std::min<uint32_t>(kChunkRows, n - done);
                if (kind == ColumnKind::Integer) {
                    int64_t v[kChunkRows];
                    st.read_ints(col, rows[0] + done, m, v, nulls);
                    // Rows flagged null are skipped and keep the null that start gave them; their
                    // slot in v is not used.
                    for (uint32_t k = 0; k < m; ++k)
                        if (!nulls[k]) o.set_int(done + k, v[k]);
                } else {
                    double v[kChunkRows];
                    st.read_numbers(col, rows[0] + done, m, v, nulls);
                    for (uint32_t k = 0; k < m; ++k)
                        if (!nulls[k]) o.set_real(done + k, v[k]);
                }
            }
            return;
        }
    }
    // Scattered rows are read one by one, with the column kind decided outside the loops.
    switch (kind) {
        case ColumnKind::Integer:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) o.set_int(k, st.get_int(rows[k], col));
            break;
        case ColumnKind::Real:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) o.set_real(k, st.get_real(rows[k], col));
            break;
        case ColumnKind::Date:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) {
                    o.kind[k] = kDateCell;
                    // The packed form is copied as it is and unpacked only where a date is really
                    // needed.
                    o.num[k] = st.get_int(rows[k], col);
                }
            break;
        default:
            out.text.resize(size);
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) {
                    o.kind[k] = kTextCell;
                    // The view points into the store and nothing goes into keep, so the batch is
                    // valid only while the store's text stays unchanged.
                    out.text[k] = st.get_text(rows[k], col);
                }
            break;
    }
}

template <Op O>
[[gnu::always_inline]] inline void real_op(Out& out, size_t k, double x, double y) {
    // O is a template argument, so the choice is settled at compile time and no switch runs per
    // row. Division by zero writes nothing: 6 / 0 leaves the row null.
    switch (O) {
        case Op::Add:
            return out.set_real(k, x + y);
        case Op::Sub:
            return out.set_real(k, x - y);
        case Op::Mul:
            return out.set_real(k, x * y);
        case Op::Div:
            if (y != 0) out.set_real(k, x / y);  // a report shows an empty field
            return;
        // Pow is the one remaining operator arith_batch is instantiated with.
        default:
            return out.set_real(k, std::pow(x, y));
    }
}

// Whole numbers stay whole while they fit in 64 bits, as arith has it.
template <Op O>
void arith_batch(const ColumnValues& a, const ColumnValues& b, size_t size, ColumnValues& out) {
    TextOut texts;
    const In x(a), y(b);
    Out o(out);
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = x.at(k), kb = y.at(k);
        // Two reals are tested first because that single check also rules out null and text, which
        // keeps the loop short for real columns.
        if (ka == kRealCell && kb == kRealCell) {
            real_op<O>(o, k, x.real(k), y.real(k));
            continue;
        }
        if (ka == kNullCell || kb == kNullCell) continue;
        // With a text on either side, + joins and the other operators convert: '1' + 2 gives "12",
        // while '2' * 3 gives the real 6.
        if (ka == kTextCell || kb == kTextCell) {
            if (O == Op::Add) {
                std::string& s = texts.open();
                append_text(s, a, k);
                append_text(s, b, k);
                texts.close(out, k);
            } else {
                real_op<O>(o, k, number_at(a, k), number_at(b, k));
            }
            continue;
        }
        // Division and power are kept out because their results are real: 7 / 2 is 3.5, not 3.
        if (ka == kIntCell && kb == kIntCell && O != Op::Div && O != Op::Pow) {
            const int64_t j = x.whole(k), m = y.whole(k);
            long long r = 0;
            bool over = O == Op::Add   ? __builtin_add_overflow(j, m, &r)
                        : O == Op::Sub ? __builtin_sub_overflow(j, m, &r)
                                       : __builtin_mul_overflow(j, m, &r);
            // On overflow r holds a wrapped number and is discarded; the row falls through to real
            // arithmetic. 9223372036854775807 + 1 becomes the real 9223372036854775808.
            if (!over) {
                o.set_int(k, r);
                continue;
            }
        }
        if (is_num(ka) && is_num(kb))
            real_op<O>(o, k, x.numeric(k), y.numeric(k));
        else  // a date counts 0, as Value::to_double has it
            real_op<O>(o, k, number_at(a, k), number_at(b, k));
    }
    // Needed for joined texts, whose rows have no view until the arena is complete.
    texts.finish(out);
}

template <class Test>
void compare_batch(const ColumnValues& a, const ColumnValues& b, size_t size, ColumnValues& out,
                   Test test) {
    // The kinds are scanned once per batch, so that purely numeric operands avoid the kind rules
    // of compare_at on each row. Both paths compare numbers as doubles and agree.
    const bool numbers = a.numbers_only() && b.numbers_only();
    const In x(a), y(b);
    Out o(out);
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = x.at(k), kb = y.at(k);
        // A null operand leaves the result null rather than false, so a surrounding not(...) stays
        // null too and does not let the row through.
        if (ka == kNullCell || kb == kNullCell) continue;
        int c;
        if (numbers) {
            const double p = x.numeric(k), q = y.numeric(k);
            c = p < q ? -1 : (p > q ? 1 : 0);
        } else {
            c = compare_at(a, k, b, k);
        }
        // `test` turns the ordering -1, 0 or 1 into the operator's answer; the result is the whole
        // number 1 or 0.
        o.set_int(k, test(c) ? 1 : 0);
    }
}

template <class Test>
void compare_column_rows(const ColumnStore& st, size_t c, const Value& v, Rows rows,
                         ColumnValues& out, Test test) {
    // Expects `out` already started with one null entry per row, and a `v` whose kind fits the
    // column as compare_column checks it. The text branch dereferences text_ptr on the strength of
    // that check.
    Out o(out);
    const size_t size = rows.size();
    const ColumnKind kind = st.kind(c);
    if (kind == ColumnKind::Date) {
        // The fixed side is converted once here, so a filter against a date text does not parse it
        // again for every row.
        const DateTime y = v.to_date();
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const DateTime x = unpack_date(st.get_int(idx, c));
            o.set_int(k, test(x < y ? -1 : (y < x ? 1 : 0)));
        }
    } else if (kind != ColumnKind::Text) {
        const double y = v.to_double();
        const bool whole = kind == ColumnKind::Integer;
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const double x = whole ? static_cast<double>(st.get_int(idx, c)) : st.get_real(idx, c);
            o.set_int(k, test(x < y ? -1 : (x > y ? 1 : 0)));
        }
    } else {
        // A view into `v`, which the caller holds for the whole loop.
        const std::string_view y = *v.text_ptr();
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const int r = st.get_text(idx, c).compare(y);
            o.set_int(k, test(r < 0 ? -1 : (r > 0 ? 1 : 0)));
        }
    }
}

// A column against a value the same for every row, numbers with numbers,
// texts with texts and dates with dates or texts (the common filters), read
// straight from the store; false for any other comparison.
bool compare_column(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    // Relies on the comparison operators standing together in the Op enumeration, from Eq to Ge.
    // Returning false leaves `out` untouched, and eval_batch then takes the general route.
    if (n.op < Op::Eq || n.op > Op::Ge) return false;
    const ExprNode* col = n.kids[0].get();
    const ExprNode* other = n.kids[1].get();
    Op op = n.op;
    if (other->op == Op::Column) {  // `5 < x` is `x > 5`
        std::swap(col, other);
        // Equality and inequality read the same both ways and keep their operator; the four
        // orderings are mirrored.
        op = op == Op::Lt   ? Op::Gt
             : op == Op::Gt ? Op::Lt
             : op == Op::Le ? Op::Ge
             : op == Op::Ge ? Op::Le
                            : op;
    }
    if (col->op != Op::Column || other->reads_column) return false;
    // The empty context is enough: this side reads no column, and covered has already refused
    // functions of the page, the row and the clock.
    const Value v = detail::evaluate_node(*other, EvalContext{});
    const size_t c = static_cast<size_t>(col->column);
    const ColumnKind kind = st.kind(c);
    const bool numbers = (kind == ColumnKind::Integer || kind == ColumnKind::Real) && v.is_number();
    const bool texts = kind == ColumnKind::Text && v.kind() == ValueKind::Text;
    const bool dates =
        kind == ColumnKind::Date && (v.kind() == ValueKind::Text || v.kind() == ValueKind::Date);
    // Mixed kinds go to compare_at, whose rule can change from row to row: a text column against 5
    // compares by amount for '12' but as text for 'abc'.
    if (!numbers && !texts && !dates) return false;
    start(out, rows.size());
    // The operator is chosen outside the loop and passed as a lambda, giving a separate inlined
    // loop for each one.
    switch (op) {
        case Op::Eq:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r == 0; });
            break;
        case Op::Ne:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r != 0; });
            break;
        case Op::Lt:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r < 0; });
            break;
        case Op::Gt:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r > 0; });
            break;
        case Op::Le:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r <= 0; });
            break;
        default:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r >= 0; });
            break;
    }
    return true;
}

// truthy_at as false, true or null (0, 1, 2), with numbers decided inline.
[[gnu::always_inline]] inline uint8_t truth(const In& x, const ColumnValues& v, size_t k) {
    // Unlike truthy_at this keeps null apart as 2, which logic_batch and the filter result depend
    // on.
    switch (x.at(k)) {
        case kIntCell:
            return x.whole(k) != 0;
        case kRealCell:
            return x.real(k) != 0;
        case kNullCell:
            return 2;
        default:
            return truthy_at(v, k);
    }
}

// and / or: the right side only for the rows the left side does not decide.
void logic_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    ColumnValues a;
    eval_batch(*n.kids[0], st, rows, a);
    const size_t size = rows.size();
    start(out, size);
    Out o(out);
    // and: false decides the row; or: true.
    const uint8_t wins = n.op == Op::And ? 0 : 1;
    // Without a branch a row: which side decides is as good as random.
    std::vector<uint32_t> open_rows(size), at(size);
    size_t open = 0;
    {
        const In x(a);
        for (size_t k = 0; k < size; ++k) {
            const uint8_t t = truth(x, a, k);
            const bool decided = t == wins;
            o.kind[k] = decided ? kIntCell : kNullCell;
            // For an undecided row num is borrowed as a flag, 1 meaning that the left side was
            // null. The second loop reads it and replaces it with the final number.
            o.num[k] = decided ? wins : t == 2;  // else the left side's null, for below
            open_rows[open] = rows[k];
            at[open] = static_cast<uint32_t>(k);
            open += !decided;
        }
    }
    // The left side settled every row, so the right side is not evaluated at all.
    if (open == 0) return;
    open_rows.resize(open);
    ColumnValues b;
    // `b` follows the shortened list: entry i belongs to row at[i] of the output, and the two
    // indexes must not be mixed.
    eval_batch(*n.kids[1], st, open_rows, b);
    const In y(b);
    for (size_t i = 0; i < open; ++i) {
        const size_t k = at[i];
        const uint8_t t = truth(y, b, i);
        // The deciding value is tested before null, so null and false is false, whereas null and
        // true is null. For `or` the same holds with true: null or true is true.
        const bool decided = t == wins;
        const bool null = !decided && (t == 2 || o.num[k]);
        o.kind[k] = null ? kNullCell : kIntCell;
        // With neither side deciding nor null, the answer is the opposite of `wins`: true for
        // `and`, false for `or`.
        o.num[k] = decided ? wins : null ? 0 : !wins;
    }
}

// if(c, a, b): each branch only for its own rows.
void if_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    ColumnValues c;
    eval_batch(*n.kids[0], st, rows, c);
    const size_t size = rows.size();
    std::vector<uint32_t> part[2];
    std::vector<size_t> at[2];
    for (size_t k = 0; k < size; ++k) {
        // A null condition is not true and takes the b branch.
        const int side = truthy_at(c, k) ? 0 : 1;
        part[side].push_back(rows[k]);
        at[side].push_back(k);
    }
    start(out, size);
    for (int side = 0; side < 2; ++side) {
        // A branch that no row chose is not evaluated.
        if (at[side].empty()) continue;
        ColumnValues v;
        eval_batch(*n.kids[1 + side], st, part[side], v);
        // Room for views is made when the first branch with texts turns up. It covers all rows,
        // since the two branches' rows are interleaved.
        if (!v.text.empty() && out.text.empty()) out.text.resize(size);
        for (size_t i = 0; i < at[side].size(); ++i) {
            const size_t k = at[side][i];
            out.kind[k] = v.kind[i & v.mask];
            // num is copied raw, which is right for whole numbers, real bits and packed dates
            // alike. The kind copied beside it says how to read it, so if(c, 1, 'x') can mix kinds
            // in one batch.
            out.num[k] = v.num[i & v.mask];
            if (out.kind[k] == kTextCell) out.text[k] = v.text_at(i);
        }
        // The copied views point into texts the branch made; without taking over their owners they
        // would dangle once `v` goes out of scope.
        for (auto& h : v.keep) out.keep.push_back(std::move(h));
    }
}

void call_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    const std::string& f = n.name;
    // Handled before any argument is evaluated, because the general path below would run its
    // arguments over all rows.
    if (f == "if") return if_batch(n, st, rows, out);
    const size_t size = rows.size();
    ColumnValues a;
    eval_batch(*n.kids[0], st, rows, a);
    start(out, size);
    if (f == "isnull") {
        // isnull answers 1 or 0 for each row and is never null itself, so it has to come before
        // the loop that skips null arguments.
        for (size_t k = 0; k < size; ++k) set_int(out, k, a.kind[k & a.mask] == kNullCell);
        return;
    }
    // The function's name is looked up once, not once a row.
    enum Fn { String, Number, Len, Upper, Lower, Trim, Mid, Left, Right, Abs, Round, Truncate };
    static const std::pair<const char*, Fn> kNames[] = {
        {"string", String}, {"number", Number}, {"len", Len},     {"upper", Upper},
        {"lower", Lower},   {"trim", Trim},     {"mid", Mid},     {"left", Left},
        {"right", Right},   {"abs", Abs},       {"round", Round}, {"truncate", Truncate}};
    Fn fn = Round;
    for (const auto& [name, id] : kNames)
        if (f == name) fn = id;
    // An absent argument leaves its batch empty, with no entry to read. string and the length of
    // mid check the argument count first; the other uses of b need a call with at least two
    // arguments.
    ColumnValues b, c;
    if (n.kids.size() > 1) eval_batch(*n.kids[1], st, rows, b);
    if (n.kids.size() > 2) eval_batch(*n.kids[2], st, rows, c);
    TextOut texts;
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = a.kind[k & a.mask];
        // A null first argument makes every function below null, whatever the other arguments are.
        if (ka == kNullCell) continue;
        switch (fn) {
            case String:
                texts.put(out, k, format_value(a.value(k), n.kids.size() > 1 ? to_text(b, k) : ""));
                break;
            case Number:
                if (is_num(ka)) {
                    out.kind[k] = ka;
                    // The raw 64 bits are copied with their kind, so a whole number stays whole
                    // and a real keeps its exact bits. A numeric text becomes a real: number('12')
                    // is 12.0. Any other text, or a date, stays null.
                    out.num[k] = a.whole(k);
                } else if (ka == kTextCell && IsNumber(a.text_at(k))) {
                    set_real(out, k, number_at(a, k));
                }
                break;
            case Len:
                // A text is measured in place; other kinds are measured by their text form, so
                // len(-12) is 3. The rt:: prefix is required here and below because the local
                // enumerators hide functions of the same name.
                set_int(out, k, ka == kTextCell ? rt::Len(a.text_at(k)) : rt::Len(to_text(a, k)));
                break;
            case Upper:
                texts.put(out, k, rt::Upper(to_text(a, k)));
                break;
            case Lower:
                texts.put(out, k, rt::Lower(to_text(a, k)));
                break;
            case Trim:
                texts.put(out, k, rt::Trim(to_text(a, k)));
                break;
            case Mid:
                // A null start gives null. Without a third argument -1 is passed as the length,
                // while a null length is converted to 0.
                if (b.kind[k & b.mask] != kNullCell) {
                    long len = n.kids.size() > 2 ? static_cast<long>(to_int(c, k)) : -1;
                    texts.put(out, k, rt::Mid(to_text(a, k), static_cast<long>(to_int(b, k)), len));
                }
                break;
            case Left:
                // A null count is not passed on as null: to_int makes it 0.
                texts.put(out, k, rt::Left(to_text(a, k), static_cast<long>(to_int(b, k))));
                break;
            case Right:
                texts.put(out, k, rt::Right(to_text(a, k), static_cast<long>(to_int(b, k))));
                break;
            case Abs:
                // The lowest 64-bit number has no positive counterpart, so its absolute value is
                // given as the real 9223372036854775808. Texts also come out as reals: abs('-3')
                // is 3.0.
                if (ka == kIntCell && a.whole(k) != INT64_MIN)
                    set_int(out, k, static_cast<int64_t>(std::llabs(a.whole(k))));
                else
                    set_real(out, k, std::fabs(number_at(a, k)));
                break;
            case Round:
            case Truncate: {
                // As call: a huge count of places is clamped before it can wrap.
                int places = static_cast<int>(std::clamp<int64_t>(to_int(b, k), -400, 400));
                // The result is a real even for a whole argument.
                set_real(out, k,
                         fn == Round ? rt::Round(number_at(a, k), places)
                                     : rt::Truncate(number_at(a, k), places));
                break;
            }
        }
    }
    texts.finish(out);
}

// The order of the tests matters: columns first, then subtrees without columns, then the operators
// that manage their own operands, and last the two-operand arithmetic and comparisons.
void eval_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    if (n.op == Op::Column) return read_column(n, st, rows, out);
    // What reads no column is the same for every row: evaluated once.
    if (!n.reads_column) {
        // Also settles literals, which have no operands and must not reach the code below that
        // reads kids[0]. The result is one entry with mask 0.
        out = constant(detail::evaluate_node(n, EvalContext{}));
        return;
    }
    const size_t size = rows.size();
    switch (n.op) {
        case Op::Neg: {
            ColumnValues a;
            eval_batch(*n.kids[0], st, rows, a);
            start(out, size);
            for (size_t k = 0; k < size; ++k) {
                const uint8_t ka = a.kind[k & a.mask];
                if (ka == kNullCell) continue;
                // Negating the lowest 64-bit number would overflow, so it turns into a real. A
                // text is converted and negated as a real too.
                if (ka == kIntCell && a.whole(k) != INT64_MIN)
                    set_int(out, k, -a.whole(k));
                else
                    set_real(out, k, -number_at(a, k));
            }
            return;
        }
        case Op::Not: {
            ColumnValues a;
            eval_batch(*n.kids[0], st, rows, a);
            start(out, size);
            for (size_t k = 0; k < size; ++k)
                if (a.kind[k & a.mask] != kNullCell) set_int(out, k, !truthy_at(a, k));
            return;
        }
        case Op::And:
        case Op::Or:
            // `out` is handed over before either operand is evaluated, so the right side can be
            // limited to the rows that still need it.
            return logic_batch(n, st, rows, out);
        case Op::Call:
            return call_batch(n, st, rows, out);
        default:
            break;
    }
    // Tried before the operands are evaluated, to spare building a batch for the column and
    // another for the constant.
    if (compare_column(n, st, rows, out)) return;
    ColumnValues a, b;
    eval_batch(*n.kids[0], st, rows, a);
    eval_batch(*n.kids[1], st, rows, b);
    // arith_batch and compare_batch do not reset `out` themselves; they count on finding `size`
    // null rows here.
    start(out, size);
    switch (n.op) {
        case Op::Add:
            return arith_batch<Op::Add>(a, b, size, out);
        case Op::Sub:
            return arith_batch<Op::Sub>(a, b, size, out);
        case Op::Mul:
            return arith_batch<Op::Mul>(a, b, size, out);
        case Op::Div:
            return arith_batch<Op::Div>(a, b, size, out);
        case Op::Pow:
            return arith_batch<Op::Pow>(a, b, size, out);
        case Op::Eq:
            return compare_batch(a, b, size, out, [](int c) { return c == 0; });
        case Op::Ne:
            return compare_batch(a, b, size, out, [](int c) { return c != 0; });
        case Op::Lt:
            return compare_batch(a, b, size, out, [](int c) { return c < 0; });
        case Op::Gt:
            return compare_batch(a, b, size, out, [](int c) { return c > 0; });
        case Op::Le:
            return compare_batch(a, b, size, out, [](int c) { return c <= 0; });
        default:
            return compare_batch(a, b, size, out, [](int c) { return c >= 0; });
    }
}

// Evaluates `n` over `rows` a chunk at a time: each(first, chunk) for the
// rows from `first` on.
template <class Each>
void eval_chunks(const ExprNode& n, const ColumnStore& st, Rows rows, Each&& each) {
    // One batch is reused for all chunks to keep its memory. The callback must copy or take over
    // what it wants before returning. 5000 rows come as chunks of 2048, 2048 and 904, starting at
    // 0, 2048 and 4096.
    ColumnValues v;
    for (size_t at = 0; at < rows.size(); at += kChunkRows) {
        eval_batch(n, st, rows.subspan(at, std::min(kChunkRows, rows.size() - at)), v);
        each(at, v);
    }
}
}  // namespace

// aggregate's loop over the report's rows, on a batch.
bool detail::aggregate_batch(const ExprNode& n, const Report& r, Value& result) {
    const ExprNode& arg = *n.kids[0];
    // `result` is still unset at this point, and the caller has to compute the aggregate row by
    // row.
    if (!covered(arg, r.store())) return false;
    Rows rows = detail::ReportAccess::primary_rows(r);
    const bool min = n.name == "min", max = n.name == "max";
    long count = 0;
    double sum = 0;
    // Cleared by the first text or date; a null pointer then goes to aggregate_result in place of
    // the sum.
    bool numeric_sum = true;
    ColumnValues best;  // the least or greatest so far, once there is one
    eval_chunks(arg, r.store(), rows, [&](size_t first, const ColumnValues& v) {
        // Worked out from the row list, because a constant argument gives a batch with one entry
        // however many rows it stands for.
        const size_t size = std::min(kChunkRows, rows.size() - first);
        for (size_t k = 0; k < size; ++k) {
            const uint8_t kind = v.kind[k & v.mask];
            // Nulls do not count: 3, null, 5 gives a count of 2 and a sum of 8.
            if (kind == kNullCell) continue;
            ++count;
            if (is_num(kind))
                sum += number_at(v, k);
            else
                numeric_sum = false;
            if (min || max) {
                // compare_at needs two non-null rows: the null test above and the check for an
                // empty `best` ensure it. On a tie the earlier value stays.
                int c = best.kind.empty() ? 0 : compare_at(v, k, best, 0);
                if (best.kind.empty() || (min && c < 0) || (max && c > 0))
                    best = constant(v.value(k));
            }
        }
    });
    // With no non-null row, or for a function other than min and max, a null Value is passed as
    // the extreme.
    result = aggregate_result(n.name, count, numeric_sum ? &sum : nullptr,
                              best.kind.empty() ? Value() : best.value(0));
    return true;
}

double ColumnValues::number(size_t i) const {
    return number_at(*this, i);
}

Value ColumnValues::value(size_t i) const {
    switch (kind[i & mask]) {
        case kIntCell:
            return Value(static_cast<long long>(whole(i)));
        case kRealCell:
            return Value(real(i));
        case kTextCell:
            // The text is copied, so the Value may outlive the batch and the store's current
            // contents.
            return Value(std::string(text_at(i)));
        case kDateCell:
            return Value(unpack_date(whole(i)));
        default:
            return Value();
    }
}

bool ColumnValues::numbers_only() const {
    // Looks at the stored entries without the mask; a constant batch has just its one. A batch of
    // nulls passes this test and texts_only alike.
    return std::all_of(kind.begin(), kind.end(),
                       [](uint8_t k) { return k == kNullCell || is_num(k); });
}

bool ColumnValues::texts_only() const {
    return std::all_of(kind.begin(), kind.end(),
                       [](uint8_t k) { return k == kNullCell || k == kTextCell; });
}

bool Expression::evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                               ColumnValues& out) const {
    // Returns before `out` is touched, which keeps the promise that it stays unset on failure.
    if (!root_ || has_aggregate_ || !covered(*root_, store)) return false;
    if (!root_->reads_column) {
        // The caller gets one entry with mask 0 and not one per row, so it must read through the
        // accessors.
        out = constant(detail::evaluate_node(*root_, EvalContext{}));
        return true;
    }
    start(out, rows.size());
    eval_chunks(*root_, store, rows, [&](size_t first, ColumnValues& v) {
        const size_t size = std::min(kChunkRows, rows.size() - first);
        for (size_t k = 0; k < size; ++k) {
            // Reading with the chunk's mask and writing without one spreads a one-entry chunk over
            // all its rows.
            out.kind[first + k] = v.kind[k & v.mask];
            out.num[first + k] = v.num[k & v.mask];
        }
        if (!v.text.empty()) {
            // Sized for all rows at the first chunk that has texts. Earlier chunks had none, so
            // their empty views are not read as texts.
            if (out.text.empty()) out.text.resize(rows.size());
            for (size_t k = 0; k < size; ++k)
                if (out.kind[first + k] == kTextCell) out.text[first + k] = v.text_at(k);
        }
        // `v` is cleared for the next chunk, so the owners of the made texts move to `out`; the
        // views copied above stay valid because the strings themselves do not move.
        for (auto& h : v.keep) out.keep.push_back(std::move(h));
    });
    return true;
}

bool Expression::evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                               std::vector<uint8_t>& pass) const {
    if (!root_ || has_aggregate_ || !covered(*root_, store)) return false;
    // Old contents need no clearing, since the chunks together write every entry.
    pass.resize(rows.size());
    eval_chunks(*root_, store, rows, [&](size_t first, const ColumnValues& v) {
        const size_t size = std::min(kChunkRows, rows.size() - first);
        const In x(v);
        uint8_t* p = pass.data() + first;
        // Keeps null as 2 instead of folding it into false, so the caller can tell the two apart.
        // A constant filter works through its mask: the one entry answers for each row.
        for (size_t k = 0; k < size; ++k) p[k] = truth(x, v, k);
    });
    return true;
}

}  // namespace rt::report
