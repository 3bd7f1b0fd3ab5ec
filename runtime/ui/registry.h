#pragma once
// The runtime's registry: what one library reaches of another, it reaches by
// name. Window classes, menu classes, application classes and global
// functions are registered when their library loads; application globals are
// read and written by name. Names are matched without regard to case.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/value.h"
#include "runtime/ui/object.h"

namespace rt {

class Window;
class Menu;
class Application;
namespace db {
class Transaction;
}

using WindowFactory = std::function<std::unique_ptr<Window>()>;
using MenuFactory = std::function<std::unique_ptr<Menu>()>;
using ApplicationFactory = std::function<std::unique_ptr<Application>()>;
// A global function: arguments in order (values, references, objects).
using Function = std::function<Value(Args&)>;

void register_window(std::string_view cls, WindowFactory factory);
template <class W>
void register_window(std::string_view cls) {
    register_window(cls, [] { return std::unique_ptr<Window>(new W()); });
}
bool window_registered(std::string_view cls);
// The registered window classes, by name.
std::vector<std::string> window_classes();
// A new window object of the class (not opened), or null when nobody
// registered it. Open/OpenNew in window.h are what scripts use.
std::unique_ptr<Window> create_window(std::string_view cls);

void register_menu(std::string_view cls, MenuFactory factory);
template <class M>
void register_menu(std::string_view cls) {
    register_menu(cls, [] { return std::unique_ptr<Menu>(new M()); });
}
bool menu_registered(std::string_view cls);
std::vector<std::string> menu_classes();
// A new instance of the menu class, or null when nobody registered it.
std::unique_ptr<Menu> create_menu(std::string_view cls);

void register_application(std::string_view name, ApplicationFactory factory);
std::unique_ptr<Application> create_application(std::string_view name);

void register_function(std::string_view name, Function fn);
bool function_registered(std::string_view name);
// Calls a registered global function. Calling a name nobody registered is a
// runtime error (it reaches systemerror like any other).
Value call_function(std::string_view name, Args& args);
Value call_function(std::string_view name, Args&& args = {});

// Application globals. A string global that was never set reads as an empty
// text, not null. Object slots hold objects such as the transaction
// `tran_orcl`; they start null.
class Globals {
  public:
    Value get(std::string_view name) const;
    void set(std::string_view name, const Value& v);
    std::string text(std::string_view name) const { return get(name).to_string(); }
    bool has(std::string_view name) const;

    // The object in a slot when it holds exactly a T, else null.
    template <class T>
    T* object(std::string_view name) const {
        const std::any* a = find_object(name);
        if (!a) return nullptr;
        if (auto p = std::any_cast<std::shared_ptr<T>>(a)) return p->get();
        return nullptr;
    }
    // Stores an owned object (destroyed when replaced or reset).
    template <class T>
    void set_object(std::string_view name, std::shared_ptr<T> obj) {
        put_object(name, std::any(std::move(obj)));
    }
    // Stores a borrowed object (the caller keeps it alive).
    template <class T>
    void set_object_ref(std::string_view name, T* obj) {
        put_object(name, std::any(std::shared_ptr<T>(obj, [](T*) {})));
    }
    // Empties a slot (destroys an owned object).
    void reset_object(std::string_view name);
    // Forgets every value and object (between scenario files).
    void clear();
    std::vector<std::string> names() const;

  private:
    const std::any* find_object(std::string_view name) const;
    void put_object(std::string_view name, std::any obj);
};
Globals& globals();

// The application's shared transaction, the global `tran_orcl` that the host
// makes and connects: null while there is none.
db::Transaction* shared_transaction();
// The same for scripts: a null-object runtime error while there is none.
db::Transaction& tran_orcl();

}  // namespace rt
