// The program telvane-scenario [--server STATE_DIR] FILE...: runs scenario
// files headless against the real windows, with the six libraries loaded as
// the host loads them. With --server, the scenarios' databases are made on
// the throwaway test server whose state folder is given; without one to use
// the program says why and exits with 77 (skipped).
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/library_loader.h"
#include "host/scenario_setup.h"
#include "runtime/testing/scenario.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const auto loaded = telvane::host::load_system_libraries(telvane::host::executable_folder());
    for (const std::string& e : loaded.errors)
        std::cerr << "telvane-scenario: cannot load " << e << "\n";
    telvane::host::install_scenario_hooks();
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1 && std::string(argv[1]) == "--server") {
        if (argc < 3) {
            std::cerr << "usage: telvane-scenario [--server STATE_DIR] FILE...\n";
            return 2;
        }
        std::string reason;
        switch (telvane::host::use_test_server(argv[2], reason)) {
            case telvane::host::ServerUse::Ready:
                break;
            case telvane::host::ServerUse::Skip:
                std::cout << "skipped: " << reason << "\n";
                return 77;
            case telvane::host::ServerUse::Failed:
                std::cout << "FAIL 0: " << reason << "\n";
                return 1;
        }
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    const int rc = rt::testing::run_scenarios(int(args.size()), args.data());
    telvane::host::drop_test_server_databases();
    return rc;
}
