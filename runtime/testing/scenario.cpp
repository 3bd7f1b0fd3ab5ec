#include "runtime/testing/scenario.h"

#include <QApplication>
#include <QProcess>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"

namespace rt::testing {

namespace fs = std::filesystem;

// ---- parsing

std::vector<Step> parse_scenario(const std::string& text, std::vector<std::string>* errors) {
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i == line.size() || line[i] == '#') continue;
        Step step;
        step.line = number;
        bool bad = false;
        while (i < line.size()) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            std::string word;
            if (line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\' && i < line.size()) {
                        char e = line[i++];
                        switch (e) {
                            case '"':
                                word += '"';
                                break;
                            case '\\':
                                word += '\\';
                                break;
                            case 't':
                                word += '\t';
                                break;
                            case 'n':
                                word += '\n';
                                break;
                            default:
                                // Not an escape: the backslash stands for itself.
                                word += '\\';
                                word += e;
                        }
                        continue;
                    }
                    word += c;
                }
                if (!closed) {
                    if (errors)
                        errors->push_back(std::to_string(number) +
                                          ": expected a closing quote, found the end of the line");
                    bad = true;
                    break;
                }
                step.words.push_back(word);
                step.quoted.push_back(true);
            } else {
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                    word += line[i++];
                step.words.push_back(word);
                step.quoted.push_back(false);
            }
        }
        if (!bad) steps.push_back(std::move(step));
    }
    return steps;
}

// ---- hooks

#ifdef TELVANE_HAVE_REPORT_CONTROL
void install_report_steps(ScenarioHooks& h);
#endif

ScenarioHooks& scenario_hooks() {
    static ScenarioHooks* h = [] {
        auto* hooks = new ScenarioHooks();
#ifdef TELVANE_HAVE_REPORT_CONTROL
        install_report_steps(*hooks);
#endif
        return hooks;
    }();
    return *h;
}
void set_frame_starter(std::function<rt::Window*()> fn) {
    scenario_hooks().frame_starter = std::move(fn);
}
void set_demo_db_maker(std::function<bool(const std::string& path)> fn) {
    scenario_hooks().demo_db_maker = std::move(fn);
}

