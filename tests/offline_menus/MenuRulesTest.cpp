/*
 * Checks the menu decisions that can be made without a scene: what a back-key press does, how the
 * target score cycles, which names and modes are accepted, and when the developer entry opens. The
 * functions are called with plain values and judged by what they return; only the tap gate keeps a
 * count between calls. In the back-key table a row lists the panels that are up, and rows with two
 * panels fix which of them wins.
 */
#include <gtest/gtest.h>

#include "offline/ButtonManager.h"
#include "offline/DeveloperPanel.h"

using namespace zintu::offline;

namespace {

// The two results are independent. With the card backs up, one press both opens the quit question
// and slides the chooser out; at a hand end it does neither.
struct BackCase {
    const char* what;
    BackKeyView view;
    bool openQuit;
    BackAction action;
};

// Takes pointers to the view's bool members and sets just those, so a row names the panels that
// matter and the rest keep their defaults.
BackKeyView With(std::initializer_list<bool BackKeyView::*> shown) {
    BackKeyView v;
    for (auto m : shown) v.*m = true;
    return v;
}

TEST(BackKeyChain, Table) {
    using V = BackKeyView;
    // The question opens over the choosers, the warning, the settings and the modes. It stays shut
    // at game over, at a hand end, while already open, and under a top-most panel. With the
    // question and the settings both up, the press still closes the settings.
    const BackCase cases[] = {
        {"nothing open", {}, true, BackAction::None},
        {"card backs", With({&V::cardSelectShown}), true, BackAction::SlideOutCardSelect},
        {"game over", With({&V::popUpEndingShown}), false, BackAction::NewGame},
        {"hand end", With({&V::turnEndShown}), false, BackAction::None},
        {"quit shown closes nothing of its own", With({&V::quitShown}), false, BackAction::None},
        {"quit shown, settings open", With({&V::quitShown, &V::settingsShown}), false,
         BackAction::CloseSettings},
        {"leaderboard first", With({&V::rootShown, &V::popUpEndingShown}), false,
         BackAction::SlideOutRoot},
        {"game over before choosers", With({&V::popUpEndingShown, &V::cardSelectShown}), false,
         BackAction::NewGame},
        {"card backs before pictures", With({&V::cardSelectShown, &V::profileSelectShown}), true,
         BackAction::SlideOutCardSelect},
        {"pictures", With({&V::profileSelectShown}), true, BackAction::SlideOutProfileSelect},
        {"warning before settings", With({&V::warningShown, &V::settingsShown}), true,
         BackAction::SlideOutWarning},
        {"settings before modes", With({&V::settingsShown, &V::gameModeShown}), true,
         BackAction::CloseSettings},
        {"modes", With({&V::gameModeShown}), true, BackAction::SlideOutGameMode},
        {"missed capture refusal", With({&V::wrongMoveShown, &V::backButtonRewardedFailed}), true,
         BackAction::RefuseMissedCapture},
        {"refusal already running", With({&V::wrongMoveShown}), true, BackAction::None},
        // Only the top-most panel hears the key.
        {"consent form", With({&V::overlayShown}), false, BackAction::None},
        {"video over the game-over pop-up", With({&V::overlayShown, &V::popUpEndingShown}), false,
         BackAction::None},
        {"ad over the settings", With({&V::overlayShown, &V::settingsShown}), false,
         BackAction::None},
        {"announcement", With({&V::infoShown}), false, BackAction::SlideOutInfo},
        {"announcement over the settings", With({&V::infoShown, &V::settingsShown}), false,
         BackAction::SlideOutInfo},
        {"code entry", With({&V::godShown}), false, BackAction::SlideOutGod},
        {"developer panel over the quit question", With({&V::devShown, &V::quitShown}), false,
         BackAction::SlideOutDev},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = PlanBackKey(c.view);
        EXPECT_EQ(plan.openQuit, c.openQuit);
        EXPECT_EQ(plan.action, c.action);
    }
}

TEST(TargetScore, CycleAndBlock) {
    const std::vector<int> list = {51, 81, 101, 151, 201};
    // The last target wraps round to the first. A value outside the list, such as 1 or 60, has no
    // successor, so the caller gets nullopt and changes nothing.
    const std::pair<int, std::optional<int>> cycle[] = {
        {51, 81},  {81, 101},         {101, 151},        {151, 201},
        {201, 51}, {1, std::nullopt}, {60, std::nullopt}};
    for (auto [from, to] : cycle) EXPECT_EQ(NextTarget(from, list), to) << from;

    // Either side's total being above the target is enough: 52 blocks a target of 51 in both
    // positions.
    EXPECT_TRUE(TargetChangeBlocked(52, 40, 51));
    EXPECT_TRUE(TargetChangeBlocked(10, 52, 51));
    EXPECT_FALSE(TargetChangeBlocked(51, 40, 51)) << "a total equal to the target does not block";
}

TEST(PlayerName, OnlySpacesAreIgnored) {
    EXPECT_FALSE(IsUsableName(""));
    EXPECT_FALSE(IsUsableName("   "));
    EXPECT_TRUE(IsUsableName(" Ali"));
    // A letter outside ASCII takes several bytes in UTF-8, and none of them may be mistaken for a
    // blank.
    EXPECT_TRUE(IsUsableName("Ayşe"));
}

TEST(GameMode, NamesAndIndices) {
    EXPECT_EQ(ModeIndexOf("İKİLİ"), 0);
    EXPECT_EQ(ModeIndexOf("DÖRTLÜ"), 1);
    EXPECT_EQ(ModeIndexOf("EŞLİ"), 2);
    // Text that is no known mode name falls through to index 2, the same as the third mode.
    EXPECT_EQ(ModeIndexOf("anything"), 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ModeIndexOf(ModeNameOf(i)), i);
}

TEST(DeveloperPanel, EighthTapOpensAndTheCodeMustMatchExactly) {
    // Tap answers true on the eighth call alone and sets the count back to 0, so opening again
    // takes another eight.
    DeveloperGate gate;
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(gate.Tap()) << i;
    EXPECT_TRUE(gate.Tap());
    EXPECT_EQ(gate.count(), 0);
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(gate.Tap());
    EXPECT_TRUE(gate.Tap()) << "the count starts over after opening";

    EXPECT_TRUE(DeveloperCodeMatches("ZIVE", "ZIVE"));
    // The comparison is exact: letter case, blanks at either end and a missing last letter each
    // make it fail.
    for (const char* wrong : {"zive", "ZIVE ", " ZIVE", "ZIV", ""})
        EXPECT_FALSE(DeveloperCodeMatches(wrong, "ZIVE")) << wrong;
    EXPECT_FALSE(DeveloperCodeMatches("", "")) << "an empty code setting never opens the panel";
}

}  // namespace
