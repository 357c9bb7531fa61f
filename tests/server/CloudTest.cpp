/*
 * Calls the server's cloud functions over HTTP and compares the slash-separated text records they
 * return, character for character. cloud() posts a function name and parameter under a player's
 * ticket, and records() takes the list of strings out of the reply; refused calls are checked by
 * status or error name instead. Each test has its own TestServer with a clock that moves only on
 * request, so login times and weekly boards are predictable. Fixture signs three players in at
 * fixed times, and the expected records depend on those times.
 */
#include <gtest/gtest.h>

#include "Harness.h"

using namespace zintu::test;
using Records = std::vector<std::string>;

namespace {

Reply cloud(TestServer& s, const std::string& ticket, const std::string& fn,
            nlohmann::json param = nullptr) {
    nlohmann::json body{{"FunctionName", fn}};
    // A null param leaves FunctionParameter out of the request altogether; the "missing" case in
    // StatsCardRecords relies on this.
    if (!param.is_null()) body["FunctionParameter"] = param;
    return s.call("ExecuteCloudScript", body, ticket);
}

Records records(const Reply& r) {
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.body["data"]["FunctionResult"]["returnLogValue"].get<Records>();
}

// Three players: Ayşe (social, 900 coins), Bora (guest, 500), Cem (guest, 100).
struct Fixture {
    // Must stay the first member: the constructor body and stat() send their requests through it.
    TestServer s;
    std::string ayse, ayseT, bora, boraT, cem, cemT, ayseSocial;

    Fixture() {
        // The slash in this name is deliberate: it would add a field to a record, so the server is
        // expected to return it as "Ayşe Nur-Kaya".
        auto a = s.call("LoginWithFacebook", {{"AccessToken", s.socialToken("Ayşe Nur/Kaya")},
                                              {"CreateAccount", true},
                                              {"InfoRequestParameters", loginParams()}});
        ayse = a.body["data"]["PlayFabId"];
        ayseT = a.body["data"]["SessionTicket"];
        ayseSocial =
            a.body["data"]["InfoResultPayload"]["AccountInfo"]["FacebookInfo"]["FacebookId"];
        // The two steps of 60 seconds give the logins distinct times: Ayşe 12:00, Bora 12:01, Cem
        // 12:02. Without them the order of the friend list would not be fixed.
        s.advance(60);
        std::tie(bora, boraT) = s.guest("bora");
        // Only Bora sets a display name. Cem stays nameless, which is why his records carry an
        // empty name field.
        s.call("UpdateUserTitleDisplayName", {{"DisplayName", "Bora"}}, boraT);
        s.advance(60);
        std::tie(cem, cemT) = s.guest("cem");
        // These are statistics, not money. The currency balance stays at the 1000 a new account
        // starts with, so friend and stats records end in 1000 while the boards show 900, 500 and
        // 100.
        stat(ayseT, "BC_COIN", 900);
        stat(boraT, "BC_COIN", 500);
        stat(cemT, "BC_COIN", 100);
        // Cem gets no weekly value, so he can stand for a player without a place on that board.
        stat(ayseT, "BC_WEEKLY", 30);
        stat(boraT, "BC_WEEKLY", 70);
        s.call("UpdateUserData",
               {{"Data", {{"NUM_PLAYED", "12"}, {"NUM_WIN", "5"}, {"XP", "640"}}}}, boraT);
    }
    void stat(const std::string& t, const char* name, int v) {
        s.call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", name}, {"Value", v}}}}}, t);
    }
};

}  // namespace

