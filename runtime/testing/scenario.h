#pragma once
// The scenario interpreter: parses and runs scenario files (one step per
// line; see tests/scenarios/README.md) on the real windows through the
// driver, and prints a transcript. The steps themselves are forms of a table
// (step_table.h).
//
// Steps that need other tiers or the host go through hooks the program main
// sets before it runs the files.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Window;
class Control;
}  // namespace rt

namespace rt::testing {

// One parsed step: its line number and words (quotes removed, escapes
// applied); quoted[i] tells whether word i was quoted.
struct Step {
    int line = 0;
    std::vector<std::string> words;
    std::vector<bool> quoted;
};
// Splits a file into steps; a malformed line (an unclosed quote) is left
// out and gives an error "LINE: expected ..., found ...".
std::vector<Step> parse_scenario(const std::string& text, std::vector<std::string>* errors);

struct ScenarioHooks {
    // "frame": starts the application as the host does; returns the frame.
    std::function<rt::Window*()> frame_starter;
    // The host's frame window open now, or null: the target "frame" when the
    // frame opened otherwise (the user connected through the start window).
    std::function<rt::Window*()> frame_finder;
    // "db demo": fills a new demo database at path; false on failure.
    std::function<bool(const std::string& path)> demo_db_maker;
    // When set, "db empty" and "db demo" make a fresh database on a database
    // server instead of a file (`demo`: with the demo rows) and put the text
    // to connect to it in `server`; false with an error text.
    std::function<bool(bool demo, std::string& server, std::string& error)> server_db_maker;
    // Connects tran_orcl to the database file at path, as the host does;
    // false with an error text on failure.
    std::function<bool(const std::string& path, std::string& error)> db_connector;
    // Runs a statement on tran_orcl's connection and commits.
    std::function<bool(const std::string& sql, std::string& error)> sql_runner;
    // The first column of the first row as text, nullopt when no row.
    std::function<bool(const std::string& select, std::optional<std::string>& value,
                       std::string& error)>
        query_runner;
    // Whether a report control is display-only (nullopt for other controls).
    std::function<std::optional<bool>(rt::Control&)> report_read_only;
    // The text of a PDF file (default: pdftotext).
    std::function<std::optional<std::string>(const std::string& pdf_path)> pdf_text;
    // Run before each file, after the runtime's own reset.
    std::function<void()> file_reset;
};
ScenarioHooks& scenario_hooks();
// Shortcuts for the program main.
void set_frame_starter(std::function<rt::Window*()> fn);
void set_demo_db_maker(std::function<bool(const std::string& path)> fn);

struct ScenarioResult {
    int passed = 0;
    int failed = 0;
};

class ScenarioRunner {
  public:
    // run_dir: the run's own folder, when the program made one (it stays);
    // else the runner makes one of its own.
    explicit ScenarioRunner(std::ostream& out, const std::string& run_dir = {});
    ~ScenarioRunner();
    // Runs one file and prints its transcript with the closing line
    // "N passed, M failed". A file that cannot be read counts one failure.
    ScenarioResult run_file(const std::string& path);
    ScenarioResult run_text(const std::string& text);
    // The folder of this run's own: its databases and the files its
    // scenarios name as $RUN_DIR/NAME. One the runner made itself goes at the
    // end when every file held, and stays, its name printed, otherwise.
    std::string run_folder();

  private:
    struct Impl;
    Impl* impl_;
};

// The body of the scenario program: runs each file named on the command
// line (creating a QApplication on the offscreen platform when none exists)
// and returns 0 only when every expectation of every file held. run_dir as
// for ScenarioRunner.
int run_scenarios(int argc, char** argv, const std::string& run_dir = {});

}  // namespace rt::testing
