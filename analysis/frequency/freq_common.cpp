/*
 * Carries a frequency computation from typed class ranges to the printed report. Bounds are joined
 * into range items, cut back into numbers for the counting, and the counts go to a table that is
 * either saved and registered or one of K1..K100. make_result_table must run before the filling
 * and finish_result_table after it, because a saved table stays uncommitted in between. A
 * description string then takes the table and column names to the display, which retrieves the
 * rows and drops a temporary table. The database work shares one transaction, rt::tran_orcl(), so
 * an error text has to be copied before another statement can replace it.
 */
#include "analysis/frequency/freq_common.h"

#include <cctype>
#include <set>

#include "analysis/frequency/statements.h"
#include "analysis/shared.h"
#include "runtime/base/error.h"
#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/reportctl/script_print.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telva_win {

namespace {

// Temporary tables are the only ones a display may drop of its own accord.
bool is_temporary_name(const std::string& name) {
    // One to three characters may follow the K, so std::stoi below gets at most three digits and
    // cannot overflow.
    if (name.size() < 2 || name.size() > 4 || (name[0] != 'K' && name[0] != 'k')) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    // Generated names carry no leading zero: K7 passes and K07 does not. K101 gets past this line
    // and fails the upper limit.
    if (name[1] == '0') return false;
    const int n = std::stoi(name.substr(1));
    return n >= 1 && n <= 100;
}

// The name is tested even though the caller has seen save == 2, since a description could pair
// that 2 with a saved table; such a table is left alone.
void drop_temporary(const std::string& table) {
    if (is_temporary_name(table)) rt::tran_orcl().ExecuteImmediate(drop_sql(table));
}

}  // namespace

bool is_table_name(std::string_view s) {
    // The dialog offers a narrower alphabet than a pasted name may have.
    return rt::plain_sql_name(s) && s.find('$') == std::string_view::npos;
}
bool is_identifier(std::string_view s) {
    return rt::plain_sql_name(s);
}

namespace {

// Appends what an opened one-column cursor yields to the list. A read that
// fails (a damaged page, a lost connection) ends the list with the
// database's text in a box; what was read stays listed.
void fill_from(rt::db::Cursor& c, long opened, rt::ListControl* list) {
    std::string value;
    // Starting from the code of Open lets a failed Open skip the loop and reach the same message.
    // A positive code ends the list quietly; only a negative one is reported.
    long code = opened;
    while (code == 0 && (code = c.Fetch({&value})) == 0) list->AddItem(value);
    if (code < 0) {
        rt::SetPointer(rt::Pointer::Arrow);
        rt::MessageBox("Alert...", rt::tran_orcl().SQLErrText);
    }
    c.Close();
}

}  // namespace

void load_labels(const std::string& table, rt::ListControl* list) {
    // The table name travels as a bound value here, so it needs no identifier test, unlike in
    // load_years.
    rt::db::Cursor c = rt::tran_orcl().Declare(kLabelsSql);
    fill_from(c, c.Open({table}), list);
}

void load_years(const std::string& table, rt::ListControl* list) {
    const std::string name = rt::Trim(table);
    // The name becomes part of the statement's text, so it must be a plain one. Otherwise the list
    // stays as it was, without a message.
    if (!is_identifier(name)) return;
    rt::db::StagingArea sqlsa;
    sqlsa.Prepare(rt::tran_orcl(), years_sql(name));
    rt::db::DynamicCursor yr_cur(sqlsa);
    fill_from(yr_cur, yr_cur.Open(), list);
}

void load_registered(rt::ListControl* list) {
    rt::db::Cursor t_add = rt::tran_orcl().Declare(kRegisteredSql);
    fill_from(t_add, t_add.Open(), list);
}

// The label is bound, so it may hold any text. With several rows for one label the first fetched
// wins. The codes of Open and Fetch are not passed on, so callers can go only by whether the
// result is empty.
std::string lookup_column(const std::string& label) {
    rt::db::StagingArea sqlsa;
    sqlsa.Prepare(rt::tran_orcl(), kColumnOfLabelSql);
    rt::db::DynamicCursor n_cur(sqlsa);
    n_cur.Open({label});
    std::string column;
    n_cur.Fetch({&column});
    n_cur.Close();
    return column;
}

