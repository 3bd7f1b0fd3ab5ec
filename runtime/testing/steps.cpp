// The steps and expectations of the scenario language, one form each.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/scenario.h"
#include "runtime/testing/step_table.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"

namespace rt::testing {

// Registers the built-in forms of the scenario language, pairing each word pattern with a handler
// that the step table calls with the context, the step and the captured words. User actions go
// through the driver, which gives the reason when one did not take. Expectations read the live
// windows, the boxes shown, the database or files and report through check() or fail(), after
// which the file goes on, while a failed database or SQL step calls stop() and ends it. Where a
// program hook is set it takes the place of the default here, which works on the shared
// transaction or runs pdftotext. Forms are tried in the order they are added, so the order of the
// calls below is part of the language.
void add_builtin_step(const std::string& pattern, StepHandler handler);  // step_table.cpp

namespace {

using Ctx = ScenarioContext;
using Caps = Captures;

std::string quote(const std::string& s) {
    return rt::quote_text(s);
}

// Joins the quoted entries with one blank between them. An empty list gives "no entries", so a
// failure line never ends in nothing.
std::string quote_list(const std::vector<std::string>& items) {
    if (items.empty()) return "no entries";
    std::string out;
    for (auto& i : items) out += (out.empty() ? "" : " ") + quote(i);
    return out;
}

// Has the same shape as the expected text built by the box expectations, so the two halves of a
// failure line can be compared word by word.
std::string box_text(const BoxRecord& b) {
    return "box " + quote(b.caption) + " " + quote(b.text);
}

// `*` matches any run of characters; everything else stands for itself.
bool like(const std::string& text, const std::string& pattern) {
    // star is the place of the last `*` met in the pattern, npos before the first, and mark is
    // where in the text the run it matches ends. Going back to the last star is enough, since the
    // earlier ones already matched as little as they could.
    size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and the pattern resumes just
            // after it. With text "aab" and pattern "*ab", the second "a" does not match "b", so
            // mark becomes 1 and matching restarts there, this time to the end.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up here, so what remains of the pattern may only be stars, which match
    // nothing. An empty pattern thus matches only an empty text.
    return p == pattern.size();
}

// The last number written in a text ("-12.50", ".5"), or nullopt.
std::optional<std::string> last_number(const std::string& text) {
    // Works backwards from the last digit, so punctuation after the number is dropped: "Total
    // 12.50." skips the full stop and gives "12.50". A text without a digit gives nullopt.
    size_t end = text.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
    if (end == 0) return std::nullopt;
    size_t begin = end;
    bool point = false;
    while (begin > 0) {
        char c = text[begin - 1];
        if (std::isdigit(static_cast<unsigned char>(c)))
            --begin;
        else if (c == '.' && !point) {
            // Only one point belongs to a number; a second one ends the scan, so "1.2.3" gives
            // "2.3".
            point = true;
            --begin;
        } else
            break;
    }
    if (begin > 0 && text[begin - 1] == '-') --begin;
    return text.substr(begin, end - begin);
}

// N written with d decimals matches a number that rounds to it at d decimals.
bool same_number(const std::string& found, const std::string& want) {
    // The wanted text sets the precision through the digits after its point, so "12.5" and "12.50"
    // ask for different things. If either text is not a number the answer is false, and the
    // expectation fails.
    const std::string n = rt::Trim(want);
    if (!rt::IsNumber(n) || !rt::IsNumber(found)) return false;
    size_t dot = n.find('.');
    int decimals = dot == std::string::npos ? 0 : int(n.size() - dot - 1);
    double scale = std::pow(10.0, decimals);
    // Both sides are scaled and rounded to whole numbers, which avoids comparing fractions
    // exactly. For "12.5" the scale is 10: a found 12.46 becomes 124.6, rounds to 125 and matches,
    // while 12.44 rounds to 124 and does not. For "12.50" the scale is 100, and 12.46 fails with
    // 1246 against 1250.
    return std::llround(rt::Double(found) * scale) == std::llround(rt::Double(n) * scale);
}

// Stands in when no sql_runner hook is set. It commits each statement on its own, so a later step
// does not depend on a transaction left open by this one.
bool default_sql(const std::string& sql, std::string& error) {
    rt::db::Transaction* t = rt::shared_transaction();
    if (!t || !t->IsConnected()) {
        error = "tran_orcl is not connected";
        return false;
    }
    if (t->ExecuteImmediate(sql) != 0) {
        // The error text is copied before the rollback, which works on the same transaction object
        // and could replace it.
        error = t->SQLErrText;
        t->Rollback();
        return false;
    }
    if (t->Commit() != 0) {
        error = t->SQLErrText;
        return false;
    }
    return true;
}

// Stands in when no query_runner hook is set. The return value tells whether the query ran;
// whether it found a row is told by value, so true with nullopt means a good query without rows.
bool default_query(const std::string& select, std::optional<std::string>& value,
                   std::string& error) {
    rt::db::Transaction* t = rt::shared_transaction();
    if (!t || !t->IsConnected()) {
        error = "tran_orcl is not connected";
        return false;
    }
    // Cleared first, so that a value the caller left in it cannot pass for a row when the query
    // returns none.
    value.reset();
    long rc = t->retrieve(select, {}, [&](const rt::db::RowReader& r) {
        if (r.column_count() < 1) return false;
        switch (r.type(0)) {
            case rt::db::CellType::Null:
                // A null in the first column becomes an empty text, not nullopt, which is kept for
                // "no row". So `expect query "..." ""` holds for a null, and `expect query "..."
                // none` does not.
                value = std::string();
                break;
            case rt::db::CellType::Integer:
                value = std::to_string(r.integer(0));
                break;
            case rt::db::CellType::Real:
                value = rt::number_to_text(r.real(0));
                break;
            case rt::db::CellType::Text:
                value = std::string(r.text(0));
                break;
        }
        // False tells retrieve that no further row is wanted; only the first one counts.
        return false;
    });
    if (rc != 0) {
        error = t->SQLErrText;
        return false;
    }
    return true;
}

std::optional<std::string> default_pdf_text(const std::string& path) {
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below, and -layout keeps
    // the words placed as on the page.
    p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    // A program that does not start, one that takes over 30 seconds and one that exits with an
    // error all give nullopt.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

// Display-only (true) or taking typing (false); nullopt for a control that
// is neither an edit nor a report control.
std::optional<bool> read_only(rt::Control& c) {
    // Asks the Qt widget itself first, so any control built on one of these two edits is covered
    // whatever its runtime class.
    if (auto* e = qobject_cast<QLineEdit*>(c.widget())) return e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(c.widget())) return m->isReadOnly();
    // A drop-down list that allows typing counts as editable. One that does not is neither answer
    // here and goes on to the hook, or to nullopt when no hook is set.
    if (auto* d = dynamic_cast<rt::DropDownListBox*>(&c)) {
        if (d->AllowEdit()) return false;
    }
    if (scenario_hooks().report_read_only) return scenario_hooks().report_read_only(c);
    return std::nullopt;
}

// "db empty" / "db demo" on the database server of the run.
void server_database(Ctx& x, const Step& s, bool demo) {
    // The caller must have checked that server_db_maker is set, as calling an empty std::function
    // throws. The connect text it fills in goes to the same connect() that otherwise takes a file
    // path.
    std::string server, error;
    if (!scenario_hooks().server_db_maker(demo, server, error))
        return x.stop(s, demo ? "a demo database" : "a new database", quote(error));
    x.connect(s, server);
}

void setup_steps() {
    add_builtin_step("db empty", [](Ctx& x, const Step& s, const Caps&) {
        if (scenario_hooks().server_db_maker) return server_database(x, s, false);
        std::string path = x.new_database_path(), error;
        if (!rt::db::Transaction::create_database(path, &error))
            return x.stop(s, "a new database", quote(error));
        // The result needs no check here, because connect() stops the file itself on failure.
        x.connect(s, path);
    });
    add_builtin_step("db demo", [](Ctx& x, const Step& s, const Caps&) {
        // A server maker goes first, so the same scenario runs on a file or on a server without a
        // change. Only a run on files needs demo_db_maker.
        if (scenario_hooks().server_db_maker) return server_database(x, s, true);
        if (!scenario_hooks().demo_db_maker) return x.stop(s, "a demo database", "not available");
        std::string path = x.new_database_path();
        if (!scenario_hooks().demo_db_maker(path))
            return x.stop(s, "a demo database", "the generator failed");
        x.connect(s, path);
    });
    add_builtin_step("sql \"STATEMENT\"", [](Ctx& x, const Step& s, const Caps& c) {
        std::string error;
        auto& h = scenario_hooks();
        bool done = h.sql_runner ? h.sql_runner(c[0], error) : default_sql(c[0], error);
        // Stops the file instead of only failing the step, since the steps after it may count on
        // the rows this statement was to write.
        if (!done) x.stop(s, "the statement to run", quote(error));
    });
    add_builtin_step("global NAME \"TEXT\"",
                     [](Ctx&, const Step&, const Caps& c) { rt::globals().set(c[0], c[1]); });
    add_builtin_step("screen WIDTH HEIGHT", [](Ctx&, const Step&, const Caps& c) {
        rt::set_screen_size(int(c.number(0)), int(c.number(1)));
    });
    add_builtin_step("frame", [](Ctx& x, const Step& s, const Caps&) {
        if (!scenario_hooks().frame_starter) return x.fail(s, "the frame", "not available");
        rt::Window* f = nullptr;
        rt::run_action([&] { f = scenario_hooks().frame_starter(); });
        // The driver is given the frame before the posted events run, so work done by those events
        // already finds it set.
        x.driver().set_frame(f);
        x.driver().run_posted();
        // Checked after the posted events, because one of them may have closed the window again. f
        // can then be non-null and yet name no open window, which is what IsValid tells.
        if (!f || !rt::IsValid(f)) x.fail(s, "the frame window open", "none");
    });
}

// The actions that can be refused pass the driver's true or false to act(), which fails the step
// with the driver's reason. The answer and printer forms only leave something for a later step to
// use and cannot fail, so they belong before the step that brings up the box or prints.
void user_steps() {
    add_builtin_step("open CLASS [\"PARAMETER\"]", [](Ctx& x, const Step& s, const Caps& c) {
        std::optional<std::string> parm;
        // An omitted parameter stays nullopt, while a given "" is passed on as an empty text;
        // testing the list, not c[1], keeps the two apart, since c[1] is "" in both cases.
        if (!c.list(1).empty()) parm = c[1];
        Driver& d = x.driver();
        // A window that did not open without an error from the driver is no failure of this step.
        // A scenario that needs the window open has to say so with `expect TARGET open`.
        if (!d.open_maybe(c[0], parm) && !d.last_error().empty())
            x.fail(s, c[0] + " to open", d.last_error());
    });
    add_builtin_step("close TARGET", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().close(c[0]));
    });
    add_builtin_step("menu TARGET ITEM", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().menu(c[0], c[1]));
    });
    add_builtin_step("highlight TARGET ITEM", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().highlight(c[0], c[1]));
    });
    add_builtin_step("key TARGET \"KEYS\"", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().key(c[0], c[1]));
    });
    add_builtin_step("type TARGET.CTRL \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().type(c[0], c[1]));
    });
    // Goes before the "ITEM" form, whose placeholder takes bare words too and would read #3 as an
    // entry's text. An entry whose text really is "#3" is reached by quoting it. The dblclick pair
    // follows the same rule.
    add_builtin_step("pick TARGET.CTRL #N", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().pick(c[0], int(c.number(1))));
    });
    add_builtin_step("pick TARGET.CTRL \"ITEM\"", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().pick(c[0], c[1]));
    });
    add_builtin_step("tick TARGET.CTRL",
                     [](Ctx& x, const Step& s, const Caps& c) { x.act(s, x.driver().tick(c[0])); });
    add_builtin_step("untick TARGET.CTRL", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().untick(c[0]));
    });
    add_builtin_step("click TARGET.CTRL", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().click(c[0]));
    });
    add_builtin_step("dblclick TARGET.CTRL #N", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().dblclick(c[0], int(c.number(1))));
    });
    add_builtin_step("dblclick TARGET.CTRL \"ITEM\"", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().dblclick(c[0], c[1]));
    });
    add_builtin_step("focus TARGET.CTRL", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().focus(c[0]));
    });
    add_builtin_step("tab TARGET.CTRL N", [](Ctx& x, const Step& s, const Caps& c) {
        x.act(s, x.driver().tab(c[0], int(c.number(1))));
    });
    add_builtin_step("answer N", [](Ctx& x, const Step&, const Caps& c) {
        x.driver().answer(int(c.number(0)));
    });
    // The bare word cancel has to be tried before the path form, which would take it as a file
    // name. A file of that name can still be given in quotes.
    add_builtin_step("answer-file cancel",
                     [](Ctx& x, const Step&, const Caps&) { x.driver().cancel_file(); });
    add_builtin_step("answer-file \"PATH\"",
                     [](Ctx& x, const Step&, const Caps& c) { x.driver().answer_file(x.path(c[0])); });
    add_builtin_step("printer \"PATH\"",
                     [](Ctx& x, const Step&, const Caps& c) { rt::set_print_file(x.path(c[0])); });
}

