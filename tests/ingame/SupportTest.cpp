// The support form over the real server: sent once to the support endpoint and then locked, a
// failed send leaves it open, the messaging-service link only for its exact host; the player
// report from the stats card's button reaches the backend with the reported id.
#include <gtest/gtest.h>

#include "account/Services.h"
#include "ingame/InGameFixture.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SupportManager.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;
using social::SupportManager;

// Sends the support form to a real server and checks what it leaves behind: rows in the support
// table, the LastSupportMessage preference that marks a lock, and links passed to the openUrl
// hook. SetUp replaces that hook, so links are collected in opened instead of being launched. A
// form test calls fillAndSend, which waits until sending is over, and then reads stored() and
// locked(). The player report is checked in the same way through the reports table, while the link
// rule is tested without the fixture.
class SupportForm : public InGameTable {
  protected:
    void SetUp() override {
        InGameTable::SetUp();
        net->with(a, [&] {
            SupportManager::current().bindForm(&a.harness->root());
            account::OnlineServices::current().openUrl = [this](const std::string& url) {
                opened.push_back(url);
                return true;
            };
        });
    }
    // current() is called inside with(a), as elsewhere in the fixture; the reference it returns is
    // then used outside that call.
    SupportManager& sm() {
        return net->with(a, []() -> SupportManager& { return SupportManager::current(); });
    }
    // Opens the form and types into its fields as a player does, then taps send.
    void fillAndSend(const std::string& email, const std::string& message) {
        net->with(a, [&] {
            auto& s = SupportManager::current();
            s.OpenForm();
            // A failed ASSERT returns from this lambda only, so the tap below would still be
            // tried.
            ASSERT_TRUE(s.supportPanel->activeSelf());
            for (auto [f, t] : {std::pair{s.email, email}, std::pair{s.message, message}}) {
                f->activate();
                f->typeText(t);
                f->deactivate();
            }
        });
        ASSERT_TRUE(tapIn(a, sm().sendButton.get()));
        // sending() is also false when the form is refused without a send, so this wait suits
        // refused and completed forms alike.
        ASSERT_TRUE(net->pumpUntil([&] { return !sm().sending(); }));
    }
    struct Row {
        std::string from, subject, body;
    };
    // Reads the whole table in insertion order, so counts add up over every send a test makes.
    std::vector<Row> stored() {
        return net->server()->db().transaction([&](server::Conn& db) {
            std::vector<Row> out;
            auto q = db.prepare("SELECT from_addr, subject, body FROM support ORDER BY id");
            while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2)});
            return out;
        });
    }
    // Checks only that the key exists, not its value: it tells whether a send was recorded, not
    // whether three hours have passed.
    bool locked() {
        return net->with(a, [] { return engine::ctx().prefs().hasKey("LastSupportMessage"); });
    }
    std::vector<std::string> opened;
};

TEST_F(SupportForm, TheFormReachesTheSupportEndpointOnceAndLocksForThreeHours) {
    // The ampersand, hash and Turkish letters must arrive unchanged, so text damaged by escaping
    // fails the body check.
    fillAndSend("ayse@example.com.tr", "Kartlar & puan #3 görünmüyor");
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].from, "ayse@example.com.tr");
    EXPECT_EQ(rows[0].subject, "ZintuOnlineHD SUPPORT_TYPE_NOT_SELECTED - " + a.playerId);
    // rfind from position 0 is a starts-with test; whatever follows the message's line break is
    // left open.
    EXPECT_EQ(rows[0].body.rfind("Kartlar & puan #3 görünmüyor\n", 0), 0u) << rows[0].body;
    EXPECT_TRUE(locked());
    EXPECT_FALSE(shown(sm().supportPanel));

    // Opening again: the lock notice instead of the form, until three hours have passed.
    const auto sentAt = std::chrono::system_clock::now();
    struct Case {
        std::chrono::minutes after;
        bool formOpens;
    };
    // sentAt is read just after the send, so it lies slightly late. The cases stay a minute clear
    // of the 180-minute limit on both sides, which keeps that delay from mattering.
    for (const Case c :
         {Case{std::chrono::minutes(0), false}, Case{std::chrono::minutes(179), false},
          Case{std::chrono::minutes(181), true}}) {
        net->with(a, [&] {
            auto& s = SupportManager::current();
            // Hidden by hand before each pass, otherwise the notice from the 179-minute case would
            // still be showing at 181.
            s.cantSendMessageNotification->setActive(false);
            // Only the manager's clock is moved, so no real time has to pass.
            s.now = [&] { return sentAt + c.after; };
            s.OpenForm();
            EXPECT_EQ(s.supportPanel->activeSelf(), c.formOpens) << c.after.count();
            EXPECT_EQ(s.cantSendMessageNotification->activeSelf(), !c.formOpens) << c.after.count();
        });
    }
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(SupportForm, AFailedSendDoesNotLock) {
    // Set before the send; with no service expected on that port, the connection itself fails.
    net->with(a, [] { engine::ctx().settings().set("support.base_url", "http://127.0.0.1:1/"); });
    fillAndSend("ayse@example.com", "Bir sorun var burada.");
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(locked());
    EXPECT_TRUE(shown(sm().supportPanel));  // still there to send again
}

