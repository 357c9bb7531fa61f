/*
 * Sends HTTP calls to a server started inside each test, then checks the reply and, where it
 * matters, the database rows behind it. A guest sign-in gives an account id and a ticket; the
 * ticket goes with the calls that act for that player, and the id picks out the rows in direct
 * SQL. Time is moved through the server's own clock, so ticket expiry and the weekly restart need
 * no waiting. The tests rely on a new account holding 1000 coins. Two of them use threads, to
 * overlap additions and to hold the database writer while other requests arrive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "Harness.h"
#include "server/core/Db.h"

using namespace zintu::test;

TEST(BadInput, ClearErrorNothingWrittenAndServerKeepsServing) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    // Joins three row counts and a balance into one text, so a single comparison after each bad
    // request shows whether anything was written.
    auto rows = [&] {
        return s.sqlText(
            "SELECT (SELECT COUNT(*) FROM accounts) || '/' || (SELECT COUNT(*) FROM user_data) || "
            "'/' || (SELECT balance FROM currency) || '/' || (SELECT COUNT(*) FROM events)");
    };
    std::string before = rows();
    std::map<std::string, std::string> auth{{"X-Authorization", ticket}};
    // 65 KiB of filler is 66560 bytes, which puts the body over the limit of 65536 before its JSON
    // wrapping is added.
    std::string big(65 * 1024, 'x');
    // Nested deep enough to overflow a thread's stack when copied or serialised.
    std::string deep = R"({"EventName":"deep","Body":)";
    for (int i = 0; i < 10000; ++i) deep += R"({"a":)";
    // One closing brace for each of the 10000 nested objects and one for the outermost. The whole
    // body is about 60000 bytes, below the size limit, so it is refused for its depth with 400 and
    // not for its size with 413.
    deep += "1" + std::string(10001, '}');
    // The clock goes back 31 days, the ticket is issued, and the clock returns to the present. The
    // ticket is then 31 days old while the first guest's ticket is still fresh.
    std::string expired = [&] {
        // A ticket of the same server that has run out.
        s.advance(-31 * 24 * 3600);
        auto t = s.guest("old").second;
        s.advance(31 * 24 * 3600);
        return t;
    }();
    // Signing in the "old" guest added an account, so the earlier snapshot no longer matches and
    // has to be taken again.
    before = rows();

    // Each row names the request and the exact status and error it must get. The forged ticket
    // differs from a good one only in its last character: a '0' becomes '1' and anything else
    // becomes '0', so the length stays right and the value is certain to differ.
    struct Case {
        const char* what;
        std::string method, target, body;
        std::map<std::string, std::string> headers;
        int status;
        const char* error;
    } cases[] = {
        {"malformed JSON", "POST", "/Client/UpdateUserData", "{\"Data\": {", auth, 400,
         "InvalidRequest"},
        {"not an object", "POST", "/Client/UpdateUserData", "[1,2]", auth, 400, "InvalidRequest"},
        {"wrong type", "POST", "/Client/AddUserVirtualCurrency",
         R"({"VirtualCurrency":"BC","Amount":"5"})", auth, 400, "InvalidParams"},
        {"fractional amount", "POST", "/Client/AddUserVirtualCurrency",
         R"({"VirtualCurrency":"BC","Amount":1.5})", auth, 400, "InvalidParams"},
        {"missing field", "POST", "/Client/AddUserVirtualCurrency", R"({"Amount":5})", auth, 400,
         "InvalidParams"},
        {"user data value not text", "POST", "/Client/UpdateUserData",
         R"({"Data":{"A":"1","B":2}})", auth, 400, "InvalidParams"},
        {"body over 64 KiB", "POST", "/Client/UpdateUserData", "{\"Data\":{\"A\":\"" + big + "\"}}",
         auth, 413, "RequestTooLarge"},
        {"unknown call", "POST", "/Client/DeleteEverything", "{}", auth, 404, "NotFound"},
        {"unknown route", "GET", "/nothing/here", "", {}, 404, "NotFound"},
        {"unknown function", "POST", "/Client/ExecuteCloudScript",
         R"({"FunctionName":"dropTables"})", auth, 400, "CloudScriptNotFound"},
        {"missing ticket",
         "POST",
         "/Client/UpdateUserData",
         R"({"Data":{"A":"1"}})",
         {},
         401,
         "NotAuthenticated"},
        {"forged ticket",
         "POST",
         "/Client/UpdateUserData",
         R"({"Data":{"A":"1"}})",
         {{"X-Authorization",
           ticket.substr(0, ticket.size() - 1) + (ticket.back() == '0' ? "1" : "0")}},
         401,
         "NotAuthenticated"},
        {"expired ticket",
         "POST",
         "/Client/UpdateUserData",
         R"({"Data":{"A":"1"}})",
         {{"X-Authorization", expired}},
         401,
         "NotAuthenticated"},
        {"event with bad name", "POST", "/Client/WritePlayerEvent",
         R"({"EventName":"x'; DROP TABLE events;--"})", auth, 400, "InvalidParams"},
        {"GET on a call", "GET", "/Client/UpdateUserData", "", auth, 405, "InvalidRequest"},
        {"nested too deeply", "POST", "/Client/WritePlayerEvent", deep, auth, 400,
         "InvalidRequest"},
    };
    for (const auto& c : cases) {
        auto r = httpRequest(s.port(), c.method, c.target, c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
        // A reply without an "error" field reads as empty text and fails the comparison.
        EXPECT_EQ(r.body.value("error", ""), c.error) << c.what;
        // Checked inside the loop, so a stray write is reported against the request that made it.
        EXPECT_EQ(rows(), before) << c.what;
    }
    // A whole request that fails half-way writes nothing either.
    auto half =
        s.call("UpdateUserData", {{"Data", {{"A", "1"}}}, {"KeysToRemove", {"B", 3}}}, ticket);
    // The number 3 in the list of keys makes the request invalid, although "A" and "B" are fine by
    // themselves. Neither the write of "A" nor any removal may be kept.
    EXPECT_EQ(half.status, 400);
    EXPECT_EQ(rows(), before);
    // The same write without the bad key goes through, which shows that the server still answers
    // and the ticket still works after everything above.
    EXPECT_EQ(s.call("UpdateUserData", {{"Data", {{"A", "1"}}}}, ticket).status, 200);
}

TEST(Currency, AddAndSubtractReturnTheNewBalance) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    // The amount is passed as JSON so that cases can go beyond int32 without being cut down on the
    // way.
    auto change = [&](const char* call, nlohmann::json amount) {
        return s.call(call, {{"VirtualCurrency", "BC"}, {"Amount", amount}}, ticket);
    };
    auto r = change("AddUserVirtualCurrency", 250);
    ASSERT_EQ(r.status, 200);
    // A new account starts with 1000, so adding 250 gives 1250, and taking 1000 away below leaves
    // 250.
    EXPECT_EQ(r.body["data"]["Balance"], 1250);
    EXPECT_EQ(r.body["data"]["BalanceChange"], 250);
    EXPECT_EQ(change("SubtractUserVirtualCurrency", 1000).body["data"]["Balance"], 250);

    struct Case {
        const char* what;
        const char* call;
        nlohmann::json amount;
        // The amounts sit just past their limits: 2147483648 is one more than the largest int32,
        // and 251 is one more than the 250 coins left.
        const char* error;
    } refused[] = {
        {"zero", "AddUserVirtualCurrency", 0, "InvalidParams"},
        {"negative add", "AddUserVirtualCurrency", -5, "InvalidParams"},
        {"negative subtract", "SubtractUserVirtualCurrency", -5, "InvalidParams"},
        {"above int32", "AddUserVirtualCurrency", 2147483648LL, "InvalidParams"},
        {"more than held", "SubtractUserVirtualCurrency", 251, "InsufficientFunds"},
    };
    for (const auto& c : refused) {
        auto e = change(c.call, c.amount);
        EXPECT_EQ(e.status, 400) << c.what;
        EXPECT_EQ(e.body["error"], c.error) << c.what;
    }
    EXPECT_EQ(
        s.call("SubtractUserVirtualCurrency", {{"VirtualCurrency", "XX"}, {"Amount", 1}}, ticket)
            .body["error"],
        "CurrencyNotFound");
    // The balance stays within int32.
    change("AddUserVirtualCurrency", 2147483647LL);
    // The addition before this one would bring 250 up to 2147483897, past int32, so the balance
    // stops at 2147483647. Adding 10 more leaves it there, and the reply still carries a balance
    // instead of an error.
    EXPECT_EQ(change("AddUserVirtualCurrency", 10).body["data"]["Balance"], 2147483647LL);
}

TEST(Currency, ConcurrentAdditionsAreExactAndStayOnTheTicketsAccount) {
    TestServer s;
    auto [a, ticketA] = s.guest("a");
    auto [b, ticketB] = s.guest("b");
    // Raised from twenty threads at once, so it has to be atomic.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 20; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                auto r = s.call("AddUserVirtualCurrency",
                                {{"VirtualCurrency", "BC"}, {"Amount", 1}}, ticketA);
                if (r.status == 200) ++ok;
            }
        });
    // The totals below are final only once every thread has finished.
    for (auto& t : threads) t.join();
    // 20 threads with 10 requests each make 200 additions of one coin. The balance must then be
    // 1000 + 200 = 1200; two additions that read the same old balance would leave it lower.
    EXPECT_EQ(ok, 200);
    EXPECT_EQ(s.sqlText("SELECT balance FROM currency WHERE account_id = ?1", a), "1200");
    EXPECT_EQ(s.sqlText("SELECT balance FROM currency WHERE account_id = ?1", b), "1000");
    // A body naming another player changes nothing about whose coins move.
    auto r = s.call("AddUserVirtualCurrency",
                    {{"VirtualCurrency", "BC"}, {"Amount", 5}, {"PlayFabId", a}}, ticketB);
    // The body names player a but the ticket belongs to b. The reply names b, and a's balance
    // stays as it was.
    EXPECT_EQ(r.body["data"]["PlayFabId"], b);
    EXPECT_EQ(s.sqlText("SELECT balance FROM currency WHERE account_id = ?1", a), "1200");
}

TEST(Currency, AWriteWaitingForTheWriterLeavesTheIoThreadServingOthers) {
    // One io thread: if a write held it until its commit, nothing else would be answered.
    TestServer s({}, 1);
    auto [id, ticket] = s.guest("dev");
    // Two signals steer the blocked writer: the latch reports that its transaction has begun, and
    // the promise lets it end.
    std::promise<void> release;
    std::latch inside{1};
    std::thread writer([&] {
        // The transaction stays open while the lambda waits, so any other write has to queue
        // behind it.
        s.server().db().transaction([&](zintu::server::Conn&) {
            inside.count_down();
            release.get_future().wait();
        });
    });
    // Without this wait the addition could commit before the writer got in, and the test would no
    // longer show a waiting write.
    inside.wait();
    auto add = std::async(std::launch::async, [&] {
        return s.call("AddUserVirtualCurrency", {{"VirtualCurrency", "BC"}, {"Amount", 5}}, ticket);
    });
    // The addition is on its way first; the read behind it is still answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto read = std::async(std::launch::async, [&] {
        return s.call("GetUserVirtualCurrency", json::object(), ticket);
    });
    // The wait is bounded, so a blocked io thread shows as a failed check. Checks before the
    // release are EXPECT and not ASSERT, because returning early would destroy a thread that has
    // not been joined, which ends the process.
    bool answered = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the read waited for another request's commit";
    // Nothing is acknowledged before it is committed.
    EXPECT_EQ(add.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // The release has to come before the join, as the writer cannot finish without it.
    release.set_value();
    writer.join();
    ASSERT_EQ(add.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto added = add.get();
    EXPECT_EQ(added.status, 200);
    EXPECT_EQ(added.body["data"]["Balance"], 1005);
    if (answered) {
        // The read was answered while the addition was pending, so it shows the committed 1000 and
        // not 1005.
        EXPECT_EQ(read.get().body["data"]["VirtualCurrency"]["BC"], 1000);
    }
}

TEST(Statistics, LastValueAndAWeeklySumThatRestarts) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    auto send = [&](const char* name, int value) {
        return s.call("UpdatePlayerStatistics",
                      {{"Statistics", {{{"StatisticName", name}, {"Value", value}}}}}, ticket);
    };
    // Collects the reply by name, so a statistic the server leaves out is simply missing from the
    // map.
    auto read = [&]() {
        std::map<std::string, int> out;
        auto r = s.call("GetPlayerStatistics", nlohmann::json::object(), ticket);
        for (auto& st : r.body["data"]["Statistics"]) out[st["StatisticName"]] = st["Value"];
        return out;
    };
    send("BC_COIN", 500);
    send("BC_COIN", 300);
    send("BC_WEEKLY", 100);
    send("BC_WEEKLY", 50);
    // BC_COIN keeps the last value, 300, while BC_WEEKLY adds up 100 + 50 = 150.
    EXPECT_EQ(read(), (std::map<std::string, int>{{"BC_COIN", 300}, {"BC_WEEKLY", 150}}));
    // Sunday 23:59 is the same week; Monday 00:00 starts a new one.
    s.advance(4 * 86400 + 11 * 3600 + 59 * 60);
    send("BC_WEEKLY", 1);
    EXPECT_EQ(read()["BC_WEEKLY"], 151);
    s.advance(60);
    // The old sum disappears from reads as soon as the week turns, before anything new is sent.
    EXPECT_EQ(read().count("BC_WEEKLY"), 0u);
    // The new week counts from nothing: 20, not 151 + 20 = 171. BC_COIN is not touched by the
    // change of week.
    send("BC_WEEKLY", 20);
    EXPECT_EQ(read(), (std::map<std::string, int>{{"BC_COIN", 300}, {"BC_WEEKLY", 20}}));
}

TEST(UserData, WritesRemovalsAndTheOperatorsPhotoBan) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    auto data = [&] {
        return s.call("GetUserData", nlohmann::json::object(), ticket).body["data"]["Data"];
    };
    s.call("UpdateUserData", {{"Data", {{"LAST_PRIZE_TIME", "04/03/2026 12:00:00"}, {"X", "1"}}}},
           ticket);
    // A request may carry removals alone; the key it does not name keeps its value.
    s.call("UpdateUserData", {{"KeysToRemove", {"X"}}}, ticket);
    EXPECT_EQ(data()["LAST_PRIZE_TIME"]["Value"], "04/03/2026 12:00:00");
    EXPECT_FALSE(data().contains("X"));

    // The client may switch its photo between 0 and 2 but neither set nor lift the ban (1).
    s.call("UpdateUserData", {{"Data", {{"IS_FBOOK_PHOTO_BAN", "2"}}}}, ticket);
    EXPECT_EQ(data()["IS_FBOOK_PHOTO_BAN"]["Value"], "2");
    s.call("UpdateUserData", {{"Data", {{"IS_FBOOK_PHOTO_BAN", "1"}}}}, ticket);
    // The client's "1" was not stored, so the earlier "2" is still there.
    EXPECT_EQ(data()["IS_FBOOK_PHOTO_BAN"]["Value"], "2");
    // The ban is written straight into the table, since a client's call cannot set it.
    s.sqlExec(
        "UPDATE user_data SET value = '1' WHERE account_id = ?1 AND key = 'IS_FBOOK_PHOTO_BAN'",
        id);
    s.call("UpdateUserData", {{"Data", {{"IS_FBOOK_PHOTO_BAN", "0"}}}}, ticket);
    s.call("UpdateUserData", {{"KeysToRemove", {"IS_FBOOK_PHOTO_BAN"}}}, ticket);
    // Neither overwriting the value nor removing the key gets a banned player back to an unbanned
    // state.
    EXPECT_EQ(data()["IS_FBOOK_PHOTO_BAN"]["Value"], "1");
}

TEST(Account, DisplayNameEmailAndEvents) {
    TestServer s;
    auto [id, ticket] = s.guest("dev");
    // Length is counted in characters, not bytes. Each Ğ takes two bytes in UTF-8, so the last
    // name is longer in bytes than the refused 26 letters and is still accepted. Too short a name
    // and one with a line break are refused.
    struct Case {
        std::string name;
        int status;
    } names[] = {{"Ali_12345671234567", 200}, {"Şükrü", 200}, {"ab", 400},
                 {std::string(26, 'a'), 400}, {"a\nb", 400},  {"ĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞĞ", 200}};
    for (const auto& c : names) {
        auto r = s.call("UpdateUserTitleDisplayName", {{"DisplayName", c.name}}, ticket);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == 200)
            EXPECT_EQ(r.body["data"]["DisplayName"], c.name);
        else
            EXPECT_EQ(r.body["error"], "InvalidDisplayName");
    }
    EXPECT_EQ(
        s.call("AddOrUpdateContactEmail", {{"EmailAddress", "ayse@example.com"}}, ticket).status,
        200);
    EXPECT_EQ(
        s.call("AddOrUpdateContactEmail", {{"EmailAddress", "not-an-address"}}, ticket).status,
        400);
    // The refused address did not replace the good one stored before it.
    EXPECT_EQ(s.sqlText("SELECT email FROM accounts WHERE id = ?1", id), "ayse@example.com");

    auto e = s.call("WritePlayerEvent",
                    {{"EventName", "player_game_started"},
                     {"Body", {{"player_0", id + "/Ali"}, {"GAME_START_COIN", 100}}}},
                    ticket);
    ASSERT_EQ(e.status, 200);
    // The stored text has its keys sorted: "GAME_START_COIN" comes before "player_0" because
    // capitals sort ahead of small letters, although it was sent second. The number stays a
    // number.
    EXPECT_EQ(s.sqlText("SELECT body FROM events WHERE account_id = ?1", id),
              R"({"GAME_START_COIN":100,"player_0":")" + id + R"(/Ali"})");
}
