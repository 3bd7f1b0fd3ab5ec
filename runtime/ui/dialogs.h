#pragma once
// One service for every dialog the system shows: message boxes, file dialogs,
// printer setup and the report control's own dialogs (sort, filter,
// crosstab, save-as) through a generic "ask". The GUI answers them with Qt
// dialogs; a test installs a service that answers from queues and records
// what was shown (rt::testing::ScriptedDialogs). Also the pointer, the
// clipboard and help.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rt {

enum class Icon { Information, StopSign, Exclamation, Question, None };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int default_button = 1;  // 1-based
};

struct FileRequest {
    bool save = true;
    std::string title;
    std::string pathname;   // initial path
    std::string filename;   // initial file name
    std::string extension;  // default extension without the dot
    // The platform's form: "KAVO Report (*.PSR),*.PSR" (pairs of description
    // and pattern, separated by commas).
    std::string filter;
};

struct FileAnswer {
    int result = 0;        // 1 chosen, 0 cancelled, -1 error
    std::string pathname;  // full path
    std::string filename;  // file name only
};

// A dialog of a kind the report control defines ("sort", "filter",
// "crosstab", "saveas", ...): a title, named input fields and choices, and
// named lists of names (the crosstab's "columns", "rows" and "values").
struct AskRequest {
    std::string kind;
    std::string title;
    std::map<std::string, std::string> fields;
    std::vector<std::string> choices;
    std::map<std::string, std::vector<std::string>> lists;
};
struct AskAnswer {
    // An answer names what it fills: {1, {{"criteria", "n A"}}} leaves the lists empty.
    AskAnswer(int result_ = 0, std::map<std::string, std::string> fields_ = {},
              std::map<std::string, std::vector<std::string>> lists_ = {})
        : result(result_), fields(std::move(fields_)), lists(std::move(lists_)) {}
    int result;  // 1 done, 0 cancelled, -1 error
    std::map<std::string, std::string> fields;
    std::map<std::string, std::vector<std::string>> lists;
};

class DialogService {
  public:
    virtual ~DialogService() = default;
    // The 1-based button pressed.
    virtual int message_box(const MessageBoxRequest& r) = 0;
    virtual FileAnswer file_dialog(const FileRequest& r) = 0;
    // 1 done, 0 cancelled, -1 error.
    virtual int printer_setup() = 0;
    virtual AskAnswer ask(const AskRequest& r) = 0;
};

// The service in use: the one installed, else the Qt one.
DialogService& dialogs();
// Installs a service (not owned); null goes back to the Qt one.
void set_dialogs(DialogService* service);

int MessageBox(const std::string& caption, const std::string& text, Icon icon = Icon::Information,
               Buttons buttons = Buttons::OK, int default_button = 1);
// 1 chosen (pathname and filename set), 0 cancelled, -1 error.
int GetFileSaveName(const std::string& title, std::string& pathname, std::string& filename,
                    const std::string& extension = {}, const std::string& filter = {});
int GetFileOpenName(const std::string& title, std::string& pathname, std::string& filename,
                    const std::string& extension = {}, const std::string& filter = {});
int PrintSetup();
// Before a file is written over: true when `path` names no file yet or the
// user agreed to replace it (a Yes/No question under `caption`).
bool confirm_replace(const std::string& caption, const std::string& path);
AskAnswer Ask(const AskRequest& r);
// The Qt dialog for ask() requests of one kind (the report control installs
// its sort, filter, crosstab and save-as dialogs); kinds without one get a
// plain form of the request's fields.
void set_ask_handler(const std::string& kind, std::function<AskAnswer(const AskRequest&)> fn);

// "KAVO Report (*.PSR),*.PSR" -> "KAVO Report (*.PSR)" (Qt's filter form).
std::string qt_filter(const std::string& filter);

enum class Pointer { Arrow, HourGlass, Beam, Cross, SizeNS, SizeWE, UpArrow };
// Sets the pointer for the whole application; returns the previous one.
Pointer SetPointer(Pointer p);
Pointer current_pointer();

// Shows a pointer (the hourglass unless told) for the length of a scope and
// puts the previous one back however the scope is left; restore() puts it
// back early (before a message box, say).
//
//   rt::PointerScope busy;  // hourglass until the end of the block
class PointerScope {
  public:
    explicit PointerScope(Pointer p = Pointer::HourGlass) : old_(SetPointer(p)) {}
    ~PointerScope() { restore(); }
    void restore() {
        if (active_) SetPointer(old_);
        active_ = false;
    }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

  private:
    Pointer old_;
    bool active_ = true;
};

// The clipboard's text.
std::string Clipboard();
// Puts text on the clipboard; returns what it held before.
std::string Clipboard(const std::string& text);

enum class HelpCommand { Index, Keyword, Topic };
// There is no Windows Help: opens the file with the desktop's viewer when it
// exists (1), else -1.
int ShowHelp(const std::string& file, HelpCommand command, const std::string& keyword = {});

}  // namespace rt
