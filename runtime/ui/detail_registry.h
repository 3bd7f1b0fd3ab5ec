/*
 * Declares how a window is given its class name.
 */
#pragma once
#include <string>

namespace rt {
class Window;
namespace detail {
void set_window_class(Window& w, const std::string& cls);
}
}  // namespace rt
