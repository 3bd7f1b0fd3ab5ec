#include "runtime/ui/registry.h"

#include <cctype>
#include <map>

#include "runtime/base/error.h"
#include "runtime/ui/application.h"
#include "runtime/ui/detail/registry.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

std::string key(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

template <class F>
struct Entry {
    std::string name;  // as registered
    F factory;
};

std::map<std::string, Entry<WindowFactory>>& windows() {
    static std::map<std::string, Entry<WindowFactory>> m;
    return m;
}
std::map<std::string, Entry<MenuFactory>>& menus() {
    static std::map<std::string, Entry<MenuFactory>> m;
    return m;
}
std::map<std::string, Entry<ApplicationFactory>>& apps() {
    static std::map<std::string, Entry<ApplicationFactory>> m;
    return m;
}
std::map<std::string, Function>& functions() {
    static std::map<std::string, Function> m;
    return m;
}

struct GlobalStore {
    std::map<std::string, std::pair<std::string, Value>> values;
    std::map<std::string, std::pair<std::string, std::any>> objects;
};
GlobalStore& store() {
    static GlobalStore s;
    return s;
}

}  // namespace

void register_window(std::string_view cls, WindowFactory factory) {
    windows()[key(cls)] = {std::string(cls), std::move(factory)};
}
bool window_registered(std::string_view cls) {
    return windows().count(key(cls)) > 0;
}

std::unique_ptr<Window> create_window(std::string_view cls) {
    auto it = windows().find(key(cls));
    if (it == windows().end() || !it->second.factory) return nullptr;
    std::unique_ptr<Window> w = it->second.factory();
    if (w) detail::set_window_class(*w, it->second.name);
    return w;
}

void register_menu(std::string_view cls, MenuFactory factory) {
    menus()[key(cls)] = {std::string(cls), std::move(factory)};
}
bool menu_registered(std::string_view cls) {
    return menus().count(key(cls)) > 0;
}

std::unique_ptr<Menu> create_menu(std::string_view cls) {
    auto it = menus().find(key(cls));
    if (it == menus().end() || !it->second.factory) return nullptr;
    std::unique_ptr<Menu> m = it->second.factory();
    if (m) {
        m->class_name_ = it->second.name;
        if (m->name().empty()) m->set_name(it->second.name);
    }
    return m;
}

void register_application(std::string_view name, ApplicationFactory factory) {
    apps()[key(name)] = {std::string(name), std::move(factory)};
}
std::unique_ptr<Application> create_application(std::string_view name) {
    auto it = apps().find(key(name));
    if (it == apps().end() || !it->second.factory) return nullptr;
    return it->second.factory();
}

void register_function(std::string_view name, Function fn) {
    functions()[key(name)] = std::move(fn);
}
bool function_registered(std::string_view name) {
    return functions().count(key(name)) > 0;
}

Value call_function(std::string_view name, Args& args) {
    auto it = functions().find(key(name));
    if (it == functions().end())
        throw RuntimeError(ErrorKind::Other, "Function not found: " + std::string(name));
    Function fn = it->second;
    return fn(args);
}

Value call_function(std::string_view name, Args&& args) {
    Args a = std::move(args);
    return call_function(name, a);
}

// ---- Globals

Value Globals::get(std::string_view name) const {
    auto& v = store().values;
    auto it = v.find(key(name));
    if (it == v.end()) return Value(std::string());
    return it->second.second;
}

void Globals::set(std::string_view name, const Value& v) {
    store().values[key(name)] = {std::string(name), v};
}

bool Globals::has(std::string_view name) const {
    return store().values.count(key(name)) || store().objects.count(key(name));
}

const std::any* Globals::find_object(std::string_view name) const {
    auto& o = store().objects;
    auto it = o.find(key(name));
    if (it == o.end() || !it->second.second.has_value()) return nullptr;
    return &it->second.second;
}

void Globals::put_object(std::string_view name, std::any obj) {
    store().objects[key(name)] = {std::string(name), std::move(obj)};
}

void Globals::reset_object(std::string_view name) {
    auto& o = store().objects;
    auto it = o.find(key(name));
    if (it == o.end()) return;
    // Take the object out first: its destructor may read the globals.
    std::any old = std::move(it->second.second);
    it->second.second.reset();
    old.reset();
}

void Globals::clear() {
    GlobalStore old = std::move(store());
    store() = GlobalStore{};
}

std::vector<std::string> Globals::names() const {
    std::vector<std::string> r;
    for (auto& [k, v] : store().values) r.push_back(v.first);
    for (auto& [k, v] : store().objects)
        if (v.second.has_value()) r.push_back(v.first);
    return r;
}

Globals& globals() {
    static Globals g;
    return g;
}

}  // namespace rt