std::string range_item(const std::string& low, const std::string& high) {
    return low + "  --  " + high;
}

Bounds cut_range(const std::string& item) {
    // Positions count from 1, and 0 means not found. In "10  --  20" the dashes start at 5, so
    // Left takes two characters, "10", and Mid starts at 8, giving " 20", which is trimmed. The
    // offsets of 3 rely on the two blanks that range_item puts on either side.
    const long p = rt::Pos(item, "--");
    if (p == 0) return {rt::Trim(item), {}};
    return {rt::Trim(rt::Left(item, p - 3)), rt::Trim(rt::Mid(item, p + 3))};
}

double bound_value(const std::string& text) {
    return rt::Double(rt::Trim(text));
}

CountRange count_range(const std::string& item) {
    // "10  --  20" becomes 10, 20 and the text "10-20". The text keeps the bounds as typed, so
    // 10.0 stays "10.0" in the result table.
    const Bounds b = cut_range(item);
    return {bound_value(b.low), bound_value(b.high), b.low + "-" + b.high};
}

std::string range_too_long(const std::string& text) {
    // The 15 is written out here and must change together with kRangeTextSize. "1000.25-2000.75"
    // has exactly 15 characters and still fits.
    return "The range " + text +
           " does not fit the 15 characters of a range; nothing was computed.";
}

// The entry is passed by value but holds references, so km, k_l1 and k_l2 change in the calling
// window and last from one call to the next. km is 0 while a low bound is awaited and 1 while a
// high bound is.
void take_bound(BoundEntry s, rt::SingleLineEdit* edit, rt::ListControl* ranges,
                const std::string& not_above_text) {
    const std::string t = edit->Text();
    // Kept as the system has it: the box is cleared to a blank, not to nothing, and
    // the messages keep their capitals, tab and missing space.
    auto clear = [edit] {
        edit->Text(" ");
        edit->SetFocus();
    };
    if (t.empty() || !rt::IsNumber(t)) {
        rt::MessageBox("MESSAGE...", "THIS IS NOT NUMBER.\t");
        clear();
        // A bad high bound also discards the low bound already taken, so the pair starts again.
        s.km = 0;
        return;
    }
    ++s.km;
    if (s.km == 1) {
        s.k_l1 = t;
        clear();
        if (ranges->TotalItems() > 0) {
            // List items count from 1, so the total is also the position of the last item.
            const std::string last = ranges->Text(ranges->TotalItems());
            const double last_high = bound_value(rt::Mid(last, rt::Pos(last, "--") + 2));
            // Equality is refused too, because both ends belong to a range: after "10  --  20" a
            // low bound of 20 is turned down and 20.5 is taken. Ranges entered this way therefore
            // rise and never share a value.
            if (last_high >= bound_value(s.k_l1)) {
                rt::MessageBox("Alert...", not_above_text);
                clear();
                s.km = 0;
            }
        }
        return;
    }
    s.k_l2 = t;
    // The comparison is by number, since as texts "9" would come after "10". Equal bounds are
    // refused, and a refused pair must be typed again from the low bound.
    if (bound_value(s.k_l1) < bound_value(s.k_l2))
        ranges->AddItem(range_item(s.k_l1, s.k_l2));
    else
        rt::MessageBox("Alert...", "Range is not appropriate,give range from starting.");
    clear();
    s.km = 0;
}

namespace {

// The first of K1..K100 that no visible table or view bears, nor one of
// `taken`; empty when there is none.
std::string free_temporary_name(const std::set<std::string>& taken) {
    // The catalogue is read anew on each call, so a retry also sees tables made since the last
    // attempt.
    std::vector<std::string> names;
    rt::db::Cursor t_nam = rt::tran_orcl().Declare(kCatalogueTablesSql);
    t_nam.Open();
    std::string name;
    while (t_nam.Fetch({&name}) == 0) names.push_back(name);
    t_nam.Close();
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = "K" + std::to_string(n);
        bool used = taken.count(candidate) > 0;
        for (const std::string& t : names) used = used || t == candidate;
        if (!used) return candidate;
    }
    return {};
}

