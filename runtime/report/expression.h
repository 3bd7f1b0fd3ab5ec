#pragma once
// The report's expression language: one parser and evaluator for computed
// fields, per-row property expressions, aggregates and the user's sort and
// filter criteria.
//
//   literals     12  1.5  'text'  "text"  (a quote inside: doubled, or ~' ~")
//   names        column names (case-insensitive), #n for column n
//   operators    + - * / ^, unary -, = <> < > <= >=, and or not, + joins texts
//   functions    if(c,a,b) page() pagecount() rowcount() getrow() today() now()
//                string(x[,format]) number(x) isrownew() isnull(x) len upper lower
//                mid(s,start[,n]) left right trim abs round(x,n) truncate(x,n)
//                sum/count/avg/min/max(x for all)
//
// A null operand makes arithmetic, comparison and joining null; a filter
// keeps a row only when its expression is true (not null).

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/value.h"

namespace rt::report {

class Report;
class ColumnStore;
struct ExprNode;

// What an expression sees while it is evaluated for one row.
struct EvalContext {
    const Report* report = nullptr;
    long row = 0;        // 1-based row in the primary buffer; 0: no row
    int page = 1;        // 1-based, for page()
    int page_count = 1;  // for pageCount()
};

// An expression's values over a batch of rows, as the column-at-a-time
// evaluation leaves them: each row null, a whole number, a real, a text or a
// date (packed as the store keeps it).
// Texts are views into the store or into texts made while evaluating (held
// here): valid while both live unchanged.
struct ColumnValues {
    std::vector<uint8_t> kind;           // a ValueKind a row
    std::vector<int64_t> num;            // Integer: the number; Real: its bits; Date: packed
    std::vector<std::string_view> text;  // Text rows; empty while no row is a text
    std::vector<std::shared_ptr<const std::string>> keep;
    size_t mask = ~size_t(0);  // 0: one value stands for every row

    ValueKind kind_at(size_t i) const { return static_cast<ValueKind>(kind[i & mask]); }
    int64_t whole(size_t i) const { return num[i & mask]; }
    double real(size_t i) const { return std::bit_cast<double>(num[i & mask]); }
    std::string_view text_at(size_t i) const { return text[i & mask]; }
    // Value::to_double of the row's value.
    double number(size_t i) const;
    // The row's value as evaluate gives it.
    Value value(size_t i) const;
    // Every row is null or a number / null or a text.
    bool numbers_only() const;
    bool texts_only() const;
};

class Expression {
  public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses `text`, resolving column names against `report` (may be null: then
    // names are kept unresolved and evaluate to null). On failure returns false
    // and sets `error` ("Expression is not valid: ..."); `*this` is unchanged.
    bool parse(const std::string& text, const Report* report, std::string& error);
    bool empty() const { return !root_; }
    const std::string& text() const { return text_; }

    Value evaluate(const EvalContext& ctx) const;
    // True only for a true boolean (or a non-zero number) result.
    bool evaluate_bool(const EvalContext& ctx) const;
    // evaluate_bool for the rows of `store` at storage indexes `rows`, a
    // column at a time, into pass[i] (1: true, 0: false, 2: null). False, with `pass` unset,
    // when the expression is not one of the forms the one below covers;
    // then evaluate row by row.
    bool evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                       std::vector<uint8_t>& pass) const;
    // evaluate for the rows of `store` at storage indexes `rows`, a column at
    // a time, with the same values row by row gives (nulls, division by zero,
    // number, text and date conversions). False, with `out` unset, when the
    // expression holds what this does not cover (aggregates, functions of the
    // page, the row or the clock); then evaluate row by row.
    bool evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                       ColumnValues& out) const;

    // Set when the expression holds an aggregate (its value is the same for all rows).
    bool has_aggregate() const { return has_aggregate_; }
    // 0-based column when the whole expression is one column reference, else -1.
    int single_column() const;

  private:
    std::shared_ptr<ExprNode> root_;
    std::string text_;
    bool has_aggregate_ = false;
};

}  // namespace rt::report
