#pragma once
// A dialog service for tests: answers from queues and records every box shown.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/dialogs.h"

namespace rt::testing {

struct BoxRecord {
    std::string caption;
    std::string text;
    int button = 0;  // the button pressed, 1-based
};

class ScriptedDialogs : public rt::DialogService {
  public:
    // The next message box is answered with button n; a box with no queued
    // answer gets its default button.
    void answer(int n) { answers_.push_back(n); }
    // The next file dialog returns path (empty: cancelled).
    void answer_file(const std::string& path) { files_.push_back(path); }
    void cancel_file() { files_.push_back({}); }
    // The next printer-setup dialog returns r (default 1).
    void answer_printer_setup(int r) { setups_.push_back(r); }
    // The next ask() of any kind returns a. A "saveas" ask with no answer
    // queued takes the next file answer instead: the path as "filename",
    // the format from its extension, headings "yes" (cancel: cancelled).
    void answer_ask(rt::AskAnswer a) { asks_.push_back(std::move(a)); }
    // The next crosstab dialog returns a (its lists "columns", "rows",
    // "values"). A crosstab dialog with no answer queued here or above is
    // closed with its definition as it is.
    void answer_crosstab(rt::AskAnswer a) { crosstabs_.push_back(std::move(a)); }

    const std::vector<BoxRecord>& boxes() const { return boxes_; }
    const std::vector<rt::FileRequest>& file_requests() const { return file_requests_; }
    const std::vector<rt::AskRequest>& ask_requests() const { return ask_requests_; }
    void clear();

    int message_box(const rt::MessageBoxRequest& r) override;
    rt::FileAnswer file_dialog(const rt::FileRequest& r) override;
    int printer_setup() override;
    rt::AskAnswer ask(const rt::AskRequest& r) override;

    // Called after each box (the driver writes its transcript from it).
    std::function<void(const BoxRecord&)> on_box;

  private:
    std::deque<int> answers_;
    std::deque<std::string> files_;
    std::deque<int> setups_;
    std::deque<rt::AskAnswer> asks_;
    std::deque<rt::AskAnswer> crosstabs_;
    std::vector<BoxRecord> boxes_;
    std::vector<rt::FileRequest> file_requests_;
    std::vector<rt::AskRequest> ask_requests_;
};

}  // namespace rt::testing