// Whether a refused CREATE TABLE says that the name was taken in the
// meantime. Each engine says so in its own way: ORA-00955; a file's "table
// K1 already exists", or its changed schema when the other user's table came
// between compiling the statement and running it; a server's clash in its
// catalogue of tables and row types (ORA-00001 on pg_type's or pg_class's
// unique index) or its 'type "k2" already exists'.
bool name_taken_meanwhile(const rt::db::Transaction& tran) {
    constexpr long kOracleNameUsed = 955, kOracleUnique = 1, kFileSchemaChanged = 17;
    // The text is lowered once, so the phrases searched for below must be in lower case.
    const std::string text = rt::Lower(tran.SQLErrText);
    auto says = [&text](const char* what) { return text.find(what) != std::string::npos; };
    if (tran.SQLDBCode == kOracleNameUsed || says("ora-00955") || says("already exists"))
        return true;
    if (tran.SQLDBCode == kFileSchemaChanged || says("schema has changed")) return true;
    return (tran.SQLDBCode == kOracleUnique || says("ora-00001")) &&
           (says("pg_type") || says("pg_class"));
}

}  // namespace

TemporaryTable create_temporary_table(const std::string& columns) {
    rt::db::Transaction& tran = rt::tran_orcl();
    std::set<std::string> taken;
    TemporaryTable t;
    // Each clash puts one more name in `taken`, so the loop ends after at most 100 tries even if
    // the catalogue never shows the other user's table. Any other refusal stops at once, leaving
    // the name set and `created` false.
    while (!(t.name = free_temporary_name(taken)).empty()) {
        tran.ExecuteImmediate(create_temporary_sql(t.name, columns));
        t.created = tran.SQLCode == 0;
        if (t.created || !name_taken_meanwhile(tran)) break;
        taken.insert(t.name);
    }
    return t;
}

std::string ask_table_name() {
    // Cleared first, so that a text left by an earlier window is not mistaken for an answer.
    rt::message().StringParm.clear();
    rt::Open("w_sample");
    return rt::message().StringParm;
}

bool register_table(const std::string& name) {
    rt::db::Transaction& tran = rt::tran_orcl();
    // Nothing is committed here: the row stands or falls with the table in keep_or_drop_saved.
    // Readers of the register have to trim the leading blank, as sample1::drop does.
    tran.ExecuteImmediate(kRegisterSql, {" " + name});
    return tran.SQLCode == 0;
}

std::string keep_or_drop_saved(const std::string& table, std::string failure) {
    rt::db::Transaction& tran = rt::tran_orcl();
    if (failure.empty()) {
        if (tran.Commit() == 0) return {};
        // Copied before the rollback and the drop, which may replace the transaction's error text.
        failure = tran.SQLErrText;
    }
    tran.Rollback();
    // The rollback takes back the rows and the register row, but on engines such as Oracle a
    // CREATE TABLE commits itself, so the table needs a drop of its own.
    tran.ExecuteImmediate(drop_sql(table));
    return failure;
}

std::string make_result_table(bool saved, const std::string& name, const std::string& create_saved,
                              const std::string& temporary_columns, const Alert& alert) {
    rt::db::Transaction& tran = rt::tran_orcl();
    if (saved) {
        if (name.empty()) {
            alert("No table name was given; nothing was computed.");
            return {};
        }
        tran.ExecuteImmediate(create_saved);
        if (tran.SQLCode != 0) {
            alert("The table " + name + " could not be created: " + tran.SQLErrText);
            return {};
        }
        if (!register_table(name)) {
            // The table already exists at this point, so a failed registration has to remove it
            // again before the alert.
            const std::string why = keep_or_drop_saved(name, tran.SQLErrText);
            alert("The table " + name + " could not be registered: " + why);
            return {};
        }
        return name;
    }
    const TemporaryTable made = create_temporary_table(temporary_columns);
    // An empty name means the pool is used up; a name without `created` means the database refused
    // the statement, and its text is still in SQLErrText.
    if (made.name.empty()) {
        alert("All temporary table names, K1 to K100, are taken; nothing was computed.");
        return {};
    }
    if (!made.created) {
        alert("The table " + made.name + " could not be created: " + tran.SQLErrText);
        return {};
    }
    tran.Commit();
    return made.name;
}

