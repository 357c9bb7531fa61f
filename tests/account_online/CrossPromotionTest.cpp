// The cross-promotion tile as the sign-in leaves it: first in the game-mode list, its texts by
// language, its links from the record through the URL opener.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "account/OtherGameAdProperties.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/wire.h"
#include "shared/Localization.h"

using namespace zintu;
using account::CrossPromotionTile;

namespace {

// Feeds made-up login results to the login manager and reads the tile's widgets back, so the path
// from the HOUSE_GAME_AD string in the title data to the texts, links and visibility is covered.
// One JSON record serves all the tests, and its texts and links differ from each other, so a
// matched value shows which field was picked. Each test opens the Online scene before it signs in,
// and clicks end in a recorder that replaces the URL opener.
const char* kRecord = R"({"APP_NAME":"Batak HD","DESCRIPTION":"Türkçe","DESCRIPTION_EN":"English",
  "DESCRIPTION_DE":"Deutsch","DESCRIPTION_FR":"Français","APP_LINK":"https://store.example/a",
  "APP_LINK_IOS":"https://store.example/i","OUR_OTHER_GAMES_LINK_ANDROID":"https://store.example/all-a",
  "OUR_OTHER_GAMES_LINK_IOS":"https://store.example/all-i"})";

class CrossPromotionTest : public test::AccountTest {
  protected:
    std::vector<std::string> opened;

    // The opener is replaced before the result is handed over and returns true without opening
    // anything, so a click leaves just an entry in opened. The two frames let the scene act on the
    // result before a test looks at it.
    void signIn(std::map<std::string, std::string> titleData) {
        account::OnlineServices::current().openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        backend::wire::LoginResult res;
        res.playerId = "P1";
        res.sessionTicket = "T1";
        res.titleData = std::move(titleData);
        account::LoginManager::instance()->onLoginResult(res);
        advanceFrames(2);
    }
    engine::Node* tile() { return CrossPromotionTile::current().scrollPointToAdd.get(); }
    std::string description() {
        return CrossPromotionTile::current().otherGameDescriptionText->text;
    }
};

TEST_F(CrossPromotionTest, TheTileLeadsTheListAndOpensTheRecordsLinks) {
    openOnline("en");
    ASSERT_NE(tile(), nullptr);
    EXPECT_FALSE(tile()->activeSelf());
    signIn({{"HOUSE_GAME_AD", kRecord}});
    ASSERT_TRUE(tile()->activeSelf());
    EXPECT_EQ(tile()->parent()->child(0), tile());
    EXPECT_EQ(CrossPromotionTile::current().otherGameNameText->text, "Batak HD");
    EXPECT_EQ(description(), "English");

    CrossPromotionTile::current().otherGameAdButton->pointerClick();
    CrossPromotionTile::current().ourOtherGamesButton->pointerClick();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://store.example/a", "https://store.example/all-a"}));

    // A second sign-in does not add the stop twice.
    const auto stops = tile()->parent()->children().size();
    // The equal child count rules out a second tile node, and the first-child check rules out that
    // the tile was pushed back in the list.
    signIn({{"HOUSE_GAME_AD", kRecord}});
    EXPECT_EQ(tile()->parent()->children().size(), stops);
    EXPECT_EQ(tile()->parent()->child(0), tile());
}

TEST_F(CrossPromotionTest, TheDescriptionFollowsTheLanguage) {
    openOnline("en");
    signIn({{"HOUSE_GAME_AD", kRecord}});
    auto* loc = LocalizationManager::instance();
    struct Case {
        int button;
        const char* text;
    } cases[] = {{2, "Deutsch"}, {3, "Français"}, {0, "Türkçe"}, {1, "English"}};
    // The order matters: English comes last, so the check after the loop starts from that text.
    // Button 0 picks the plain DESCRIPTION field, which holds the Turkish text.
    for (const auto& c : cases) {
        loc->SelectLanguage(c.button);
        advanceFrames(2);
        EXPECT_EQ(description(), c.text);
    }
    // A code without its own description keeps the text it had.
    Venkor::Localization::Language() = "es";
    loc->ActivateLanguage("es");
    EXPECT_EQ(description(), "English");
}

TEST_F(CrossPromotionTest, OnIPhoneTheIPhoneLinksAndWithoutTheRecordNoTile) {
    ctx().settings().set("platform", "ios");
    openOnline("tr");
    signIn({});
    EXPECT_FALSE(tile()->activeSelf());
    // The empty title data above left the tile hidden; the same open scene now gets the record, so
    // the tile has to fill in on a later sign-in too.
    signIn({{"HOUSE_GAME_AD", kRecord}});
    EXPECT_EQ(description(), "Türkçe");
    CrossPromotionTile::current().otherGameAdButton->pointerClick();
    CrossPromotionTile::current().ourOtherGamesButton->pointerClick();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://store.example/i", "https://store.example/all-i"}));
}

}  // namespace
