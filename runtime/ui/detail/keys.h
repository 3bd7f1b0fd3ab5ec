#pragma once
// Key codes (runtime/ui/key_codes.h) from Qt's key events, and access keys.

#include <string>

class QKeyEvent;

namespace rt::detail {
int key_code_from_qt(const QKeyEvent* e);
// The upper-cased access key of a text ("&Move" -> 'M'), 0 when none.
int mnemonic_of(const std::string& text);
}  // namespace rt::detail