// The box forms share one cursor over the boxes shown: next_box() uses up the oldest one even when
// the comparison then fails. The next box expectation therefore looks at the following box, and
// one mismatch does not shift the rest.
void general_expectations() {
    add_builtin_step(
        "expect box like \"CAPTION\" \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
            std::string expected = "box like " + quote(c[0]) + " " + quote(c[1]);
            const BoxRecord* b = x.next_box();
            if (!b) return x.fail(s, expected, "no box");
            x.check(s, like(b->caption, c[0]) && like(b->text, c[1]), expected, box_text(*b));
        });
    add_builtin_step(
        "expect box number \"CAPTION\" \"N\"", [](Ctx& x, const Step& s, const Caps& c) {
            std::string expected = "box " + quote(c[0]) + " with the number " + c[1];
            const BoxRecord* b = x.next_box();
            if (!b) return x.fail(s, expected, "no box");
            auto n = last_number(b->text);
            // The caption must be equal, but of the text only the last number counts, at the
            // precision written in the step. A text without a number fails.
            x.check(s, b->caption == c[0] && n && same_number(*n, c[1]), expected, box_text(*b));
        });
    add_builtin_step("expect box \"CAPTION\" \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        std::string expected = "box " + quote(c[0]) + " " + quote(c[1]);
        const BoxRecord* b = x.next_box();
        if (!b) return x.fail(s, expected, "no box");
        x.check(s, b->caption == c[0] && b->text == c[1], expected, box_text(*b));
    });
    add_builtin_step("expect no-box", [](Ctx& x, const Step& s, const Caps&) {
        // Every box shown so far counts as expected after this, so a stray box fails one step and
        // not each later one.
        const BoxRecord* b = x.expect_no_box();
        x.check(s, !b, "no box", b ? box_text(*b) : "");
    });
    add_builtin_step("expect clipboard \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        std::string v = rt::Clipboard();
        x.check(s, v == c[0], "clipboard " + quote(c[0]), quote(v));
    });
    add_builtin_step("expect global NAME \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        std::string v = rt::globals().text(c[0]);
        x.check(s, v == c[1], "global " + c[0] + " " + quote(c[1]), quote(v));
    });
    // Runs the query for both forms below. On false the step has already failed, so the caller
    // must not check it again.
    auto query = [](Ctx& x, const Step& s, const std::string& select,
                    std::optional<std::string>& v) {
        std::string error;
        auto& h = scenario_hooks();
        bool done =
            h.query_runner ? h.query_runner(select, v, error) : default_query(select, v, error);
        if (!done) x.fail(s, "a query result", "error " + quote(error));
        return done;
    };
    // The literal none comes before the "VALUE" form, which would otherwise take it as the wanted
    // text. To expect the text none, quote it.
    add_builtin_step("expect query \"SELECT\" none", [query](Ctx& x, const Step& s, const Caps& c) {
        std::optional<std::string> v;
        if (query(x, s, c[0], v)) x.check(s, !v, "no row", v ? quote(*v) : "no row");
    });
    add_builtin_step("expect query \"SELECT\" \"VALUE\"",
                     [query](Ctx& x, const Step& s, const Caps& c) {
                         std::optional<std::string> v;
                         if (query(x, s, c[0], v))
                             x.check(s, v && *v == c[1], quote(c[1]), v ? quote(*v) : "no row");
                     });
    add_builtin_step("expect printed \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        auto pdf = scenario_hooks().pdf_text ? scenario_hooks().pdf_text : default_pdf_text;
        // Takes the files printed since the last such step, so two `expect printed` in a row do
        // not look at the same output: the second sees only what was printed in between.
        std::vector<std::string> jobs = x.take_printed();
        if (jobs.empty()) return x.fail(s, "printed " + quote(c[0]), "nothing printed");
        std::string all;
        // The texts of all files are searched as one. A file whose text cannot be read adds
        // nothing.
        for (auto& j : jobs)
            if (auto t = pdf(j)) all += *t;
        x.check(s, all.find(c[0]) != std::string::npos, "printed " + quote(c[0]),
                "not in what was printed");
    });
    add_builtin_step("expect file \"PATH\" contains \"TEXT\"", [](Ctx& x, const Step& s,
                                                                  const Caps& c) {
        // Binary mode keeps the line ends as they are in the file, so the search works on its
        // exact bytes.
        std::ifstream in(x.path(c[0]), std::ios::binary);
        if (!in) return x.fail(s, "file " + quote(c[0]), "no such file");
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        x.check(s, data.find(c[1]) != std::string::npos,
                "file " + quote(c[0]) + " to contain " + quote(c[1]), "other content");
    });
    add_builtin_step("expect file \"PATH\" absent", [](Ctx& x, const Step& s, const Caps& c) {
        std::error_code ec;
        // Looks at the link itself and not at its target, so a link that points nowhere still
        // counts as a file that is there.
        bool there = std::filesystem::exists(std::filesystem::symlink_status(x.path(c[0]), ec));
        x.check(s, !there, "no file " + quote(c[0]), "a file");
    });
}

