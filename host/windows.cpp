// The windows the host supplies to the system: the start window, the frame,
// the information windows, the system-error window and the please-wait
// window, plus the small dialog the launcher asks a parameter with.
#include <string>
#include <vector>

#include "host/session.h"
#include "runtime/base/secret.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane_host {

namespace {

constexpr const char* kCaption = "Telvane";
// Used both as the frame's resting status text and for the text set at open, so the two cannot
// drift apart.
constexpr const char* kReady = "Ready";

using K = rt::ControlKind;

// The start window: which database, as whom. With --db it connects at once
// and shows itself only when that fails.
class w_splash : public rt::Window {
  public:
    w_splash() {
        static constexpr rt::WindowDesign kWindow{.title = "DIRU2001 - Analysis",
                                                  .type = rt::WindowType::Popup,
                                                  .width = 2000,
                                                  .height = 1150};
        // clang-format off
        static constexpr rt::ControlDesign kControls[] = {
            {.name = "st_title", .kind = K::StaticText, .x = 80, .y = 50, .width = 1800, .height = 110, .text = "DIRU2001 - Analysis"},
            {.name = "st_info", .kind = K::StaticText, .x = 80, .y = 170, .width = 1800, .height = 80, .text = "Open the statistics database and sign in."},
            {.name = "st_database", .kind = K::StaticText, .x = 80, .y = 320, .width = 450, .height = 80, .text = "&Database file:"},
            {.name = "sle_database", .kind = K::SingleLineEdit, .x = 550, .y = 310, .width = 1000, .height = 90},
            {.name = "cb_browse", .kind = K::CommandButton, .x = 1570, .y = 305, .width = 350, .height = 100, .text = "&Browse..."},
            {.name = "st_user", .kind = K::StaticText, .x = 80, .y = 460, .width = 450, .height = 80, .text = "&User:"},
            {.name = "sle_user", .kind = K::SingleLineEdit, .x = 550, .y = 450, .width = 1000, .height = 90},
            {.name = "st_password", .kind = K::StaticText, .x = 80, .y = 600, .width = 450, .height = 80, .text = "&Password:"},
            {.name = "sle_password", .kind = K::SingleLineEdit, .x = 550, .y = 590, .width = 1000, .height = 90, .password = true},
            {.name = "cb_connect", .kind = K::CommandButton, .x = 1020, .y = 860, .width = 420, .height = 110, .text = "&Connect", .default_button = true},
            {.name = "cb_exit", .kind = K::CommandButton, .x = 1500, .y = 860, .width = 420, .height = 110, .text = "E&xit", .cancel_button = true},
        };
        // clang-format on
        rt::build(*this, kWindow, kControls);
        // bind looks controls up by name, so it has to follow build, and each name has to match an
        // entry of the table above.
        sle_database = bind<rt::SingleLineEdit>("sle_database");
        cb_browse = bind<rt::CommandButton>("cb_browse");
        sle_user = bind<rt::SingleLineEdit>("sle_user");
        sle_password = bind<rt::SingleLineEdit>("sle_password");
        cb_connect = bind<rt::CommandButton>("cb_connect");
        cb_exit = bind<rt::CommandButton>("cb_exit");

        // The boxes start with what the last successful connect_database left in the globals. With
        // --db the path replaces the first box, the window hides and the connect is posted instead
        // of called, so open finishes first. The scenario setup relies on that gap: it fills in
        // the server's login after the application has started and before it runs the posted
        // events.
        on("open", [this] {
            rt::call_function("f_center_screen", {rt::Arg(this)});
            sle_database->Text(rt::globals().text("cnt_string"));
            sle_user->Text(rt::globals().text("usr_name"));
            if (!options().db_path.empty()) {
                sle_database->Text(options().db_path);
                Visible(false);
                PostEvent("ue_connect");
            }
        });
        // Declared before a handler is attached to it and before open can post it.
        declare_events({"ue_connect"});
        on("ue_connect", [this] { connect(); });
        // Closed without a connection (its close box): nothing is left to
        // show, so the program ends.
        on("close", [] {
            // A normal sign-in passes here too, but then the frame is already open and the program
            // goes on. The test of halted() keeps a close that comes from a halt from asking for
            // another.
            if (!rt::halted() && !rt::instance("w_frame")) rt::Halt();
        });
        cb_connect->on("clicked", [this] { connect(); });
        cb_exit->on("clicked", [] { rt::Halt(); });
        // The current text is passed in as the starting path, and only a result of 1 puts the
        // chosen path back in the box; otherwise the box keeps what it had.
        cb_browse->on("clicked", [this] {
            std::string path = sle_database->Text(), file;
            if (rt::GetFileOpenName("Select the database", path, file, "db",
                                    "Database files (*.db),*.db,All files (*.*),*.*") == 1)
                sle_database->Text(path);
        });
    }

