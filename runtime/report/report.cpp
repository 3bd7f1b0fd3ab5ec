/*
 * Holds a report's definition and rows, and carries out retrieval, editing, updating and crosstab
 * building on them. Cells sit in store_ under a storage index; primary_, filtered_ and deleted_
 * are lists of such indexes, and status_, selected_ and originals_ are keyed by them, so moving a
 * row between lists leaves its cells and marks alone. Retrieve fills the store from source_, edits
 * mark rows, and Update turns the marks into statements. For a crosstab, build_crosstab replaces
 * def_ and the rows with pivoted ones, while crosstab_ keeps what they were made from. Callers'
 * row and column numbers count from 1.
 */
#include "runtime/report/report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/crosstab.h"
#include "runtime/report/detail/sort_order.h"
#include "runtime/report/registry.h"

namespace rt::report {

// The parsed expressions of one object. object_exprs_ holds one entry for each object of def_, at
// the same index, or null for an object without any.
struct Report::ObjectExprs {
    Expression compute;                                          // Compute objects
    std::vector<std::pair<std::string, Expression>> properties;  // per-row property expressions
};

// A crosstab's design (the definition as bound, with the source columns)
// and the source rows it was built from.
struct Report::CrosstabState {
    // Used once `built` is true. Before that, def_ itself is the design, and crosstab_design()
    // returns it.
    Definition design;
    // Kept after the build, so SetCrosstab can pivot the same rows another way without a new
    // fetch.
    ColumnStore source;
    // Tells whether def_ holds the pivoted columns; the crosstab_ methods choose between def_ and
    // `design` by it.
    bool built = false;
    long value_columns = 0;
    std::vector<int> totals;    // 0-based pivoted columns of the row totals
    std::vector<std::vector<int>> headings;  // per pivoted column: its header texts, upper first
};

Report::Report() = default;
Report::~Report() = default;

// Returns -1 so that a caller can record the reason and leave in one statement. The outcome can be
// set from const methods too.
int Report::fail(StatusCode code, std::string text) const {
    outcome_ = Status{code, std::move(text)};
    return -1;
}

// ---------------------------------------------------------------------------
// Definition

void Report::notify(Change c) const {
    // Iterates over a copy, so a listener may add or remove listeners while it is being called.
    // One removed during the round is still called in that round.
    auto copy = listeners_;
    for (auto& [id, l] : copy) l(c);
}

// Returns the id stored with the listener and only then advances the counter, so ids are not
// reused after a removal.
int Report::add_listener(Listener l) {
    listeners_.emplace_back(next_listener_, std::move(l));
    return next_listener_++;
}

// An id that isn't registered removes nothing.
void Report::remove_listener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const auto& p) { return p.first == id; }),
                     listeners_.end());
}

// Shapes the new store by the columns of def_, so def_ must already hold the definition the rows
// are for. The lists and marks are emptied with it because they refer to storage indexes of the
// old store.
void Report::clear_rows() {
    std::vector<ColumnKind> kinds;
    for (const auto& c : def_.columns) kinds.push_back(column_kind(c.type));
    store_ = ColumnStore(std::move(kinds));
    primary_.clear();
    filtered_.clear();
    deleted_.clear();
    status_.clear();
    selected_.clear();
    originals_.clear();
    current_row_ = 0;
    ++generation_;
}

// Must run after each change to def_'s objects, and with def_ in place, since the expressions are
// parsed against this report. The result is index-aligned with def_.objects, so objects without
// expressions get a null entry instead of being skipped.
void Report::prepare_object_expressions() {
    object_exprs_.clear();
    object_exprs_.reserve(def_.objects.size());
    for (const auto& o : def_.objects) {
        // Most objects (every text and column of a wide crosstab) have none.
        if (o.kind != ObjectKind::Compute && o.property_expressions.empty()) {
            object_exprs_.push_back(nullptr);
            continue;
        }
        auto e = std::make_unique<ObjectExprs>();
        std::string err;
        // A definition's own expression that does not parse shows an empty
        // field rather than refusing the whole report.
        if (o.kind == ObjectKind::Compute) e->compute.parse(o.expression, this, err);
        for (const auto& [prop, text] : o.property_expressions) {
            Expression x;
            // An expression that doesn't parse is left out, so object_property falls back to the
            // plain value of that property.
            if (x.parse(text, this, err)) e->properties.emplace_back(prop, std::move(x));
        }
        object_exprs_.push_back(std::move(e));
    }
}

