// The windows the host supplies to the system: the start window, the frame,
// the information windows, the system-error window and the please-wait
// window, plus the small dialog the launcher asks a parameter with.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStatusTipEvent>
#include <QWidget>
#include <string>

#include "host/session.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane::host {

namespace {

constexpr const char* kCaption = "Telvane";
constexpr const char* kReady = "Ready";

template <class T>
T* place(rt::Window& w, const char* name, const std::string& text, int x, int y, int width,
         int height) {
    T* c = w.add<T>(name);
    c->Text(text);
    c->Move(x, y);
    c->Resize(width, height);
    return c;
}

void centre(rt::Window* w) {
    rt::call_function("f_center_screen", {rt::Arg(w)});
}

// The start window: which database, as whom. With --db it connects at once
// and shows itself only when that fails.
class w_splash : public rt::Window {
  public:
    w_splash() {
        Title("DIRU2001 - Analysis");
        set_window_type(rt::WindowType::Popup);
        Resize(2000, 1150);
        place<rt::StaticText>(*this, "st_title", "DIRU2001 - Analysis", 80, 50, 1800, 110);
        place<rt::StaticText>(*this, "st_info", "Open the statistics database and sign in.", 80,
                              170, 1800, 80);
        place<rt::StaticText>(*this, "st_database", "&Database file:", 80, 320, 450, 80);
        sle_database = place<rt::SingleLineEdit>(*this, "sle_database", "", 550, 310, 1000, 90);
        cb_browse = place<rt::CommandButton>(*this, "cb_browse", "&Browse...", 1570, 305, 350, 100);
        place<rt::StaticText>(*this, "st_user", "&User:", 80, 460, 450, 80);
        sle_user = place<rt::SingleLineEdit>(*this, "sle_user", "", 550, 450, 1000, 90);
        place<rt::StaticText>(*this, "st_password", "&Password:", 80, 600, 450, 80);
        sle_password = place<rt::SingleLineEdit>(*this, "sle_password", "", 550, 590, 1000, 90);
        sle_password->Password(true);
        cb_connect = place<rt::CommandButton>(*this, "cb_connect", "&Connect", 1020, 860, 420, 110);
        cb_connect->Default(true);
        cb_exit = place<rt::CommandButton>(*this, "cb_exit", "E&xit", 1500, 860, 420, 110);
        cb_exit->Cancel(true);

        on("open", [this] {
            centre(this);
            sle_database->Text(rt::globals().text("cnt_string"));
            sle_user->Text(rt::globals().text("usr_name"));
            if (!options().db_path.empty()) {
                sle_database->Text(options().db_path);
                Visible(false);
                PostEvent("ue_connect");
            }
        });
        on("ue_connect", [this] { connect(); });
        // Closed without a connection (its close box): nothing is left to
        // show, so the program ends.
        on("close", [] {
            if (!rt::halted() && !rt::instance("w_frame")) rt::Halt();
        });
        cb_connect->on("clicked", [this] { connect(); });
        cb_exit->on("clicked", [] { rt::Halt(); });
        cb_browse->on("clicked", [this] {
            std::string path = sle_database->Text(), file;
            if (rt::GetFileOpenName("Select the database", path, file, "db",
                                    "Database files (*.db),*.db,All files (*.*),*.*") == 1)
                sle_database->Text(path);
        });
    }

  private:
    void connect() {
        const std::string path = rt::Trim(sle_database->Text());
        if (path.empty()) {
            rt::MessageBox(kCaption, "Please give the database file.", rt::Icon::Exclamation);
            Visible(true);
            sle_database->SetFocus();
            return;
        }
        std::string error;
        const rt::Pointer old = rt::SetPointer(rt::Pointer::HourGlass);
        const bool ok =
            connect_database(path, rt::Trim(sle_user->Text()), sle_password->Text(), error);
        rt::SetPointer(old);
        // The typed password is not kept in the window either way.
        sle_password->Text("");
        if (!ok) {
            rt::MessageBox(kCaption, "The database could not be opened:\n" + error,
                           rt::Icon::StopSign);
            Visible(true);
            return;
        }
        options().db_path.clear();
        // Said now rather than at the first save that fails.
        if (database_is_read_only(path)) rt::MessageBox(kCaption, kReadOnlyNotice);
        show_frame();
        rt::Close(this);
    }