  private:
    // Serves both the button and the posted ue_connect, so it cannot assume that the window is
    // visible. Each failing exit therefore shows it again, and after a failed attempt the database
    // and user boxes keep their text while the password has to be typed anew.
    void connect() {
        const std::string path = rt::Trim(sle_database->Text());
        if (path.empty()) {
            rt::MessageBox(kCaption, "Please give the database file.", rt::Icon::Exclamation);
            // A path of blanks given with --db gets here with the window hidden: it is not empty
            // in open, but Trim makes it so.
            Visible(true);
            sle_database->SetFocus();
            return;
        }
        std::string error;
        rt::PointerScope busy;
        // A copy of our own, so there are two places to clear below: this string and the edit box.
        std::string password = sle_password->Text();
        const bool ok = connect_database(path, rt::Trim(sle_user->Text()), password, error);
        // Restored by hand, since the scope lasts to the end of the method and the message boxes
        // below would otherwise come up with the busy pointer.
        busy.restore();
        // The typed password is not kept in the window, nor anywhere in the
        // program's memory, either way.
        rt::wipe(password);
        sle_password->wipe_text();
        if (!ok) {
            rt::MessageBox(kCaption, "The database could not be opened:\n" + error,
                           rt::Icon::StopSign);
            Visible(true);
            return;
        }
        // Used up now: a start window opened later waits for the user instead of connecting by
        // itself. After a failure the path stays in the options.
        options().db_path.clear();
        // Said now rather than at the first save that fails.
        if (database_is_read_only(path)) rt::MessageBox(kCaption, kReadOnlyNotice);
        // The order matters: the close handler halts the program when it finds no w_frame, so the
        // frame has to be open before this window closes.
        show_frame();
        rt::Close(this);
    }

    // Set once by bind in the constructor; the handlers use them without a test for null.
    rt::SingleLineEdit* sle_database;
    rt::SingleLineEdit* sle_user;
    rt::SingleLineEdit* sle_password;
    rt::CommandButton* cb_browse;
    rt::CommandButton* cb_connect;
    rt::CommandButton* cb_exit;
};

// The frame: carries the frame menu with its toolbar and status line, and
// lists the analysis windows that nothing in the system opens.
class w_frame : public rt::Window {
  public:
    w_frame() {
        // The status line shows its resting text again once a menu closes.
        static constexpr rt::WindowDesign kWindow{.title = "DIRU2001 - Analysis",
                                                  .type = rt::WindowType::MdiHelp,
                                                  .width = 3660,
                                                  .height = 2400,
                                                  .menu = "m_rerarozi",
                                                  .resting_microhelp = kReady};
        // The list keeps the launcher's order: its entries are found by position.
        // clang-format off
        static constexpr rt::ControlDesign kControls[] = {
            {.name = "st_windows", .kind = K::StaticText, .x = 40, .y = 40, .width = 1400, .height = 80, .text = "&Analysis windows:"},
            {.name = "lb_windows", .kind = K::ListBox, .x = 40, .y = 130, .width = 1400, .height = 1100, .sorted = false},
            {.name = "cb_open", .kind = K::CommandButton, .x = 1040, .y = 1260, .width = 400, .height = 110, .text = "&Open"},
        };
        // clang-format on
        rt::build(*this, kWindow, kControls);
        st_windows = bind<rt::StaticText>("st_windows");
        lb_windows = bind<rt::ListBox>("lb_windows");
        cb_open = bind<rt::CommandButton>("cb_open");
        // The list is filled here and not in the constructor, so it shows the windows that are
        // registered when the frame opens.
        on("open", [this] {
            rt::call_function("f_center_screen", {rt::Arg(this)});
            fill();
            SetMicroHelp(kReady);
        });
        // Closing the frame ends the program, with the application's close.
        on("close", [] {
            // Exit in the menu or a halt from elsewhere may already be closing the frame, in which
            // case no second halt is asked for.
            if (!rt::halted()) rt::Halt();
        });
        // The button and the double click share one method, so the range check there covers both.
        cb_open->on("clicked", [this] { open_selected(); });
        lb_windows->on("doubleclicked", [this] { open_selected(); });
    }

