/*
 * Draws the game's sprites in code. buildList() is the catalogue of names, sizes and border
 * values, and ArtBook maps the same names to maker functions. surface() runs a maker when its name
 * is first asked for and keeps the picture. Most makers use Painter, which draws shapes and glyphs
 * on an enlarged canvas and averages it down; felt, glows, rings and masks are computed pixel by
 * pixel in byFormula(). The two tables are written separately, so a new or renamed sprite has to
 * be changed in both, with matching sizes.
 */
#include "platform/render/Art.h"

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include "platform/render/Fonts.h"

namespace zintu::render {

namespace {

// Indexed by id / 13. The order must agree with kSuitGlyph and with drawCardFace(), which inks
// suits 0 and 1 in red.
constexpr const char* kSuitWords[4] = {"karo", "kupa", "maca", "sinek"};
// Indexed by id % 13. For ranks 0 to 8 these are only parts of the picture name: drawCardFace()
// prints rank + 2, so the card named with "1" shows a 2 and the one named with "9" shows a 10. J,
// Q, K and A are also the printed labels.
constexpr const char* kRankNames[13] = {"1", "2", "3", "4", "5", "6", "7",
                                        "8", "9", "J", "Q", "K", "A"};
// Sizes kBacks as well as the list of names. Raising it without adding a style would leave a
// zeroed entry that draws a transparent back.
constexpr int kBackCount = 6;
// Sizes kPeople, which needs one full entry for each name.
constexpr int kProfileCount = 12;
// drawGift() has cases 0 to 6 and draws anything else as the diamond, so a ninth gift would need a
// new case.
constexpr int kGiftCount = 8;
// The position is the number passed to drawFlag(), so the order must match its cases.
constexpr const char* kFlags[4] = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
constexpr double kPi = 3.14159265358979323846;

std::vector<SpriteInfo> buildList() {
    std::vector<SpriteInfo> v;
    // The last four values stay 0 unless given. Where they are set they are larger than the corner
    // radius drawn, such as 56 for a panel whose corners have radius 40, so the rounded corners
    // lie inside them.
    auto add = [&](std::string n, int w, int h, int l = 0, int t = 0, int r = 0, int b = 0) {
        v.push_back(SpriteInfo{std::move(n), w, h, l, t, r, b});
    };
    for (int id = 0; id < 52; ++id) add(cardPictureName(id), kCardWidth, kCardHeight);
    for (auto& n : cardBackNames()) add(n, kCardWidth, kCardHeight);
    for (auto& n : profilePictureNames()) add(n, 160, 160);
    for (auto& n : giftPictureNames()) add(n, 128, 128);
    for (auto* n : kFlags) add(n, 96, 64);
    add("defaultPlayerIcon", 160, 160);
    add("defaultLeaderBoardIcon", 160, 160);
    add("tableBackground", 750, 1334);
    add("white", 8, 8);
    add("circleMask", 256, 256);
    add("avatarFrame", 176, 176);
    add("panel", 256, 256, 56, 56, 56, 56);
    add("panelLight", 256, 256, 56, 56, 56, 56);
    for (auto* c : {"green", "blue", "red", "orange", "purple", "gray"})
        add(std::string("button_") + c, 256, 96, 44, 44, 44, 44);
    add("tabActive", 200, 80, 30, 30, 30, 30);
    add("tabDisabled", 200, 80, 30, 30, 30, 30);
    add("inputField", 256, 80, 30, 30, 30, 30);
    add("bar", 256, 32, 16, 16, 16, 16);
    add("barBg", 256, 32, 16, 16, 16, 16);
    add("toggleOn", 120, 64);
    add("toggleOff", 120, 64);
    add("glow", 256, 256);
    add("glowRing", 240, 240);
    add("glowCard", 190, 250);
    add("turnRing", 200, 200);
    add("effectRotating", 512, 512);
    add("effectDefault", 512, 512);
    add("bluffButton", 160, 160);
    add("acceptButton", 160, 160);
    add("challengeButton", 160, 160);
    add("coin", 96, 96);
    add("giftIcon", 96, 96);
    add("venkorMark", 36, 36);
    add("spinner", 96, 96);
    add("tick", 64, 64);
    add("closeButton", 80, 80);
    add("backButton", 80, 80);
    add("settingsIcon", 80, 80);
    add("crown", 128, 96);
    add("trophy", 128, 128);
    add("prizeWheel", 512, 512);
    add("wheelPointer", 64, 96);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers. Shapes are drawn with SDL2_gfx at `ss` times the size and averaged down, which
// gives smooth edges; the canvas starts as the base colour at alpha 0 so soft edges keep their hue.

struct RGBA {
    Uint8 r, g, b, a;
};
// The casts cut to 8 bits without clamping, so callers must pass 0 to 255; 256 would turn into 0.
constexpr RGBA rgb(int r, int g, int b, int a = 255) {
    return RGBA{Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
}
// Alpha is mixed as well. A t of 0 gives x and 1 gives y: 46 and 255 at 0.35 give 119. t is not
// clamped, so it has to lie between 0 and 1.
RGBA mix(RGBA x, RGBA y, double t) {
    auto m = [t](int a, int b) { return Uint8(std::lround(a + (b - a) * t)); };
    return RGBA{m(x.r, y.r), m(x.g, y.g), m(x.b, y.b), m(x.a, y.a)};
}
// Factors below 1 darken and larger ones brighten up to the limit of 255; 200 at 0.55 gives 110.
// Alpha is kept.
RGBA shade(RGBA c, double f) {
    auto s = [f](int v) { return Uint8(std::clamp<long>(std::lround(v * f), 0, 255)); };
    return RGBA{s(c.r), s(c.g), s(c.b), c.a};
}
RGBA withAlpha(RGBA c, int a) {
    return RGBA{c.r, c.g, c.b, Uint8(a)};
}

// The fixed 32-bit format is what pack() and all direct pixel access below rely on.
SDL_Surface* newSurface(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
}

// Alpha goes in the top byte: red 206, green 24, blue 40 at full alpha become 0xFFCE1828.
Uint32 pack(RGBA c) {
    return (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
}

// Straight-alpha "over" of a colour onto one ARGB8888 pixel.
void blendPixel(Uint32& px, RGBA c, double cover) {
    double sa = c.a / 255.0 * std::clamp(cover, 0.0, 1.0);
    if (sa <= 0) return;
    double da = (px >> 24) / 255.0;
    // Colours are stored without alpha multiplied in, so the sum is divided by the resulting
    // alpha. Half-covering white over opaque black gives alpha 1 and channels of 128. Over a fully
    // transparent pixel the source colour comes through unchanged and only its alpha is scaled.
    double oa = sa + da * (1 - sa);
    auto ch = [&](int shift, int sv) {
        double dv = (px >> shift) & 0xff;
        return oa > 0 ? (sv * sa + dv * da * (1 - sa)) / oa : sv;
    };
    double r = ch(16, c.r), g = ch(8, c.g), b = ch(0, c.b);
    px = (Uint32(std::lround(oa * 255)) << 24) | (Uint32(std::lround(r)) << 16) |
         (Uint32(std::lround(g)) << 8) | Uint32(std::lround(b));
}

// Rotates a surface by 180 degrees in place (for the lower card corner).
void rotate180(SDL_Surface* s) {
    SDL_LockSurface(s);
    // Each row is swapped with its opposite and reversed in the same step. With an odd height the
    // middle row is its own partner: of 5 rows, y runs 0 to 2 and row 2 is reversed by itself,
    // since swapping it across its full width would undo the change.
    for (int y = 0; y < (s->h + 1) / 2; ++y) {
        auto* a = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        auto* b =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + (s->h - 1 - y) * s->pitch);
        if (a == b) {
            std::reverse(a, a + s->w);
        } else {
            for (int x = 0; x < s->w; ++x) std::swap(a[x], b[s->w - 1 - x]);
        }
    }
    SDL_UnlockSurface(s);
}

// Callers give positions in sprite pixels, and S() turns them into canvas pixels. Shapes go
// through the software renderer, while rings and glyphs are written straight to the canvas
// surface, so those methods flush the renderer first to keep the drawing order.
class Painter {
  public:
    Painter(Fonts& fonts, int w, int h, RGBA base, int ss = 3)
        : fonts_(fonts), w_(w), h_(h), ss_(ss) {
        // At the default factor of 3, a 96 by 96 sprite is drawn on 288 by 288 pixels.
        canvas_ = newSurface(w * ss, h * ss);
        SDL_FillRect(canvas_, nullptr, pack(withAlpha(base, 0)));
        r_ = SDL_CreateSoftwareRenderer(canvas_);
    }
    ~Painter() {
        // The renderer draws into the canvas, so it has to go first.
        if (r_) SDL_DestroyRenderer(r_);
        if (canvas_) SDL_FreeSurface(canvas_);
    }
    // Both pointers are owned, so a copy would free them twice.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // SDL2_gfx takes 16-bit coordinates, which at a factor of 3 leaves room for sprite positions
    // up to 10922.
    Sint16 S(double v) const { return Sint16(std::lround(v * ss_)); }
    int ss() const { return ss_; }

    // SDL2_gfx includes both end pixels, hence the - 1: at a factor of 3, x 0 and width 8 cover
    // columns 0 to 23. Boxes that share an edge therefore neither overlap nor leave a gap.
    void box(double x, double y, double w, double h, RGBA c) {
        boxRGBA(r_, S(x), S(y), S(x + w) - 1, S(y + h) - 1, c.r, c.g, c.b, c.a);
    }
    void roundRect(double x, double y, double w, double h, double rad, RGBA c) {
        roundedBoxRGBA(r_, S(x), S(y), S(x + w) - 1, S(y + h) - 1, S(rad), c.r, c.g, c.b, c.a);
    }
    void roundStroke(double x, double y, double w, double h, double rad, double thick, RGBA c) {
        // The stroke grows inwards as nested one-pixel outlines, so the outer size stays as given.
        // A thickness of 1.5 at a factor of 3 rounds to 5 outlines, whose radius shrinks by one
        // each time but not below 1.
        int n = std::max(1, int(std::lround(thick * ss_)));
        for (int i = 0; i < n; ++i)
            roundedRectangleRGBA(r_, S(x) + i, S(y) + i, S(x + w) - 1 - i, S(y + h) - 1 - i,
                                 std::max<Sint16>(1, Sint16(S(rad) - i)), c.r, c.g, c.b, c.a);
    }
    // Vertical gradient inside a rounded rectangle, one horizontal line per canvas row.
    void roundGradient(double x, double y, double w, double h, double rad, RGBA top, RGBA bottom) {
        int y0 = S(y), y1 = S(y + h) - 1, x0 = S(x), x1 = S(x + w) - 1;
        double rr = rad * ss_;
        for (int yy = y0; yy <= y1; ++yy) {
            // t runs from 0 on the first row to 1 on the last; a single row would divide by zero
            // and takes the top colour.
            double t = y1 > y0 ? double(yy - y0) / (y1 - y0) : 0;
            // dy is how far the row lies beyond the centre of the corner arc, and it stays 0
            // between the two corners. A radius of 0 leaves it 0 throughout, which fills a plain
            // rectangle.
            double dy = 0;
            if (yy < y0 + rr) dy = y0 + rr - yy - 0.5;
            if (yy > y1 - rr) dy = yy - (y1 - rr) - 0.5;
            // The circle equation gives how far the arc has drawn in at this row: with a radius of
            // 30 and dy of 18 the half-width is 24, so the line starts 6 pixels further in at each
            // end.
            double inset = dy > 0 ? rr - std::sqrt(std::max(0.0, rr * rr - dy * dy)) : 0;
            RGBA c = mix(top, bottom, t);
            hlineRGBA(r_, Sint16(x0 + std::lround(inset)), Sint16(x1 - std::lround(inset)),
                      Sint16(yy), c.r, c.g, c.b, c.a);
        }
    }
    void circle(double cx, double cy, double rad, RGBA c) {
        filledCircleRGBA(r_, S(cx), S(cy), S(rad), c.r, c.g, c.b, c.a);
    }
    void ellipse(double cx, double cy, double rx, double ry, RGBA c) {
        filledEllipseRGBA(r_, S(cx), S(cy), S(rx), S(ry), c.r, c.g, c.b, c.a);
    }
    // Angles are whole degrees, counted clockwise from the right because y grows downwards; 180 to
    // 360 is the upper half.
    void pie(double cx, double cy, double rad, int from, int to, RGBA c) {
        filledPieRGBA(r_, S(cx), S(cy), S(rad), Sint16(from), Sint16(to), c.r, c.g, c.b, c.a);
    }
    // A ring drawn pixel by pixel on the canvas (SDL2_gfx has no thick circle).
    void ring(double cx, double cy, double rad, double thick, RGBA c) {
        // Pixels are written directly below, so queued shapes must reach the canvas first or they
        // would later cover the ring. The clip rectangle has no effect on a ring.
        flush();
        // T is half the thickness. The ring spreads to both sides of rad, so its outer edge lies
        // at rad + thick / 2.
        double C = cx * ss_, Cy = cy * ss_, R = rad * ss_, T = thick * ss_ / 2;
        // The scan is limited to the ring's own square, with 2 pixels to spare for the soft edge,
        // and cut to the canvas so no pixel outside it is written.
        int x0 = std::max(0, int(C - R - T - 2)), x1 = std::min(canvas_->w - 1, int(C + R + T + 2));
        int y0 = std::max(0, int(Cy - R - T - 2)),
            y1 = std::min(canvas_->h - 1, int(Cy + R + T + 2));
        SDL_LockSurface(canvas_);
        for (int y = y0; y <= y1; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas_->pixels) +
                                                  y * canvas_->pitch);
            for (int x = x0; x <= x1; ++x) {
                double d = std::hypot(x + 0.5 - C, y + 0.5 - Cy);
                // Coverage is full inside the band and drops to 0 across one pixel at either edge.
                // With T of 3, a pixel 3 away from R gets 0.5 and one 3.5 away gets 0.
                double cover = std::clamp(T - std::abs(d - R) + 0.5, 0.0, 1.0);
                if (cover > 0) blendPixel(row[x], c, cover);
            }
        }
        SDL_UnlockSurface(canvas_);
    }
    // The points are taken in order around the outline, and the last is joined to the first.
    void poly(const std::vector<std::pair<double, double>>& pts, RGBA c) {
        std::vector<Sint16> vx, vy;
        for (auto& [px, py] : pts) {
            vx.push_back(S(px));
            vy.push_back(S(py));
        }
        filledPolygonRGBA(r_, vx.data(), vy.data(), int(vx.size()), c.r, c.g, c.b, c.a);
    }
    void line(double x1, double y1, double x2, double y2, double width, RGBA c) {
        // The width is passed as a Uint8, so it is kept between 1 and 255 canvas pixels; 1.6 at a
        // factor of 3 becomes 5.
        thickLineRGBA(r_, S(x1), S(y1), S(x2), S(y2),
                      Uint8(std::clamp<long>(std::lround(width * ss_), 1, 255)), c.r, c.g, c.b,
                      c.a);
        // Round caps, so strokes join cleanly.
        circle(x1, y1, width / 2, c);
        circle(x2, y2, width / 2, c);
    }
    // Ten points 36 degrees apart alternate between the outer and inner radius. A rot of -90 puts
    // the first tip at the top, and 180 turns it to the left.
    void star(double cx, double cy, double outer, double inner, RGBA c, double rot = -90) {
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 10; ++i) {
            double a = (rot + i * 36) * kPi / 180;
            double rr = i % 2 ? inner : outer;
            pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        poly(pts, c);
    }
    // Limits the shapes drawn through the renderer until unclip() is called.
    void clip(double x, double y, double w, double h) {
        SDL_Rect rc{S(x), S(y), S(w), S(h)};
        SDL_RenderSetClipRect(r_, &rc);
    }
    void unclip() { SDL_RenderSetClipRect(r_, nullptr); }

    // One glyph, its visible ink centred on (cx, cy); px is the font size in sprite pixels.
    void glyph(Uint32 cp, double px, RGBA c, double cx, double cy, bool bold = false,
               bool flip = false) {
        // The font is opened at the enlarged size so the glyph is averaged down like the shapes.
        // Without a font nothing is drawn.
        TTF_Font* f = fonts_.get(int(std::lround(px * ss_)), bold);
        if (!f) return;
        int minx, maxx, miny, maxy, adv;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) return;
        SDL_Surface* g = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{c.r, c.g, c.b, c.a});
        if (!g) return;
        int asc = TTF_FontAscent(f);
        // The glyph surface is as tall as a whole text line, so centring the surface would leave
        // the symbol off centre. The metrics count up from the baseline and the surface counts
        // down from its top: with an ascent of 30 and ink from 0 to 20, the ink centre is at row
        // 20.
        double vx = (minx + maxx) / 2.0, vy = asc - (miny + maxy) / 2.0;
        placeCentred(g, vx, vy, cx, cy, flip);
    }
    // A short ASCII text, its ink centred on (cx, cy).
    void text(const std::string& s, double px, RGBA c, double cx, double cy, bool bold = false,
              bool flip = false) {
        TTF_Font* f = fonts_.get(int(std::lround(px * ss_)), bold);
        if (!f || s.empty()) return;
        // The extremes start far beyond any real value, so the first measured character replaces
        // all four. pen is where the next character begins.
        int pen = 0, lo = 1 << 20, hi = -(1 << 20), left = 1 << 20, right = -(1 << 20);
        // Each byte is measured as one character, which holds for ASCII only. A character without
        // metrics is left out of the measuring.
        for (unsigned char ch : s) {
            int minx, maxx, miny, maxy, adv;
            if (TTF_GlyphMetrics32(f, ch, &minx, &maxx, &miny, &maxy, &adv) != 0) continue;
            lo = std::min(lo, miny);
            hi = std::max(hi, maxy);
            left = std::min(left, pen + minx);
            // Positions are relative to the start of the text: if the first character advances by
            // 20, the second one's right edge is 20 plus its own maxx.
            right = std::max(right, pen + maxx);
            pen += adv;
        }
        SDL_Surface* g = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{c.r, c.g, c.b, c.a});
        if (!g) return;
        int asc = TTF_FontAscent(f);
        placeCentred(g, (left + right) / 2.0, asc - (lo + hi) / 2.0, cx, cy, flip);
    }

    // Hands the averaged-down picture over to the caller.
    SDL_Surface* finish() {
        flush();
        SDL_Surface* out = newSurface(w_, h_);
        SDL_LockSurface(canvas_);
        SDL_LockSurface(out);
        // Each sprite pixel is the average of this many canvas pixels, 9 at the default factor.
        const int n = ss_ * ss_;
        for (int y = 0; y < h_; ++y) {
            auto* dst =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
            for (int x = 0; x < w_; ++x) {
                // r, g and b are weighted by alpha, while ur, ug and ub are plain sums. Weighting
                // keeps transparent pixels from tinting an edge: 3 opaque red pixels among 9 give
                // alpha 85 and still pure red.
                double a = 0, r = 0, g = 0, b = 0, ur = 0, ug = 0, ub = 0;
                for (int sy = 0; sy < ss_; ++sy) {
                    auto* src = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas_->pixels) +
                                                          (y * ss_ + sy) * canvas_->pitch);
                    for (int sx = 0; sx < ss_; ++sx) {
                        Uint32 p = src[x * ss_ + sx];
                        double pa = (p >> 24) / 255.0;
                        a += pa;
                        r += ((p >> 16) & 0xff) * pa;
                        g += ((p >> 8) & 0xff) * pa;
                        b += (p & 0xff) * pa;
                        ur += (p >> 16) & 0xff;
                        ug += (p >> 8) & 0xff;
                        ub += p & 0xff;
                    }
                }
                // With no alpha in the block there is nothing to weight by, so the plain average
                // is used. It keeps the base colour in invisible pixels instead of turning them
                // black.
                RGBA c = a > 0 ? rgb(int(std::lround(r / a)), int(std::lround(g / a)),
                                     int(std::lround(b / a)), int(std::lround(a / n * 255)))
                               : rgb(int(ur / n), int(ug / n), int(ub / n), 0);
                dst[x] = pack(c);
            }
        }
        SDL_UnlockSurface(out);
        SDL_UnlockSurface(canvas_);
        return out;
    }

    // Pixel access for effects drawn by formula, at canvas resolution.
    template <class F>
    void each(F&& f) {
        flush();
        SDL_LockSurface(canvas_);
        for (int y = 0; y < canvas_->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas_->pixels) +
                                                  y * canvas_->pitch);
            for (int x = 0; x < canvas_->w; ++x) f(row[x], (x + 0.5) / ss_, (y + 0.5) / ss_);
        }
        SDL_UnlockSurface(canvas_);
    }

  private:
    // The renderer queues its commands; reading or writing the canvas before they are carried out
    // would miss them or be overdrawn by them.
    void flush() { SDL_RenderFlush(r_); }
    // Takes over g and frees it. (vx, vy) is the ink centre in g's own pixels, and (cx, cy) is
    // where it should land in sprite pixels.
    void placeCentred(SDL_Surface* g, double vx, double vy, double cx, double cy, bool flip) {
        flush();
        if (flip) {
            rotate180(g);
            // Turning the surface also moves the ink centre to the opposite side: in a surface 40
            // wide, 15 becomes 25.
            vx = g->w - vx;
            vy = g->h - vy;
        }
        // Blending keeps the glyph's transparent surroundings from wiping out what lies beneath.
        SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_BLEND);
        SDL_Rect dst{int(std::lround(cx * ss_ - vx)), int(std::lround(cy * ss_ - vy)), g->w, g->h};
        SDL_BlitSurface(g, nullptr, canvas_, &dst);
        SDL_FreeSurface(g);
    }

    Fonts& fonts_;
    // w_ and h_ are the finished sprite's size; the canvas is ss_ times as large in each
    // direction.
    int w_, h_, ss_;
    SDL_Surface* canvas_ = nullptr;
    SDL_Renderer* r_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Cards

