// The stored report definitions over the data dictionaries (Kavo2k_Query,
// marl_query, kavo2k_genbdict), registered by name when the library loads.
// They are built as models and written in the engine's syntax, so that they
// always parse.
#include <initializer_list>
#include <string>

#include "runtime/report/definition.h"
#include "runtime/report/registry.h"

namespace telvane {

namespace {

using rt::report::Align;
using rt::report::BandKind;
using rt::report::ColumnDef;
using rt::report::Definition;
using rt::report::ObjectKind;
using rt::report::ReportObject;

constexpr int kRowHeight = 72;   // detail band, layout units
constexpr int kLineHeight = 64;  // one line of 8-point text

ReportObject text(const std::string& name, BandKind band, int x, int y, int w,
                  const std::string& caption, int weight = 700) {
    ReportObject o = rt::report::object_at(ObjectKind::Text, name, band, x, y, w, kLineHeight);
    o.text = caption;
    o.font.weight = weight;
    return o;
}

// Places a data cell in the detail band, so it repeats for each row. Every name passed here is
// also a ColumnDef of the same definition; keep that pairing when renaming. Tab numbers rise in
// tens from left to right, which leaves room to insert a cell.
ReportObject column(const std::string& name, int x, int w, int tab, Align align = Align::Left) {
    ReportObject o =
        rt::report::object_at(ObjectKind::Column, name, BandKind::Detail, x, 4, w, kLineHeight);
    o.tab_sequence = tab;
    o.alignment = align;
    return o;
}

// The expression is kept as text for the report engine, so the C++ compiler does not check it.
// Text literals inside it take single quotes.
ReportObject compute(const std::string& name, BandKind band, int x, int y, int w,
                     const std::string& expression, Align align = Align::Left) {
    ReportObject o = rt::report::object_at(ObjectKind::Compute, name, band, x, y, w, kLineHeight);
    o.expression = expression;
    o.alignment = align;
    return o;
}

// The key columns together identify a row. Each definition with an update table has them: the pair
// pbc_tnam and pbc_cnam, or colname alone.
ColumnDef col(const std::string& name, const std::string& type, bool key = false) {
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.key = key;
    return c;
}

// Sets what the reports share but no header, summary or footer height, so a builder that puts
// objects in one of those bands sets its height itself. Each builder lists its columns in the
// order of its select list; change the two together.
Definition base(const std::string& select, std::initializer_list<ColumnDef> columns) {
    Definition d;
    d.style = rt::report::Style::Tabular;
    d.units = rt::report::Units::Layout;
    d.source.select = select;
    d.columns = columns;
    d.detail.height = kRowHeight;
    d.print.margin_left = d.print.margin_right = 110;
    d.print.margin_top = d.print.margin_bottom = 96;
    return d;
}

const char* kQueryColumns = "pbc_tnam, pbc_cnam, pbc_labl, pbc_type, pbc_mnuopt";

// DISTINCT gives one row per table: three rows for table A and two for B come out as A and B. No
// key or update table is named, unlike in the other definitions here.
Definition table_list() {
    Definition d =
        base("SELECT DISTINCT pbc_tnam FROM Kavo2k_Query", {col("pbc_tnam", "char(35)")});
    d.header.height = 80;
    d.objects = {text("pbc_tnam_t", BandKind::Header, 10, 8, 800, "Pbc Tnam"),
                 column("pbc_tnam", 10, 800, 10)};
    return d;
}

// Lists the columns of one table that have no row in marl_query. With A, B and C in Kavo2k_Query
// and B in marl_query, the result is A and C. DISTINCT covers all four selected columns, so a
// column stored with two different labels appears twice.
Definition column_list() {
    // NOT EXISTS rather than NOT IN: a marl_query row with a null column name
    // must not hide every column of the table.
    Definition d = base(
        "SELECT DISTINCT q.pbc_cnam, q.pbc_labl, q.pbc_tnam, q.pbc_type FROM Kavo2k_Query q "
        "WHERE q.pbc_tnam = :TName AND NOT EXISTS (SELECT 1 FROM marl_query m "
        "WHERE m.pbc_tnam = :TName AND m.pbc_cnam = q.pbc_cnam)",
        {col("pbc_cnam", "char(35)", true), col("pbc_labl", "char(254)"),
         col("pbc_tnam", "char(35)", true), col("pbc_type", "char(1)")});
    // The name must match :TName in the select, where the one value fills both the outer filter
    // and the subquery.
    d.source.arguments = {{"TName", "string"}};
    d.source.update_table = "Kavo2k_Query";
    d.header.height = 80;
    d.objects = {text("pbc_cnam_t", BandKind::Header, 10, 8, 400, "Pbc Cnam"),
                 column("pbc_cnam", 10, 400, 10), column("pbc_labl", 430, 1200, 20),
                 column("pbc_tnam", 1650, 400, 30), column("pbc_type", 2070, 120, 40)};
    return d;
}

// Fetches six columns but draws only the label; the other five are in each row without being
// shown.
Definition common_query_var() {
    Definition d = base(
        "SELECT pbc_tnam, pbc_cnam, pbc_labl, pbc_type, pbc_mnuopt, pbc_cmnt FROM marl_query "
        "ORDER BY pbc_tnam ASC, pbc_cnam ASC",
        {col("pbc_tnam", "char(35)", true), col("pbc_cnam", "char(35)", true),
         col("pbc_labl", "char(254)"), col("pbc_type", "char(1)"), col("pbc_mnuopt", "number"),
         col("pbc_cmnt", "char(254)")});
    d.source.update_table = "marl_query";
    d.objects = {column("pbc_labl", 10, 1400, 10)};
    return d;
}

Definition query_info() {
    // The std::string is needed because two char pointers cannot be added. Rows with equal
    // pbc_mnuopt come together, but their order among themselves is left to the database.
    Definition d = base(
        std::string("SELECT ") + kQueryColumns + " FROM Kavo2k_Query ORDER BY pbc_mnuopt ASC",
        {col("pbc_tnam", "char(35)", true), col("pbc_cnam", "char(35)", true),
         col("pbc_labl", "char(254)"), col("pbc_type", "char(1)"), col("pbc_mnuopt", "number")});
    d.source.update_table = "Kavo2k_Query";
    // The header's three lines start at 8, 96 and 184, and the last ends at 184 + 64 = 248, inside
    // 260.
    d.header.height = 260;
    d.summary.height = 90;
    d.footer.height = 80;
    // Each heading repeats the x and width of its column, so move them together. The last column
    // ends at 2240 + 250 = 2490, and so does the right-aligned page number, at 1700 + 790.
    d.objects = {
        text("t_title", BandKind::Header, 10, 8, 2400,
             "Data dictionary for D I R U 2 0 0 1 database"),
        compute("c_date", BandKind::Header, 10, 96, 1200,
                "'As on: ' + string(today(), 'dd-mmmm-yyyy')"),
        text("pbc_tnam_t", BandKind::Header, 10, 184, 450, "Table Name"),
        text("pbc_cnam_t", BandKind::Header, 480, 184, 450, "Column Name"),
        text("pbc_labl_t", BandKind::Header, 950, 184, 1100, "Column Label"),
        text("pbc_type_t", BandKind::Header, 2070, 184, 150, "Type"),
        text("pbc_mnuopt_t", BandKind::Header, 2240, 184, 250, "Table Id"),
        column("pbc_tnam", 10, 450, 10),
        column("pbc_cnam", 480, 450, 20),
        column("pbc_labl", 950, 1100, 30),
        column("pbc_type", 2070, 150, 40),
        column("pbc_mnuopt", 2240, 250, 50, Align::Right),
        compute("c_count", BandKind::Summary, 10, 16, 1200, "'Toral fields: ' + rowcount()"),
        compute("c_page", BandKind::Footer, 1700, 8, 790, "'Page ' + page() + ' of ' + pageCount()",
                Align::Right),
    };
    return d;
}

// The builders pick these by position: tbldefin takes all seven, varqry the first five. An entry
// inserted in the middle would shift the later indexes away from the select lists.
const ColumnDef kGenbColumns[] = {
    col("colname", "char(8)", true), col("collabel", "char(30)"), col("coltype", "char(8)"),
    col("colwidth", "number"),       col("coldecml", "number"),   col("colcmnt", "char(2000)"),
    col("coladded", "number"),
};

// Four cells need a format or property expressions, which column() does not take, so they are
// built first as locals. The object list copies them, so a setting made after it is filled would
// be lost. coladded is fetched but has no cell.
Definition tbldefin() {
    Definition d = base(
        "SELECT colname, collabel, coltype, colwidth, coldecml, colcmnt, coladded "
        "FROM kavo2k_genbdict",
        {kGenbColumns[0], kGenbColumns[1], kGenbColumns[2], kGenbColumns[3], kGenbColumns[4],
         kGenbColumns[5], kGenbColumns[6]});
    d.source.update_table = "kavo2k_genbdict";
    d.header.height = 260;
    ReportObject type_col = column("coltype", 330, 250, 20);
    type_col.format = "[General]";
    // New rows show their type box lowered; the key columns, and the sizes
    // that a date or logical column has no use for, are protected.
    type_col.property_expressions["border"] = "if (isrownew(), 5, 0)";
    // A row named BLKCD or AC_YEAR gives 1 and locks its name cell; other names give 0.
    ReportObject name_col = column("colname", 10, 300, 10);
    name_col.property_expressions["protect"] =
        "If( ColName = 'BLKCD' Or ColName = 'AC_YEAR' , 1, 0 )";
    // This lists the locked types, so a type not named here gives 0 and keeps its width open.
    ReportObject width_col = column("colwidth", 600, 200, 30, Align::Right);
    width_col.property_expressions["protect"] =
        "If( ColType = 'Logical', 1, if(ColType = 'Date',1,0))";
    // The test runs the other way round from the width's: only Number is open. A new type would
    // get an open width and locked decimals unless these expressions change.
    ReportObject decml_col = column("coldecml", 820, 200, 40, Align::Right);
    decml_col.property_expressions["protect"] = "If( ColType = 'Number', 0, 1 )";
    // Kept as the system has it: the heading's spelling.
    d.objects = {
        text("t_head", BandKind::Header, 10, 8, 1500, "Block Level Table Defaination"),
        text("t_tag", BandKind::Header, 1550, 8, 500, "[ TBLDEFIN ]"),
        compute("c_datetime", BandKind::Header, 10, 96, 1400,
                "string(now(), 'dd, mmmm yyyy hh:mm AM/PM')"),
        text("colname_t", BandKind::Header, 10, 184, 300, "Column Name"),
        text("coltype_t", BandKind::Header, 330, 184, 250, "Data Type"),
        text("colwidth_t", BandKind::Header, 600, 184, 200, "Width"),
        text("coldecml_t", BandKind::Header, 820, 184, 200, "Decimal"),
        text("collabel_t", BandKind::Header, 1040, 184, 700, "Label"),
        text("colcmnt_t", BandKind::Header, 1760, 184, 1100, "Comment"),
        name_col,
        type_col,
        width_col,
        decml_col,
        column("collabel", 1040, 700, 50),
        column("colcmnt", 1760, 1100, 60),
    };
    return d;
}

// Reads the same table as tbldefin, without colcmnt and coladded, and sets no property expressions
// on its cells.
Definition varqry() {
    Definition d =
        base("SELECT colname, collabel, coltype, colwidth, coldecml FROM kavo2k_genbdict",
             {kGenbColumns[0], kGenbColumns[1], kGenbColumns[2], kGenbColumns[3], kGenbColumns[4]});
    d.source.update_table = "kavo2k_genbdict";
    d.header.height = 260;
    d.footer.height = 80;
    d.objects = {
        text("coldecml_t", BandKind::Header, 1800, 184, 200, "Decimal"),
        text("colwidth_t", BandKind::Header, 1580, 184, 200, "Width"),
        text("coltype_t", BandKind::Header, 1310, 184, 250, "Type"),
        text("vardesc_t", BandKind::Header, 330, 184, 960, "Variable Description"),
        text("varnam_t", BandKind::Header, 10, 184, 300, "Name"),
        text("t_title", BandKind::Header, 10, 8, 1200, "Variable List"),
        compute("c_datetime", BandKind::Header, 10, 96, 1400,
                "string(now(), 'd-mmm-yyyy h:mm:ss AM/PM')"),
        column("colname", 10, 300, 10),
        column("collabel", 330, 960, 20),
        column("coltype", 1310, 250, 30),
        column("colwidth", 1580, 200, 40, Align::Right),
        column("coldecml", 1800, 200, 50, Align::Right),
        compute("c_page", BandKind::Footer, 1200, 8, 800, "'Page ' + page() + ' of ' + pageCount()",
                Align::Right),
    };
    return d;
}

}  // namespace

// Stores the written text of each model under the name by which it is looked up, so a renamed
// report must be renamed for its users too. The builders read kGenbColumns, which is filled while
// the library loads, so this must run after that.
void register_dictionary_reports() {
    using rt::report::register_definition;
    using rt::report::write_definition;
    register_definition("d_table_list", write_definition(table_list()));
    register_definition("d_column_list", write_definition(column_list()));
    register_definition("dw_common_query_var", write_definition(common_query_var()));
    register_definition("dw_query_info", write_definition(query_info()));
    register_definition("dw_tbldefin", write_definition(tbldefin()));
    register_definition("dw_varqry", write_definition(varqry()));
}

}  // namespace telvane