namespace {

std::string quote(const std::string& s) {
    return rt::quote_text(s);
}

std::string quote_list(const std::vector<std::string>& items) {
    if (items.empty()) return "no entries";
    std::string out;
    for (auto& i : items) out += (out.empty() ? "" : " ") + quote(i);
    return out;
}

rt::db::Transaction* tran_orcl() {
    return rt::globals().object<rt::db::Transaction>("tran_orcl");
}

bool default_connect(const std::string& path, std::string& error) {
    rt::db::Transaction* t = tran_orcl();
    if (!t) {
        auto made = std::make_shared<rt::db::Transaction>();
        t = made.get();
        rt::globals().set_object("tran_orcl", made);
    }
    if (t->IsConnected()) t->Disconnect();
    t->DBMS = "O72 ORACLE v7.2";
    t->ServerName = path;
    t->DBParm = "Connectstring='DSN=" + path + "'";
    if (t->Connect() != 0) {
        error = t->SQLErrText;
        return false;
    }
    return true;
}

bool default_sql(const std::string& sql, std::string& error) {
    rt::db::Transaction* t = tran_orcl();
    if (!t || !t->IsConnected()) {
        error = "tran_orcl is not connected";
        return false;
    }
    if (t->ExecuteImmediate(sql) != 0) {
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

bool default_query(const std::string& select, std::optional<std::string>& value,
                   std::string& error) {
    rt::db::Transaction* t = tran_orcl();
    if (!t || !t->IsConnected()) {
        error = "tran_orcl is not connected";
        return false;
    }
    value.reset();
    long rc = t->retrieve(select, {}, [&](const rt::db::RowReader& r) {
        if (r.column_count() < 1) return false;
        switch (r.type(0)) {
            case rt::db::CellType::Null:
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
    p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

bool parse_int(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0';
}

}  // namespace

// ---- running

struct ScenarioRunner::Impl {
    explicit Impl(std::ostream& o) : out(o) {
        driver.on_transcript = [this](const std::string& line) {
            out << line << "\n";
            if (line.rfind("print ", 0) == 0) printed.push_back(line.substr(6));
        };
        driver.set_modal_handler([this](rt::Window& w) {
            // The opener waits; the next steps act on the modal window.
            while (!stopped && pos < steps.size() && rt::IsValid(&w)) exec(steps[pos++]);
        });
    }

    std::ostream& out;
    Driver driver;
    std::vector<Step> steps;
    size_t pos = 0;
    ScenarioResult result;
    bool stopped = false;
    size_t box_cursor = 0;
    std::vector<std::string> printed;
    fs::path db_dir;
    int db_count = 0;

    void ok(const Step& s) {
        ++result.passed;
        out << "ok " << s.line << "\n";
    }
    void fail(const Step& s, const std::string& expected, const std::string& found) {
        ++result.failed;
        out << "FAIL " << s.line << ": expected " << expected << ", found " << found << "\n";
    }
    void check(const Step& s, bool held, const std::string& expected, const std::string& found) {
        if (held)
            ok(s);
        else
            fail(s, expected, found);
    }
    void stop(const Step& s, const std::string& expected, const std::string& found) {
        fail(s, expected, found);
        stopped = true;
    }

    void reset() {
        reset_runtime(&driver);
        if (scenario_hooks().file_reset) scenario_hooks().file_reset();
        box_cursor = 0;
        printed.clear();
        result = {};
        stopped = false;
    }

    ScenarioResult run(const std::string& text) {
        reset();
        std::vector<std::string> errors;
        steps = parse_scenario(text, &errors);
        for (auto& e : errors) {
            ++result.failed;
            out << "FAIL " << e << "\n";
        }
        pos = 0;
        while (!stopped && pos < steps.size()) exec(steps[pos++]);
        out << result.passed << " passed, " << result.failed << " failed\n";
        rt::close_all_windows();
        rt::clear_posted_events();
        return result;
    }

    std::string new_db_path() {
        if (db_dir.empty()) {
            db_dir = fs::temp_directory_path() /
                     ("telvane-scenario-" + std::to_string(QCoreApplication::applicationPid()));
            fs::create_directories(db_dir);
        }
        fs::path p = db_dir / ("db" + std::to_string(++db_count) + ".sqlite");
        std::error_code ec;
        fs::remove(p, ec);
        return p.string();
    }

    void connect(const Step& s, const std::string& path) {
        // The host names the database through cnt_string.
        rt::globals().set("cnt_string", path);
        std::string error;
        auto& h = scenario_hooks();
        bool connected =
            h.db_connector ? h.db_connector(path, error) : default_connect(path, error);
        if (!connected) stop(s, "a connected database", quote(error));
    }

    // The words of a step from index i as one text list.
    static std::vector<std::string> rest(const Step& s, size_t i) {
        return i < s.words.size() ? std::vector<std::string>(s.words.begin() + i, s.words.end())
                                  : std::vector<std::string>{};
    }

    bool need(const Step& s, size_t n, const char* form) {
        if (s.words.size() >= n) return true;
        fail(s, std::string("a step of the form ") + form, "too few words");
        return false;
    }

    void act(const Step& s, bool done) {
        if (!done)
            fail(s, "to " + s.words[0] + " " + (s.words.size() > 1 ? s.words[1] : ""),
                 driver.last_error().empty() ? "nothing to act on" : driver.last_error());
    }

    void exec(const Step& s) {
        driver.clear_error();
        const std::string& verb = s.words[0];
        auto is = [&](const char* v) { return rt::same_name(verb, v); };
        if (is("db")) {
            if (!need(s, 2, "db empty|demo")) return;
            std::string path = new_db_path();
            if (rt::same_name(s.words[1], "empty")) {
                std::string error;
                if (!rt::db::Transaction::create_database(path, &error))
                    return stop(s, "a new database", quote(error));
            } else if (rt::same_name(s.words[1], "demo")) {
                if (!scenario_hooks().demo_db_maker)
                    return stop(s, "a demo database", "not available");
                if (!scenario_hooks().demo_db_maker(path))
                    return stop(s, "a demo database", "the generator failed");
            } else {
                return fail(s, "db empty or db demo", s.words[1]);
            }
            connect(s, path);
        } else if (is("sql")) {
            if (!need(s, 2, "sql \"STATEMENT\"")) return;
            std::string error;
            auto& h = scenario_hooks();
            bool done =
                h.sql_runner ? h.sql_runner(s.words[1], error) : default_sql(s.words[1], error);
            if (!done) stop(s, "the statement to run", quote(error));
        } else if (is("global")) {
            if (!need(s, 3, "global NAME \"TEXT\"")) return;
            rt::globals().set(s.words[1], s.words[2]);
        } else if (is("screen")) {
            long w = 0, h = 0;
            if (!need(s, 3, "screen WIDTH HEIGHT")) return;
            if (!parse_int(s.words[1], w) || !parse_int(s.words[2], h))
                return fail(s, "a width and height in pixels", s.words[1] + " " + s.words[2]);
            rt::set_screen_size(int(w), int(h));
        } else if (is("frame")) {
            if (!scenario_hooks().frame_starter) return fail(s, "the frame", "not available");
            rt::Window* f = nullptr;
            rt::run_action([&] { f = scenario_hooks().frame_starter(); });
            driver.set_frame(f);
            driver.run_posted();
            if (!f || !rt::IsValid(f)) fail(s, "the frame window open", "none");
        } else if (is("open")) {
            if (!need(s, 2, "open CLASS")) return;
            rt::Window* w =
                s.words.size() > 2 ? driver.open(s.words[1], s.words[2]) : driver.open(s.words[1]);
            if (!w && !driver.last_error().empty())
                fail(s, s.words[1] + " to open", driver.last_error());
        } else if (is("close")) {
            if (need(s, 2, "close TARGET")) act(s, driver.close(s.words[1]));
        } else if (is("menu")) {
            if (need(s, 3, "menu TARGET ITEM")) act(s, driver.menu(s.words[1], s.words[2]));
        } else if (is("highlight")) {
            if (need(s, 3, "highlight TARGET ITEM"))
                act(s, driver.highlight(s.words[1], s.words[2]));
        } else if (is("key")) {
            if (need(s, 3, "key TARGET \"KEYS\"")) act(s, driver.key(s.words[1], s.words[2]));
        } else if (is("type")) {
            if (need(s, 3, "type TARGET.CTRL \"TEXT\""))
                act(s, driver.type(s.words[1], s.words[2]));
        } else if (is("pick") || is("dblclick")) {
            if (!need(s, 3, "pick TARGET.CTRL \"ITEM\"")) return;
            bool dbl = is("dblclick");
            long n = 0;
            if (!s.quoted[2] && s.words[2].size() > 1 && s.words[2][0] == '#' &&
                parse_int(s.words[2].substr(1), n))
                act(s, dbl ? driver.dblclick(s.words[1], int(n)) : driver.pick(s.words[1], int(n)));
            else
                act(s, dbl ? driver.dblclick(s.words[1], s.words[2])
                           : driver.pick(s.words[1], s.words[2]));
        } else if (is("tick")) {
            if (need(s, 2, "tick TARGET.CTRL")) act(s, driver.tick(s.words[1]));
        } else if (is("untick")) {
            if (need(s, 2, "untick TARGET.CTRL")) act(s, driver.untick(s.words[1]));
        } else if (is("click")) {
            if (need(s, 2, "click TARGET.CTRL")) act(s, driver.click(s.words[1]));
        } else if (is("focus")) {
            if (need(s, 2, "focus TARGET.CTRL")) act(s, driver.focus(s.words[1]));
        } else if (is("tab")) {
            long n = 0;
            if (!need(s, 3, "tab TARGET.CTRL N")) return;
            if (!parse_int(s.words[2], n)) return fail(s, "a page number", s.words[2]);
            act(s, driver.tab(s.words[1], int(n)));
        } else if (is("cell")) {
            if (!need(s, 4, "cell TARGET.CTRL ROW COLUMN")) return;
            rt::Control* c = driver.control(s.words[1]);
            long row = 0;
            if (!c) return fail(s, s.words[1], driver.last_error());
            if (!parse_int(s.words[2], row)) return fail(s, "a row number", s.words[2]);
            if (!scenario_hooks().report_click_cell)
                return fail(s, "a report control", "not available");
            bool done = false;
            rt::run_action([&] { done = scenario_hooks().report_click_cell(*c, row, s.words[3]); });
            driver.run_posted();
            if (!done) fail(s, "a cell at row " + s.words[2] + " column " + s.words[3], "none");
        } else if (is("answer")) {
            long n = 0;
            if (!need(s, 2, "answer N")) return;
            if (!parse_int(s.words[1], n)) return fail(s, "a button number", s.words[1]);
            driver.answer(int(n));
        } else if (is("answer-file")) {
            if (!need(s, 2, "answer-file \"PATH\"")) return;
            if (!s.quoted[1] && rt::same_name(s.words[1], "cancel"))
                driver.cancel_file();
            else
                driver.answer_file(s.words[1]);
        } else if (is("printer")) {
            if (!need(s, 2, "printer \"PATH\"")) return;
            rt::set_print_file(s.words[1]);
        } else if (is("expect")) {
            expect(s);
        } else {
            fail(s, "a step", quote(verb));
        }
    }

    void expect(const Step& s) {
        if (!need(s, 2, "expect ...")) return;
        const std::string& what = s.words[1];
        auto is = [&](const char* v) { return !s.quoted[1] && rt::same_name(what, v); };
        const auto& boxes = driver.boxes();
        if (is("box")) {
            if (!need(s, 4, "expect box \"CAPTION\" \"TEXT\"")) return;
            std::string expected = "box " + quote(s.words[2]) + " " + quote(s.words[3]);
            if (box_cursor >= boxes.size()) return fail(s, expected, "no box");
            const BoxRecord& b = boxes[box_cursor++];
            check(s, b.caption == s.words[2] && b.text == s.words[3], expected,
                  "box " + quote(b.caption) + " " + quote(b.text));
        } else if (is("no-box")) {
            if (box_cursor >= boxes.size()) return ok(s);
            const BoxRecord& b = boxes[box_cursor];
            box_cursor = boxes.size();
            fail(s, "no box", "box " + quote(b.caption) + " " + quote(b.text));
        } else if (is("global")) {
            if (!need(s, 4, "expect global NAME \"TEXT\"")) return;
            std::string v = rt::globals().text(s.words[2]);
            check(s, v == s.words[3], "global " + s.words[2] + " " + quote(s.words[3]), quote(v));
        } else if (is("query")) {
            if (!need(s, 4, "expect query \"SELECT\" \"VALUE\"")) return;
            std::optional<std::string> v;
            std::string error;
            auto& h = scenario_hooks();
            bool done = h.query_runner ? h.query_runner(s.words[2], v, error)
                                       : default_query(s.words[2], v, error);
            if (!done) return fail(s, "a query result", "error " + quote(error));
            bool none = !s.quoted[3] && rt::same_name(s.words[3], "none");
            if (none) return check(s, !v, "no row", v ? quote(*v) : "no row");
            check(s, v && *v == s.words[3], quote(s.words[3]), v ? quote(*v) : "no row");
        } else if (is("printed")) {
            if (!need(s, 3, "expect printed \"TEXT\"")) return;
            auto pdf = scenario_hooks().pdf_text ? scenario_hooks().pdf_text : default_pdf_text;
            std::vector<std::string> jobs = std::move(printed);
            printed.clear();
            if (jobs.empty()) return fail(s, "printed " + quote(s.words[2]), "nothing printed");
            std::string all;
            for (auto& j : jobs) {
                auto t = pdf(j);
                if (t) all += *t;
            }
            check(s, all.find(s.words[2]) != std::string::npos, "printed " + quote(s.words[2]),
                  "not in what was printed");
        } else if (is("file")) {
            if (!need(s, 5, "expect file \"PATH\" contains \"TEXT\"")) return;
            std::ifstream in(s.words[2], std::ios::binary);
            if (!in) return fail(s, "file " + quote(s.words[2]), "no such file");
            std::string data((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            check(s, data.find(s.words[4]) != std::string::npos,
                  "file " + quote(s.words[2]) + " to contain " + quote(s.words[4]),
                  "other content");
        } else if (what.find('.') != std::string::npos && !s.quoted[1]) {
            expect_control(s);
        } else {
            expect_window(s);
        }
    }

    void expect_window(const Step& s) {
        if (!need(s, 3, "expect TARGET STATE")) return;
        const std::string& target = s.words[1];
        const std::string& what = s.words[2];
        auto is = [&](const char* v) { return rt::same_name(what, v); };
        if (is("closed")) {
            rt::Window* w = driver.window(target);
            return check(s, !w, target + " closed", "it is open");
        }
        if (is("instances")) {
            long n = 0;
            if (!need(s, 4, "expect TARGET instances N") || !parse_int(s.words[3], n))
                return fail(s, "a number of instances", s.words.size() > 3 ? s.words[3] : "none");
            std::string cls = target.substr(0, target.find('#'));
            long found = long(rt::instances(cls).size());
            return check(s, found == n, std::to_string(n) + " instances", std::to_string(found));
        }
        rt::Window* w = driver.window(target);
        if (is("open")) return check(s, w != nullptr, target + " open", "it is not open");
        if (!w) return fail(s, target + " open", driver.last_error());
        if (is("title")) {
            if (!need(s, 4, "expect TARGET title \"TEXT\"")) return;
            check(s, w->Title() == s.words[3], "title " + quote(s.words[3]), quote(w->Title()));
        } else if (is("microhelp")) {
            if (!need(s, 4, "expect TARGET microhelp \"TEXT\"")) return;
            check(s, w->MicroHelp() == s.words[3], "microhelp " + quote(s.words[3]),
                  quote(w->MicroHelp()));
        } else if (is("position")) {
            long x = 0, y = 0;
            if (!need(s, 5, "expect TARGET position X Y")) return;
            if (!parse_int(s.words[3], x) || !parse_int(s.words[4], y))
                return fail(s, "a position X Y", s.words[3] + " " + s.words[4]);
            check(s, w->X() == x && w->Y() == y, "position " + s.words[3] + " " + s.words[4],
                  "position " + std::to_string(w->X()) + " " + std::to_string(w->Y()));
        } else if (is("var")) {
            if (!need(s, 5, "expect TARGET var NAME \"TEXT\"")) return;
            if (!w->has_var(s.words[3])) return fail(s, "variable " + s.words[3], "none");
            std::string v = w->var(s.words[3]).to_string();
            check(s, v == s.words[4], s.words[3] + " " + quote(s.words[4]), quote(v));
        } else if (is("menu")) {
            if (!need(s, 5, "expect TARGET menu ITEM STATE")) return;
            rt::MenuItem* it = driver.menu_item(target, s.words[3]);
            if (!it) return fail(s, "menu item " + s.words[3], driver.last_error());
            const std::string& st = s.words[4];
            std::string found = std::string(it->Checked() ? "checked" : "unchecked") + ", " +
                                (it->Enabled() ? "enabled" : "disabled");
            if (rt::same_name(st, "checked")) return check(s, it->Checked(), "checked", found);
            if (rt::same_name(st, "unchecked")) return check(s, !it->Checked(), "unchecked", found);
            if (rt::same_name(st, "enabled")) return check(s, it->Enabled(), "enabled", found);
            if (rt::same_name(st, "disabled")) return check(s, !it->Enabled(), "disabled", found);
            fail(s, "checked, unchecked, enabled or disabled", st);
        } else {
            fail(s, "a window expectation", quote(what));
        }
    }

    void expect_control(const Step& s) {
        if (!need(s, 3, "expect TARGET.CTRL STATE")) return;
        rt::Control* c = driver.control(s.words[1]);
        if (!c) return fail(s, s.words[1], driver.last_error());
        const std::string& what = s.words[2];
        auto is = [&](const char* v) { return rt::same_name(what, v); };
        auto* list = dynamic_cast<rt::ListControl*>(c);
        auto checked = [&]() -> std::optional<bool> {
            if (auto* b = dynamic_cast<rt::CheckBox*>(c)) return b->Checked();
            if (auto* r = dynamic_cast<rt::RadioButton*>(c)) return r->Checked();
            return std::nullopt;
        };
        if (is("text")) {
            if (!need(s, 4, "expect TARGET.CTRL text \"TEXT\"")) return;
            std::string t = c->Text();
            check(s, t == s.words[3], "text " + quote(s.words[3]), quote(t));
        } else if (is("enabled") || is("disabled")) {
            bool want = is("enabled");
            check(s, c->Enabled() == want, what, c->Enabled() ? "enabled" : "disabled");
        } else if (is("visible") || is("hidden")) {
            bool want = is("visible");
            check(s, c->Visible() == want, what, c->Visible() ? "visible" : "hidden");
        } else if (is("checked") || is("unchecked")) {
            auto st = checked();
            if (!st) return fail(s, what, "not a check box or radio button");
            check(s, *st == is("checked"), what, *st ? "checked" : "unchecked");
        } else if (is("focused")) {
            rt::Control* f = c->window() ? c->window()->focused_control() : nullptr;
            check(s, c->focused(), "focused", f ? "focus on " + f->path() : "no focus");
        } else if (is("items")) {
            if (!list) return fail(s, "a list", "not a list");
            std::vector<std::string> want = rest(s, 3);
            check(s, list->items() == want, quote_list(want), quote_list(list->items()));
        } else if (is("count")) {
            long n = 0;
            if (!list) return fail(s, "a list", "not a list");
            if (!need(s, 4, "expect TARGET.CTRL count N") || !parse_int(s.words[3], n))
                return fail(s, "a count", s.words.size() > 3 ? s.words[3] : "none");
            check(s, list->TotalItems() == n, std::to_string(n) + " entries",
                  std::to_string(list->TotalItems()));
        } else if (is("selected")) {
            if (!list) return fail(s, "a list", "not a list");
            if (!need(s, 4, "expect TARGET.CTRL selected \"ITEM\"")) return;
            std::string found = list->SelectedIndex() ? quote(list->SelectedItem()) : "none";
            if (!s.quoted[3] && rt::same_name(s.words[3], "none"))
                return check(s, list->SelectedIndex() == 0, "none selected", found);
            check(s, list->SelectedIndex() && list->SelectedItem() == s.words[3],
                  "selected " + quote(s.words[3]), found);
        } else if (is("rows")) {
            long n = 0;
            if (!need(s, 4, "expect TARGET.CTRL rows N") || !parse_int(s.words[3], n))
                return fail(s, "a row count", s.words.size() > 3 ? s.words[3] : "none");
            if (!scenario_hooks().report_rows) return fail(s, "a report control", "not available");
            auto r = scenario_hooks().report_rows(*c);
            if (!r) return fail(s, "a report control", "not a report control");
            check(s, *r == n, std::to_string(n) + " rows", std::to_string(*r));
        } else if (is("item")) {
            long row = 0;
            if (!need(s, 6, "expect TARGET.CTRL item ROW COLUMN \"TEXT\"")) return;
            if (!parse_int(s.words[3], row)) return fail(s, "a row number", s.words[3]);
            if (!scenario_hooks().report_item) return fail(s, "a report control", "not available");
            auto v = scenario_hooks().report_item(*c, row, s.words[4]);
            if (!v) return fail(s, "a cell at row " + s.words[3] + " column " + s.words[4], "none");
            check(s, *v == s.words[5], quote(s.words[5]), quote(*v));
        } else if (is("describe")) {
            if (!need(s, 5, "expect TARGET.CTRL describe \"PROPERTY\" \"TEXT\"")) return;
            if (!scenario_hooks().report_describe)
                return fail(s, "a report control", "not available");
            auto v = scenario_hooks().report_describe(*c, s.words[3]);
            if (!v) return fail(s, "a report control", "not a report control");
            check(s, *v == s.words[4], quote(s.words[4]), quote(*v));
        } else {
            fail(s, "a control expectation", quote(what));
        }
    }
};

ScenarioRunner::ScenarioRunner(std::ostream& out) : impl_(new Impl(out)) {}
ScenarioRunner::~ScenarioRunner() {
    std::error_code ec;
    if (!impl_->db_dir.empty()) fs::remove_all(impl_->db_dir, ec);
    delete impl_;
}

ScenarioResult ScenarioRunner::run_text(const std::string& text) {
    return impl_->run(text);
}

ScenarioResult ScenarioRunner::run_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl_->out << "FAIL 0: expected a scenario file " << quote(path) << ", found none\n";
        impl_->out << "0 passed, 1 failed\n";
        return ScenarioResult{0, 1};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return impl_->run(text);
}

int run_scenarios(int argc, char** argv) {
    std::unique_ptr<QApplication> app;
    if (!QCoreApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int qt_argc = 1;
        static char name[] = "telvane-scenario";
        static char* qt_argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(qt_argc, qt_argv);
    }
    if (argc < 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "telvane-scenario") << " FILE...\n";
        return 2;
    }
    bool all_held = true;
    {
        ScenarioRunner runner(std::cout);
        for (int i = 1; i < argc; ++i) {
            std::cout << "file " << argv[i] << "\n";
            ScenarioResult r = runner.run_file(argv[i]);
            if (r.failed > 0) all_held = false;
        }
    }
    std::cout.flush();
    return all_held ? 0 : 1;
}

}  // namespace rt::testing
