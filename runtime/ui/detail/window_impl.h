#pragma once
// The window's own Qt side, shared by the sources that make up rt::Window
// (the window, its menu bar and toolbar, focus rules, key routing and the
// register of open windows).

#include <QMainWindow>
#include <string>
#include <vector>

#include "runtime/ui/window.h"

class QEventLoop;

namespace rt::detail {

// The Qt window: turns the close box and keys into the runtime's events.
class QtWindow : public QMainWindow {
  public:
    explicit QtWindow(Window* owner) : owner_(owner) {}
    Window* owner_;

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

struct WindowAccess {
    static void set_class(Window& w, const std::string& cls) {
        w.class_name_ = cls;
        if (w.name().empty()) w.set_name(cls);
    }
    static QMainWindow* qt(Window& w) { return w.qt_; }
    static void opened(Window& w) { w.open_ = true; }
    static void closed(Window& w) { w.open_ = false; }
    static void block(Window& w, bool on) {
        w.blocked_ += on ? 1 : -1;
        if (w.qt_) w.qt_->setEnabled(w.blocked_ == 0);
    }
    static std::vector<Window*>& blocked_by(Window& w) { return w.blocked_by_me_; }
    static QEventLoop*& loop(Window& w) { return w.close_loop_; }
    static void bind(Window& w) { w.bind_mnemonics(); }
    static Control* first_focus(const Window& w) { return w.first_focus(); }
};

// Menu shortcuts and Enter/Esc reach the window before the focused widget.
void install_key_filter();
// Windows still open when the QApplication goes away are destroyed while Qt
// still runs.
void install_window_cleanup();
// Static texts, group boxes and lines never take the focus.
bool takes_focus(const Control* c);

}  // namespace rt::detail
