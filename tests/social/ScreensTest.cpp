// The three boards and the stats card drawn in the four languages, for looking at
// (build/release/screenshots/boards_*.png).
#include <SDL.h>

#include <filesystem>
#include <set>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Offscreen.h"
#include "shared/FadeInFadeOutPanel.h"
#include "social/BoardsScene.h"

using namespace zintu;
namespace fs = std::filesystem;

namespace {

nlohmann::json records(const std::vector<std::string>& lines) {
    return {{"FunctionName", "f"}, {"FunctionResult", {{"returnLogValue", lines}}}};
}

// Plays through the boards and cards once per language with prepared replies and saves a picture
// of each. Few values are checked, since the pictures are meant for the eye.
class BoardScreens : public test::AccountTest {
  protected:
    // Draws all scene roots off screen and saves them under the given name, replacing no check by
    // the picture: a failed draw or a nearly plain one is reported here.
    void Screenshot(const std::string& name) {
        static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
        render::Offscreen target(*graphics);
        SDL_Surface* s = target.draw(ctx().scenes().roots());
        ASSERT_NE(s, nullptr);
        std::set<unsigned> colours;
        // Looks at every seventh pixel in both directions, about one in 49, which is enough to
        // tell a drawn screen from an empty one. Fewer than 51 different colours count as a
        // failure.
        for (int y = 0; y < s->h; y += 7)
            for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
        EXPECT_GT(colours.size(), 50u) << name;
        const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
    }
};

TEST_F(BoardScreens, TabsAndCardsInTheFourLanguages) {
    // Fields are coins, player id, Facebook id and name, with the richest first. Rows with
    // "undefined" carry no name, and the other names bring in Turkish, French and German letters
    // that the fonts must be able to draw.
    const std::vector<std::string> top = {"48250000/A1000000000000A1/fb1/Ayşe Nur Kaya",
                                          "12500000/B2000000000000B2/undefined",
                                          "9800000/C3000000000000C3/fb3/Mehmet Öz",
                                          "2450000/D4000000000000D4/fb4/Élodie Marchand",
                                          "1200000/E5000000000000E5/undefined",
                                          "875000/F6000000000000F6/fb6/Jürgen Weiß",
                                          "640000/A7000000000000A7/fb7/John Smith Jr",
                                          "320500/B8000000000000B8/undefined",
                                          "150000/C9000000000000C9/fb9/Zeynep Ak",
                                          "99000/DA00000000000DA0/fbA/Can Yücel"};
    for (const char* lang : {"tr", "en", "de", "fr"}) {
        const std::string tag = std::string("_") + lang;
        // The 11 is the player's own place counted from zero, so the own row is expected to read
        // "12." further down.
        std::vector<std::string> all{"BC_COIN/11", "COUNT/10"};
        all.insert(all.end(), top.begin(), top.end());
        std::vector<std::string> weekly{"WEEKLY-45000/3", "COUNT/10"};
        for (std::size_t i = 0; i < top.size(); ++i) {
            auto f = backend::wire::splitRecord(top[i]);
            // Whole-number division gives 250000, 125000, 83333 and so on down to 25000, so the
            // weekly list stays in falling order while ids and names are kept.
            f[0] = std::to_string(250000 / (i + 1));
            weekly.push_back(backend::wire::joinRecord(f));
        }
        // All five replies answer the same call name, so they must be lined up in the order the
        // screens ask: all-time, weekly, friends, friend's card, opponent's card. A new step that
        // asks the backend needs its reply at the matching position.
        transport->reply("ExecuteCloudScript", records(all));
        transport->reply("ExecuteCloudScript", records(weekly));
        transport->reply(
            "ExecuteCloudScript",
            records({"COUNT/4", top[0], top[2], "45000/0123456789ABCDEF/undefined", top[7]}));
        transport->reply("ExecuteCloudScript",
                         records({"NUM_PLAYED/152", "NUM_WIN/87", "XP/5400", "BC/48250000"}));
        transport->reply("ExecuteCloudScript",
                         records({"NUM_PLAYED/33", "NUM_WIN/12", "XP/900", "BC/12500"}));
        openOnline(lang);
        signedInAs("0123456789ABCDEF", 45000);
        r().LABEL_DISPLAY_NAME = "Ayşe Yılmaz";
        account::LoginManager::run().isLogin = true;
        auto* sw = FadeInFadeOutPanel::instance();
        // No sign-in takes place here, so the change from the sign-in screen to the lobby is made
        // by hand.
        sw->OnDisableEvent(account::UIManagerIhaleliIhalesizEsli::kSignInScreen);
        sw->OnEnableEvent(account::UIManagerIhaleliIhalesizEsli::kLobbyScreen);
        advance(0.8);

        social::OpenLeaderBoards();
        advance(3.5);
        EXPECT_EQ(text("LeaderBoardPanel/Body/AllTimeBoard/Player/OwnRow/Place"), "12.");
        Screenshot("boards_alltime" + tag);
        ASSERT_TRUE(tap("LeaderBoardPanel/Body/WeeklyTab"));
        advance(3.5);
        Screenshot("boards_weekly" + tag);
        ASSERT_TRUE(tap("LeaderBoardPanel/Body/FriendsTab"));
        advance(1.5);
        Screenshot("boards_friends" + tag);

        auto* screen = social::FriendsAndLeaderBoard::instance();
        // A fixed server time keeps the last-login text the same on each run: 09:55 to 12:00 is 2
        // hours and 5 minutes. It must be set before the card is opened.
        screen->currentServerTime = engine::parseIso8601("2026-12-27T12:00:00Z");
        social::OpenFriendCard(
            {"A1000000000000A1", "fb1", "2026-12-27T09:55:00Z", "NoTag", "Ayşe Nur Kaya"});
        advance(1.5);
        // 87 wins of 152 games are 57.24 percent. English writes the decimal with a point, the
        // other three languages with a comma.
        EXPECT_EQ(text("SpecificFriendPanel/Body/Frame/WinRate"),
                  std::string(lang) == "en" ? "%57.2" : "%57,2");
        Screenshot("boards_card_friend" + tag);
        screen->CloseCard();
        advance(1);
        social::OpenPlayerCard("B2000000000000B2", "Misafir_000B2", "profile_4");
        advance(1.5);
        Screenshot("boards_card_opponent" + tag);
        screen->CloseCard();
        advance(1);
    }
}

}  // namespace
