// The enrolment crosstab of the custom-query library, registered by name; a
// pivot definition reaches it through its name stored as data.
#include <string>
#include <vector>

#include "runtime/report/crosstab.h"
#include "runtime/report/registry.h"

namespace telv_cst {

namespace {

using rt::report::ColumnDef;
using rt::report::CrosstabDef;
using rt::report::CrosstabLayout;
using rt::report::Definition;

Definition cross_enrolment() {
    std::vector<ColumnDef> cols = {ColumnDef("schcd", "char(11)"), ColumnDef("ac_year", "char(9)")};
    std::string select = "SELECT t.schcd, t.ac_year";
    for (int k = 1; k <= 8; ++k)
        for (const char* sex : {"b", "g"}) {
            std::string name = "c" + std::to_string(k) + "_tot" + sex;
            cols.emplace_back(name, "number");
            select += ", t." + name;
        }
    cols.emplace_back("distname", "char(30)");
    // A school belongs to the district whose code is the first four
    // characters of its school code.
    select +=
        ", d.distname FROM marls_totenrolment t, marls_district d "
        "WHERE substr(t.schcd, 1, 4) = d.distcd";
    CrosstabLayout layout;
    layout.title = "Enrolment";
    Definition d = rt::report::crosstab_definition(
        select, std::move(cols),
        CrosstabDef{{"ac_year"}, {"distname"}, {"sum(c1_totb for crosstab)"}, {}}, layout);
    for (auto& o : d.objects) {
        if (o.name == "crosstab_column_t") o.text = "Academic Year";
        if (o.name == "title_t") o.font.height = 10;
    }
    return d;
}

}  // namespace

void register_crosstab_reports() {
    rt::report::register_definition("dw_cross_enrolment",
                                    rt::report::write_definition(cross_enrolment()));
}

}  // namespace telv_cst
