#pragma once
// Key codes (virtual key + 256 Ctrl + 512 Alt + 1024 Shift) from Qt events.

#include <string>

class QKeyEvent;

namespace rt {
int key_code_from_qt(const QKeyEvent* e);
// The upper-cased access key of a text ("&Move" -> 'M'), 0 when none.
int mnemonic_of(const std::string& text);
}  // namespace rt
