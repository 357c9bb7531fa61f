/*
 * Paints a tree of nodes into an SDL renderer, once per draw() call. draw() stores the viewport,
 * steps the frame number and walks the roots through drawNode(), which passes alpha and clip down
 * and sends images, texts and the caret to their own methods. Those work out corners in layout
 * units, convert them to pixels and copy cached textures. The text, mask and turn caches stamp
 * what they use with the frame number, and the end of draw() drops what has gone unused. The SDL
 * renderer, the art book and the fonts are borrowed and must outlive this object.
 */
#include "platform/render/SceneRenderer.h"

#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/engine/Context.h"
#include "platform/engine/Node.h"
#include "platform/engine/Pictures.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Art.h"
#include "platform/render/Fonts.h"

namespace zintu::render {

using engine::Affine2D;
using engine::clamp01;
using engine::Color;
using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint64_t kKeepFrames = 300;  // cached texts and masked pictures unused this long go
constexpr std::size_t kMaxTexts = 512;

// Tells spriteTexture() whether a picture can be copied without blending. Only ARGB8888 is
// examined; another format gets a no, which costs speed but not looks. Downloaded pictures are
// held as RGBA32 and so stay blended.
bool fullyOpaque(SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    SDL_LockSurface(s);
    bool all = true;
    for (int y = 0; y < s->h && all; ++y) {
        auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                all = false;
                break;
            }
    }
    SDL_UnlockSurface(s);
    return all;
}

Uint8 to8(float v) {
    return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255));
}

// Rotation and scale of a 2D map (no skew assumed; a skew draws as its nearest rotation+scale).
struct Decomposed {
    float sx, sy, angle;  // angle in radians, counter-clockwise in layout space
};
// sy comes from the determinant, so it keeps its sign and a mirrored map shows as a negative sy: a
// determinant of 6 with sx 2 gives 3, and -6 gives -3. A collapsed x axis returns zeros, which
// callers take as nothing to draw.
Decomposed decompose(const Affine2D& m) {
    float sx = std::hypot(m.a, m.b);
    if (sx < 1e-6f) return {0, 0, 0};
    return {sx, m.determinant() / sx, std::atan2(m.b, m.a)};
}

// Draws part of a texture onto four output points (top-left, top-right, bottom-right,
// bottom-left). Upright rectangles take the plain copy; anything turned goes through triangles,
// which the software renderer maps directly instead of rotating a copy of the picture.
bool isUpright(const Vec2 p[4]) {
    // The corners are in pixels with y down. Requiring p[1] right of p[0] and p[3] below p[0]
    // rejects mirrored and half-turned pictures, whose sides are level too but which a plain copy
    // would show the wrong way round.
    const float eps = 0.01f;
    return std::abs(p[0].y - p[1].y) < eps && std::abs(p[3].y - p[2].y) < eps &&
           std::abs(p[0].x - p[3].x) < eps && std::abs(p[1].x - p[2].x) < eps && p[1].x > p[0].x &&
           p[3].y > p[0].y;
}

// src is in texture pixels, p in output pixels. The tint travels by texture modulation on the
// upright path and by vertex colour on the other.
void drawQuad(SDL_Renderer* r, SDL_Texture* tex, float tw, float th, const SDL_FRect& src,
              const Vec2 p[4], SDL_Color c) {
    if (isUpright(p)) {
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        // The source must be in whole pixels here, and at least one is kept so that a sliver 0.3
        // wide still has something to copy.
        SDL_Rect srci{int(std::lround(src.x)), int(std::lround(src.y)),
                      std::max(1, int(std::lround(src.w))), std::max(1, int(std::lround(src.h)))};
        SDL_FRect dst{p[0].x, p[0].y, p[1].x - p[0].x, p[3].y - p[0].y};
        SDL_RenderCopyF(r, tex, &srci, &dst);
        return;
    }
    // The vertices carry the tint here, so modulation left by an earlier upright draw of the same
    // texture is put back to neutral.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const float u0 = src.x / tw, u1 = (src.x + src.w) / tw, v0 = src.y / th,
                v1 = (src.y + src.h) / th;
    SDL_Vertex v[4] = {
        {SDL_FPoint{p[0].x, p[0].y}, c, SDL_FPoint{u0, v0}},
        {SDL_FPoint{p[1].x, p[1].y}, c, SDL_FPoint{u1, v0}},
        {SDL_FPoint{p[2].x, p[2].y}, c, SDL_FPoint{u1, v1}},
        {SDL_FPoint{p[3].x, p[3].y}, c, SDL_FPoint{u0, v1}},
    };
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, tex, v, 4, idx, 6);
}

// How one run of a text is drawn. The font is borrowed from Fonts and may be null when it could
// not be opened; such a run measures 0 and is not drawn.
struct RunFont {
    TTF_Font* font = nullptr;
    bool italic = false;
    SDL_Color color{};
};

int measureUncached(const RunFont& f, const std::string& s) {
    if (!f.font || s.empty()) return 0;
    int w = 0, h = 0;
    // The style is a setting of the font itself, and upright and italic runs of one size share the
    // font, so it is put back to normal after use.
    TTF_SetFontStyle(f.font, f.italic ? TTF_STYLE_ITALIC : TTF_STYLE_NORMAL);
    TTF_SizeUTF8(f.font, s.c_str(), &w, &h);
    TTF_SetFontStyle(f.font, TTF_STYLE_NORMAL);
    return w;
}

}  // namespace

