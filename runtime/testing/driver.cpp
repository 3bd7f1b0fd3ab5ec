/*
 * Works the runtime's windows from test code as a user would: a step resolves its target by name,
 * acts on the window, menu item or control, and then runs the posted events. While a Driver exists
 * it holds the runtime's hooks for dialogs, windows, modal runs, errors and printing, and writes
 * what they report to a transcript. A step whose target cannot be found returns false or null and
 * leaves the reason in error_. close(), key() and focus() succeed without effect where the window
 * or control would not take the input.
 */
#include "runtime/testing/driver.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cctype>

#include "runtime/base/text.h"
#include "runtime/ui/application.h"
#include "runtime/ui/detail/access.h"
#include "runtime/ui/detail/actions.h"
#include "runtime/ui/detail/keys.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"

namespace rt::testing {

// The hooks capture this, so the destructor has to take them out again before the object is gone.
Driver::Driver() {
    dialogs_.on_box = [this](const BoxRecord& b) {
        log("box " + rt::quote_text(b.caption) + " " + rt::quote_text(b.text) + " -> " +
            std::to_string(b.button));
    };
    rt::set_dialogs(&dialogs_);
    rt::set_window_observer([this](rt::Window& w, bool opened) {
        // Counted so that open_maybe() can tell a window that opened and closed again from one
        // that never opened.
        if (opened) ++opens_;
        log((opened ? "open " : "close ") + w.class_name());
    });
    rt::set_modal_runner([this](rt::Window& w) { run_modal(w); });
    rt::set_system_error_observer([this](const rt::ErrorObject& e) {
        errors_.push_back(e);
        log("error " + std::to_string(e.Number) + " " + e.Text);
    });
    rt::set_print_observer([this](const std::string& target) { log("print " + target); });
    // From here posted events wait for run_posted(), so a step decides when they run and its
    // result does not depend on the Qt event loop.
    rt::detail::set_posted_to_event_loop(false);
}

Driver::~Driver() {
    rt::set_dialogs(nullptr);
    rt::set_window_observer(nullptr);
    rt::set_modal_runner(nullptr);
    rt::set_system_error_observer(nullptr);
    rt::set_print_observer(nullptr);
    rt::detail::set_posted_to_event_loop(true);
}

// Returns false so that a step can end with "return fail(...)". The functions that return a
// pointer call it and then return nullptr themselves.
bool Driver::fail(std::string why) {
    error_ = std::move(why);
    return false;
}

void Driver::log(const std::string& line) {
    transcript_.push_back(line);
    if (on_transcript) on_transcript(line);
}

// run_modal() may come here from inside an action, when code of a closed window can still be on
// the stack; closed windows are then left for a later call.
void Driver::run_posted() {
    rt::run_posted_events();
    // Between steps nothing of a closed window is still running.
    if (!rt::in_action()) rt::detail::free_closed_windows_now();
}

void Driver::on_modal(std::string_view cls, std::function<void(rt::Window&)> fn) {
    modal_.set(cls, std::move(fn));
}

void Driver::run_modal(rt::Window& w) {
    // What the response window posted at its open runs before the user acts.
    run_posted();
    // A handler set for the window's class goes before the general one. With neither, the window
    // gets no input from here.
    if (const auto* fn = modal_.find(w.class_name())) {
        auto copy = *fn;  // the handler may replace itself
        copy(w);
    } else if (modal_any_) {
        modal_any_(w);
    }
}

// ---- looking up

rt::Window* Driver::window(std::string_view target) {
    std::string t(target);
    // "frame" is a reserved target. The pointer found once is reused as long as it is valid; after
    // that the finder is asked again.
    if (rt::same_name(t, "frame")) {
        if (frame_ && rt::IsValid(frame_)) return frame_;
        if (rt::Window* w = frame_finder_ ? frame_finder_() : nullptr; w && rt::IsValid(w))
            return frame_ = w;
        fail("the frame window is not open");
        return nullptr;
    }
    size_t hash = t.find('#');
    if (hash != std::string::npos) {
        std::string cls = t.substr(0, hash);
        // "w_order#2" is the second entry of the open instances of w_order. atoi gives 0 for text
        // that is no number, and the range test below refuses that.
        int n = std::atoi(t.c_str() + hash + 1);
        auto all = rt::instances(cls);
        if (n >= 1 && n <= static_cast<int>(all.size())) return all[n - 1];
        fail("no instance " + std::to_string(n) + " of " + cls + " (" + std::to_string(all.size()) +
             " open)");
        return nullptr;
    }
    // A plain class name takes the runtime's own instance first and falls back on the last one in
    // the list of instances.
    if (rt::Window* w = rt::instance(t)) return w;
    auto all = rt::instances(t);
    if (!all.empty()) return all.back();
    fail(t + " is not open");
    return nullptr;
}

rt::Control* Driver::control(std::string_view target) {
    // Split at the first dot: "w_order#2.cb_ok" is control cb_ok in window "w_order#2". When the
    // window is not found, window() has already set the reason.
    size_t dot = target.find('.');
    if (dot == std::string_view::npos) {
        fail("no control named in " + std::string(target));
        return nullptr;
    }
    rt::Window* w = window(target.substr(0, dot));
    if (!w) return nullptr;
    std::string_view name = target.substr(dot + 1);
    if (rt::Control* c = w->control(name)) return c;
    fail(w->class_name() + " has no control " + std::string(name));
    return nullptr;
}

rt::MenuItem* Driver::menu_item(std::string_view window_target, std::string_view item) {
    rt::Window* w = window(window_target);
    if (!w) return nullptr;
    // A window without a menu and a menu without the item fail with different messages, so a test
    // shows which of the two was missing.
    if (!w->menu()) {
        fail(w->class_name() + " carries no menu");
        return nullptr;
    }
    if (rt::MenuItem* it = w->menu()->item(item)) return it;
    fail(w->menu()->class_name() + " has no item " + std::string(item));
    return nullptr;
}

rt::ListControl* Driver::list(std::string_view target) {
    rt::Control* c = control(target);
    if (!c) return nullptr;
    if (auto* l = dynamic_cast<rt::ListControl*>(c)) return l;
    fail(std::string(target) + " is not a list");
    return nullptr;
}

// Gives the 1-based position, as user_pick() and user_double_click_item() are called with it, and
// 0 for no match. The text must match exactly, case included; of equal entries the first counts.
int Driver::find_entry(rt::ListControl* l, const std::string& item) {
    const auto& items = l->items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i) + 1;
    return 0;
}

