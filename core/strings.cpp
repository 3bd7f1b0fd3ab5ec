/*
 * Cuts tokens off the front of a text and drops single characters from it, keeping null apart from
 * empty text.
 */
#include "core/strings.h"

#include <string>

namespace telvane {

rt::NString f_get_token(rt::NString& source, const rt::NString& separator) {
    if (!source || !separator) {
        // A null operand makes every text derived from it null.
        source.reset();
        return std::nullopt;
    }
    const long p = rt::Pos(*source, *separator);
    if (p == 0) {
        std::string token = std::move(*source);
        // A moved-from string has no specified content, so it is emptied explicitly.
        source = std::string();
        return token;
    }
    // Positions count from 1: for "ab,cd" p is 3, so the token is the first 2 characters and the
    // rest starts at 4.
    std::string token = rt::Left(*source, p - 1);
    source = rt::Mid(*source, p + 1);
    return token;
}

rt::NString f_remove_char(const rt::NString& as_source, std::optional<char> as_char) {
    if (!as_source) return std::nullopt;
    if (!as_char) return as_source;
    std::string out;
    out.reserve(as_source->size());
    for (char c : *as_source)
        if (c != *as_char) out.push_back(c);
    return out;
}

}  // namespace telvane