  private:
    // Rebuilds the list box and shown_ in step, so that position k in the box, counted from 1, is
    // shown_[k - 1]. An unregistered window is left out of both: without the first entry of the
    // launcher's list, the second stands at position 1 and in shown_[0]. Adding to one and not the
    // other would open the wrong window.
    void fill() {
        lb_windows->Reset();
        shown_.clear();
        for (const Launchable& l : launchable_windows()) {
            if (!rt::window_registered(l.cls)) continue;
            // The dots tell the user that a question comes first: "Frequency Report" is listed as
            // "Frequency Report...".
            lb_windows->AddItem(std::string(l.label) + (l.asks_parameter ? "..." : ""));
            // The loop variable is a reference, so this is the address of the entry in the static
            // list; with a copy in the loop the pointer would dangle.
            shown_.push_back(&l);
        }
        // With nothing to list the button is off, but a double click can still reach
        // open_selected, which then returns at its range check.
        cb_open->Enabled(!shown_.empty());
        st_windows->Text(shown_.empty() ? "&Analysis windows: none installed"
                                        : "&Analysis windows:");
    }
    void open_selected() {
        // Positions count from 1, so anything below means no usable selection. With three entries
        // shown, 3 opens shown_[2] and 4 is turned away.
        const int i = lb_windows->SelectedIndex();
        if (i < 1 || i > static_cast<int>(shown_.size())) return;
        // The result is not used: after Cancel the frame simply stays as it was.
        launch(*shown_[i - 1]);
    }

