// The register of open windows: opening (class-wide or new instances),
// closing, the response windows' wait and the windows they block.
#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/detail/actions.h"
#include "runtime/ui/detail/registry.h"
#include "runtime/ui/detail/window_impl.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace rt {

using detail::WindowAccess;

namespace {

// Owns one open window. At most one record of a class has class_wide set, because open_window
// clears the flag on the others before it adds a new one.
struct OpenRecord {
    std::unique_ptr<Window> window;
    bool class_wide = false;
};

std::vector<OpenRecord> g_open;                    // in order of opening
std::vector<std::unique_ptr<Window>> g_graveyard;  // closed during the running action
std::function<void(Window&, bool)> g_observer;
std::function<void(Window&)> g_modal_runner;

// Windows closed by an action that has ended, waiting for Qt to return to
// its event loop. The action may have been started by one of the window's
// own widgets (a menu's QAction, a toolbar button, a control's signal) that
// Qt still uses after the handler returns, so the window outlives that event.
class ClosedWindows : public QObject {
  public:
    explicit ClosedWindows(std::vector<std::unique_ptr<Window>> windows);
    ~ClosedWindows() override;

  private:
    std::vector<std::unique_ptr<Window>> windows_;
};

std::vector<ClosedWindows*> g_pending;

ClosedWindows::ClosedWindows(std::vector<std::unique_ptr<Window>> windows)
    : windows_(std::move(windows)) {
    g_pending.push_back(this);
}

ClosedWindows::~ClosedWindows() {
    std::erase(g_pending, this);
    while (!windows_.empty()) windows_.pop_back();
}

// Compares addresses and does not look inside w, so a pointer to a window that is already freed
// may be passed. It matches again if a new window happens to lie at the same address.
OpenRecord* record_of(const Window* w) {
    for (auto& r : g_open)
        if (r.window.get() == w) return &r;
    return nullptr;
}

}  // namespace

namespace detail {

// Windows still open when the QApplication goes away are destroyed while
// Qt still runs, not by the static destructors after it.
void install_window_cleanup() {
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    qAddPostRoutine([] {
        while (!g_open.empty()) {
            std::unique_ptr<Window> w = std::move(g_open.back().window);
            g_open.pop_back();
            w.reset();
        }
        free_closed_windows_now();
    });
}

void set_window_class(Window& w, const std::string& cls) {
    WindowAccess::set_class(w, cls);
}
void free_closed_windows() {
    if (g_graveyard.empty()) return;
    if (!QCoreApplication::instance()) {
        free_closed_windows_now();
        return;
    }
    auto* dead = new ClosedWindows(std::move(g_graveyard));
    g_graveyard.clear();
    dead->deleteLater();
}

void free_closed_windows_now() {
    while (!g_pending.empty() || !g_graveyard.empty()) {
        while (!g_pending.empty()) delete g_pending.back();
        auto dead = std::move(g_graveyard);
        g_graveyard.clear();
        while (!dead.empty()) dead.pop_back();
    }
}

}  // namespace detail

// ---- opening and closing

namespace {

Window* open_window(std::string_view cls, bool class_wide, const std::function<void()>& set_parm) {
    if (class_wide) {
        if (Window* w = instance(cls)) {
            set_parm();
            QMainWindow* q = WindowAccess::qt(*w);
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                q->raise();
                q->activateWindow();
            }
            return w;
        }
    }
    std::unique_ptr<Window> made = create_window(cls);
    if (!made) return nullptr;
    Window* w = made.get();
    set_parm();
    if (class_wide)
        for (auto& r : g_open)
            if (same_name(r.window->class_name(), w->class_name())) r.class_wide = false;
    g_open.push_back(OpenRecord{std::move(made), class_wide});
    WindowAccess::opened(*w);
    QMainWindow* q = WindowAccess::qt(*w);
    q->move(UnitsToPixels(w->X(), XUnitsToPixels), UnitsToPixels(w->Y(), YUnitsToPixels));
    WindowAccess::bind(*w);
    bool response = w->window_type() == WindowType::Response;
    std::weak_ptr<Object*> life = w->life();
    run_action([&] {
        for (Control* c : std::vector<Control*>(w->controls())) {
            if (life.expired()) return;
            c->call_event("constructor");
        }
        if (life.expired() || !w->is_open()) return;
        // Qt gives the focus to this widget when the window becomes active,
        // not to the first one it happens to hold.
        if (Control* first = WindowAccess::first_focus(*w))
            first->widget()->setFocus(Qt::OtherFocusReason);
        if (w->Visible()) {
            q->show();
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                q->raise();
                q->activateWindow();
            }
        }
        if (g_observer) g_observer(*w, true);
        if (response) {
            // The opener and every other open window take no input until it
            // closes; windows it opens itself stay usable.
            for (auto& r : g_open) {
                Window* o = r.window.get();
                if (o == w) continue;
                WindowAccess::block(*o, true);
                WindowAccess::blocked_by(*w).push_back(o);
            }
        }
        w->call_event("open");
        if (life.expired() || !w->is_open()) return;
        // Unless its open script chose one, the window opens with the first
        // control in tab order focused, on screen and headless alike.
        if (!w->focused_control())
            if (Control* first = WindowAccess::first_focus(*w)) first->SetFocus();
        if (life.expired() || !w->is_open()) return;
        if (!response) return;
        detail::NestedLoop nested;
        if (g_modal_runner) {
            g_modal_runner(*w);
        } else if (QApplication::instance()) {
            QEventLoop loop;
            WindowAccess::loop(*w) = &loop;
            loop.exec();
            if (!life.expired()) WindowAccess::loop(*w) = nullptr;
        }
    });
    if (life.expired() || !w->is_open()) return nullptr;
    return w;
}

}  // namespace