constexpr RGBA kRed = rgb(206, 24, 40);
constexpr RGBA kBlack = rgb(26, 28, 38);
constexpr RGBA kCardWhite = rgb(252, 251, 246);
constexpr RGBA kGold = rgb(232, 186, 64);
constexpr Uint32 kSuitGlyph[4] = {0x2666, 0x2665, 0x2660, 0x2663};  // karo kupa maca sinek

// The card stops 5 pixels short of the sprite's height to leave room for the shadow, which is why
// the card drawings subtract 5 from kCardHeight. The shadow is three overlapping translucent
// shapes, so it is darkest next to the card.
void cardBody(Painter& p, RGBA face) {
    const double W = kCardWidth, H = kCardHeight;
    // Soft shadow below the card, then the card itself.
    for (int i = 3; i >= 1; --i)
        p.roundRect(2 + i * 0.3, 3 + i, W - 4, H - 5, 12, rgb(0, 0, 0, 22));
    // The grey shape is one pixel larger than the face on each side and remains visible as a thin
    // rim.
    p.roundRect(2, 1, W - 4, H - 5, 12, rgb(150, 150, 150));
    p.roundRect(3, 2, W - 6, H - 7, 11, face);
}

// id must be 0 to 51, as it indexes the tables unchecked. For example 35 gives suit 2 and rank 9,
// the J of "maca".
SDL_Surface* drawCardFace(Fonts& fonts, int id) {
    const int suit = id / 13, rank = id % 13;
    const RGBA ink = (suit == 0 || suit == 1) ? kRed : kBlack;
    const Uint32 sg = kSuitGlyph[suit];
    // Ranks 0 to 8 print as 2 to 10, and the rest take their letter from kRankNames.
    const std::string label = rank <= 8 ? std::to_string(rank + 2) : std::string(kRankNames[rank]);
    Painter p(fonts, kCardWidth, kCardHeight, kCardWhite);
    cardBody(p, kCardWhite);
    const double W = kCardWidth, H = kCardHeight - 5;

    // Corners: rank over a small suit, repeated upside down at the bottom right.
    const double rankPx = label.size() > 1 ? 30 : 34;
    p.text(label, rankPx, ink, 22, 25, true);
    p.glyph(sg, 26, ink, 22, 53);
    // The lower corner mirrors the upper one. The face runs from y 2 to H, so the mirror image of
    // 25 is H + 2 - 25, and the final true turns the glyph upside down.
    p.text(label, rankPx, ink, W - 22, H - 25 + 2, true, true);
    p.glyph(sg, 26, ink, W - 22, H - 53 + 2, false, true);

    const double cx = W / 2 + 1, cy = H / 2 + 1;
    // Ranks 9 to 11 are J, Q and K, 12 is the ace with a ring around a larger suit sign, and the
    // others show one big suit sign in the middle.
    if (rank >= 9 && rank <= 11) {
        // Court cards: a framed panel with the letter and a figure.
        RGBA tint = ink.r > 100 ? rgb(253, 234, 226) : rgb(228, 234, 248);
        // The gold shape lies 3 pixels outside the tinted one, and that difference is the frame.
        p.roundRect(41, 34, W - 80, H - 66, 8, kGold);
        p.roundRect(44, 37, W - 86, H - 72, 6, tint);
        // These are the chess symbols for knight, queen and king, used for J, Q and K.
        const Uint32 figure = rank == 9 ? 0x265E : rank == 10 ? 0x265B : 0x265A;
        p.glyph(figure, 40, shade(ink, 0.9), cx, 66);
        p.text(label, 66, ink, cx, cy + 14, true);
        p.glyph(sg, 22, ink, cx, H - 50);
    } else if (rank == 12) {
        p.ring(cx, cy, 46, 2, withAlpha(ink, 90));
        p.glyph(sg, 104, ink, cx, cy);
    } else {
        p.glyph(sg, 84, ink, cx, cy);
    }
    return p.finish();
}