// Texts that change every frame (scores, counters) mostly keep their words: the widths and
// pictures of pieces are kept by font, style, colour and content, so a new text shapes and
// renders only the pieces it does not share with earlier ones.
class TextRunCache {
  public:
    ~TextRunCache() {
        for (auto& [k, p] : pictures_) SDL_FreeSurface(p.surface);
        if (canvas_) SDL_FreeSurface(canvas_);
    }
    int width(const RunFont& f, const std::string& s) {
        if (!f.font || s.empty()) return 0;
        // The colour stays out of this key, since it does not change the width.
        keyOf(f, s, false);
        auto it = widths_.find(key_);
        if (it != widths_.end()) return it->second;
        const int w = measureUncached(f, s);
        widths_.emplace(key_, w);
        return w;
    }
    // The piece rendered in its colour (owned by the cache; valid until trim()).
    SDL_Surface* picture(const RunFont& f, const std::string& s, std::uint64_t frame) {
        // Needs a font that is not null; layoutText() checks that first. A failed render is not
        // stored, so it is tried again at the next request.
        keyOf(f, s, true);
        auto it = pictures_.find(key_);
        if (it == pictures_.end()) {
            TTF_SetFontStyle(f.font, f.italic ? TTF_STYLE_ITALIC : TTF_STYLE_NORMAL);
            SDL_Surface* g = TTF_RenderUTF8_Blended(f.font, s.c_str(), f.color);
            TTF_SetFontStyle(f.font, TTF_STYLE_NORMAL);
            if (!g) return nullptr;
            SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
            it = pictures_.emplace(key_, Picture{g, frame, nullptr}).first;
        }
        it->second.used = frame;
        return it->second.surface;
    }
    // The piece as a texture (kept while a text or this cache holds it).
    std::shared_ptr<SDL_Texture> texture(SDL_Renderer* r, const RunFont& f, const std::string& s,
                                         std::uint64_t frame) {
        // picture() has left key_ set to this very piece, and the lookup below relies on it: a
        // call in between that rebuilds key_ could find another entry or none.
        if (!picture(f, s, frame)) return nullptr;
        Picture& p = pictures_.find(key_)->second;
        if (!p.texture) {
            SDL_Texture* t = SDL_CreateTextureFromSurface(r, p.surface);
            if (!t) return nullptr;
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            p.texture.reset(t, SDL_DestroyTexture);
        }
        return p.texture;
    }
    // A drawing surface of at least w x h, clipped to w x h (kept for the next text).
    SDL_Surface* canvas(int w, int h) {
        // Each side only grows: a 300 x 40 canvas asked for 200 x 60 becomes 300 x 60. The pixels
        // are whatever the last text left, so the caller clears its w x h part, and the clip keeps
        // blits inside that part.
        if (!canvas_ || canvas_->w < w || canvas_->h < h) {
            const int cw = std::max(w, canvas_ ? canvas_->w : 0),
                      ch = std::max(h, canvas_ ? canvas_->h : 0);
            if (canvas_) SDL_FreeSurface(canvas_);
            canvas_ = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!canvas_) return nullptr;
        }
        SDL_Rect clip{0, 0, w, h};
        SDL_SetClipRect(canvas_, &clip);
        return canvas_;
    }
    // Bounds the memory: past a limit, what this frame did not use goes.
    void trim(std::uint64_t frame) {
        if (widths_.size() > kMaxWidths) widths_.clear();
        if (pictures_.size() <= kMaxPictures) return;
        // Only the cache's hold on a texture ends here; a kept text that shares it goes on showing
        // it.
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (it->second.used != frame) {
                SDL_FreeSurface(it->second.surface);
                it = pictures_.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    static constexpr std::size_t kMaxWidths = 8192, kMaxPictures = 1024;
    struct Picture {
        SDL_Surface* surface;
        std::uint64_t used;
        std::shared_ptr<SDL_Texture> texture;  // made on first use; shared with the texts
    };
    // Builds the lookup key in key_. The parts before the text have a fixed length, so no
    // separators are needed. The font pointer can stand for face and size because Fonts keeps each
    // font open for its whole life. Widths and pictures have separate maps, so the forms with and
    // without colour do not meet.
    void keyOf(const RunFont& f, const std::string& s, bool coloured) {
        key_.clear();
        const auto font = reinterpret_cast<std::uintptr_t>(f.font);
        key_.append(reinterpret_cast<const char*>(&font), sizeof font);
        key_ += f.italic ? 'i' : 'n';
        if (coloured) {
            key_ += char(f.color.r), key_ += char(f.color.g), key_ += char(f.color.b),
                key_ += char(f.color.a);
        }
        key_ += s;
    }
    std::string key_;
    SDL_Surface* canvas_ = nullptr;
    std::unordered_map<std::string, int> widths_;
    std::unordered_map<std::string, Picture> pictures_;
};

// What a node may draw into. The rectangle goes to SDL and bounds images, texts and the caret
// alike; the circle is applied only by drawImage(), which cuts the picture itself, since SDL clips
// to rectangles.
struct SceneRenderer::Clip {
    bool any = false;
    SDL_Rect rect{};  // output pixels
    bool circle = false;
    float cx = 0, cy = 0, radius = 0;  // output pixels
};

// One laid-out text, found by the key that layoutText() builds. tex is owned here, while the
// pieces share theirs with the run cache. The text's own alpha is not in the pixels; drawText()
// adds it when it copies.
struct SceneRenderer::TextEntry {
    SDL_Texture* tex = nullptr;  // the whole text, or null when drawn as pieces
    struct Placed {
        std::shared_ptr<SDL_Texture> tex;
        int x = 0, y = 0;  // inside the text's rectangle, pixels
    };
    std::vector<Placed> pieces;
    int w = 0, h = 0;
    float offX = 0, offY = 0;  // texture's top-left inside the box, pixels
    std::uint64_t used = 0;
    ~TextEntry() {
        if (tex) SDL_DestroyTexture(tex);
    }
};

void registerSprites(engine::SpriteCatalog& catalog) {
    for (const SpriteInfo& s : spriteList())
        catalog.set(s.name, Vec2(float(s.width), float(s.height)));
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const ArtBook& art, Fonts& fonts)
    : r_(renderer), art_(art), fonts_(fonts), pieces_(std::make_unique<TextRunCache>()) {
    // A small white square serves images without a picture and takes on their colour when drawn.
    // drawImage() counts on its 4 x 4 size.
    SDL_Surface* w = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(w, nullptr, 0xffffffff);
    white_ = SDL_CreateTextureFromSurface(r_, w);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(w);
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [n, t] : sprites_)
        if (t) SDL_DestroyTexture(t);
    for (auto& [n, m] : masked_) SDL_DestroyTexture(m.tex);
    for (auto& [n, m] : turned_) SDL_DestroyTexture(m.tex);
    texts_.clear();
    if (white_) SDL_DestroyTexture(white_);
    // These are the copies made by pictureSurface(); surfaces from the art book stay with the
    // book.
    for (auto& [n, p] : pictures_) SDL_FreeSurface(p);
}

// Copies a downloaded picture out of the context's store into a surface of its own. A hit is kept
// until this renderer is destroyed; a miss is not stored, so the store is asked again at the next
// call. Null without a context, a store or such a picture.
SDL_Surface* SceneRenderer::pictureSurface(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second;
    auto* app = engine::currentContext();
    auto* store = app ? app->find<engine::PictureStore>() : nullptr;
    const engine::PictureData* pic = store ? store->find(name) : nullptr;
    if (!pic || pic->width <= 0 || pic->height <= 0) return nullptr;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, pic->width, pic->height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < pic->height; ++y)
        std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                    pic->rgba.data() + std::size_t(y) * pic->width * 4,
                    std::size_t(pic->width) * 4);
    SDL_UnlockSurface(s);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    pictures_[name] = s;
    return s;
}

SDL_Surface* SceneRenderer::sourceSurface(const std::string& name) {
    // The built-in art is asked first, so a download cannot replace a picture of the same name.
    if (SDL_Surface* s = art_.surface(name)) return s;
    return pictureSurface(name);
}

// Null results are stored as well, which spares a fresh search for each image and frame; draw()
// throws them out once the store's generation changes. warned_ is kept beyond that, so a missing
// name is reported once.
SDL_Texture* SceneRenderer::spriteTexture(const std::string& name) {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (SDL_Surface* s = sourceSurface(name)) {
        t = SDL_CreateTextureFromSurface(r_, s);
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            if (fullyOpaque(s)) opaque_.insert(t);
        }
    } else if (!name.empty() && warned_.insert(name).second) {
        std::fprintf(stderr, "zintu: no picture named '%s'\n", name.c_str());
    }
    sprites_[name] = t;
    return t;
}

