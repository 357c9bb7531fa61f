// The move of a blocked social account's progress to the guest account of the same device,
// against the real server: once, never from another installation's account, nothing on a
// refusal; and the blocked-login panel that names the receiving account.
#include <gtest/gtest.h>

#include "OnlineSceneClients.h"
#include "account/FacebookBlockedTransfer.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/services/backend/StandIns.h"
#include "shop/HouseAds.h"

using namespace zintu;
using account::AccountDataScript;
using account::AccountRecord;
using account::FacebookBlockedNeighbours;

namespace {

// Gives an old social account known progress on the server, lets a client remember its id while
// social sign-in is blocked, and signs in as a guest to see whether the progress follows. The
// tests that do this call legacyAccountOn, blockedWithOldId and signInAsGuest in that order, since
// the sign-in starts the move and needs the id and both switches by then. Results are read from
// the client's record and prefs and from the server's tables. The last two tests call the reply
// callback and open the blocked panel directly.
class SocialTransferTest : public ::testing::Test {
  protected:
    test::SceneClients s;

    // A social account that signed in from this client's installation; its progress on the
    // server: 12 played, 5 won, 340 XP and 2,500 coins.
    std::string legacyAccountOn(test::OnlineClients::Client& c, const std::string& name) {
        std::string token, id;
        bool failed = false;
        s.net->with(c, [&] {
            services::online::StandIns().socialLogin(
                name, "secret-" + name, "",
                [&](const backend::SocialLogin& l) { token = l.accessToken; },
                [&](const backend::Error&) { failed = true; });
        });
        // An error ends the wait too and satisfies this expectation. The id then stays empty,
        // which the caller has to check.
        EXPECT_TRUE(s.net->pumpUntil([&] { return !token.empty() || failed; }));
        s.net->with(c, [&] {
            // The device identifier sent here ties the account to this client's installation,
            // which decides later whether its progress may move.
            services::online::Backend().loginWithFacebook(
                token, {true, "", account::DeviceUniqueIdentifier()},
                [&](const backend::wire::LoginResult& r) { id = r.playerId; },
                [&](const backend::Error&) { failed = true; });
        });
        EXPECT_TRUE(s.net->pumpUntil([&] { return !id.empty() || failed; }));
        for (auto [key, value] : {std::pair{"NUM_PLAYED", "12"}, {"NUM_WIN", "5"}, {"XP", "340"}})
            s.exec(
                "INSERT OR REPLACE INTO user_data(account_id, key, value, updated) "
                "VALUES (?1, '" +
                    std::string(key) + "', '" + value + "', 0)",
                id);
        // An UPDATE changes nothing without an existing row, so the coins can be set only after
        // the login has created the account.
        s.exec("UPDATE currency SET balance = 2500 WHERE account_id = ?1 AND code = 'BC'", id);
        // Ends the old account's session, so that the guest sign-in to come starts from a
        // signed-out client.
        s.net->with(c, [] { services::online::Backend().logout(); });
        return id;
    }
    // The device remembers the old account and social sign-in is blocked, with moving allowed
    // (the two switches of the remote info file, read again now).
    void blockedWithOldId(test::OnlineClients::Client& c, const std::string& legacy) {
        s.net->with(c, [&] {
            engine::ctx().prefs().setString("FBOOK_PLAYFAB_ID", legacy);
            auto* app = &engine::ctx();
            // The reply is posted to the client's dispatcher instead of being given inline, so the
            // switches change only once the pump below has run. The context is captured now
            // because the reply must go to this client's queue.
            shop::RemoteInfoFetcher() = [app](const std::string&, auto done) {
                app->dispatch().post(
                    [done] { done(R"({"FB_API_BLOCKED": true, "FB_LINK": true})"); });
            };
            if (auto* holder = shop::HouseAds::instance()) holder->CheckForLatestInfo();
        });
        s.net->pumpFor(0.1);
        s.net->with(c, [] {
            auto& r = AccountDataScript::record();
            ASSERT_TRUE(r.FB_API_BLOCKED);
            ASSERT_TRUE(r.FB_LINK);
        });
    }
    template <class F>
    auto on(test::OnlineClients::Client& c, F&& f) {
        return s.net->with(c, std::forward<F>(f));
    }
    // Gives the record of the client that is currently entered, so call it inside on().
    AccountRecord& rec() { return AccountDataScript::record(); }
    long long balance(const std::string& id) {
        return std::stoll(
            s.sql("SELECT balance FROM currency WHERE account_id = ?1 AND code = 'BC'", id));
    }
};

TEST_F(SocialTransferTest, TheOldAccountsProgressMovesOnceToTheGuestAccount) {
    auto& c = s.open("deniz");
    const std::string legacy = legacyAccountOn(c, "deniz");
    ASSERT_FALSE(legacy.empty());
    blockedWithOldId(c, legacy);
    int supportOpened = 0;
    on(c, [&] {
        // This hook serves as the sign of a refused move: it stays at 0 when the progress moves
        // and goes to 1 when the server turns the request down.
        FacebookBlockedNeighbours::current().ClearAllSupportPanel = [&] { ++supportOpened; };
    });
    ASSERT_TRUE(s.signInAsGuest(c));
    const std::string guest = s.id(c);
    ASSERT_NE(guest, legacy);
    // The remembered id is dropped when the move succeeds and kept when it does not, so its
    // absence marks the end of the move.
    ASSERT_TRUE(s.net->pumpUntil(
        [&] { return on(c, [] { return !engine::ctx().prefs().hasKey("FBOOK_PLAYFAB_ID"); }); }));
    on(c, [&] {
        EXPECT_EQ(rec().NUM_PLAYED, 13);  // the moved 12 and the recorded move itself
        EXPECT_EQ(rec().NUM_WIN, 5);
        EXPECT_EQ(rec().XP, 340);
        // 1,000 of the new account and the 2,500 moved; reaching the moved XP's level pays its
        // level-up coins on top.
        EXPECT_GE(rec().BC_COIN, 3500);
        EXPECT_LT(rec().BC_COIN, 3600);
        EXPECT_EQ(engine::ctx().prefs().getInt("FBOOK_TRANSFER_COMPLETED"),
                  AccountRecord::LOGIN_GUEST);
    });
    // Both additions (the moved coins and the level-up payment) reach the server.
    ASSERT_TRUE(s.net->pumpUntil([&] { return balance(guest) > 3500; }));
    // This is the whole balance, not just the part that moved. 1,000 + 2,500 is exactly 3,500, so
    // the strict comparison above held out until the level-up coins had arrived as well.
    const int moved = static_cast<int>(balance(guest));
    EXPECT_LT(moved, 3600);
    EXPECT_EQ(s.sql("SELECT claimed_by FROM legacy_transfers WHERE legacy_id = ?1", legacy), guest);
    EXPECT_EQ(supportOpened, 0);

    // A second attempt (the old id written back) moves nothing: the server answers once.
    blockedWithOldId(c, legacy);
    // Loading the scene afresh lets the guest sign-in run again on the same client. The hook set
    // earlier is still in place, as the count of 1 below shows.
    on(c, [] { EXPECT_TRUE(engine::ctx().scenes().loadNow("Online")); });
    s.net->pumpFor(0.1);
    ASSERT_TRUE(s.signInAsGuest(c));
    EXPECT_TRUE(s.net->pumpUntil([&] { return supportOpened == 1; }));
    // Gives a late coin addition time to show before the numbers are compared.
    s.net->pumpFor(0.5);
    on(c, [&] {
        EXPECT_EQ(rec().NUM_PLAYED, 13);
        EXPECT_EQ(rec().XP, 340);
        EXPECT_EQ(rec().BC_COIN, moved);
        EXPECT_TRUE(engine::ctx().prefs().hasKey("FBOOK_PLAYFAB_ID"));  // tried again next time
    });
    EXPECT_EQ(balance(guest), moved);
}

TEST_F(SocialTransferTest, AnotherInstallationsOldAccountMovesNothing) {
    auto& other = s.open("emre");
    // The account belongs to emre's installation, and only its id is planted on deniz's device:
    // the id is real, yet the server must refuse it.
    const std::string theirs = legacyAccountOn(other, "emre");
    auto& c = s.open("deniz");
    blockedWithOldId(c, theirs);
    int supportOpened = 0;
    on(c, [&] {
        FacebookBlockedNeighbours::current().ClearAllSupportPanel = [&] { ++supportOpened; };
    });
    ASSERT_TRUE(s.signInAsGuest(c));
    EXPECT_TRUE(s.net->pumpUntil([&] { return supportOpened == 1; }));
    on(c, [&] {
        // Just the starting coins of a new account, without any of the 2,500.
        EXPECT_EQ(rec().BC_COIN, 1000);
        EXPECT_EQ(rec().NUM_PLAYED, 0);
        EXPECT_FALSE(engine::ctx().prefs().hasKey("FBOOK_TRANSFER_COMPLETED"));
    });
    EXPECT_EQ(s.sql("SELECT count(*) FROM legacy_transfers"), "0");
    EXPECT_EQ(balance(theirs), 2500);
}

TEST_F(SocialTransferTest, WithoutMovingAllowedNothingIsAsked) {
    auto& c = s.open("deniz");
    const std::string legacy = legacyAccountOn(c, "deniz");
    blockedWithOldId(c, legacy);
    // Cleared only now because blockedWithOldId asserts that both switches are on.
    on(c, [] { AccountDataScript::record().FB_LINK = false; });
    ASSERT_TRUE(s.signInAsGuest(c));
    s.net->pumpFor(1.0);
    EXPECT_EQ(s.sql("SELECT count(*) FROM legacy_transfers"), "0");
    on(c, [] { EXPECT_TRUE(engine::ctx().prefs().hasKey("FBOOK_PLAYFAB_ID")); });
}

// Malformed replies as the callback gets them: nothing moves and the old id stays.
TEST_F(SocialTransferTest, AMalformedReplyMovesNothing) {
    auto& c = s.open("deniz");
    ASSERT_TRUE(s.signInAsGuest(c));
    // In turn: no coin entry, a count that is no number, coins that are no number, and no
    // returnLogValue at all. In the third, "NUM_PLAYED/1" is good and comes before the bad part,
    // so every part must be read before any is applied.
    const nlohmann::json replies[] = {
        {{"returnLogValue", {"NUM_PLAYED/12", "NUM_WIN/5", "XP/340"}}},
        {{"returnLogValue", {"NUM_PLAYED/x", "NUM_WIN/5", "XP/340", "BC/10"}}},
        {{"returnLogValue", {"NUM_PLAYED/1", "NUM_WIN/5", "XP/340", "BC/many"}}},
        {{"other", 1}},
    };
    on(c, [&] {
        // Set after the sign-in has finished, so no move starts from it and only the callback
        // could remove it.
        engine::ctx().prefs().setString("FBOOK_PLAYFAB_ID", "OLD");
        const int coins = rec().BC_COIN, played = rec().NUM_PLAYED;
        for (const auto& reply : replies) {
            account::LoadInGamePlayerResultFacebookBlocked(reply);
            EXPECT_EQ(rec().BC_COIN, coins);
            EXPECT_EQ(rec().NUM_PLAYED, played);
            EXPECT_TRUE(engine::ctx().prefs().hasKey("FBOOK_PLAYFAB_ID"));
        }
    });
}

TEST_F(SocialTransferTest, TheBlockedPanelNamesTheAccountThatReceivedTheProgress) {
    struct Case {
        const char* language;
        int received;  // 0: nothing moved yet
        bool link;
        bool guestButton;
        const char* name;
    } cases[] = {
        {"en", 0, false, true, nullptr},
        {"tr", AccountRecord::LOGIN_GUEST, false, true, "Misafir"},
        {"en", AccountRecord::LOGIN_GUEST, true, false, "Guest"},
        {"de", AccountRecord::APPLE_ID_LOGIN, false, false, "Apple"},
        {"fr", AccountRecord::APPLE_ID_LOGIN, true, false, "Apple"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.language) + " " + std::to_string(k.received));
        // The name is put together from the case's fields, "pen0s" for the first, so the two
        // English cases get different clients.
        auto& c = s.open(
            std::string("p") + k.language + std::to_string(k.received) + (k.link ? "l" : "s"),
            k.language);
        on(c, [&] {
            // With 0 the key is not written at all, as on a device where nothing has moved.
            if (k.received) engine::ctx().prefs().setInt("FBOOK_TRANSFER_COMPLETED", k.received);
            rec().FB_API_BLOCKED = true;
            auto* m = account::LoginManager::instance();
            // Linking and the lobby button are two ways in, and both must end at the same panel
            // while social sign-in is blocked.
            if (k.link)
                m->LinkWithFacebook();
            else
                m->facebookLogBtnLobby->pointerClick();
            auto& n = FacebookBlockedNeighbours::current();
            ASSERT_TRUE(n.facebookBlockedInfoPanel->activeSelf());
            // In these cases the guest button is offered from the lobby unless the progress went
            // to the Apple account, and not when linking.
            EXPECT_EQ(n.fbBlockedPanelGuestLogin->node().activeSelf(), k.guestButton);
            EXPECT_FALSE(n.fbBlockedPanelAppleLogin->node().activeSelf());  // not an iPhone
            const std::string text = n.fbBlockedPanelInfoText->text;
            if (k.name) {
                EXPECT_EQ(text, account::FacebookBlockedPanelText(k.language, k.name));
            } else {
                // With no receiving account the text must not speak of a transfer. The second
                // check keeps an empty text from passing.
                EXPECT_EQ(text.find("transferred"), std::string::npos);
                EXPECT_NE(text.find("Facebook"), std::string::npos);
            }
            // Nothing was sent: the social sign-in stays off.
            EXPECT_NE(rec().TRYING_LOGIN_TYPE, AccountRecord::LOGIN_FACEBOOK);
        });
        // Each case starts with a new client; c refers to the removed one and must not be used
        // after this.
        s.net->remove(c);
    }
}

}  // namespace
