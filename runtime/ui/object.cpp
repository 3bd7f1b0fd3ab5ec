/*
 * Stores event handlers on objects by name, runs them, and turns errors that escape them into
 * reports. A triggered event goes through call_event at once; a posted one waits in a queue until
 * run_posted_events hands it to call_event. The outermost call enters run_action, which catches
 * errors, while nested calls let them pass up to it. Both share a depth counter, a count of nested
 * loops and a record of where the current error arose. The raises_event overrides and declared
 * names decide which event names an object knows.
 */
#include "runtime/ui/object.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cctype>
#include <deque>
#include <iostream>
#include <stdexcept>

#include "runtime/base/error.h"
#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/base/unresolved.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/detail/actions.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

// The events every object of the platform has, with or without a script:
// raising one that has no handler is ordinary (the runtime raises clicked on
// every click), not a name that reaches nothing.
bool system_event(std::string_view event) {
    // Decides just whether a missing handler is worth reporting; which names an object accepts is
    // settled separately by raises_event and declare_events.
    static const NameMap<bool> names = [] {
        // The adjacent literals join into one string, so every line but the last must end in a
        // space or two names would fuse.
        const std::string_view all =
            "activate clicked close closequery constructor create dberror deactivate destroy "
            "destructor doubleclicked dragdrop dragenter dragleave dragwithin editchanged "
            "getfocus help hide idle itemchanged itemerror itemfocuschanged key losefocus "
            "modified mousedown mousemove mouseup moved open other printend printpage printstart "
            "rbuttondown rbuttonup resize retrieveend retrieverow retrievestart rowfocuschanged "
            "scrollhorizontal scrollvertical selected selectionchanged selectionchanging show "
            "sqlpreview systemerror timer updateend updatestart";
        NameMap<bool> m;
        for (size_t i = 0; i < all.size();) {
            // At the last word find gives npos, which min cuts to the length; i then passes the
            // end and the loop stops. For "activate clicked" the words are taken at 0 to 8 and
            // from 9 on.
            size_t end = std::min(all.find(' ', i), all.size());
            m.set(all.substr(i, end - i), true);
            i = end + 1;
        }
        return m;
    }();
    return names.contains(event);
}

void report_undeclared(std::string_view event) {
    if (!system_event(event)) report_unresolved(UnresolvedKind::Event, event);
}

// An event waiting for delivery. The target is a weak handle, so a queued event doesn't keep its
// object alive, and run_posted_events drops the event when the handle has lapsed.
struct Posted {
    std::weak_ptr<Object*> target;
    std::string event;
    Args args;
};

// How deep run_action and handler bodies are nested in the current loop; 0 means the next call is
// outermost and must catch errors itself.
int g_depth = 0;
int g_loops = 0;  // nested loops running
std::deque<Posted> g_posted;
bool g_drain_scheduled = false;

// Where the failing script was, taken from the innermost handler the error
// passed through.
struct ErrorSite {
    // Set by the first call_event the error unwinds through, which is the innermost; outer ones
    // then leave the site alone.
    bool captured = false;
    std::string window_menu, object, event;
} g_site;

// The class name used to place an object in error texts: a control answers with its window's, a
// menu item with its menu's. Empty when there is no such owner or the kind isn't listed.
std::string owner_class(Object* o) {
    if (auto* w = dynamic_cast<Window*>(o)) return w->class_name();
    if (auto* c = dynamic_cast<Control*>(o)) return c->window() ? c->window()->class_name() : "";
    if (auto* m = dynamic_cast<MenuItem*>(o)) return m->menu() ? m->menu()->class_name() : "";
    if (auto* m = dynamic_cast<Menu*>(o)) return m->class_name();
    if (auto* a = dynamic_cast<Application*>(o)) return a->AppName;
    return {};
}

