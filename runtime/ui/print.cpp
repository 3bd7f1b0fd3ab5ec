/*
 * Holds the print state shared by the whole process: one printer made on first use, the PDF path
 * and a single observer, which a new one replaces. Without an observer, finished jobs go
 * unreported.
 */
#include "runtime/ui/print.h"

#include <QPrinter>
#include <memory>

namespace rt {

namespace {
std::string g_print_file;
std::function<void(const std::string&)> g_observer;
}  // namespace

QPrinter& shared_printer() {
    // Never destroyed: it would outlive the QApplication at exit.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void set_print_file(const std::string& pdf_path) {
    g_print_file = pdf_path;
}
const std::string& print_file() {
    return g_print_file;
}

void printed(const std::string& target) {
    if (g_observer) g_observer(target);
}

void set_print_observer(std::function<void(const std::string&)> fn) {
    g_observer = std::move(fn);
}

}  // namespace rt
