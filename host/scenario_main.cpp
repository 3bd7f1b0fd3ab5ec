// The program telvane-scenario [--server STATE_DIR] FILE...: runs scenario
// files headless against the real windows, with the six libraries loaded as
// the host loads them. With --server, the scenarios' databases are made on
// the throwaway test server whose state folder is given; without one to use
// the program says why and exits with 77 (skipped). The run's files go in a
// folder of its own, made before anything else asks for the temporary folder.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/library_loader.h"
#include "host/scenario_setup.h"
#include "runtime/testing/run_folder.h"
#include "runtime/testing/scenario.h"

namespace {

const char* const kUsage =
    "Usage: telvane-scenario [--server STATE_DIR] FILE...\n"
    "Runs each scenario FILE headless on the program's own windows, prints a transcript,\n"
    "and exits with 0 only when every expectation of every file held (1 otherwise,\n"
    "2 for wrong arguments, 77 when the server run skipped).\n"
    "  --server STATE_DIR  make the scenarios' databases on the throwaway test server\n"
    "                      whose state folder is STATE_DIR (scripts/pg_test_server.sh)\n"
    "  --help, -h          print this and exit\n"
    "The run's databases and the files that a scenario names as $RUN_DIR/NAME go in\n"
    "a folder of the run's own under TMPDIR, removed when every file held.\n"
    "Environment:\n"
    "  QT_QPA_PLATFORM  Qt's platform plugin (offscreen when unset; no display needed)\n"
    "  TMPDIR           where the run's folder is made (default /tmp)\n"
    "  TELVANE_DB       not read: each scenario makes its own databases (db empty, db demo)\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything that needs a display or the temporary folder.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }

    rt::testing::RunFolder folder("telvane-scenario");
    if (!folder.made()) return 1;
    folder.enter();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    std::string server_state;
    if (args.size() > 1 && std::string(args[1]) == "--server") {
        if (args.size() < 4) {
            std::cerr << kUsage;
            return 2;
        }
        server_state = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    const auto loaded = telvane_host::load_system_libraries(telvane_host::executable_folder());
    for (const std::string& e : loaded.errors)
        std::cerr << "telvane-scenario: cannot load " << e << "\n";
    telvane_host::install_scenario_hooks();
    if (!server_state.empty()) {
        std::string reason;
        switch (telvane_host::use_test_server(server_state, reason)) {
            case telvane_host::ServerUse::Ready:
                break;
            case telvane_host::ServerUse::Skip:
                std::cout << "skipped: " << reason << "\n";
                return 77;
            case telvane_host::ServerUse::Failed:
                std::cout << "FAIL 0: " << reason << "\n";
                folder.set_passed(false);
                return 1;
        }
    }
    const int rc = rt::testing::run_scenarios(int(args.size()), args.data(), folder.path());
    telvane_host::drop_test_server_databases();
    folder.set_passed(rc == 0);
    return rc;
}
