/*
 * Keeps the running application, the halted flag and the error observer, and runs a program's
 * start and end. start_application clears the flag and fires create, then open unless create
 * halted. Halt fires close and destroy, drops posted events, closes the windows and leaves the
 * event loop. The application pointer is borrowed.
 */
#include "runtime/ui/application.h"

#include <QCoreApplication>
#include <iostream>

#include "runtime/ui/detail/actions.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {
Application* g_app = nullptr;
bool g_halted = false;
std::function<void(const ErrorObject&)> g_error_observer;

// Swallows what a closing event throws, so that a failing close does not keep destroy and the rest
// of Halt from running.
void guarded(Application* app, const char* event, Args args = {}) {
    try {
        app->call_event(event, std::move(args));
    } catch (const detail::HaltSignal&) {
    } catch (const std::exception& e) {
        std::cerr << "telvane: error in application " << event << ": " << e.what() << "\n";
    }
}
}  // namespace

MessageObject& message() {
    static MessageObject m;
    return m;
}

ErrorObject& error() {
    static ErrorObject e;
    return e;
}

Application::Application(std::string app_name) : Object(app_name), AppName(std::move(app_name)) {}

Application::~Application() {
    if (g_app == this) g_app = nullptr;
}

Application* application() {
    return g_app;
}

void set_application(Application* app) {
    g_app = app;
}

void start_application(Application& app, const std::string& commandline) {
    g_app = &app;
    g_halted = false;
    app.TriggerEvent("create");
    if (!g_halted) app.TriggerEvent("open", {Value(commandline)});
}

void Halt() {
    if (g_halted) return;
    // Set before the events, so a Halt called from close or destroy returns at once.
    g_halted = true;
    if (Application* app = g_app) {
        guarded(app, "close");
        guarded(app, "destroy");
    }
    clear_posted_events();
    close_all_windows(true);
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
    // Comes last, since it unwinds the handler that called Halt.
    if (detail::in_handler()) throw detail::HaltSignal{};
}

bool halted() {
    return g_halted;
}
void clear_halted() {
    g_halted = false;
}

void set_system_error_observer(std::function<void(const ErrorObject&)> fn) {
    g_error_observer = std::move(fn);
}

namespace detail {
void notify_system_error(const ErrorObject& e) {
    if (g_error_observer) g_error_observer(e);
}
}  // namespace detail

}  // namespace rt