// Must run while g_depth is still above 0, as it does from run_action. The systemerror handler is
// then a nested call whose errors reach the catch here; at depth 0 call_event would go through
// run_action and report again.
void report_error(int number, const std::string& text) {
    ErrorObject& e = error();
    e.Number = number;
    e.Text = text;
    e.WindowMenu = g_site.window_menu;
    e.Object = g_site.object;
    e.ObjectEvent = g_site.event;
    e.Line = 0;
    // Cleared before systemerror runs, so that an error in that handler can record its own site.
    g_site = {};
    detail::notify_system_error(e);
    Application* app = application();
    if (app && app->has_event("systemerror")) {
        // An error inside systemerror itself must not loop.
        try {
            app->call_event("systemerror");
        } catch (const std::exception& inner) {
            std::cerr << "telvane: error in systemerror: " << inner.what() << "\n";
        } catch (const detail::HaltSignal&) {
        }
    } else {
        std::cerr << "telvane: runtime error " << number << ": " << text << " (" << e.Object << "."
                  << e.ObjectEvent << ")\n";
    }
}

void schedule_drain() {
    // One queued drain serves any number of posts, as it empties the whole queue. With loop
    // posting off or no application object, events stay queued until run_posted_events is called.
    if (g_drain_scheduled || !detail::posted_to_event_loop()) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    g_drain_scheduled = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            // Cleared before the events run, so a handler that posts and then enters a nested loop
            // can have a new drain scheduled there.
            g_drain_scheduled = false;
            run_posted_events();
        },
        Qt::QueuedConnection);
}

bool g_post_to_loop = true;

}  // namespace

namespace detail {
// Starts the depth afresh so that actions begun inside the loop count as outermost and have their
// errors reported there, not thrown through the loop. g_loops still records that a handler may be
// waiting underneath.
NestedLoop::NestedLoop() : saved_depth_(g_depth) {
    g_depth = 0;
    ++g_loops;
}
NestedLoop::~NestedLoop() {
    g_depth = saved_depth_;
    --g_loops;
}
bool posted_to_event_loop() {
    return g_post_to_loop;
}
// Looks at the current loop alone: just after a NestedLoop starts this is false, while in_action
// stays true.
bool in_handler() {
    return g_depth > 0;
}
void set_posted_to_event_loop(bool on) {
    g_post_to_loop = on;
}
}  // namespace detail

// ---- Arg

Arg Arg::ref(Value& v) {
    // Keeps the variable's address, not a copy, so the variable must outlive the Arg. For a posted
    // event that means until delivery.
    Arg a;
    a.v_ = &v;
    return a;
}
Arg Arg::ref(std::string& s) {
    Arg a;
    a.v_ = &s;
    return a;
}
Arg Arg::ref(std::vector<std::string>& strings) {
    Arg a;
    a.v_ = &strings;
    return a;
}

// Reads through a reference to a Value or a string; an object or a list of strings yields a
// default Value and has its own accessor.
Value Arg::value() const {
    switch (v_.index()) {
        case 0:
            return std::get<0>(v_);
        case 1:
            return *std::get<1>(v_);
        case 2:
            return Value(*std::get<2>(v_));
        default:
            return Value();
    }
}

// Writes back to the caller's variable for references, as text when it is a string. A plain value
// changes just inside this Arg, and an object or list is left as it was.
void Arg::set(const Value& v) {
    switch (v_.index()) {
        case 0:
            std::get<0>(v_) = v;
            break;
        case 1:
            *std::get<1>(v_) = v;
            break;
        case 2:
            *std::get<2>(v_) = v.to_string();
            break;
        default:
            break;
    }
}

Object* Arg::object() const {
    if (auto p = std::get_if<Object*>(&v_)) return *p;
    return nullptr;
}

std::vector<std::string>* Arg::strings() const {
    if (auto p = std::get_if<std::vector<std::string>*>(&v_)) return *p;
    return nullptr;
}

bool Arg::is_reference() const {
    return v_.index() == 1 || v_.index() == 2 || v_.index() == 4;
}

// ---- Object

Object::Object(std::string name) : name_(std::move(name)), life_(std::make_shared<Object*>(this)) {}

Object::~Object() {
    life_.reset();
}

void Object::set_handler(std::string_view event, Handler h) {
    // One handler per key: setting an event again replaces the earlier handler instead of adding a
    // second.
    std::string key = name_key(event);
    for (auto& [k, v] : handlers_)
        if (k == key) {
            v = std::move(h);
            return;
        }
    handlers_.emplace_back(std::move(key), std::move(h));
}