std::uint64_t SceneRenderer::pictureGeneration() const {
    auto* app = engine::currentContext();
    auto* store = app ? app->find<engine::PictureStore>() : nullptr;
    return store ? store->generation() : 0;
}

void SceneRenderer::applyClip(const Clip& clip) {
    if (clip.any)
        SDL_RenderSetClipRect(r_, &clip.rect);
    else
        SDL_RenderSetClipRect(r_, nullptr);
}

void SceneRenderer::draw(const std::vector<Node*>& roots, const Viewport& viewport) {
    vp_ = viewport;
    // A name not known yet may still arrive as a downloaded picture: misses are asked again
    // whenever the picture store has grown.
    if (const std::uint64_t g = pictureGeneration(); g != seenGeneration_) {
        seenGeneration_ = g;
        std::erase_if(sprites_, [](const auto& e) { return e.second == nullptr; });
    }
    // Stepped before any drawing, since the stamps set during this frame are compared with it
    // below and in layoutText().
    ++frame_;
    stats_ = {};
    SDL_RenderSetClipRect(r_, nullptr);
    // The clip is off for this clear, so the bars around the layout get the dark colour; the
    // layout's own area is then filled black.
    SDL_SetRenderDrawColor(r_, 12, 14, 18, 255);
    SDL_RenderClear(r_);
    Clip base;
    base.any = true;
    base.rect = SDL_Rect{int(std::lround(vp_.x)), int(std::lround(vp_.y)), int(std::lround(vp_.w)),
                         int(std::lround(vp_.h))};
    applyClip(base);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderFillRect(r_, &base.rect);
    for (Node* root : roots)
        if (root) drawNode(*root, 1.f, base);
    SDL_RenderSetClipRect(r_, nullptr);

    // Texts unused for a while go; so do, past a limit, all texts this frame did not show
    // (a counter changing every frame would otherwise keep hundreds of old pictures).
    const std::uint64_t keep = texts_.size() > kMaxTexts ? 0 : kKeepFrames;
    // With 512 texts or fewer, one last used in frame 100 goes in frame 401, as 100 + 300 < 401.
    // Above that, keep is 0 and whatever this frame did not stamp goes.
    for (auto it = texts_.begin(); it != texts_.end();)
        it = it->second->used + keep < frame_ ? texts_.erase(it) : std::next(it);
    pieces_->trim(frame_);
    stats_.keptTexts = int(texts_.size());
    // owners_ may still name texts whose entry is gone. It is swept only once it has clearly
    // outgrown texts_: with 10 kept texts, above 84 owners. The Text pointers serve as keys here
    // and are not followed, so the Text itself may no longer exist.
    if (owners_.size() > 2 * texts_.size() + 64)
        std::erase_if(owners_, [this](const auto& o) { return !texts_.count(o.second); });
    for (auto* cache : {&masked_, &turned_}) {
        for (auto it = cache->begin(); it != cache->end();) {
            if (it->second.used + kKeepFrames < frame_) {
                SDL_DestroyTexture(it->second.tex);
                it = cache->erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Draws a node, then its children over it, then the caret. alpha is what the groups above leave,
// and clip is what the parents allow. The node's own text keeps the parent's clip; the mask's
// rectangle binds the children.
void SceneRenderer::drawNode(Node& n, float alpha, const Clip& clip) {
    if (!n.activeSelf() || n.destroyPending()) return;
    // A group that ignores its parents starts afresh: under 0.5, its own 0.8 stays 0.8 instead of
    // becoming 0.4.
    if (auto* cg = n.get<engine::CanvasGroup>(); cg && cg->enabled())
        alpha = cg->ignoreParentGroups ? cg->alpha : alpha * cg->alpha;
    // About half a step of 8-bit alpha (0.002 * 255 = 0.51), too faint to show; the children are
    // skipped too.
    if (alpha <= 0.002f) return;

    Clip inner = clip;
    auto* mask = n.get<engine::Mask>();
    if (mask && !mask->enabled()) mask = nullptr;
    if (mask) {
        // SDL clips to upright rectangles, so a turned mask clips to the box around its corners,
        // rounded outwards to whole pixels: 10.4 to 20.2 becomes 10 to 21.
        Vec2 c[4];
        n.worldCorners(c);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto& p : c) {
            Vec2 q = vp_.toPixels(p);
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x),
            y1 = std::max(y1, q.y);
        }
        SDL_Rect mr{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1) - std::floor(x0)),
                    int(std::ceil(y1) - std::floor(y0))};
        SDL_Rect out;
        if (!clip.any) {
            out = mr;
        } else if (!SDL_IntersectRect(&clip.rect, &mr, &out)) {
            // A miss in either direction stores zeros, so testing the width alone further down is
            // enough.
            out = SDL_Rect{0, 0, 0, 0};
        }
        inner.any = true;
        inner.rect = out;
        // The largest circle inside the box. It replaces a circle from further up, whereas the
        // rectangles intersect; a plain mask below leaves it in force.
        if (mask->circle) {
            inner.circle = true;
            inner.cx = (x0 + x1) / 2;
            inner.cy = (y0 + y1) / 2;
            inner.radius = std::min(x1 - x0, y1 - y0) / 2;
        }
    }

    for (auto& comp : n.components()) {
        if (!comp->enabled()) continue;
        if (auto* img = dynamic_cast<engine::Image*>(comp.get())) {
            if (mask && !mask->showMaskGraphic) continue;
            // A circle mask shapes its own picture as well as its children.
            drawImage(n, *img, alpha, mask && mask->circle ? inner : clip);
        } else if (auto* text = dynamic_cast<engine::Text*>(comp.get())) {
            applyClip(clip);
            drawText(n, *text, alpha);
        }
    }
    if (inner.any && inner.rect.w <= 0) return;  // fully clipped away
    for (auto& child : n.children()) drawNode(*child, alpha, inner);
    // The caret goes over the field's text so a player sees where typing lands.
    if (auto* field = n.get<engine::InputField>(); field && field->focused()) {
        applyClip(inner);
        drawCaret(*field, alpha);
    }
}