TEST(CloudFunctions, FriendListRecords) {
    Fixture f;
    auto& s = f.s;
    EXPECT_EQ(s.call("AddFriend", {{"FriendPlayFabId", f.ayse}}, f.boraT).status, 200);
    EXPECT_EQ(s.call("AddFriend", {{"FriendPlayFabId", f.cem}}, f.boraT).status, 200);
    EXPECT_EQ(s.call("AddFriend", {{"FriendPlayFabId", f.cem}}, f.boraT).body["error"],
              "UsersAlreadyFriends");
    // Adding oneself is refused.
    EXPECT_EQ(s.call("AddFriend", {{"FriendPlayFabId", f.bora}}, f.boraT).status, 400);
    EXPECT_EQ(s.call("AddFriend", {{"FriendPlayFabId", "0000000000000000"}}, f.boraT).body["error"],
              "AccountNotFound");
    EXPECT_EQ(
        s.call("SetFriendTags", {{"FriendPlayFabId", f.cem}, {"Tags", {"Block"}}}, f.boraT).status,
        200);
    // Bora added Ayşe, but she did not add him. Friendship runs one way, so she has no entry for
    // him to tag.
    EXPECT_EQ(s.call("SetFriendTags", {{"FriendPlayFabId", f.bora}, {"Tags", {"Block"}}}, f.ayseT)
                  .body["error"],
              "NotFriends");

    // Newest login first; a "/" in a name cannot break the record.
    EXPECT_EQ(
        records(cloud(s, f.boraT, "loadFriendList")),
        (Records{"2026-03-04T12:02:00Z", f.cem + "/2026-03-04T12:02:00Z/undefined/Block//1000",
                 f.ayse + "/2026-03-04T12:00:00Z/" + f.ayseSocial + "/NoTag/Ayşe Nur-Kaya/1000"}));
    // Setting tags replaces the earlier ones: "Block" is gone afterwards, and the field reads the
    // same as for Ayşe, who was never tagged.
    s.call("SetFriendTags", {{"FriendPlayFabId", f.cem}, {"Tags", {"NoTag"}}}, f.boraT);
    EXPECT_EQ(records(cloud(s, f.boraT, "loadFriendList"))[1],
              f.cem + "/2026-03-04T12:02:00Z/undefined/NoTag//1000");
    // With no friends the list still holds its leading time record. Being added by Bora does not
    // put him on Cem's list.
    EXPECT_EQ(records(cloud(s, f.cemT, "loadFriendList")), (Records{"2026-03-04T12:02:00Z"}));
}

TEST(CloudFunctions, StatsCardRecords) {
    Fixture f;
    // Nobody has added a friend in this test, so the stats card is readable without a friendship.
    EXPECT_EQ(records(cloud(f.s, f.ayseT, "loadFriendStats", f.bora)),
              (Records{"NUM_PLAYED/12", "NUM_WIN/5", "XP/640", "BC/1000"}));
    // Cem never stored any of these values; they come back as 0 rather than being left out, which
    // keeps the number and order of records fixed.
    EXPECT_EQ(records(cloud(f.s, f.boraT, "loadFriendStats", f.cem)),
              (Records{"NUM_PLAYED/0", "NUM_WIN/0", "XP/0", "BC/1000"}));
    struct Case {
        const char* what;
        nlohmann::json param;
    } bad[] = {{"missing", nullptr},
               {"not an id", "../../etc"},
               {"unknown", "0123456789ABCDEF"},
               {"not a text", 5}};
    for (const auto& c : bad)
        EXPECT_EQ(cloud(f.s, f.ayseT, "loadFriendStats", c.param).status, 400) << c.what;
}

