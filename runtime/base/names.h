#pragma once
// Names of windows, controls, events, functions, globals, columns and report
// definitions are matched without regard to the case of their letters: a
// script that sends "Ue_PostOpen" reaches the handler declared as
// ue_postopen. Every place that looks a name up goes through these, so the
// rule is written once.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

// The key a name is filed under: its letters upper-cased (ASCII), nothing
// else changed. Blanks are part of the name.
std::string name_key(std::string_view name);

// Equality of two names without regard to case.
bool same_name(std::string_view a, std::string_view b);

// True when `text` begins with `prefix`, without regard to case.
bool starts_with_name(std::string_view text, std::string_view prefix);

// Whether a name may be pasted unquoted into a statement's text as a table
// or column name: an unquoted Oracle identifier, ASCII, a letter, then
// letters, digits, '_' or '$', at most 30 characters. Oracle also takes '#',
// but the engines underneath do not read it as part of a name (on the
// server `x#1` is x XOR 1, on the file a syntax error). Every place that
// pastes a name checks it with this.
bool plain_sql_name(std::string_view name);

// Values filed by name, found without regard to case. The name as first
// given is kept for messages and listings; names() lists them in order of
// their keys.
template <class T>
class NameMap {
  public:
    struct Entry {
        std::string name;  // as first given
        T value;
    };

    // Files `value` under `name`, replacing a value filed under the same name
    // (the first spelling is kept). Returns the stored value.
    T& set(std::string_view name, T value) {
        auto [it, fresh] = map_.try_emplace(name_key(name), Entry{std::string(name), T{}});
        it->second.value = std::move(value);
        return it->second.value;
    }
    // The value filed under the name, or null.
    T* find(std::string_view name) {
        auto it = map_.find(name_key(name));
        return it == map_.end() ? nullptr : &it->second.value;
    }
    const T* find(std::string_view name) const {
        auto it = map_.find(name_key(name));
        return it == map_.end() ? nullptr : &it->second.value;
    }
    // The entry (name as given and value), or null.
    const Entry* entry(std::string_view name) const {
        auto it = map_.find(name_key(name));
        return it == map_.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view name) const { return map_.count(name_key(name)) > 0; }
    // Removes the name; true when it was filed.
    bool erase(std::string_view name) { return map_.erase(name_key(name)) > 0; }
    void clear() { map_.clear(); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    std::vector<std::string> names() const {
        std::vector<std::string> r;
        r.reserve(map_.size());
        for (const auto& [k, e] : map_) r.push_back(e.name);
        return r;
    }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }

  private:
    std::map<std::string, Entry, std::less<>> map_;
};

}  // namespace rt
