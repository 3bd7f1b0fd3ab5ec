#pragma once
// The arithmetic of f_center_screen, apart from any window so that its
// 16-bit rules can be checked on their own.

#include <cstdint>
#include <optional>

namespace telvane {

// Windows are centred only on screens taller than this many pixels; on a
// smaller (or unknown) screen they keep their designed position.
constexpr int16_t kMinCentringScreenHeight = 480;

bool screen_allows_centring(std::optional<int16_t> screen_height_px);

// The coordinate that centres an extent on a screen span, both in layout
// units: (screen - extent) * 0.5 formed without 16-bit overflow, truncated
// toward zero and stored as a 16-bit integer. Not clamped: a window larger
// than the screen gets a negative coordinate.
int16_t centred_coordinate(int16_t screen_units, int16_t extent_units);

}  // namespace telvane
