#pragma once
// The headless driver: acts on the real windows the way a user does and
// records what was seen. While it lives it installs its dialog service and
// its modal runner; posted events run after each action.
//
// Targets: "w_cls" is the class-wide instance of the class, or else the most
// recently opened instance; "w_cls#2" the second open instance in order of
// opening; "w_cls.ctrl" (or "w_cls.tab_1.tabpage_1.ctrl") a control.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/names.h"
#include "runtime/testing/scripted_dialogs.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt::testing {

class Driver {
  public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Looking things up; null when not found (last_error() says why).
    rt::Window* window(std::string_view target);
    rt::Control* control(std::string_view target);
    template <class T>
    T* control_as(std::string_view target) {
        return dynamic_cast<T*>(control(target));
    }
    rt::MenuItem* menu_item(std::string_view window_target, std::string_view item);

    // Actions; false when the target was not found or cannot take the
    // action (last_error() says why). Acting on a disabled or hidden control
    // does nothing and still returns true, as on screen.
    rt::Window* open(std::string_view cls);
    rt::Window* open(std::string_view cls, const std::string& parm);
    rt::Window* open_maybe(std::string_view cls, const std::optional<std::string>& parm);
    // Closes through the close box (closequery may keep it open).
    bool close(std::string_view target);
    bool menu(std::string_view window_target, std::string_view item);
    bool highlight(std::string_view window_target, std::string_view item);
    // Presses keys ("Ctrl+G", "Down", or several: "Down Down Enter") in the
    // window, as on screen: keys a control handles itself (arrows, Home,
    // End, PageUp, PageDown, Delete, Backspace, letters) go to the focused
    // control; Enter, Esc, Tab, F-keys and Ctrl/Alt combinations go through
    // the window's key routing first. False for a key that cannot be
    // pressed (unknown, or no control has the focus to take it).
    bool key(std::string_view window_target, std::string_view keys);
    bool type(std::string_view target, const std::string& text);
    bool pick(std::string_view target, const std::string& item);
    bool pick(std::string_view target, int index);
    bool tick(std::string_view target);
    bool untick(std::string_view target);
    bool click(std::string_view target);
    bool dblclick(std::string_view target, const std::string& item);
    bool dblclick(std::string_view target, int index);
    bool focus(std::string_view target);
    bool tab(std::string_view target, int page);

    // Dialog answers.
    void answer(int button) { dialogs_.answer(button); }
    void answer_file(const std::string& path) { dialogs_.answer_file(path); }
    void cancel_file() { dialogs_.cancel_file(); }
    ScriptedDialogs& dialogs() { return dialogs_; }

    // Acts inside a response window of class cls each time one opens (its
    // opener waiting). When fn returns and the window is still open, the
    // driver returns control to the opener with the window left open.
    void on_modal(std::string_view cls, std::function<void(rt::Window&)> fn);
    // A general runner for every response window (the scenario runner).
    void set_modal_handler(std::function<void(rt::Window&)> fn) { modal_any_ = std::move(fn); }

    void run_posted();

    // The host's frame window, reached as the target "frame". The finder
    // names the frame the host has open now, for a frame that opened other
    // than through the "frame" step (the start window's connect).
    void set_frame(rt::Window* w) { frame_ = w; }
    void set_frame_finder(std::function<rt::Window*()> fn) { frame_finder_ = std::move(fn); }

    // Every message box shown, oldest first.
    const std::vector<BoxRecord>& boxes() const { return dialogs_.boxes(); }
    // "open CLASS", "close CLASS", "box \"CAPTION\" \"TEXT\" -> N", "print PATH",
    // "error N TEXT" in order.
    const std::vector<std::string>& transcript() const { return transcript_; }
    std::function<void(const std::string&)> on_transcript;
    // Runtime errors caught since the driver started.
    const std::vector<rt::ErrorObject>& errors() const { return errors_; }

    const std::string& last_error() const { return error_; }
    void clear_error() { error_.clear(); }

  private:
    bool fail(std::string why);
    bool press(rt::Window& w, int code);
    void log(const std::string& line);
    void run_modal(rt::Window& w);
    rt::ListControl* list(std::string_view target);
    int find_entry(rt::ListControl* l, const std::string& item);
    bool reach(rt::Control* c);  // false when the control is not usable

    ScriptedDialogs dialogs_;
    rt::NameMap<std::function<void(rt::Window&)>> modal_;
    std::function<void(rt::Window&)> modal_any_;
    std::vector<std::string> transcript_;
    std::vector<rt::ErrorObject> errors_;
    std::string error_;
    rt::Window* frame_ = nullptr;
    std::function<rt::Window*()> frame_finder_;
    int opens_ = 0;  // windows opened so far
};

}  // namespace rt::testing
