// The quick chat at a table over the real server: a sentence chosen by taps shows beside the
// sender's seat on both devices, each in its own language; the cooldown refuses a second
// sentence until it ends; calls with a forged seat or indexes out of range are dropped.
#include <gtest/gtest.h>

#include "ingame/InGameFixture.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class QuickChatAtTable : public InGameTable {
  protected:
    struct Balloon {
        std::string text;
        engine::Vec3 at;
    };
    std::vector<Balloon> balloons(Client& c) {
        return net->with(c, [&] {
            std::vector<Balloon> out;
            for (engine::Node* n : qc(c).table()->findAllWithTag("ChatBalloon"))
                out.push_back({n->find("Label")->get<engine::Text>()->text, n->position()});
            return out;
        });
    }
    engine::Vec3 marker(Client& c, int slot) {
        return net->with(c, [&] {
            return qc(c).table()->find("ChatBalloonPosition_" + std::to_string(slot))->position();
        });
    }
    // Opens the panel with the chat button, picks the tab and taps the sentence.
    void say(Client& c, int tab, int index) {
        if (!shown(qc(c).chatPanel)) {
            ASSERT_TRUE(tapIn(c, qc(c).chatButton()));
        }
        ASSERT_TRUE(net->pumpUntil(
            [&] { return net->with(c, [&] { return qc(c).chatPanel->localScale().x > 0.99f; }); }));
        ASSERT_TRUE(tapIn(c, qc(c).chatTabButtons[static_cast<std::size_t>(tab)].get()));
        ASSERT_TRUE(tapIn(c, qc(c).sentenceButton(tab, index)));
    }
};

TEST_F(QuickChatAtTable, ASentenceShowsOnBothBesideTheSenderInEachDevicesLanguage) {
    speak(a, "tr");
    speak(b, "en");
    seatBoth(false);
    say(a, 0, 1);
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(b).size() == 1; }));
    ASSERT_EQ(balloons(a).size(), 1u);
    EXPECT_EQ(balloons(a)[0].text, "SELAM");
    EXPECT_EQ(balloons(b)[0].text, "HELLO!");
    EXPECT_EQ(balloons(a)[0].at.y, marker(a, 0).y);  // own seat on the sender's device
    EXPECT_EQ(balloons(b)[0].at.y, marker(b, 2).y);  // the opponent's on the other
    EXPECT_FALSE(shown(qc(a).chatPanel));

    speak(a, "de");
    say(b, 2, 4);
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(a).size() == 2; }));
    EXPECT_EQ(balloons(a)[1].text, "ICH TRETE AUS");
    EXPECT_EQ(balloons(a)[1].at.y, marker(a, 2).y);
    ASSERT_EQ(balloons(b).size(), 2u);
    EXPECT_EQ(balloons(b)[1].text, "I'M LEAVING");
    EXPECT_EQ(balloons(b)[1].at.y, marker(b, 0).y);

    // Leaving the table takes the balloons with it.
    net->with(a, [] { online::Rooms().leaveRoom(); });
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(a, [&] {
            for (const auto& n : qc(a).table()->children())
                if (n->name() == "ChatBalloon" && !n->destroyPending()) return false;
            return true;
        });
    }));
}

TEST_F(QuickChatAtTable, TheCooldownFromTheSendRefusesTheNextSentenceUntilItEnds) {
    speak(a, "fr");
    seatBoth(false);
    for (Client* c : {&a, &b}) qc(*c).chatResetTime = 1.5;
    say(a, 0, 3);
    EXPECT_FALSE(qc(a).canSendSentence);
    say(a, 2, 0);
    EXPECT_TRUE(shown(qc(a).cantSendMsjYetPanel));
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(b).size() == 1; }));
    EXPECT_EQ(callsHeard(bLog, names::kSendChat), 1);
    EXPECT_EQ(balloons(a)[0].text, "MERCI!");
    ASSERT_TRUE(net->pumpUntil([&] { return qc(a).canSendSentence; }, 5));
    say(a, 2, 0);
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(b).size() == 2; }));
    EXPECT_EQ(balloons(a)[1].text, "ZUT!");
}

TEST_F(QuickChatAtTable, ForgedSeatsAndIndexesOutOfRangeAreDropped) {
    seatBoth(false);
    struct Case {
        const char* what;
        Args args;
    };
    // Bora holds seat 1; tab 0 has four sentences, tab 2 five, tab 3 none.
    const std::vector<Case> cases = {
        {"another seat as sender", {0, 1, 0}}, {"seat out of range", {7, 1, 0}},
        {"sentence past tab 0", {1, 4, 0}},    {"sentence past tab 2", {1, 5, 2}},
        {"negative sentence", {1, -1, 0}},     {"tab out of range", {1, 0, 4}},
        {"negative tab", {1, 0, -1}},          {"empty tab", {1, 0, 3}},
    };
    for (const auto& c : cases) {
        const auto before = m(a).dropped.size();
        net->with(b, [&] {
            online::Rooms().rpc(names::kChatChannel, names::kSendChat, Target::AllViaServer,
                                c.args);
        });
        ASSERT_TRUE(net->pumpUntil([&] { return m(a).dropped.size() > before; })) << c.what;
        EXPECT_TRUE(balloons(a).empty()) << c.what;
    }
    // A good one still shows.
    say(b, 1, 2);
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(a).size() == 1; }));
    EXPECT_EQ(balloons(a)[0].text, ":D");
}

TEST_F(QuickChatAtTable, WithBothChatSwitchesOffNothingIsSentOrShown) {
    seatBoth(false);
    qc(a).chatEnabled = [] { return false; };
    say(a, 0, 0);
    say(b, 0, 0);
    ASSERT_TRUE(net->pumpUntil([&] { return balloons(b).size() == 1; }));
    net->pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(callsHeard(bLog, names::kSendChat), 1);  // only Bora's own
    EXPECT_TRUE(balloons(a).empty());
}

}  // namespace