// The software renderer turns pictures slowly, so each turned size and angle of a picture is made
// once with SDL2_gfx and then copied upright.
bool SceneRenderer::drawTurned(const std::string& sprite, const Vec2 p[4], SDL_Color c) {
    // The result says whether the picture is dealt with: false sends the caller on to draw it as
    // triangles. A picture under half a pixel counts as dealt with, since there is nothing to
    // show.
    SDL_Surface* src = sourceSurface(sprite);
    if (!src) return false;
    float W = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y),
          H = std::hypot(p[3].x - p[0].x, p[3].y - p[0].y);
    if (W < 0.5f || H < 0.5f) return true;
    float deg =
        std::atan2(p[1].y - p[0].y, p[1].x - p[0].x) * 180 / float(kPi);  // clockwise on screen
    // With y down, an unmirrored picture has its left side clockwise from its top edge and the
    // cross product is positive. A negative one means a mirror, made below by a negative vertical
    // zoom.
    float cross = (p[1].x - p[0].x) * (p[3].y - p[0].y) - (p[1].y - p[0].y) * (p[3].x - p[0].x);
    bool mirrored = cross < 0;
    int iw = int(std::lround(W)), ih = int(std::lround(H));
    // Rounded so that near angles share a picture: 30.1 degrees gives 120 quarters and is drawn at
    // 30.0. The tint is not in the key, as modulation adds it at each copy.
    int qa = int(std::lround(deg * 4));  // quarter degrees
    char key[200];
    std::snprintf(key, sizeof key, "%s|%d|%d|%d|%d", sprite.c_str(), iw, ih, qa, mirrored);
    auto it = turned_.find(key);
    if (it == turned_.end()) {
        if (turned_.size() > 800) return false;  // a flood of angles: draw directly instead
        // Sized first, then turned: SDL2_gfx turns unevenly zoomed pictures wrongly.
        SDL_Surface* sized = zoomSurface(
            src, double(iw) / src->w, (mirrored ? -1.0 : 1.0) * double(ih) / src->h, SMOOTHING_ON);
        if (!sized) return false;
        // rotozoomSurface() counts angles counter-clockwise while deg runs clockwise, hence the
        // minus.
        SDL_Surface* rot = rotozoomSurface(sized, -qa / 4.0, 1.0, SMOOTHING_ON);
        SDL_FreeSurface(sized);
        if (!rot) return false;
        SDL_Texture* t = SDL_CreateTextureFromSurface(r_, rot);
        Masked m{t, frame_, rot->w, rot->h};
        SDL_FreeSurface(rot);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = turned_.emplace(key, m).first;
    }
    it->second.used = frame_;
    SDL_Texture* t = it->second.tex;
    float cx = (p[0].x + p[1].x + p[2].x + p[3].x) / 4,
          cy = (p[0].y + p[1].y + p[2].y + p[3].y) / 4;
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    // The turned picture fills a box larger than itself, so it is placed by its centre, the mean
    // of the four corners, and at its own size. Rounding keeps it on whole pixels.
    SDL_FRect dst{std::round(cx - it->second.w / 2.f), std::round(cy - it->second.h / 2.f),
                  float(it->second.w), float(it->second.h)};
    SDL_RenderCopyF(r_, t, nullptr, &dst);
    return true;
}

// Returns the picture stretched to w x h pixels with everything outside the circle transparent.
// cx, cy and r are pixels counted from the picture's top-left corner, and the centre may lie
// outside the picture. Null when SDL fails, upon which drawImage() goes on to its other ways of
// drawing.
SDL_Texture* SceneRenderer::maskedTexture(const std::string& sprite, int w, int h, float cx,
                                          float cy, float r) {
    // A picture still on its way is cut as a white disc under its own key, so the photo
    // replaces it once it has arrived.
    SDL_Surface* src = sprite.empty() ? nullptr : sourceSurface(sprite);
    char key[256];
    // Centre and radius enter the key as whole pixels, so a shift from 20.1 to 20.3 finds the same
    // cut.
    std::snprintf(key, sizeof key, "%s|%d|%d|%.0f|%.0f|%.0f|%d", sprite.c_str(), w, h, cx, cy, r,
                  src != nullptr);
    auto it = masked_.find(key);
    if (it != masked_.end()) {
        it->second.used = frame_;
        return it->second.tex;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    if (src) {
        // Blending is off so the picture's alpha is copied as it is instead of being mixed with
        // the empty surface.
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        SDL_Rect dst{0, 0, w, h};
        // The linear stretch wants both surfaces in one format; a downloaded RGBA32 picture fails
        // that and takes the scaled blit.
        if (SDL_SoftStretchLinear(src, nullptr, out, &dst) != 0)
            SDL_BlitScaled(src, nullptr, out, &dst);
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    } else {
        SDL_FillRect(out, nullptr, 0xffffffff);
    }
    SDL_LockSurface(out);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
            // Pixel centres sit at + 0.5. Coverage falls from 1 to 0 over one pixel across the
            // rim: with r 20, a centre 19.5 away is kept whole, one 20 away keeps half, one 20.5
            // away goes. It scales the alpha already there, so holes in the picture stay.
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
            Uint32 a = Uint32(std::lround((row[x] >> 24) * cover));
            row[x] = (row[x] & 0x00ffffff) | (a << 24);
        }
    }
    SDL_UnlockSurface(out);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, out);
    SDL_FreeSurface(out);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    masked_[key] = Masked{t, frame_, w, h};
    return t;
}

