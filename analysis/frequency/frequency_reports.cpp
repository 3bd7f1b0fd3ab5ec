// The crosstab report definition of the two-way frequency tables, registered
// by name when the library loads. Every user replaces its SELECT with one of
// three columns in the same roles (across, down, count), taken by position.
#include "runtime/report/crosstab.h"
#include "runtime/report/registry.h"

namespace telva_win {

namespace {

using rt::report::ColumnDef;
using rt::report::CrosstabDef;
using rt::report::CrosstabLayout;
using rt::report::Definition;

Definition fre_calc() {
    CrosstabLayout layout;
    layout.row_width = 851;
    layout.value_width = 330;
    layout.total_width = 686;
    layout.font_height = 10;
    Definition d = rt::report::crosstab_definition(
        "SELECT range, fld_name, frequency FROM fre_tab",
        {ColumnDef("range", "char(40)"), ColumnDef("fld_name", "char(40)"),
         ColumnDef("frequency", "number")},
        CrosstabDef{{"range"}, {"fld_name"}, {"sum(frequency for crosstab)"}, {}}, layout);
    // The callers set the label over the value columns by this name.
    for (auto& o : d.objects)
        if (o.name == "crosstab_column_t") o.name = "qd_t";
    return d;
}

}  // namespace

void register_frequency_reports() {
    rt::report::register_definition("dw_fre_calc", rt::report::write_definition(fre_calc()));
}

}  // namespace telva_win