    rt::StaticText* st_windows;
    rt::ListBox* lb_windows;
    rt::CommandButton* cb_open;
    // Borrowed pointers into launchable_windows(), in the order of the list box; nothing here
    // frees them.
    std::vector<const Launchable*> shown_;
};

// Asks the open parameter of a launched window.
class w_launch_parm : public rt::Window {
  public:
    // Gives its opener two things: the text, through CloseWithReturn, and the flag `accepted`. The
    // flag is needed because an empty text may mean either Cancel or OK on an empty box.
    w_launch_parm() {
        static constexpr rt::WindowDesign kWindow{
            .title = "Open window", .type = rt::WindowType::Response, .width = 1900, .height = 560};
        // clang-format off
        static constexpr rt::ControlDesign kControls[] = {
            {.name = "st_prompt", .kind = K::StaticText, .x = 60, .y = 60, .width = 1780, .height = 80, .text = "Parameter:"},
            {.name = "sle_parm", .kind = K::SingleLineEdit, .x = 60, .y = 160, .width = 1780, .height = 90},
            {.name = "cb_ok", .kind = K::CommandButton, .x = 1000, .y = 330, .width = 400, .height = 110, .text = "OK", .default_button = true},
            {.name = "cb_cancel", .kind = K::CommandButton, .x = 1440, .y = 330, .width = 400, .height = 110, .text = "Cancel", .cancel_button = true},
        };
        // clang-format on
        rt::build(*this, kWindow, kControls);
        st_prompt = bind<rt::StaticText>("st_prompt");
        sle_parm = bind<rt::SingleLineEdit>("sle_parm");
        cb_ok = bind<rt::CommandButton>("cb_ok");
        cb_cancel = bind<rt::CommandButton>("cb_cancel");
        on("open", [this] {
            rt::call_function("f_center_screen", {rt::Arg(this)});
            // Reset at each open, so that leaving by the close box counts as a cancel even when
            // the dialog before it ended with OK.
            accepted = false;
            // The prompt comes in through StringParm, the same field from which launch reads the
            // answer once the dialog has closed, so it is shown at once.
            st_prompt->Text(rt::message().StringParm);
        });
        cb_ok->on("clicked", [this] {
            // Set ahead of the close, since launch looks at the flag as soon as the dialog has
            // returned.
            accepted = true;
            rt::CloseWithReturn(this, sle_parm->Text());
        });
        // The flag is still false from open, so launch stops before it looks at this empty text.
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

// Base for windows that differ only in title and text. The number of lines is known only at run
// time, so the layout is computed in the constructor instead of coming from a constexpr table as
// in the other windows.
class InfoWindow : public rt::Window {
  protected:
    // One static text per line, then OK below them; the window fits the lines.
    InfoWindow(const char* title, const std::vector<std::string>& lines) {
        // Lines stand 100 units apart, and the height and the button's place follow from the
        // count. Five lines give a height of 300 + 500 + 200 = 1000 and the button at y = 60 + 500
        // + 60 = 620, clear of the last line, which ends at 60 + 400 + 90 = 550.
        const int n = static_cast<int>(lines.size());
        // Built without controls first; they are added by build_controls once their designs are
        // complete.
        rt::build(*this,
                  {.title = title,
                   .type = rt::WindowType::Response,
                   .width = 2000,
                   .height = 300 + 100 * n + 200},
                  {});
        // All names are made before the first c_str() is taken. Adding to this vector afterwards
        // could move the strings and leave the designs pointing at freed memory, so the two loops
        // must not be merged.
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) names.push_back("st_" + std::to_string(i));
        std::vector<rt::ControlDesign> controls;
        // The designs hold bare pointers into `names` and `lines`, which are good only while this
        // constructor runs; `controls` must not be kept for later use.
        for (int i = 0; i < n; ++i)
            controls.push_back({.name = names[i].c_str(),
                                .kind = K::StaticText,
                                .x = 80,
                                .y = 60 + 100 * i,
                                .width = 1840,
                                .height = 90,
                                .text = lines[i].c_str()});
        // Being both default and cancel button, it lets Enter and Escape alike close the window.
        controls.push_back({.name = "cb_ok",
                            .kind = K::CommandButton,
                            .x = 800,
                            .y = 60 + 100 * n + 60,
                            .width = 400,
                            .height = 110,
                            .text = "OK",
                            .default_button = true,
                            .cancel_button = true});
        // Has to come before the bind of cb_ok, which does not exist until now.
        rt::build_controls(*this, controls);
        bind<rt::CommandButton>("cb_ok")->on("clicked", [this] { rt::Close(this); });
        on("open", [this] { rt::call_function("f_center_screen", {rt::Arg(this)}); });
    }
};

// Supplies only a title and lines; the layout, the OK button and the centring come from the base
// class. A longer text needs another entry in the list, as each entry gets a single row.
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
    // Three lines make the window 300 + 300 + 200 = 800 high, with OK at y = 60 + 300 + 60 = 420.
    w_devteam()
        : InfoWindow("Development Team",
                     {"DIRU2001 - Analysis", "Developed by the Telvane development team.",
                      "Questions and reports: your database administrator."}) {}
};

// Shows what the error object holds about the failed script.
class w_system_error : public rt::Window {
  public:
    // The labels have fixed texts in the table, while the six value fields are declared without
    // one and are filled at open.
    w_system_error() {
        static constexpr rt::WindowDesign kWindow{.title = "System Error",
                                                  .type = rt::WindowType::Response,
                                                  .width = 2400,
                                                  .height = 1080};
        // clang-format off
        static constexpr rt::ControlDesign kControls[] = {
            {.name = "st_heading", .kind = K::StaticText, .x = 60, .y = 40, .width = 2280, .height = 90, .text = "A script failed. The program goes on."},
            {.name = "st_l1", .kind = K::StaticText, .x = 60, .y = 170, .width = 520, .height = 90, .text = "Error number:"},
            {.name = "st_number", .kind = K::StaticText, .x = 600, .y = 170, .width = 1740, .height = 90},
            {.name = "st_l2", .kind = K::StaticText, .x = 60, .y = 280, .width = 520, .height = 90, .text = "Error text:"},
            {.name = "st_text", .kind = K::StaticText, .x = 600, .y = 280, .width = 1740, .height = 90},
            {.name = "st_l3", .kind = K::StaticText, .x = 60, .y = 390, .width = 520, .height = 90, .text = "Window/Menu:"},
            {.name = "st_windowmenu", .kind = K::StaticText, .x = 600, .y = 390, .width = 1740, .height = 90},
            {.name = "st_l4", .kind = K::StaticText, .x = 60, .y = 500, .width = 520, .height = 90, .text = "Object:"},
            {.name = "st_object", .kind = K::StaticText, .x = 600, .y = 500, .width = 1740, .height = 90},
            {.name = "st_l5", .kind = K::StaticText, .x = 60, .y = 610, .width = 520, .height = 90, .text = "Event:"},
            {.name = "st_event", .kind = K::StaticText, .x = 600, .y = 610, .width = 1740, .height = 90},
            {.name = "st_l6", .kind = K::StaticText, .x = 60, .y = 720, .width = 520, .height = 90, .text = "Line:"},
            {.name = "st_line", .kind = K::StaticText, .x = 600, .y = 720, .width = 1740, .height = 90},
            {.name = "cb_ok", .kind = K::CommandButton, .x = 1940, .y = 860, .width = 400, .height = 110, .text = "OK", .default_button = true, .cancel_button = true},
        };
        // clang-format on
        rt::build(*this, kWindow, kControls);
        // The order of these names fixes the indexes used in open: 0 is the number, 1 the text, up
        // to 5 for the line. A new field needs a name here, a larger bound in the loop, a larger
        // values_ and its own line in open.
        const char* names[] = {"st_number", "st_text",  "st_windowmenu",
                               "st_object", "st_event", "st_line"};
        for (int i = 0; i < 6; ++i) values_[i] = bind<rt::StaticText>(names[i]);
        bind<rt::CommandButton>("cb_ok")->on("clicked", [this] { rt::Close(this); });
        on("open", [this] {
            rt::call_function("f_center_screen", {rt::Arg(this)});
            // Read when the window opens and copied into the fields, so the display keeps these
            // values even if the error object changes while it is up.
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
    // A popup, not a response window: opening it does not wait for an answer, so the opener can go
    // on with its work. It has no button of its own.
    w_message() {
        static constexpr rt::WindowDesign kWindow{
            .title = "Message", .type = rt::WindowType::Popup, .width = 1600, .height = 400};
        static constexpr rt::ControlDesign kControls[] = {
            {.name = "st_message",
             .kind = K::StaticText,
             .x = 80,
             .y = 120,
             .width = 1440,
             .height = 120},
        };
        rt::build(*this, kWindow, kControls);
        st_message = bind<rt::StaticText>("st_message");
        on("open", [this] {
            rt::call_function("f_center_screen", {rt::Arg(this)});
            // Taken over at open, because the message object is shared and the next window opened
            // with a parameter would replace the text.
            st_message->Text(rt::message().StringParm);
        });
    }
    rt::StaticText* st_message;
};

}  // namespace

// Opens the window directly or, for an entry that asks a parameter, runs the dialog first and
// passes the answer on. True means that a window came back from the open call, so false covers a
// cancel, an unregistered class and a failed open alike.
bool launch(const Launchable& w) {
    // Tested before the dialog, so that nobody is asked for the parameter of a window that cannot
    // open.
    if (!rt::window_registered(w.cls)) return false;
    if (!w.asks_parameter) return rt::Open(w.cls) != nullptr;
    // Response window: returns when the user has answered.
    rt::OpenWithParm("w_launch_parm", std::string(w.label) + " - result description:");
    // An empty text is no sign of a cancel: OK on an empty box goes on and opens the window with
    // an empty parameter.
    if (!w_launch_parm::accepted) return false;
    // Copied out before the next OpenWithParm, which puts its own parameter into the same message
    // object.
    const std::string parm = rt::message().StringParm;
    return rt::OpenWithParm(w.cls, parm) != nullptr;
}

// Ties each class to the name by which it is opened or found. These strings have to agree with the
// ones used elsewhere, such as "w_frame" in show_frame and in the start window's close handler, or
// "w_launch_parm" in launch. Both programs call this before the application object is created, so
// the start window is known by the time the open event asks for it.
void register_host_windows() {
    rt::register_window<w_splash>("w_splash");
    rt::register_window<w_frame>("w_frame");
    rt::register_window<w_launch_parm>("w_launch_parm");
    rt::register_window<w_about>("w_about");
    rt::register_window<w_devteam>("w_devteam");
    rt::register_window<w_system_error>("w_system_error");
    rt::register_window<w_message>("w_message");
}

}  // namespace telvane_host
