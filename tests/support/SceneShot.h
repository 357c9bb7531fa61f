#pragma once
// Pictures of a scene for people to look at: drawn off screen, checked not to be blank and kept
// next to the build under screens/<folder>/<name>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/engine/Context.h"
#include "platform/render/Offscreen.h"

namespace zintu::test {

inline void shootScene(render::Graphics& g, engine::AppContext& ctx, const std::string& folder,
                       const std::string& name) {
    render::Offscreen off(g);
    SDL_Surface* s = off.draw(ctx.scenes().roots());
    ASSERT_NE(s, nullptr);
    std::set<unsigned> colours;
    for (int y = 0; y < 1334; y += 23)
        for (int x = 0; x < 750; x += 17) colours.insert(off.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << name << " looks blank";
    const auto dir = std::filesystem::path(ZINTU_BINARY_DIR) / "screens" / folder;
    std::filesystem::create_directories(dir);
    std::string err;
    EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &err)) << err;
}

}  // namespace zintu::test
