// The stored crosstab reports of the pivot library, registered by name: a
// pivot definition names one of them as data. Each cross-tabulates one value
// by academic year (years across, one code down, row and column totals) over
// one table, or over the school master joined with one data table; every
// retrieved column stays a source column of the crosstab dialog.
#include <string>
#include <vector>

#include "runtime/report/crosstab.h"
#include "runtime/report/registry.h"

namespace telv_pvt {

namespace {

using rt::report::ColumnDef;
using rt::report::CrosstabDef;
using Names = std::vector<std::string>;

// Splits at blanks and keeps the order. Runs of blanks yield no empty names, so "a  b" gives a and
// b, and an empty text gives an empty list.
Names split(const char* words) {
    Names out;
    std::string w;
    // The loop has no end test of its own: the terminating zero is first treated like a blank,
    // which stores the last word, and only then ends the loop.
    for (const char* p = words;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (!*p) break;
        } else {
            w += *p;
        }
    }
    return out;
}

// c1<mid>b c1<mid>g ... c8<mid>b c8<mid>g: a count per class and sex.
Names by_class(const std::string& mid) {
    Names out;
    // The class is the outer loop and the sex the inner one. An empty mid gives c1b, c1g, c2b and
    // so on to c8g; "_new_" gives c1_new_b first. There are 16 names in either case.
    for (int k = 1; k <= 8; ++k)
        for (const char* sex : {"b", "g"}) out.push_back("c" + std::to_string(k) + mid + sex);
    return out;
}

// <prefix><kind>_<category><sex> for the four incentives and four categories.
Names incentives(const std::string& prefix) {
    // Gives 4 x 4 x 2 = 32 names, with the sex changing fastest. The prefix "up" starts with
    // uptext_ac's neighbours uptext_ab and uptext_ag, and ends with upattend_ob and upattend_og.
    Names out;
    for (const char* kind : {"text", "station", "uniform", "attend"})
        for (const char* cat : {"a", "c", "t", "o"})
            for (const char* sex : {"b", "g"}) out.push_back(prefix + kind + "_" + cat + sex);
    return out;
}

// Counts from 1 to n inclusive: "dv" with 20 gives dv1 to dv20, and an n of 0 gives no names.
Names numbered(const std::string& prefix, int n) {
    Names out;
    for (int k = 1; k <= n; ++k) out.push_back(prefix + std::to_string(k));
    return out;
}

// Joins two lists, the left one first. The left list is taken by value, so the caller's own list
// is not changed by the append.
Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Names& master_columns() {
    // The literals are joined by the compiler without a separator, so each part but the last must
    // end in a blank; otherwise two column names would run together. The static keeps the list
    // from being split again at each call.
    static const Names cols = split(
        "schcode ac_year schname rururb blkcd vilcode clcode yearestd schcat schtype schmgt "
        "resitype noinspect tchposn paraposn ntsanct ntposn medinstr1 medinstr2 medinstr3 "
        "medinstr4 bldtype bldstatus clrooms clgood clmajor clminor othroom verandah toiletc "
        "toiletg electricyn boundwall bookbank numbboard numalmirah water medcheck rampsyn "
        "totcomp chkbit bldpucca bldppucca bldkuccha bldtent clspucca clsppucca clskuccha "
        "clstent roomspucca roomsppucca roomskuccha roomstent anandclass schresi workdays "
        "shiftsch tchsanct");
    return cols;
}

// The type a column has in the tables: codes and names are texts, the
// derived variables hundredths, the date of birth a date, the rest counts.
std::string type_of(const std::string& c) {
    // The match is on the whole name and ignores the table, so a column such as ac_year is char(7)
    // wherever it occurs. A new text column needs an entry here, or it falls through to long.
    static const std::pair<const char*, int> kTexts[] = {
        {"schcode", 11}, {"ac_year", 7},  {"schname", 60}, {"blkcd", 2},    {"vilcode", 5},
        {"clcode", 6},   {"distcode", 4}, {"bvhcode", 7},  {"tchcode", 14}, {"tchname", 40},
    };
    for (const auto& [name, width] : kTexts)
        if (c == name) return "char(" + std::to_string(width) + ")";
    if (c == "dob") return "date";
    // Position 0 limits the search to the start of the name: dv1 and udv10 become decimal(2),
    // while a name with dv further in does not.
    if (c.rfind("dv", 0) == 0 || c.rfind("udv", 0) == 0) return "decimal(2)";
    return "long";
}

// One row of the table below, from which definition() builds the SELECT and the crosstab.
struct Pivot {
    const char* name;
    const char* table;      // the data table
    bool joined;            // the school master first, joined on school and year
    Names columns;          // of the data table, in SELECT order
    // Written without WHERE and without a table name; definition() puts both in front. The name is
    // prefixed once only, so it suits a single test.
    const char* condition;  // "" none
    const char* rows;       // the row column
    // The column named inside has to be among the retrieved ones, as must the row column; for a
    // joined pivot either may come from the school master.
    const char* value;      // the cells' aggregate
};

// Joined entries list neither schcode nor ac_year, because the master's columns already bring both
// and they would otherwise be retrieved twice. Entries on one table must name ac_year themselves,
// since it forms the columns of the crosstab.
std::vector<Pivot> pivots() {
    const Names derived = numbered("dv", 20);
    const Names population = split(
        "bvhcode ac_year tot610b tot610g tot1113b tot1113g sc610b sc610g sc1113b sc1113g "
        "st610b st610g st1113b st1113g obc610b obc610g obc1113b obc1113g gen610b gen610g "
        "gen1113b gen1113g");
    const Names teacher =
        split(
            "schcode ac_year slno schmgt schcat rururb clcode tchcode tchname sex dob caste "
            "category yoj qualacad qualprof clstaught maintaught mathupto engupto trnbrc "
            "trncrc trndiet trnother nontchass maintaught1") +
        numbered("udv", 10);
    const Names exam = split(
        "enrol5b enrol5g enrol7b enrol7g appear5b appear5g appear7b appear7g tpassed5b "
        "tpassed5g tpassed7b tpassed7g passm605b passm605g passm607b passm607g");
    // Counts the retrieved rows that carry a school code, so a cell shows how many there are for
    // its year and row code.
    const char* count = "count(schcode for crosstab)";
    // The two master entries are the same report under two names. The four population entries
    // share table and columns and differ only in codeid, 0 to 3, which selects the rows but is not
    // retrieved itself.
    return {
        {"dw_mstrpivot", "kavo2k_master", false, master_columns(), "", "schmgt", count},
        {"dw_pivottable", "kavo2k_master", false, master_columns(), "", "schmgt", count},
        {"dw_mstrenrpivot", "kavo2kv_enrolage", true, by_class("") + split("totboys totgirls"), "",
         "schmgt", "sum(totboys for crosstab)"},
        {"dw_mstrrptrpivot", "kavo2kv_enrolage2", true,
         by_class("_new_") + by_class("_rep_") + split("tot_rep_b tot_rep_g"), "", "schmgt",
         "sum(c1_rep_b for crosstab)"},
        {"dw_mstrdisablepivot", "kavo2kv_disability", true,
         by_class("_dis_") + split("tot_dis_boys tot_dis_girls"), "", "schmgt",
         "sum(c1_dis_b for crosstab)"},
        {"dw_mstrmediumpivot", "kavo2kv_disability", true,
         by_class("_med_") + split("tot_med_boys tot_med_girls"), "", "schmgt",
         "sum(c1_med_b for crosstab)"},
        {"dw_mstrexampivot", "kavo2k_enrcentxam", true, exam, "", "schmgt",
         "sum(passm605b for crosstab)"},
        {"dw_mstrincntprpivot", "kavo2k_enrcentxam", true, incentives(""), "", "schmgt",
         "sum(text_ab for crosstab)"},
        {"dw_mstrincntuprpivot", "kavo2k_incentives", true, incentives("up"), "", "schmgt",
         "sum(uptext_ab for crosstab)"},
        {"dw_mstrdistvarpivot", "kavo2k_distvar", false, Names{"distcode", "ac_year"} + derived, "",
         "distcode", "sum(dv1 for crosstab)"},
        {"dw_mstrblkvarpivot", "kavo2k_blkvar", false, Names{"blkcd", "ac_year"} + derived, "",
         "blkcd", "sum(dv1 for crosstab)"},
        {"dw_mstrclsvarpivot", "kavo2k_clsvar", false, Names{"clcode", "ac_year"} + derived, "",
         "clcode", "sum(dv1 for crosstab)"},
        {"dw_mstrschvarpivot", "kavo2k_schvar", false, Names{"schcode", "ac_year"} + derived, "",
         "schcode", "sum(dv1 for crosstab)"},
        {"dw_popdistpivot", "kavo2k_population", false, population, "codeid = 0", "bvhcode",
         "sum(tot610b for crosstab)"},
        {"dw_popblkpivot", "kavo2k_population", false, population, "codeid = 1", "bvhcode",
         "sum(tot610b for crosstab)"},
        {"dw_popvilpivot", "kavo2k_population", false, population, "codeid = 2", "bvhcode",
         "sum(tot610b for crosstab)"},
        {"dw_pophabpivot", "kavo2k_population", false, population, "codeid = 3", "bvhcode",
         "sum(tot610b for crosstab)"},
        {"dw_tchpivot", "kavo2k_teacher", false, teacher, "", "schmgt", "sum(slno for crosstab)"},
    };
}

rt::report::Definition definition(const Pivot& p) {
    std::vector<ColumnDef> sources;
    std::string list;
    // Adds each column to the source list and to the SELECT list in one step, so both keep the
    // same order and length.
    auto take = [&](const std::string& table, const Names& cols) {
        for (const std::string& c : cols) {
            sources.emplace_back(c, type_of(c));
            list += (list.empty() ? "" : ", ") + table + "." + c;
        }
    };
    // The master's columns come first, ahead of the data table's own.
    if (p.joined) take("kavo2k_master", master_columns());
    take(p.table, p.columns);
    std::string select = "SELECT " + list + " FROM ";
    if (p.joined)
        select += std::string("kavo2k_master, ") + p.table +
                  " WHERE kavo2k_master.schcode = " + p.table +
                  ".schcode AND kavo2k_master.ac_year = " + p.table + ".ac_year";
    else
        select += p.table;
    // Starts its own WHERE, so it goes with entries that are not joined; the joined ones have an
    // empty condition. For codeid = 2 it adds " WHERE kavo2k_population.codeid = 2".
    if (*p.condition) select += std::string(" WHERE ") + p.table + "." + p.condition;
    // The academic year goes across, the row column down and the aggregate into the cells. The
    // sources are moved, so they must not be used after this call.
    return rt::report::crosstab_definition(select, std::move(sources),
                                           CrosstabDef{{"ac_year"}, {p.rows}, {p.value}, {}});
}

}  // namespace

// Each definition is written out as text and registered under its name. w_pivot reads such a name
// from the database and sets it as the data object, so the names here must agree with the stored
// ones.
void register_crosstab_reports() {
    for (const Pivot& p : pivots())
        rt::report::register_definition(p.name, rt::report::write_definition(definition(p)));
}

}  // namespace telv_pvt