bool finish_result_table(bool saved, const std::string& table, const std::string& why,
                         const Alert& alert) {
    // The table is removed before the alert, and `why` is shown as it came, whatever the clean-up
    // itself reports.
    if (!why.empty()) {
        if (saved)
            keep_or_drop_saved(table, why);
        else
            rt::tran_orcl().ExecuteImmediate(drop_sql(table));
        alert("The ranges could not be counted: " + why);
        return false;
    }
    // The saved table and its register row are made permanent together.
    if (saved) {
        if (const std::string failed = keep_or_drop_saved(table, {}); !failed.empty()) {
            alert("The table " + table + " could not be saved: " + failed);
            return false;
        }
    }
    return true;
}

std::string one_way_description(const std::string& table, const std::string& column, int save) {
    // The gaps grow from one blank to two to three, which is how read_one_way finds the fields.
    // Changing a gap here breaks the reader.
    return "QDT_2 " + table + "  " + column + "   " + std::to_string(save);
}

std::string two_way_description(const std::string& table, const std::string& first,
                                const std::string& second, int save) {
    return "QDT_1 " + table + "  " + first + "   " + second + "    " + std::to_string(save);
}

std::optional<Described> read_one_way(const std::string& d) {
    // The first run of two or three blanks is the matching separator, as names hold no blanks.
    // "QDT_2 K1  AGE   2" gives 6, 9 and 14, hence table K1, column AGE and save 2. The tag itself
    // is not tested here.
    const long p1 = rt::Pos(d, " "), p2 = rt::Pos(d, "  "), p3 = rt::Pos(d, "   ");
    if (p1 == 0 || p2 <= p1 || p3 <= p2) return std::nullopt;
    Described r;
    r.table = rt::Mid(d, p1 + 1, p2 - p1 - 1);
    r.first = rt::Mid(d, p2 + 2, p3 - p2 - 2);
    r.save = rt::Integer(rt::Trim(rt::Mid(d, p3 + 2)));
    if (!is_identifier(r.table) || !is_identifier(r.first)) return std::nullopt;
    return r;
}

std::optional<Described> read_two_way(const std::string& d) {
    const long p1 = rt::Pos(d, " "), p2 = rt::Pos(d, "  "), p3 = rt::Pos(d, "   "),
               p4 = rt::Pos(d, "    ");
    // A missing separator gives 0, which is below the position before it, and is refused.
    if (p1 == 0 || p2 < p1 || p3 < p2 || p4 < p3) return std::nullopt;
    Described r;
    // These slices start on the separator and rely on Trim, where read_one_way steps over it.
    // "QDT_1 K1  AGE   SEX    2" cuts at 6, 9, 14 and 20. Only the column names are raised to
    // upper case.
    r.table = rt::Trim(rt::Mid(d, p1, p2 - p1));
    r.first = rt::Trim(rt::Upper(rt::Mid(d, p2, p3 - p2)));
    r.second = rt::Trim(rt::Upper(rt::Mid(d, p3, p4 - p3)));
    r.save = rt::Integer(rt::Trim(rt::Mid(d, p4)));
    if (!is_identifier(r.table) || !is_identifier(r.first) || !is_identifier(r.second))
        return std::nullopt;
    return r;
}

