/*
 * Checks that the drawn artwork matches the names, sizes and colours the program relies on. Most
 * tests fetch surfaces by name from the art in sharedGraphics(), then compare them as raw bytes
 * through pixels() or count matching pixels through countPixels(). Card names are derived from ids
 * 0 to 51, so the naming test underpins the two that loop over the cards. The last test goes
 * through an engine context instead and reads sizes from registered sprites.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/engine/Widgets.h"
#include "platform/render/Art.h"
#include "platform/render/SceneRenderer.h"
#include "render/RenderFixture.h"

namespace zintu::test {
namespace {

// Copies w * 4 bytes of each row and skips the padding up to pitch, so equal pictures give equal
// strings. The surface must have 4 bytes per pixel.
std::string pixels(SDL_Surface* s) {
    std::string out;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        out.append(static_cast<const char*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
    SDL_UnlockSurface(s);
    return out;
}

int countPixels(SDL_Surface* s, const std::function<bool(Px)>& pred) {
    int n = 0;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // The row offset is added in bytes, before the cast to Uint32, because pitch is a byte
        // count and may exceed w * 4.
        auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) n += pred(unpack(row[x])) ? 1 : 0;
    }
    SDL_UnlockSurface(s);
    return n;
}

TEST(CardPictures, NamesFollowSuitAndRankOfTheId) {
    // An id is suit * 13 + rank: 47 is 3 * 13 + 8, which gives sinek_9. Ranks 9 to 12 are J, Q, K
    // and A, and an id outside 0 to 51 gives an empty name.
    struct Case {
        int id;
        const char* name;
    } cases[] = {{0, "karo_1"},   {8, "karo_9"},   {9, "karo_J"},  {10, "karo_Q"}, {11, "karo_K"},
                 {12, "karo_A"},  {13, "kupa_1"},  {26, "maca_1"}, {38, "maca_A"}, {39, "sinek_1"},
                 {47, "sinek_9"}, {51, "sinek_A"}, {-1, ""},       {52, ""}};
    for (auto& c : cases) EXPECT_EQ(render::cardPictureName(c.id), c.name) << "id " << c.id;
}

TEST(CardPictures, AllFiftyTwoExistDistinctAndCardSized) {
    auto& art = sharedGraphics().art;
    // Sets drop duplicates, so 52 entries at the end prove that no name and no picture occurs
    // twice.
    std::set<std::string> names, images;
    for (int id = 0; id < 52; ++id) {
        std::string name = render::cardPictureName(id);
        SDL_Surface* s = art.surface(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->w, render::kCardWidth) << name;
        EXPECT_EQ(s->h, render::kCardHeight) << name;
        names.insert(name);
        images.insert(pixels(s));
    }
    EXPECT_EQ(names.size(), 52u);
    EXPECT_EQ(images.size(), 52u) << "two card faces look the same";
}

TEST(CardPictures, RedSuitsAreRedAndBlackSuitsAreNot) {
    auto& art = sharedGraphics().art;
    // The alpha bound leaves out soft edges, and the green and blue bounds leave out white and
    // other light colours.
    auto redInk = [](Px p) { return p.a > 200 && p.r > 150 && p.g < 90 && p.b < 100; };
    for (int id = 0; id < 52; ++id) {
        std::string name = render::cardPictureName(id);
        int red = countPixels(art.surface(name), redInk);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        bool redSuit = name.rfind("karo", 0) == 0 || name.rfind("kupa", 0) == 0;
        if (redSuit)
            EXPECT_GT(red, 500) << name;
        else
            EXPECT_LT(red, 20) << name;
    }
}

TEST(Pictures, ChoicesAreDistinctAndEveryListedPictureIsDrawnAtItsSize) {
    auto& art = sharedGraphics().art;
    for (auto list : {render::cardBackNames(), render::profilePictureNames(),
                      render::giftPictureNames(), render::flagNames()}) {
        // Also guarantees that front() in the message below has an element to name.
        ASSERT_GE(list.size(), 4u);
        // Made anew for each list, so pictures must differ within a list but not across lists.
        std::set<std::string> images;
        for (auto& n : list) {
            ASSERT_NE(art.surface(n), nullptr) << n;
            images.insert(pixels(art.surface(n)));
        }
        EXPECT_EQ(images.size(), list.size()) << list.front();
    }
    EXPECT_EQ(render::cardBackNames().front(), "cardBG");
    for (auto& info : render::spriteList()) {
        SDL_Surface* s = art.surface(info.name);
        ASSERT_NE(s, nullptr) << info.name;
        EXPECT_EQ(s->w, info.width) << info.name;
        EXPECT_EQ(s->h, info.height) << info.name;
        // Nothing is drawn fully transparent by mistake.
        EXPECT_GT(countPixels(s, [](Px p) { return p.a > 0; }), 0) << info.name;
    }
    for (const char* n :
         {"defaultPlayerIcon", "defaultLeaderBoardIcon", "glow", "bluffButton", "acceptButton",
          "challengeButton", "coin", "giftIcon", "venkorMark", "tableBackground", "panel"})
        EXPECT_NE(art.surface(n), nullptr) << n;
}

class CatalogTest : public EngineTest {};

TEST_F(CatalogTest, NativeSizeComesFromTheArt) {
    // Comes before setNativeSize(), which has to find the size belonging to a sprite name.
    render::registerSprites(ctx().sprites());
    engine::Node* n = root().addChild("Card");
    auto& img = n->add<engine::Image>();
    img.sprite = "kupa_K";
    img.setNativeSize();
    EXPECT_EQ(n->rectSize(), engine::Vec2(float(render::kCardWidth), float(render::kCardHeight)));
    // The same node is used again, so the second size must replace the first.
    img.sprite = "coin";
    img.setNativeSize();
    EXPECT_EQ(n->rectSize(), engine::Vec2(96, 96));
}

}  // namespace
}  // namespace zintu::test
