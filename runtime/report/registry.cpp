/*
 * Holds one process-wide list of report texts, looked up by a normalized key. Each public function
 * keeps the same mutex for its whole run; those given a name trim it, turn it into a key and walk
 * the list from the front, so registering, finding and removing agree on what counts as the same
 * name.
 */
#include "runtime/report/registry.h"

#include <mutex>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/base/unresolved.h"

namespace rt::report {

namespace {

struct Entry {
    std::string name, key, text;
};

std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}

std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}

}  // namespace

void register_definition(const std::string& name, const std::string& text) {
    std::lock_guard lock(registry_mutex());
    std::string key = rt::name_key(Trim(name));
    for (auto& e : entries())
        if (e.key == key) {
            // Only the text changes: the entry keeps its place and the spelling it was first
            // registered with, which definition_names() returns.
            e.text = text;
            return;
        }
    entries().push_back({name, key, text});
}

std::optional<std::string> find_definition(const std::string& name) {
    std::lock_guard lock(registry_mutex());
    std::string key = rt::name_key(Trim(name));
    // An empty name is a plain miss and is not reported as unresolved.
    if (key.empty()) return std::nullopt;
    for (const auto& e : entries())
        if (e.key == key) return e.text;
    report_unresolved(UnresolvedKind::Definition, name);
    return std::nullopt;
}

std::vector<std::string> definition_names() {
    std::lock_guard lock(registry_mutex());
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.name);
    return out;
}

void unregister_definition(const std::string& name) {
    std::lock_guard lock(registry_mutex());
    std::string key = rt::name_key(Trim(name));
    auto& v = entries();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->key == key) {
            v.erase(it);
            return;
        }
}

}  // namespace rt::report
