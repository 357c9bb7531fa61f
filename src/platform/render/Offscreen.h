#pragma once
// Drawing without a window: the software renderer into a 750 x 1334 surface, for screenshots
// and tests.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Art.h"
#include "platform/render/Fonts.h"
#include "platform/render/SceneRenderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace zintu::engine {
class Node;
}

namespace zintu::render {

// Fonts and the drawn pictures: made once, shared by every renderer of the run.
struct Graphics {
    Fonts fonts;
    ArtBook art{fonts};
};

class Offscreen {
  public:
    explicit Offscreen(Graphics& graphics, int width = kLayoutWidth, int height = kLayoutHeight);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // Draws the roots letterboxed into the surface; returns it (owned here, valid until the next
    // draw).
    SDL_Surface* draw(const std::vector<engine::Node*>& roots);
    SDL_Surface* surface() const { return surface_; }
    SceneRenderer& renderer() { return *scene_; }

    // One pixel as 0xAARRGGBB.
    unsigned pixel(int x, int y) const;

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
};

// Writes a surface as PNG; false (with a reason) when it cannot.
bool savePng(SDL_Surface* surface, const std::string& path, std::string* error = nullptr);

}  // namespace zintu::render
