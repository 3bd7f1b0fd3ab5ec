// The description report of the variable-generation window: the variable
// names with their descriptions, the descriptions editable and written back
// to Kavo2k_TmpVar by Save.
#include "vargen/var_desc_report.h"

#include "runtime/report/definition.h"
#include "runtime/report/registry.h"

namespace telv_var {

namespace {

using rt::report::BandKind;
using rt::report::ColumnDef;
using rt::report::Definition;
using rt::report::ObjectKind;
using rt::report::ReportObject;

constexpr int kLineHeight = 64;

ReportObject heading(const char* name, int x, int w, const char* caption) {
    ReportObject o =
        rt::report::object_at(ObjectKind::Text, name, BandKind::Header, x, 8, w, kLineHeight);
    o.text = caption;
    o.font.weight = 700;
    return o;
}

ReportObject cell(const char* name, int x, int w, int tab) {
    ReportObject o =
        rt::report::object_at(ObjectKind::Column, name, BandKind::Detail, x, 4, w, kLineHeight);
    o.tab_sequence = tab;
    return o;
}

Definition var_desc() {
    Definition d;
    d.style = rt::report::Style::Grid;
    d.units = rt::report::Units::Layout;
    // Dv1 .. Dv20 in their numeric order, not as texts sort.
    d.source.select =
        "SELECT VARNAM, VARDESC FROM KAVO2K_TMPVAR ORDER BY LENGTH(TRIM(VARNAM)), VARNAM";
    d.source.update_table = "KAVO2K_TMPVAR";
    // The name is the key and stays as it is; only the description is edited.
    d.columns = {ColumnDef("varnam", "char(10)", "VARNAM", true, false),
                 ColumnDef("vardesc", "char(100)", "VARDESC")};
    d.header.height = 80;
    d.detail.height = 72;
    d.objects = {heading("varnam_t", 10, 300, "Variable"),
                 heading("vardesc_t", 320, 1500, "Description"), cell("varnam", 10, 300, 0),
                 cell("vardesc", 320, 1500, 10)};
    return d;
}

}  // namespace

void register_reports() {
    rt::report::register_definition("Dw_Var_Desc", rt::report::write_definition(var_desc()));
}

}  // namespace telv_var
