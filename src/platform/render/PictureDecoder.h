#pragma once
// Decodes downloaded pictures with SDL2_image. The size is read from the file's header before
// anything is decoded, so a small file that claims a huge picture is refused without allocating
// it. PNG, JPEG, GIF and BMP are taken; anything else is no picture.
#include <optional>
#include <string_view>

#include "platform/engine/Pictures.h"

namespace zintu::engine {
class AppContext;
}

namespace zintu::render {

struct HeaderSize {
    int width = 0;
    int height = 0;
};
// Width and height as the header states them; nothing for an unknown or cut-off header.
std::optional<HeaderSize> pictureHeaderSize(std::string_view bytes);

class SdlPictureDecoder : public engine::PictureDecoder {
  public:
    std::optional<engine::PictureData> decode(std::string_view bytes,
                                              const engine::PictureLimits& limits) const override;
};

// Gives the context's picture store this decoder.
void installPictureDecoder(engine::AppContext& app);

}  // namespace zintu::render