Window* Open(std::string_view cls) {
    return open_window(cls, true, [] {});
}
Window* OpenWithParm(std::string_view cls, const std::string& parm) {
    return open_window(cls, true, [&] { message().StringParm = parm; });
}
Window* OpenWithParm(std::string_view cls, double parm) {
    return open_window(cls, true, [&] { message().DoubleParm = parm; });
}
Window* OpenWithParm(std::string_view cls, Object* parm) {
    return open_window(cls, true, [&] { message().PowerObjectParm = parm; });
}
Window* OpenNew(std::string_view cls) {
    return open_window(cls, false, [] {});
}
Window* OpenNew(std::string_view cls, const std::string& parm) {
    return open_window(cls, false, [&] { message().StringParm = parm; });
}

namespace {
void unlink(Window* w) {
    // A blocked window may have been closed and freed meanwhile, so each is looked up before it is
    // touched.
    for (Window* o : WindowAccess::blocked_by(*w))
        if (record_of(o)) WindowAccess::block(*o, false);
    WindowAccess::blocked_by(*w).clear();
    WindowAccess::closed(*w);
    for (auto it = g_open.begin(); it != g_open.end(); ++it) {
        if (it->window.get() == w) {
            // Moved out first because erase() would otherwise destroy the window while the lines
            // below and its running scripts still use it.
            std::unique_ptr<Window> dead = std::move(it->window);
            g_open.erase(it);
            WindowAccess::qt(*w)->hide();
            if (QEventLoop* loop = WindowAccess::loop(*w)) loop->exit(0);
            WindowAccess::loop(*w) = nullptr;
            g_graveyard.push_back(std::move(dead));
            return;
        }
    }
}
}  // namespace

// Returns 1 when this call closed the window, and -1 when w is not open, closequery returned 1 or
// the window went away during the events.
int Close(Window* w) {
    if (!IsValid(w)) return -1;
    int result = -1;
    run_action([&] {
        std::weak_ptr<Object*> life = w->life();
        Value q = w->call_event("closequery");
        if (q.is_number() && q.to_int() == 1) return;
        if (!IsValid(w)) return;
        w->call_event("close");
        if (life.expired() || !IsValid(w)) return;
        if (g_observer) g_observer(*w, false);
        unlink(w);
        result = 1;
    });
    return result;
}

int CloseWithReturn(Window* w, const std::string& text) {
    if (!IsValid(w)) return -1;
    message().StringParm = text;
    return Close(w);
}

Window* instance(std::string_view cls) {
    // Windows from OpenNew do not count here, so Open() after OpenNew() of the same class creates
    // a second window.
    for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
        if (it->class_wide && same_name(it->window->class_name(), cls)) return it->window.get();
    return nullptr;
}

std::vector<Window*> instances(std::string_view cls) {
    std::vector<Window*> r;
    for (auto& rec : g_open)
        if (same_name(rec.window->class_name(), cls)) r.push_back(rec.window.get());
    return r;
}

std::vector<Window*> open_windows() {
    std::vector<Window*> r;
    for (auto& rec : g_open) r.push_back(rec.window.get());
    return r;
}

bool IsValid(const Window* w) {
    return w && record_of(w);
}

void close_all_windows(bool notify) {
    while (!g_open.empty()) {
        Window* w = g_open.back().window.get();
        if (notify && g_observer) g_observer(*w, false);
        unlink(w);
    }
    if (!in_action()) detail::free_closed_windows_now();
}

void set_window_observer(std::function<void(Window&, bool)> fn) {
    g_observer = std::move(fn);
}
void set_modal_runner(std::function<void(Window&)> runner) {
    g_modal_runner = std::move(runner);
}

}  // namespace rt
