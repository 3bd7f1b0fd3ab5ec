#pragma once
// Global string functions of the telvane library, also registered by name so
// that any library can call them through the runtime.

#include <optional>

#include "runtime/base/text.h"

namespace telvane {

// Takes the next token off the front of `source`: the text before the first
// occurrence of `separator`, and `source` keeps what follows it. Without a
// separator in `source` the whole text is the token and `source` becomes
// empty. The cut is one character past the token, so with a separator longer
// than one character its tail stays at the front of `source`. A null source
// or separator gives a null token and leaves `source` null.
rt::NString f_get_token(rt::NString& source, const rt::NString& separator);

// `as_source` without any occurrence of `as_char`. A null character leaves
// the text unchanged; a null text gives null.
rt::NString f_remove_char(const rt::NString& as_source, std::optional<char> as_char);

}  // namespace telvane
