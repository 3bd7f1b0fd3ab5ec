/*
 * Calls the core's global functions by name through rt::call_function and checks their results and
 * the arguments they change. For f_center_screen a case sets a screen size, opens a plain window
 * at a known place and reads where the function leaves it. Screen sizes are given in pixels but
 * window sizes in units, so the screen is converted before an expected position is worked out.
 */
#include <string>

#include "fixtures.h"
#include "runtime/base/error.h"
#include "runtime/ui/environment.h"

using core_test::CoreFixture;

namespace {

class Plain : public rt::Window {};

struct Placed {
    int x, y;
};

// Needs w_plain registered. The window starts at (7, 9), so getting that back means the function
// left it alone.
Placed centre(int screen_w, int screen_h, int win_w, int win_h) {
    rt::set_screen_size(screen_w, screen_h);
    rt::Window* w = rt::Open("w_plain");
    EXPECT_NE(w, nullptr);
    w->Move(7, 9);
    w->Resize(win_w, win_h);
    rt::call_function("f_center_screen", {rt::Arg(w)});
    const Placed p{w->X(), w->Y()};
    rt::Close(w);
    return p;
}

int units_x(int px) {
    return rt::PixelsToUnits(px, rt::XPixelsToUnits);
}
int units_y(int px) {
    return rt::PixelsToUnits(px, rt::YPixelsToUnits);
}

}  // namespace

TEST_F(CoreFixture, CenterScreenOnlyOnScreensTallerThan480Pixels) {
    rt::register_window<Plain>("w_plain");
    const Placed kept = centre(1280, 480, 1000, 800);
    EXPECT_EQ(kept.x, 7);
    EXPECT_EQ(kept.y, 9);
    const Placed moved = centre(1280, 481, 1000, 800);
    EXPECT_EQ(moved.x, (units_x(1280) - 1000) / 2);
    EXPECT_EQ(moved.y, (units_y(481) - 800) / 2);
}

TEST_F(CoreFixture, CenterScreenTruncatesTowardZeroAndDoesNotClamp) {
    rt::register_window<Plain>("w_plain");
    // Window sizes derive from the converted screen size, so the differences are exact whatever
    // the unit ratio: sw - (sw + 101) is -101, halved to -50.
    const int sw = units_x(1024), sh = units_y(768);
    struct Case {
        int w, h, x, y;
    } cases[] = {
        {sw - 101, sh, 50, 0},               // 101 narrower; as high as the screen
        {sw + 101, sh - 1, -50, 0},          // 101 wider: -50, not -51
        {sw + 2000, sh + 600, -1000, -300},  // larger than the screen: partly off it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Placed p = centre(1024, 768, c.w, c.h);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(CoreFixture, CenterScreenOnANullWindowIsARuntimeError) {
    try {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(nullptr))});
        // Reached only when the call returns without throwing.
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.kind(), rt::ErrorKind::NullObjectReference);
    }
}

TEST_F(CoreFixture, StringFunctionsAreCalledByNameWithReferences) {
    rt::Value source("a,b");
    // The reference lets the function write back: it returns the text before the separator and
    // leaves the rest in source.
    const rt::Value token = rt::call_function("f_get_token", {rt::Arg::ref(source), rt::Arg(",")});
    EXPECT_EQ(token.to_string(), "a");
    EXPECT_EQ(source.to_string(), "b");
    rt::Value null_source;
    EXPECT_TRUE(
        rt::call_function("f_get_token", {rt::Arg::ref(null_source), rt::Arg(",")}).is_null());
    EXPECT_TRUE(null_source.is_null());
    EXPECT_EQ(rt::call_function("f_remove_char", {rt::Arg("a-b--c"), rt::Arg("-")}).to_string(),
              "abc");
    // A null character to remove leaves the text as it is, while a null text gives null.
    EXPECT_EQ(
        rt::call_function("f_remove_char", {rt::Arg("a-b"), rt::Arg(rt::Value())}).to_string(),
        "a-b");
    EXPECT_TRUE(rt::call_function("f_remove_char", {rt::Arg(rt::Value()), rt::Arg("-")}).is_null());
}
