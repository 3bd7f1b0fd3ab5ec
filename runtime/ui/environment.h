#pragma once
// The environment query, layout units, processor time and a wall clock.
//
// Layout units: one fixed factor per axis, so that 2926 x 1917 units are
// 640 x 480 pixels.

#include <cstdint>

namespace rt {

struct Environment {
    int16_t ScreenWidth = 0;   // pixels
    int16_t ScreenHeight = 0;  // pixels
    int16_t NumberOfColors = 0;
};
// Fills env from the primary screen (or the size set by set_screen_size);
// 1 success, -1 failure.
int GetEnvironment(Environment& env);
// Overrides the screen size that GetEnvironment reports (tests, scenarios).
void set_screen_size(int width, int height);
void clear_screen_size();

enum ConvertType { XPixelsToUnits, YPixelsToUnits, XUnitsToPixels, YUnitsToPixels };
// Rounds to the nearest whole unit or pixel.
int PixelsToUnits(int pixels, ConvertType type);
int UnitsToPixels(int units, ConvertType type);

// Processor time used by the program, in milliseconds.
long CPU();
// Milliseconds of a steady wall clock (from an arbitrary start): the time a
// piece of work takes, including what a database server does for it, which
// the program's processor time leaves out.
long WallClock();

}  // namespace rt
