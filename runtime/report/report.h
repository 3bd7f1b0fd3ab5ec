#pragma once
// rt::report::Report: the report engine behind one report control. It holds
// a definition (definition.h), the retrieved rows (a ColumnStore plus the row
// order), sort and filter state, the current row and column, and answers the
// script operations by their platform names. Rows and columns are 1-based as
// the scripts write them; a row or column out of range gives an empty/0/null
// result and -1 from the setters, never an exception.
//
// Buffers: the primary rows (what RowCount counts and the control shows),
// the filtered-out rows (FilteredCount) and the deleted rows (DeletedCount,
// kept for Update). All three are vectors of storage indexes into one store.
//
// Errors: every operation that can fail records a Status (status.h), read by
// status() and, as text, by last_error(). The writers and the report-file
// reader reach the buffers through detail/report_access.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/base/value.h"
#include "runtime/report/definition.h"
#include "runtime/report/expression.h"
#include "runtime/report/format.h"
#include "runtime/report/row_source.h"
#include "runtime/report/status.h"
#include "runtime/report/store.h"

namespace rt::db {
class Transaction;
}

namespace rt::report {

namespace detail {
struct ReportAccess;
}

enum class RowStatus { NotModified, DataModified, New, NewModified };
enum class CriterionKind { Sort, Filter };

// What changed, for the control that paints the report.
enum class Change { Definition, Rows, Data, CurrentRow, Selection, Properties };

class Report {
  public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // ---- definition -------------------------------------------------------
    // Replaces the report by the definition in `syntax`: 1 on success; -1 with
    // the parse error in `error` (and in status()), and the report keeps its
    // definition and rows. On success the rows are dropped.
    int Create(const std::string& syntax, std::string& error);
    // Binds a stored definition by name (registry.h), case-insensitive. A name
    // that no definition bears (" " included) leaves the report empty; returns
    // 1 when bound, -1 otherwise (a definition that does not parse leaves its
    // error in status()).
    int SetDataObject(const std::string& name);
    const std::string& DataObject() const { return data_object_; }
    bool has_definition() const { return has_definition_; }
    const Definition& definition() const { return def_; }
    // The definition in the engine's syntax ("DataWindow.Syntax").
    std::string syntax() const;

    // Property texts: see README.md for the list and the answers.
    // Describe answers "!" for an unknown object or property and "?" for a
    // known property without a value; several properties separated by blanks
    // give their answers separated by new lines.
    std::string Describe(const std::string& what) const;
    // Applies "name.prop=value" assignments separated by blanks. Returns "" on
    // success, else "Line 1 Column C: <what>." (also in status()) and changes
    // nothing.
    std::string Modify(const std::string& what);

    // Replaces the SELECT; the retrieved columns are then taken by position.
    int SetSQLSelect(const std::string& select);
    std::string GetSQLSelect() const { return def_.source.select; }

    // ---- database ---------------------------------------------------------
    int SetTransObject(rt::db::Transaction* tr);
    // Any other row source (not owned); SetTransObject replaces it.
    void set_row_source(RowSource* source);
    // Fetches the rows, binding `args` to the definition's retrieval
    // arguments (":name" in the SELECT) in order. Returns the row count, or -1
    // with the database's text in status(); on -1 the report holds no rows.
    long Retrieve(const std::vector<Value>& args = {});
    // Writes deleted, changed and new rows to the update table with bound
    // values. 1 on success (the rows are then unchanged and the deleted
    // rows forgotten); -1 with status() and nothing forgotten.
    int Update();
    // How the last operation that can fail ended: Create, SetDataObject,
    // Retrieve, Update, SetSort, SetFilter, Modify, save_as, load_report_file.
    const Status& status() const { return outcome_; }
    // Its text: "" after a success.
    const std::string& last_error() const { return outcome_.text; }
    // Drops every row of every buffer.
    int Reset();

    // ---- rows ---------------------------------------------------------------
    long RowCount() const { return static_cast<long>(primary_.size()); }
    long FilteredCount() const { return static_cast<long>(filtered_.size()); }
    long DeletedCount() const { return static_cast<long>(deleted_.size()); }
    long ColumnCount() const { return static_cast<long>(def_.columns.size()); }
    // 1-based column of a name (case-insensitive) or "#n"; 0 when none.
    int column_number(const std::string& name) const;

    Value GetItem(long row, int col) const;
    Value GetItem(long row, const std::string& col) const;
    // Text of the value (numbers as plain decimal text); empty for null or out of range.
    std::string GetItemString(long row, int col) const;
    std::string GetItemString(long row, const std::string& col) const;
    double GetItemNumber(long row, int col) const;
    double GetItemNumber(long row, const std::string& col) const;
    DateTime GetItemDate(long row, int col) const;
    DateTime GetItemDate(long row, const std::string& col) const;
    int SetItem(long row, int col, const Value& v);
    int SetItem(long row, const std::string& col, const Value& v);
    // Inserts an empty row before `row` (0: after the last); returns its number or -1.
    long InsertRow(long row);
    // Moves the row to the deleted buffer (0: the current row); 1 or -1.
    int DeleteRow(long row);
    RowStatus GetItemStatus(long row) const;
    bool IsRowNew(long row) const;

    // ---- current row, column and selection (driven by the control) --------
    long GetRow() const { return current_row_; }
    int SetRow(long row);
    int GetColumn() const { return current_column_; }
    std::string GetColumnName() const;
    int SetColumn(int col);
    int SetColumn(const std::string& col);
    int SelectRow(long row, bool select);  // row 0: every row
    bool IsSelected(long row) const;
    long GetSelectedRow(long after) const;  // next selected row after `after`, 0 when none

