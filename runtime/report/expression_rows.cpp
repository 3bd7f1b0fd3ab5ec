/*
 * Walks a parsed expression tree for one row and returns a Value, with null standing for an
 * unknown or unavailable result. Expression::evaluate and detail::evaluate_node both enter through
 * eval, which recurses into a node's kids and hands functions to call and aggregates to aggregate.
 * Those two come back into eval for their arguments, so the three are mutually recursive. The
 * context is passed down unchanged, except that aggregate substitutes its own row while it scans.
 * The tree is const, yet aggregate nodes keep a cached result guarded by a mutex in the node.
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

// The expression language's row evaluator: the tree walked for one row, with
// the report's aggregates, pages and clock at hand.

namespace rt::report {

namespace {

using detail::aggregate_batch;
using detail::aggregate_result;
using detail::arith;
using detail::compare_values;
using detail::make_bool;
using detail::truthy;

// ---------------------------------------------------------------------------
// Evaluation

Value eval(const ExprNode& n, const EvalContext& ctx);

// The result covers all rows of the report, whatever row the caller is on, which is why one cached
// value per node is enough.
Value aggregate(const ExprNode& n, const EvalContext& ctx) {
    const Report* r = ctx.report;
    if (!r) return Value();
    if (n.literal.kind() == ValueKind::Text)
        return Value();  // crosstab cells: computed by the crosstab
    // Held through the whole computation, so a second thread asking for the same node waits and
    // then takes the cached value. An aggregate nested in the argument is another node with its
    // own mutex.
    std::lock_guard lock(n.cache_mutex);
    // A hit needs both the same report and the same data generation; a change in either means
    // computing again.
    if (n.cache_report == r && n.cache_generation == r->data_generation()) return n.cache_value;
    Value out;
    // The batch path gets the first try; when it returns false the rows are walked one by one
    // below.
    if (aggregate_batch(n, *r, out)) {
        n.cache_report = r;
        n.cache_generation = r->data_generation();
        n.cache_value = out;
        return out;
    }
    const ExprNode& arg = *n.kids[0];
    long count = 0;
    double sum = 0;
    Value best;
    bool numeric_sum = true;
    // A copy, so that moving through the rows leaves the caller's context on its own row.
    EvalContext row_ctx = ctx;
    for (long row = 1; row <= r->RowCount(); ++row) {
        row_ctx.row = row;
        Value v = eval(arg, row_ctx);
        // Nulls take no part: the values 4, null, 6 give a count of 2 and a sum of 10.
        if (v.is_null()) continue;
        ++count;
        if (v.is_number())
            sum += v.to_double();
        else
            numeric_sum = false;
        if (n.name == "min" || n.name == "max") {
            if (best.is_null())
                best = v;
            else {
                // Strict comparisons keep the earliest of several equal values.
                int c = compare_values(v, best);
                if ((n.name == "min" && c < 0) || (n.name == "max" && c > 0)) best = v;
            }
        }
    }
    // One non-numeric value among the rows makes the sum unavailable, passed on as a null pointer,
    // while count and best still hold.
    out = aggregate_result(n.name, count, numeric_sum ? &sum : nullptr, std::move(best));
    n.cache_report = r;
    n.cache_generation = r->data_generation();
    n.cache_value = out;
    return out;
}

// The order of the tests matters: functions that take no argument or must see a null come first,
// and those after the shared null check can rely on a non-null first argument.
Value call(const ExprNode& n, const EvalContext& ctx) {
    const std::string& f = n.name;
    // Evaluates an argument on demand, so "if" runs just the branch it picks.
    auto arg = [&](size_t i) { return eval(*n.kids[i], ctx); };
    if (f == "if") return truthy(arg(0)) ? arg(1) : arg(2);
    if (f == "page") return Value(ctx.page);
    if (f == "pagecount") return Value(ctx.page_count);
    if (f == "rowcount") return Value(ctx.report ? ctx.report->RowCount() : 0L);
    if (f == "getrow" || f == "currentrow") return Value(ctx.row);
    if (f == "today" || f == "now") {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        // std::tm counts years from 1900 and months from 0. The time stays at midnight for
        // "today", and format_value then shows the date alone when no format is given.
        DateTime d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
        if (f == "now") {
            d.hour = tm.tm_hour;
            d.minute = tm.tm_min;
            d.second = tm.tm_sec;
        }
        return Value(d);
    }
    if (f == "isrownew")
        return make_bool(ctx.report && ctx.row > 0 && ctx.report->IsRowNew(ctx.row));
    // Has to come before the null check further down, which would turn its answer into null.
    if (f == "isnull") return make_bool(arg(0).is_null());
    Value a = arg(0);
    if (f == "string") {
        if (a.is_null()) return Value();
        return Value(format_value(a, n.kids.size() > 1 ? arg(1).to_string() : std::string()));
    }
    if (a.is_null()) return Value();
    if (f == "number") {
        if (a.is_number()) return a;
        // Text converts when it reads as a number; other text gives null instead of a misleading
        // 0.
        if (a.kind() == ValueKind::Text && IsNumber(*a.text_ptr())) return Value(a.to_double());
        return Value();
    }
    if (f == "len") return Value(Len(a.to_string()));
    if (f == "upper") return Value(Upper(a.to_string()));
    if (f == "lower") return Value(Lower(a.to_string()));
    if (f == "trim") return Value(Trim(a.to_string()));
    if (f == "mid") {
        Value s = arg(1);
        if (s.is_null()) return Value();
        // Without a third argument the length handed to Mid is -1.
        long len = n.kids.size() > 2 ? static_cast<long>(arg(2).to_int()) : -1;
        return Value(Mid(a.to_string(), static_cast<long>(s.to_int()), len));
    }
    if (f == "left") return Value(Left(a.to_string(), static_cast<long>(arg(1).to_int())));
    if (f == "right") return Value(Right(a.to_string(), static_cast<long>(arg(1).to_int())));
    if (f == "crosstabsum") {
        Value k = arg(0);
        if (!ctx.report || k.is_null()) return Value();
        return ctx.report->crosstab_sum(ctx.row, static_cast<int>(k.to_int()));
    }
    if (f == "abs") {
        // The smallest 64-bit integer has no positive counterpart, so it goes through double
        // instead of overflowing. Other integers stay integers.
        if (a.kind() == ValueKind::Integer && a.to_int() != INT64_MIN)
            return Value(static_cast<long long>(std::llabs(a.to_int())));
        return Value(std::fabs(a.to_double()));
    }
    // Digits beyond a double's range all give the same result; clamping first
    // keeps a huge count from wrapping around to a small one.
    auto places = [&] { return static_cast<int>(std::clamp<int64_t>(arg(1).to_int(), -400, 400)); };
    if (f == "round") return Value(Round(a.to_double(), places()));
    if (f == "truncate") return Value(Truncate(a.to_double(), places()));
    return Value();
}

Value eval(const ExprNode& n, const EvalContext& ctx) {
    switch (n.op) {
        case Op::Literal:
            return n.literal;
        case Op::Column:
            // Rows are 1-based, so a context without a current row yields null for a column.
            if (!ctx.report || ctx.row < 1) return Value();
            // The node's column index counts from 0, GetItem's from 1.
            return ctx.report->GetItem(ctx.row, n.column + 1);
        case Op::Unresolved:
            return Value();
        case Op::Neg: {
            Value v = eval(*n.kids[0], ctx);
            if (v.is_null()) return v;
            // Negating the smallest 64-bit integer would overflow, so that one value is returned
            // as a double.
            if (v.kind() == ValueKind::Integer && v.to_int() != INT64_MIN)
                return Value(static_cast<long long>(-v.to_int()));
            return Value(-v.to_double());
        }
        case Op::Not: {
            Value v = eval(*n.kids[0], ctx);
            if (v.is_null()) return v;
            return make_bool(!truthy(v));
        }
        // Three-valued logic: false wins over null, so null and false is false, but null and true
        // is null. A false left side skips the right one.
        case Op::And: {
            Value a = eval(*n.kids[0], ctx);
            if (!a.is_null() && !truthy(a)) return make_bool(false);
            Value b = eval(*n.kids[1], ctx);
            if (!b.is_null() && !truthy(b)) return make_bool(false);
            if (a.is_null() || b.is_null()) return Value();
            return make_bool(true);
        }
        // The mirror image of And: true wins over null, so null or true is true and null or false
        // is null.
        case Op::Or: {
            Value a = eval(*n.kids[0], ctx);
            if (!a.is_null() && truthy(a)) return make_bool(true);
            Value b = eval(*n.kids[1], ctx);
            if (!b.is_null() && truthy(b)) return make_bool(true);
            if (a.is_null() || b.is_null()) return Value();
            return make_bool(false);
        }
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            return arith(n.op, eval(*n.kids[0], ctx), eval(*n.kids[1], ctx));
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            Value a = eval(*n.kids[0], ctx), b = eval(*n.kids[1], ctx);
            // Comparing with null gives null, even for null = null; isnull is the way to test for
            // it.
            if (a.is_null() || b.is_null()) return Value();
            int c = compare_values(a, b);
            // compare_values yields a negative, zero or positive number, and each operator just
            // reads its sign.
            switch (n.op) {
                case Op::Eq:
                    return make_bool(c == 0);
                case Op::Ne:
                    return make_bool(c != 0);
                case Op::Lt:
                    return make_bool(c < 0);
                case Op::Gt:
                    return make_bool(c > 0);
                case Op::Le:
                    return make_bool(c <= 0);
                default:
                    return make_bool(c >= 0);
            }
        }
        case Op::Call:
            return call(n, ctx);
        case Op::Aggregate:
            return aggregate(n, ctx);
    }
    return Value();
}

}  // namespace

Value detail::evaluate_node(const ExprNode& n, const EvalContext& ctx) {
    return eval(n, ctx);
}

int detail::compare_for_sort(const Value& a, const Value& b) {
    // Unlike the = operator, sorting needs an answer for nulls: two nulls tie, and a null against
    // 5 gives -1.
    if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
    return compare_values(a, b);
}

Value Expression::evaluate(const EvalContext& ctx) const {
    // An expression without a tree evaluates to null, which evaluate_bool then reports as false.
    if (!root_) return Value();
    return eval(*root_, ctx);
}

bool Expression::evaluate_bool(const EvalContext& ctx) const {
    Value v = evaluate(ctx);
    // Null counts as false here, so a condition that can't be decided doesn't hold.
    return !v.is_null() && truthy(v);
}

}  // namespace rt::report
