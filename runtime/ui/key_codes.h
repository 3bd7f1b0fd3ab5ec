#pragma once
// Key codes as menus and windows take them: the virtual key plus 256 for
// Ctrl, 512 for Alt and 1024 for Shift. Letters and digits are their upper-
// case character codes.
//
//   item->Shortcut(rt::ctrl('G'));          // Ctrl+G
//   item->Shortcut(rt::shift(rt::key::F1)); // Shift+F1

namespace rt {

namespace key {
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int PageUp = 33;
constexpr int PageDown = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int F1 = 112;
constexpr int F12 = 123;  // the last one menus take
constexpr int F24 = 135;
constexpr int Ctrl = 256;
constexpr int Alt = 512;
constexpr int Shift = 1024;
// Function key n (1..12).
constexpr int F(int n) {
    return F1 + n - 1;
}
}  // namespace key

// The key without its modifiers, and the modifiers without the key.
constexpr int key_base(int code) {
    return code & 0xff;
}
constexpr int key_modifiers(int code) {
    return code & ~0xff;
}
constexpr bool is_function_key(int code) {
    return key_base(code) >= key::F1 && key_base(code) <= key::F12;
}

// A letter or digit's key code, letters taken in upper case.
constexpr int key_of(char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
// A key with a modifier: ctrl('G'), alt('V'), shift(key::F1); combine as
// ctrl(shift('S')).
constexpr int ctrl(char c) {
    return key::Ctrl + key_of(c);
}
constexpr int ctrl(int code) {
    return key::Ctrl + code;
}
constexpr int alt(char c) {
    return key::Alt + key_of(c);
}
constexpr int alt(int code) {
    return key::Alt + code;
}
constexpr int shift(char c) {
    return key::Shift + key_of(c);
}
constexpr int shift(int code) {
    return key::Shift + code;
}

static_assert(ctrl('G') == 327 && alt('v') == 598 && shift(key::F1) == 1136);

}  // namespace rt
