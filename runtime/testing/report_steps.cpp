// The scenario steps on report controls, through the report control's own
// operations. They join the step table when this tier is loaded; steps of
// the report control's dialogs belong here too.

#include <cctype>

#include "runtime/base/text.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/scenario.h"
#include "runtime/testing/step_table.h"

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

// The report control a step names, or null after failing the step.
rt::DataWindow* report_control(ScenarioContext& x, const Step& s, const std::string& target) {
    rt::Control* c = x.control(s, target);
    if (!c) return nullptr;
    auto* dw = dynamic_cast<rt::DataWindow*>(c);
    if (!dw) x.fail(s, "a report control", "not a report control");
    return dw;
}

// Display-only when no column takes typing: none is in the tab order
// unprotected.
bool read_only(const rt::DataWindow& dw) {
    for (int col = 1; col <= dw.report().ColumnCount(); ++col) {
        std::string n = "#" + std::to_string(col);
        if (rt::Long(dw.Describe(n + ".TabSequence")) > 0 && dw.Describe(n + ".Protect") != "1")
            return false;
    }
    return true;
}

void register_report_steps() {
    scenario_hooks().report_read_only = [](rt::Control& c) -> std::optional<bool> {
        auto* dw = dynamic_cast<rt::DataWindow*>(&c);
        if (!dw) return std::nullopt;
        return read_only(*dw);
    };
    add_step("cell TARGET.CTRL ROW COLUMN",
             [](ScenarioContext& x, const Step& s, const Captures& c) {
                 rt::DataWindow* dw = report_control(x, s, c[0]);
                 if (!dw) return;
                 bool done = false;
                 rt::run_action([&] {
                     int col = column_of(*dw, c[2]);
                     done = dw->usable() && col != 0 && dw->user_click_cell(c.number(1), col);
                 });
                 x.driver().run_posted();
                 if (!done) x.fail(s, "a cell at row " + c[1] + " column " + c[2], "none");
             });
    add_step("expect TARGET.CTRL rows N", [](ScenarioContext& x, const Step& s, const Captures& c) {
        if (rt::DataWindow* dw = report_control(x, s, c[0]))
            x.check(s, dw->RowCount() == c.number(1), c[1] + " rows",
                    std::to_string(dw->RowCount()));
    });
    add_step("expect TARGET.CTRL row N", [](ScenarioContext& x, const Step& s, const Captures& c) {
        if (rt::DataWindow* dw = report_control(x, s, c[0]))
            x.check(s, dw->GetRow() == c.number(1), "row " + c[1], std::to_string(dw->GetRow()));
    });
    add_step("expect TARGET.CTRL item ROW COLUMN \"TEXT\"",
             [](ScenarioContext& x, const Step& s, const Captures& c) {
                 rt::DataWindow* dw = report_control(x, s, c[0]);
                 if (!dw) return;
                 long row = c.number(1);
                 int col = column_of(*dw, c[2]);
                 if (col == 0 || row < 1 || row > dw->RowCount())
                     return x.fail(s, "a cell at row " + c[1] + " column " + c[2], "none");
                 std::string v = dw->GetItemString(row, col);
                 x.check(s, v == c[3], rt::quote_text(c[3]), rt::quote_text(v));
             });
    add_step("expect TARGET.CTRL describe \"PROPERTY\" \"TEXT\"",
             [](ScenarioContext& x, const Step& s, const Captures& c) {
                 if (rt::DataWindow* dw = report_control(x, s, c[0])) {
                     std::string v = dw->Describe(c[1]);
                     x.check(s, v == c[2], rt::quote_text(c[2]), rt::quote_text(v));
                 }
             });
    // The sort and filter dialogs' answers, taken in order by the next of
    // either dialog: the criteria as the user would type them.
    for (const char* step : {"answer-sort \"CRITERIA\"", "answer-filter \"CRITERIA\""})
        add_step(step, [](ScenarioContext& x, const Step&, const Captures& c) {
            x.driver().dialogs().answer_ask(rt::AskAnswer{1, {{"criteria", c[0]}}, {}});
        });
    // The crosstab dialog's answers: the source names for its columns and
    // rows, the aggregates for its values ("sum(totboys)", "count(schcode)").
    add_step("answer-crosstab cancel", [](ScenarioContext& x, const Step&, const Captures&) {
        x.driver().dialogs().answer_crosstab(rt::AskAnswer{});
    });
    add_step("answer-crosstab columns \"NAME\"... rows \"NAME\"... values \"EXPR\"...",
             [](ScenarioContext& x, const Step&, const Captures& c) {
                 rt::AskAnswer a;
                 a.result = 1;
                 a.lists["columns"] = c.list(0);
                 a.lists["rows"] = c.list(1);
                 a.lists["values"] = c.list(2);
                 x.driver().dialogs().answer_crosstab(std::move(a));
             });
}

const bool registered = (register_report_steps(), true);

}  // namespace

}  // namespace rt::testing
