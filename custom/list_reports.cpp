// The lists of the custom-query window, registered by name: stored queries
// for a range of numbers, the cross-tabulated reports and the supplementary
// reports. Built as models and written in the engine's syntax, so that they
// always parse.
#include <string>
#include <utility>
#include <vector>

#include "runtime/report/definition.h"
#include "runtime/report/registry.h"

namespace telv_cst {

namespace {

using rt::report::Align;
using rt::report::BandKind;
using rt::report::ColumnDef;
using rt::report::Definition;
using rt::report::ObjectKind;
using rt::report::ReportObject;

constexpr int kLineHeight = 64;  // one line of 8-point text, layout units
constexpr int kWhite = 16777215;

// Places one column in the detail band, one text line high. Every name passed here is also a
// column of the definition it is placed in, so renaming a column means changing both.
ReportObject shown(const std::string& name, int x, int y, int width, Align align = Align::Left) {
    ReportObject o =
        rt::report::object_at(ObjectKind::Column, name, BandKind::Detail, x, y, width, kLineHeight);
    o.font.face = "Arial";
    o.font.height = 8;
    o.font.weight = 400;
    o.alignment = align;
    return o;
}

// Sets what the lists have in common: white ground, no header height and the same margins. Objects
// and any arguments are left for the caller to fill in, so a definition straight from here has
// nothing placed on it. Each caller gives the columns in the order of its select.
Definition list(const std::string& select, std::vector<ColumnDef> columns,
                const std::string& update_table, int detail_height) {
    Definition d;
    d.style = rt::report::Style::Tabular;
    d.units = rt::report::Units::Layout;
    d.color = kWhite;
    d.source.select = select;
    d.source.update_table = update_table;
    d.columns = std::move(columns);
    d.header.height = 0;
    d.detail.height = detail_height;
    d.print.margin_left = d.print.margin_right = 110;
    d.print.margin_top = d.print.margin_bottom = 96;
    return d;
}

// The stored queries numbered from the first argument to the second, both
// included; the three parts are read from the row, not shown.
Definition cstmqry() {
    Definition d = list(
        "SELECT QRY_ID, QRY_DESC, QRY_STATMNT, QRY_COND, QRY_GROUP FROM Kavo2k_CustomQry "
        "WHERE QRY_ID >= :TQryId_Min AND QRY_ID <= :TQryId_Max",
        {ColumnDef("qry_id", "number", "QRY_ID", true),
         ColumnDef("qry_desc", "char(50)", "QRY_DESC"),
         ColumnDef("qry_statmnt", "char(254)", "QRY_STATMNT"),
         ColumnDef("qry_cond", "char(254)", "QRY_COND"),
         ColumnDef("qry_group", "char(254)", "QRY_GROUP")},
        "Kavo2k_CustomQry", 76);
    // The names must match the :TQryId_Min and :TQryId_Max markers in the select. Passing 7 for
    // both picks query 7 alone.
    d.source.arguments = {{"TQryId_Min", "number"}, {"TQryId_Max", "number"}};
    // An object at y 4 that is 64 high ends at 68, inside the row height of 76.
    ReportObject id = shown("qry_id", 9, 4, 160, Align::Right);
    id.format = "[General]";
    ReportObject desc = shown("qry_desc", 197, 4, 1000);
    desc.format = "[General]";
    d.objects = {id, desc};
    return d;
}

Definition cstmqry_pivot() {
    Definition d =
        list("SELECT pivot_id, pivot_desc, pivot_dw FROM marls_pivot ORDER BY pivot_id ASC",
             {ColumnDef("pivot_id", "number", "pivot_id", true),
              ColumnDef("pivot_desc", "char(50)"), ColumnDef("pivot_dw", "char(30)")},
             "marls_pivot", 76);
    // Only the description is placed; pivot_id and pivot_dw are still selected, so code can read
    // them from the row.
    d.objects = {shown("pivot_desc", 9, 4, 1180)};
    return d;
}

// Each report on two lines: its number and title, then its category.
Definition supreports() {
    std::vector<ColumnDef> cols = {
        ColumnDef("rep_code", "number", "rep_code", true), ColumnDef("rep_cat", "number"),
        ColumnDef("rep_title", "char(75)"), ColumnDef("rep_desc", "char(254)")};
    std::string select = "SELECT rep_code, rep_cat, rep_title, rep_desc";
    // One loop adds each name to both the columns and the select, so the two can't fall out of
    // step: 4 fixed names and 13 here make 17. Another text part of the same type needs only its
    // name in this list.
    for (const char* c : {"rep_statement1", "rep_statement2", "rep_statement3", "rep_statement4",
                          "rep_statement5", "rep_from1", "rep_from2", "rep_where1", "rep_where2",
                          "rep_where3", "rep_group", "rep_having", "rep_order"}) {
        cols.emplace_back(c, "char(2000)");
        select += std::string(", ") + c;
    }
    // The leading blank keeps FROM apart from rep_order, the last name added.
    select += " FROM kavo2k_supreports";
    // Two text lines need the larger height of 148: the second starts at 72 and is 64 high, so it
    // ends at 136.
    Definition d = list(select, std::move(cols), "kavo2k_supreports", 148);
    ReportObject cat = shown("rep_cat", 30, 72, 1110);
    cat.font.weight = 700;
    // The row holds the category as a number and this table pairs it with a text, so 3 stands for
    // "Teacher Related Variables". A new category in the data needs a pair here too.
    cat.code_table = {{"1", "School Particulars Variables"},
                      {"2", "Building, Equipment and Facilities Variables"},
                      {"3", "Teacher Related Variables"},
                      {"4", "Enrolment by Caste Variables"},
                      {"5", "Incentives for Enrolment of Primary"},
                      {"6", "Incentives for Enrolment of Upper Primary"}};
    d.objects = {shown("rep_code", 9, 4, 160, Align::Right), shown("rep_title", 197, 4, 1000), cat};
    return d;
}

}  // namespace

void register_list_reports() {
    // Each model is written out as text before it is registered. The name is how other code asks
    // for the list, so it can't be changed here alone.
    rt::report::register_definition("dw_cstmqry", rt::report::write_definition(cstmqry()));
    rt::report::register_definition("dw_cstmqry_pivot",
                                    rt::report::write_definition(cstmqry_pivot()));
    rt::report::register_definition("dw_supreports", rt::report::write_definition(supreports()));
}

}  // namespace telv_cst