void Report::set_definition(Definition def) {
    def_ = std::move(def);
    has_definition_ = true;
    // After def_ is assigned, because the store takes its column kinds from it.
    clear_rows();
    sort_keys_.clear();
    filter_expr_ = Expression();
    // Criteria stored in a definition are re-parsed; one that no longer fits is dropped.
    // A crosstab's criteria name its pivoted columns: they are parsed once it is built.
    crosstab_.reset();
    if (def_.style == Style::Crosstab) {
        crosstab_ = std::make_unique<CrosstabState>();
    } else {
        // The criteria are copied and the fields cleared before SetSort and SetFilter are called,
        // so the fields don't go on showing a criterion that was refused.
        std::string saved_sort = def_.source.sort, saved_filter = def_.source.filter;
        def_.source.sort.clear();
        def_.source.filter.clear();
        if (!saved_sort.empty()) SetSort(saved_sort);
        if (!saved_filter.empty()) SetFilter(saved_filter);
    }
    prepare_object_expressions();
    current_column_ = 0;
    int best = 0;
    // The current column becomes that of the column object with the lowest positive tab sequence.
    // With sequences 0, 20 and 10 the third is taken; of two equal ones the first wins. Without a
    // positive one the current column is 0, meaning none.
    for (const auto& o : def_.objects)
        if (o.kind == ObjectKind::Column && o.tab_sequence > 0 &&
            (best == 0 || o.tab_sequence < best)) {
            best = o.tab_sequence;
            current_column_ = def_.column_index(o.column) + 1;
        }
    notify(Change::Definition);
}

int Report::Create(const std::string& syntax, std::string& error) {
    // Parsed into a local definition, so a text that fails halfway never touches def_.
    Definition d;
    std::string err;
    if (syntax.empty()) {
        err = "Line 1 Column 1: no report definition";
    } else if (parse_definition(syntax, d, err)) {
        set_definition(std::move(d));
        // The report no longer comes from a stored definition, so the name bound earlier is
        // dropped.
        data_object_.clear();
        // Comes after set_definition, so the outcome is that of the whole call and not of a
        // criterion tried inside it.
        succeed();
        error.clear();
        return 1;
    }
    // A refused text changes nothing: the windows go on binding and
    // retrieving the report they had.
    fail(StatusCode::BadDefinition, std::move(err));
    error = outcome_.text;
    return -1;
}

// Unlike Create, a failure empties the report: definition, crosstab and rows all go. The name is
// kept even then, as it is stored before the lookup.
int Report::SetDataObject(const std::string& name) {
    data_object_ = name;
    auto text = find_definition(name);
    Definition d;
    std::string err;
    if (text && parse_definition(*text, d, err)) {
        set_definition(std::move(d));
        succeed();
        return 1;
    }
    // An unknown name (" " included) is the windows' way of emptying the
    // control, so it carries no text.
    if (text)
        fail(StatusCode::BadDefinition, std::move(err));
    else
        fail(StatusCode::NoDefinition, {});
    // def_ is emptied before clear_rows, which then makes a store without columns.
    def_ = Definition();
    has_definition_ = false;
    crosstab_.reset();
    clear_rows();
    object_exprs_.clear();
    notify(Change::Definition);
    return -1;
}

std::string Report::syntax() const {
    return has_definition_ ? write_definition(def_) : std::string();
}

int Report::SetSQLSelect(const std::string& select) {
    // A blank statement is refused, and the one in the definition stays.
    if (!has_definition_ || Trim(select).empty()) return -1;
    def_.source.select = select;
    return 1;
}

// ---------------------------------------------------------------------------
// Database

int Report::SetTransObject(rt::db::Transaction* tr) {
    // A null transaction detaches the report and counts as a failure; Retrieve and Update then
    // refuse with NoTransaction.
    if (!tr) {
        owned_source_.reset();
        source_ = nullptr;
        return -1;
    }
    owned_source_ = transaction_source(*tr);
    // source_ is the pointer used for all database work; owned_source_ merely keeps this one
    // alive.
    source_ = owned_source_.get();
    return 1;
}

void Report::set_row_source(RowSource* source) {
    // Drops a source made by SetTransObject. The one passed in is not owned, so it must live as
    // long as the report uses it.
    owned_source_.reset();
    source_ = source;
}