// main fills the back and the disc in the middle; light is laid over it, partly transparent, for
// the pattern and the inner outline.
struct BackStyle {
    RGBA main, light;
    int pattern;  // 0 lattice, 1 stripes, 2 dots
};
// In the order of cardBackNames(): entry 0 is "cardBG", entry 1 is "cardBG_1" and so on.
constexpr BackStyle kBacks[kBackCount] = {
    {rgb(170, 28, 40), rgb(226, 96, 96), 0},  {rgb(30, 70, 160), rgb(100, 150, 230), 0},
    {rgb(20, 110, 60), rgb(90, 190, 120), 1}, {rgb(96, 40, 140), rgb(170, 120, 220), 2},
    {rgb(30, 32, 40), rgb(200, 170, 80), 1},  {rgb(200, 100, 20), rgb(250, 190, 90), 2},
};

SDL_Surface* drawCardBack(Fonts& fonts, int k) {
    const BackStyle& st = kBacks[k];
    Painter p(fonts, kCardWidth, kCardHeight, kCardWhite);
    cardBody(p, kCardWhite);
    const double W = kCardWidth, H = kCardHeight - 5;
    const double x = 11, y = 10, w = W - 22, h = H - 20;
    p.roundRect(x, y, w, h, 8, st.main);
    // The pattern lines begin and end outside the coloured field; the clip cuts them 2 pixels
    // inside its edge.
    p.clip(x + 2, y + 2, w - 4, h - 4);
    RGBA pat = withAlpha(st.light, 150);
    if (st.pattern == 0) {
        // Each line moves sideways by h on its way down, so starting at -h is needed to reach the
        // lower left part. The second line runs the other way and makes the lattice.
        for (double d = -h; d < w + h; d += 14) {
            p.line(x + d, y, x + d + h, y + h, 1.6, pat);
            p.line(x + d + h, y, x + d, y + h, 1.6, pat);
        }
    } else if (st.pattern == 1) {
        for (double d = -h; d < w + h; d += 12) p.line(x + d, y, x + d + h, y + h, 4, pat);
    } else {
        // Every second row of dots is shifted by 7, half the spacing of 14.
        for (double yy = y + 8; yy < y + h; yy += 14)
            for (double xx = x + 8 + (int((yy - y) / 14) % 2) * 7; xx < x + w; xx += 14)
                p.circle(xx, yy, 3, pat);
    }
    p.unclip();
    p.roundStroke(x + 4, y + 4, w - 8, h - 8, 6, 1.5, withAlpha(st.light, 220));
    const double cx = W / 2 + 1, cy = H / 2 + 1;
    // A disc in the main colour covers the pattern, so the ring and the letter stand on a plain
    // ground.
    p.circle(cx, cy, 28, st.main);
    p.ring(cx, cy, 27, 3, kCardWhite);
    p.text("Z", 34, kCardWhite, cx, cy, true);
    return p.finish();
}