TEST_F(SupportForm, RefusedFieldsSendNothing) {
    struct Case {
        std::string email, message;
    };
    // Each row breaks one rule and keeps the other field valid: an address without a top-level
    // domain, a six-letter ending, a message of 9 characters and one of 501.
    for (const Case& c : std::vector<Case>{{"ayse@example", "Yeterince uzun bir mesaj"},
                                           {"ayse@example.comtrx", "Yeterince uzun bir mesaj"},
                                           {"ayse@example.com", "123456789"},
                                           {"ayse@example.com", std::string(501, 'x')}}) {
        fillAndSend(c.email, c.message);
        EXPECT_TRUE(shown(sm().cantSendMessageNotification)) << c.email;
    }
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(locked());
}

TEST_F(SupportForm, ARefusedWordStopsATurkishMessageOnly) {
    net->with(a, [] {
        // The listed word is lower case and the message has it in capitals, so the match has to
        // ignore case.
        SupportManager::current().badWords = {"aptal"};
        Venkor::Localization::Language() = "tr";
    });
    fillAndSend("ayse@example.com", "Rakibim bana APTAL dedi");
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(shown(sm().cantSendMessageNotification));
    EXPECT_FALSE(locked());
    net->with(a, [] { Venkor::Localization::Language() = "en"; });
    // The same text passes once the language is English. The form opens again only because the
    // refusal left no lock.
    fillAndSend("ayse@example.com", "Rakibim bana APTAL dedi");
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(SupportForm, OnlyTheMessagingServicesExactHostOpensAPreparedMessage) {
    net->with(a, [] {
        // This host begins with the real one, so a prefix comparison would wrongly accept it.
        account::AccountDataScript::record().APP_SUPPORT_URL_WP =
            "https://wa.me.example.net/905550000000?text=";
    });
    fillAndSend("ayse@example.com", "Benzer adres denemesi");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(stored().size(), 1u);  // went to the support endpoint as any other link

    net->with(a, [] {
        // The first send locked the form; without removing the key, OpenForm would show the notice
        // and fillAndSend would fail.
        engine::ctx().prefs().deleteKey("LastSupportMessage");
        account::AccountDataScript::record().APP_SUPPORT_URL_WP =
            "https://wa.me/905550000000?text=";
    });
    fillAndSend("ayse@example.com", "Gerçek servis & mesaj");
    ASSERT_EQ(opened.size(), 1u);
    // The prefix stops at "Ger" because the next letter, ç, is percent-encoded in the link; %26
    // below is the encoded ampersand.
    EXPECT_EQ(opened[0].rfind("https://wa.me/905550000000?text=Ger", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("%26"), std::string::npos);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_FALSE(locked());
}

TEST(SupportLinks, TheHostIsComparedWholeAfterParsing) {
    const std::vector<std::string> hosts = {"wa.me", "api.whatsapp.com"};
    struct Case {
        const char* link;
        bool messaging;
    };
    // Scheme and host match in any letter case. Text before an @ is user information, so the host
    // of the sixth link is evil.test, and a name in the path counts for nothing.
    for (const Case& c : std::vector<Case>{{"https://wa.me/9055?text=", true},
                                           {"HTTPS://WA.ME/9055", true},
                                           {"https://api.whatsapp.com/send?phone=1", true},
                                           {"https://wa.me.evil.test/9055", false},
                                           {"https://evilwa.me/9055", false},
                                           {"https://wa.me@evil.test/9055", false},
                                           {"https://evil.test/wa.me/whatsapp", false},
                                           {"ftp://wa.me/9055", false},
                                           {"", false}}) {
        EXPECT_EQ(social::IsMessagingLink(c.link, hosts), c.messaging) << c.link;
    }
}

TEST_F(SupportForm, TheReportFromTheStatsCardReachesTheBackendWithTheReportedId) {
    seatBoth(false);
    net->with(a, [&] {
        SupportManager::current().selectedPlayfabID = b.playerId;
        auto& hook = social::BoardsHooks::current().reportPlayer;
        hook = [] { SupportManager::current().ReportPlayer(); };  // as the scene joins them
        hook();
    });
    // The notice is awaited before the table is read, so the check does not race the request.
    ASSERT_TRUE(net->pumpUntil([&] { return shown(sm().playerReportedSuccesfullyNotification); }));
    const auto rows = net->server()->db().transaction([&](server::Conn& db) {
        std::vector<std::pair<std::string, std::string>> out;
        auto q = db.prepare("SELECT reporter, reportee FROM reports");
        while (q.step()) out.emplace_back(q.text(0), q.text(1));
        return out;
    });
    ASSERT_EQ(rows.size(), 1u);
    // Checking both columns against different ids would catch reporter and reportee being swapped.
    EXPECT_EQ(rows[0].first, a.playerId);
    EXPECT_EQ(rows[0].second, b.playerId);
}

}  // namespace
