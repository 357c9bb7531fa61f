/*
 * Plays one whole game in each of two modes and draws the scene at the human's first turn, at the
 * first hand end and at the game end. Between the pictures a loop plays for the human, answering
 * whichever panel or button is waiting and then advancing one frame, until the ending panel shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "offline/TableFixture.h"
#include "platform/render/Offscreen.h"
#include "support/SceneShot.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

// Draws the scene and keeps a picture of it next to the build for people to look at.
void drawAndCheck(TableTest& t, render::Graphics& g, const std::string& name) {
    test::shootScene(g, t.ctx(), "offline", name);
}

}  // namespace

TEST_F(TableTest, ScreensDraw) {
    render::Graphics g;
    for (const char* mode : {"İKİLİ", "EŞLİ"}) {
        const std::string tag = std::string(mode) == "İKİLİ" ? "ikili" : "esli";
        open({{"gameMod", mode}, {"Blof", "ON"}, {"roundEnd", "51"}});
        ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 30));
        advance(0.5);
        drawAndCheck(*this, g, tag + "_table");
        bool handEnd = false;
        while (!active(gm->popUpEnding) && now() < 3000) {
            if (active(gm->turnEndPanel)) {
                // The later hand ends of the same game look alike, so they are tapped away without
                // a picture.
                if (!handEnd) {
                    advance(0.3);
                    drawAndCheck(*this, g, tag + "_hand_end");
                    handEnd = true;
                }
                tapNode(gm->turnEndPanel->findDeep("DevamButton"));
            }
            auto* ok = buttonOf(gm->okButton);
            // Checked each frame, since a computer's claim holds the game up until it is answered.
            if (ok && ok->interactable) tapNode(&ok->node());
            if (humanToPlay()) tapCard(hand(0)[0]);
            advanceFrame();
        }
        ASSERT_TRUE(active(gm->popUpEnding));
        advance(1);
        drawAndCheck(*this, g, tag + "_game_end");
    }
}
