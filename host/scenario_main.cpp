// The program telvane-scenario FILE...: runs scenario files headless against
// the real windows, with the six libraries loaded as the host loads them.
#include <QApplication>
#include <iostream>
#include <memory>
#include <string>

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
    return rt::testing::run_scenarios(argc, argv);
}