    // ---- sort and filter ----------------------------------------------------
    // A criterion that does not parse is refused (-1, BadCriterion in
    // status()) and changes nothing. nullopt asks the user through
    // the criteria prompt (set by the control); without a prompt, or when the
    // user cancels, nothing changes and -1 is returned (Cancelled, no text).
    int SetSort(const std::optional<std::string>& criteria);
    int Sort();  // sorts the primary rows by the sort criteria (stable)
    int SetFilter(const std::optional<std::string>& criteria);
    int Filter();  // moves rows between the primary and the filtered buffer
    using CriteriaPrompt = std::function<std::optional<std::string>(CriterionKind, const Report&)>;
    void set_criteria_prompt(CriteriaPrompt prompt) { prompt_ = std::move(prompt); }

    // ---- evaluation, for painting and paging -------------------------------
    // The text an object shows in `row` (formatted; computed fields evaluated).
    std::string object_text(int object_index, long row, int page = 1, int page_count = 1) const;
    // An object property for `row`: its per-row expression when it has one,
    // else the constant. `property` is lower case ("border", "color", ...).
    Value object_property(int object_index, const std::string& property, long row) const;
    Value evaluate(const std::string& expression, long row, std::string* error = nullptr) const;

    // ---- data access for scans --------------------------------------------
    const ColumnStore& store() const { return store_; }
    RowStatus status_of_storage(uint32_t index) const;

    // Grows with every change of rows or values, so cached results (aggregates) know when to
    // recompute.
    uint64_t data_generation() const { return generation_; }

    // ---- change notification ------------------------------------------------
    using Listener = std::function<void(Change)>;
    // Returns an id for remove_listener.
    int add_listener(Listener l);
    void remove_listener(int id);

    // ---- crosstab ---------------------------------------------------------
    // A crosstab report (style crosstab) keeps the source rows it retrieved;
    // what it shows, sorts, filters and exports are the pivoted rows and
    // columns (crosstab.h): column 1 the row label, then the value columns,
    // then the row totals.
    bool is_crosstab() const { return has_definition_ && def_.style == Style::Crosstab; }
    // True once source rows have been cross-tabulated (after Retrieve).
    bool crosstab_built() const;
    // The source columns' names in SELECT order, offered for re-arranging.
    std::vector<std::string> crosstab_sources() const;
    // Re-arranges the crosstab (columns, rows, values) over the source rows
    // already retrieved, without a new retrieval. 1 on success; -1 with the
    // reason in status() and nothing changed.
    int SetCrosstab(const CrosstabDef& crosstab);
    // Number of value columns of the built crosstab ("DataWindow.Column.Count"); 0 before.
    long crosstab_value_columns() const;
    // The n-th row total (1-based) of `row`: "crosstabsum(n)".
    Value crosstab_sum(long row, int n) const;
    // The heading shown over pivoted column `col` (1-based), for exports.
    std::string crosstab_heading(int col) const;
    // The design with the report's current texts and settings, and the
    // source rows: what the report file keeps of a crosstab.
    Definition crosstab_design() const;
    const ColumnStore* crosstab_source_rows() const;

  private:
    void sort_by_keys();  // Sort for any keys but one text column
    friend struct PropertyAccess;
    friend struct detail::ReportAccess;
    // Loads a complete state (definition and rows), for the report-file
    // reader. For a crosstab, `store` holds the source rows and the crosstab
    // is built from them.
    void load(Definition def, ColumnStore store, std::vector<uint32_t> primary,
              std::vector<uint32_t> filtered);
    // Record the outcome of an operation; fail() answers -1 for the callers.
    void succeed() const { outcome_ = Status(); }
    int fail(StatusCode code, std::string text) const;
    void set_definition(Definition def);
    void notify(Change c) const;
    void clear_rows();
    bool valid_row(long row) const { return row >= 1 && row <= RowCount(); }
    bool valid_col(int col) const { return col >= 1 && col <= ColumnCount(); }
    void mark_modified(uint32_t index, size_t col);
    void prepare_object_expressions();
    long build_crosstab();
    void back_to_crosstab_design();

    Definition def_;
    bool has_definition_ = false;
    std::string data_object_;
    ColumnStore store_;
    std::vector<uint32_t> primary_, filtered_, deleted_;
    // Row status by storage index, for Update; empty while every row is
    // NotModified, as after a retrieval (most reports are only read).
    std::vector<uint8_t> status_;
    // Selection by storage index; empty while no row was ever selected.
    std::vector<uint8_t> selected_;
    // The values a row had before its first change, kept until Update: only
    // changed rows have an entry.
    std::unordered_map<uint32_t, std::vector<Value>> originals_;
    void set_status(uint32_t index, RowStatus s);
    void set_selected(uint32_t index, bool select);
    long current_row_ = 0;
    int current_column_ = 0;
    std::unique_ptr<RowSource> owned_source_;
    RowSource* source_ = nullptr;
    // The last outcome; mutable since save_as records it on a const report.
    mutable Status outcome_;
    CriteriaPrompt prompt_;
    // The parsed sort keys (expression, ascending) and filter of the criteria in the definition.
    std::vector<std::pair<Expression, bool>> sort_keys_;
    Expression filter_expr_;
    // Parsed expressions of compute objects and per-row properties, by object index.
    struct ObjectExprs;
    std::vector<std::unique_ptr<ObjectExprs>> object_exprs_;
    // The design and source rows of a crosstab report; null for other styles.
    struct CrosstabState;
    std::unique_ptr<CrosstabState> crosstab_;
    std::vector<std::pair<int, Listener>> listeners_;
    int next_listener_ = 1;
    uint64_t generation_ = 1;
};

}  // namespace rt::report