// ---------------------------------------------------------------------------------------------
// People

struct Person {
    // bg1 and bg2 are the top and bottom of the background gradient. shirt also colours the cap of
    // style 2, and hair also colours the beard.
    RGBA bg1, bg2, skin, hair, shirt;
    int hairStyle;  // 0 short, 1 long, 2 cap, 3 bald, 4 curly
    bool glasses, beard;
};
// The position is the number in the picture's name: entry 0 is drawn for "profile_0".
constexpr Person kPeople[kProfileCount] = {
    {rgb(90, 160, 230), rgb(40, 90, 170), rgb(240, 200, 160), rgb(60, 40, 30), rgb(220, 60, 60), 0,
     false, false},
    {rgb(250, 170, 90), rgb(210, 100, 40), rgb(230, 180, 140), rgb(120, 60, 30), rgb(40, 120, 200),
     1, false, false},
    {rgb(120, 200, 140), rgb(40, 130, 80), rgb(200, 150, 110), rgb(20, 20, 20), rgb(250, 200, 60),
     2, false, false},
    {rgb(200, 140, 220), rgb(120, 60, 160), rgb(245, 210, 180), rgb(200, 160, 80), rgb(70, 70, 90),
     0, true, false},
    {rgb(240, 120, 120), rgb(170, 40, 60), rgb(170, 120, 90), rgb(30, 20, 20), rgb(240, 240, 240),
     4, false, false},
    {rgb(100, 210, 210), rgb(30, 130, 140), rgb(240, 200, 160), rgb(90, 50, 30), rgb(160, 60, 160),
     3, true, true},
    {rgb(250, 220, 100), rgb(220, 150, 30), rgb(220, 170, 130), rgb(40, 30, 30), rgb(30, 150, 100),
     1, true, false},
    {rgb(150, 170, 250), rgb(70, 80, 190), rgb(190, 140, 100), rgb(50, 30, 20), rgb(240, 130, 40),
     0, false, true},
    {rgb(180, 230, 120), rgb(90, 160, 50), rgb(250, 215, 190), rgb(170, 80, 40), rgb(60, 90, 200),
     4, false, false},
    {rgb(240, 160, 200), rgb(190, 70, 130), rgb(230, 190, 150), rgb(230, 200, 120), rgb(30, 30, 30),
     1, false, false},
    {rgb(160, 160, 170), rgb(80, 80, 100), rgb(210, 160, 120), rgb(100, 100, 100), rgb(200, 40, 40),
     2, true, true},
    {rgb(255, 190, 130), rgb(230, 110, 80), rgb(150, 100, 70), rgb(10, 10, 10), rgb(250, 220, 80),
     3, false, true},
};

// Paints from back to front: background, long hair, shirt, neck, head, hair or cap, beard, then
// eyes, mouth and glasses. Moving a step changes what covers what.
SDL_Surface* drawPerson(Fonts& fonts, const Person& pp) {
    Painter p(fonts, 160, 160, pp.bg1);
    p.roundGradient(0, 0, 160, 160, 0, pp.bg1, pp.bg2);
    // The head's centre; hair, beard, eyes and glasses are placed relative to it.
    const double cx = 80, hy = 68;
    if (pp.hairStyle == 1) p.roundRect(cx - 38, hy - 30, 76, 86, 30, pp.hair);  // long hair behind
    // The ellipse is centred below the sprite's lower edge, so only its top from y 118 shows, as
    // shoulders.
    p.ellipse(cx, 168, 62, 50, pp.shirt);
    p.roundRect(cx - 12, hy + 22, 24, 24, 8, shade(pp.skin, 0.9));
    p.circle(cx, hy, 34, pp.skin);
    switch (pp.hairStyle) {
        case 0:
            // Short hair covers the upper half of the head with a radius 2 larger than the head's
            // 34. Long hair runs from 170 to 370, 10 degrees further down on each side.
            p.pie(cx, hy - 2, 36, 180, 360, pp.hair);
            break;
        case 1:
            p.pie(cx, hy - 4, 37, 170, 370, pp.hair);
            break;
        case 2:
            p.pie(cx, hy - 6, 37, 180, 360, pp.shirt);
            p.roundRect(cx - 10, hy - 12, 58, 10, 5, shade(pp.shirt, 0.8));
            break;
        case 4:
            // Nine circles spaced 17.5 degrees apart run from 200 to 340 degrees, over the top of
            // the head.
            for (int i = 0; i < 9; ++i) {
                double a = (200 + i * 17.5) * kPi / 180;
                p.circle(cx + 30 * std::cos(a), hy - 2 + 30 * std::sin(a), 11, pp.hair);
            }
            break;
        // Style 3 ends up here and gets no hair.
        default:
            break;
    }
    // Covers the lower part of the face, so it must come before the mouth, which is given a
    // lighter colour to show up on it.
    if (pp.beard) p.pie(cx, hy + 6, 32, 25, 155, pp.hair);
    p.circle(cx - 12, hy + 2, 3.5, rgb(30, 30, 40));
    p.circle(cx + 12, hy + 2, 3.5, rgb(30, 30, 40));
    p.line(cx - 9, hy + 18, cx + 9, hy + 18, 2.5, pp.beard ? rgb(240, 150, 150) : rgb(150, 60, 60));
    if (pp.glasses) {
        // The rings share their centres with the eyes drawn above.
        p.ring(cx - 12, hy + 2, 9, 2.5, rgb(30, 30, 40));
        p.ring(cx + 12, hy + 2, 9, 2.5, rgb(30, 30, 40));
        p.line(cx - 3, hy + 1, cx + 3, hy + 1, 2, rgb(30, 30, 40));
    }
    return p.finish();
}

// The same shoulders and head as drawPerson() in slightly different proportions, all in one
// colour.
SDL_Surface* drawSilhouette(Fonts& fonts, RGBA top, RGBA bottom, RGBA figure) {
    Painter p(fonts, 160, 160, top);
    p.roundGradient(0, 0, 160, 160, 0, top, bottom);
    p.ellipse(80, 170, 60, 52, figure);
    p.circle(80, 66, 34, figure);
    return p.finish();
}

// ---------------------------------------------------------------------------------------------
// Per-pixel pictures: felt, glows, masks, rings.

