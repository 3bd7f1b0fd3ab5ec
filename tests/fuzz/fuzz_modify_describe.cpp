// Modify and Describe with any text: a refused Modify leaves the report as
// it was, and whatever Modify accepts leaves a definition that round-trips.

#include <cstdint>
#include <vector>

#include "runtime/report/definition.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/report.h"
#include "tests/fuzz/fuzz_check.h"

using namespace rt::report;
using rt::Value;

namespace {

// Builds a grid with one object of each of three kinds: a text in the header, a column, and a
// computed total in the summary. Modify and Describe thus have names, bands and an expression to
// work on.
void load(Report& r) {
    Definition d;
    d.style = Style::Grid;
    d.columns = {{"code", "char(10)"}, {"n", "decimal(2)"}};
    ReportObject h;
    h.kind = ObjectKind::Text;
    h.name = "code_t";
    h.text = "Code";
    h.band = BandKind::Header;
    ReportObject c;
    c.kind = ObjectKind::Column;
    c.name = "code";
    c.column = "code";
    ReportObject k;
    k.kind = ObjectKind::Compute;
    k.name = "total";
    k.band = BandKind::Summary;
    k.expression = "sum(n for all)";
    d.objects = {h, c, k};
    ColumnStore st({ColumnKind::Text, ColumnKind::Real});
    std::vector<uint32_t> order;
    for (int i = 0; i < 3; ++i) {
        uint32_t row = st.append_row();
        st.set(row, 0, Value("c" + std::to_string(i)));
        st.set(row, 1, Value(i * 1.5));
        order.push_back(row);
    }
    detail::ReportAccess::load(r, d, std::move(st), order, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Report r;
    load(r);
    // Taken ahead of the first Describe, so the comparison after a refused Modify would also show
    // a change made by describing.
    const std::string before = r.syntax();
    (void)r.Describe(text);
    const std::string answer = r.Modify(text);
    // An empty answer means that Modify accepted the text. Any other answer is a refusal, and the
    // syntax must then match the earlier one exactly.
    if (!answer.empty()) FUZZ_CHECK(r.syntax() == before, "a refused Modify changes nothing");
    Definition d;
    std::string err;
    FUZZ_CHECK(parse_definition(r.syntax(), d, err), "the modified report's syntax parses: " + err);
    FUZZ_CHECK(write_definition(d) == r.syntax(), "the modified definition round-trips");
    (void)r.Describe(text);
    (void)r.Describe("DataWindow.Objects");
    // The rows must still be readable through the first column after whatever Modify did to the
    // definition.
    for (long row = 1; row <= r.RowCount(); ++row) (void)r.GetItemString(row, 1);
    return 0;
}