    rt::SingleLineEdit* sle_database;
    rt::SingleLineEdit* sle_user;
    rt::SingleLineEdit* sle_password;
    rt::CommandButton* cb_browse;
    rt::CommandButton* cb_connect;
    rt::CommandButton* cb_exit;
};

// Qt sends the status line a tip of its own after every menu highlight (the
// action's status tip, empty here), which would wipe the microhelp that the
// highlighted entry has just set. The frame keeps the entry's microhelp while
// its menu is open and shows its resting text again once the menu is gone.
class MicroHelpKeeper : public QObject {
  public:
    MicroHelpKeeper(rt::Window& frame, std::string resting)
        : QObject(frame.widget()), frame_(frame), resting_(std::move(resting)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::StatusTip || watched != frame_.widget()) return false;
        if (!QApplication::activePopupWidget()) frame_.SetMicroHelp(resting_);
        return true;
    }

  private:
    rt::Window& frame_;
    std::string resting_;
};

// The frame: carries the frame menu with its toolbar and status line, and
// lists the analysis windows that nothing in the system opens.
class w_frame : public rt::Window {
  public:
    w_frame() {
        Title("DIRU2001 - Analysis");
        set_window_type(rt::WindowType::MdiHelp);
        Resize(3660, 2400);
        MenuName("m_rerarozi");
        st_windows =
            place<rt::StaticText>(*this, "st_windows", "&Analysis windows:", 40, 40, 1400, 80);
        lb_windows = place<rt::ListBox>(*this, "lb_windows", "", 40, 130, 1400, 1100);
        cb_open = place<rt::CommandButton>(*this, "cb_open", "&Open", 1040, 1260, 400, 110);
        on("open", [this] {
            centre(this);
            fill();
            SetMicroHelp(kReady);
        });
        widget()->installEventFilter(new MicroHelpKeeper(*this, kReady));
        // Closing the frame ends the program, with the application's close.
        on("close", [] {
            if (!rt::halted()) rt::Halt();
        });
        cb_open->on("clicked", [this] { open_selected(); });
        lb_windows->on("doubleclicked", [this] { open_selected(); });
    }

  private:
    void fill() {
        lb_windows->Reset();
        shown_.clear();
        for (const Launchable& l : launchable_windows()) {
            if (!rt::window_registered(l.cls)) continue;
            lb_windows->AddItem(std::string(l.label) + (l.asks_parameter ? "..." : ""));
            shown_.push_back(&l);
        }
        cb_open->Enabled(!shown_.empty());
        st_windows->Text(shown_.empty() ? "&Analysis windows: none installed"
                                        : "&Analysis windows:");
    }
    void open_selected() {
        const int i = lb_windows->SelectedIndex();
        if (i < 1 || i > static_cast<int>(shown_.size())) return;
        launch(*shown_[i - 1]);
    }

    rt::StaticText* st_windows;
    rt::ListBox* lb_windows;
    rt::CommandButton* cb_open;
    std::vector<const Launchable*> shown_;
};

// Asks the open parameter of a launched window.
class w_launch_parm : public rt::Window {
  public:
    w_launch_parm() {
        Title("Open window");
        set_window_type(rt::WindowType::Response);
        Resize(1900, 560);
        st_prompt = place<rt::StaticText>(*this, "st_prompt", "Parameter:", 60, 60, 1780, 80);
        sle_parm = place<rt::SingleLineEdit>(*this, "sle_parm", "", 60, 160, 1780, 90);
        cb_ok = place<rt::CommandButton>(*this, "cb_ok", "OK", 1000, 330, 400, 110);
        cb_ok->Default(true);
        cb_cancel = place<rt::CommandButton>(*this, "cb_cancel", "Cancel", 1440, 330, 400, 110);
        cb_cancel->Cancel(true);
        on("open", [this] {
            centre(this);
            accepted = false;
            st_prompt->Text(rt::message().StringParm);
        });
        cb_ok->on("clicked", [this] {
            accepted = true;
            rt::CloseWithReturn(this, sle_parm->Text());
        });
        cb_cancel->on("clicked", [this] { rt::CloseWithReturn(this, ""); });
    }
    // Whether the last one of these dialogs closed with OK.
    static inline bool accepted = false;

  private:
    rt::StaticText* st_prompt;
    rt::SingleLineEdit* sle_parm;
    rt::CommandButton* cb_ok;
    rt::CommandButton* cb_cancel;
};