// Works out tint, size and source, then takes the first way that applies: cut to a circle, partly
// filled, nine slices or one plain copy. Rectangles are in the node's local units with y up; toPx
// turns their corners into output pixels.
void SceneRenderer::drawImage(Node& n, engine::Image& img, float alpha, const Clip& clip) {
    Color c = img.color();
    if (auto* sel = n.get<engine::Selectable>();
        sel && sel->enabled() && sel->targetGraphic() == &img) {
        Color t = sel->currentTint();
        c = Color(c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a);
    }
    float a = c.a * alpha;
    if (a <= 0.002f) return;
    Rect rect = n.localRect();
    if (rect.w <= 0 || rect.h <= 0) return;
    const Affine2D& m = n.worldMatrix();
    Decomposed dm = decompose(m);
    if (dm.sx <= 0 || std::abs(dm.sy) < 1e-6f) return;

    // Built-in pictures take their size from the list, downloaded ones from their surface. The
    // local SpriteInfo keeps its borders at 0, so a download is not sliced, and it must live as
    // long as info points to it.
    const SpriteInfo* info = img.sprite.empty() ? nullptr : findSprite(img.sprite);
    SpriteInfo downloaded;
    if (!info && !img.sprite.empty()) {
        if (SDL_Surface* ps = pictureSurface(img.sprite)) {
            downloaded.name = img.sprite;
            downloaded.width = ps->w;
            downloaded.height = ps->h;
            info = &downloaded;
        }
    }
    SDL_Texture* tex = img.sprite.empty() ? white_ : spriteTexture(img.sprite);
    if (!tex) tex = white_;
    float tw = info ? float(info->width) : 4.f, th = info ? float(info->height) : 4.f;

    if (img.preserveAspect && info && tw > 0 && th > 0) {
        // A 100 x 50 picture in a 200 x 200 rectangle gets k = min(2, 4) = 2 and is drawn 200 x
        // 100, with 50 free above and below.
        float k = std::min(rect.w / tw, rect.h / th);
        float w = tw * k, h = th * k;
        rect = Rect{rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h};
    }

    ++stats_.images;
    applyClip(clip);
    SDL_Color vc{to8(c.r), to8(c.g), to8(c.b), to8(a)};

    auto toPx = [&](Vec2 local) { return vp_.toPixels(m.apply(local)); };

    // Round pictures: the picture is cut to the circle once and kept.
    if (clip.circle && img.type != engine::ImageType::Filled) {
        float W = rect.w * dm.sx * vp_.scale, H = rect.h * std::abs(dm.sy) * vp_.scale;
        int iw = std::max(1, int(std::lround(W))), ih = std::max(1, int(std::lround(H)));
        Vec2 centre = toPx({rect.x + rect.w / 2, rect.y + rect.h / 2});
        // The clip's circle is in output pixels; taking off the picture's top-left corner gives it
        // in the picture's own pixels, as maskedTexture() wants.
        float left = centre.x - iw / 2.f, top = centre.y - ih / 2.f;
        if (SDL_Texture* mt =
                maskedTexture(img.sprite, iw, ih, clip.cx - left, clip.cy - top, clip.radius)) {
            Vec2 q[4] = {toPx({rect.x, rect.y + rect.h}), toPx({rect.x + rect.w, rect.y + rect.h}),
                         toPx({rect.x + rect.w, rect.y}), toPx({rect.x, rect.y})};
            drawQuad(r_, mt, float(iw), float(ih), SDL_FRect{0, 0, float(iw), float(ih)}, q, vc);
            return;
        }
    }

    // An opaque picture drawn opaque needs no blending: a plain copy is much cheaper.
    if (opaque_.count(tex))
        SDL_SetTextureBlendMode(tex, vc.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // sub is in local units, src in texture pixels. Empty ones draw nothing, which lets the
    // nine-slice loop pass collapsed middles.
    auto blit = [&](const Rect& sub, const SDL_FRect& src) {
        if (sub.w <= 0 || sub.h <= 0 || src.w <= 0 || src.h <= 0) return;
        Vec2 q[4] = {toPx({sub.x, sub.y + sub.h}), toPx({sub.x + sub.w, sub.y + sub.h}),
                     toPx({sub.x + sub.w, sub.y}), toPx({sub.x, sub.y})};
        // The turned cache holds whole pictures, so a slice or a partial fill is left to the
        // triangles in drawQuad().
        bool whole = info && src.x == 0 && src.y == 0 && src.w == tw && src.h == th;
        if (software_ && whole && !isUpright(q) && drawTurned(img.sprite, q, vc)) return;
        drawQuad(r_, tex, tw, th, src, q, vc);
    };

    if (img.type == engine::ImageType::Filled && img.fillMethod != engine::FillMethod::None) {
        float f = img.fillAmount();
        if (f <= 0) return;
        if (img.fillMethod == engine::FillMethod::Horizontal) {
            // Rectangle and source are cut by the same share, so the picture is uncovered and not
            // squeezed. With f 0.25 from the right, a 200 wide rectangle shows its last 50 and a
            // 100 wide texture its columns 75 to 100.
            Rect sub = rect;
            sub.w = rect.w * f;
            if (img.fillOrigin == 1) sub.x = rect.x + rect.w - sub.w;
            SDL_FRect src{img.fillOrigin == 1 ? tw * (1 - f) : 0, 0, tw * f, th};
            blit(sub, src);
            return;
        }
        if (img.fillMethod == engine::FillMethod::Vertical) {
            Rect sub = rect;
            sub.h = rect.h * f;
            if (img.fillOrigin == 1) sub.y = rect.y + rect.h - sub.h;
            // Texture rows run top to bottom; layout y runs bottom to top.
            SDL_FRect src{0, img.fillOrigin == 1 ? 0 : th * (1 - f), tw, th * f};
            blit(sub, src);
            return;
        }
        // Radial: a fan from the centre (360), an edge's middle (180) or a corner (90), with the
        // rectangle's corners as extra points so each triangle stays on one edge.
        const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.w, y1 = rect.y + rect.h;
        const int origin = std::clamp(img.fillOrigin, 0, 3);
        // Angles are in degrees, counter-clockwise from the right, with y up. startCw is where a
        // clockwise fill begins, total how far a full one reaches.
        float cxL = (x0 + x1) / 2, cyL = (y0 + y1) / 2, startCw = 0, total = 360;
        if (img.fillMethod == engine::FillMethod::Radial360) {
            const float s360[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            startCw = s360[origin];
        } else if (img.fillMethod == engine::FillMethod::Radial180) {
            // bottom, left, top, right edge
            const float cx[4] = {cxL, x0, cxL, x1}, cy[4] = {y0, cyL, y1, cyL},
                        s180[4] = {180, 90, 0, -90};
            cxL = cx[origin], cyL = cy[origin], startCw = s180[origin], total = 180;
        } else {
            // bottom-left, top-left, top-right, bottom-right corner
            const float cx[4] = {x0, x0, x1, x1}, cy[4] = {y0, y1, y1, y0},
                        s90[4] = {90, 0, -90, 180};
            cxL = cx[origin], cyL = cy[origin], startCw = s90[origin], total = 90;
        }
        const float rad = float(kPi) / 180;
        // Counter-clockwise covers the same range from its other end. From the bottom-left corner,
        // clockwise runs from 90 down to 0, counter-clockwise from 0 up to 90.
        float start = (img.fillClockwise ? startCw : startCw - total) * rad;
        float sweep = f * total * rad * (img.fillClockwise ? -1 : 1);
        // Follows a ray from the centre to the first side it meets, the smallest t. In a 200 x 100
        // rectangle a ray from the middle at 45 degrees meets the top at t 70.7, before the right
        // side at 141.4. The small limits matter when the centre lies on a side: a ray along that
        // side has a tiny stray component, and dividing the zero distance by it would collapse the
        // point onto the centre.
        auto boundary = [&](float ang) {
            float dx = std::cos(ang), dy = std::sin(ang), t = 1e9f;
            if (dx > 1e-6f) t = std::min(t, (x1 - cxL) / dx);
            if (dx < -1e-6f) t = std::min(t, (x0 - cxL) / dx);
            if (dy > 1e-6f) t = std::min(t, (y1 - cyL) / dy);
            if (dy < -1e-6f) t = std::min(t, (y0 - cyL) / dy);
            return Vec2{cxL + dx * t, cyL + dy * t};
        };
        std::vector<float> angles{start};
        std::vector<float> inside;
        for (Vec2 corner : {Vec2{x1, y1}, Vec2{x0, y1}, Vec2{x0, y0}, Vec2{x1, y0}}) {
            // With a 90 degree fill the centre is itself a corner, which has no direction from
            // there.
            if (std::abs(corner.x - cxL) < 1e-4f && std::abs(corner.y - cyL) < 1e-4f) continue;
            float cA = std::atan2(corner.y - cyL, corner.x - cxL);
            // Corner angle measured from start in the sweep's direction, in [0, 2pi).
            float rel = (cA - start) * (sweep < 0 ? -1 : 1);
            // Two full turns are added first because fmod keeps the sign of its argument: -45
            // degrees becomes 675, then 315.
            rel = std::fmod(rel + 4 * float(kPi), 2 * float(kPi));
            if (rel > 1e-5f && rel < std::abs(sweep)) inside.push_back(rel);
        }
        // The rim points must follow the sweep or the triangles would overlap. Half of a square,
        // clockwise from the top, has corners at 45 and 135 degrees from the start, so four rim
        // points and three triangles.
        std::sort(inside.begin(), inside.end());
        for (float rel : inside) angles.push_back(start + rel * (sweep < 0 ? -1 : 1));
        angles.push_back(start + sweep);
        std::vector<SDL_Vertex> v;
        // The picture is spread over the whole rectangle, so a point's place in it gives its
        // texture coordinate; the vertical one is turned over because layout y runs upwards.
        auto vert = [&](Vec2 l) {
            Vec2 p = toPx(l);
            // SDL refuses texture coordinates even a hair outside 0..1.
            float u = clamp01((l.x - rect.x) / rect.w), t = clamp01(1 - (l.y - rect.y) / rect.h);
            v.push_back(SDL_Vertex{SDL_FPoint{p.x, p.y}, vc, SDL_FPoint{u, t}});
        };
        std::vector<int> idx;
        vert({cxL, cyL});
        for (float ang : angles) vert(boundary(ang));
        for (int i = 1; i + 1 < int(v.size()); ++i) {
            idx.push_back(0);
            idx.push_back(i);
            idx.push_back(i + 1);
        }
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_RenderGeometry(r_, tex, v.data(), int(v.size()), idx.data(), int(idx.size()));
        return;
    }

    if (info && info->sliced() && img.type != engine::ImageType::Filled) {
        float L = float(info->sliceL), R = float(info->sliceR), T = float(info->sliceT),
              B = float(info->sliceB);
        // One border pixel is one layout unit. Where the rectangle is too small for both borders,
        // all four shrink by one factor so the corners keep their shape: 40 + 40 in a width of 60
        // gives k 0.75, corners of 30 and a middle of 0. The source borders below stay unscaled.
        float k =
            std::min({1.f, L + R > 0 ? rect.w / (L + R) : 1.f, T + B > 0 ? rect.h / (T + B) : 1.f});
        float l = L * k, r = R * k, t = T * k, b = B * k;
        const float xs[4] = {rect.x, rect.x + l, rect.x + rect.w - r, rect.x + rect.w};
        const float ys[4] = {rect.y + rect.h, rect.y + rect.h - t, rect.y + b,
                             rect.y};  // top to bottom
        const float us[4] = {0, L, tw - R, tw};
        const float vs[4] = {0, T, th - B, th};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                blit(Rect{xs[col], ys[row + 1], xs[col + 1] - xs[col], ys[row] - ys[row + 1]},
                     SDL_FRect{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]});
        return;
    }
    blit(rect, SDL_FRect{0, 0, tw, th});
}

namespace {

// The unit of line breaking: a word, a stretch of blanks or a line break, taken from one run. w is
// in pixels, and run indexes both the runs and the fonts.
struct Piece {
    std::string s;
    int run = 0;
    enum Kind { Word, Space, Newline } kind = Word;
    int w = 0;
};

// Steps to the start of the next character by passing over continuation bytes (10xxxxxx), so a
// two-byte letter at 0 gives 2. i must be below s.size(), and the result is at most that.
size_t utf8Next(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// widths, heights and ascents run parallel to lines, in pixels. w is the widest line, h the sum of
// the heights. Even an empty text has one line.
struct Laid {
    std::vector<std::vector<Piece>> lines;
    std::vector<int> widths, heights, ascents;
    int w = 0, h = 0;
};

// Breaks the runs into lines for a box boxW pixels wide. It cuts the runs into measured pieces,
// places them one after another, then trims, joins and measures each line again. fonts must have
// one entry per run. Newlines break even without wrapping.
Laid layout(const std::vector<engine::TextRun>& runs, std::vector<RunFont>& fonts,
            TTF_Font* baseFont, float boxW, bool wrap, float lineSpacing, TextRunCache& cache) {
    auto measure = [&cache](const RunFont& f, const std::string& s) { return cache.width(f, s); };
    std::vector<Piece> pieces;
    for (int ri = 0; ri < int(runs.size()); ++ri) {
        const std::string& t = runs[ri].text;
        size_t i = 0;
        while (i < t.size()) {
            Piece p;
            p.run = ri;
            if (t[i] == '\n') {
                p.kind = Piece::Newline;
                ++i;
            } else if (t[i] == ' ' || t[i] == '\t') {
                p.kind = Piece::Space;
                size_t j = i;
                while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
                p.s.assign(j - i, ' ');
                i = j;
            } else {
                size_t j = i;
                while (j < t.size() && t[j] != ' ' && t[j] != '\t' && t[j] != '\n') ++j;
                p.s = t.substr(i, j - i);
                i = j;
            }
            p.w = measure(fonts[ri], p.s);
            pieces.push_back(std::move(p));
        }
    }
    const bool wrapping = wrap && boxW > 1;
    Laid out;
    out.lines.emplace_back();
    int lineW = 0;
    auto newLine = [&] {
        out.lines.emplace_back();
        lineW = 0;
    };
    for (auto& p : pieces) {
        if (p.kind == Piece::Newline) {
            newLine();
            continue;
        }
        if (p.kind == Piece::Space) {
            // Blanks that begin the text stay; those that begin a later line are dropped, also
            // after a newline.
            if (wrapping && out.lines.back().empty() && out.lines.size() > 1)
                continue;  // no leading space
            out.lines.back().push_back(p);
            lineW += p.w;
            continue;
        }
        // In a box of 100, a line at 68 and a word of 40 make 108, so the word moves on. On an
        // empty line it stays, since moving a word that is too wide would only leave a blank line
        // behind.
        if (wrapping && lineW + p.w > boxW && !out.lines.back().empty()) {
            while (!out.lines.back().empty() && out.lines.back().back().kind == Piece::Space)
                out.lines.back().pop_back();
            newLine();
        }
        if (wrapping && p.w > boxW) {
            // A word wider than the box breaks between letters.
            std::string rest = p.s;
            while (!rest.empty()) {
                size_t cut = 0, next = utf8Next(rest, 0);
                while (next <= rest.size() && measure(fonts[p.run], rest.substr(0, next)) <= boxW) {
                    cut = next;
                    if (next >= rest.size()) break;
                    next = utf8Next(rest, next);
                }
                // Even a letter wider than the box is taken, otherwise rest would not shrink and
                // the loop would not end.
                if (cut == 0) cut = utf8Next(rest, 0);
                Piece q = p;
                q.s = rest.substr(0, cut);
                q.w = measure(fonts[p.run], q.s);
                rest = rest.substr(cut);
                out.lines.back().push_back(q);
                lineW += q.w;
                if (!rest.empty()) newLine();
            }
            continue;
        }
        out.lines.back().push_back(p);
        lineW += p.w;
    }
    const float spacing = lineSpacing > 0 ? lineSpacing : 1;
    for (auto& line : out.lines) {
        while (!line.empty() && line.back().kind == Piece::Space) line.pop_back();
        // Neighbouring pieces of one run become one string, measured and drawn whole: exact
        // widths, and far fewer glyph renders.
        std::vector<Piece> merged;
        for (auto& p : line) {
            if (!merged.empty() && merged.back().run == p.run) {
                merged.back().s += p.s;
                // A joined piece counts as a word once it holds one; a piece of blanks alone is
                // not drawn but still moves x on.
                if (p.kind == Piece::Word) merged.back().kind = Piece::Word;
            } else {
                merged.push_back(p);
            }
        }
        for (auto& p : merged) p.w = measure(fonts[p.run], p.s);
        line = std::move(merged);
        // An empty line takes the base font's height. A filled one starts from 0 and takes the
        // tallest of its own fonts, so runs smaller than the base make a lower line.
        int w = 0, skip = baseFont ? TTF_FontLineSkip(baseFont) : 0,
            asc = baseFont ? TTF_FontAscent(baseFont) : 0;
        if (!line.empty()) skip = asc = 0;
        for (auto& p : line) {
            w += p.w;
            if (TTF_Font* f = fonts[p.run].font) {
                skip = std::max(skip, TTF_FontLineSkip(f));
                asc = std::max(asc, TTF_FontAscent(f));
            }
        }
        int h = int(std::lround(skip * spacing));
        out.widths.push_back(w);
        out.heights.push_back(h);
        out.ascents.push_back(asc);
        out.w = std::max(out.w, w);
        out.h += h;
    }
    return out;
}

}  // namespace

// Returns the kept layout of a text for a box in pixels, or makes it. The pointer belongs to
// texts_; an entry stamped in this frame is not dropped by the current draw().
SceneRenderer::TextEntry* SceneRenderer::layoutText(engine::Text& text, float boxW, float boxH) {
    const Color base = text.color();
    char head[200];
    // Settings that change the picture have to be in this key, or an outdated one would be shown.
    // The base alpha is not, since drawText() applies it, so a fading text can keep its picture.
    // The text comes last, where its content cannot be mistaken for a setting.
    std::snprintf(head, sizeof head, "%d|%d|%d|%d|%d|%d|%d|%.2f|%02x%02x%02x|%.0f|%.0f|%.3f|%d|",
                  text.fontSize, int(text.fontStyle), int(text.alignment), text.wrap, text.bestFit,
                  text.bestFitMin, text.bestFitMax, text.lineSpacing, to8(base.r), to8(base.g),
                  to8(base.b), boxW, boxH, vp_.scale, text.richText);
    std::string key = head + text.text;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second->used = frame_;
        return it->second.get();
    }
    ++stats_.textRenders;

    std::vector<engine::TextRun> runs;
    if (text.richText) {
        runs = text.runs();
    } else {
        engine::TextRun one;
        one.text = text.text;
        one.color = base;
        runs.push_back(one);
    }
    const bool styleBold = text.fontStyle == engine::FontStyle::Bold ||
                           text.fontStyle == engine::FontStyle::BoldItalic;
    const bool styleItalic = text.fontStyle == engine::FontStyle::Italic ||
                             text.fontStyle == engine::FontStyle::BoldItalic;

    // Fills rf with one font per run for a base size and returns the font of the base itself,
    // which layout() needs for empty lines.
    auto fontsFor = [&](int fontSize, std::vector<RunFont>& rf) {
        rf.clear();
        for (auto& run : runs) {
            int size = run.size > 0 ? run.size : fontSize;
            // A run with its own size follows the best-fit search in proportion: 40 beside a base
            // of 20 becomes 30 when 15 is tried.
            if (run.size > 0 && fontSize != text.fontSize && text.fontSize > 0)
                size = std::max(1, int(std::lround(run.size * float(fontSize) / text.fontSize)));
            int px = std::max(1, int(std::lround(size * vp_.scale)));
            RunFont f;
            f.font = fonts_.get(px, run.bold || styleBold);
            f.italic = run.italic || styleItalic;
            // The run's alpha is stored relative to the base, because drawText() multiplies the
            // base alpha in again: 0.25 over a base of 0.5 is stored as 0.5.
            float ra = base.a > 0 ? std::min(1.f, run.color.a / base.a) : run.color.a;
            f.color = SDL_Color{to8(run.color.r), to8(run.color.g), to8(run.color.b), to8(ra)};
            rf.push_back(f);
        }
        return fonts_.get(std::max(1, int(std::lround(fontSize * vp_.scale))), styleBold);
    };

    std::vector<RunFont> rf;
    int fontSize = text.fontSize;
    TTF_Font* baseFont = fontsFor(fontSize, rf);
    Laid laid = layout(runs, rf, baseFont, boxW, text.wrap, text.lineSpacing, *pieces_);
    if (text.bestFit) {
        // Largest size in [min, max] whose layout fits the box.
        int lo = std::max(1, text.bestFitMin), hi = std::max(lo, text.bestFitMax), best = lo;
        // Halves the range at each step: from 10 to 40 it tries 25, then 33 if that fits or 17 if
        // not. best starts at the minimum, which is what a text gets that fits at no size tried.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            TTF_Font* bf = fontsFor(mid, rf);
            Laid l = layout(runs, rf, bf, boxW, text.wrap, text.lineSpacing, *pieces_);
            if (l.w <= boxW + 0.5f && l.h <= boxH + 0.5f) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        fontSize = best;
        // rf still holds the fonts of the last size tried, which need not be the best. Fonts and
        // layout are made again together, since the code below pairs them by run index.
        baseFont = fontsFor(fontSize, rf);
        laid = layout(runs, rf, baseFont, boxW, text.wrap, text.lineSpacing, *pieces_);
    }

    // A text that changed hands its old picture's texture on when nothing else showed it in
    // this frame: a counter changing every frame keeps one texture, not one per value.
    std::unique_ptr<TextEntry> old;
    bool changed = false;
    // A Text known to owners_ was laid out before, under the key kept there. Its old entry is
    // taken out only if unused in this frame, as another Text with the same key may be showing it.
    if (auto o = owners_.find(&text); o != owners_.end()) {
        changed = true;
        auto prev = texts_.find(o->second);
        if (prev != texts_.end() && prev->second->used < frame_) {
            old = std::move(prev->second);
            texts_.erase(prev);
        }
    }
    auto entry = std::make_unique<TextEntry>();
    entry->used = frame_;
    entry->w = laid.w;
    entry->h = laid.h;
    if (laid.w > 0 && laid.h > 0) {
        // A text seen for the first time is composed into one picture. One that changed since
        // it was last drawn (a score, a counter) is drawn as its pieces instead: most of them
        // are kept from earlier values, so only the new pieces are rendered.
        const bool asPieces = changed;
        SDL_Surface* surf = asPieces ? nullptr : pieces_->canvas(laid.w, laid.h);
        // The blank pixels get the text's colour with alpha 0. Were they black, soft letter edges
        // would mix with black when blended or scaled and show a dark rim.
        const Uint32 clear = (Uint32(to8(base.r)) << 16) | (Uint32(to8(base.g)) << 8) | to8(base.b);
        for (int row = 0; surf && row < laid.h; ++row) {
            auto* px =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + row * surf->pitch);
            SDL_memset4(px, clear, size_t(laid.w));  // the text's colour, transparent
        }
        // The nine alignments count row by row: 5 gives column 2 and, by the division further
        // down, row 1, so right and middle. Here the column places each line within the text's
        // width: a line of 60 in 100 starts at 0, 20 or 40.
        int col = int(text.alignment) % 3;  // 0 left, 1 centre, 2 right
        int y = 0;
        for (size_t li = 0; (surf || asPieces) && li < laid.lines.size(); ++li) {
            int x = col == 0   ? 0
                    : col == 1 ? (laid.w - laid.widths[li]) / 2
                               : laid.w - laid.widths[li];
            for (auto& p : laid.lines[li]) {
                const RunFont& f = rf[p.run];
                if (p.kind == Piece::Word && f.font && !p.s.empty()) {
                    // Puts all fonts of a line on one baseline: with a line ascent of 30, a font
                    // of ascent 20 starts 10 lower.
                    const int top = y + laid.ascents[li] - TTF_FontAscent(f.font);
                    if (asPieces) {
                        if (auto t = pieces_->texture(r_, f, p.s, frame_))
                            entry->pieces.push_back({std::move(t), x, top});
                    } else if (SDL_Surface* g = pieces_->picture(f, p.s, frame_)) {
                        SDL_Rect dst{x, top, g->w, g->h};
                        SDL_BlitSurface(g, nullptr, surf, &dst);
                    }
                }
                x += p.w;
            }
            y += laid.heights[li];
        }
        if (surf && old && old->tex && old->w == laid.w && old->h == laid.h)
            entry->tex = std::exchange(old->tex, nullptr);
        else if (surf)
            entry->tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           laid.w, laid.h);
        if (entry->tex) {
            // The pitch is the canvas's, which may be wider than this text; only the text's own
            // width and height are taken.
            SDL_UpdateTexture(entry->tex, nullptr, surf->pixels, surf->pitch);
            SDL_SetTextureBlendMode(entry->tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry->tex, SDL_ScaleModeLinear);
        }
    }
    int col = int(text.alignment) % 3, row = int(text.alignment) / 3;
    // Negative when the text is larger than the box: 140 in 100, centred, gives -20, so it sticks
    // out on both sides.
    entry->offX = col == 0 ? 0 : col == 1 ? (boxW - laid.w) / 2 : boxW - laid.w;
    entry->offY = row == 0 ? 0 : row == 1 ? (boxH - laid.h) / 2 : boxH - laid.h;
    TextEntry* raw = entry.get();
    owners_[&text] = key;
    texts_[key] = std::move(entry);
    return raw;
}

