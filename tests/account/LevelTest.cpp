// The level table, levels and the level bar, and the short coin text.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/AccountDataScript.h"
#include "account/PremiumAccountProperties.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"

using namespace zintu;
using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;

namespace {

// Needs no scene and no backend: the record and the level functions are static and work without a
// component.
class LevelTest : public test::EngineTest {
  protected:
    account::AccountRecord& r() { return AccountDataScript::record(); }
};

TEST_F(LevelTest, TableMatchesTheStoredProgress) {
    AccountDataScript::CalculateLevelXpTarget();
    // Entry i is the experience at which level i begins. Entries 0 and 1 are both 0, so everybody
    // starts at level 1.
    const int first[] = {0, 0, 10, 32, 64, 105, 154, 210, 273, 342, 418};
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(r().LevelXP_Target[i], first[i]) << "entry " << i;
    EXPECT_EQ(r().LevelXP_Target[100], 24693);
    // Filled once: a second call keeps what is there.
    r().LevelXP_Target[5] = -1;
    AccountDataScript::CalculateLevelXpTarget();
    EXPECT_EQ(r().LevelXP_Target[5], -1);
}

TEST_F(LevelTest, LevelsAtTheBoundariesAndPastTheLast) {
    AccountDataScript::CalculateLevelXpTarget();
    // A level is reached on its target exactly: 31 is still level 2 and 32 is level 3. Negative
    // experience gives level 1, and anything from 24693 up to the largest int stays at 100.
    const std::pair<int, int> cases[] = {
        {-50, 1},  {0, 1},      {1, 1},       {9, 1},       {10, 2},
        {31, 2},   {32, 3},     {64, 4},      {100, 4},     {417, 9},
        {418, 10}, {24692, 99}, {24693, 100}, {99999, 100}, {2147483647, 100},
    };
    for (auto [xp, level] : cases) EXPECT_EQ(AccountDataScript::getLevelFromXP(xp), level) << xp;
}

TEST_F(LevelTest, BeforeTheTableIsFilledEveryPositiveXpIsTheLastLevel) {
    EXPECT_EQ(AccountDataScript::getLevelFromXP(0), 1);
    // With every target still 0, any positive experience passes them all and lands on the last
    // level. The table therefore has to be filled before levels are asked for.
    EXPECT_EQ(AccountDataScript::getLevelFromXP(5), 100);
}

TEST_F(LevelTest, BarIsEmptyUnknownFullAtTheTopAndAShareBetween) {
    AccountDataScript::CalculateLevelXpTarget();
    // Between two levels the bar is the share of the way to the next target. At level 2 with 21
    // points that is (21 - 10) / (32 - 10) = 0.5. An unknown level, -1, gives 0, while the top
    // level gives 100 and not 1.
    struct Case {
        int level, xp;
        float bar;
    } cases[] = {{-1, 500, 0.f}, {100, 30000, 100.f}, {2, 21, 0.5f}, {2, 10, 0.f}, {3, 48, 0.5f}};
    for (auto c : cases) {
        r().LEVEL = c.level;
        r().XP = c.xp;
        EXPECT_FLOAT_EQ(AccountDataScript::FindLevelBarVale(), c.bar) << c.level << "/" << c.xp;
    }
}

TEST_F(LevelTest, ShortCoinTextsKeepTheirCuts) {
    // A unit begins above its round number, not on it: 1000 stays whole and 1001 becomes "1,0",
    // while exactly a million still reads as 1000 of the smaller unit. The decimal is cut, not
    // rounded, and negative amounts are not shortened.
    const std::pair<int, const char*> cases[] = {
        {1000, "1000"},          {1001, "1,0?"},       {1500000, "1,5?"}, {1000000, "1000,0?"},
        {1000000000, "1000,0?"}, {1234567890, "1,2?"}, {-5000, "-5000"},  {0, "0"},
    };
    // Without a scene the suffix texts read "?"; the cut and the marks are what is checked.
    for (auto [coins, text] : cases)
        EXPECT_EQ(UIManagerIhaleliIhalesizEsli::FormatBCoinText(coins), text) << coins;
}

TEST(PremiumBonuses, ReadFromTheTitleData) {
    using P = account::PremiumAccountProperties;
    // A missing key reads as 0, but a value of the wrong type or one too large for an int makes
    // the whole text unreadable, as does anything that is not an object.
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> read;
    } cases[] = {
        {R"({"COIN_BONUS_PERCENT": 10, "EXP_BONUS_PERCENT": 25})", std::pair{10, 25}},
        {R"({"EXP_BONUS_PERCENT": 5})", std::pair{0, 5}},
        {R"({})", std::pair{0, 0}},
        {R"({"COIN_BONUS_PERCENT": "10"})", std::nullopt},
        {R"({"COIN_BONUS_PERCENT": 3000000000})", std::nullopt},
        {R"([10, 25])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = P::Parse(c.text);
        // Stops before the values are read, since a mismatch would leave one of the two optionals
        // empty.
        ASSERT_EQ(p.has_value(), c.read.has_value()) << c.text;
        if (p) {
            EXPECT_EQ(p->COIN_BONUS_PERCENT, c.read->first) << c.text;
            EXPECT_EQ(p->EXP_BONUS_PERCENT, c.read->second) << c.text;
        }
    }
}

// Through the lobby: the level text, the bar and the level-up panel with its payment.
class LevelUpTest : public test::AccountTest {};

TEST_F(LevelUpTest, AGainedLevelShowsThePanelAndAsksForItsCoinsOnce) {
    openOnline();
    signedInAs("0123456789ABCDEF", 500);
    // The payment equals the new level and is made once: going from 3 to 6 asks for 6 coins, not 4
    // + 5 + 6. It needs a known earlier level, a rise and the permission to open the panel.
    struct Case {
        const char* what;
        int from, xp;
        bool openPanel;
        int level;
        std::vector<int> asked;
    } cases[] = {
        {"one level", 3, 64, true, 4, {4}},
        {"three levels pay the new one once", 3, 154, true, 6, {6}},
        {"without the panel", 3, 154, false, 6, {}},
        {"first level after sign-in", -1, 154, true, 6, {}},
        {"a drop pays nothing", 6, 64, true, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transport->clearSent();
        // The panel may still be open from the case before, so it is closed for the check of its
        // state to mean something.
        ui()->levelUpPanel->setActive(false);
        r().LEVEL = c.from;
        r().XP = c.xp;
        EXPECT_TRUE(AccountDataScript::FindUserLevel(c.openPanel));
        EXPECT_EQ(r().LEVEL, c.level);
        EXPECT_EQ(ui()->lobbyPlayerLevelText->text, "Level " + std::to_string(c.level));
        EXPECT_EQ(addsAsked(), c.asked);
        // Panel and payment go together, so the expected requests also tell whether the panel
        // shows.
        EXPECT_EQ(ui()->levelUpPanel->activeSelf(), !c.asked.empty());
        if (!c.asked.empty()) {
            const std::string n = std::to_string(c.level);
            EXPECT_EQ(ui()->levelUpInfoText->text,
                      "SEVİYE " + n + "'E YÜKSELDİNİZ! " + n + " ÇİP KAZANDINIZ!");
        }
    }
    // Unchanged: false, and the texts stay as they are.
    ui()->lobbyPlayerLevelText->text = "kept";
    transport->clearSent();
    // Relies on the last case having left level 4 and 64 points in the record, which agree, so
    // there is no change to report.
    EXPECT_FALSE(AccountDataScript::FindUserLevel(true));
    EXPECT_EQ(ui()->lobbyPlayerLevelText->text, "kept");
    EXPECT_TRUE(addsAsked().empty());
}

TEST_F(LevelUpTest, SecondRecordComponentRemovesItself) {
    openOnline();
    auto* first = AccountDataScript::instance();
    ASSERT_NE(first, nullptr);
    engine::Node* extra = root().addChild("Extra");
    // The component sits on its own node, so its removal can be seen in the tree while the first
    // instance stays registered.
    extra->add<AccountDataScript>();
    advanceFrames(2);
    EXPECT_EQ(AccountDataScript::instance(), first);
    // The whole node is gone, not just the component on it.
    EXPECT_EQ(root().find("Extra"), nullptr);
}

}  // namespace
