/*
 * Splits scenario text into steps and plays them in order against the real windows through the
 * driver. The runner's Impl hands each step to run_step and is also the context that step reports
 * to, counting and printing what held and what failed. The main loop and the modal handler share
 * one position in the step list, so steps after one that opens a modal window run inside it before
 * that step returns. Each text starts from a reset runtime, while the run's folder and the
 * database numbering last as long as the runner.
 */
#include "runtime/testing/scenario.h"

#include <QApplication>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "runtime/base/text.h"
#include "runtime/base/unresolved.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/testing/run_folder.h"
#include "runtime/testing/step_table.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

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
        // A '#' starts a comment only as the first character after leading blanks; later in the
        // line it is an ordinary character. Skipped lines still count, so reported numbers match
        // the text.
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
            // A quote opens a quoted word only where a word starts: ab"c d" gives the two bare
            // words ab"c and d". A closing quote ends the word even without a blank after it, so
            // "a"b gives a and b.
            if (line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    // A backslash that is the line's last character has nothing to escape; it
                    // joins the word and the line then fails as unclosed.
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
                // The whole line is dropped, including words already read, and parsing goes on
                // with the next one. Without an errors list the drop is silent.
                if (!closed) {
                    if (errors)
                        errors->push_back(std::to_string(number) +
                                          ": expected a closing quote, found the end of the line");
                    bad = true;
                    break;
                }
                step.words.push_back(word);
                // Kept index for index with words, so that a quoted word can be told from a bare
                // one with the same letters. Only a quoted word can be empty.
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

ScenarioHooks& scenario_hooks() {
    // Built on first call, so static initialisers in other files can fill in hooks before main,
    // whatever order they run in.
    static ScenarioHooks h;
    return h;
}
void set_frame_starter(std::function<rt::Window*()> fn) {
    scenario_hooks().frame_starter = std::move(fn);
}
void set_demo_db_maker(std::function<bool(const std::string& path)> fn) {
    scenario_hooks().demo_db_maker = std::move(fn);
}

namespace {

// Points the shared transaction at path, creating and registering one as tran_orcl when there is
// none. On failure it returns false with the transaction's own error text in error.
bool default_connect(const std::string& path, std::string& error) {
    auto* t = rt::shared_transaction();
    if (!t) {
        auto made = std::make_shared<rt::db::Transaction>();
        t = made.get();
        rt::globals().set_object("tran_orcl", made);
    }
    // An open connection is closed first, since the settings below take effect through the new
    // Connect.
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

}  // namespace

// ---- running

struct ScenarioRunner::Impl : ScenarioContext {
    explicit Impl(std::ostream& o) : out(o) {
        driver_.on_transcript = [this](const std::string& line) {
            out << line << "\n";
            // Drops the six characters of "print ", so "print /tmp/a.txt" is kept as "/tmp/a.txt"
            // for take_printed.
            if (line.rfind("print ", 0) == 0) printed.push_back(line.substr(6));
        };
        driver_.set_frame_finder([]() -> rt::Window* {
            auto& h = scenario_hooks();
            return h.frame_finder ? h.frame_finder() : nullptr;
        });
        // Runs inside the exec call of the step that opened the window. If steps[3] opens it, pos
        // is already 4; should steps[5] close it, this loop ends and the outer one resumes at
        // steps[6]. Advancing pos before exec is what keeps the opening step from being run again
        // here.
        driver_.set_modal_handler([this](rt::Window& w) {
            // The opener waits; the next steps act on the modal window.
            while (!stopped && pos < steps.size() && rt::IsValid(&w)) exec(steps[pos++]);
        });
        // A name the program reaches for and nobody declared shows in the
        // transcript, so that a misspelt one is seen in the first run.
        previous_observer =
            rt::set_unresolved_observer([this](rt::UnresolvedKind kind, std::string_view name) {
                transcript(std::string("unresolved ") + rt::unresolved_kind_name(kind) + " " +
                           std::string(name));
            });
    }
    // The installed observer captures this, so it has to be replaced before the Impl goes away.
    ~Impl() override { rt::set_unresolved_observer(std::move(previous_observer)); }

    std::ostream& out;
    Driver driver_;
    rt::UnresolvedObserver previous_observer;
    std::vector<Step> steps;
    size_t pos = 0;
    ScenarioResult result;
    bool stopped = false;
    // Index of the first box no step has claimed yet.
    size_t box_cursor = 0;
    std::vector<std::string> printed;
    // The run's own folder: its databases, and what its files name as
    // $RUN_DIR. Given by the program, or else made on first use and removed
    // at the end when every file held.
    std::string run_dir;
    std::unique_ptr<RunFolder> own_folder;
    // Stays set across files, unlike result, which each run clears.
    bool any_failed = false;
    int db_count = 0;

    const std::string& folder() {
        if (run_dir.empty()) {
            own_folder = std::make_unique<RunFolder>("telvane-scenario");
            // When no folder could be made, the temporary folder itself is used. RunFolder then
            // holds an empty path, so finishing it removes nothing.
            run_dir = own_folder->made() ? own_folder->path()
                                         : fs::temp_directory_path().string();
        }
        return run_dir;
    }

    // ---- ScenarioContext
    Driver& driver() override { return driver_; }
    void ok(const Step& s) override {
        ++result.passed;
        out << "ok " << s.line << "\n";
    }
    void fail(const Step& s, const std::string& expected, const std::string& found) override {
        ++result.failed;
        out << "FAIL " << s.line << ": expected " << expected << ", found " << found << "\n";
    }
    // Counts as a failure and also ends both step loops, the one in an open modal window included.
    void stop(const Step& s, const std::string& expected, const std::string& found) override {
        fail(s, expected, found);
        stopped = true;
    }
    void transcript(const std::string& line) override { out << line << "\n"; }
    // Claims the oldest unclaimed box, or gives null. The pointer leads into the driver's own
    // list, so use it before an action that may add a box.
    const BoxRecord* next_box() override {
        const auto& boxes = driver_.boxes();
        return box_cursor < boxes.size() ? &boxes[box_cursor++] : nullptr;
    }
    // Gives the first unclaimed box, or null, and claims all the rest. With five boxes and the
    // cursor at 3 it returns boxes[3] and moves the cursor to 5, so the same boxes are not
    // reported twice.
    const BoxRecord* expect_no_box() override {
        const auto& boxes = driver_.boxes();
        const BoxRecord* first = box_cursor < boxes.size() ? &boxes[box_cursor] : nullptr;
        box_cursor = boxes.size();
        return first;
    }
    std::vector<std::string> take_printed() override { return std::exchange(printed, {}); }
    std::string path(const std::string& word) override {
        static const std::string name = "$RUN_DIR";
        std::string p = word;
        // The search resumes after the inserted text, so a folder whose own path contains $RUN_DIR
        // cannot cause an endless loop. The folder is only made when the name occurs.
        for (size_t at = p.find(name); at != std::string::npos; at = p.find(name, at)) {
            const std::string& dir = folder();
            p.replace(at, name.size(), dir);
            at += dir.size();
        }
        return p;
    }
    // Numbers run on across files of one runner: db1.sqlite, db2.sqlite and so on. A file left
    // under that name in a given folder is removed first, and the error code keeps a failed
    // removal from throwing.
    std::string new_database_path() override {
        fs::path p = fs::path(folder()) / ("db" + std::to_string(++db_count) + ".sqlite");
        std::error_code ec;
        fs::remove(p, ec);
        return p.string();
    }
    bool connect(const Step& s, const std::string& path) override {
        // The host names the database through cnt_string.
        rt::globals().set("cnt_string", path);
        std::string error;
        auto& h = scenario_hooks();
        // A connector set by the host takes the place of the default one entirely.
        bool connected =
            h.db_connector ? h.db_connector(path, error) : default_connect(path, error);
        if (!connected) stop(s, "a connected database", rt::quote_text(error));
        return connected;
    }

    void reset() {
        reset_runtime(&driver_);
        if (scenario_hooks().file_reset) scenario_hooks().file_reset();
        // The driver's recorded boxes were just dropped, so an old cursor would skip the first
        // boxes of the new run.
        box_cursor = 0;
        printed.clear();
        result = {};
        stopped = false;
    }

    ScenarioResult run(const std::string& text) {
        reset();
        std::vector<std::string> errors;
        steps = parse_scenario(text, &errors);
        // Each unreadable line counts as one failure, printed before any step runs; the lines that
        // did parse are still played.
        for (auto& e : errors) {
            ++result.failed;
            out << "FAIL " << e << "\n";
        }
        pos = 0;
        while (!stopped && pos < steps.size()) exec(steps[pos++]);
        out << result.passed << " passed, " << result.failed << " failed\n";
        if (result.failed > 0) any_failed = true;
        rt::close_all_windows();
        // Comes after the closing, so that events posted while windows close are dropped too.
        rt::clear_posted_events();
        return result;
    }

    // Clears the old error so that a step sees only its own, and runs posted events afterwards so
    // that the next step finds their effects done.
    void exec(const Step& s) {
        driver_.clear_error();
        run_step(*this, s);
        driver_.run_posted();
    }
};

// An empty run_dir makes folder() create one on first use; a given one is never removed by the
// runner.
ScenarioRunner::ScenarioRunner(std::ostream& out, const std::string& run_dir)
    : impl_(new Impl(out)) {
    impl_->run_dir = run_dir;
}
ScenarioRunner::~ScenarioRunner() {
    // Has to come before the delete: RunFolder's destructor goes by its passed flag, which starts
    // true and is not set here, and would remove the files of a failed run.
    if (impl_->own_folder) impl_->own_folder->finish(!impl_->any_failed);
    delete impl_;
}

std::string ScenarioRunner::run_folder() {
    return impl_->folder();
}

ScenarioResult ScenarioRunner::run_text(const std::string& text) {
    return impl_->run(text);
}

ScenarioResult ScenarioRunner::run_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl_->out << "FAIL 0: expected a scenario file " << rt::quote_text(path)
                   << ", found none\n";
        impl_->out << "0 passed, 1 failed\n";
        return ScenarioResult{0, 1};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return impl_->run(text);
}

int run_scenarios(int argc, char** argv, const std::string& run_dir) {
    std::unique_ptr<QApplication> app;
    // Qt allows one application object per process, so an existing one is used. A platform already
    // chosen in the environment is kept.
    if (!QCoreApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to these for its whole life, hence static storage.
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
        // The inner block destroys the runner, and with it the windows' driver and its own run
        // folder, while the application object still exists.
        ScenarioRunner runner(std::cout, run_dir);
        for (int i = 1; i < argc; ++i) {
            std::cout << "file " << argv[i] << "\n";
            ScenarioResult r = runner.run_file(argv[i]);
            if (r.failed > 0) all_held = false;
        }
    }
    std::cout.flush();
    // Exit codes: 0 when every file held, 1 when one or more failed, 2 above when no file was
    // named.
    return all_held ? 0 : 1;
}

}  // namespace rt::testing
