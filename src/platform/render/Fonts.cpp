/*
 * Finds the font files once at construction and opens them per pixel size on request. Lookups go
 * through a map that owns the opened fonts, and the destructor closes them before SDL_ttf shuts
 * down. Callers borrow the returned pointers and must not use them after this object is gone.
 */
#include "platform/render/Fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zintu::render {

namespace {
// Debian's fonts-dejavu-core, then common places on other systems.
constexpr const char* kRegular[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};
constexpr const char* kBold[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/local/share/fonts/DejaVuSans-Bold.ttf",
};

template <size_t N>
std::string firstExisting(const char* const (&paths)[N]) {
    std::error_code ec;
    for (const char* p : paths)
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}
}  // namespace

Fonts::Fonts() {
    if (TTF_Init() == 0) ttfStarted_ = true;
    regularPath_ = firstExisting(kRegular);
    boldPath_ = firstExisting(kBold);
    // Without a bold file, bold requests draw in the regular face.
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty())
        std::fprintf(
            stderr,
            "zintu: DejaVu Sans not found (install fonts-dejavu-core); texts are not drawn\n");
}

Fonts::~Fonts() {
    for (auto& [key, font] : open_)
        if (font) TTF_CloseFont(font);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* Fonts::get(int px, bool bold) {
    if (!ok() || !ttfStarted_) return nullptr;
    // Clamped before the key is built, so 0 and 1 share one font.
    px = std::clamp(px, 1, 1000);
    auto key = std::make_pair(px, bold);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px);
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so that size is not tried again.
    open_[key] = font;
    return font;
}

}  // namespace zintu::render