// Compares whole words of a list separated by single spaces, so "clicked" isn't found in a list
// that holds just "doubleclicked".
bool Object::listed(std::string_view list, std::string_view event) {
    for (size_t i = 0; i < list.size();) {
        const size_t end = std::min(list.find(' ', i), list.size());
        if (same_name(list.substr(i, end - i), event)) return true;
        i = end + 1;
    }
    return false;
}

void Object::declare_events(std::initializer_list<std::string_view> events) {
    for (std::string_view e : events)
        if (!knows_event(e)) user_events_.push_back(name_key(e));
}

bool Object::knows_event(std::string_view event) const {
    // While a constructor runs, this virtual call reaches the version of the class being
    // constructed, not that of a class derived from it.
    if (raises_event(event)) return true;
    const std::string key = name_key(event);
    return std::find(user_events_.begin(), user_events_.end(), key) != user_events_.end();
}

// Throws std::logic_error for an unknown name, with the object's place in front: a control cb_ok
// in a window of class w_main gives "w_main.cb_ok: no event ...".
void Object::check_event_name(std::string_view event) const {
    if (knows_event(event)) return;
    std::string owner = owner_class(const_cast<Object*>(this));
    // Still in its constructor, a window has no class name yet: its title says which.
    const Window* w = dynamic_cast<const Window*>(this);
    if (auto* c = dynamic_cast<const Control*>(this)) w = c->window();
    if (w && owner.empty()) owner = "\"" + w->Title() + "\"";
    // A name equal to the class name is shown once, not as "w_main.w_main".
    std::string who = owner.empty() || owner == name() ? name() : owner;
    if (!owner.empty() && !name().empty() && owner != name()) who += "." + name();
    throw std::logic_error((who.empty() ? std::string("an object") : who) + ": no event " +
                           std::string(event) +
                           " (neither raised for this kind of object nor declared)");
}

// The events of each kind of object, as the platform has them. Kinds made
// from another add their own to its list.

bool Object::raises_event(std::string_view e) const {
    // The end of the chain: each override tries its own list, then its base's version, and arrives
    // here for the names common to all objects.
    return listed("constructor create destroy destructor", e);
}

bool Application::raises_event(std::string_view e) const {
    return listed("close connectionbegin connectionend idle open systemerror", e) ||
           Object::raises_event(e);
}

bool Window::raises_event(std::string_view e) const {
    return listed(
               "activate clicked close closequery deactivate doubleclicked dragdrop dragenter "
               "dragleave dragwithin help hide hotlinkalarm key mousedown mousemove mouseup "
               "open other rbuttondown rbuttonup resize show systemkey timer toolbarmoved",
               e) ||
           Object::raises_event(e);
}

bool Menu::raises_event(std::string_view e) const {
    return listed("clicked help selected", e) || Object::raises_event(e);
}

bool MenuItem::raises_event(std::string_view e) const {
    return listed("clicked help selected", e) || Object::raises_event(e);
}

bool Control::raises_event(std::string_view e) const {
    return listed(
               "dragdrop dragenter dragleave dragwithin getfocus help losefocus other "
               "rbuttondown",
               e) ||
           Object::raises_event(e);
}

bool StaticText::raises_event(std::string_view e) const {
    return listed("clicked doubleclicked", e) || Control::raises_event(e);
}

bool SingleLineEdit::raises_event(std::string_view e) const {
    return listed("modified", e) || Control::raises_event(e);
}

bool MultiLineEdit::raises_event(std::string_view e) const {
    return listed("modified", e) || Control::raises_event(e);
}

bool CommandButton::raises_event(std::string_view e) const {
    return listed("clicked", e) || Control::raises_event(e);
}

bool CheckBox::raises_event(std::string_view e) const {
    return listed("clicked", e) || Control::raises_event(e);
}

bool RadioButton::raises_event(std::string_view e) const {
    return listed("clicked", e) || Control::raises_event(e);
}

bool ListBox::raises_event(std::string_view e) const {
    return listed("doubleclicked selectionchanged", e) || Control::raises_event(e);
}

bool DropDownListBox::raises_event(std::string_view e) const {
    // The fallback is Control, not ListBox, so the names shared with ListBox are repeated here.
    return listed("doubleclicked modified selectionchanged", e) || Control::raises_event(e);
}

