// The lobby's tile for the maker's other game: its picture from the game server's picture host,
// its texts by language, its store page through the URL opener; a picture that cannot be had
// leaves the built-in one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "account/AccountFixture.h"
#include "account/OtherGameAdProperties.h"
#include "platform/engine/Widgets.h"
#include "platform/render/PictureDecoder.h"
#include "platform/services/browser/UrlOpener.h"
#include "platform/services/pictures/PictureLoader.h"
#include "shop/HouseAds.h"
#include "shop/ShopTestSupport.h"

using namespace zintu;
using engine::Node;

namespace {

class CrossPromotionPictureTest : public test::AccountTest {
  protected:
    void SetUp() override {
        ctx().settings().set("server.port", server.port());
        render::installPictureDecoder(ctx());  // as the game does at start
        shop::RemoteInfoFetcher() = [this](const std::string&, auto done) {
            ctx().dispatch().post([done] { done(std::nullopt); });
        };
        services::browser::InstallOpener(std::make_unique<services::browser::SystemUrlOpener>(
            [this](const std::vector<std::string>& argv) {
                launched.push_back(argv);
                return true;
            }));
    }
    // The lobby's game-mode list with the tile in it (hidden until the sign-in fills it).
    account::CrossPromotionTile& Open(const std::string& language) {
        openOnline(language);
        Node* list = root().addChild("GameModes");
        list->setAnchors({0, 0}, {1, 0});
        list->setSizeDelta({0, 480});
        list->setAnchoredPosition({0, 820});
        auto& layout = list->add<engine::LayoutGroup>();
        layout.kind = engine::LayoutGroup::Kind::Horizontal;
        layout.spacing = 30;
        layout.padding.left = 40;
        layout.childAlignment = engine::TextAnchor::MiddleLeft;
        account::BuildCrossPromotionTile(list, {300, 400});
        return account::CrossPromotionTile::current();
    }
    static nlohmann::json Record(const std::string& image) {
        nlohmann::json r = {{"APP_NAME", "Batak Online"},
                            {"DESCRIPTION", "Arkadaşlarınla batak oyna!"},
                            {"DESCRIPTION_EN", "Play spades with your friends!"},
                            {"DESCRIPTION_DE", "Spiele Pik mit deinen Freunden!"},
                            {"DESCRIPTION_FR", "Jouez au pique avec vos amis !"},
                            {"APP_LINK", "https://play.google.com/store/apps/details?id=ex.batak"},
                            {"APP_LINK_IOS", "https://apps.apple.com/app/id000000001"}};
        if (!image.empty()) r["APP_IMAGE"] = image;
        return r;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

    test::TestServer server;
    std::vector<std::vector<std::string>> launched;
};

// The picture the host serves replaces the built-in one; the texts follow the language; a tap
// opens the platform's store page.
TEST_F(CrossPromotionPictureTest, ThePictureAndTextsInEveryLanguage) {
    render::registerSprites(ctx().sprites());
    const struct {
        const char* lang;
        const char* description;
    } languages[] = {{"tr", "Arkadaşlarınla batak oyna!"},
                     {"en", "Play spades with your friends!"},
                     {"de", "Spiele Pik mit deinen Freunden!"},
                     {"fr", "Jouez au pique avec vos amis !"}};
    const std::string picture = base() + "/pictures/batak_online.bmp";
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        auto& tile = Open(l.lang);
        EXPECT_FALSE(tile.scrollPointToAdd->activeInHierarchy()) << "hidden until filled";
        account::InitializeOtherGameAd(Record("/pictures/batak_online.bmp"));
        ASSERT_TRUE(tile.scrollPointToAdd->activeInHierarchy());
        EXPECT_EQ(tile.otherGameImage->sprite, "venkorMark") << "the built-in one while it loads";
        ASSERT_TRUE(waitUntil([&] {
            return tile.otherGameImage->sprite == services::pictures::SpriteNameFor(picture);
        }));
        EXPECT_EQ(tile.otherGameNameText->text, "Batak Online");
        EXPECT_EQ(tile.otherGameDescriptionText->text, l.description);
        test::Screenshot(ctx(), std::string("online_house_ad_") + l.lang);
    }
    ASSERT_TRUE(tapNode(account::CrossPromotionTile::current().scrollPointToAdd.get()));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].back(), "https://play.google.com/store/apps/details?id=ex.batak");
    ctx().settings().set("platform", "ios");
    ASSERT_TRUE(tapNode(account::CrossPromotionTile::current().scrollPointToAdd.get()));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1].back(), "https://apps.apple.com/app/id000000001");
}

// Whatever stands in the way of the picture, the tile shows with the built-in one.
TEST_F(CrossPromotionPictureTest, APictureThatCannotBeHadLeavesTheBuiltInOne) {
    const struct {
        const char* what;
        std::string image;
        bool asked;  // an address is fetched at all
    } cases[] = {
        {"the host has no such picture", "/pictures/no-such.bmp", true},
        {"nothing listens there", "http://127.0.0.1:1/pictures/x.bmp", true},
        {"not a picture", base() + "/zintu_info.json", true},
        {"a path out of the picture host", "/pictures/../Client/GetTitleData", false},
        {"a path elsewhere on the server", "/app_support.php", false},
        {"not a web address", "file:///etc/passwd", false},
        {"no picture named", "", false},
    };
    auto& tile = Open("tr");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        account::InitializeOtherGameAd(Record(c.image));
        EXPECT_TRUE(tile.scrollPointToAdd->activeInHierarchy());
        EXPECT_EQ(account::OtherGamePictureUrl(c.image, base()).empty(), !c.asked);
        // Give any download time to end, then the built-in picture is still there.
        const auto* loader =
            dynamic_cast<services::pictures::WebPictureLoader*>(&services::pictures::Pictures());
        ASSERT_NE(loader, nullptr);
        if (c.asked) {
            bool done = false;
            services::pictures::Pictures().Fetch(account::OtherGamePictureUrl(c.image, base()),
                                                 [&done](auto) { done = true; });
            ASSERT_TRUE(waitUntil([&] { return done; }));
        }
        advanceFrames(2);
        EXPECT_EQ(tile.otherGameImage->sprite, "venkorMark");
        EXPECT_EQ(tile.otherGameNameText->text, "Batak Online");
    }
}

// A later fill wins over a slower answer for the picture asked before it.
TEST_F(CrossPromotionPictureTest, TheLastAskedPictureWins) {
    auto& tile = Open("en");
    account::InitializeOtherGameAd(Record("/pictures/first_game.bmp"));
    account::InitializeOtherGameAd(Record(""));
    bool done = false;
    services::pictures::Pictures().Fetch(base() + "/pictures/first_game.bmp",
                                         [&done](auto) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    advanceFrames(2);
    EXPECT_EQ(tile.otherGameImage->sprite, "venkorMark");
}

}  // namespace
