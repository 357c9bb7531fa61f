#pragma once
// Where the window opens: as large as the screen allows for the portrait layout, or where the
// player left it. Plain functions over display bounds (window coordinates, y down).
#include <optional>
#include <vector>

namespace zintu::engine {
class Prefs;
}

namespace zintu::render {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

// Room kept above the drawing area for the window manager's title bar: a window's size and
// place are those of its drawing area, and the frame goes around it.
inline constexpr int kTitleBarAllowance = 40;
inline constexpr int kMinWindowWidth = 150;
inline constexpr int kMinWindowHeight = 200;

// The largest drawing area of the layout's aspect inside a display's usable bounds (the screen
// less task bars), centred in it, with the title bar's room above.
WindowRect fittedWindow(const WindowRect& usable, int titleBar = kTitleBarAllowance);

// The saved placement when it still fits a display it mostly lies on; else the fitted window on
// that display (or on the first one when it lies on none). No display: the default size.
WindowRect chooseWindowPlacement(const std::optional<WindowRect>& saved,
                                 const std::vector<WindowRect>& usableDisplays,
                                 int titleBar = kTitleBarAllowance);

// The place the window was left in, from the profile's preferences (none saved: nullopt).
std::optional<WindowRect> loadWindowPlacement(engine::Prefs& prefs);
void saveWindowPlacement(engine::Prefs& prefs, const WindowRect& place);

}  // namespace zintu::render