void show_one_way(rt::DataWindow& dw, const Described& d, const std::string& header) {
    rt::db::Transaction& tran = rt::tran_orcl();
    std::string error;
    const std::string syntax = rt::report::SyntaxFromSQL(
        tran, one_way_show_sql(d.table),
        " style(type = tabular) column(border = 5) text(border = 6) ", error);
    if (!error.empty()) {
        rt::MessageBox("SQL Error...", error);
    } else {
        std::string create_error;
        dw.Create(syntax, create_error);
        if (!create_error.empty()) rt::MessageBox("DW Error...", create_error);
    }
    dw.SetTransObject(tran);
    dw.Retrieve();
    // The layout must follow Create, since it works on the objects of the generated report.
    dw_modify(dw);
    dw.Modify("range_t.Text='" + d.first + "'");
    dw.Modify("frequency_t.Text='" + header + "'");
    // Dropped only after Retrieve has read the rows; the same description cannot be shown again
    // afterwards.
    if (d.save == 2) drop_temporary(d.table);
}

void show_two_way(rt::DataWindow& dw, const Described& d) {
    rt::db::Transaction& tran = rt::tran_orcl();
    dw.DataObject("dw_fre_calc");
    // The SELECT replaces the one in the definition just loaded, so DataObject has to come first.
    // qd_t is the name fre_calc gives the label over the value columns.
    dw.SetSQLSelect(two_way_show_sql(d.first, d.second, d.table));
    dw.Modify("fld_name_t.Text='" + d.second + "'");
    dw.Modify("qd_t.Text='" + d.first + "'");
    dw.SetTransObject(tran);
    dw.Retrieve();
    if (d.save == 2) drop_temporary(d.table);
}

void print_under_heading(rt::DataWindow& dw, const std::string& heading) {
    dw.Modify("DataWindow.Print.Margin.Top=200");
    dw.Modify("DataWindow.Print.Margin.Left=1000");
    // Heading and report share one job, heading first. The margins set above stay on the report
    // afterwards.
    const long job = rt::PrintOpen();
    rt::Print(job, 2000, heading);
    rt::PrintDataWindow(job, dw);
    rt::PrintClose(job);
}

void dw_modify(rt::DataWindow& dw) {
    // Relies on the names coming as all headings and then all columns in the same order, so
    // heading i belongs to column i + m. With no names only the scroll settings below apply.
    const std::vector<std::string> names = report_object_names(dw);
    auto name = [&](size_t k) { return names[k - 1]; };
    const size_t m = names.size() / 2;
    for (size_t i = 1; i <= m; ++i) {
        const long wh = rt::Long(dw.Describe(name(i) + ".Width"));
        const long wc = rt::Long(dw.Describe(name(i + m) + ".Width"));
        long w;
        // Both objects take the larger width, so heading and values stay aligned.
        if (wh > wc) {
            dw.Modify(name(i + m) + ".Width=" + std::to_string(wh));
            w = wh;
        } else {
            dw.Modify(name(i) + ".Width=" + std::to_string(wc));
            w = wc;
        }
        if (i < m) {
            // X is read back because the previous pass may have moved this column. At X 10 with
            // widths 300 and 200, the next pair starts at 10 + 300 + 20 = 330.
            const long x = rt::Long(dw.Describe(name(i) + ".X")) + w + 20;
            dw.Modify(name(i + 1) + ".X=" + std::to_string(x));
            dw.Modify(name(i + m + 1) + ".X=" + std::to_string(x));
        }
        std::string c = dw.Describe(name(i + m) + ".ColType");
        dw.Modify(name(i + m) + ".TabSequence = 0 ");
        // Cuts the size off the type, so "decimal(2)" compares as DECIMAL. Other types, such as
        // char(40), keep the tab sequence 0 set above.
        if (const long p = rt::Pos(c, "("); p > 0) c = rt::Left(c, p - 1);
        if (rt::Upper(c) == "DECIMAL" || rt::Upper(c) == "NUMBER")
            dw.Modify(name(i + m) + ".TabSequence =" + std::to_string(i));
    }
    dw.HScrollBar(true);
    dw.VScrollBar(true);
    dw.LiveScroll(true);
}

}  // namespace telva_win