// Draws a thin bar behind the end of the field's text, in the text's colour. A read-only field or
// an inactive text node gets none.
void SceneRenderer::drawCaret(engine::InputField& field, float alpha) {
    Node* tn = field.textComponent.get();
    if (!tn || !tn->activeInHierarchy() || field.readOnly) return;
    auto* text = tn->get<engine::Text>();
    if (!text || !text->enabled()) return;
    Color c = text->color();
    const float a = c.a * alpha;
    if (a <= 0.002f) return;
    const Rect rect = tn->localRect();
    const float s = vp_.scale;
    float x = rect.x + 2;
    if (!text->text.empty() && fonts_.ok()) {
        // Rounded as in drawText(), so that the key matches and the layout just drawn is found
        // again instead of made anew.
        const float boxW = std::round(std::max(0.f, rect.w) * s),
                    boxH = std::round(std::max(0.f, rect.h) * s);
        if (TextEntry* e = layoutText(*text, boxW, boxH)) x = rect.x + (e->offX + e->w) / s + 1;
    } else {
        switch (text->alignment) {
            case engine::TextAnchor::UpperCenter:
            case engine::TextAnchor::MiddleCenter:
            case engine::TextAnchor::LowerCenter:
                x = rect.x + rect.w / 2;
                break;
            case engine::TextAnchor::UpperRight:
            case engine::TextAnchor::MiddleRight:
            case engine::TextAnchor::LowerRight:
                x = rect.x + rect.w - 2;
                break;
            default:
                break;
        }
    }
    x = std::min(x, rect.x + rect.w - 1);
    // 1.2 times the font size, so 36 for size 30, but no taller than the box, and centred in it.
    const float h = std::min(rect.h, text->fontSize * 1.2f);
    const float y0 = rect.y + (rect.h - h) / 2, y1 = y0 + h;
    const Affine2D& m = tn->worldMatrix();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, to8(c.r), to8(c.g), to8(c.b), to8(a));
    // About two layout units in whole pixels, at least one: 1 at scale 0.5, 3 at 1.5. It is drawn
    // as neighbouring lines, so it follows a turned node.
    const float width = std::max(1.f, std::round(2 * s));
    for (float dx = 0; dx < width; dx += 1) {
        Vec2 p0 = vp_.toPixels(m.apply({x, y0})), p1 = vp_.toPixels(m.apply({x, y1}));
        SDL_RenderDrawLineF(r_, p0.x + dx, p0.y, p1.x + dx, p1.y);
    }
}