template <class F>
SDL_Surface* byFormula(int w, int h, RGBA base, F&& f) {
    // There is no enlarged canvas here, so f has to supply soft edges through its alpha. It is
    // called once for each pixel centre, starting at (0.5, 0.5) and going row by row, an order
    // that matters to formulas that keep state, like the noise in drawFelt(). The caller owns the
    // surface.
    SDL_Surface* s = newSurface(w, h);
    SDL_FillRect(s, nullptr, pack(withAlpha(base, 0)));
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = pack(f(x + 0.5, y + 0.5));
    }
    SDL_UnlockSurface(s);
    return s;
}

SDL_Surface* drawFelt() {
    // The fixed seed makes the grain come out the same on each run.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> noise(-1, 1);
    const double W = 750, H = 1334;
    return byFormula(750, 1334, rgb(30, 110, 60), [&](double x, double y) {
        // Distances are scaled so that d reaches 1 at 75 percent of the width or 62 percent of the
        // height from the centre, which sits a little above the middle. The light patch is
        // therefore an ellipse.
        double dx = (x - W / 2) / (W * 0.75), dy = (y - H * 0.46) / (H * 0.62);
        double d = std::min(1.0, std::sqrt(dx * dx + dy * dy));
        // Brightness falls from 1 in the centre to 0.45 at d = 1, give or take 0.05 of noise, so
        // green goes from about 128 to 57.
        double light = 1.0 - 0.55 * d * d + 0.05 * noise(rng);
        RGBA c =
            rgb(int(std::clamp(38 * light, 0.0, 255.0)), int(std::clamp(128 * light, 0.0, 255.0)),
                int(std::clamp(70 * light, 0.0, 255.0)));
        return c;
    });
}