// ---- actions

rt::Window* Driver::open(std::string_view cls) {
    return open_maybe(cls, std::nullopt);
}

rt::Window* Driver::open(std::string_view cls, const std::string& parm) {
    return open_maybe(cls, std::optional<std::string>(parm));
}

// No parameter and an empty one are different cases: nullopt goes through Open, an empty string
// through OpenWithParm.
rt::Window* Driver::open_maybe(std::string_view cls, const std::optional<std::string>& parm) {
    if (!rt::window_registered(cls)) {
        fail("no window class " + std::string(cls));
        return nullptr;
    }
    int before = opens_;
    rt::Window* w = parm ? rt::OpenWithParm(cls, *parm) : rt::Open(cls);
    run_posted();
    // The posted events may have closed the window that was just opened, so the pointer is tested
    // again after they ran.
    if (w && rt::IsValid(w)) return w;
    // Otherwise an instance of the class that is open now will do.
    if (rt::Window* again = rt::instance(cls)) return again;
    // A response window that has come and gone was opened all the same.
    if (opens_ == before) fail(std::string(cls) + " did not open");
    return nullptr;
}

bool Driver::close(std::string_view target) {
    rt::Window* w = window(target);
    if (!w) return false;
    // A window under a response window does not take the user's input, and
    // one without a control menu has no close box.
    if (!w->blocked() && w->ControlMenu()) rt::Close(w);
    // True says that the attempt was made, not that the window is gone.
    run_posted();
    return true;
}

bool Driver::menu(std::string_view window_target, std::string_view item) {
    rt::MenuItem* it = menu_item(window_target, item);
    if (!it) return false;
    // The choice is made inside an action, and the events it posts run only once that action has
    // returned.
    rt::run_action([it] { it->choose(); });
    run_posted();
    return true;
}

bool Driver::highlight(std::string_view window_target, std::string_view item) {
    rt::MenuItem* it = menu_item(window_target, item);
    if (!it) return false;
    rt::run_action([it] { it->highlight(); });
    run_posted();
    return true;
}

