/*
 * Chooses the rectangle the window opens in and keeps the last one in the preferences.
 * chooseWindowPlacement() accepts what loadWindowPlacement() returned if it still suits the
 * current displays, and otherwise has fittedWindow() compute a fresh one.
 */
#include "platform/render/WindowPlacement.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Prefs.h"
#include "platform/render/Letterbox.h"

namespace zintu::render {

WindowRect fittedWindow(const WindowRect& usable, int titleBar) {
    if (usable.w <= 0 || usable.h <= 0)
        return {usable.x, usable.y, kDefaultWindowWidth, kDefaultWindowHeight};
    // Capped at a quarter of the height, so a very low screen keeps room for the drawing: 100 high
    // allows 25, not 40.
    titleBar = std::clamp(titleBar, 0, usable.h / 4);
    const int availW = usable.w, availH = usable.h - titleBar;
    // Takes the full height first and derives the width; only if that is too wide does the width
    // decide instead.
    int h = availH;
    int w = int(std::lround(double(h) * kLayoutWidth / kLayoutHeight));
    if (w > availW) {
        w = availW;
        h = std::min(availH, int(std::lround(double(w) * kLayoutHeight / kLayoutWidth)));
    }
    w = std::max(w, kMinWindowWidth);
    h = std::max(h, kMinWindowHeight);
    // A screen smaller than the smallest window gets it at its top-left corner.
    return {usable.x + std::max(0, (availW - w) / 2),
            usable.y + std::max(0, titleBar + (availH - h) / 2), w, h};
}

namespace {
// Shared area of two rectangles; ones that merely touch share 0. The product is 64-bit.
long long overlap(const WindowRect& a, const WindowRect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

WindowRect chooseWindowPlacement(const std::optional<WindowRect>& saved,
                                 const std::vector<WindowRect>& usableDisplays, int titleBar) {
    if (usableDisplays.empty()) {
        if (saved && saved->w >= kMinWindowWidth && saved->h >= kMinWindowHeight) return *saved;
        return {0, 0, kDefaultWindowWidth, kDefaultWindowHeight};
    }
    if (!saved || saved->w < kMinWindowWidth || saved->h < kMinWindowHeight)
        return fittedWindow(usableDisplays.front(), titleBar);
    const WindowRect* best = nullptr;
    long long bestArea = 0;
    // A display must beat the best so far, so ties go to the earlier one, and best stays null when
    // none overlaps.
    for (const WindowRect& d : usableDisplays)
        if (long long a = overlap(*saved, d); a > bestArea) best = &d, bestArea = a;
    // Left on a display that is gone (or almost off every screen): start afresh.
    if (!best || bestArea * 2 < (long long)saved->w * saved->h)
        return fittedWindow(usableDisplays.front(), titleBar);
    // Grown past a smaller screen than the one it was saved on: fit it to this one.
    if (saved->w > best->w || saved->h > best->h) return fittedWindow(*best, titleBar);
    return *saved;
}

std::optional<WindowRect> loadWindowPlacement(engine::Prefs& prefs) {
    if (!prefs.hasKey("WindowWidth") || !prefs.hasKey("WindowHeight")) return std::nullopt;
    return WindowRect{prefs.getInt("WindowX"), prefs.getInt("WindowY"), prefs.getInt("WindowWidth"),
                      prefs.getInt("WindowHeight")};
}

void saveWindowPlacement(engine::Prefs& prefs, const WindowRect& place) {
    // Skips the writes when nothing changed. With nothing saved, the comparison is false and the
    // values are written.
    if (loadWindowPlacement(prefs) == place) return;
    prefs.setInt("WindowX", place.x);
    prefs.setInt("WindowY", place.y);
    prefs.setInt("WindowWidth", place.w);
    prefs.setInt("WindowHeight", place.h);
}

}  // namespace zintu::render
