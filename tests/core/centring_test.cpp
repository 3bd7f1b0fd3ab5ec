#include "core/centring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using telvane::centred_coordinate;
using telvane::screen_allows_centring;

TEST(CoreCentring, OnlyScreensTallerThan480PixelsCentre) {
    EXPECT_FALSE(screen_allows_centring(std::nullopt));
    EXPECT_FALSE(screen_allows_centring(int16_t{0}));
    EXPECT_FALSE(screen_allows_centring(int16_t{-600}));
    EXPECT_FALSE(screen_allows_centring(int16_t{480}));
    EXPECT_TRUE(screen_allows_centring(int16_t{481}));
}

TEST(CoreCentring, CoordinateTruncatesTowardZeroWithoutClamping) {
    struct Case {
        int16_t screen, extent, expected;
    };
    const Case cases[] = {
        {1000, 899, 50},      // 101 narrower: 50.5 -> 50
        {1000, 1101, -50},    // 101 wider: -50.5 -> -50, not -51
        {1917, 1917, 0},      // as high as the screen
        {1000, 3000, -1000},  // larger than the screen: partly off screen
        {4000, 0, 2000},
        // The difference is formed beyond 16 bits before halving.
        {32767, -32768, 32767},
        {-32768, 32767, -32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen) + " - " + std::to_string(c.extent));
        EXPECT_EQ(centred_coordinate(c.screen, c.extent), c.expected);
    }
}
