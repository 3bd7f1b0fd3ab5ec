#include "runtime/ui/registry.h"

#include <map>

#include "runtime/base/error.h"
#include "runtime/base/names.h"
#include "runtime/base/unresolved.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/detail/registry.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

NameMap<WindowFactory>& windows() {
    static NameMap<WindowFactory> m;
    return m;
}
NameMap<MenuFactory>& menus() {
    static NameMap<MenuFactory> m;
    return m;
}
NameMap<ApplicationFactory>& apps() {
    static NameMap<ApplicationFactory> m;
    return m;
}
NameMap<Function>& functions() {
    static NameMap<Function> m;
    return m;
}

struct GlobalStore {
    NameMap<Value> values;
    NameMap<std::any> objects;
};
GlobalStore& store() {
    static GlobalStore s;
    return s;
}

}  // namespace

void register_window(std::string_view cls, WindowFactory factory) {
    windows().set(cls, std::move(factory));
}
bool window_registered(std::string_view cls) {
    return windows().contains(cls);
}

std::vector<std::string> window_classes() {
    return windows().names();
}

std::unique_ptr<Window> create_window(std::string_view cls) {
    const auto* e = windows().entry(cls);
    if (!e || !e->value) {
        report_unresolved(UnresolvedKind::Window, cls);
        return nullptr;
    }
    std::unique_ptr<Window> w = e->value();
    // The window gets the name held in the map, not the spelling the caller used.
    if (w) detail::set_window_class(*w, e->name);
    return w;
}

void register_menu(std::string_view cls, MenuFactory factory) {
    menus().set(cls, std::move(factory));
}
bool menu_registered(std::string_view cls) {
    return menus().contains(cls);
}

std::vector<std::string> menu_classes() {
    return menus().names();
}

std::unique_ptr<Menu> create_menu(std::string_view cls) {
    const auto* e = menus().entry(cls);
    if (!e || !e->value) {
        // An empty name yields null without a report, as no menu class was named.
        if (!cls.empty()) report_unresolved(UnresolvedKind::Menu, cls);
        return nullptr;
    }
    std::unique_ptr<Menu> m = e->value();
    if (m) {
        m->class_name_ = e->name;
        // A menu that named itself while being built keeps that name.
        if (m->name().empty()) m->set_name(e->name);
    }
    return m;
}

void register_application(std::string_view name, ApplicationFactory factory) {
    apps().set(name, std::move(factory));
}
std::unique_ptr<Application> create_application(std::string_view name) {
    const ApplicationFactory* f = apps().find(name);
    if (!f || !*f) return nullptr;
    return (*f)();
}

void register_function(std::string_view name, Function fn) {
    functions().set(name, std::move(fn));
}
bool function_registered(std::string_view name) {
    return functions().contains(name);
}

Value call_function(std::string_view name, Args& args) {
    const Function* f = functions().find(name);
    if (!f) {
        report_unresolved(UnresolvedKind::Function, name);
        throw RuntimeError(ErrorKind::Other, "Function not found: " + std::string(name));
    }
    Function fn = *f;  // a copy: the function may register another under its name
    return fn(args);
}

Value call_function(std::string_view name, Args&& args) {
    // The named copy is an lvalue, so the call below picks the Args& overload and not this one
    // again.
    Args a = std::move(args);
    return call_function(name, a);
}

// ---- Globals

Value Globals::get(std::string_view name) const {
    const Value* v = store().values.find(name);
    return v ? *v : Value(std::string());
}

void Globals::set(std::string_view name, const Value& v) {
    store().values.set(name, v);
}

bool Globals::has(std::string_view name) const {
    return store().values.contains(name) || store().objects.contains(name);
}

const std::any* Globals::find_object(std::string_view name) const {
    const std::any* a = store().objects.find(name);
    // reset_object() leaves the key in the map with an empty any, so an empty any has to count as
    // no object.
    return a && a->has_value() ? a : nullptr;
}

void Globals::put_object(std::string_view name, std::any obj) {
    store().objects.set(name, std::move(obj));
}

void Globals::reset_object(std::string_view name) {
    std::any* a = store().objects.find(name);
    if (!a) return;
    // Take the object out first: its destructor may read the globals.
    std::any old = std::move(*a);
    // A moved-from any is valid but may not be empty, so it is reset before the old object's
    // destructor can look at the slot.
    a->reset();
    old.reset();
}

void Globals::clear() {
    // The old contents are destroyed when this function returns, after the store is fresh again,
    // so destructors that read the globals find them empty.
    GlobalStore old = std::move(store());
    store() = GlobalStore{};
}

std::vector<std::string> Globals::names() const {
    // A name used for both a value and an object is listed twice.
    std::vector<std::string> r;
    for (auto& [k, e] : store().values) r.push_back(e.name);
    for (auto& [k, e] : store().objects)
        if (e.value.has_value()) r.push_back(e.name);
    return r;
}

Globals& globals() {
    static Globals g;
    return g;
}

db::Transaction* shared_transaction() {
    return globals().object<db::Transaction>("tran_orcl");
}

db::Transaction& tran_orcl() {
    return *must(shared_transaction(), "tran_orcl");
}

}  // namespace rt
