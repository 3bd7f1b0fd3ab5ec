#pragma once
// The registry's hold on a window it makes: the class name it was opened as.

#include <string>

namespace rt {
class Window;
}

namespace rt::detail {

void set_window_class(Window& w, const std::string& cls);

}  // namespace rt::detail