TEST(CloudFunctions, LeaderboardRecords) {
    Fixture f;
    auto& s = f.s;
    // The first record is the caller's own place, counted from 0: Bora's 500 is second of three,
    // hence "BC_COIN/1". COUNT gives the number of entries that follow, each as value/id/social
    // id/name, with "undefined" for guests.
    EXPECT_EQ(
        records(cloud(s, f.boraT, "loadLeaderboardGlobal", "BC_COIN")),
        (Records{"BC_COIN/1", "COUNT/3", "900/" + f.ayse + "/" + f.ayseSocial + "/Ayşe Nur-Kaya",
                 "500/" + f.bora + "/undefined/Bora", "100/" + f.cem + "/undefined/"}));
    // The own record of the weekly board also carries the caller's gain, here 30 at place 1 behind
    // Bora's 70.
    EXPECT_EQ(records(cloud(s, f.ayseT, "loadLeaderboardGlobal", "BC_WEEKLY")),
              (Records{"WEEKLY-30/1", "COUNT/2", "70/" + f.bora + "/undefined/Bora",
                       "30/" + f.ayse + "/" + f.ayseSocial + "/Ayşe Nur-Kaya"}));
    // No weekly gain: no place.
    EXPECT_EQ(records(cloud(s, f.cemT, "loadLeaderboardGlobal", "BC_WEEKLY"))[0], "?");
    // Next week the board starts empty.
    s.advance(7 * 86400);
    EXPECT_EQ(records(cloud(s, f.ayseT, "loadLeaderboardGlobal", "BC_WEEKLY")),
              (Records{"?", "COUNT/0"}));

    // Cem's friend board holds himself and the one player he added; Ayşe's 900 is absent. Unlike
    // the global board it starts directly with COUNT, without an own-place record.
    s.call("AddFriend", {{"FriendPlayFabId", f.bora}}, f.cemT);
    EXPECT_EQ(
        records(cloud(s, f.cemT, "loadLeaderboardFriend", "BC_COIN")),
        (Records{"COUNT/2", "500/" + f.bora + "/undefined/Bora", "100/" + f.cem + "/undefined/"}));
    // XP is stored as user data, and no board exists under that name.
    EXPECT_EQ(cloud(s, f.cemT, "loadLeaderboardGlobal", "XP").body["error"], "InvalidParams");
}

TEST(CloudFunctions, BlockedSocialAccountTransfersOnceToTheSameInstallation) {
    TestServer s;
    // The old social account signed in from installation "inst-1", with some progress.
    auto old = s.call("LoginWithFacebook", {{"AccessToken", s.socialToken("Eski Hesap")},
                                            {"CreateAccount", true},
                                            {"InstallId", "inst-1"}});
    std::string legacy = old.body["data"]["PlayFabId"];
    std::string legacyT = old.body["data"]["SessionTicket"];
    s.call("UpdateUserData", {{"Data", {{"NUM_PLAYED", "40"}, {"NUM_WIN", "22"}, {"XP", "9000"}}}},
           legacyT);
    s.call("AddUserVirtualCurrency", {{"VirtualCurrency", "BC"}, {"Amount", 4000}}, legacyT);

    // guest() sends no InstallId, so the device id "inst-1" is what ties this account to the
    // installation of the old one.
    auto [here, hereT] = s.guest("inst-1");       // same installation
    auto [elsewhere, elseT] = s.guest("inst-2");  // another one
    auto [plainGuest, plainT] = s.guest("inst-3");
    (void)here;
    (void)elsewhere;

    // The refused attempts come before the successful one on purpose: they show that a refusal
    // does not use up the single transfer.
    EXPECT_EQ(cloud(s, elseT, "loadFBBlockInfo", legacy).body["error"], "LegacyAccountUnavailable");
    // The old account cannot claim itself.
    EXPECT_EQ(cloud(s, legacyT, "loadFBBlockInfo", legacy).body["error"],
              "LegacyAccountUnavailable");
    // This ties the inst-3 guest to "inst-1" as well, so the next refusal can only come from the
    // kind of account, not from a different installation.
    s.call("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "inst-3"}, {"InstallId", "inst-1"}});
    // A guest account is never a legacy social account, even on the same installation.
    EXPECT_EQ(cloud(s, hereT, "loadFBBlockInfo", plainGuest).body["error"],
              "LegacyAccountUnavailable");

    // The balance is the starting 1000 plus the 4000 added above.
    EXPECT_EQ(records(cloud(s, hereT, "loadFBBlockInfo", legacy)),
              (Records{"NUM_PLAYED/40", "NUM_WIN/22", "XP/9000", "BC/5000"}));
    // The transfer is used up now, for the account that received it as well as for the other guest
    // that signed in from "inst-1".
    EXPECT_EQ(cloud(s, hereT, "loadFBBlockInfo", legacy).body["error"], "LegacyAccountUnavailable");
    EXPECT_EQ(cloud(s, plainT, "loadFBBlockInfo", legacy).body["error"],
              "LegacyAccountUnavailable");
}

TEST(CloudFunctions, BoardsFitTheirTenPlacesAndKeepTheOwnEntry) {
    TestServer s;
    // Twelve players with 100, 200, ... 1200 coins; the poorest is friends with all the others.
    std::vector<std::pair<std::string, std::string>> players;
    // Player i has (i + 1) * 100 coins, so players[0] has 100 and players[11] has 1200.
    for (int i = 0; i < 12; ++i) {
        players.push_back(s.guest("board-" + std::to_string(i)));
        s.call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "BC_COIN"}, {"Value", (i + 1) * 100}}}}},
               players.back().second);
    }
    auto [poor, poorT] = players[0];
    // Starts at 1 because players[0] is the caller, and adding oneself is refused.
    for (int i = 1; i < 12; ++i)
        s.call("AddFriend", {{"FriendPlayFabId", players[i].first}}, poorT);

    auto global = records(cloud(s, poorT, "loadLeaderboardGlobal", "BC_COIN"));
    // Two leading records and ten places. The check is fatal because the lines below index up to
    // 11.
    ASSERT_EQ(global.size(), 12u);
    // Place 11 counted from 0, so the caller learns the true rank although the list ends before
    // it.
    EXPECT_EQ(global[0], "BC_COIN/11");
    EXPECT_EQ(global[1], "COUNT/10");
    EXPECT_EQ(global[2], "1200/" + players[11].first + "/undefined/");
    // Ten places from 1200 downwards end at 300; the caller's 100 is not among them.
    EXPECT_EQ(global[11], "300/" + players[2].first + "/undefined/");

    auto friends = records(cloud(s, poorT, "loadLeaderboardFriend", "BC_COIN"));
    // One leading record and ten places, chosen from twelve candidates: eleven friends and the
    // caller.
    ASSERT_EQ(friends.size(), 11u);
    EXPECT_EQ(friends[0], "COUNT/10");
    EXPECT_EQ(friends[1], "1200/" + players[11].first + "/undefined/");
    // Nine friends from 1200 to 400 fill the first places. The tenth belongs to the caller, whose
    // 100 displaces the friends with 300 and 200.
    EXPECT_EQ(friends[9], "400/" + players[3].first + "/undefined/");
    EXPECT_EQ(friends[10], "100/" + poor + "/undefined/");
}