bool TabPage::raises_event(std::string_view e) const {
    return listed("clicked doubleclicked rightclicked", e) || Control::raises_event(e);
}

bool Tab::raises_event(std::string_view e) const {
    return listed(
               "clicked doubleclicked key rightclicked rightdoubleclicked selectionchanged "
               "selectionchanging",
               e) ||
           Control::raises_event(e);
}

bool Object::has_event(std::string_view event) const {
    std::string key = name_key(event);
    for (auto& [k, v] : handlers_)
        if (k == key) return true;
    return false;
}

// Without a handler the result is a default Value, which a handler may return too; found tells the
// two apart.
Value Object::call_event(std::string_view event, Args args, bool* found) {
    std::string key = name_key(event);
    Handler h;
    for (auto& [k, v] : handlers_)
        if (k == key) h = v;  // a copy: the handler may replace itself
    if (found) *found = static_cast<bool>(h);
    if (!h) return Value();
    Value result;
    // Keeps the depth balanced on both ways out and rethrows, so an error also ends the handlers
    // that called this one.
    auto body = [&] {
        ++g_depth;
        try {
            result = h(args);
        } catch (...) {
            --g_depth;
            if (!g_site.captured) {
                g_site.captured = true;
                g_site.window_menu = owner_class(this);
                g_site.object = name();
                g_site.event = std::string(event);
            }
            throw;
        }
        --g_depth;
    };
    // An outermost call has its error reported by run_action and returns a default Value; a nested
    // call throws to its caller. Outermost, the depth goes from 0 to 1 in run_action and to 2 in
    // body, then back.
    if (g_depth == 0)
        run_action(body);
    else
        body();
    return result;
}

Value Object::TriggerEvent(std::string_view event, Args args) {
    bool found = false;
    Value r = call_event(event, std::move(args), &found);
    if (!found) {
        report_undeclared(event);
        return Value(-1);
    }
    // A null result becomes 1, so that a script that returned nothing differs from the -1 of a
    // missing handler.
    if (r.is_null()) return Value(1);
    return r;
}

// Returns 1 for queued, not for run: the handler is looked up again at delivery, and its result is
// dropped.
int Object::PostEvent(std::string_view event, Args args) {
    if (!has_event(event)) {
        report_undeclared(event);
        return -1;
    }
    g_posted.push_back(Posted{life_, std::string(event), std::move(args)});
    schedule_drain();
    return 1;
}

// ---- dispatch

void run_action(const std::function<void()>& fn) {
    // Already inside an action: errors must pass through to the outermost one, which reports them
    // once.
    if (g_depth > 0) {
        fn();
        return;
    }
    ++g_depth;
    g_site = {};
    try {
        fn();
    } catch (const RuntimeError& e) {
        report_error(e.number(), e.what());
    } catch (const detail::HaltSignal&) {
        // The application halted: the script stops here.
    } catch (const std::exception& e) {
        report_error(1, e.what());
    }
    --g_depth;
    // Windows closed by a script are freed only here, when no handler and no nested loop is left
    // on the stack that might still be using them.
    if (g_depth == 0 && g_loops == 0) detail::free_closed_windows();
}

bool in_action() {
    return g_depth > 0 || g_loops > 0;
}

void run_posted_events() {
    while (!g_posted.empty()) {
        // Taken off the queue before it runs, since its handler may post, clear or drain the queue
        // itself. Events posted meanwhile are run by this same loop.
        Posted p = std::move(g_posted.front());
        g_posted.pop_front();
        auto life = p.target.lock();
        if (!life || !*life) continue;
        Object* o = *life;
        // After a halt the remaining events are still removed, but not run.
        if (halted()) continue;
        // Each event is its own action, so when called outside any action, an error in one is
        // reported and the next still runs.
        run_action([&] { o->call_event(p.event, std::move(p.args)); });
    }
}

std::size_t posted_event_count() {
    return g_posted.size();
}

void clear_posted_events() {
    // A drain already scheduled is left in place; it finds the queue empty and does nothing.
    g_posted.clear();
}

}  // namespace rt
