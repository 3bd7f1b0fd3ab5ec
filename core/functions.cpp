// The global functions of the telvane library, as other libraries call them
// by name.
#include <cstdint>
#include <optional>
#include <string>

#include "core/application.h"
#include "core/centring.h"
#include "core/frame_menu.h"
#include "core/strings.h"
#include "runtime/base/error.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane {

namespace {

rt::NString to_nstring(const rt::Value& v) {
    if (v.is_null()) return std::nullopt;
    return v.to_string();
}

rt::Value to_value(const rt::NString& s) {
    return s ? rt::Value(*s) : rt::Value();
}

const rt::Arg& arg(rt::Args& args, std::size_t i) {
    static const rt::Arg missing;
    return i < args.size() ? args[i] : missing;
}

// f_center_screen(window): moves the window to the middle of the screen on
// screens taller than 480 pixels; Y is set before X.
rt::Value center_screen(rt::Args& args) {
    rt::Window* win = rt::must(arg(args, 0).object_as<rt::Window>(), "win_name");
    rt::Environment env;
    rt::GetEnvironment(env);  // a failed query leaves a height that does not centre
    const int16_t height_px = env.ScreenHeight;
    const int16_t width_px = env.ScreenWidth;
    if (!screen_allows_centring(height_px)) return rt::Value();
    const auto height_units =
        static_cast<int16_t>(rt::PixelsToUnits(height_px, rt::YPixelsToUnits));
    const auto width_units = static_cast<int16_t>(rt::PixelsToUnits(width_px, rt::XPixelsToUnits));
    win->Y(centred_coordinate(height_units, win->Height()));
    win->X(centred_coordinate(width_units, win->Width()));
    return rt::Value();
}

// f_get_token(ref source, separator) -> token
rt::Value get_token(rt::Args& args) {
    rt::NString source = to_nstring(arg(args, 0).value());
    const rt::NString token = f_get_token(source, to_nstring(arg(args, 1).value()));
    if (!args.empty()) args[0].set(to_value(source));
    return to_value(token);
}

// f_remove_char(as_source, as_char) -> text
rt::Value remove_char(rt::Args& args) {
    const rt::Value ch = arg(args, 1).value();
    std::optional<char> c;
    if (!ch.is_null()) {
        const std::string t = ch.to_string();
        c = t.empty() ? '\0' : t.front();
    }
    return to_value(f_remove_char(to_nstring(arg(args, 0).value()), c));
}

}  // namespace

void register_core() {
    rt::register_application("vorn2000_telvane",
                             [] { return std::make_unique<vorn2000_telvane>(); });
    rt::register_menu<m_rerarozi>("m_rerarozi");
    rt::register_function("f_center_screen", center_screen);
    rt::register_function("f_get_token", get_token);
    rt::register_function("f_remove_char", remove_char);
    // The string globals are known by name as soon as the library is loaded.
    for (const char* name : kStringGlobals)
        if (!rt::globals().has(name)) rt::globals().set(name, std::string());
}

}  // namespace telvane
