/*
 * Hands text to SDL's clipboard and reports whether SDL took it.
 */
#include "platform/render/Clipboard.h"

#include <SDL.h>

namespace zintu::render {

bool SdlClipboard::SetText(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace zintu::render
