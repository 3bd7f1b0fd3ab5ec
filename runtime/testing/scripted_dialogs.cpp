/*
 * Stands in for the user at dialogs: each request takes the front of a queue filled beforehand, or
 * a fixed fallback when that queue is empty, so no call ever waits. Boxes, file requests and asks
 * are also recorded for later inspection, while printer setups are not.
 */
#include "runtime/testing/scripted_dialogs.h"

#include <cctype>
#include <filesystem>

namespace rt::testing {

void ScriptedDialogs::clear() {
    answers_.clear();
    files_.clear();
    setups_.clear();
    asks_.clear();
    crosstabs_.clear();
    boxes_.clear();
    file_requests_.clear();
    ask_requests_.clear();
}

int ScriptedDialogs::message_box(const rt::MessageBoxRequest& r) {
    int count = 1;
    switch (r.buttons) {
        case rt::Buttons::OK:
            count = 1;
            break;
        case rt::Buttons::OKCancel:
        case rt::Buttons::YesNo:
        case rt::Buttons::RetryCancel:
            count = 2;
            break;
        case rt::Buttons::YesNoCancel:
        case rt::Buttons::AbortRetryIgnore:
            count = 3;
            break;
    }
    // A default button outside 1..count becomes button 1.
    int button = r.default_button >= 1 && r.default_button <= count ? r.default_button : 1;
    // An answer is used up even when it does not fit: on an OKCancel box, 2 presses the second
    // button, while 3 is dropped and the default is pressed.
    if (!answers_.empty()) {
        int a = answers_.front();
        answers_.pop_front();
        // A box cannot be answered with a button it does not have.
        button = a >= 1 && a <= count ? a : button;
    }
    boxes_.push_back(BoxRecord{r.caption, r.text, button});
    if (on_box) on_box(boxes_.back());
    return button;
}

rt::FileAnswer ScriptedDialogs::file_dialog(const rt::FileRequest& r) {
    file_requests_.push_back(r);
    rt::FileAnswer a;
    if (files_.empty()) return a;  // nobody answered: cancelled
    std::string path = files_.front();
    files_.pop_front();
    // An empty path is a queued cancel; unlike the case above, it has consumed an entry.
    if (path.empty()) return a;
    std::filesystem::path p(path);
    // The extension is expected without its dot: "report" with "csv" becomes "report.csv", while
    // "report.txt" stays as it is.
    if (r.save && !p.has_extension() && !r.extension.empty()) p += "." + r.extension;
    a.result = 1;
    a.pathname = p.string();
    a.filename = p.filename().string();
    return a;
}

int ScriptedDialogs::printer_setup() {
    if (setups_.empty()) return 1;
    int r = setups_.front();
    setups_.pop_front();
    return r;
}

namespace {
std::string format_of(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // Lower case first, so ".PDF" and ".pdf" give the same format.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".csv") return "CSV";
    if (ext == ".htm" || ext == ".html") return "HTML";
    if (ext == ".xls" || ext == ".xlsx") return "Excel";
    if (ext == ".pdf") return "PDF";
    if (ext == ".psr") return "PSR";
    return "Text";
}
}  // namespace

rt::AskAnswer ScriptedDialogs::ask(const rt::AskRequest& r) {
    ask_requests_.push_back(r);
    // A queued general answer goes before the file queue, which is shared with file_dialog.
    if (asks_.empty() && r.kind == "saveas" && !files_.empty()) {
        std::string path = files_.front();
        files_.pop_front();
        rt::AskAnswer a;
        if (path.empty()) return a;
        a.result = 1;
        a.fields["filename"] = path;
        a.fields["format"] = format_of(path);
        a.fields["headings"] = "yes";
        return a;
    }
    // The crosstab queue is looked at before the general one, so a general answer stays queued for
    // a later ask.
    if (r.kind == "crosstab" && !crosstabs_.empty()) {
        rt::AskAnswer a = std::move(crosstabs_.front());
        crosstabs_.pop_front();
        return a;
    }
    if (asks_.empty() && r.kind == "crosstab") {
        // Closed as it is: the lists it was opened with.
        rt::AskAnswer a;
        a.result = 1;
        a.lists = r.lists;
        return a;
    }
    if (asks_.empty()) return rt::AskAnswer{};
    rt::AskAnswer a = std::move(asks_.front());
    asks_.pop_front();
    return a;
}

}  // namespace rt::testing
