#pragma once
// Objects with events by name. Every window, control, menu item and the
// application object is an rt::Object: handlers are registered by event name
// (matched without regard to case) and run by TriggerEvent (at once) or
// PostEvent (queued, run after the current event has returned, in posting
// order). A runtime error escaping a handler is caught where the runtime
// dispatches the user's action: it fills the error object and runs the
// application's systemerror event, and the program goes on.

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "runtime/base/names.h"
#include "runtime/base/value.h"

namespace rt {

class Object;

// One argument of a global function or an event: a value (by value or by
// reference), an object, or an array of strings by reference.
class Arg {
  public:
    Arg() = default;
    template <class T>
    requires std::constructible_from<Value, T> &&
        (!std::is_pointer_v<std::decay_t<T>> ||
         std::is_same_v<std::decay_t<T>, const char*>)Arg(T&& v)
        : v_(Value(std::forward<T>(v))) {}
    Arg(Object* o) : v_(o) {}

    static Arg ref(Value& v);
    static Arg ref(std::string& s);
    static Arg ref(std::vector<std::string>& strings);

    // The value; read through the reference for a by-reference argument. An
    // object gives a null value.
    Value value() const;
    std::string text() const { return value().to_string(); }
    int64_t to_int() const { return value().to_int(); }
    double to_double() const { return value().to_double(); }
    // Writes through a reference; a by-value argument takes the value locally.
    void set(const Value& v);
    Object* object() const;
    template <class T>
    T* object_as() const {
        return dynamic_cast<T*>(object());
    }
    // The referenced string array, or null when the argument is none.
    std::vector<std::string>* strings() const;
    bool is_reference() const;

  private:
    std::variant<Value, Value*, std::string*, Object*, std::vector<std::string>*> v_;
};
using Args = std::vector<Arg>;

// An event handler: takes the event's arguments and returns its result.
using Handler = std::function<Value(Args&)>;

class Object {
  public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // Registers the handler of an event, replacing an earlier one. f may take
    // no argument or Args&, and return void or anything a Value is made of.
    // The event is one the runtime raises for this kind of object or a user
    // event the object declared: any other name ("clikced") would never run,
    // so it is a fault of the code that registers it and throws
    // std::logic_error naming object and event, as Window::bind does.
    template <class F>
    void on(std::string_view event, F&& f) {
        check_event_name(event);
        set_handler(event, make_handler(std::forward<F>(f)));
    }
    // Declares user events (ue_postopen, ...), which on() then takes.
    void declare_events(std::initializer_list<std::string_view> events);
    // The events the runtime raises for objects of this kind: each kind adds
    // its own to those of the kind it is made from.
    virtual bool raises_event(std::string_view event) const;
    // Whether on() takes the event: one the runtime raises, or declared.
    bool knows_event(std::string_view event) const;
    bool has_event(std::string_view event) const;

    // Runs the event's handler at once and returns its result (1 for a
    // handler without result); -1 when the object has no such event.
    Value TriggerEvent(std::string_view event, Args args = {});
    // As TriggerEvent, but returns the handler's own result (null for a
    // handler without one, or when there is no such event: found tells).
    Value call_event(std::string_view event, Args args = {}, bool* found = nullptr);
    // Queues the event to run after the current event has returned; 1, or -1
    // when the object has no such event. A queued event of an object that is
    // destroyed before it runs is dropped.
    int PostEvent(std::string_view event, Args args = {});

    // A token that stays valid as long as the object lives (for queues).
    std::weak_ptr<Object*> life() const { return life_; }

  protected:
    void set_handler(std::string_view event, Handler h);
    // Whether the event is one of the blank-separated names of `list`.
    static bool listed(std::string_view list, std::string_view event);

  private:
    template <class F>
    static Handler make_handler(F&& f) {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_invocable_v<Fn&, Args&>) {
            using R = std::invoke_result_t<Fn&, Args&>;
            return [fn = Fn(std::forward<F>(f))](Args& a) mutable -> Value {
                if constexpr (std::is_void_v<R>) {
                    fn(a);
                    return Value();
                } else {
                    return Value(fn(a));
                }
            };
        } else {
            using R = std::invoke_result_t<Fn&>;
            return [fn = Fn(std::forward<F>(f))](Args&) mutable -> Value {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    return Value();
                } else {
                    return Value(fn());
                }
            };
        }
    }

    void check_event_name(std::string_view event) const;

    std::string name_;
    std::vector<std::pair<std::string, Handler>> handlers_;  // key in upper case
    std::vector<std::string> user_events_;                   // in upper case
    std::shared_ptr<Object*> life_;
};

// Runs fn as one action of the user (or of the event loop): a runtime error
// escaping it reaches systemerror, and windows closed during it are freed
// when it ends. Nested calls run fn directly and let errors pass up, so that
// a failing script stops as a whole.
void run_action(const std::function<void()>& fn);
// True while an action or an event handler is running.
bool in_action();

// Runs queued events until none is left (the driver calls it after each
// step; in the GUI the event loop runs them).
void run_posted_events();
std::size_t posted_event_count();
// Drops every queued event (between scenario files).
void clear_posted_events();

}  // namespace rt