TEST(CloudFunctions, WeeklyOwnRecordStaysReadableForEveryGain) {
    TestServer s;
    auto [a, aT] = s.guest("week-a");
    auto [b, bT] = s.guest("week-b");
    (void)a;
    (void)b;
    auto weekly = [&](const std::string& t, int v) {
        s.call("UpdatePlayerStatistics",
               {{"Statistics", {{{"StatisticName", "BC_WEEKLY"}, {"Value", v}}}}}, t);
    };
    weekly(aT, 300);
    weekly(bT, 200);
    // Leaves b with a loss for the week. The own record must then show 0, while the place behind a
    // is kept.
    weekly(bT, -450);  // a losing week
    struct Case {
        std::string ticket;
        const char* head;
    } cases[] = {{aT, "WEEKLY-300/0"}, {bT, "WEEKLY-0/1"}};
    for (const auto& c : cases) {
        auto r = records(cloud(s, c.ticket, "loadLeaderboardGlobal", "BC_WEEKLY"));
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], c.head);
        // The gain is the second "-"-separated part and reads as a number.
        auto head = r[0].substr(0, r[0].find('/'));
        std::string gain = head.substr(head.find('-') + 1);
        // A negative gain written as it is would give "WEEKLY--450", and the second part of a
        // split at "-" would be empty. For "WEEKLY-300/0" the steps above give "WEEKLY-300" and
        // then "300".
        EXPECT_EQ(gain.find('-'), std::string::npos) << c.head;
        EXPECT_NO_THROW((void)std::stoi(gain)) << c.head;
    }
}
