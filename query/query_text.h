#pragma once
// The texts the general query builds: condition lines, the pieces of the
// assembled SELECT and the split of a query into its stored parts. Pure
// functions, so the windows stay thin and the texts are easy to check.

#include <string>
#include <vector>

namespace rt::db {
class Transaction;
}

namespace telv_qry {

// The statements of the builder that are not built from what the user
// picks: the field labels, a label's description (bound trimmed), the
// table and column of a condition's label (with its type, for the condition
// line) and of a selected or sort label (bound right-trimmed), as sent.
inline constexpr char kLabelsSql[] = "Select Distinct Pbc_Labl FROM Kavo2k_Query ";
inline constexpr char kDescriptionSql[] =
    "Select PBC_CMNT From KAVO2K_QUERY Where LTrim ( RTrim ( PBC_LABL ) ) = ?";
inline constexpr char kConditionLineLookupSql[] =
    "select pbc_tnam ,pbc_cnam ,pbc_type from kavo2k_query where Upper ( LTrim ( RTrim "
    "( pbc_labl ) ) ) =Upper ( LTrim ( RTrim ( ? ) ) ) ";
inline constexpr char kConditionTableLookupSql[] =
    "select pbc_tnam ,pbc_cnam from kavo2k_query where Upper ( LTrim ( RTrim ( pbc_labl ) ) ) "
    "=Upper ( LTrim ( RTrim ( ? ) ) ) ";
inline constexpr char kFieldLookupSql[] =
    "Select Pbc_TNam ,Pbc_CNam From Kavo2k_Query Where RTrim ( Pbc_Labl ) = ?";

// A value put between single quotes stays one literal: quotes inside it are
// doubled.
std::string quote_literal(const std::string& value);

// Display line of a condition: trimmed label, two blanks, the operator as
// held, two blanks, the value as typed.
std::string condition_display_line(const std::string& label, const std::string& op,
                                   const std::string& value);
// SQL line of a condition. A value on a character ("C") field is quoted as
// one literal; on any other field it is the user's own SQL and is pasted.
std::string condition_sql_line(const std::string& table, const std::string& column,
                               const std::string& type, const std::string& op,
                               const std::string& value);

// Why a value pasted into the query as SQL (on a field that is not a
// character field) is refused: it may hold lists and subqueries, but it
// must be complete in itself (quotes and parentheses closed within it, no
// comment, no statement end), or it would cut off or swallow the rest of
// the query. Empty when it is fine.
std::string pasted_value_error(const std::string& value);

// True when the last SQL line ends in a connector, so a condition is missing.
bool ends_in_connector(const std::string& last_sql_line);

// The WHERE fragment that ties a listed table to the school-master view.
std::string join_fragment(const std::string& table);
// True for the tables the academic-year filter leaves out.
bool year_filter_excludes(const std::string& table);
// " And <table>.Ac_Year = '<year>' ".
std::string year_filter_fragment(const std::string& table, const std::string& year);

// What the generated SELECT is made of, as the window holds it.
struct SelectParts {
    std::vector<std::string> fields{};      // "table.column" of each selected field
    std::vector<std::string> tables{};      // the table list, items as held
    std::vector<std::string> conditions{};  // the SQL lines of the conditions
    bool year = false;                      // a condition is on the academic year
    std::string year_value{};               // as typed in that condition
    std::string order_by{};                 // "table.column" of the sort field, "" for none
    bool ascending = true;
};
// "Select Distinct " and the fields, the FROM list with the school-master
// view, the joins, the conditions (or, without any, the joins less their
// last "And "), the year filter and the order, as the query builder sends it.
std::string generated_select(const SelectParts& p);

// A query split at its first "Where" (statement part before it, condition
// part from it) with the condition ending before the first "Order"; words
// inside quoted texts are no clause words.
struct QueryParts {
    std::string statement;
    std::string condition;
};
QueryParts split_query(const std::string& text);

}  // namespace telv_qry
