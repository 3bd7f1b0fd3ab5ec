// Every statement the system sends to the database, run on the demo schema
// on both drivers. The texts are the program's own: the statement constants
// and builder functions of the libraries, and the report definitions as the
// libraries register them, so that a statement changed in the program is
// the statement run here. Where a window binds a value, the case binds what
// the window would; where it pastes names into a text, the case pastes names
// of the demo database. Each case runs on its own copy of the demo database.
//
// A few texts the program does not send as such are kept as copies, each
// where it stands, with the reason.

#include "analysis/frequency/statements.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/frequency/pair_counts.h"
#include "analysis/measures/statements.h"
#include "custom/statements.h"
#include "pivot/statements.h"
#include "query/keep_query.h"
#include "query/query_text.h"
#include "runtime/report/report.h"
#include "tests/data/fixtures.h"
#include "vargen/vargen_text.h"

// These entry points have C linkage, so the linker matches them by name alone. RegisteredReport
// calls all five once before its first case, because a report definition has to be registered
// before SetDataObject can find it by name.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_cst();
extern "C" void telvane_init_telv_pvt();
extern "C" void telvane_init_telv_var();
extern "C" void telvane_init_telva_win();

namespace telvane_data_test {
namespace {

// What a case counts as success. Rows suits only a SELECT or a report: for other statements the
// row counter stays at 0, so a case marked Rows would fail even though its statement ran.
enum class Expect {
    Rows,   // succeeds and gives at least one row
    Runs,   // succeeds; the number of rows proves nothing here
    Fails,  // the database refuses it, as the system relies on
};

// One statement with everything needed to run and judge it. The table fills the members by
// position, so a new member in the middle would shift the values in every row of kCases.
struct Case {
    // Serves as the gtest parameter name and as the file name of the embedded copy, so it must be
    // unique in its table and hold only letters, digits and underscores.
    const char* name;
    // Sent without bound values, in this order, on the connection the statement itself will use.
    // Each must return exactly 0. Code 100, no row touched, is not forgiven here, so a DELETE that
    // empties a table must find rows in it.
    std::vector<std::string> setup;  // run first, each must succeed
    std::string sql;
    rt::db::Binds binds;
    Expect expect;
    // Sent without bound values as well, so its literals are written out in the text. An empty
    // string means the return code, and the row count for Rows, decide alone.
    std::string check;  // optional: a SELECT COUNT(*) that must be above 0 afterwards
};

// Placed between kSaved and one more condition to make a whole query, which split_query then takes
// apart again. The blanks at both ends keep the words from running together where the pieces meet.
const std::string kMasterWhere = " Where  Kavo2k_VMstrSch.SchCode = Kavo2k_Master.SchCode  ";

// The number must be one that level_of knows, as the pointer it returns is dereferenced at once.
// The cases use 1 for district, 2 for block, 3 for school and 4 for cluster.
const telv_var::Level& level(int ilevel) {
    return *telv_var::level_of(ilevel);
}

// The generation UPDATE of a level for the variable `name`, the expression
// made of field terms as the picker inserts them.
std::string generation(int ilevel, const char* name, const std::string& expression,
                       std::vector<std::string> tables, std::vector<std::string> fields) {
    // Only the text of the result is kept. If the builder gives an empty one, the first assertion
    // of QuotedStatement reports it before a database is opened, so even a case that expects Fails
    // needs a text here.
    return telv_var::generation_statement(level(ilevel),
                                          {name, expression, std::move(tables), std::move(fields)})
        .sql;
}

// The level given here must be the one given to generation() for the same case. Terms are plain
// text and can be joined by operators, as in the cluster case, which divides the ClRooms term by
// the TchPosn term.
std::string term(int ilevel, const char* table, const char* column) {
    return telv_var::field_term(ilevel, table, column);
}

// One condition line of the query builder. The cases pass type "C" with text values, "N" with the
// number 10 and an empty type for a derived variable. Values go in raw, as in %Mary's%, so quoting
// is left to condition_sql_line.
std::string condition(const char* table, const char* column, const char* type, const char* op,
                      const char* value) {
    return telv_qry::condition_sql_line(table, column, type, op, value);
}

namespace fq = telva_win;
namespace ms = telva_win;

// Used twice over: as the statement under test in one_way_create_temporary, and as the setup of
// the insert, show and drop cases. Those cases name K1 and C1B themselves, so a change of either
// name must be made there too.
const std::string kOneWayTemporary =
    fq::create_temporary_sql("K1", fq::one_way_temporary_columns("C1B"));
// The statement under test in two_way_create and the setup of the two-way insert, show and drop
// cases, which all rely on the table being QT with the columns C1B and C2B.
const std::string kTwoWaySaved = fq::two_way_saved_sql("QT", "C1B", "C2B");
// Creates PT both for its own case and as the setup of prepare_insert, so the column names there
// must stay SCHMGT and SCHCAT.
const std::string kPrepared = ms::prepare_create_sql("PT", "SCHMGT", "SCHCAT");
const std::string kByYear = " WHERE AC_YEAR = ?";

// A two-way count as the window builds it: its text and its values.
struct Built {
    // The text and its values are made in one call and belong together, because the values are
    // matched to the placeholders by position.
    std::string sql;
    rt::db::Binds binds;
};
// No whole number lies in both ranges, so a value belongs to at most one of them and can be
// counted under a single range index: 15 goes to the first, 25 to the second.
const std::vector<fq::CountRange> kApart = {{0, 20, "0-20"}, {21, 40, "21-40"}};
// The two ranges share the stretch from 10 to 20. A value of 15 belongs to both, which a single
// index per value cannot express, so these ranges go to the pair-by-pair count.
const std::vector<fq::CountRange> kOverlapping = {{0, 20, "0-20"}, {10, 30, "10-30"}};
// The table calls this once for the text and once more for the values, so two calls with the same
// year must give matching results. An empty optional builds the count without a year.
Built by_index(const std::optional<std::string>& year) {
    Built b;
    // The builder returns the text and fills b.binds through its last argument. Keeping both in
    // one object ensures that the values are those of this very text.
    b.sql = fq::index_count_sql("B_STUD_ALL", "C1B", "C2B", kApart, kApart, year, b.binds);
    return b;
}
// The counterpart of by_index for ranges that overlap. Only the first list overlaps here; that is
// enough to make a single index ambiguous for that column.
Built pair_by_pair(const std::optional<std::string>& year) {
    Built b;
    // The 4 equals the number of range pairs, two in kOverlapping times two in kApart, so it has
    // to be looked at again when a range is added to either list.
    b.sql =
        fq::pair_count_sql("B_STUD_ALL", "C1B", "C2B", kOverlapping, kApart, year, 0, 4, b.binds);
    return b;
}

// Never sent as a statement itself: save_query_insert binds it as the text to be stored, and puts
// it in front of kMasterWhere to obtain the condition part. The trailing blanks belong to the
// stored text.
const std::string kSaved =
    "Select Distinct Kavo2k_Master.schname From Kavo2k_Master,  Kavo2k_VMstrSch  ";

// The string constants above must stay above this table. Objects in one source file are
// initialized in the order of their definition, and the rows copy those strings while the table is
// being built. Setup statements may rely on the demo rows but not on another row of the table,
// since each case starts from a new copy.
const Case kCases[] = {
    // Query builder: labels, description, lookups.
    {"builder_labels", {}, telv_qry::kLabelsSql, {}, Expect::Rows, ""},
    {"builder_description", {}, telv_qry::kDescriptionSql, {"School name"}, Expect::Rows, ""},
    {"condition_table_lookup",
     {},
     telv_qry::kConditionTableLookupSql,
     {"  academic YEAR "},
     Expect::Rows,
     ""},
    {"condition_line_lookup",
     {},
     telv_qry::kConditionLineLookupSql,
     {"Teacher's name"},
     Expect::Rows,
     ""},
    {"generate_lookup",
     {},
     telv_qry::kFieldLookupSql,
     {"Enrolment class 1 boys"},
     Expect::Rows,
     ""},

    // The SELECT texts the builder assembles (the three shapes of its joins).
    {"generated_year_and_order",
     {},
     telv_qry::generated_select(
         {.fields = {"Kavo2k_Master.schname", "Kavo2k_Block.BlkCd", "Kavo2k_Cluster.Cl_Code"},
          .tables = {"Kavo2k_Master", "Kavo2k_Block", "Kavo2k_Cluster"},
          .conditions = {condition("Kavo2k_Master", "AC_YEAR", "C", "=", "1996-97")},
          .year = true,
          .year_value = "1996-97",
          .order_by = "Kavo2k_Master.schname",
          .ascending = false}),
     {},
     Expect::Rows,
     ""},
    {"generated_plain",
     {},
     telv_qry::generated_select({.fields = {"Kavo2k_Master.schname"}, .tables = {"Kavo2k_Master"}}),
     {},
     Expect::Rows,
     ""},
    {"generated_cluster_brings_master",
     {},
     telv_qry::generated_select({.fields = {"kavo2k_teacher.tchname", "Kavo2k_Cluster.Cl_Code"},
                                 .tables = {"Kavo2k_Cluster", "kavo2k_teacher"},
                                 .order_by = "kavo2k_teacher.tchname"}),
     {},
     Expect::Rows,
     ""},
    {"generated_village_and_condition",
     {},
     telv_qry::generated_select(
         {.fields = {"Kavo2k_Village.VilName", "kavo2kv_enrolage.C1B"},
          .tables = {"Kavo2k_Village", "kavo2kv_enrolage"},
          .conditions = {condition("kavo2kv_enrolage", "C1B", "N", ">", "10")}}),
     {},
     Expect::Rows,
     ""},
    // A condition on a derived variable names a table the FROM list lacks.
    {"generated_derived_variable",
     {},
     telv_qry::generated_select({.fields = {"Kavo2k_Master.schname"},
                                 .tables = {"Kavo2k_Master"},
                                 .conditions = {condition("Testfile", "Dv1", "", ">", "3")}}),
     {},
     Expect::Fails,
     ""},
    {"generated_quoted_value",
     {},
     telv_qry::generated_select(
         {.fields = {"Kavo2k_Master.schname"},
          .tables = {"Kavo2k_Master"},
          .conditions = {condition("Kavo2k_Master", "schname", "C", "Like", "%Mary's%")}}),
     {},
     Expect::Rows,
     ""},
    {"generated_no_table", {}, telv_qry::generated_select({}), {}, Expect::Fails, ""},

    // Keeping a query.
    {"save_query_max", {}, telv_qry::kHighestNumberSql, {}, Expect::Rows, ""},
    {"save_query_insert",
     {},
     telv_qry::kInsertQuerySql,
     {5001, "User definded Query 5001", kSaved,
      telv_qry::split_query(kSaved + kMasterWhere + "And Kavo2k_Master.schname  Like  " +
                            telv_qry::quote_literal("%'s%") + " ")
          .condition},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_COND LIKE '%''s%'"},
    {"save_query_too_long",
     {},
     telv_qry::kInsertQuerySql,
     {5002, "User definded Query 5002", std::string(255, 'x'), "Where 1 = 1"},
     Expect::Fails,
     ""},
    {"save_query_duplicate",
     {},
     telv_qry::kInsertQuerySql,
     {1, "User definded Query 1", "Select 1 From Dual", ""},
     Expect::Fails,
     ""},

    // Stored-query runner.
    {"delete_user_query",
     {"INSERT INTO KAVO2K_CUSTOMQRY (QRY_ID, QRY_DESC, QRY_STATMNT) VALUES (5001, 'Mine', 'Select "
      "SchCode From Kavo2k_School')"},
     telv_cst::kDeleteQuerySql,
     {5001},
     Expect::Runs,
     ""},
    {"runner_list", {}, telv_cst::kQueryListSql, {}, Expect::Rows, ""},
    {"runner_parts", {}, telv_cst::kQueryPartsSql, {12}, Expect::Rows, ""},

    // Variable generation: seeding, on emptied level tables so that rows arrive.
    {"seed_district",
     {"DELETE FROM KAVO2K_DISTVAR"},
     level(1).seed_sql,
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DISTCODE = '0001'"},
    {"seed_block",
     {"DELETE FROM KAVO2K_BLKVAR"},
     level(2).seed_sql,
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_BLKVAR"},
    {"seed_school",
     {"DELETE FROM KAVO2K_SCHVAR"},
     level(3).seed_sql,
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_SCHVAR"},
    {"seed_cluster",
     {"DELETE FROM KAVO2K_CLSVAR"},
     level(4).seed_sql,
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CLSVAR"},

    // Variable generation: the UPDATE of each level.
    {"generate_block_population",
     {},
     generation(2, "Dv3", term(2, "KAVO2K_POPULATION", "TOT610B"), {"KAVO2K_POPULATION"},
                {"KAVO2K_POPULATION.TOT610B"}),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_BLKVAR WHERE DV3 > 0"},
    {"generate_district",
     {},
     generation(1, "Dv2", term(1, "kavo2kv_enrolage", "C1B"), {"kavo2kv_enrolage"},
                {"kavo2kv_enrolage.C1B"}),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DV2 > 0"},
    {"generate_district_population",
     {},
     generation(1, "Dv4", term(1, "KAVO2K_POPULATION", "TOT610G"), {"KAVO2K_POPULATION"},
                {"KAVO2K_POPULATION.TOT610G"}),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_DISTVAR WHERE DV4 > 0"},
    {"generate_cluster",
     {},
     generation(4, "Dv5",
                term(4, "Kavo2k_Master", "ClRooms") + "/" + term(4, "Kavo2k_Master", "TchPosn"),
                {"Kavo2k_Master"}, {"Kavo2k_Master.ClRooms", "Kavo2k_Master.TchPosn"}),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_CLSVAR WHERE DV5 > 0"},
    {"generate_school_two_tables",
     {},
     generation(
         3, "Dv6",
         term(3, "kavo2kv_enrolage", "TotGirls") + " * 100 / " + term(3, "B_GEN_MAST", "TotStud"),
         {"B_GEN_MAST", "kavo2kv_enrolage"}, {"kavo2kv_enrolage.TotGirls", "B_GEN_MAST.TotStud"}),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_SCHVAR WHERE DV6 > 0"},
    {"generate_without_fields", {}, generation(1, "Dv7", "1 + 2", {}, {}), {}, Expect::Fails, ""},

    // Variable-generation window.
    {"vargen_fields", {}, telv_var::kFieldLabelsSql, {}, Expect::Rows, ""},
    {"vargen_picker_lookup",
     {},
     telv_var::kFieldLookupSql,
     {"POPULATION ALL AGED 6-10: BOYS"},
     Expect::Rows,
     ""},
    {"vargen_description", {}, telv_var::kDescriptionSql, {"DV3"}, Expect::Rows, ""},
    {"vargen_save_description",
     {},
     telv_var::kSaveDescriptionSql,
     {"  Girls' share of enrolment", "Dv6"},
     Expect::Runs,
     "SELECT COUNT(*) FROM KAVO2K_TMPVAR WHERE VARDESC = '  Girls'' share of enrolment'"},
    {"vargen_table_columns",
     {},
     telv_var::kTableColumnsSql,
     {telv_var::table_key(" kavo2kv_enrolage ")},
     Expect::Rows,
     ""},
    {"result_district", {}, telv_var::result_statement(level(1)), {}, Expect::Rows, ""},
    {"result_block", {}, telv_var::result_statement(level(2)), {}, Expect::Rows, ""},
    {"result_school", {}, telv_var::result_statement(level(3)), {}, Expect::Rows, ""},
    {"result_cluster", {}, telv_var::result_statement(level(4)), {}, Expect::Rows, ""},
    // The hidden variable list of the query builder (not sent by it today).
    {"builder_hidden_variables", {}, "SELECT COUNT(*) FROM tempvarfile", {}, Expect::Rows, ""},
    {"builder_hidden_variable_list",
     {},
     "SELECT varnam, vardesc FROM tempvarfile",
     {},
     Expect::Rows,
     ""},

    // Pivot window.
    {"pivot_list", {}, telv_pvt::kPivotListSql, {}, Expect::Rows, ""},
    {"pivot_lookup", {}, telv_pvt::kPivotDefinitionSql, {7}, Expect::Rows, ""},

    // Frequency windows: analysis tables, column dictionary, years.
    {"two_way_labels", {}, fq::kLabelsSql, {"B_STUD_SC"}, Expect::Rows, ""},
    {"years_general", {}, fq::years_sql("B_GEN_MAST"), {}, Expect::Rows, ""},
    {"years_all_student", {}, fq::years_sql("B_STUD_ALL"), {}, Expect::Rows, ""},
    {"years_population", {}, fq::years_sql("B_DPOPUL"), {}, Expect::Rows, ""},
    {"years_sc_student", {}, ms::measure_years_sql("B_STUD_SC"), {}, Expect::Rows, ""},
    {"years_st_student", {}, ms::measure_years_sql("B_STUD_ST"), {}, Expect::Rows, ""},
    {"label_to_column", {}, fq::kColumnOfLabelSql, {"Class 1 boys"}, Expect::Rows, ""},

    // One-way result tables: named, temporary, counted, shown, dropped.
    {"one_way_create_named",
     {},
     fq::one_way_saved_sql("RES1", "C1B"),
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'RES1'"},
    {"one_way_register",
     {},
     fq::kRegisterSql,
     {" RES1"},
     Expect::Runs,
     "SELECT COUNT(*) FROM TBL WHERE CRE_DATE IS NOT NULL"},
    {"catalogue_tables", {}, fq::kCatalogueTablesSql, {}, Expect::Rows, ""},
    {"one_way_create_temporary",
     {},
     kOneWayTemporary,
     {},
     Expect::Runs,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'K1'"},
    {"one_way_count",
     {},
     fq::one_way_count_sql("C1B", "B_STUD_ALL", 2, false),
     {0.0, 10.0, 10.0, 20.0},
     Expect::Rows,
     ""},
    {"one_way_count_year",
     {},
     fq::one_way_count_sql("C1B", "B_STUD_ALL", 1, true),
     {10.0, 20.0, "1998-99"},
     Expect::Rows,
     ""},
    {"one_way_insert",
     {kOneWayTemporary},
     fq::one_way_insert_sql("K1", "C1B"),
     {"10-20", "C1B", 17},
     Expect::Runs,
     "SELECT COUNT(*) FROM K1"},
    {"one_way_show",
     {kOneWayTemporary, "INSERT INTO K1 (Range, C1B, Frequency) VALUES ('10-20', 'C1B', 17)"},
     fq::one_way_show_sql("K1"),
     {},
     Expect::Rows,
     ""},
    {"one_way_drop", {kOneWayTemporary}, fq::drop_sql("K1"), {}, Expect::Runs, ""},

    // Name dialog and register window.
    {"name_dialog_check", {}, fq::kNameTakenSql, {"B_GEN_MAST"}, Expect::Rows, ""},
    {"register_list_empty", {}, fq::kRegisteredSql, {}, Expect::Runs, ""},
    {"register_drop",
     {fq::one_way_saved_sql("RES1", "C1B"),
      "INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' RES1', SYSDATE)", fq::drop_sql("RES1")},
     fq::kUnregisterSql,
     {"RES1"},
     Expect::Runs,
     ""},

    // Two-way frequency table.
    {"two_way_create", {}, kTwoWaySaved, {}, Expect::Runs, ""},
    {"two_way_register",
     {},
     fq::kRegisterSql,
     {" QT"},
     Expect::Runs,
     "SELECT COUNT(*) FROM TBL WHERE TAB_NAME = ' QT'"},
    // The counts, by range index where the ranges are apart, pair by pair
    // where they overlap.
    {"two_way_count",
     {},
     by_index(std::nullopt).sql,
     by_index(std::nullopt).binds,
     Expect::Rows,
     ""},
    {"two_way_count_year",
     {},
     by_index("1996-97").sql,
     by_index("1996-97").binds,
     Expect::Rows,
     ""},
    {"two_way_count_overlapping",
     {},
     pair_by_pair("1996-97").sql,
     pair_by_pair("1996-97").binds,
     Expect::Rows,
     ""},
    {"two_way_insert",
     {kTwoWaySaved},
     fq::two_way_insert_sql("QT", "C1B", "C2B"),
     {"0-20", "0-20", 5},
     Expect::Runs,
     "SELECT COUNT(*) FROM QT"},
    {"two_way_show",
     {kTwoWaySaved, "INSERT INTO QT ( C1B,C2B,fre ) VALUES ('0-20','0-20',5 ) "},
     fq::two_way_show_sql("C1B", "C2B", "QT"),
     {},
     Expect::Rows,
     ""},
    {"two_way_drop_with_blank", {kTwoWaySaved}, fq::drop_sql(" QT"), {}, Expect::Runs, ""},

    // Frequency counts without ranges.
    {"counts_by_year", {}, fq::counts_by_year_sql("B_STUD_ALL", "C1B"), {}, Expect::Rows, ""},
    {"counts_by_district",
     {},
     fq::counts_by_district_sql("B_GEN_MAST", "SCHMGT"),
     {},
     Expect::Rows,
     ""},
    {"counts_population",
     {},
     fq::counts_by_district_sql("B_DPOPUL", "TOT610B"),
     {},
     Expect::Rows,
     ""},

    // Prepare Table window.
    {"show_table", {}, ms::whole_table_sql("B_GEN_MAST"), {}, Expect::Rows, ""},
    {"prepare_create", {}, kPrepared, {}, Expect::Runs, ""},
    {"prepare_register",
     {},
     ms::kPreparedRegisterSql,
     {" PT"},
     Expect::Runs,
     "SELECT COUNT(*) FROM TBL WHERE TAB_NAME = ' PT'"},
    {"prepare_count_second",
     {},
     ms::distinct_count_sql("SCHCAT", "B_GEN_MAST", false),
     {},
     Expect::Rows,
     ""},
    {"prepare_count_first",
     {},
     ms::distinct_count_sql("SCHMGT", "B_GEN_MAST", true),
     {},
     Expect::Rows,
     ""},
    {"prepare_groups",
     {},
     ms::prepare_groups_sql("SCHMGT", "SCHCAT", "B_GEN_MAST"),
     {},
     Expect::Rows,
     ""},
    {"prepare_insert",
     {kPrepared},
     ms::prepare_insert_sql("PT", "SCHMGT", "SCHCAT"),
     {"1", "2", 17},
     Expect::Runs,
     "SELECT COUNT(*) FROM PT WHERE VALUE = 17"},

    // Chi-square and percentile windows.
    {"register_count", {}, ms::kRegisterCountSql, {}, Expect::Rows, ""},
    {"register_names",
     {"INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' PT', SYSDATE)"},
     ms::kRegisteredNamesSql,
     {},
     Expect::Rows,
     ""},
    {"percentile_register",
     {"INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' PT', SYSDATE)"},
     ms::kRegisteredListSql,
     {},
     Expect::Rows,
     ""},
    {"chi_square_columns", {}, ms::kColumnsSql, {" B_GEN_MAST "}, Expect::Rows, ""},
    {"chi_square_value_type",
     {},
     ms::kColumnTypeSql,
     {"B_GEN_MAST", "TOTSTUD"},
     Expect::Rows,
     "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'B_GEN_MAST' AND COLUMN_NAME = "
     "'TOTSTUD' AND DATA_TYPE = 'NUMBER'"},
    {"chi_square_crosstab",
     {},
     ms::crosstab_sql("SCHMGT", "SCHCAT", "TOTSTUD", "B_GEN_MAST"),
     {},
     Expect::Rows,
     ""},

    // Mean deviation and correlation; the means are bound.
    {"number_columns", {}, ms::kNumberColumnsSql, {"B_STUD_ST"}, Expect::Rows, ""},
    {"mean", {}, ms::mean_sql("TOTSTUD", "B_GEN_MAST", kByYear), {"1996-97"}, Expect::Rows, ""},
    {"mean_deviation",
     {},
     ms::mean_deviation_sql("TOTSTUD", "B_GEN_MAST", ""),
     {123.45},
     Expect::Rows,
     ""},
    {"mean_deviation_negative_mean",
     {},
     ms::mean_deviation_sql("TOTSTUD", "B_GEN_MAST", kByYear),
     {-12.5, "1996-97"},
     Expect::Rows,
     ""},
    {"correlation_means",
     {},
     ms::correlation_means_sql("NVL(TOTBOYS,0)", "NVL(TOTGIRLS,0)", "B_GEN_MAST", kByYear),
     {"2000-01"},
     Expect::Rows,
     ""},
    {"correlation_sums",
     {},
     ms::correlation_sums_sql("NVL(TOTBOYS,0)", "NVL(TOTGIRLS,0)", "B_GEN_MAST", kByYear),
     {50.5, -40.25, 50.5, -40.25, "2000-01"},
     Expect::Rows,
     ""},

    // A copy: the numeric labels of one table in another form than the
    // windows send.
    {"frequency_labels",
     {},
     "SELECT PBC_LABL FROM QRYCOL WHERE PBC_TNAM = LTRIM(RTRIM(?)) AND PBC_TYPE = 'N'",
     {"B_DPOPUL"},
     Expect::Rows,
     ""},
};

// The report definitions the libraries register, retrieved as a report
// control retrieves them, with its arguments.
struct ReportCase {
    // Doubles as the data object name passed to SetDataObject, so it must be spelled as the
    // definition is registered, and as the name of the test and of the embedded copy.
    const char* name;
    // Handed to Retrieve in this order; empty for a report that takes no arguments.
    std::vector<rt::Value> args;
    // Judged by the return value of Retrieve alone: above 0 for Rows, 0 or more for Runs, exactly
    // -1 for Fails.
    Expect expect;
};

// A new entry needs its definition registered by one of the init functions that SetUpTestSuite
// calls; otherwise SetDataObject does not return 1 and the case stops there.
const ReportCase kReports[] = {
    // Data dictionaries.
    {"d_table_list", {}, Expect::Rows},
    {"d_column_list", {"Kavo2k_Master"}, Expect::Rows},
    {"dw_common_query_var", {}, Expect::Rows},
    {"dw_query_info", {}, Expect::Rows},
    {"dw_tbldefin", {}, Expect::Rows},
    {"dw_varqry", {}, Expect::Rows},
    // Stored queries and their lists.
    {"dw_cstmqry", {1, 5000}, Expect::Rows},
    {"dw_cstmqry_pivot", {}, Expect::Rows},
    {"dw_supreports", {}, Expect::Rows},
    // The descriptions of the derived variables.
    {"Dw_Var_Desc", {}, Expect::Rows},
    // Crosstab reports.
    {"dw_mstrpivot", {}, Expect::Rows},
    {"dw_pivottable", {}, Expect::Rows},
    {"dw_mstrenrpivot", {}, Expect::Rows},
    {"dw_mstrrptrpivot", {}, Expect::Rows},
    {"dw_mstrdisablepivot", {}, Expect::Rows},
    {"dw_mstrmediumpivot", {}, Expect::Rows},
    {"dw_mstrexampivot", {}, Expect::Rows},
    {"dw_mstrincntprpivot", {}, Expect::Rows},
    {"dw_mstrincntuprpivot", {}, Expect::Rows},
    {"dw_mstrdistvarpivot", {}, Expect::Rows},
    {"dw_mstrblkvarpivot", {}, Expect::Rows},
    {"dw_mstrclsvarpivot", {}, Expect::Rows},
    {"dw_mstrschvarpivot", {}, Expect::Rows},
    {"dw_popdistpivot", {}, Expect::Rows},
    {"dw_popblkpivot", {}, Expect::Rows},
    {"dw_popvilpivot", {}, Expect::Rows},
    {"dw_pophabpivot", {}, Expect::Rows},
    {"dw_tchpivot", {}, Expect::Rows},
    {"dw_cross_enrolment", {}, Expect::Rows},
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
// gtest finds this overload through the namespace of its argument type, so it must stay in the
// same namespace as ReportCase. Without it, gtest would print the raw bytes of the object for this
// part of the parameter tuple.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// Chooses the call for a statement: a SELECT has to go through retrieve so that its rows can be
// counted, anything else through ExecuteImmediate. A query that began with another word, such as
// WITH, would be taken for a non-SELECT.
bool is_select(const std::string& sql) {
    // Trimming comes first so that leading blanks do not use up the six characters, and upper case
    // makes "Select Distinct" match too. A text shorter than six characters just gives a shorter
    // head, which does not match.
    std::string head = rt::Upper(rt::Trim(sql).substr(0, 6));
    return head == "SELECT";
}

using rt::db::testing::Driver;

// A copy of the demo database on the embedded file or on the database
// server, dropped after the case.
class OnDemoCopy {
  protected:
    // Runs after the test body has ended, also when an assertion or a skip left it early. The
    // Transaction is local to that body and is gone by then; FORCE ends any session that still
    // holds the database. Being protected, the destructor cannot be called through a pointer to
    // this class from outside.
    ~OnDemoCopy() {
        // Empty for embedded cases and for cases skipped before a server copy was named. Embedded
        // copies are files in the temporary directory, which TempDirCleanup removes at the end of
        // the program.
        if (!server_db_.empty())
            rt::db::testing::server_admin("postgres",
                                          "DROP DATABASE " + server_db_ + " WITH (FORCE)");
    }
    // Connects `tran` to a fresh copy; false (with `why`) when the server is
    // not there.
    bool connect_copy(rt::db::Transaction& tran, Driver driver, const std::string& name,
                      std::string& why) {
        // The embedded driver needs no server, so this branch always returns true and leaves `why`
        // alone. A failed connect is recorded by the assertion inside connect(), not by the return
        // value.
        if (driver == Driver::Embedded) {
            connect(tran, copy_of_template(name));
            return true;
        }
        // The first call in a run may take long, as it can build the template or wait for another
        // program that is building it. Later calls find the finished database by name.
        const std::string from = server_template_db(why);
        if (from.empty()) return false;
        // The process id keeps test programs that run side by side apart: process 4711 uses
        // tv_4711_stmt. One name per process is enough, because its cases run one after another
        // and each drops its copy. The member is set before the database is created, so the
        // destructor also cleans up after a creation that failed halfway.
        server_db_ = "tv_" + std::to_string(::getpid()) + "_stmt";
        // server_admin-style helpers report by text, and an empty text means success, so a failure
        // shows the server's own message in the comparison.
        EXPECT_EQ(rt::db::testing::create_server_database(server_db_, from), "");
        // The login has to be in place before connect(), which sets only the connect string and
        // then opens the connection at once.
        tran.LogID = rt::db::testing::test_server().user;
        tran.LogPass = rt::db::testing::test_server().password;
        connect(tran, rt::db::testing::server_text_for(server_db_));
        return true;
    }
    // Name of the server database this case must drop, empty as long as there is none.
    std::string server_db_;
};

// Every statement on the embedded file and on the database server.
class QuotedStatement : public ::testing::TestWithParam<std::tuple<Case, Driver>>,
                        public OnDemoCopy {};

// Order matters here: copy, setup, statement, verdict, then the check query, all on one
// connection, so the check sees what the statement changed.
TEST_P(QuotedStatement, RunsOnTheDemoSchema) {
    const Case& c = std::get<0>(GetParam());
    // A builder that refused to make the statement gives none to send.
    ASSERT_FALSE(c.sql.empty()) << "the program built no statement";
    rt::db::Transaction tran;
    std::string why;
    // The skip has to stand in the test body, since GTEST_SKIP returns only from the function it
    // is written in. A missing server thus skips the server half, while the embedded half still
    // runs.
    if (!connect_copy(tran, std::get<1>(GetParam()), c.name, why))
        GTEST_SKIP() << "database server: " << why;
    // ASSERT rather than EXPECT: a statement run after a failed setup would give a misleading
    // second failure.
    for (const std::string& s : c.setup)
        ASSERT_EQ(tran.ExecuteImmediate(s), 0) << s << ": " << tran.SQLErrText;

    // Stays 0 for anything but a SELECT, which is why such cases use Runs together with a check
    // query.
    long rows = 0;
    long code = 0;
    if (is_select(c.sql)) {
        code =
            tran.retrieve(c.sql, c.binds, [&](const rt::db::RowReader&) { return ++rows, true; });
    } else {
        code = tran.ExecuteImmediate(c.sql, c.binds);
        // Done before the verdict, so 100 counts as success for all three expectations: a case
        // marked Fails does not pass merely because no row matched. Whether the right rows were
        // changed is left to the check query.
        if (code == 100) code = 0;  // a DML statement that touched no row
    }
    switch (c.expect) {
        case Expect::Rows:
            // The code is tested first because a row count says nothing after an error. The ASSERT
            // also leaves the test, so the check query is not run after a failed statement.
            ASSERT_EQ(code, 0) << tran.SQLErrText;
            EXPECT_GT(rows, 0);
            break;
        case Expect::Runs:
            ASSERT_EQ(code, 0) << tran.SQLErrText;
            break;
        case Expect::Fails:
            // Any code but 0 will do, since the two drivers need not agree on a number. The error
            // text must be set as well, so that a refusal comes with a reason.
            EXPECT_NE(code, 0);
            EXPECT_FALSE(tran.SQLErrText.empty());
            break;
    }
    // Proves an effect that the return code cannot show. For seed_district the setup empties the
    // table, the seed statement refills it, and the count for district '0001' must then be above
    // 0.
    if (!c.check.empty()) {
        long n = 0;
        // COUNT(*) gives one row even on an empty table, so a code other than 0 means the check
        // text itself failed, and a missing effect shows up as n = 0 in the next line.
        ASSERT_EQ(tran.SelectInto(c.check, {}, {&n}), 0) << c.check << ": " << tran.SQLErrText;
        EXPECT_GT(n, 0) << c.check;
    }
}

// Combine pairs each case with both drivers, so one row in kCases becomes two tests, for example
// builder_labels and builder_labels_Server.
INSTANTIATE_TEST_SUITE_P(AllPieces, QuotedStatement,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Driver::Embedded, Driver::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Driver>>& info) {
                             // gtest requires parameter names to be unique within the suite. The
                             // suffix tells the two drivers apart; without it both tests of a case
                             // would have the same name.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Driver::Server ? "_Server" : "");
                         });

// Every registered report definition on the embedded file and on the server.
class RegisteredReport : public ::testing::TestWithParam<std::tuple<ReportCase, Driver>>,
                         public OnDemoCopy {
  protected:
    // gtest calls this once before the first case of the suite, not before each case, so the
    // libraries register their definitions a single time for all reports and both drivers.
    static void SetUpTestSuite() {
        telvane_init_telvane();
        telvane_init_telv_cst();
        telvane_init_telv_pvt();
        telvane_init_telv_var();
        telvane_init_telva_win();
    }
};

TEST_P(RegisteredReport, RetrievesOnTheDemoSchema) {
    const ReportCase& c = std::get<0>(GetParam());
    rt::db::Transaction tran;
    std::string why;
    // The copy is made under the report's name, and as in QuotedStatement a server that is not
    // there leads to a skip instead of a failure.
    if (!connect_copy(tran, std::get<1>(GetParam()), c.name, why))
        GTEST_SKIP() << "database server: " << why;
    rt::report::Report r;
    // Stops the case when the name is not registered, as there would be nothing to retrieve;
    // last_error then goes into the failure message.
    ASSERT_EQ(r.SetDataObject(c.name), 1) << r.last_error();
    // The report gets the address of `tran`, which must stay valid while the report uses it.
    // Locals are destroyed in reverse order, so with `tran` declared first the report goes before
    // the connection does.
    r.SetTransObject(&tran);
    // One number carries both results: the row count on success and -1 on failure, so the switch
    // below needs no separate error code.
    const long rows = r.Retrieve(c.args);
    switch (c.expect) {
        case Expect::Rows:
            EXPECT_GT(rows, 0) << r.last_error();
            break;
        case Expect::Runs:
            // Zero rows pass here, since only a negative result means that the retrieval failed.
            EXPECT_GE(rows, 0) << r.last_error();
            break;
        case Expect::Fails:
            EXPECT_EQ(rows, -1);
            break;
    }
}

// The prefix is the same as for the statements; the fixture name keeps the two suites apart, so a
// filter on AllPieces runs both and one on RegisteredReport only the reports.
INSTANTIATE_TEST_SUITE_P(AllPieces, RegisteredReport,
                         ::testing::Combine(::testing::ValuesIn(kReports),
                                            ::testing::Values(Driver::Embedded, Driver::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<ReportCase, Driver>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Driver::Server ? "_Server" : "");
                         });

}  // namespace
}  // namespace telvane_data_test
