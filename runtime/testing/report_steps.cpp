// The scenario steps on report controls, through the report control's own
// operations (built when the report control tier is part of the build).

#include <cctype>

#include "runtime/report/report.h"
#include "runtime/testing/scenario.h"
#include "runtime/ui/reportctl/datawindow.h"

namespace rt::testing {

namespace {

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The column of a scenario word: a number, or a name (without regard to case).
int column_of(const rt::DataWindow& dw, const std::string& column) {
    if (all_digits(column)) {
        int n = std::stoi(column);
        return n >= 1 && n <= dw.report().ColumnCount() ? n : 0;
    }
    return dw.report().column_number(column);
}

}  // namespace

void install_report_steps(ScenarioHooks& h) {
    if (!h.report_rows)
        h.report_rows = [](rt::Control& c) -> std::optional<long> {
            auto* dw = dynamic_cast<rt::DataWindow*>(&c);
            if (!dw) return std::nullopt;
            return dw->RowCount();
        };
    if (!h.report_item)
        h.report_item = [](rt::Control& c, long row,
                           const std::string& column) -> std::optional<std::string> {
            auto* dw = dynamic_cast<rt::DataWindow*>(&c);
            if (!dw) return std::nullopt;
            int col = column_of(*dw, column);
            if (col == 0 || row < 1 || row > dw->RowCount()) return std::nullopt;
            return dw->GetItemString(row, col);
        };
    if (!h.report_describe)
        h.report_describe = [](rt::Control& c,
                               const std::string& property) -> std::optional<std::string> {
            auto* dw = dynamic_cast<rt::DataWindow*>(&c);
            if (!dw) return std::nullopt;
            return dw->Describe(property);
        };
    if (!h.report_click_cell)
        h.report_click_cell = [](rt::Control& c, long row, const std::string& column) {
            auto* dw = dynamic_cast<rt::DataWindow*>(&c);
            if (!dw || !dw->usable()) return false;
            int col = column_of(*dw, column);
            return col != 0 && dw->user_click_cell(row, col);
        };
}

}  // namespace rt::testing
