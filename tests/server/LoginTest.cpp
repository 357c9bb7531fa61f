/*
 * Drives the login calls over HTTP and checks the replies, and the stored tables by SQL where a
 * reply cannot prove the point. Each test builds its own TestServer, so row counts start from zero
 * and fixed device names such as "dev" do not collide. The virtual clock starts at 2026-03-04
 * 12:00 UTC and moves when a test calls advance, so exact timestamps can be expected. Typically an
 * account is made by guest or loginDevice, changed by a call or an SQL edit, and read back by
 * signing in with the same device id.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/assets/Assets.h"
#include "platform/services/backend/wire.h"

using namespace zintu::test;
namespace wire = zintu::backend::wire;

namespace {

// Signs in by device id and asks for the account parts named by loginParams, so the reply carries
// a filled InfoResultPayload. With create false an unknown device is refused.
Reply loginDevice(TestServer& s, const std::string& device, bool create = true) {
    return s.call("LoginWithAndroidDeviceID", {{"TitleId", "ZINTU"},
                                               {"AndroidDeviceId", device},
                                               {"CreateAccount", create},
                                               {"InfoRequestParameters", loginParams()}});
}

}  // namespace

TEST(Login, DeviceLoginCreatesOnceAndReturnsTheWholeAccount) {
    TestServer s;
    auto first = loginDevice(s, "install-1");
    ASSERT_EQ(first.status, 200) << first.raw;
    const auto& d = first.body["data"];
    std::string id = d["PlayFabId"];
    EXPECT_TRUE(wire::isPlayerId(id)) << id;
    EXPECT_TRUE(d["NewlyCreated"].get<bool>());
    EXPECT_FALSE(d["SessionTicket"].get<std::string>().empty());

    const auto& p = d["InfoResultPayload"];
    EXPECT_EQ(p["UserVirtualCurrency"]["BC"], 1000);
    ASSERT_TRUE(p["UserData"].is_object());  // present although empty
    EXPECT_TRUE(p["UserData"].empty());
    ASSERT_TRUE(p["PlayerStatistics"].is_array());
    // Every seeded key arrives, records as their JSON text.
    auto seed = nlohmann::json::parse(*zintu::assets::find("title-data.json"));
    EXPECT_EQ(p["TitleData"].size(), seed.size());
    for (auto& [key, value] : seed.items()) EXPECT_EQ(p["TitleData"][key], value) << key;
    EXPECT_EQ(p["AccountInfo"]["TitleInfo"]["LastLogin"], "2026-03-04T12:00:00Z");
    EXPECT_TRUE(p["UserInventory"].is_array());

    // Ninety seconds after 12:00:00 gives the 12:01:30 expected below, so the second login must
    // have updated the stored time.
    s.advance(90);
    auto again = loginDevice(s, "install-1");
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["data"]["PlayFabId"], id);
    EXPECT_FALSE(again.body["data"]["NewlyCreated"].get<bool>());
    EXPECT_EQ(again.body["data"]["InfoResultPayload"]["AccountInfo"]["TitleInfo"]["LastLogin"],
              "2026-03-04T12:01:30Z");
    EXPECT_NE(again.body["data"]["SessionTicket"], d["SessionTicket"]);
    EXPECT_EQ(s.sqlText("SELECT COUNT(*) FROM accounts"), "1");

    // Without CreateAccount an unknown device is refused instead of created.
    auto none = loginDevice(s, "install-2", false);
    EXPECT_EQ(none.status, 400);
    EXPECT_EQ(none.body["error"], "AccountNotFound");
}

TEST(Login, CombinedResultCarriesStoredStateAndOnlyTheAskedParts) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    ASSERT_EQ(s.call("UpdateUserData", {{"Data", {{"NUM_WIN", "7"}}}}, ticket).status, 200);
    ASSERT_EQ(s.call("UpdatePlayerStatistics",
                     {{"Statistics", {{{"StatisticName", "BC_WEEKLY"}, {"Value", 40}}}}}, ticket)
                  .status,
              200);
    auto r = loginDevice(s, "dev");
    const auto& p = r.body["data"]["InfoResultPayload"];
    EXPECT_EQ(p["UserData"]["NUM_WIN"]["Value"], "7");
    ASSERT_EQ(p["PlayerStatistics"].size(), 1u);
    EXPECT_EQ(p["PlayerStatistics"][0]["StatisticName"], "BC_WEEKLY");
    EXPECT_EQ(p["PlayerStatistics"][0]["Value"], 40);

    // No InfoRequestParameters at all: the login succeeds and the payload has nothing in it.
    // empty() is true for {} and for null alike, so this does not pin down which one is sent.
    auto bare = s.call("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}});
    ASSERT_EQ(bare.status, 200);
    EXPECT_TRUE(bare.body["data"]["InfoResultPayload"].empty());
}

TEST(Login, AccountInfoAndPreviousLoginComeFromTheStoredAccount) {
    TestServer s;
    auto first = loginDevice(s, "dev");
    ASSERT_EQ(first.status, 200) << first.raw;
    std::string id = first.body["data"]["PlayFabId"];
    const auto& fresh = first.body["data"]["InfoResultPayload"]["AccountInfo"];
    // LastLoginTime means the login before this one, so a first login has none. It differs from
    // TitleInfo.LastLogin, which already counts the current login: an hour later the reply shows
    // 12:00 in the first and 13:00 in the second.
    EXPECT_TRUE(first.body["data"]["LastLoginTime"].is_null());
    // An unset display name arrives as null, while the blocks for an email or a provider are left
    // out altogether.
    EXPECT_TRUE(fresh["TitleInfo"]["DisplayName"].is_null());
    EXPECT_FALSE(fresh.contains("PrivateInfo"));
    EXPECT_FALSE(fresh.contains("FacebookInfo"));
    EXPECT_FALSE(fresh.contains("AppleAccountInfo"));

    s.sqlExec("UPDATE accounts SET display_name = 'Ali', email = ?2 WHERE id = ?1", id,
              "ali@example.com");
    s.advance(3600);
    auto again = loginDevice(s, "dev");
    ASSERT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body["data"]["LastLoginTime"], "2026-03-04T12:00:00Z");
    const auto& info = again.body["data"]["InfoResultPayload"]["AccountInfo"];
    EXPECT_EQ(info["PlayFabId"], id);
    EXPECT_EQ(info["Created"], "2026-03-04T12:00:00Z");
    EXPECT_EQ(info["TitleInfo"]["Created"], "2026-03-04T12:00:00Z");
    EXPECT_EQ(info["TitleInfo"]["LastLogin"], "2026-03-04T13:00:00Z");
    EXPECT_EQ(info["TitleInfo"]["DisplayName"], "Ali");
    EXPECT_EQ(info["PrivateInfo"]["Email"], "ali@example.com");

    // An Apple account shows its subject, on the login that made it and on the next one.
    for (bool create : {true, false}) {
        // The flag is also the expected NewlyCreated: the first round creates the account, the
        // second may not create one and has to find it by the Apple subject.
        auto apple = s.call("LoginWithApple", {{"IdentityToken", s.appleToken("user-9")},
                                               {"CreateAccount", create},
                                               {"InfoRequestParameters", loginParams()}});
        ASSERT_EQ(apple.status, 200) << apple.raw;
        EXPECT_EQ(apple.body["data"]["NewlyCreated"].get<bool>(), create);
        std::string appleId = apple.body["data"]["PlayFabId"];
        EXPECT_EQ(apple.body["data"]["InfoResultPayload"]["AccountInfo"]["AppleAccountInfo"]
                            ["AppleSubjectId"],
                  s.sqlText("SELECT apple_sub FROM accounts WHERE id = ?1", appleId));
    }
}

// The login reply is written as text; it must be the library's serialisation of the same
// value (keys in order, same escapes), with the title data as the payload's first member.
TEST(Login, ReplyTextIsTheCanonicalJsonOfItsValue) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    // The strings cover what a hand-written serialiser can get wrong: quotes, backslashes, control
    // characters, DEL, two-byte letters, a four-byte emoji, an empty value and a slash. The keys
    // are given out of order, since the library sorts them by bytes: "Z", "a", "b\"quote", then
    // the one starting with ü.
    ASSERT_EQ(s.call("UpdateUserData",
                     {{"Data",
                       {{"b\"quote", "back\\slash \u0001\u001f\u007f \t\n\r\b\f"},
                        {"a", "Ayşe \u00e7\u011f \U0001F41F"},
                        {"Z", ""},
                        {"\u00fcml", "</script>"}}}},
                     ticket)
                  .status,
              200);
    ASSERT_EQ(s.call("UpdatePlayerStatistics",
                     {{"Statistics",
                       {{{"StatisticName", "BC_WEEKLY"}, {"Value", -5}},
                        {{"StatisticName", "ALL_TIME"}, {"Value", 2147483647}}}}},
                     ticket)
                  .status,
              200);
    s.sqlExec("UPDATE accounts SET display_name = ?2, email = 'a\"b@example.com' WHERE id = ?1", id,
              "Çağrı \"Ç\"");

    // The old form: the value's own dump, with TitleData moved to the payload's front.
    auto oldForm = [](const std::string& raw) {
        // Builds the expected text from the reply itself. Parsing and dumping gives the library's
        // sorted keys and escapes; then TitleData is cut out and put back as the payload's first
        // member. A reply without it is just the dump.
        json j = json::parse(raw);
        auto& payload = j["data"]["InfoResultPayload"];
        if (!payload.contains("TitleData")) return j.dump();
        json title = payload["TitleData"];
        payload.erase("TitleData");
        std::string text = j.dump();
        // Sorting puts code before data and InfoResultPayload first inside data, so the dump of a
        // successful reply begins with exactly this text, and its length is the place where the
        // payload's members start. A new top-level key before "code", or a key in data before
        // "InfoResultPayload", would break the insertion.
        const std::string prefix = R"({"code":200,"data":{"InfoResultPayload":{)";
        bool empty = payload.empty();
        // The comma is needed only when members follow: {"A":1} becomes {"TitleData":{},"A":1},
        // while an empty payload becomes {"TitleData":{}} without one.
        text.insert(prefix.size(), "\"TitleData\":" + title.dump() + (empty ? "" : ","));
        return text;
    };
    json all = loginParams();
    struct Case {
        const char* what;
        std::string call, field, key;
        json params;
        bool titleData;
    } cases[] = {
        {"device, every part", "LoginWithAndroidDeviceID", "AndroidDeviceId", "dev", all, true},
        {"device, no parts", "LoginWithAndroidDeviceID", "AndroidDeviceId", "dev", json::object(),
         false},
        {"device, title data only",
         "LoginWithAndroidDeviceID",
         "AndroidDeviceId",
         "dev",
         {{"GetTitleData", true}},
         true},
        {"device, some parts",
         "LoginWithAndroidDeviceID",
         "AndroidDeviceId",
         "dev",
         {{"GetUserVirtualCurrency", true}, {"GetUserData", true}, {"GetTitleData", false}},
         false},
        {"new device", "LoginWithAndroidDeviceID", "AndroidDeviceId", "dev-new", all, true},
        {"ios device", "LoginWithIOSDeviceID", "DeviceId", "ios-1", all, true},
        {"social", "LoginWithFacebook", "AccessToken", s.socialToken("Ayşe Yılmaz"), all, true},
        {"apple", "LoginWithApple", "IdentityToken", s.appleToken("a-1"), all, true},
    };
    for (const auto& c : cases) {
        // For the device "dev" both rounds find the account, since guest made it above. The other
        // rows create theirs in the first round, so the reply is compared both with NewlyCreated
        // true and with it false.
        for (int round = 0; round < 2; ++round) {  // created, then found
            auto r = s.call(
                c.call,
                {{c.field, c.key}, {"CreateAccount", true}, {"InfoRequestParameters", c.params}});
            ASSERT_EQ(r.status, 200) << c.what << ": " << r.raw;
            // Compares the bytes sent, not parsed values: a space, another escape or another key
            // order fails.
            EXPECT_EQ(r.raw, oldForm(r.raw)) << c.what;
            EXPECT_EQ(r.body["data"]["InfoResultPayload"].contains("TitleData"), c.titleData)
                << c.what;
            // Moves time on so the next login has a different last login to report. Sixteen rounds
            // take sixteen seconds, far inside the ten minutes an Apple token lives.
            s.advance(1);
        }
    }
    auto r = s.call("LoginWithAndroidDeviceID",
                    {{"AndroidDeviceId", "dev"}, {"InfoRequestParameters", all}});
    const auto& p = r.body["data"]["InfoResultPayload"];
    // The check in the loop derives its expectation from the reply, so a wrong value written in
    // valid form would pass it. These lines compare with what was stored.
    EXPECT_EQ(p["UserData"]["b\"quote"]["Value"], "back\\slash \u0001\u001f\u007f \t\n\r\b\f");
    EXPECT_EQ(p["UserData"]["a"]["Value"], "Ayşe \u00e7\u011f \U0001F41F");
    EXPECT_EQ(p["AccountInfo"]["TitleInfo"]["DisplayName"], "Çağrı \"Ç\"");
    EXPECT_EQ(p["AccountInfo"]["PrivateInfo"]["Email"], "a\"b@example.com");
}

TEST(Login, SocialAndAppleTokensFromTheStandInsLogIn) {
    TestServer s;
    std::string social = s.socialToken("Ayşe Yılmaz");
    auto a = s.call("LoginWithFacebook", {{"AccessToken", social},
                                          {"CreateAccount", true},
                                          {"InfoRequestParameters", loginParams()}});
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_TRUE(a.body["data"]["NewlyCreated"].get<bool>());
    EXPECT_EQ(a.body["data"]["InfoResultPayload"]["AccountInfo"]["FacebookInfo"]["FullName"],
              "Ayşe Yılmaz");
    // The same name is the same social user, so the same account.
    auto again = s.call("LoginWithFacebook",
                        {{"AccessToken", s.socialToken("Ayşe Yılmaz")}, {"CreateAccount", true}});
    EXPECT_EQ(again.body["data"]["PlayFabId"], a.body["data"]["PlayFabId"]);

    std::string apple = s.appleToken("user-1");
    auto b = s.call("LoginWithApple", {{"IdentityToken", apple}, {"CreateAccount", true}});
    ASSERT_EQ(b.status, 200) << b.raw;
    EXPECT_NE(b.body["data"]["PlayFabId"], a.body["data"]["PlayFabId"]);
    auto b2 = s.call("LoginWithApple", {{"IdentityToken", s.appleToken("user-1")}});
    EXPECT_EQ(b2.body["data"]["PlayFabId"], b.body["data"]["PlayFabId"]);
}

TEST(Login, ForgedOrExpiredTokensAreRefused) {
    TestServer s;
    std::string social = s.socialToken("Ali");
    std::string apple = s.appleToken("someone");
    // Counts from the end, so fromEnd must lie between 1 and the token's length. The swap always
    // changes the character, as an A becomes B and anything else becomes A. t is a copy, so the
    // original token stays usable for the expiry checks.
    auto flip = [](std::string t, std::size_t fromEnd) {
        char& c = t[t.size() - fromEnd];
        c = c == 'A' ? 'B' : 'A';
        return t;
    };
    // A token from another server (another key) is refused as well.
    TestServer other;
    std::string foreign = other.socialToken("Ali");

    struct Case {
        const char* what;
        const char* call;
        const char* field;
        std::string token;
        const char* error;
    } cases[] = {
        {"social signature", "LoginWithFacebook", "AccessToken", flip(social, 3),
         "InvalidFacebookToken"},
        {"social payload", "LoginWithFacebook", "AccessToken", flip(social, social.size() / 2),
         "InvalidFacebookToken"},
        {"social foreign", "LoginWithFacebook", "AccessToken", foreign, "InvalidFacebookToken"},
        {"social garbage", "LoginWithFacebook", "AccessToken", "abc", "InvalidFacebookToken"},
        {"apple as social", "LoginWithFacebook", "AccessToken", apple, "InvalidFacebookToken"},
        {"social as apple", "LoginWithApple", "IdentityToken", social, "InvalidAppleToken"},
        {"apple signature", "LoginWithApple", "IdentityToken", flip(apple, 2), "InvalidAppleToken"},
        {"apple empty", "LoginWithApple", "IdentityToken", "", "InvalidAppleToken"},
    };
    for (const auto& c : cases) {
        // CreateAccount is set, so a bad token that got accepted would leave an account behind,
        // and the count of zero after the loop would fail.
        auto r = s.call(c.call, {{c.field, c.token}, {"CreateAccount", true}});
        EXPECT_EQ(r.status, 401) << c.what;
        EXPECT_EQ(r.body["error"], c.error) << c.what;
    }
    EXPECT_EQ(s.sqlText("SELECT COUNT(*) FROM accounts"), "0");

    // Apple identity tokens live ten minutes, social ones sixty days.
    s.advance(601);
    EXPECT_EQ(
        s.call("LoginWithApple", {{"IdentityToken", apple}, {"CreateAccount", true}}).body["error"],
        "InvalidAppleToken");
    EXPECT_EQ(
        s.call("LoginWithFacebook", {{"AccessToken", social}, {"CreateAccount", true}}).status,
        200);
    // Sixty days are 5,184,000 seconds; with the 601 already passed the social token is 5,184,601
    // seconds old and beyond its life.
    s.advance(60LL * 86400);
    EXPECT_EQ(s.call("LoginWithFacebook", {{"AccessToken", social}}).body["error"],
              "InvalidFacebookToken");
}

TEST(Login, BannedAccountIsRefusedAndGetsNoTicket) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    s.sqlExec("UPDATE accounts SET banned = 1 WHERE id = ?1", id);
    auto r =
        s.call("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "dev"}, {"CreateAccount", true}});
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body["error"], "AccountBanned");
    EXPECT_FALSE(r.body.contains("data"));
    // The one row is the session guest opened before the ban; a second would mean the refused
    // login had stored a ticket.
    EXPECT_EQ(s.sqlText("SELECT COUNT(*) FROM sessions WHERE account_id = ?1", id), "1");
}

TEST(Login, LinkingASocialAccount) {
    TestServer s;
    auto [guestA, ticketA] = s.guest("a");
    auto [guestB, ticketB] = s.guest("b");
    std::string ali = s.socialToken("Ali");
    std::string veli = s.socialToken("Veli");

    auto linked = s.call("LinkFacebookAccount", {{"AccessToken", ali}}, ticketA);
    ASSERT_EQ(linked.status, 200) << linked.raw;
    // Linking again with the same social account is harmless.
    EXPECT_EQ(s.call("LinkFacebookAccount", {{"AccessToken", ali}}, ticketA).status, 200);

    // The first two rows rely on Ali being linked to guest a above. Conflicts between accounts
    // give 400, bad credentials 401. The last row has a valid social token, so its failure comes
    // from the empty ticket alone.
    struct Case {
        const char* what;
        std::string ticket, token;
        int status;
        const char* error;
    } cases[] = {
        {"already linked to another", ticketA, veli, 400, "AccountAlreadyLinked"},
        {"claimed by another player", ticketB, ali, 400, "LinkedAccountAlreadyClaimed"},
        {"bad token", ticketB, "x.y.z", 401, "InvalidFacebookToken"},
        {"no ticket", "", veli, 401, "NotAuthenticated"},
    };
    for (const auto& c : cases) {
        auto r = s.call("LinkFacebookAccount", {{"AccessToken", c.token}}, c.ticket);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body["error"], c.error) << c.what;
    }
    // The social login now reaches the linked guest account.
    auto login = s.call("LoginWithFacebook", {{"AccessToken", ali}, {"CreateAccount", true}});
    EXPECT_EQ(login.body["data"]["PlayFabId"], guestA);
    EXPECT_FALSE(login.body["data"]["NewlyCreated"].get<bool>());
    // The failed attempts with ticketB must have left its account unlinked.
    EXPECT_EQ(s.sqlText("SELECT social_id IS NULL FROM accounts WHERE id = ?1", guestB), "1");
}
