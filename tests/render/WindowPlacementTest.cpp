// Where the window opens: as large as the screen allows for the portrait layout, or where the
// player of that profile left it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/render/WindowPlacement.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using render::WindowRect;

// Comparing text lets a failed check print both rectangles readably, for example "675,67
// 570x1013".
std::string show(const WindowRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

// The expected values follow from the bounds. With the panel at the top, 40 px go to the title
// bar, so y is 27 + 40 = 67 and the height 1053 - 40 = 1013. The width is 1013 * 750 / 1334,
// rounded to 570, and x is (1920 - 570) / 2 = 675. On the narrow screen the width of 500 sets the
// height to 889 instead.
TEST(WindowPlacementTest, FillsTheUsableHeightAtTheLayoutsAspect) {
    struct Case {
        const char* what;
        WindowRect usable, expected;
    } cases[] = {
        {"full HD, panel at the top", {0, 27, 1920, 1053}, {675, 67, 570, 1013}},
        {"full HD without panels", {0, 0, 1920, 1080}, {667, 40, 585, 1040}},
        {"laptop with a task bar", {0, 0, 1366, 728}, {489, 40, 387, 688}},
        {"second screen to the right", {1920, 0, 2560, 1400}, {2817, 40, 765, 1360}},
        {"portrait screen", {0, 0, 1080, 1920}, {11, 40, 1057, 1880}},
        {"narrow and tall: the width limits", {0, 0, 500, 2000}, {0, 575, 500, 889}},
        {"smaller than the smallest window", {0, 0, 200, 150}, {25, 0, 150, 200}},
        {"no bounds known", {0, 0, 0, 0}, {0, 0, 375, 667}},
    };
    for (const Case& c : cases) {
        const WindowRect got = render::fittedWindow(c.usable);
        EXPECT_EQ(show(got), show(c.expected)) << c.what;
        // Leaves out the cases the checks below don't describe: no bounds, a window as wide as its
        // bounds, and one held at the minimum height, where 150x200 no longer has the layout's
        // aspect.
        if (c.usable.w > 0 && got.w < c.usable.w && got.h > render::kMinWindowHeight) {
            // The aspect holds to the pixel, and the window lies inside the usable bounds.
            EXPECT_NEAR(double(got.w) / got.h, 750.0 / 1334.0, 1.0 / got.h) << c.what;
            // The rectangle excludes the title bar, so the allowance is taken off y to get the top
            // of the whole window: 67 - 40 = 27 in the first case.
            EXPECT_GE(got.y - render::kTitleBarAllowance, c.usable.y) << c.what;
            EXPECT_LE(got.y + got.h, c.usable.y + c.usable.h) << c.what;
        }
    }
}

TEST(WindowPlacementTest, KeepsTheSavedPlaceWhileItStillShows) {
    const std::vector<WindowRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    // Expected values come from fittedWindow itself, so this test is about which rectangle is
    // chosen; the test above covers its geometry.
    const WindowRect fittedFirst = render::fittedWindow(two[0]);
    // Some overlap isn't enough to keep a place: the window at 1800,900 shows just 120x180 of its
    // 500x900 and is fitted anew. The one at 1950,0 is 1100 high on a 1024 high screen and is
    // refitted to that second screen, not to the first. With no displays known, a saved place is
    // returned unchanged.
    struct Case {
        const char* what;
        std::optional<WindowRect> saved;
        std::vector<WindowRect> displays;
        WindowRect expected;
    } cases[] = {
        {"nothing saved", std::nullopt, two, fittedFirst},
        {"on the first screen", WindowRect{100, 100, 400, 700}, two, {100, 100, 400, 700}},
        {"on the second screen", WindowRect{2000, 50, 500, 900}, two, {2000, 50, 500, 900}},
        {"across both screens", WindowRect{1700, 100, 500, 900}, two, {1700, 100, 500, 900}},
        {"on a screen that is gone", WindowRect{4000, 100, 500, 900}, two, fittedFirst},
        {"mostly off the only screen", WindowRect{1800, 900, 500, 900}, {two[0]}, fittedFirst},
        {"taller than its screen now", WindowRect{1950, 0, 600, 1100}, two,
         render::fittedWindow(two[1])},
        {"too small to use", WindowRect{100, 100, 100, 100}, two, fittedFirst},
        {"no screens known", WindowRect{100, 100, 400, 700}, {}, {100, 100, 400, 700}},
        {"no screens, nothing saved", std::nullopt, {}, {0, 0, 375, 667}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(render::chooseWindowPlacement(c.saved, c.displays)), show(c.expected))
            << c.what;
}

TEST(WindowPlacementTest, EachProfileReopensWhereItsPlayerLeftIt) {
    // Shared by the three harnesses below and declared first so that it outlives them. Each
    // harness is closed by its block before the next opens the same directory, so the second alice
    // run depends on what the first one stored.
    TempDir data;
    const std::vector<WindowRect> screen = {{0, 0, 1920, 1080}};
    // Lies wholly on the 1920x1080 screen, so it is kept, and differs from the fitted 667,40
    // 585x1040, so the two outcomes can't be confused.
    const WindowRect alicePlace{300, 120, 450, 800};
    {
        Harness alice({.profile = "alice", .dataDir = data.path()});
        EXPECT_EQ(render::loadWindowPlacement(alice.ctx().prefs()), std::nullopt);
        render::saveWindowPlacement(alice.ctx().prefs(), alicePlace);
    }
    {
        // A new run of the same profile opens where the last one closed.
        Harness alice({.profile = "alice", .dataDir = data.path()});
        EXPECT_EQ(show(render::chooseWindowPlacement(
                      render::loadWindowPlacement(alice.ctx().prefs()), screen)),
                  show(alicePlace));
    }
    {
        // Another profile on the same machine keeps its own (here: none, so the fitted one).
        Harness bob({.profile = "bob", .dataDir = data.path()});
        EXPECT_EQ(show(render::chooseWindowPlacement(render::loadWindowPlacement(bob.ctx().prefs()),
                                                     screen)),
                  show(render::fittedWindow(screen[0])));
    }
}

}  // namespace
}  // namespace zintu::test
