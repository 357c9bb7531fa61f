#pragma once
// Where the 750 x 1334 reference layout sits in a window, and the conversions between window
// pixels (y down) and layout units (y up).
#include <algorithm>
#include <cmath>

#include "platform/engine/Math.h"

namespace zintu::render {

inline constexpr int kLayoutWidth = 750;
inline constexpr int kLayoutHeight = 1334;
// The window's default drawing area, in window coordinates.
inline constexpr int kDefaultWindowWidth = 375;
inline constexpr int kDefaultWindowHeight = 667;

struct Viewport {
    // The layout's rectangle in output pixels, and pixels per layout unit.
    float x = 0, y = 0, w = kLayoutWidth, h = kLayoutHeight;
    float scale = 1;

    // Layout units (y up) -> output pixels (y down).
    engine::Vec2 toPixels(engine::Vec2 u) const {
        return {x + u.x * scale, y + (kLayoutHeight - u.y) * scale};
    }
    // Output pixels -> layout units.
    engine::Vec2 toLayout(float px, float py) const {
        return {(px - x) / scale, kLayoutHeight - (py - y) / scale};
    }
    bool containsPixel(float px, float py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// The largest centred rectangle of the layout's aspect inside an output of outW x outH pixels.
inline Viewport letterbox(int outW, int outH) {
    Viewport v;
    if (outW <= 0 || outH <= 0) {
        v.w = v.h = 0;
        v.scale = 0;
        return v;
    }
    float s = std::min(float(outW) / kLayoutWidth, float(outH) / kLayoutHeight);
    v.scale = s;
    v.w = kLayoutWidth * s;
    v.h = kLayoutHeight * s;
    v.x = std::floor((outW - v.w) / 2);
    v.y = std::floor((outH - v.h) / 2);
    return v;
}

}  // namespace zintu::render
