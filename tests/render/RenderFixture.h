#pragma once
// Shared pieces of the drawing tests: the pictures (made once per test program) and pixel probes.
#include <SDL.h>

#include <cstdint>

#include "platform/render/Offscreen.h"
#include "support/EngineHarness.h"

namespace zintu::test {

inline render::Graphics& sharedGraphics() {
    static render::Graphics g;
    return g;
}

struct Px {
    int r, g, b, a;
};
inline Px unpack(std::uint32_t v) {
    return {int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff), int(v >> 24)};
}
inline bool isRed(Px p) {
    return p.r > 200 && p.g < 60 && p.b < 60;
}

// A node placed by its bottom-left corner in layout units (y up), sized w x h.
inline engine::Node* placed(engine::Node* parent, const std::string& name, float x, float y,
                            float w, float h) {
    engine::Node* n = parent->addChild(name);
    n->setAnchors({0, 0}, {0, 0});
    n->setPivot({0, 0});
    n->setAnchoredPosition({x, y});
    n->setSizeDelta({w, h});
    return n;
}

// Layout point -> pixel of the full-size 750 x 1334 offscreen target.
inline std::uint32_t pixelAt(render::Offscreen& off, float x, float y) {
    return off.pixel(int(x), int(render::kLayoutHeight - y));
}

}  // namespace zintu::test
