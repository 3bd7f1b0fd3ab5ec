#include "core/centring.h"

namespace telvane {

bool screen_allows_centring(std::optional<int16_t> screen_height_px) {
    return screen_height_px && *screen_height_px > kMinCentringScreenHeight;
}

int16_t centred_coordinate(int16_t screen_units, int16_t extent_units) {
    const double half = (static_cast<int32_t>(screen_units) - extent_units) * 0.5;
    // The conversion to an integer truncates toward zero (-50.5 -> -50); the
    // store into 16 bits wraps as the platform's integer does.
    return static_cast<int16_t>(static_cast<int32_t>(half));
}

}  // namespace telvane
