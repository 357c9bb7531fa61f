/*
 * Turns the bytes of a picture into tightly packed RGBA pixels, refusing oversized ones early.
 * decode() first asks pictureHeaderSize(), which knows the format by its leading bytes and reads
 * the size without allocating pixels; only a size within the limits reaches SDL2_image.
 */
#include "platform/render/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/engine/Context.h"

namespace zintu::render {

namespace {
// These readers do no bounds check: callers make sure that at + 1, or at + 3 for the 32-bit ones,
// lies inside b. The casts to unsigned keep a byte such as 0x80 from turning negative.
std::uint32_t be16(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]);
}
std::uint32_t le16(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at + 1])) << 8) | std::uint8_t(b[at]);
}
std::uint32_t be32(std::string_view b, std::size_t at) {
    return (be16(b, at) << 16) | be16(b, at + 2);
}
std::uint32_t le32(std::string_view b, std::size_t at) {
    return (le16(b, at + 2) << 16) | le16(b, at);
}

// Walks the segments from just behind the start marker until a frame header gives the size. A
// length counts its own two bytes but not the marker, so a segment at 2 with length 16 leads to 2
// + 2 + 16 = 20.
std::optional<HeaderSize> jpegSize(std::string_view b) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return std::nullopt;
        const std::uint8_t marker = std::uint8_t(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t len = be16(b, at + 2);
        if (len < 2) return std::nullopt;
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Behind marker and length come one byte of precision, then height at 5 and width at
            // 7, two bytes each.
            if (at + 9 > b.size()) return std::nullopt;
            return HeaderSize{int(be16(b, at + 7)), int(be16(b, at + 5))};
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // data before any frame
        at += 2 + len;
    }
    return std::nullopt;
}
}  // namespace

std::optional<HeaderSize> pictureHeaderSize(std::string_view b) {
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (b.size() >= 24 && b.compare(0, 8, std::string_view(kPng, 8)) == 0 &&
        b.compare(12, 4, "IHDR") == 0) {
        const std::uint32_t w = be32(b, 16), h = be32(b, 20);
        if (w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
        return HeaderSize{int(w), int(h)};
    }
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0))
        return HeaderSize{int(le16(b, 6)), int(le16(b, 8))};
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        const std::uint32_t dib = le32(b, 14);
        // The 12-byte header holds 16-bit sizes; from 40 bytes on they are signed 32-bit.
        if (dib == 12) return HeaderSize{int(le16(b, 18)), int(le16(b, 20))};
        if (dib < 40) return std::nullopt;
        const auto w = std::int32_t(le32(b, 18));
        const auto h = std::int32_t(le32(b, 22));
        // A negative height marks rows stored top to bottom, so its size is taken; INT32_MIN has
        // no positive counterpart.
        if (w <= 0 || h == INT32_MIN) return std::nullopt;
        return HeaderSize{w, h < 0 ? -h : h};
    }
    if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8)
        return jpegSize(b);
    return std::nullopt;
}

std::optional<engine::PictureData> SdlPictureDecoder::decode(
    std::string_view bytes, const engine::PictureLimits& limits) const {
    if (bytes.empty() || bytes.size() > limits.maxBytes) return std::nullopt;
    const auto head = pictureHeaderSize(bytes);
    if (!head || head->width <= 0 || head->height <= 0 || head->width > limits.maxWidth ||
        head->height > limits.maxHeight)
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return std::nullopt;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load_RW(rw, 1),
                                                                    SDL_FreeSurface);
    if (!loaded) return std::nullopt;
    // The decoded size is checked again, as it need not agree with the header.
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > limits.maxWidth ||
        loaded->h > limits.maxHeight)
        return std::nullopt;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!rgba) return std::nullopt;
    engine::PictureData out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    SDL_LockSurface(rgba.get());
    // Copied by rows, since the surface's pitch may be wider than width * 4.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + std::size_t(y) * out.width * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    std::size_t(out.width) * 4);
    SDL_UnlockSurface(rgba.get());
    return out;
}

void installPictureDecoder(engine::AppContext& app) {
    app.get<engine::PictureStore>().setDecoder(std::make_shared<SdlPictureDecoder>());
}

}  // namespace zintu::render
