#pragma once
// Pictures that arrive while the game runs (downloaded photos, house-ad pictures), kept as
// pixels by sprite name so an Image can show them like any drawn picture. Decoding is the
// platform's business: the renderer installs a PictureDecoder; without one nothing decodes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zintu::engine {

class AppContext;

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows top to bottom.
struct PictureData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct PictureLimits {
    std::size_t maxBytes = 2 * 1024 * 1024;  // of the encoded file
    int maxWidth = 2048;
    int maxHeight = 2048;
};

class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;
    // Nothing for a broken, truncated, unknown or oversized picture.
    virtual std::optional<PictureData> decode(std::string_view bytes,
                                              const PictureLimits& limits) const = 0;
};

// The run's pictures by name. Names are never reused for other pixels within a run.
class PictureStore {
  public:
    // Adds the picture and its size to the context's sprite catalogue.
    void put(AppContext& app, const std::string& name, PictureData picture);
    const PictureData* find(const std::string& name) const;
    bool has(const std::string& name) const { return find(name) != nullptr; }
    // Bumped by every put (lets a renderer retry names it did not know).
    std::uint64_t generation() const { return generation_; }

    void setDecoder(std::shared_ptr<const PictureDecoder> decoder) {
        decoder_ = std::move(decoder);
    }
    const PictureDecoder* decoder() const { return decoder_.get(); }

  private:
    std::unordered_map<std::string, PictureData> pictures_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<const PictureDecoder> decoder_;
};

}  // namespace zintu::engine