// Distance from a point to the edge of a rounded rectangle: negative inside, 0 on the edge,
// positive outside. hw and hh are half the width and height. With centre (95, 125), half sizes 75
// and 105 and radius 12, the point (180, 125) gives qx 22 and qy -93, so the result is 22 - 12 =
// 10.
double sdRoundRect(double x, double y, double cx, double cy, double hw, double hh, double r) {
    double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// ---------------------------------------------------------------------------------------------
// Interface pieces

SDL_Surface* drawButton(Fonts& fonts, RGBA c) {
    const double W = 256, H = 96;
    Painter p(fonts, 256, 96, c);
    p.roundRect(2, 8, W - 4, H - 10, 30, rgb(0, 0, 0, 70));
    // The dark shape ends at y 90 and the face at 86, while at the top they start only 2 pixels
    // apart. The wider strip below makes the button look raised.
    p.roundRect(2, 2, W - 4, H - 8, 30, shade(c, 0.55));
    p.roundGradient(5, 4, W - 10, H - 14, 27, mix(c, rgb(255, 255, 255), 0.35), shade(c, 0.85));
    // A translucent white sheen over the upper 42 percent of the face, fading downwards.
    p.roundGradient(14, 8, W - 28, (H - 14) * 0.42, 18, rgb(255, 255, 255, 110),
                    rgb(255, 255, 255, 25));
    return p.finish();
}

SDL_Surface* drawPanel(Fonts& fonts, RGBA top, RGBA bottom, RGBA border) {
    Painter p(fonts, 256, 256, top);
    p.roundRect(4, 8, 248, 246, 40, rgb(0, 0, 0, 80));
    p.roundRect(2, 2, 252, 248, 40, border);
    // Inset by 5 pixels with a radius smaller by 5, so the border keeps the same width around the
    // corners.
    p.roundGradient(7, 7, 242, 238, 35, top, bottom);
    p.roundStroke(12, 12, 232, 228, 31, 1.5, withAlpha(mix(top, rgb(255, 255, 255), 0.5), 120));
    return p.finish();
}

// icon draws last, on top of the sheen and the white ring. The button is 160 pixels square with
// its centre at (80, 80), and the ring's inner edge leaves a radius of about 63 for the symbol.
// icon must not be empty.
SDL_Surface* roundButtonWith(Fonts& fonts, RGBA c, const std::function<void(Painter&)>& icon) {
    Painter p(fonts, 160, 160, c);
    p.circle(80, 86, 74, rgb(0, 0, 0, 70));
    p.circle(80, 80, 74, shade(c, 0.55));
    p.circle(80, 80, 70, c);
    p.ellipse(80, 50, 48, 26, rgb(255, 255, 255, 55));
    p.ring(80, 80, 65, 3, rgb(255, 255, 255, 210));
    icon(p);
    return p.finish();
}

SDL_Surface* drawCoin(Fonts& fonts, double size) {
    // The measures are laid out for a 96 pixel coin and scaled by k: a size of 48 gives k 0.5 and
    // an outer radius of 23.
    const double k = size / 96.0, c = size / 2;
    Painter p(fonts, int(size), int(size), kGold);
    p.circle(c, c + 2 * k, 46 * k, rgb(0, 0, 0, 60));
    p.circle(c, c, 46 * k, rgb(168, 110, 20));
    p.circle(c, c, 42 * k, rgb(250, 204, 64));
    p.ring(c, c, 33 * k, 3 * k, rgb(200, 140, 30));
    p.star(c, c, 22 * k, 9 * k, rgb(214, 150, 30));
    p.ellipse(c - 12 * k, c - 20 * k, 18 * k, 9 * k, rgb(255, 255, 255, 90));
    return p.finish();
}

// k is the number in the "gift_" name. Within each case later shapes cover earlier ones, so the
// order of the calls is part of the picture.
SDL_Surface* drawGift(Fonts& fonts, int k) {
    Painter p(fonts, 128, 128, rgb(255, 255, 255));
    switch (k) {
        case 0: {  // rose
            // The stem is drawn first so the petals hide its upper end.
            p.line(64, 62, 64, 120, 5, rgb(40, 140, 50));
            p.ellipse(48, 96, 16, 7, rgb(50, 160, 60));
            p.ellipse(80, 86, 16, 7, rgb(50, 160, 60));
            p.circle(52, 44, 20, rgb(200, 20, 40));
            p.circle(76, 44, 20, rgb(200, 20, 40));
            p.circle(64, 30, 20, rgb(220, 40, 60));
            p.circle(64, 50, 18, rgb(235, 60, 80));
            p.ring(64, 42, 9, 3, rgb(160, 10, 30));
            break;
        }
        case 1: {  // coffee
            p.ellipse(64, 110, 50, 10, rgb(230, 230, 235));
            // The ring is centred on the cup's right edge and drawn before the cup, which hides
            // its left half and leaves a handle.
            p.ring(96, 72, 14, 6, rgb(245, 245, 250));
            p.roundRect(26, 46, 70, 62, 16, rgb(245, 245, 250));
            p.ellipse(61, 50, 33, 8, rgb(110, 60, 30));
            for (int i = 0; i < 3; ++i)
                p.line(46 + i * 15, 34, 50 + i * 15, 12, 3, rgb(200, 200, 210, 160));
            break;
        }
        case 2: {  // tea glass on a saucer
            p.ellipse(64, 112, 46, 9, rgb(200, 30, 40));
            // Listed clockwise from the upper left; the points at y 60 pull the sides in to form
            // the waist.
            p.poly({{40, 26}, {88, 26}, {78, 60}, {84, 100}, {44, 100}, {50, 60}},
                   rgb(190, 70, 20, 230));
            p.poly({{40, 26}, {88, 26}, {86, 34}, {42, 34}}, rgb(255, 255, 255, 120));
            p.line(52, 40, 56, 90, 3, rgb(255, 255, 255, 90));
            break;
        }
        case 3: {  // cake
            p.roundRect(20, 70, 88, 40, 8, rgb(240, 150, 180));
            p.roundRect(30, 44, 68, 30, 8, rgb(250, 230, 210));
            // A white stripe across the lower tier, which spans y 70 to 110.
            p.box(20, 84, 88, 6, rgb(255, 255, 255));
            p.line(64, 20, 64, 44, 5, rgb(120, 170, 240));
            p.ellipse(64, 14, 5, 8, rgb(255, 190, 40));
            p.circle(46, 46, 6, rgb(210, 20, 40));
            p.circle(82, 46, 6, rgb(210, 20, 40));
            break;
        }
        case 4:  // heart
            p.glyph(0x2665, 120, rgb(220, 30, 60), 64, 66);
            p.ellipse(44, 42, 12, 7, rgb(255, 255, 255, 110));
            break;
        case 5:  // star
            // The darker star is larger and sits 2 pixels lower, so it shows as an outline and
            // shadow.
            p.star(64, 68, 58, 24, rgb(200, 140, 20));
            p.star(64, 66, 52, 21, rgb(255, 210, 60));
            break;
        case 6: {  // crown
            p.poly({{16, 100}, {10, 36}, {40, 66}, {64, 24}, {88, 66}, {118, 36}, {112, 100}},
                   kGold);
            p.box(16, 96, 96, 14, rgb(200, 150, 40));
            p.circle(64, 80, 9, rgb(210, 20, 40));
            p.circle(36, 84, 6, rgb(30, 120, 220));
            p.circle(92, 84, 6, rgb(30, 160, 80));
            break;
        }
        default: {  // diamond
            p.poly({{30, 44}, {46, 22}, {82, 22}, {98, 44}, {64, 110}}, rgb(90, 200, 240));
            // Drawn over the full outline in a darker blue, leaving the top band as a lighter
            // facet.
            p.poly({{30, 44}, {98, 44}, {64, 110}}, rgb(50, 160, 220));
            p.poly({{46, 22}, {64, 44}, {82, 22}}, rgb(180, 240, 255));
            p.line(64, 44, 64, 108, 2, rgb(230, 250, 255, 160));
            break;
        }
    }
    return p.finish();
}

// k follows the order of kFlags, and any value other than 0 to 2 draws the last flag.
SDL_Surface* drawFlag(Fonts& fonts, int k) {
    Painter p(fonts, 96, 64, rgb(255, 255, 255));
    const RGBA white = rgb(255, 255, 255);
    switch (k) {
        case 0:  // tr
            p.roundRect(0, 0, 96, 64, 6, rgb(227, 10, 23));
            p.circle(38, 32, 17, white);
            // A smaller red disc, shifted 4.5 pixels to the right, cuts the white one down to a
            // crescent.
            p.circle(42.5, 32, 13.6, rgb(227, 10, 23));
            p.star(58, 32, 8.5, 3.5, white, 180);
            break;
        case 1: {  // en
            p.roundRect(0, 0, 96, 64, 6, rgb(1, 33, 105));
            p.clip(0, 0, 96, 64);
            p.line(0, 0, 96, 64, 11, white);
            p.line(96, 0, 0, 64, 11, white);
            p.line(0, 0, 96, 64, 4, rgb(200, 16, 46));
            p.line(96, 0, 0, 64, 4, rgb(200, 16, 46));
            // The upright cross goes over the diagonals and hides where they meet. Its red bars
            // are 8 pixels narrower than the white ones, leaving a white edge of 4 on each side.
            p.box(38, 0, 20, 64, white);
            p.box(0, 22, 96, 20, white);
            p.box(42, 0, 12, 64, rgb(200, 16, 46));
            p.box(0, 26, 96, 12, rgb(200, 16, 46));
            p.unclip();
            break;
        }
        case 2:  // de
            // The whole flag starts in the bottom colour so that only the outer corners are
            // rounded. The box squares off the lower corners of the dark stripe, and the red band
            // then covers y 21 to 43, which leaves three stripes of nearly equal height.
            p.roundRect(0, 0, 96, 64, 6, rgb(255, 206, 0));
            p.roundRect(0, 0, 96, 30, 6, rgb(20, 20, 20));
            p.box(0, 16, 96, 14, rgb(20, 20, 20));
            p.box(0, 21, 96, 22, rgb(221, 0, 0));
            break;
        default:  // fr
            p.roundRect(0, 0, 96, 64, 6, rgb(239, 65, 53));
            // The left stripe is drawn 40 wide and the white one starts at 32, covering its
            // rounded right corners. Each stripe ends up 32 wide.
            p.roundRect(0, 0, 40, 64, 6, rgb(0, 85, 164));
            p.box(32, 0, 32, 64, white);
            break;
    }
    return p.finish();
}

SDL_Surface* drawTab(Fonts& fonts, RGBA top, RGBA bottom) {
    Painter p(fonts, 200, 80, top);
    // Both shapes end at the sprite's lower edge, so the darker rim shows at the top and the sides
    // but not below.
    p.roundRect(2, 2, 196, 78, 22, shade(bottom, 0.7));
    p.roundGradient(4, 4, 192, 76, 20, top, bottom);
    return p.finish();
}

SDL_Surface* drawBar(Fonts& fonts, RGBA top, RGBA bottom, RGBA edge) {
    Painter p(fonts, 256, 32, top);
    // The radius of 15 on a height of 32 makes the ends almost half circles; the gradient lies 2
    // pixels inside this edge.
    p.roundRect(0, 0, 256, 32, 15, edge);
    p.roundGradient(2, 2, 252, 28, 13, top, bottom);
    return p.finish();
}

SDL_Surface* drawToggle(Fonts& fonts, bool on) {
    RGBA c = on ? rgb(60, 180, 90) : rgb(150, 150, 160);
    Painter p(fonts, 120, 64, c);
    p.roundRect(2, 4, 116, 56, 28, shade(c, 0.7));
    p.roundGradient(4, 6, 112, 52, 26, mix(c, rgb(255, 255, 255), 0.2), c);
    // The two knob positions lie 28 pixels either side of the middle at 60.
    double kx = on ? 88 : 32;
    p.circle(kx, 34, 24, rgb(0, 0, 0, 50));
    p.circle(kx, 32, 23, rgb(250, 250, 250));
    return p.finish();
}

SDL_Surface* drawSpinner(Fonts& fonts) {
    Painter p(fonts, 96, 96, rgb(255, 255, 255));
    // Twelve dots, 30 degrees apart, run clockwise from the top. Their alpha climbs from 40 to
    // 238, which stays within a byte; more dots at this step would overflow it.
    for (int i = 0; i < 12; ++i) {
        double a = (i * 30 - 90) * kPi / 180;
        p.circle(48 + 36 * std::cos(a), 48 + 36 * std::sin(a), 7, rgb(255, 255, 255, 40 + i * 18));
    }
    return p.finish();
}

SDL_Surface* drawTrophy(Fonts& fonts) {
    Painter p(fonts, 128, 128, kGold);
    // The handles come before the cup, which hides their inner parts.
    p.ring(30, 44, 16, 6, rgb(210, 160, 40));
    p.ring(98, 44, 16, 6, rgb(210, 160, 40));
    p.poly({{28, 20}, {100, 20}, {92, 62}, {74, 80}, {54, 80}, {36, 62}}, kGold);
    p.box(56, 78, 16, 18, rgb(210, 160, 40));
    p.roundRect(36, 94, 56, 14, 4, rgb(180, 120, 30));
    p.roundRect(30, 106, 68, 14, 4, rgb(140, 90, 20));
    p.star(64, 44, 14, 6, rgb(255, 240, 170));
    p.line(42, 28, 48, 58, 4, rgb(255, 255, 255, 90));
    return p.finish();
}

SDL_Surface* drawCrown(Fonts& fonts) {
    Painter p(fonts, 128, 96, kGold);
    p.poly({{14, 84}, {6, 20}, {38, 52}, {64, 8}, {90, 52}, {122, 20}, {114, 84}}, kGold);
    p.box(14, 78, 100, 14, rgb(200, 150, 40));
    p.circle(64, 62, 8, rgb(210, 20, 40));
    // The balls have radius 6 and sit at x 6 and 122, so they just fit the width of 128.
    p.circle(6, 20, 6, kGold);
    p.circle(64, 8, 6, kGold);
    p.circle(122, 20, 6, kGold);
    return p.finish();
}

SDL_Surface* drawWheel(Fonts& fonts) {
    Painter p(fonts, 512, 512, rgb(255, 255, 255));
    const RGBA slice[8] = {rgb(230, 60, 60),  rgb(250, 180, 40), rgb(60, 170, 90),
                           rgb(50, 120, 220), rgb(160, 70, 200), rgb(240, 120, 40),
                           rgb(30, 170, 180), rgb(220, 60, 140)};
    p.circle(256, 262, 250, rgb(0, 0, 0, 70));
    p.circle(256, 256, 250, rgb(120, 70, 20));
    // Slice 0 is centred at the top. Angles are whole degrees, so the half width of 22.5 is split
    // into 22 before and 23 after: slice 0 covers -112 to -67 and slice 1 starts at -67, with no
    // gap.
    for (int i = 0; i < 8; ++i) p.pie(256, 256, 230, i * 45 - 90 - 22, i * 45 - 90 + 23, slice[i]);
    p.ring(256, 256, 238, 14, kGold);
    // Sixteen light dots on the middle line of the gold rim, one every 22.5 degrees.
    for (int i = 0; i < 16; ++i) {
        double a = i * 22.5 * kPi / 180;
        p.circle(256 + 238 * std::cos(a), 256 + 238 * std::sin(a), 5, rgb(255, 250, 220));
    }
    // The hub covers the point where the slices meet.
    p.circle(256, 256, 40, kGold);
    p.circle(256, 256, 30, rgb(200, 140, 30));
    return p.finish();
}

}  // namespace

const std::vector<SpriteInfo>& spriteList() {
    // Built on the first call and never changed afterwards, so references and pointers into it
    // stay valid; findSprite() depends on that.
    static const std::vector<SpriteInfo> list = buildList();
    return list;
}

