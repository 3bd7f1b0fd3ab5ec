/*
 * Folds ASCII letters byte by byte through one helper, so filed keys and direct comparisons agree
 * whatever the locale.
 */
#include "runtime/base/names.h"

namespace rt {

namespace {
char up(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string name_key(std::string_view name) {
    std::string r(name);
    for (char& c : r) c = up(c);
    return r;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

bool starts_with_name(std::string_view text, std::string_view prefix) {
    // An empty prefix matches every text, even an empty one.
    return text.size() >= prefix.size() && same_name(text.substr(0, prefix.size()), prefix);
}

bool plain_sql_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The empty test must come first: name[0] on an empty view is undefined. A 30-character name
    // passes, 31 fails.
    if (name.empty() || name.size() > 30 || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
    return true;
}

}  // namespace rt
