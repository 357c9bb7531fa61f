// The window's clipboard through SDL: it refuses while no video is up (the caller hears it) and
// holds UTF-8 text whole once it is.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/Clipboard.h"

namespace zintu::test {
namespace {

TEST(SdlClipboardTest, RefusedWithoutVideoAndHeldWholeWithIt) {
    render::SdlClipboard board;
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(board.SetText("7F3A21C0DE"));

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const char* text : {"7F3A21C0DE", "Ayşe Yılmaz · ID", ""}) {
        EXPECT_TRUE(board.SetText(text)) << text;
        char* pasted = SDL_GetClipboardText();
        ASSERT_NE(pasted, nullptr);
        EXPECT_STREQ(pasted, text);
        SDL_free(pasted);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace zintu::test
