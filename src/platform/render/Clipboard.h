#pragma once
// The window's clipboard through SDL (the video subsystem must be up, as it is while the window
// is open).
#include "platform/services/clipboard/Clipboard.h"

namespace zintu::render {

class SdlClipboard : public services::clipboard::SystemClipboard {
  public:
    bool SetText(const std::string& text) override;
};

}  // namespace zintu::render
