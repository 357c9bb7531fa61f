// The remote info file in the Online scene: the announcement panel in every language, and the
// social-login switches as the sign-in screen shows them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "platform/engine/Widgets.h"
#include "platform/services/social/SocialSdk.h"
#include "shop/HouseAds.h"
#include "shop/ShopTestSupport.h"

using namespace zintu;
using engine::Node;

namespace {

class OnlineHouseAdsTest : public test::AccountTest {
  protected:
    void FileIs(std::optional<std::string> body) {
        shop::RemoteInfoFetcher() = [this, body](const std::string&, auto done) {
            ++downloads;
            ctx().dispatch().post([done, body] { done(body); });
        };
    }
    Node* panel() { return root().find("InfoPanel"); }
    engine::Text* textAt(const char* path) {
        Node* n = panel() ? panel()->find(path) : nullptr;
        return n ? n->get<engine::Text>() : nullptr;
    }
    static bool Shown(Node* n) { return n && n->activeInHierarchy(); }
    int downloads = 0;
};

// The operator's announcement opens half a second after each start of the scene, with the
// file's title and text whatever the language, and the OK of that language.
TEST_F(OnlineHouseAdsTest, TheAnnouncementOpensInEveryLanguage) {
    render::registerSprites(ctx().sprites());
    FileIs(R"({"ENABLED": true, "TITLE": "Zintu'da yeni masa!",
               "DESCRIPTION": "Bu hafta sonu turnuvada iki kat altın kazanın.",
               "TITLE_EN": "New table!", "DESCRIPTION_EN": "Double gold this weekend."})");
    const struct {
        const char* lang;
        const char* ok;
    } languages[] = {{"tr", "TAMAM"}, {"en", "OK"}, {"de", "OK"}, {"fr", "D’ACCORD"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        openOnline(l.lang);
        ASSERT_NE(panel(), nullptr);
        advance(0.3);
        EXPECT_FALSE(Shown(panel())) << "not before half a second";
        advance(0.3);
        ASSERT_TRUE(Shown(panel()));
        EXPECT_EQ(textAt("Body/Title")->text, "Zintu'da yeni masa!");
        EXPECT_EQ(textAt("Body/Description")->text,
                  "Bu hafta sonu turnuvada iki kat altın kazanın.");
        EXPECT_EQ(textAt("Body/OkButton/Text")->text, l.ok);
        advance(0.6);  // the panel has slid in
        test::Screenshot(ctx(), std::string("online_announcement_") + l.lang);
        ASSERT_TRUE(tapNode(panel()->find("Body/OkButton")));
        advance(0.7);
        EXPECT_FALSE(Shown(panel()));
    }
    EXPECT_EQ(downloads, 1) << "the run's holder downloads once; each start applies its record";
}

struct QuietCase {
    const char* what;
    std::optional<std::string> file;
    const char* title;  // written into the panel
};

class OnlineQuietFileTest : public OnlineHouseAdsTest,
                            public ::testing::WithParamInterface<QuietCase> {};

// A file that says nothing to pop up, or that cannot be read, opens nothing; only a readable one
// writes its title.
TEST_P(OnlineQuietFileTest, NothingOpens) {
    const QuietCase& c = GetParam();
    FileIs(c.file);
    openOnline();
    advance(1.5);
    EXPECT_FALSE(Shown(panel()));
    EXPECT_EQ(textAt("Body/Title")->text, c.title);
    EXPECT_EQ(shop::HouseAds::instance()->zintu_info.has_value(), *c.title != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OnlineQuietFileTest,
    ::testing::Values(QuietCase{"NotEnabled", R"({"ENABLED": false, "TITLE": "Sessiz"})", "Sessiz"},
                      QuietCase{"Malformed", R"({"ENABLED": true, "TITLE": "Yarım")", ""},
                      QuietCase{"EmptyBody", "", ""}, QuietCase{"NoFile", std::nullopt, ""}),
    [](const auto& p) { return std::string(p.param.what); });

struct SocialCase {
    const char* what;
    std::optional<std::string> file;
    bool blocked;
    bool link;
};

class OnlineSocialSwitchTest : public OnlineHouseAdsTest,
                               public ::testing::WithParamInterface<SocialCase> {};

// The file's social-login switch reaches the sign-in screen: blocked, the social button signs
// nobody in and the other buttons stay; otherwise it opens the social network's login.
TEST_P(OnlineSocialSwitchTest, TheSocialButtonFollowsTheFile) {
    const SocialCase& c = GetParam();
    FileIs(c.file);
    openOnline();
    advance(1.0);  // the buttons have faded in
    EXPECT_EQ(r().FB_API_BLOCKED, c.blocked);
    EXPECT_EQ(r().FB_LINK, c.link);
    auto* login = account::LoginManager::instance();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(tapNode(root().findDeep("SocialButton")));
    advance(0.5);
    auto* social = services::social::SocialStandInOf();
    const bool dialogOpen = social && social->loginDialog().has_value();
    EXPECT_EQ(dialogOpen, !c.blocked);
    if (c.blocked) {
        EXPECT_NE(r().TRYING_LOGIN_TYPE, account::AccountRecord::LOGIN_FACEBOOK);
        EXPECT_TRUE(Shown(&login->guestLogBtnLobby->node()));
        EXPECT_TRUE(login->guestLogBtnLobby->interactable);
        EXPECT_TRUE(transport->sentTo("LoginWithFacebook").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OnlineSocialSwitchTest,
    ::testing::Values(
        SocialCase{"Blocked", R"({"FB_API_BLOCKED": true, "FB_LINK": true})", true, true},
        SocialCase{"Open", R"({"FB_API_BLOCKED": false, "FB_LINK": true})", false, true},
        SocialCase{"Malformed", R"({"FB_API_BLOCKED": true, )", false, false},
        SocialCase{"NoFile", std::nullopt, false, false}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