class InfoWindow : public rt::Window {
  protected:
    InfoWindow(const char* title, const std::vector<std::string>& lines) {
        Title(title);
        set_window_type(rt::WindowType::Response);
        Resize(2000, 300 + 100 * static_cast<int>(lines.size()) + 200);
        int y = 60;
        int n = 1;
        for (const std::string& line : lines) {
            place<rt::StaticText>(*this, ("st_" + std::to_string(n++)).c_str(), line, 80, y, 1840,
                                  90);
            y += 100;
        }
        auto* ok = place<rt::CommandButton>(*this, "cb_ok", "OK", 800, y + 60, 400, 110);
        ok->Default(true);
        ok->Cancel(true);
        ok->on("clicked", [this] { rt::Close(this); });
        on("open", [this] { centre(this); });
    }
};

class w_about : public InfoWindow {
  public:
    w_about()
        : InfoWindow("About DIRU2001 - Analysis",
                     {"DIRU2001 - Analysis", "Telvane",
                      "Query and analysis of the school-education statistics database:",
                      "general and custom queries, derived variables, pivot tables,",
                      "frequency tables and statistical measures."}) {}
};

class w_devteam : public InfoWindow {
  public:
    w_devteam()
        : InfoWindow("Development Team",
                     {"DIRU2001 - Analysis", "Developed by the Telvane development team.",
                      "Questions and reports: your database administrator."}) {}
};

// Shows what the error object holds about the failed script.
class w_system_error : public rt::Window {
  public:
    w_system_error() {
        Title("System Error");
        set_window_type(rt::WindowType::Response);
        Resize(2400, 1080);
        place<rt::StaticText>(*this, "st_heading", "A script failed. The program goes on.", 60, 40,
                              2280, 90);
        const char* labels[] = {
            "Error number:", "Error text:", "Window/Menu:", "Object:", "Event:", "Line:"};
        const char* names[] = {"st_number", "st_text",  "st_windowmenu",
                               "st_object", "st_event", "st_line"};
        for (int i = 0; i < 6; ++i) {
            place<rt::StaticText>(*this, (std::string("st_l") + std::to_string(i + 1)).c_str(),
                                  labels[i], 60, 170 + i * 110, 520, 90);
            values_[i] = place<rt::StaticText>(*this, names[i], "", 600, 170 + i * 110, 1740, 90);
        }
        auto* ok = place<rt::CommandButton>(*this, "cb_ok", "OK", 1940, 860, 400, 110);
        ok->Default(true);
        ok->Cancel(true);
        ok->on("clicked", [this] { rt::Close(this); });
        on("open", [this] {
            centre(this);
            const rt::ErrorObject& e = rt::error();
            values_[0]->Text(std::to_string(e.Number));
            values_[1]->Text(e.Text);
            values_[2]->Text(e.WindowMenu);
            values_[3]->Text(e.Object);
            values_[4]->Text(e.ObjectEvent);
            values_[5]->Text(std::to_string(e.Line));
        });
    }

  private:
    rt::StaticText* values_[6];
};

// The please-wait window: shows its open parameter until its opener closes it.
class w_message : public rt::Window {
  public:
    w_message() {
        Title("Message");
        set_window_type(rt::WindowType::Popup);
        Resize(1600, 400);
        st_message = place<rt::StaticText>(*this, "st_message", "", 80, 120, 1440, 120);
        on("open", [this] {
            centre(this);
            st_message->Text(rt::message().StringParm);
        });
    }
    rt::StaticText* st_message;
};

}  // namespace

bool launch(const Launchable& w) {
    if (!rt::window_registered(w.cls)) return false;
    if (!w.asks_parameter) return rt::Open(w.cls) != nullptr;
    // Response window: returns when the user has answered.
    rt::OpenWithParm("w_launch_parm", std::string(w.label) + " - result description:");
    if (!w_launch_parm::accepted) return false;
    const std::string parm = rt::message().StringParm;
    return rt::OpenWithParm(w.cls, parm) != nullptr;
}

void register_host_windows() {
    rt::register_window<w_splash>("w_splash");
    rt::register_window<w_frame>("w_frame");
    rt::register_window<w_launch_parm>("w_launch_parm");
    rt::register_window<w_about>("w_about");
    rt::register_window<w_devteam>("w_devteam");
    rt::register_window<w_system_error>("w_system_error");
    rt::register_window<w_message>("w_message");
}

}  // namespace telvane::host