namespace {

// Key codes as the runtime's key routing takes them: the virtual key plus
// modifier bits.
enum : int {
    // The modifiers lie above the low byte, so a code splits with a mask: Ctrl+C is 67 + 256 =
    // 323, and 323 & 0xff is 67 again.
    kCtrl = 256,
    kAlt = 512,
    kShift = 1024,
    kModifiers = kCtrl | kAlt | kShift,
    kBackspace = 8,
    kTab = 9,
    kEnter = 13,
    kEsc = 27,
    kSpace = 32,
    kPageUp = 33,
    kPageDown = 34,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
    kInsert = 45,
    kDelete = 46,
    kF1 = 112,
    kF24 = 135,
};

// The Qt key of a virtual key; 0 when it has none.
int qt_key(int base) {
    // Qt's codes for the capital letters and the digits equal their ASCII values, so they pass
    // through unchanged.
    if ((base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9')) return base;
    // Both sides number the function keys without gaps: 116 is Qt::Key_F1 + 4, which is F5.
    if (base >= kF1 && base <= kF24) return Qt::Key_F1 + (base - kF1);
    switch (base) {
        case kBackspace:
            return Qt::Key_Backspace;
        case kTab:
            return Qt::Key_Tab;
        case kEnter:
            return Qt::Key_Return;
        case kEsc:
            return Qt::Key_Escape;
        case kSpace:
            return Qt::Key_Space;
        case kPageUp:
            return Qt::Key_PageUp;
        case kPageDown:
            return Qt::Key_PageDown;
        case kEnd:
            return Qt::Key_End;
        case kHome:
            return Qt::Key_Home;
        case kLeft:
            return Qt::Key_Left;
        case kUp:
            return Qt::Key_Up;
        case kRight:
            return Qt::Key_Right;
        case kDown:
            return Qt::Key_Down;
        case kInsert:
            return Qt::Key_Insert;
        case kDelete:
            return Qt::Key_Delete;
    }
    return 0;
}

// Keys the focused control handles itself on screen (moving in a list or a
// drop-down, editing in an edit), unless a menu item has them as shortcut.
bool control_key(int code) {
    int base = code & 0xff;
    // Shift alone does not disqualify a key, so Shift+Left and capital letters still go to the
    // control.
    if (code & (kCtrl | kAlt)) return false;
    switch (base) {
        case kUp:
        case kDown:
        case kLeft:
        case kRight:
        case kHome:
        case kEnd:
        case kPageUp:
        case kPageDown:
        case kDelete:
        case kBackspace:
        case kInsert:
        case kSpace:
            return true;
    }
    // Tab, Enter, Esc and the function keys end up false here and go through the window's routing
    // instead.
    return (base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9');
}

// Sends the key to the widget as the keyboard would, through the
// application's event filters (the windows' key routing among them).
void send_key(QWidget* widget, int code) {
    int base = code & 0xff;
    Qt::KeyboardModifiers mods;
    if (code & kCtrl) mods |= Qt::ControlModifier;
    if (code & kAlt) mods |= Qt::AltModifier;
    if (code & kShift) mods |= Qt::ShiftModifier;
    int key = qt_key(base);
    // Qt reports Shift+Tab as a key of its own, and code that moves the focus backwards looks for
    // that one.
    if (key == Qt::Key_Tab && (code & kShift)) key = Qt::Key_Backtab;
    QString text;
    // An edit inserts the event's text, not its key code: A gives "a", Shift+A gives "A". A letter
    // with Ctrl or Alt carries no text, since it is a command and not typing.
    if ((base >= 'A' && base <= 'Z') && !(code & (kCtrl | kAlt)))
        text = QChar((code & kShift) ? base : base - 'A' + 'a');
    else if ((base >= '0' && base <= '9') || base == kSpace)
        text = QChar(base);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    // sendEvent() delivers at once and does not take the event over, so an event on the stack will
    // do.
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(widget, &release);
}

// On screen an access key never gives the focus to a control that cannot
// take it (Qt refuses the focus to a disabled widget): true when the key
// would name a label or group box whose control is disabled or hidden.
bool access_key_reaches_nothing(rt::Window& w, int base) {
    // A menu item that can be chosen by this letter answers the key, so it does reach something.
    if (rt::Menu* m = w.menu())
        for (rt::MenuItem* it : m->items())
            if (rt::detail::mnemonic_of(it->Text()) == base && it->choosable()) return false;
    for (rt::Control* c : w.controls()) {
        // The first usable control with the letter decides. A label stands for its buddy, so the
        // buddy's state counts, and a label without one leads nowhere.
        if (c->mnemonic() != base || !c->usable()) continue;
        if (auto* st = dynamic_cast<rt::StaticText*>(c)) {
            rt::Control* b = rt::detail::StaticTextAccess::buddy(*st);
            return !b || !b->usable();
        }
        return false;
    }
    // With no match the answer is false, and press() lets the window's routing deal with the key.
    return false;
}

}  // namespace

bool Driver::key(std::string_view window_target, std::string_view keys) {
    rt::Window* w = window(window_target);
    if (!w) return false;
    // One key, or several separated by blanks ("Down Down Enter").
    std::vector<int> codes;
    std::string all(keys);
    // The whole string is parsed before a key is sent, so a misspelt name later in it leaves the
    // window untouched. Repeated blanks give empty pieces, which are skipped.
    for (size_t i = 0; i < all.size();) {
        size_t end = all.find(' ', i);
        if (end == std::string::npos) end = all.size();
        if (end > i) {
            std::string one = all.substr(i, end - i);
            int code = rt::parse_key(one);
            // A code that parses but has no Qt key is refused as well, because send_key() could
            // not build an event for it.
            if (code == 0 || qt_key(code & 0xff) == 0) return fail("no key " + one);
            codes.push_back(code);
        }
        i = end + 1;
    }
    if (codes.empty()) return fail("no key named");
    for (int code : codes) {
        // An earlier key of the same string may have closed the window: in "Esc Enter" the Enter
        // may find it gone. That is reported as a failure, not passed over.
        if (!rt::IsValid(w)) return fail(std::string(window_target) + " closed before the key");
        if (!press(*w, code)) return false;
        run_posted();
    }
    return true;
}

// Decides who gets the key, in this order: a blocked window drops it, a menu shortcut goes to the
// window's routing, an editing or moving key goes to the focused control, and the remaining keys
// go to the routing first. False comes back only when a control's key finds no control with the
// focus.
bool Driver::press(rt::Window& w, int code) {
    // A window under a response window takes no keys.
    if (w.blocked()) return true;
    rt::Control* focus = w.focused_control();
    const int base = code & 0xff;
    // Looked up with the full code, modifiers included, so a menu that has Delete as a shortcut
    // gets it even while an edit has the focus.
    const bool menu_shortcut = w.menu() && w.menu()->item_for_shortcut(code);
    // A plain Enter in a multi-line edit is text and goes to the edit. With a modifier, or in
    // another control, it goes to the window's routing.
    const bool line_break = base == kEnter && (code & kModifiers) == 0 && focus &&
                            dynamic_cast<rt::MultiLineEdit*>(focus);
    if (!menu_shortcut && (control_key(code) || line_break)) {
        if (!focus) return fail("no control has the focus in " + w.class_name());
        // A disabled control swallows the key without effect, which still counts as a key pressed.
        if (focus->usable()) rt::run_action([&] { send_key(focus->widget(), code); });
        return true;
    }
    if ((code & kModifiers) == kAlt && std::isalnum(base) && access_key_reaches_nothing(w, base))
        return true;
    // The routing may close the window or move the focus. The validity test comes before the
    // window is asked for its focus, and the key is passed on only if the same control still has
    // it; otherwise a control that got the focus through this key would receive it too.
    bool taken = false;
    rt::run_action([&] { taken = w.press_key(code); });
    // A key the window's routing leaves goes to the focused control (Ctrl+C
    // in an edit copies).
    if (!taken && rt::IsValid(&w) && focus && w.focused_control() == focus && focus->usable())
        rt::run_action([&] { send_key(focus->widget(), code); });
    return true;
}

bool Driver::type(std::string_view target, const std::string& text) {
    rt::Control* c = control(target);
    if (!c) return false;
    // Each kind of edit has its own user_type(), so the type is found by casting. A drop-down
    // takes text only when it allows editing; a control of another kind is a failure.
    if (auto* e = dynamic_cast<rt::SingleLineEdit*>(c))
        rt::run_action([&] { e->user_type(text); });
    else if (auto* m = dynamic_cast<rt::MultiLineEdit*>(c))
        rt::run_action([&] { m->user_type(text); });
    else if (auto* d = dynamic_cast<rt::DropDownListBox*>(c)) {
        if (!d->AllowEdit()) return fail(std::string(target) + " cannot be typed into");
        rt::run_action([&] { d->user_type(text); });
    } else
        return fail(std::string(target) + " is not an edit");
    run_posted();
    return true;
}

bool Driver::pick(std::string_view target, const std::string& item) {
    rt::ListControl* l = list(target);
    if (!l) return false;
    int i = find_entry(l, item);
    if (i == 0) return fail(std::string(target) + " has no entry \"" + item + "\"");
    // Picking goes by position even when the entry was named by its text, so both forms of pick()
    // end in the same call.
    rt::run_action([l, i] { l->user_pick(i); });
    run_posted();
    return true;
}

bool Driver::pick(std::string_view target, int index) {
    rt::ListControl* l = list(target);
    if (!l) return false;
    // Positions run from 1 to TotalItems(); an empty list refuses them all, and the message gives
    // the number of entries.
    if (index < 1 || index > l->TotalItems())
        return fail(std::string(target) + " has no entry " + std::to_string(index) + " (" +
                    std::to_string(l->TotalItems()) + " entries)");
    rt::run_action([l, index] { l->user_pick(index); });
    run_posted();
    return true;
}

bool Driver::tick(std::string_view target) {
    rt::Control* c = control(target);
    if (!c) return false;
    if (auto* b = dynamic_cast<rt::CheckBox*>(c)) {
        // A click toggles a check box, so one that is already ticked is left alone. The step then
        // succeeds without a click, and no click event reaches the script.
        if (!b->Checked()) rt::run_action([b] { b->user_click(); });
    } else if (auto* r = dynamic_cast<rt::RadioButton*>(c)) {
        if (!r->Checked()) rt::run_action([r] { r->user_click(); });
    } else {
        return fail(std::string(target) + " is not a check box or radio button");
    }
    run_posted();
    return true;
}

bool Driver::untick(std::string_view target) {
    rt::Control* c = control(target);
    if (!c) return false;
    if (auto* b = dynamic_cast<rt::CheckBox*>(c)) {
        if (b->Checked()) rt::run_action([b] { b->user_click(); });
    } else if (auto* r = dynamic_cast<rt::RadioButton*>(c)) {
        // A radio button that is off already is as wanted and succeeds; one that is on can be left
        // only by choosing another, so this is a failure and not a click without effect.
        if (r->Checked())
            return fail(std::string(target) + " is a radio button: clicking cannot untick it");
    } else {
        return fail(std::string(target) + " is not a check box");
    }
    run_posted();
    return true;
}

bool Driver::click(std::string_view target) {
    rt::Control* c = control(target);
    if (!c) return false;
    rt::run_action([c] { c->user_click(); });
    run_posted();
    return true;
}

bool Driver::dblclick(std::string_view target, const std::string& item) {
    rt::ListControl* l = list(target);
    if (!l) return false;
    int i = find_entry(l, item);
    if (i == 0) return fail(std::string(target) + " has no entry \"" + item + "\"");
    rt::run_action([l, i] { l->user_double_click_item(i); });
    run_posted();
    return true;
}

bool Driver::dblclick(std::string_view target, int index) {
    rt::Control* c = control(target);
    if (!c) return false;
    auto* l = dynamic_cast<rt::ListControl*>(c);
    // A control that is not a list is double-clicked as a whole, and the index has no meaning for
    // it.
    if (!l) {
        rt::run_action([c] { c->user_double_click(); });
        run_posted();
        return true;
    }
    if (index < 1 || index > l->TotalItems())
        return fail(std::string(target) + " has no entry " + std::to_string(index));
    rt::run_action([l, index] { l->user_double_click_item(index); });
    run_posted();
    return true;
}

bool Driver::focus(std::string_view target) {
    rt::Control* c = control(target);
    if (!c) return false;
    // A control that is disabled or hidden does not take the focus, yet the step succeeds, as a
    // user's click on it would change nothing.
    if (c->usable()) rt::run_action([c] { c->SetFocus(); });
    run_posted();
    return true;
}

bool Driver::tab(std::string_view target, int page) {
    rt::Control* c = control(target);
    if (!c) return false;
    auto* t = dynamic_cast<rt::Tab*>(c);
    if (!t) return fail(std::string(target) + " is not a tab control");
    // Pages count from 1, like list entries, so page 0 is refused.
    if (page < 1 || page > t->page_count())
        return fail(std::string(target) + " has no page " + std::to_string(page));
    rt::run_action([t, page] { t->user_select_tab(page); });
    run_posted();
    return true;
}

// The null test comes first, so the result of a failed lookup can be passed straight in and counts
// as not reachable.
bool Driver::reach(rt::Control* c) {
    return c && c->usable();
}

}  // namespace rt::testing
