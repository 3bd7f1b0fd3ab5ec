#pragma once
// One QApplication for a test program (the offscreen platform is set by CTest).

#include <QApplication>

namespace telvane_test {
inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
}  // namespace telvane_test
