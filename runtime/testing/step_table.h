#pragma once
// The scenario language as a table: each form of a step is its word pattern
// and a handler. A step runs the handler of the first form whose pattern its
// words match; a step no form matches fails with its line.
//
// Patterns are words separated by blanks:
//   expect, like, none   a literal: the same bare word, without regard to case
//   TARGET.CTRL          a bare word with a dot (a control of a window)
//   TARGET, CLASS        a bare word without a dot (a window)
//   N, ROW, X, Y, WIDTH, HEIGHT
//                        a bare whole number
//   #N                   a bare entry number, "#3"
//   NAME, ITEM, ...      any other capitals: any bare word
//   "TEXT"               any word, quoted or bare
//   P...                 one or more words of the kind P
//   [P] / [P...]         P optional / zero or more words of the kind P
// The handler gets the words each placeholder took, in the pattern's order.
//
// A tier or library that brings steps of its own adds their forms with
// add_step (report_steps.cpp does so for the report control).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Control;
}

namespace rt::testing {

struct Step;
struct BoxRecord;
class Driver;

// The words each placeholder of the matched pattern took.
class Captures {
  public:
    explicit Captures(std::vector<std::vector<std::string>> v) : values_(std::move(v)) {}
    // The first word placeholder i took ("" when it took none).
    const std::string& operator[](std::size_t i) const;
    // Every word placeholder i took.
    const std::vector<std::string>& list(std::size_t i) const;
    // Placeholder i as a whole number (N, ROW, #N: without the '#').
    long number(std::size_t i) const;
    std::size_t size() const { return values_.size(); }

  private:
    std::vector<std::vector<std::string>> values_;
};

// What a step handler works with: the driver, and the outcome of the step.
class ScenarioContext {
  public:
    virtual ~ScenarioContext() = default;
    virtual Driver& driver() = 0;
    // The expectation held / did not ("FAIL LINE: expected ..., found ...").
    virtual void ok(const Step& s) = 0;
    virtual void fail(const Step& s, const std::string& expected, const std::string& found) = 0;
    // A failure that stops the file (a setup step that did not take).
    virtual void stop(const Step& s, const std::string& expected, const std::string& found) = 0;
    // A transcript line of its own.
    virtual void transcript(const std::string& line) = 0;

    // The oldest message box not yet expected, which now counts as expected;
    // null when every box shown has been.
    virtual const BoxRecord* next_box() = 0;
    // Counts every box shown so far as expected; the first that was not, or null.
    virtual const BoxRecord* expect_no_box() = 0;
    // The files printed since the last call.
    virtual std::vector<std::string> take_printed() = 0;
    // A path word of a step: $RUN_DIR in it stands for the run's own folder.
    virtual std::string path(const std::string& word) { return word; }
    // A new database file of the file's own (not yet made).
    virtual std::string new_database_path() = 0;
    // Connects tran_orcl to it as the host does; stops the file on failure.
    virtual bool connect(const Step& s, const std::string& path) = 0;

    void check(const Step& s, bool held, const std::string& expected, const std::string& found) {
        if (held)
            ok(s);
        else
            fail(s, expected, found);
    }
    // A user action: fails the step with the driver's reason when it did not take.
    void act(const Step& s, bool done);
    // The control a step names, or null after failing the step.
    rt::Control* control(const Step& s, const std::string& target);
};

using StepHandler = std::function<void(ScenarioContext&, const Step&, const Captures&)>;

// Adds a form of a step. Forms are tried in the order they were added, so a
// form with a literal word goes before one with a placeholder in its place.
void add_step(const std::string& pattern, StepHandler handler);

// Runs the step through the table; false (the step failed with its line)
// when no form matches its words.
bool run_step(ScenarioContext& ctx, const Step& s);

// The patterns of every form, in table order (for the docs and tests).
std::vector<std::string> step_patterns();

}  // namespace rt::testing
