// Pictures of the online table for people to look at, in the four languages: mid-match, a
// face-down claim with the answer buttons, and the match-end panels of the winner and loser.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "match/TablePlayFixture.h"
#include "platform/render/Offscreen.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"
#include "support/SceneShot.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

// The one Graphics is built at the first shot and kept until the program ends, so the runs in all
// four languages draw with the same object.
render::Graphics& graphics() {
    static render::Graphics g;
    return g;
}

class TableScreens : public TablePlay, public ::testing::WithParamInterface<const char*> {
  protected:
    TableScreens() : TablePlay(false) {}

    void SetUp() override {
        TablePlay::SetUp();
        for (Client* c : {&a, &b}) {
            net->with(*c, [&] {
                // The language is stored before the LocalizationManager is added further down, so
                // the preference is already there when that component starts.
                engine::ctx().prefs().setString("Language", GetParam());
                engine::Node* t = c->harness->root().find("Table");
                engine::Node* bg = t->addChild("Background");
                bg->setSiblingIndex(0);
                // The background covers the whole table, so it is taken out of hit testing to
                // leave taps to the cards and buttons.
                build::paint(bg, "tableBackground")->raycastTarget = false;
                bg->stretchToParent();
                c->harness->root().addChild("Texts")->add<LocalizationManager>();
            });
        }
    }

    void shoot(Client& c, const std::string& name) {
        net->with(c, [&] {
            // The language ends the name, as in "table_mid_tr", so one language's picture does not
            // replace another's.
            test::shootScene(graphics(), c.ctx(), "online", name + "_" + std::string(GetParam()));
        });
    }
};

TEST_P(TableScreens, MidMatchAClaimAndBothEndPanels) {
    seatBoth(true, 1);
    int cards = 0;
    bool claimShot = false;
    // Each round makes one move or gives one answer, then waits until both devices have applied
    // it.
    while (!(endShown(a) && endShown(b))) {
        ASSERT_TRUE(
            net->pumpUntil([&] { return (endShown(a) && endShown(b)) || moverReady(); }, 60));
        // The wait above also succeeds when the match ends, and then there is no mover left to act
        // for.
        if (endShown(a) && endShown(b)) break;
        Client& c = deviceOf(m(a).rules.throwCardPlayerSeatID);
        auto& g = m(c);
        // One count serves both devices, because they have applied the same calls at this point.
        const auto before = applied(a);
        if (g.common.isPlayerInBlofSelection) {
            if (!claimShot) {
                net->pumpFor(0.3);
                shoot(c, "claim_answer");
                claimShot = true;
            }
            ASSERT_TRUE(tapIn(c, openFace(g.widgets().okButton)));
        } else {
            // Until a claim has been pictured, a pile of one is answered face down: the bluff
            // button is tapped first, then the card.
            if (g.rules.cardsOnDeskID.size() == 1 && !claimShot) {
                ASSERT_TRUE(net->pumpUntil([&] { return openFace(g.widgets().blofButton); }, 5));
                ASSERT_TRUE(tapIn(c, openFace(g.widgets().blofButton)));
            }
            // Nine cards have been played and the tenth is still in the hand.
            if (cards == 9) shoot(c, "table_mid");
            ASSERT_TRUE(tapIn(c, handCard(c)));
            cards += 1;
        }
        ASSERT_TRUE(net->pumpUntil([&] { return applied(a) > before && applied(b) > before; }));
    }
    // Without this check, a match that never reached a pile of one would pass with no claim
    // picture.
    EXPECT_TRUE(claimShot);
    net->pumpFor(1.5);
    shoot(a, "end_seat0");
    shoot(b, "end_seat1");
}

INSTANTIATE_TEST_SUITE_P(Languages, TableScreens, ::testing::Values("tr", "en", "de", "fr"));

}  // namespace