// The text a control shows: a report control's is the one of its title bar.
std::string shown_text(const rt::Control& k) {
    if (const auto* dw = dynamic_cast<const rt::DataWindow*>(&k)) return dw->Title();
    return k.Text();
}

void control_expectations() {
    add_builtin_step("expect TARGET.CTRL text like \"PATTERN\"",
                     [](Ctx& x, const Step& s, const Caps& c) {
                         rt::Control* k = x.control(s, c[0]);
                         if (!k) return;
                         std::string t = shown_text(*k);
                         x.check(s, like(t, c[1]), "text like " + quote(c[1]), quote(t));
                     });
    add_builtin_step("expect TARGET.CTRL text \"TEXT\"", [](Ctx& x, const Step& s, const Caps& c) {
        rt::Control* k = x.control(s, c[0]);
        if (!k) return;
        std::string t = shown_text(*k);
        x.check(s, t == c[1], "text " + quote(c[1]), quote(t));
    });
    add_builtin_step("expect TARGET.CTRL number \"N\"", [](Ctx& x, const Step& s, const Caps& c) {
        rt::Control* k = x.control(s, c[0]);
        if (!k) return;
        std::string t = shown_text(*k);
        auto n = last_number(t);
        x.check(s, n && same_number(*n, c[1]), "the number " + c[1], quote(t));
    });
    // The states a control is in or not, each with its opposite.
    struct State {
        // yes and no are the words of the step as well as the words of its failure line; get
        // returns nullopt when the control cannot have the state at all, and only then is kind
        // printed.
        const char* yes;
        const char* no;
        std::function<std::optional<bool>(rt::Control&)> get;
        const char* kind;  // what a control must be to have the state
    };
    const State states[] = {
        {"enabled", "disabled", [](rt::Control& k) { return std::optional<bool>(k.Enabled()); },
         ""},
        {"visible", "hidden", [](rt::Control& k) { return std::optional<bool>(k.Visible()); }, ""},
        {"checked", "unchecked",
         [](rt::Control& k) -> std::optional<bool> {
             if (auto* b = dynamic_cast<rt::CheckBox*>(&k)) return b->Checked();
             if (auto* r = dynamic_cast<rt::RadioButton*>(&k)) return r->Checked();
             return std::nullopt;
         },
         "a check box or radio button"},
        {"readonly", "editable", read_only, "an edit or report control"},
    };
    // Makes two forms of each state, eight in all. For "checked" and "unchecked" the getter is the
    // same and only the wanted value differs; a push button fails both with "not a check box or
    // radio button" and so never counts as unchecked.
    for (const State& st : states) {
        for (bool want : {true, false}) {
            std::string word = want ? st.yes : st.no;
            // The handler captures copies because the table keeps it after this function, with its
            // states array and word, is gone.
            add_builtin_step("expect TARGET.CTRL " + word,
                             [st, want, word](Ctx& x, const Step& s, const Caps& c) {
                                 rt::Control* k = x.control(s, c[0]);
                                 if (!k) return;
                                 std::optional<bool> v = st.get(*k);
                                 if (!v) return x.fail(s, word, std::string("not ") + st.kind);
                                 x.check(s, *v == want, word, *v ? st.yes : st.no);
                             });
        }
    }
    add_builtin_step("expect TARGET.CTRL focused", [](Ctx& x, const Step& s, const Caps& c) {
        rt::Control* k = x.control(s, c[0]);
        if (!k) return;
        // Used only for the failure text, which names the control that has the focus instead. A
        // control without a window gives "no focus".
        rt::Control* f = k->window() ? k->window()->focused_control() : nullptr;
        x.check(s, k->focused(), "focused", f ? "focus on " + f->path() : "no focus");
    });
    // Returns null only after failing the step, either for a missing control or for one that is
    // not a list, so the handlers just skip their check.
    auto list = [](Ctx& x, const Step& s, const std::string& target) -> rt::ListControl* {
        rt::Control* k = x.control(s, target);
        if (!k) return nullptr;
        auto* l = dynamic_cast<rt::ListControl*>(k);
        if (!l) x.fail(s, "a list", "not a list");
        return l;
    };
    add_builtin_step(
        "expect TARGET.CTRL items [\"ITEM\"...]", [list](Ctx& x, const Step& s, const Caps& c) {
            // The whole list is compared, in order and with duplicates. With no ITEM words the
            // captured list is empty, so a bare `items` expects a list without entries.
            if (auto* l = list(x, s, c[0]))
                x.check(s, l->items() == c.list(1), quote_list(c.list(1)), quote_list(l->items()));
        });
    add_builtin_step("expect TARGET.CTRL count N", [list](Ctx& x, const Step& s, const Caps& c) {
        if (auto* l = list(x, s, c[0]))
            x.check(s, l->TotalItems() == c.number(1), c[1] + " entries",
                    std::to_string(l->TotalItems()));
    });
    // Index 0 means no selection, as entries count from 1. Testing the index and not the text
    // keeps a selected entry with an empty text apart from none.
    auto selected = [](rt::ListControl& l) {
        return l.SelectedIndex() ? quote(l.SelectedItem()) : std::string("none");
    };
    add_builtin_step("expect TARGET.CTRL selected none",
                     [list, selected](Ctx& x, const Step& s, const Caps& c) {
                         if (auto* l = list(x, s, c[0]))
                             x.check(s, l->SelectedIndex() == 0, "none selected", selected(*l));
                     });
    add_builtin_step("expect TARGET.CTRL selected \"ITEM\"",
                     [list, selected](Ctx& x, const Step& s, const Caps& c) {
                         if (auto* l = list(x, s, c[0]))
                             x.check(s, l->SelectedIndex() && l->SelectedItem() == c[1],
                                     "selected " + quote(c[1]), selected(*l));
                     });
}

