/*
 * Reports the screen size, converts between pixels and layout units, and reads two clocks in
 * milliseconds. A size given to set_screen_size is kept in file-wide state, and GetEnvironment
 * returns it without asking Qt until clear_screen_size drops the override. Otherwise the size
 * comes from the primary screen, which needs a running QGuiApplication. The conversions share one
 * factor per axis and keep no state.
 */
#include "runtime/ui/environment.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <ctime>

namespace rt {

namespace {
bool g_override = false;
int g_width = 0, g_height = 0;

// 2926 x 1917 units are 640 x 480 pixels.
constexpr double kUnitsPerPixelX = 2926.0 / 640.0;
constexpr double kUnitsPerPixelY = 1917.0 / 480.0;
}  // namespace

int GetEnvironment(Environment& env) {
    if (g_override) {
        env.ScreenWidth = static_cast<int16_t>(g_width);
        env.ScreenHeight = static_cast<int16_t>(g_height);
        env.NumberOfColors = 256;
        return 1;
    }
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    // Without a GUI application or a screen, env is left as it was.
    if (!s) return -1;
    QSize size = s->size();
    env.ScreenWidth = static_cast<int16_t>(size.width());
    env.ScreenHeight = static_cast<int16_t>(size.height());
    env.NumberOfColors = 256;
    return 1;
}

void set_screen_size(int width, int height) {
    g_override = true;
    g_width = width;
    g_height = height;
}

void clear_screen_size() {
    g_override = false;
}

// 100 pixels across are 457.19 units, so 457; down they are 399.375, so 399. A type of the other
// direction gives -1.
int PixelsToUnits(int pixels, ConvertType type) {
    switch (type) {
        case XPixelsToUnits:
            return static_cast<int>(std::lround(pixels * kUnitsPerPixelX));
        case YPixelsToUnits:
            return static_cast<int>(std::lround(pixels * kUnitsPerPixelY));
        default:
            return -1;
    }
}

int UnitsToPixels(int units, ConvertType type) {
    switch (type) {
        case XUnitsToPixels:
            return static_cast<int>(std::lround(units / kUnitsPerPixelX));
        case YUnitsToPixels:
            return static_cast<int>(std::lround(units / kUnitsPerPixelY));
        default:
            return -1;
    }
}

long CPU() {
    return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

long WallClock() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace rt
