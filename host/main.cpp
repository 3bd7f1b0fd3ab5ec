// The program telvane: loads the six libraries, starts the application
// object (whose open event shows the start window), and runs until the frame
// menu's Exit or the frame's close box halts it.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "host/library_loader.h"
#include "host/session.h"
#include "runtime/ui/application.h"
#include "runtime/ui/registry.h"

int main(int argc, char** argv) {
    // The arguments first: help and a wrong argument need no display.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << telvane_host::usage_text();
            return 0;
        }
    std::string error;
    if (!telvane_host::parse_options(args, telvane_host::options(), error)) {
        std::cerr << "telvane: " << error << "\n" << telvane_host::usage_text();
        return 2;
    }

    QApplication qapp(argc, argv);
    QApplication::setApplicationName("telvane");

    const auto loaded = telvane_host::load_system_libraries(telvane_host::executable_folder());
    for (const std::string& e : loaded.errors) std::cerr << "telvane: cannot load " << e << "\n";
    telvane_host::register_host_windows();

    auto app = rt::create_application("vorn2000_telvane");
    if (!app) {
        std::cerr << "telvane: the application object is missing (library telvane)\n";
        return 1;
    }
    // The windows come and go (start window, then frame); only a halt ends
    // the program.
    qapp.setQuitOnLastWindowClosed(false);
    rt::start_application(*app);
    int rc = 0;
    if (!rt::halted()) rc = qapp.exec();
    rt::set_application(nullptr);
    return rc;
}
