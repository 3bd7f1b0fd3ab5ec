#pragma once
// What the host does around the system: its command line, connecting the
// shared transaction, the frame window and the windows it offers to open.

#include <optional>
#include <string>
#include <vector>

namespace rt {
class Window;
}

namespace telvane_host {

struct Options {
    std::string db_path;    // --db PATH: connect without the start window
    std::string open_name;  // --open NAME [PARAMETER]
    std::optional<std::string> open_parm;
};
// Parses the program's arguments (argv[0] excluded); false with a readable
// error for an unknown option or a missing value.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error);
// What --help prints: the options and the environment read.
std::string usage_text();

// The options the running host was started with.
Options& options();

// Points tran_orcl at the database file and connects it (closing an earlier
// connection first). The password goes to the transaction only; it is never
// kept anywhere else. False with the database's error text on failure.
bool connect_database(const std::string& path, const std::string& user, const std::string& password,
                      std::string& error);

// Whether the database file can be read but not written (its permissions or
// its file system): queries run, but nothing can be saved in it.
bool database_is_read_only(const std::string& path);
extern const char* const kReadOnlyNotice;

// Opens the frame window with the frame menu (reaching it when it is open),
// and then the window of --open when one was given.
rt::Window* show_frame();

// A window that nothing in the system opens, offered by the frame's launcher.
struct Launchable {
    const char* cls;
    const char* label;
    bool asks_parameter;  // asks the user for its open parameter first
};
const std::vector<Launchable>& launchable_windows();
// Opens a launchable window as the launcher does (asking for the parameter
// when the window needs one). False when the user cancelled or the class is
// not registered.
bool launch(const Launchable& w);

// Registers the host's windows: w_splash, w_frame, w_about, w_devteam,
// w_system_error, w_message and the parameter dialog w_launch_parm.
void register_host_windows();

}  // namespace telvane_host