namespace {

// Replaces the :name markers of the retrieval arguments by ? and lists the
// values in marker order, so one argument may be used several times. Quoted
// texts and identifiers are left alone.
std::string bind_arguments(const std::string& select, const std::vector<Argument>& defs,
                           const std::vector<Value>& args, std::vector<Value>& binds) {
    // Without declared arguments the statement goes out unchanged and the values are bound in the
    // order given.
    if (defs.empty()) {
        binds = args;
        return select;
    }
    std::string out;
    for (size_t i = 0; i < select.size();) {
        char c = select[i];
        // Copies a quoted piece whole. A doubled quote inside works without special care: 'it''s'
        // is read as two pieces, 'it' and 's', each copied as it is. An unclosed quote takes the
        // rest of the text.
        if (c == '\'' || c == '"') {
            size_t j = select.find(c, i + 1);
            j = j == std::string::npos ? select.size() : j + 1;
            out.append(select, i, j - i);
            i = j;
            continue;
        }
        // A colon counts as a marker only when a letter or underscore follows, so the one in 10:30
        // is copied as plain text.
        if (c == ':' && i + 1 < select.size() &&
            (std::isalpha(static_cast<unsigned char>(select[i + 1])) || select[i + 1] == '_')) {
            size_t j = i + 1;
            while (j < select.size() &&
                   (std::isalnum(static_cast<unsigned char>(select[j])) || select[j] == '_'))
                ++j;
            std::string name = select.substr(i + 1, j - i - 1);
            for (size_t a = 0; a < defs.size(); ++a)
                if (rt::same_name(defs[a].name, name)) {
                    // With arguments a and b, "x = :a or y = :b or z = :a" becomes three ? marks
                    // with the values of a, b, a. A declared argument for which no value was
                    // passed gets an empty Value, so the marks and the values stay equal in
                    // number.
                    binds.push_back(a < args.size() ? args[a] : Value());
                    out += '?';
                    i = j;
                    goto next;
                }
            // A name that is not a declared argument stays in the statement, colon included.
            out.append(select, i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    next:;
    }
    return out;
}

}  // namespace

long Report::Retrieve(const std::vector<Value>& args) {
    succeed();
    if (!has_definition_) return fail(StatusCode::NoDefinition, "The report has no definition.");
    if (!source_) return fail(StatusCode::NoTransaction, "The report has no transaction.");
    // A crosstab fetches its source rows into its design's columns.
    if (crosstab_) back_to_crosstab_design();
    // Must come after the crosstab has its design back, as the store is shaped by the columns of
    // def_. The old rows are gone from here on, even if the fetch fails.
    clear_rows();
    std::vector<Value> binds;
    std::string sql = bind_arguments(def_.source.select, def_.source.arguments, args, binds);
    const int ncols = static_cast<int>(def_.columns.size());
    std::string err;
    // A crosstab's source rows stay for re-arranging: they are kept compact.
    ColumnStore::Appender out(store_, crosstab_ != nullptr);
    bool ok = source_->fetch(
        sql, binds,
        [&](const RowCells& cells) {
            // Starts the row before its cells are put; cells are matched to columns by position,
            // so the select list must follow the order of def_.columns.
            out.next_row();
            for (int c = 0; c < ncols; ++c) {
                switch (cells.kind(c)) {
                    case ValueKind::Integer:
                        out.put_int(c, cells.integer(c));
                        break;
                    case ValueKind::Real:
                        out.put_real(c, cells.real(c));
                        break;
                    case ValueKind::Text:
                        out.put_text(c, cells.text(c));
                        break;
                    default:
                        break;  // null: a new row's cells are null already
                }
            }
            return true;
        },
        err);
    if (!ok) {
        // Removes the rows that arrived before the error, so a failed retrieval leaves an empty
        // report and not part of a result.
        clear_rows();
        fail(StatusCode::Database, std::move(err));
        notify(Change::Rows);
        return -1;
    }
    if (crosstab_) {
        store_.compact();
        // The design and the source rows are set aside before the build, which reads both from
        // crosstab_ and replaces def_ and store_.
        crosstab_->design = def_;
        crosstab_->source = std::move(store_);
        // store_ has just been moved from, so it gets a fresh one; a failing build then leaves an
        // empty report.
        clear_rows();
        if (build_crosstab() < 0) {
            notify(Change::Rows);
            return -1;
        }
        return RowCount();
    }
    uint32_t n = store_.row_count();
    primary_.resize(n);
    // At first row n is storage index n - 1; filtering and sorting below rearrange the lists.
    for (uint32_t i = 0; i < n; ++i) primary_[i] = i;
    ++generation_;
    if (!filter_expr_.empty()) Filter();
    if (!sort_keys_.empty()) Sort();
    current_row_ = RowCount() > 0 ? 1 : 0;
    notify(Change::Rows);
    // Counts the rows left after the filter: ten fetched rows of which four pass give 4.
    return RowCount();
}

// A crosstab drops its pivoted columns and source rows and holds its design
// again, as before its first retrieval.
void Report::back_to_crosstab_design() {
    // Must come before `built` is cleared: crosstab_design() carries the current properties over
    // to the design only while the crosstab counts as built, and returns def_ as it is otherwise.
    def_ = crosstab_design();
    crosstab_->built = false;
    crosstab_->source.clear();
    // The parsed criteria refer to pivoted columns that are gone now. Their texts remain in
    // def_.source and are applied again by the next build.
    sort_keys_.clear();
    filter_expr_ = Expression();
    prepare_object_expressions();
}

int Report::Reset() {
    // Done before clear_rows, so the empty store gets the design's columns. A crosstab that isn't
    // built shows its design already.
    if (crosstab_built()) {
        // The source rows go too: the crosstab shows its design again.
        back_to_crosstab_design();
        notify(Change::Definition);
    }
    clear_rows();
    notify(Change::Rows);
    return 1;
}

// Sends deletes first, then inserts and updates, one statement per row. Marks are reset after the
// last statement has succeeded; a failure returns at once with the marks as they were. Committing
// or rolling back is left to the caller.
int Report::Update() {
    succeed();
    if (!has_definition_ || def_.source.update_table.empty())
        return fail(StatusCode::NoDefinition, "The report has no update table.");
    if (!source_) return fail(StatusCode::NoTransaction, "The report has no transaction.");
    // Names go into the statement text; only plain identifiers are accepted.
    const std::string& table = def_.source.update_table;
    if (!rt::plain_sql_name(table))
        return fail(StatusCode::BadName, "Update table name is not valid: " + table);
    std::vector<std::string> dbcols;
    for (const auto& c : def_.columns) {
        // The column's own name stands in for a missing database name, and a table prefix is cut
        // off: "orders.id" gives id.
        std::string n = c.dbname.empty() ? c.name : c.dbname;
        if (auto dot = n.rfind('.'); dot != std::string::npos) n = n.substr(dot + 1);
        if (!rt::plain_sql_name(n))
            return fail(StatusCode::BadName, "Column name is not valid: " + n);
        dbcols.push_back(n);
    }
    // The key columns identify a row; if none is marked as key, all updatable columns together do.
    std::vector<size_t> keys;
    for (size_t c = 0; c < def_.columns.size(); ++c)
        if (def_.columns[c].key) keys.push_back(c);
    if (keys.empty())
        for (size_t c = 0; c < def_.columns.size(); ++c)
            if (def_.columns[c].updatable) keys.push_back(c);

    // Uses the values the row had before it was edited, because a changed key must still find the
    // row under its old one. A null is tested with IS NULL, since "= ?" with a null matches no row
    // in SQL, and so adds no bind.
    auto where = [&](const std::vector<Value>& orig, std::vector<Value>& binds) {
        std::string w;
        for (size_t k : keys) {
            if (!w.empty()) w += " AND ";
            if (orig[k].is_null()) {
                w += dbcols[k] + " IS NULL";
            } else {
                w += dbcols[k] + " = ?";
                binds.push_back(orig[k]);
            }
        }
        return w;
    };
    auto row_values = [&](uint32_t idx) {
        std::vector<Value> v;
        for (size_t c = 0; c < def_.columns.size(); ++c) v.push_back(store_.get(idx, c));
        return v;
    };

    std::string err;
    for (uint32_t idx : deleted_) {
        auto st = status_of_storage(idx);
        // A row inserted and deleted since the last update was not in the table, so there is
        // nothing to delete.
        if (st == RowStatus::New || st == RowStatus::NewModified) continue;
        std::vector<Value> binds;
        auto it = originals_.find(idx);
        // An unedited row has no saved originals; its current cells are the original ones.
        const auto orig = it != originals_.end() ? it->second : row_values(idx);
        std::string sql = "DELETE FROM " + table + " WHERE " + where(orig, binds);
        if (!source_->execute(sql, binds, err)) return fail(StatusCode::Database, std::move(err));
    }
    std::vector<uint32_t> live = primary_;
    // Rows hidden by the filter may hold edits as well, so they are updated along with the visible
    // ones.
    live.insert(live.end(), filtered_.begin(), filtered_.end());
    for (uint32_t idx : live) {
        auto st = status_of_storage(idx);
        std::vector<Value> binds;
        std::string sql;
        if (st == RowStatus::NewModified) {
            std::string cols, marks;
            for (size_t c = 0; c < def_.columns.size(); ++c) {
                // Null cells are left out of an insert, so the table's own defaults apply to those
                // columns. A row with nothing left to insert sends no statement.
                if (!def_.columns[c].updatable || store_.is_null(idx, c)) continue;
                if (!cols.empty()) {
                    cols += ", ";
                    marks += ", ";
                }
                cols += dbcols[c];
                marks += "?";
                binds.push_back(store_.get(idx, c));
            }
            if (cols.empty()) continue;
            sql = "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
        } else if (st == RowStatus::DataModified) {
            // Present for each row marked DataModified, because mark_modified stores the originals
            // together with that mark.
            const auto& orig = originals_.at(idx);
            std::string set;
            for (size_t c = 0; c < def_.columns.size(); ++c) {
                Value now = store_.get(idx, c);
                // Only cells that really differ are written. A cell changed from 5 to 6 and back
                // to 5 drops out, and a row left without changes sends nothing.
                if (!def_.columns[c].updatable || now == orig[c]) continue;
                if (!set.empty()) set += ", ";
                set += dbcols[c] + " = ?";
                binds.push_back(now);
            }
            if (set.empty()) continue;
            // The SET values are bound above before where() adds its own, which matches the order
            // of the ? marks in the text.
            sql = "UPDATE " + table + " SET " + set + " WHERE " + where(orig, binds);
        } else {
            continue;
        }
        if (!source_->execute(sql, binds, err)) return fail(StatusCode::Database, std::move(err));
    }
    for (uint32_t idx : live) {
        set_status(idx, RowStatus::NotModified);
        // The stored values are now the reference; the next edit takes a new copy of the
        // originals.
        originals_.erase(idx);
    }
    deleted_.clear();
    notify(Change::Data);
    return 1;
}

// ---------------------------------------------------------------------------
// Rows

int Report::column_number(const std::string& name) const {
    std::string n = Trim(name);
    if (!n.empty() && n[0] == '#') {
        if (!IsNumber(n.substr(1))) return 0;
        int c = static_cast<int>(Long(n.substr(1)));
        return valid_col(c) ? c : 0;
    }
    return def_.column_index(n) + 1;
}

// A bad row or column gives an empty Value, and the typed getters convert that instead of failing.
Value Report::GetItem(long row, int col) const {
    if (!valid_row(row) || !valid_col(col)) return Value();
    return store_.get(primary_[row - 1], col - 1);
}

Value Report::GetItem(long row, const std::string& col) const {
    return GetItem(row, column_number(col));
}

std::string Report::GetItemString(long row, int col) const {
    return GetItem(row, col).to_string();
}
std::string Report::GetItemString(long row, const std::string& col) const {
    return GetItemString(row, column_number(col));
}
double Report::GetItemNumber(long row, int col) const {
    return GetItem(row, col).to_double();
}
double Report::GetItemNumber(long row, const std::string& col) const {
    return GetItemNumber(row, column_number(col));
}
DateTime Report::GetItemDate(long row, int col) const {
    return GetItem(row, col).to_date();
}
DateTime Report::GetItemDate(long row, const std::string& col) const {
    return GetItemDate(row, column_number(col));
}

void Report::set_status(uint32_t idx, RowStatus s) {
    // status_ stays empty until a row needs a mark, and indexes beyond its end count as
    // NotModified. It grows to the store's full row count, so a new row must be in the store
    // before it is marked.
    if (idx >= status_.size()) {
        if (s == RowStatus::NotModified) return;
        status_.resize(store_.row_count(), static_cast<uint8_t>(RowStatus::NotModified));
    }
    status_[idx] = static_cast<uint8_t>(s);
}

void Report::set_selected(uint32_t idx, bool select) {
    // Grows on demand in the same way as status_; clearing the mark of a row beyond the end needs
    // no space.
    if (idx >= selected_.size()) {
        if (!select) return;
        selected_.resize(store_.row_count(), 0);
    }
    selected_[idx] = select;
}

void Report::mark_modified(uint32_t idx, size_t) {
    auto st = status_of_storage(idx);
    // The originals are copied at the first edit only. Later edits find DataModified and leave the
    // copy alone, so it keeps the values from before all the edits.
    if (st == RowStatus::NotModified) {
        std::vector<Value> o;
        o.reserve(def_.columns.size());
        for (size_t c = 0; c < def_.columns.size(); ++c) o.push_back(store_.get(idx, c));
        originals_[idx] = std::move(o);
        set_status(idx, RowStatus::DataModified);
    } else if (st == RowStatus::New) {
        set_status(idx, RowStatus::NewModified);
    }
}

int Report::SetItem(long row, int col, const Value& v) {
    if (!valid_row(row) || !valid_col(col)) return -1;
    uint32_t idx = primary_[row - 1];
    // Has to come before the cell is set; otherwise the saved originals would already contain the
    // new value.
    mark_modified(idx, col - 1);
    store_.set(idx, col - 1, v);
    ++generation_;
    notify(Change::Data);
    return 1;
}

int Report::SetItem(long row, const std::string& col, const Value& v) {
    return SetItem(row, column_number(col), v);
}

long Report::InsertRow(long row) {
    // 0 means after the last row; a positive number means before that row, which must exist.
    if (!has_definition_ || row < 0 || row > RowCount()) return -1;
    uint32_t idx = store_.append_row();
    set_status(idx, RowStatus::New);
    long at = row == 0 ? RowCount() + 1 : row;
    primary_.insert(primary_.begin() + (at - 1), idx);
    // Keeps the same row current when the new one goes in above it: with row 2 current, an insert
    // at 2 makes row 3 current. If no row was current, the new one becomes it.
    if (current_row_ >= at) ++current_row_;
    if (current_row_ == 0) current_row_ = at;
    ++generation_;
    notify(Change::Rows);
    return at;
}

int Report::DeleteRow(long row) {
    // 0 stands for the current row; with no current row it stays 0 and is refused.
    if (row == 0) row = current_row_;
    if (!valid_row(row)) return -1;
    // The cells stay in the store, because Update needs them to find the row in the table.
    deleted_.push_back(primary_[row - 1]);
    primary_.erase(primary_.begin() + (row - 1));
    // Deleting the third of three rows while it is current makes row 2 current; deleting the last
    // remaining row leaves 0.
    if (current_row_ > RowCount()) current_row_ = RowCount();
    ++generation_;
    notify(Change::Rows);
    return 1;
}

RowStatus Report::status_of_storage(uint32_t idx) const {
    return idx < status_.size() ? static_cast<RowStatus>(status_[idx]) : RowStatus::NotModified;
}

RowStatus Report::GetItemStatus(long row) const {
    // An invalid row also answers NotModified, so the answer doesn't prove that the row exists.
    if (!valid_row(row)) return RowStatus::NotModified;
    return status_of_storage(primary_[row - 1]);
}

bool Report::IsRowNew(long row) const {
    RowStatus s = GetItemStatus(row);
    return valid_row(row) && (s == RowStatus::New || s == RowStatus::NewModified);
}

// ---------------------------------------------------------------------------
// Current row, column, selection

int Report::SetRow(long row) {
    if (!valid_row(row)) return -1;
    current_row_ = row;
    notify(Change::CurrentRow);
    return 1;
}

std::string Report::GetColumnName() const {
    return valid_col(current_column_) ? def_.columns[current_column_ - 1].name : std::string();
}

int Report::SetColumn(int col) {
    if (!valid_col(col)) return -1;
    current_column_ = col;
    notify(Change::CurrentRow);
    return 1;
}

int Report::SetColumn(const std::string& col) {
    return SetColumn(column_number(col));
}

int Report::SelectRow(long row, bool select) {
    if (row == 0) {
        // Row 0 covers all rows in primary_; rows hidden by the filter keep the mark they had.
        for (uint32_t idx : primary_) set_selected(idx, select);
    } else {
        if (!valid_row(row)) return -1;
        set_selected(primary_[row - 1], select);
    }
    notify(Change::Selection);
    return 1;
}

bool Report::IsSelected(long row) const {
    if (!valid_row(row)) return false;
    const uint32_t idx = primary_[row - 1];
    // selected_ may be shorter than the store, and rows beyond its end are not selected.
    return idx < selected_.size() && selected_[idx];
}

long Report::GetSelectedRow(long after) const {
    if (selected_.empty()) return 0;
    // Starts after the given row, so passing each answer back in walks through the selection until
    // 0 comes. A negative start counts as 0.
    for (long r = std::max(after, 0L) + 1; r <= RowCount(); ++r)
        if (IsSelected(r)) return r;
    return 0;
}

// ---------------------------------------------------------------------------
// Evaluation

std::string Report::object_text(int oi, long row, int page, int page_count) const {
    if (oi < 0 || oi >= static_cast<int>(def_.objects.size())) return {};
    const ReportObject& o = def_.objects[oi];
    switch (o.kind) {
        case ObjectKind::Text:
            return o.text;
        case ObjectKind::Column: {
            int c = def_.column_index(o.column);
            if (c < 0) return {};
            Value v = GetItem(row, c + 1);
            // The first entry whose value equals the cell's text decides, so of two entries with
            // the same value the later one isn't shown. A null, or a value missing from the table,
            // goes through the format instead.
            if (!o.code_table.empty() && !v.is_null()) {
                std::string key = v.to_string();
                for (const auto& [value, shown] : o.code_table)
                    if (value == key) return shown;
            }
            return format_value(v, o.format);
        }
        case ObjectKind::Compute: {
            if (oi >= static_cast<int>(object_exprs_.size()) || !object_exprs_[oi]) return {};
            EvalContext ctx{this, row, page, page_count};
            return format_value(object_exprs_[oi]->compute.evaluate(ctx), o.format);
        }
        default:
            return {};
    }
}

// A per-row expression wins over the plain value, and is evaluated as if on page 1 of 1. The names
// are the keys under which Modify stores expressions, so a line's pen colour is asked for as
// "color". Unknown names give an empty Value.
Value Report::object_property(int oi, const std::string& property, long row) const {
    if (oi < 0 || oi >= static_cast<int>(def_.objects.size())) return Value();
    if (oi < static_cast<int>(object_exprs_.size()) && object_exprs_[oi])
        for (const auto& [p, e] : object_exprs_[oi]->properties)
            if (p == property) return e.evaluate(EvalContext{this, row, 1, 1});
    const ReportObject& o = def_.objects[oi];
    if (property == "border") return Value(o.border);
    if (property == "color") return Value(static_cast<long long>(o.color));
    if (property == "background.color") return Value(static_cast<long long>(o.background_color));
    if (property == "protect") return Value(o.protect ? 1 : 0);
    if (property == "visible") return Value(o.visible ? 1 : 0);
    if (property == "font.weight") return Value(o.font.weight);
    return Value();
}

// Parses the text on each call. On a parse error the result is an empty Value, so a caller that
// must tell it from an empty result has to pass `error`, which is cleared on success.
Value Report::evaluate(const std::string& expression, long row, std::string* error) const {
    Expression e;
    std::string err;
    if (!e.parse(expression, this, err)) {
        if (error) *error = err;
        return Value();
    }
    if (error) error->clear();
    return e.evaluate(EvalContext{this, row, 1, 1});
}

// `primary` and `filtered` are indexes into `store`, and the store's columns must match those of
// `def`. A crosstab takes the store as its source rows and ignores both lists, since the build
// makes its own.
void Report::load(Definition def, ColumnStore store, std::vector<uint32_t> primary,
                  std::vector<uint32_t> filtered) {
    // Runs first because it clears the rows; the ones passed in would be lost if they were put in
    // place earlier.
    set_definition(std::move(def));
    if (crosstab_) {
        store.compact();
        crosstab_->design = def_;
        crosstab_->source = std::move(store);
        if (build_crosstab() < 0) notify(Change::Rows);
        return;
    }
    store_ = std::move(store);
    primary_ = std::move(primary);
    filtered_ = std::move(filtered);
    status_.clear();
    selected_.clear();
    originals_.clear();
    current_row_ = RowCount() > 0 ? 1 : 0;
    ++generation_;
    notify(Change::Rows);
}

// ---------------------------------------------------------------------------
// Crosstab

// Builds the pivoted definition and rows from the design and source rows in
// crosstab_, then applies the design's sort and filter to them. Before it
// changes anything it may fail (-1, last_error()), leaving the report as it was.
long Report::build_crosstab() {
    CrosstabResult res;
    std::string err;
    // The result is built aside in `res`, and everything before the first assignment to def_ can
    // still fail without harm. SetCrosstab relies on this to go back.
    if (!cross_tabulate(crosstab_->design, crosstab_->source, res, err))
        return fail(StatusCode::BadCrosstab, std::move(err));
    const std::string sort = crosstab_->design.source.sort;
    const std::string filter = crosstab_->design.source.filter;
    def_ = std::move(res.definition);
    // Cleared so that each criterion is set again below through SetSort and SetFilter, now against
    // the pivoted columns.
    def_.source.sort.clear();
    def_.source.filter.clear();
    store_ = std::move(res.rows);
    const uint32_t n = store_.row_count();
    primary_.resize(n);
    for (uint32_t i = 0; i < n; ++i) primary_[i] = i;
    filtered_.clear();
    deleted_.clear();
    status_.clear();
    selected_.clear();
    originals_.clear();
    crosstab_->built = true;
    crosstab_->value_columns = res.value_columns;
    crosstab_->totals = std::move(res.total_columns);
    crosstab_->headings = std::move(res.headings);
    sort_keys_.clear();
    filter_expr_ = Expression();
    // Needs the pivoted def_ in place, and runs before the criteria are applied.
    prepare_object_expressions();
    ++generation_;
    // Criteria that no longer fit the pivoted columns are dropped.
    if (!sort.empty()) SetSort(sort);
    if (!filter.empty()) SetFilter(filter);
    if (!filter_expr_.empty()) Filter();
    if (!sort_keys_.empty()) Sort();
    current_row_ = RowCount() > 0 ? 1 : 0;
    // The pivoted report may have fewer columns than the one before; a current column beyond the
    // last is dropped to 0.
    if (!valid_col(current_column_)) current_column_ = 0;
    // After the criteria, so one that was dropped doesn't leave its error as the outcome of a good
    // build.
    succeed();
    // Both changes are announced when all members agree again; the definition goes first, so a
    // listener learns of the new columns before the new rows.
    notify(Change::Definition);
    notify(Change::Rows);
    return RowCount();
}

bool Report::crosstab_built() const {
    return crosstab_ && crosstab_->built;
}

std::vector<std::string> Report::crosstab_sources() const {
    std::vector<std::string> out;
    if (!crosstab_) return out;
    // These are the columns the crosstab can be arranged from, not the pivoted ones that def_
    // holds after a build.
    const Definition& d = crosstab_->built ? crosstab_->design : def_;
    for (const auto& c : d.columns) out.push_back(c.name);
    return out;
}

long Report::crosstab_value_columns() const {
    return crosstab_built() ? crosstab_->value_columns : 0;
}

// `n` counts the row totals from 1, while `totals` holds column indexes from 0. With totals {4,
// 5}, n = 2 reads store column 5, which GetItem calls column 6.
Value Report::crosstab_sum(long row, int n) const {
    if (!crosstab_built() || !valid_row(row) || n < 1 ||
        n > static_cast<int>(crosstab_->totals.size()))
        return Value();
    return store_.get(primary_[row - 1], crosstab_->totals[n - 1]);
}

std::string Report::crosstab_heading(int col) const {
    if (!crosstab_built() || !valid_col(col)) return {};
    // Modify changes objects in place; none is added or removed.
    const std::vector<int>& texts = crosstab_->headings[col - 1];
    // Columns without heading texts fall back to their own name.
    if (texts.empty()) return def_.columns[col - 1].name;
    if (texts.size() == 1)
        return texts[0] < static_cast<int>(def_.objects.size()) ? def_.objects[texts[0]].text
                                                                : def_.columns[col - 1].name;
    // Several levels are joined from the upper one down with a blank between them: "2023" and " Q1
    // " give "2023 Q1". Blank parts add nothing, not even a blank. A single heading is returned
    // above untrimmed.
    std::string out;
    for (int oi : texts) {
        if (oi < 0 || oi >= static_cast<int>(def_.objects.size())) continue;
        const std::string part = Trim(def_.objects[oi].text);
        if (!part.empty()) out += (out.empty() ? "" : " ") + part;
    }
    return out;
}

Definition Report::crosstab_design() const {
    // Before the first build def_ is still the design.
    if (!crosstab_built()) return def_;
    // The design's objects take the report's current properties (a text set
    // by Modify after the retrieval stays), but keep their own place, their
    // "@column" headings and what they show.
    Definition d = crosstab_->design;
    // The source block comes from def_ with its current sort and filter, but the update table
    // stays that of the design.
    const std::string update_table = d.source.update_table;
    d.source = def_.source;
    d.source.update_table = update_table;
    d.units = def_.units;
    d.color = def_.color;
    d.print = def_.print;
    d.header = def_.header;
    d.detail = def_.detail;
    d.summary = def_.summary;
    d.footer = def_.footer;
    d.crosstab = def_.crosstab;
    for (ReportObject& o : d.objects) {
        int i = def_.object_index(o.name);
        // An object of the design with no counterpart of the same name in the pivoted report keeps
        // its design properties.
        if (i < 0) continue;
        ReportObject p = def_.objects[i];
        p.x = o.x;
        p.x2 = o.x2;
        p.width = o.width;
        // A heading starting with "@" names a column whose value it shows. The pivoted object
        // holds the finished text, which would fix the heading at one value if it were copied
        // back.
        if (!o.text.empty() && o.text[0] == '@') p.text = o.text;
        p.column = o.column;
        p.expression = o.expression;
        o = std::move(p);
    }
    return d;
}

const ColumnStore* Report::crosstab_source_rows() const {
    // Points into the crosstab's state: the next Retrieve or Reset empties the rows behind it, and
    // a new definition destroys them.
    return crosstab_built() ? &crosstab_->source : nullptr;
}

int Report::SetCrosstab(const CrosstabDef& crosstab) {
    succeed();
    if (!crosstab_built())
        return fail(StatusCode::NoDefinition, "The crosstab has no retrieved rows to re-arrange.");
    Definition design = crosstab_design();
    CrosstabDef ct = crosstab;
    // An empty source list means "as before". It is filled in before the comparison, so it doesn't
    // count as a change by itself.
    if (ct.sources.empty()) ct.sources = design.crosstab.sources;
    // With an equal arrangement the layout is kept and the rows are simply pivoted again from the
    // current design.
    if (!(ct == design.crosstab)) {
        std::string err = check_crosstab(ct, design.columns);
        if (!err.empty()) return fail(StatusCode::BadCrosstab, std::move(err));
        // Other columns, rows or values: the layout is made anew in the
        // design's sizes.
        CrosstabLayout layout = layout_of(design);
        // `layout` has to be taken before this, while the design still describes the old
        // arrangement whose sizes are to be kept.
        design.crosstab = std::move(ct);
        lay_out_crosstab(design, layout);
    }
    // build_crosstab reads its design from crosstab_, so the new one is put in first and the old
    // one held back. If the build fails, the old design returns and the report shows what it did
    // before.
    Definition previous = std::move(crosstab_->design);
    crosstab_->design = std::move(design);
    if (build_crosstab() < 0) {
        crosstab_->design = std::move(previous);
        return -1;
    }
    return 1;
}

}  // namespace rt::report
