/*
 * Runs a SceneRenderer against a surface in memory through SDL's software renderer. Construction
 * goes surface, renderer, scene, each made only if the one before it exists, so draw() needs to
 * test the scene alone. The result is read with pixel() or written out with savePng().
 */
#include "platform/render/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

namespace zintu::render {

Offscreen::Offscreen(Graphics& graphics, int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (renderer_)
        scene_ = std::make_unique<SceneRenderer>(renderer_, graphics.art, graphics.fonts);
}

Offscreen::~Offscreen() {
    // The scene's textures belong to the renderer, so the scene goes first.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

SDL_Surface* Offscreen::draw(const std::vector<engine::Node*>& roots) {
    if (!scene_) return nullptr;
    scene_->draw(roots, letterbox(surface_->w, surface_->h));
    // Presenting makes the software renderer carry out its queued drawing into the surface.
    SDL_RenderPresent(renderer_);
    return surface_;
}

unsigned Offscreen::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    SDL_RenderFlush(renderer_);
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                y * surface_->pitch);
    return row[x];
}

bool savePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    if (!surface) {
        if (error) *error = "nothing was drawn";
        return false;
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace zintu::render