const SpriteInfo* findSprite(std::string_view name) {
    // std::less<> lets find() take the string_view without building a string. The values point
    // into spriteList(), and if a name occurred twice the first entry would win.
    static const std::map<std::string, const SpriteInfo*, std::less<>> byName = [] {
        std::map<std::string, const SpriteInfo*, std::less<>> m;
        for (auto& s : spriteList()) m.emplace(s.name, &s);
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

// Suit word and rank name joined by an underscore: 0 is "karo_1" and 51 is "sinek_A". An id
// outside 0 to 51 gives an empty name.
std::string cardPictureName(int id) {
    if (id < 0 || id >= 52) return {};
    return std::string(kSuitWords[id / 13]) + "_" + kRankNames[id % 13];
}

std::vector<std::string> cardBackNames() {
    // The first back has no number, so six backs run from "cardBG" to "cardBG_5".
    std::vector<std::string> v{"cardBG"};
    for (int i = 1; i < kBackCount; ++i) v.push_back("cardBG_" + std::to_string(i));
    return v;
}

std::vector<std::string> profilePictureNames() {
    std::vector<std::string> v;
    // The ArtBook constructor builds these names itself, so a change of prefix must be made there
    // too. The same goes for the gift names.
    for (int i = 0; i < kProfileCount; ++i) v.push_back("profile_" + std::to_string(i));
    return v;
}

std::vector<std::string> giftPictureNames() {
    std::vector<std::string> v;
    for (int i = 0; i < kGiftCount; ++i) v.push_back("gift_" + std::to_string(i));
    return v;
}

std::vector<std::string> flagNames() {
    return {kFlags[0], kFlags[1], kFlags[2], kFlags[3]};
}

// Only registers the makers; nothing is drawn until surface() asks for it. The makers keep a
// reference to fonts, so fonts must stay alive for as long as the book may still draw.
ArtBook::ArtBook(Fonts& fonts) {
    // Registering a name again replaces its earlier maker.
    auto put = [&](const std::string& name, std::function<SDL_Surface*()> make) {
        makers_[name] = std::move(make);
    };
    // The maker runs long after the loop has ended, so it captures the id by value. The loops
    // below do the same with k.
    for (int id = 0; id < 52; ++id)
        put(cardPictureName(id), [=, &fonts] { return drawCardFace(fonts, id); });
    auto backs = cardBackNames();
    // backs and kBacks share the index k, which ties each name to its style.
    for (int k = 0; k < kBackCount; ++k)
        put(backs[k], [=, &fonts] { return drawCardBack(fonts, k); });
    for (int k = 0; k < kProfileCount; ++k)
        put("profile_" + std::to_string(k), [=, &fonts] { return drawPerson(fonts, kPeople[k]); });
    for (int k = 0; k < kGiftCount; ++k)
        put("gift_" + std::to_string(k), [=, &fonts] { return drawGift(fonts, k); });
    for (int k = 0; k < 4; ++k) put(kFlags[k], [=, &fonts] { return drawFlag(fonts, k); });
    put("defaultPlayerIcon", [=, &fonts] {
        return drawSilhouette(fonts, rgb(180, 186, 196), rgb(120, 126, 140), rgb(236, 238, 242));
    });
    put("defaultLeaderBoardIcon", [=, &fonts] {
        return drawSilhouette(fonts, rgb(120, 160, 210), rgb(60, 90, 150), rgb(220, 232, 248));
    });
    put("tableBackground", [=, &fonts] { return drawFelt(); });
    put("white", [=, &fonts] {
        return byFormula(8, 8, rgb(255, 255, 255),
                         [](double, double) { return rgb(255, 255, 255); });
    });
    put("circleMask", [=, &fonts] {
        return byFormula(256, 256, rgb(255, 255, 255), [](double x, double y) {
            // Alpha is full up to 126.5 from the centre and 0 from 127.5 on, a soft edge one pixel
            // wide that ends just inside the 256 pixel sprite.
            double d = std::hypot(x - 128, y - 128);
            return rgb(255, 255, 255, int(std::lround(255 * std::clamp(127.5 - d, 0.0, 1.0))));
        });
    });
    put("avatarFrame", [=, &fonts] {
        return byFormula(176, 176, kGold, [](double x, double y) {
            double d = std::hypot(x - 88, y - 88);
            // A band of 5 pixels either side of radius 82. It fades out at 87.5, within the half
            // width of 88.
            double cover = std::clamp(5.0 - std::abs(d - 82) + 0.5, 0.0, 1.0);
            // Runs from 0 at y 6 to 1 at y 170, the outer edges of the ring, so the gold darkens
            // from top to bottom.
            double t = std::clamp((y - 6) / 164, 0.0, 1.0);
            RGBA c = mix(rgb(255, 226, 120), rgb(190, 130, 30), t);
            return withAlpha(c, int(std::lround(255 * cover)));
        });
    });
    put("panel", [=, &fonts] {
        return drawPanel(fonts, rgb(44, 60, 104), rgb(24, 32, 62), rgb(222, 180, 90));
    });
    put("panelLight", [=, &fonts] {
        return drawPanel(fonts, rgb(252, 247, 236), rgb(236, 226, 204), rgb(170, 120, 60));
    });
    // The names must be the same colour words that buildList() puts after "button_".
    const std::pair<const char*, RGBA> buttons[] = {
        {"green", rgb(46, 170, 80)},   {"blue", rgb(40, 110, 220)},   {"red", rgb(210, 46, 52)},
        {"orange", rgb(240, 140, 30)}, {"purple", rgb(130, 60, 190)}, {"gray", rgb(130, 136, 150)}};
    // The array is local to the constructor, so each maker takes a copy of the colour and not a
    // reference to b.
    for (auto& b : buttons)
        put(std::string("button_") + b.first,
            [&fonts, c = b.second] { return drawButton(fonts, c); });
    put("tabActive", [=, &fonts] { return drawTab(fonts, rgb(255, 214, 110), rgb(230, 160, 40)); });
    put("tabDisabled", [=, &fonts] { return drawTab(fonts, rgb(90, 100, 130), rgb(56, 64, 90)); });
    put("inputField", [=, &fonts] {
        return [&] {
            Painter p(fonts, 256, 80, rgb(255, 255, 255));
            // The grey shape is 3 pixels larger all round, with a radius larger by 3, and shows as
            // an even outline.
            p.roundRect(0, 0, 256, 80, 22, rgb(160, 166, 180));
            p.roundRect(3, 3, 250, 74, 19, rgb(255, 255, 255));
            return p.finish();
        }();
    });
    put("bar", [=, &fonts] {
        return drawBar(fonts, rgb(255, 255, 255), rgb(210, 210, 210), rgb(255, 255, 255));
    });
    put("barBg",
        [=, &fonts] { return drawBar(fonts, rgb(20, 24, 36), rgb(46, 52, 70), rgb(10, 12, 20)); });
    put("toggleOn", [=, &fonts] { return drawToggle(fonts, true); });
    put("toggleOff", [=, &fonts] { return drawToggle(fonts, false); });
    put("glow", [=, &fonts] {
        return byFormula(256, 256, rgb(255, 240, 170), [](double x, double y) {
            double d = std::min(1.0, std::hypot(x - 128, y - 128) / 128);
            // The squared falloff fades gently towards the rim: halfway out alpha is 64, and from
            // radius 128 it is 0, so the corners stay empty.
            return rgb(255, 240, 170, int(std::lround(255 * (1 - d) * (1 - d))));
        });
    });
    put("glowRing", [=, &fonts] {
        return byFormula(240, 240, rgb(255, 236, 140), [](double x, double y) {
            double d = std::hypot(x - 120, y - 120);
            // A bell curve around radius 96: 14 pixels to either side alpha has dropped to 94.
            double a = std::exp(-std::pow((d - 96) / 14, 2));
            // At the sprite's edge the curve would still give an alpha of about 13 and look cut
            // off, so the last 2 pixels bring it down to 0.
            if (d > 118) a *= std::max(0.0, (120 - d) / 2);
            return rgb(255, 236, 140, int(std::lround(255 * a)));
        });
    });
    put("glowCard", [=, &fonts] {
        return byFormula(190, 250, rgb(255, 236, 140), [](double x, double y) {
            // The shape is 150 by 210 in a sprite of 190 by 250, which leaves 20 pixels around it
            // for the glow.
            double d = sdRoundRect(x, y, 95, 125, 75, 105, 12);
            // Fully opaque up to the edge, then fading: 9 pixels outside alpha is 94, and at the
            // sprite's border only about 2.
            double a = d <= 0 ? 1.0 : std::exp(-std::pow(d / 9, 2));
            return rgb(255, 236, 140, int(std::lround(255 * a)));
        });
    });
    put("turnRing", [=, &fonts] {
        return byFormula(200, 200, rgb(255, 255, 255), [](double x, double y) {
            double d = std::hypot(x - 100, y - 100);
            // A band of 7 pixels either side of radius 92, reaching 99.5 with its soft edge in a
            // sprite with a half width of 100.
            double cover = std::clamp(7.0 - std::abs(d - 92) + 0.5, 0.0, 1.0);
            return rgb(255, 255, 255, int(std::lround(255 * cover)));
        });
    });
    put("effectRotating", [=, &fonts] {
        return byFormula(512, 512, rgb(255, 244, 190), [](double x, double y) {
            double dx = x - 256, dy = y - 256, d = std::hypot(dx, dy) / 256;
            double th = std::atan2(dy, dx);
            // The cosine peaks 16 times in a full turn, giving 16 rays. The cube narrows them:
            // midway between peak and gap the value is 0.125 instead of 0.5.
            double ray = std::pow(0.5 + 0.5 * std::cos(16 * th), 3);
            // In the corners d is greater than 1, and the max keeps pow() from getting a negative
            // base.
            double fall = std::max(0.0, 1 - d);
            // The second term is a bright core that ends a third of the way out. In the centre the
            // two can add up to 1.6, hence the cap at 1.
            double a = std::min(
                1.0, ray * std::pow(fall, 1.2) + 0.6 * std::pow(std::max(0.0, 1 - d * 3), 2));
            return rgb(255, 244, 190, int(std::lround(255 * a)));
        });
    });
    put("effectDefault", [=, &fonts] {
        return byFormula(512, 512, rgb(255, 255, 255), [](double x, double y) {
            double dx = x - 256, dy = y - 256, d = std::hypot(dx, dy) / 256;
            double th = std::atan2(dy, dx);
            // Eight soft rays on a constant ground: the value moves between 0.35 and 0.6, so the
            // gaps never go fully dark.
            double ray = 0.35 + 0.25 * std::pow(0.5 + 0.5 * std::cos(8 * th), 2);
            double a = std::max(0.0, 1 - d);
            // The factor of 1.6 lifts the strongest ray to 0.96 at the centre, and the squared a
            // brings it to 0 at the rim.
            return rgb(255, 255, 255, int(std::lround(255 * std::min(1.0, a * a * ray * 1.6))));
        });
    });
    put("bluffButton", [=, &fonts] {
        return roundButtonWith(fonts, rgb(130, 60, 190), [](Painter& p) {
            // A small card with a red back; the question mark overlaps its lower right corner.
            p.roundRect(50, 46, 44, 62, 6, rgb(255, 255, 255));
            p.roundRect(53, 49, 38, 56, 4, rgb(170, 28, 40));
            p.text("?", 64, rgb(255, 255, 255), 98, 90, true);
        });
    });
    put("acceptButton", [=, &fonts] {
        return roundButtonWith(fonts, rgb(46, 170, 80), [](Painter& p) {
            // The two strokes share the point (72, 104), where their round caps form the corner of
            // the tick.
            p.line(50, 82, 72, 104, 14, rgb(255, 255, 255));
            p.line(72, 104, 112, 58, 14, rgb(255, 255, 255));
        });
    });
    put("challengeButton", [=, &fonts] {
        return roundButtonWith(fonts, rgb(210, 46, 52), [](Painter& p) {
            // An eye built from the outside in: white, iris, pupil and a small highlight up and to
            // the right.
            p.ellipse(80, 80, 44, 26, rgb(255, 255, 255));
            p.circle(80, 80, 17, rgb(40, 60, 120));
            p.circle(80, 80, 8, rgb(10, 10, 20));
            p.circle(86, 74, 4, rgb(255, 255, 255));
        });
    });
    // 96 has to match the size given for "coin" in buildList().
    put("coin", [=, &fonts] { return drawCoin(fonts, 96); });
    put("giftIcon", [=, &fonts] {
        return [&] {
            Painter p(fonts, 96, 96, rgb(220, 40, 70));
            p.roundRect(12, 40, 72, 50, 6, rgb(220, 40, 70));
            p.roundRect(8, 28, 80, 18, 5, rgb(240, 70, 100));
            // The ribbon runs over both lid and box, so it is drawn after them; the knot at the
            // end covers the inner ends of the two bows.
            p.box(42, 28, 12, 62, kGold);
            p.ellipse(36, 20, 14, 9, kGold);
            p.ellipse(60, 20, 14, 9, kGold);
            p.circle(48, 24, 6, rgb(200, 150, 40));
            return p.finish();
        }();
    });
    put("venkorMark", [=, &fonts] {
        return [&] {
            Painter p(fonts, 36, 36, rgb(40, 40, 60));
            p.circle(18, 18, 17, rgb(40, 40, 60));
            p.ring(18, 18, 15, 2, kGold);
            p.star(18, 18.5, 10, 4, kGold);
            return p.finish();
        }();
    });
    put("spinner", [=, &fonts] { return drawSpinner(fonts); });
    put("tick", [=, &fonts] {
        return [&] {
            Painter p(fonts, 64, 64, rgb(46, 170, 80));
            p.circle(32, 32, 30, rgb(46, 170, 80));
            // The strokes meet at (28, 43), joined by their round caps.
            p.line(18, 33, 28, 43, 7, rgb(255, 255, 255));
            p.line(28, 43, 47, 22, 7, rgb(255, 255, 255));
            return p.finish();
        }();
    });
    put("closeButton", [=, &fonts] {
        return [&] {
            Painter p(fonts, 80, 80, rgb(210, 46, 52));
            // The darker disc is 3 pixels larger and forms the rim.
            p.circle(40, 40, 38, rgb(140, 20, 30));
            p.circle(40, 40, 35, rgb(220, 56, 60));
            p.line(27, 27, 53, 53, 8, rgb(255, 255, 255));
            p.line(53, 27, 27, 53, 8, rgb(255, 255, 255));
            return p.finish();
        }();
    });
    put("backButton", [=, &fonts] {
        return [&] {
            Painter p(fonts, 80, 80, rgb(40, 110, 220));
            p.circle(40, 40, 38, rgb(20, 60, 140));
            p.circle(40, 40, 35, rgb(50, 120, 230));
            // Two strokes meeting at (30, 40) make an arrowhead that points left.
            p.line(46, 24, 30, 40, 8, rgb(255, 255, 255));
            p.line(30, 40, 46, 56, 8, rgb(255, 255, 255));
            return p.finish();
        }();
    });
    put("settingsIcon", [=, &fonts] {
        return [&] {
            Painter p(fonts, 80, 80, rgb(220, 224, 232));
            for (int i = 0; i < 8; ++i) {
                double a = i * 45 * kPi / 180;
                // Each tooth is a short thick line from radius 22 to 33. Its round cap adds 6 and
                // so ends at 39, just inside the half width of 40.
                p.line(40 + 22 * std::cos(a), 40 + 22 * std::sin(a), 40 + 33 * std::cos(a),
                       40 + 33 * std::sin(a), 12, rgb(220, 224, 232));
            }
            // Covers the inner ends of the teeth. The darker middle is painted on, not a
            // transparent hole.
            p.circle(40, 40, 26, rgb(220, 224, 232));
            p.circle(40, 40, 11, rgb(70, 80, 100));
            return p.finish();
        }();
    });
    put("crown", [=, &fonts] { return drawCrown(fonts); });
    put("trophy", [=, &fonts] { return drawTrophy(fonts); });
    put("prizeWheel", [=, &fonts] { return drawWheel(fonts); });
    put("wheelPointer", [=, &fonts] {
        return [&] {
            Painter p(fonts, 64, 96, rgb(230, 40, 40));
            // The dark triangle is larger than the red one and shows as its rim; the tip points
            // down.
            p.poly({{8, 8}, {56, 8}, {32, 92}}, rgb(150, 20, 20));
            p.poly({{12, 10}, {52, 10}, {32, 84}}, rgb(235, 50, 50));
            p.circle(32, 22, 8, rgb(255, 255, 255));
            return p.finish();
        }();
    });
}

// The book owns the pictures, so pointers obtained from surface() end with it.
ArtBook::~ArtBook() {
    for (auto& [n, s] : surfaces_)
        if (s) SDL_FreeSurface(s);
}

// Draws on first use and returns the kept picture afterwards, so the first call for a name costs
// more than later ones. An unknown name gives null. The caller must not free the result. The
// method is const yet fills the cache without a lock, so calls from several threads must not
// overlap.
SDL_Surface* ArtBook::surface(std::string_view name) const {
    auto it = surfaces_.find(name);
    if (it != surfaces_.end()) return it->second;
    auto m = makers_.find(name);
    if (m == makers_.end()) return nullptr;
    SDL_Surface* s = m->second();
    // Whatever the maker returned is stored, so the maker is not run again for this name.
    surfaces_.emplace(std::string(name), s);
    return s;
}

}  // namespace zintu::render