void window_expectations() {
    add_builtin_step("expect TARGET closed", [](Ctx& x, const Step& s, const Caps& c) {
        x.check(s, !x.driver().window(c[0]), c[0] + " closed", "it is open");
    });
    add_builtin_step("expect TARGET open", [](Ctx& x, const Step& s, const Caps& c) {
        x.check(s, x.driver().window(c[0]) != nullptr, c[0] + " open", "it is not open");
    });
    add_builtin_step("expect TARGET instances N", [](Ctx& x, const Step& s, const Caps& c) {
        // A target may carry an instance number after "#", which is cut off because the count is
        // over the class: "w_a#2" counts all of "w_a". Without "#", find gives npos and substr
        // keeps the whole word.
        std::string cls = c[0].substr(0, c[0].find('#'));
        long found = long(rt::instances(cls).size());
        x.check(s, found == c.number(1), c[1] + " instances", std::to_string(found));
    });
    // The window must be open for the rest.
    auto window = [](Ctx& x, const Step& s, const std::string& target) {
        rt::Window* w = x.driver().window(target);
        if (!w) x.fail(s, target + " open", x.driver().last_error());
        return w;
    };
    add_builtin_step(
        "expect TARGET title \"TEXT\"", [window](Ctx& x, const Step& s, const Caps& c) {
            if (rt::Window* w = window(x, s, c[0]))
                x.check(s, w->Title() == c[1], "title " + quote(c[1]), quote(w->Title()));
        });
    add_builtin_step("expect TARGET microhelp \"TEXT\"", [window](Ctx& x, const Step& s,
                                                                  const Caps& c) {
        if (rt::Window* w = window(x, s, c[0]))
            x.check(s, w->MicroHelp() == c[1], "microhelp " + quote(c[1]), quote(w->MicroHelp()));
    });
    add_builtin_step("expect TARGET position X Y", [window](Ctx& x, const Step& s, const Caps& c) {
        if (rt::Window* w = window(x, s, c[0]))
            x.check(s, w->X() == c.number(1) && w->Y() == c.number(2),
                    "position " + c[1] + " " + c[2],
                    "position " + std::to_string(w->X()) + " " + std::to_string(w->Y()));
    });
    add_builtin_step("expect TARGET var NAME \"TEXT\"",
                     [window](Ctx& x, const Step& s, const Caps& c) {
                         rt::Window* w = window(x, s, c[0]);
                         if (!w) return;
                         // Tested before the value is read, so a misspelt name fails as a missing
                         // variable and not as a wrong value. The value itself is compared as
                         // text.
                         if (!w->has_var(c[1])) return x.fail(s, "variable " + c[1], "none");
                         std::string v = w->var(c[1]).to_string();
                         x.check(s, v == c[2], c[1] + " " + quote(c[2]), quote(v));
                     });
    struct MenuState {
        const char* word;
        bool (*holds)(rt::MenuItem&);
    };
    for (MenuState st : {MenuState{"checked", [](rt::MenuItem& i) { return i.Checked(); }},
                         MenuState{"unchecked", [](rt::MenuItem& i) { return !i.Checked(); }},
                         MenuState{"enabled", [](rt::MenuItem& i) { return i.Enabled(); }},
                         MenuState{"disabled", [](rt::MenuItem& i) { return !i.Enabled(); }}})
        add_builtin_step(std::string("expect TARGET menu ITEM ") + st.word,
                         [st](Ctx& x, const Step& s, const Caps& c) {
                             rt::MenuItem* it = x.driver().menu_item(c[0], c[1]);
                             if (!it)
                                 return x.fail(s, "menu item " + c[1], x.driver().last_error());
                             // Names both states whichever one was asked for, for example
                             // "unchecked, disabled".
                             std::string found =
                                 std::string(it->Checked() ? "checked" : "unchecked") + ", " +
                                 (it->Enabled() ? "enabled" : "disabled");
                             x.check(s, st.holds(*it), st.word, found);
                         });
}

}  // namespace

// The general expectations must come before those of windows. Their quoted placeholders also take
// bare words, so `expect box title "Done"` is read as a box with the caption title, not as the
// title of a window named box.
void install_scenario_steps() {
    setup_steps();
    user_steps();
    general_expectations();
    control_expectations();
    window_expectations();
}

}  // namespace rt::testing
