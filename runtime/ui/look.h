#pragma once
// Visual properties the runtime draws for windows and controls: colours,
// borders and text alignment. Windows set these, never the toolkit's own.

#include <cstdint>

namespace rt {

// A colour as 0xRRGGBB; kDefaultColor leaves the look's own colour.
using Color = std::uint32_t;
constexpr Color kDefaultColor = 0xFFFFFFFFu;
constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>((r << 16) | (g << 8) | b);
}
// The grey of the dialogs the layouts were drawn on.
constexpr Color kButtonFace = rgb(192, 192, 192);
constexpr Color kBlack = rgb(0, 0, 0);

enum class BorderStyle { None, Box, ShadowBox, Raised, Lowered };

enum class Alignment { Left, Center, Right };

}  // namespace rt
