// Pictures for people to look at, in the four languages: the quick-chat panel over a balloon,
// the gift panel with a gift landed, and the support form.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ingame/InGameFixture.h"
#include "platform/render/Offscreen.h"
#include "shared/SceneBuild.h"
#include "social/SupportManager.h"
#include "support/SceneShot.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

render::Graphics& graphics() {
    static render::Graphics g;
    return g;
}

class InGameScreens : public InGameTable, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        for (Client* c : {&a, &b})
            net->with(*c, [&] { engine::ctx().prefs().setString("Language", GetParam()); });
        InGameTable::SetUp();
        for (Client* c : {&a, &b}) {
            net->with(*c, [&] {
                engine::Node* t = c->harness->root().find("Table");
                engine::Node* bg = t->addChild("Background");
                bg->setSiblingIndex(0);
                build::paint(bg, "tableBackground")->raycastTarget = false;
                bg->stretchToParent();
            });
        }
    }

    void shoot(Client& c, const std::string& name) {
        net->with(c, [&] {
            test::shootScene(graphics(), c.ctx(), "ingame", name + "_" + std::string(GetParam()));
        });
    }
};

TEST_P(InGameScreens, QuickChatGiftsAndTheSupportForm) {
    seatBoth(false);
    // A sentence from Bora, then Ayşe's panel open over its balloon.
    ASSERT_TRUE(tapIn(b, qc(b).chatButton()));
    net->pumpFor(0.4);
    ASSERT_TRUE(tapIn(b, qc(b).sentenceButton(0, 2)));
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(a, [&] { return !qc(a).table()->findAllWithTag("ChatBalloon").empty(); });
    }));
    ASSERT_TRUE(tapIn(a, qc(a).chatButton()));
    net->pumpFor(1.1);
    shoot(a, "quick_chat");
    net->with(a, [&] { qc(a).OpenCloseChatPanel(); });
    net->pumpFor(0.4);

    // A gift from Ayşe to Bora: the panel stays open over the landed picture.
    loadCoins(a);
    ASSERT_TRUE(tapIn(a, gm(a).giftButton(2)));
    ASSERT_TRUE(tapIn(a, gm(a).gifts.at(1).node.get()));
    ASSERT_TRUE(tapIn(a, gm(a).sendButton()));
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(b, [&] { return gm(b).shownGift(0) != nullptr; }) && !gm(a).debitPending();
    }));
    net->pumpFor(1.2);
    shoot(a, "gift_panel");
    shoot(b, "gift_landed");

    // The support form with what the player typed.
    net->with(a, [&] {
        auto& s = social::SupportManager::current();
        s.bindForm(&a.harness->root());
        s.OpenForm();
        s.email->setText("ayse@example.com");
        s.message->setText("Kartlar görünmüyor / cards are not shown");
    });
    net->pumpFor(0.2);
    shoot(a, "support_form");
}

INSTANTIATE_TEST_SUITE_P(Languages, InGameScreens, ::testing::Values("tr", "en", "de", "fr"));

}  // namespace