// Lays the text out, or finds it kept, and copies its picture or pieces onto the node's rectangle.
// The node's matrix is not part of the layout's key, so moving, turning or scaling a node reuses
// the layout.
void SceneRenderer::drawText(Node& n, engine::Text& text, float alpha) {
    Color c = text.color();
    float a = c.a * alpha;
    if (a <= 0.002f || text.text.empty() || !fonts_.ok()) return;
    Rect rect = n.localRect();
    const Affine2D& m = n.worldMatrix();
    Decomposed dm = decompose(m);
    if (dm.sx <= 0 || std::abs(dm.sy) < 1e-6f) return;
    // Laid out at the layout's own pixel size; the node's scale only stretches the result.
    float boxW = std::round(std::max(0.f, rect.w) * vp_.scale),
          boxH = std::round(std::max(0.f, rect.h) * vp_.scale);
    TextEntry* e = layoutText(text, boxW, boxH);
    ++stats_.texts;
    if (!e) return;
    const float s = vp_.scale;
    auto toPx = [&](Vec2 l) { return vp_.toPixels(m.apply(l)); };
    // A picture of w x h pixels at (x, y) from the text's top-left corner.
    auto place = [&](SDL_Texture* tex, float x, float y, int w, int h) {
        // Turns pixels into layout units and flips them: the text counts down from the top, the
        // rectangle up from the bottom. At scale 0.5, 10 pixels are 20 units.
        Rect sub{rect.x + (e->offX + x) / s, rect.y + rect.h - (e->offY + y + h) / s, w / s, h / s};
        Vec2 q[4] = {toPx({sub.x, sub.y + sub.h}), toPx({sub.x + sub.w, sub.y + sub.h}),
                     toPx({sub.x + sub.w, sub.y}), toPx({sub.x, sub.y})};
        // The colour is already in the picture, so the tint is white and adds only the alpha.
        drawQuad(r_, tex, float(w), float(h), SDL_FRect{0, 0, float(w), float(h)}, q,
                 SDL_Color{255, 255, 255, to8(a)});
    };
    if (e->tex) place(e->tex, 0, 0, e->w, e->h);
    for (const TextEntry::Placed& p : e->pieces) {
        int w = 0, h = 0;
        SDL_QueryTexture(p.tex.get(), nullptr, nullptr, &w, &h);
        place(p.tex.get(), float(p.x), float(p.y), w, h);
    }
}

}  // namespace zintu::render
