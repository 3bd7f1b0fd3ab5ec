#pragma once
// The expression language's syntax tree and the value rules its parser and
// both evaluators share; not part of the engine's interface.

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/base/value.h"
#include "runtime/report/expression.h"

namespace rt::report {

class Report;

// ---------------------------------------------------------------------------
// Syntax tree

enum class Op {
    Literal,
    Column,
    Unresolved,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Call,
    Aggregate
};

struct ExprNode {
    Op op = Op::Literal;
    Value literal;
    int column = -1;   // 0-based, for Op::Column
    std::string name;  // function or aggregate as the tables below spell it; unresolved name
    std::vector<std::shared_ptr<ExprNode>> kids;
    int depth = 1;              // levels below and including this node
    bool reads_column = false;  // this node or one below is a column
    // Aggregates: the value over all rows, cached per data generation.
    mutable std::mutex cache_mutex;
    mutable const Report* cache_report = nullptr;
    mutable uint64_t cache_generation = 0;
    mutable Value cache_value;
};

namespace detail {

// Inline so that both evaluators keep them in their loops as before.

inline Value make_bool(bool b) {
    return Value(b ? 1 : 0);
}

inline bool truthy(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Integer:
            return v.to_int() != 0;
        case ValueKind::Real:
            return v.to_double() != 0;
        case ValueKind::Text: {
            std::string t = Lower(Trim(*v.text_ptr()));
            return t == "true" || t == "yes";
        }
        default:
            return false;
    }
}

// Orders two non-null values: numbers numerically, texts byte by byte (case
// counts), dates by time; a number against a text compares numerically when
// the text is a number, else as texts.
inline int compare_values(const Value& a, const Value& b) {
    auto num_cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.is_number() && b.is_number()) return num_cmp(a.to_double(), b.to_double());
    if (a.kind() == ValueKind::Date || b.kind() == ValueKind::Date) {
        DateTime x = a.to_date(), y = b.to_date();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.is_number() && b.kind() == ValueKind::Text && IsNumber(*b.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    if (b.is_number() && a.kind() == ValueKind::Text && IsNumber(*a.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    std::string x = a.to_string(), y = b.to_string();
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

inline Value arith(Op op, const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return Value();
    if (op == Op::Add && (a.kind() == ValueKind::Text || b.kind() == ValueKind::Text))
        return Value(a.to_string() + b.to_string());
    bool ints = a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer;
    double x = a.to_double(), y = b.to_double();
    // Whole numbers stay whole while they fit in 64 bits; past that the
    // result is the real number rather than a wrapped one.
    long long i = 0, j = ints ? a.to_int() : 0, k = ints ? b.to_int() : 0;
    switch (op) {
        case Op::Add:
            return ints && !__builtin_add_overflow(j, k, &i) ? Value(i) : Value(x + y);
        case Op::Sub:
            return ints && !__builtin_sub_overflow(j, k, &i) ? Value(i) : Value(x - y);
        case Op::Mul:
            return ints && !__builtin_mul_overflow(j, k, &i) ? Value(i) : Value(x * y);
        case Op::Div:
            if (y == 0) return Value();  // a report shows an empty field, not an error
            return Value(x / y);
        case Op::Pow:
            return Value(std::pow(x, y));
        default:
            return Value();
    }
}

// An aggregate's value from its count of non-null values, their sum (null
// when one is no number) and the least or greatest of them.
inline Value aggregate_result(const std::string& name, long count, const double* sum, Value best) {
    if (name == "count") return Value(count);
    if (name == "sum") return count && sum ? Value(*sum) : Value();
    if (name == "avg") return count && sum ? Value(*sum / count) : Value();
    return best;
}

// The tree's value for one row (the row evaluator).
Value evaluate_node(const ExprNode& n, const EvalContext& ctx);

// An aggregate's value over all the report's rows, a batch at a time (the
// column evaluator); false when its argument is not one the batches cover.
bool aggregate_batch(const ExprNode& n, const Report& r, Value& result);

}  // namespace detail

}  // namespace rt::report
