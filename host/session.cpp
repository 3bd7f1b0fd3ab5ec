/*
 * Turns the command line into one shared Options object, connects the shared transaction and opens
 * the frame. The options have to be filled before the frame opens, because show_frame takes the
 * window name and its parameter from them. connect_database leaves its result in the global
 * tran_orcl and, on success, in two text globals that windows read. show_frame does not look at
 * the connection, so a caller that needs one connects first.
 */
#include "host/session.h"

#include <QFileInfo>
#include <memory>

#include "runtime/base/secret.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane_host {

// Wraps the window names into lines of at most 60 characters; column is the length of the current
// line. At column 50 a name of 9 characters with its comma gives 50 + 9 + 1 = 60 and stays on the
// line, while one of 10 gives 61 and starts the next.
std::string usage_text() {
    std::string names;
    size_t column = 0;
    for (const Launchable& w : launchable_windows()) {
        const std::string name = std::string(w.cls) + ",";
        if (column + name.size() + 1 > 60) {
            names += "\n                           ";
            column = 0;
        } else if (column > 0) {
            names += " ";
            ++column;
        }
        names += name;
        column += name.size();
    }
    // Drops the comma after the last name; the test is needed because pop_back on an empty string
    // is undefined.
    if (!names.empty()) names.pop_back();
    return "Usage: telvane [--db PATH] [--open NAME [PARAMETER]]\n"
           "  --db PATH                connect to the database PATH (a file, or a server's\n"
           "                           connection text) without the start window\n"
           "  --open NAME [PARAMETER]  open the window NAME after the frame, with PARAMETER as\n"
           "                           its open parameter when given; the analysis windows the\n"
           "                           frame lists:\n                           " + names + "\n"
           "  --help, -h               print this and exit\n"
           "Environment:\n"
           "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  where the windows show (Qt's own;\n"
           "                           QT_QPA_PLATFORM=offscreen runs without a display)\n"
           "  PGUSER, PGPASSWORD, PGPASSFILE (~/.pgpass), PGHOST and the other libpq variables\n"
           "                           the login on a database server given with --db\n"
           "  TELVANE_DB               read by ./telvane.sh, not by the program: the database\n"
           "                           it passes as --db (default\n"
           "                           ~/.local/share/telvane/demo.db, made on first start)\n";
}

// Works on a local copy and hands it over only when every argument was accepted, so after false
// `out` still holds its earlier values.
bool parse_options(const std::vector<std::string>& args, Options& out, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--db") {
            // An empty value is refused as well, because an empty db_path stands for no --db
            // everywhere else.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--db needs a database file";
                return false;
            }
            o.db_path = args[++i];
        } else if (a == "--open") {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "--open needs a window name";
                return false;
            }
            o.open_name = args[++i];
            // The parameter is optional, and a following argument that begins with -- is left for
            // the loop to read as an option. `--open w_per 5 --db x.db` stores 5 and then reads
            // --db.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.open_parm = args[++i];
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    out = std::move(o);
    return true;
}

// Returned by reference on purpose: show_frame and the start window clear fields here once they
// have used them.
Options& options() {
    static Options o;
    return o;
}

// The two early refusals leave the transaction as it was. Past them the old connection is closed
// and the fields are overwritten, so a failed attempt leaves the transaction unconnected, while
// cnt_string and usr_name still describe the last success.
bool connect_database(const std::string& path, const std::string& user, const std::string& password,
                      std::string& error) {
    if (path.empty()) {
        error = "No database file given.";
        return false;
    }
    // The path goes into the connect string between single quotes; a quote
    // in it would end that value and let the rest pass as other parameters.
    if (path.find('\'') != std::string::npos) {
        error = "The database file name must not contain a single quote (').";
        return false;
    }
    auto& g = rt::globals();
    auto* tran = g.object<rt::db::Transaction>("tran_orcl");
    if (!tran) {
        // Before the application object has opened (a scenario's database).
        g.set_object("tran_orcl", std::make_shared<rt::db::Transaction>());
        tran = g.object<rt::db::Transaction>("tran_orcl");
        tran->DBMS = "O72 ORACLE v7.2";
    }
    if (tran->IsConnected()) tran->Disconnect();
    tran->ServerName = path;
    tran->DBParm = "Connectstring='DSN=" + path + "'";
    tran->UserID = user;
    tran->LogID = user;
    tran->LogPass = password;
    tran->Connect();
    // The password is needed only to connect: overwritten, not just emptied.
    rt::wipe(tran->LogPass);
    // Tested after the wipe, so that the password is overwritten on failure too.
    if (tran->SQLCode != 0) {
        error = tran->SQLErrText.empty() ? "The database could not be opened." : tran->SQLErrText;
        return false;
    }
    // What the connection was made with, for windows that read the globals;
    // the password stays out of them.
    g.set("cnt_string", path);
    g.set("usr_name", user);
    return true;
}

const char* const kReadOnlyNotice =
    "The database file is read-only: queries run, but nothing can be saved in it.";

// Gives false for a path that names no existing file, such as a server's connection text, so the
// notice is kept for real files.
bool database_is_read_only(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() && !info.isWritable();
}

rt::Window* show_frame() {
    rt::Window* frame = rt::Open("w_frame");
    if (frame && !options().open_name.empty()) {
        // Copied because the option is cleared before the name is used; with it cleared, a second
        // call just opens the frame.
        const std::string name = options().open_name;
        options().open_name.clear();  // once, at start-up
        if (!rt::window_registered(name))
            rt::MessageBox("Telvane", "There is no window named " + name + ".",
                           rt::Icon::Exclamation);
        else if (options().open_parm)
            rt::OpenWithParm(name, *options().open_parm);
        else
            rt::Open(name);
    }
    return frame;
}

// The frame keeps pointers to these entries, which stay valid because the vector is static and
// const.
const std::vector<Launchable>& launchable_windows() {
    static const std::vector<Launchable> list{
        {"w_customqry", "Custom query (stored queries)", false},
        {"w_fre_calc_exmp", "Frequency with class ranges", false},
        {"w_fre_calc_w_range_exmp", "Two-way frequency with ranges", false},
        {"w_fre_calc_wo_range", "Frequency without Range", false},
        {"w_fre_calc_rep", "Frequency Report", true},
        {"sample1", "Tables", false},
        {"w_check", "Prepare Table", false},
        {"w_a", "Chi Square", false},
        {"w_per", "Percentile", false},
        {"w_dev_mean_val_exmp", "Deviation from Mean Value", false},
        {"w_corel_coeff_exmp", "Correlation Coefficient", false},
    };
    return list;
}

}  // namespace telvane_host
