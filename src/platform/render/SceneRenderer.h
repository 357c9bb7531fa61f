#pragma once
// Draws the engine's scene trees with an SDL_Renderer: back to front, parents before children,
// later siblings on top. Images (plain, nine-sliced, filled), texts with colour tags, tints,
// CanvasGroup alpha, scale, rotation and masks.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Letterbox.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;

namespace zintu::engine {
class Node;
class Image;
class Text;
class InputField;
class SpriteCatalog;
}  // namespace zintu::engine

namespace zintu::render {

class ArtBook;
class Fonts;
class TextRunCache;

// Fills the engine's sprite catalogue with every picture name and its native size.
void registerSprites(engine::SpriteCatalog& catalog);

class SceneRenderer {
  public:
    SceneRenderer(SDL_Renderer* renderer, const ArtBook& art, Fonts& fonts);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the output to the letterbox colour and draws the roots into the viewport.
    void draw(const std::vector<engine::Node*>& roots, const Viewport& viewport);

    // Counters of the last draw (for benchmarks and tests).
    struct Stats {
        int images = 0;
        int texts = 0;
        int textRenders = 0;  // texts laid out anew (not from the cache)
        int keptTexts = 0;    // laid-out texts kept for later frames
    };
    const Stats& stats() const { return stats_; }

  private:
    struct Clip;
    struct TextEntry;
    void drawNode(engine::Node& n, float alpha, const Clip& clip);
    void drawImage(engine::Node& n, engine::Image& img, float alpha, const Clip& clip);
    void drawText(engine::Node& n, engine::Text& text, float alpha);
    void drawCaret(engine::InputField& field, float alpha);
    SDL_Texture* spriteTexture(const std::string& name);
    // The drawn picture of that name, else a downloaded one from the current context's store.
    SDL_Surface* sourceSurface(const std::string& name);
    SDL_Surface* pictureSurface(const std::string& name);
    std::uint64_t pictureGeneration() const;
    bool drawTurned(const std::string& sprite, const engine::Vec2 p[4], SDL_Color c);
    SDL_Texture* maskedTexture(const std::string& sprite, int w, int h, float cx, float cy,
                               float r);
    TextEntry* layoutText(engine::Text& text, float boxW, float boxH);
    void applyClip(const Clip& clip);

    SDL_Renderer* r_;
    const ArtBook& art_;
    Fonts& fonts_;
    Viewport vp_;
    Stats stats_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, SDL_Texture*> sprites_;
    std::unordered_map<std::string, std::unique_ptr<TextEntry>> texts_;
    // Widths and pictures of text pieces: a text that changes keeps most of its pieces.
    std::unique_ptr<TextRunCache> pieces_;
    std::unordered_map<const engine::Text*, std::string> owners_;  // text -> its last picture
    struct Masked {
        SDL_Texture* tex;
        std::uint64_t used;
        int w = 0, h = 0;
    };
    std::unordered_map<std::string, Masked> masked_;
    std::unordered_map<std::string, Masked> turned_;
    bool software_ = false;
    std::unordered_set<SDL_Texture*> opaque_;
    SDL_Texture* white_ = nullptr;
    std::unordered_map<std::string, SDL_Surface*> pictures_;
    std::uint64_t seenGeneration_ = 0;
    std::unordered_set<std::string> warned_;
};

}  // namespace zintu::render
