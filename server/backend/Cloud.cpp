// Friends, receipts and the cloud functions that answer with "/"-separated records.
#include <algorithm>
#include <optional>

#include "platform/services/backend/wire.h"
#include "server/backend/Backend.h"
#include "server/identity/SignedToken.h"

namespace zintu::server {

using nlohmann::json;
namespace wire = backend::wire;

namespace {

// The boards show ten places; a longer reply would run past the client's slots.
constexpr int kBoardSize = 10;

// A missing account and an account with a NULL social_id both give "undefined", so the field is
// filled either way.
std::string socialOf(Conn& db, const std::string& id) {
    auto s = db.query("SELECT social_id FROM accounts WHERE id = ?1", id);
    return s.step() && !s.isNull(0) ? s.text(0) : std::string("undefined");
}

// The name other players see: the social name when linked, else the display name.
std::string fullNameOf(Conn& db, const std::string& id) {
    // The left join keeps the account row when no social user matches. first_name then reads as
    // NULL, and that is how the code below knows to use the display name instead.
    auto s = db.query(
        "SELECT u.first_name, u.last_name, a.display_name FROM accounts a "
        "LEFT JOIN social_users u ON u.id = a.social_id WHERE a.id = ?1",
        id);
    // An unknown id gives an empty name, as does an account with neither name. SendPushToFriend
    // tests for the empty result and builds a substitute title.
    if (!s.step()) return {};
    std::string name;
    if (!s.isNull(0))
        name = s.text(0) + " " + s.text(1);
    else if (!s.isNull(2))
        name = s.text(2);
    // Names are free text that callers put into a "/"-separated record, so recordSafe is applied
    // here once and callers join the result as it is.
    return wire::recordSafe(name);
}

// One line of a leaderboard, with the fields in the order value, player id, social id, name. Both
// boards use it, so a change of order here changes both replies.
std::string entryRecord(Conn& db, std::int64_t value, const std::string& id) {
    return wire::joinRecord({std::to_string(value), id, socialOf(db, id), fullNameOf(db, id)});
}

// Compares whole tags between commas, so a tag that is only part of another does not match.
// Looking for "a" in "ab,c" compares it with "ab", moves start to 3, compares it with "c" and
// returns false.
bool hasTag(const std::string& tags, std::string_view tag) {
    std::size_t start = 0;
    // The bound includes tags.size() so that an empty text, or the empty piece after a trailing
    // comma, is still looked at as one piece.
    while (start <= tags.size()) {
        auto comma = tags.find(',', start);
        std::string_view t(tags.data() + start,
                           (comma == std::string::npos ? tags.size() : comma) - start);
        if (t == tag) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

// Reads the single text argument of a cloud function. Absent and null count as the same: an error
// when required, otherwise an empty text. An empty text that was really sent passes even when
// required, so callers must check the content themselves.
std::string textParam(const json& body, bool required) {
    if (!body.contains("FunctionParameter") || body["FunctionParameter"].is_null()) {
        if (required)
            fail(http::status::bad_request, wire::err::InvalidParams, "missing parameter");
        return {};
    }
    const auto& p = body["FunctionParameter"];
    if (!p.is_string())
        fail(http::status::bad_request, wire::err::InvalidParams, "parameter is a text");
    // The limit counts bytes, not characters, and exactly 256 still passes.
    if (p.get_ref<const std::string&>().size() > 256)
        fail(http::status::bad_request, wire::err::InvalidParams, "parameter too long");
    return p.get<std::string>();
}

// The format test comes first, so the database is asked only about well-formed ids. The id is
// returned unchanged, which lets callers check and assign in one step.
std::string playerParam(Conn& db, const std::string& id) {
    if (!wire::isPlayerId(id) || !store::accountExists(db, id))
        fail(http::status::bad_request, wire::err::AccountNotFound, "no such player");
    return id;
}

// The common reply shape of the cloud functions: an array of record texts under one key, even when
// there is only one record.
json envelope(std::vector<std::string> records) {
    return json{{"returnLogValue", std::move(records)}};
}

// The four counters of a player's stats card.
std::vector<std::string> counterRecords(Conn& db, const std::string& id) {
    // A counter that was never stored is reported as "0", so the card has the same number of
    // records for a new player.
    auto counter = [&](const char* key) {
        auto v = store::userData(db, id, key);
        return wire::joinRecord({key, v ? wire::recordSafe(*v) : std::string("0")});
    };
    // The coin record is read from the currency balance, while the other three come from user
    // data. The order is part of the reply, and loadFBBlockInfo sends the same list.
    return {counter("NUM_PLAYED"), counter("NUM_WIN"), counter("XP"),
            wire::joinRecord({"BC", std::to_string(store::balance(db, id))})};
}

// Reads a whole number from title data, which is stored as text. Absent, non-numeric and
// out-of-range values all give the fallback; zero and negative numbers are returned as they are.
std::int64_t titleInt(Conn& db, const std::string& key, std::int64_t fallback) {
    auto v = store::titleData(db, key);
    if (!v) return fallback;
    try {
        std::size_t used = 0;
        long long n = std::stoll(*v, &used);
        // stoll stops at the first character it cannot use, so the used length must equal the full
        // length. "12x" parses as 12 with used 2 of 3 characters and gives the fallback.
        return used == v->size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

}  // namespace

// Each handler checks its input first and ends a bad request through fail, which throws, so the
// lines after a check can rely on it.
void Backend::addSocialCalls() {
    // Friendship is stored in one direction: only the row from the caller to the friend is
    // written. The other player's list changes when he makes the call himself.
    add(wire::call::AddFriend, true, [](Call& c, const json& body) {
        std::string friendId = playerParam(c.db, stringField(body, "FriendPlayFabId", 32));
        if (friendId == c.player)
            fail(http::status::bad_request, wire::err::InvalidParams, "cannot befriend yourself");
        // The primary key on account and friend turns a repeated insert into no change. The
        // changed-row count of 0 is what tells "already friends" from a new entry, without a
        // separate lookup.
        int added = c.db.query(
                            "INSERT OR IGNORE INTO friends(account_id, friend_id, tags, created) "
                            "VALUES (?1, ?2, '', ?3)",
                            c.player, friendId, c.now)
                        .run();
        if (added == 0)
            fail(http::status::bad_request, wire::err::UsersAlreadyFriends, "already friends");
        return json{{"Created", true}};
    });
    add(wire::call::SetFriendTags, true, [](Call& c, const json& body) {
        // The id needs no existence check here, because an id without a friend row matches nothing
        // in the update and ends as NotFriends.
        std::string friendId = stringField(body, "FriendPlayFabId", 32);
        const auto& tags = field(body, "Tags", json::value_t::array);
        if (tags.size() > 10)
            fail(http::status::bad_request, wire::err::InvalidParams, "too many tags");
        // The array is validated and joined in one pass, and nothing is written until every tag
        // has passed.
        std::string joined;
        for (const auto& t : tags) {
            if (!t.is_string())
                fail(http::status::bad_request, wire::err::InvalidParams, "tags are texts");
            const auto& s = t.get_ref<const std::string&>();
            // The comma separates stored tags, so a tag containing one would be read back by
            // hasTag as two. Refusing empty tags also keeps the test below right, since an empty
            // joined text then means that no tag has been added yet.
            if (s.empty() || s.size() > 32 || s.find(',') != std::string::npos)
                fail(http::status::bad_request, wire::err::InvalidParams, "bad tag");
            if (!joined.empty()) joined += ',';
            joined += s;
        }
        // The new list replaces the old one completely. An empty array therefore clears every tag,
        // the block tag included.
        int n = c.db.query("UPDATE friends SET tags = ?3 WHERE account_id = ?1 AND friend_id = ?2",
                           c.player, friendId, joined)
                    .run();
        if (n == 0)
            fail(http::status::bad_request, wire::err::NotFriends, "not on the friend list");
        return json::object();
    });

    add(wire::call::ValidateReceipt, true, [this](Call& c, const json& body) {
        // The receipt is a signed token. The order below matters: verify it, find the coins,
        // record its id, then credit the balance.
        std::string receipt = stringField(body, "Receipt", 4096);
        // The sub claim must be the calling player, so a receipt issued for another account is
        // refused. The types of product and rid are tested before they are converted to texts,
        // because converting any other JSON type would throw a library exception instead of
        // InvalidReceipt.
        auto claims = identity::verifyToken(ctx_.keys.store, receipt, "zintu-backend", c.now);
        if (!claims || (*claims)["sub"] != c.player || !claims->contains("product") ||
            !(*claims)["product"].is_string() || !claims->contains("rid") ||
            !(*claims)["rid"].is_string())
            fail(http::status::bad_request, wire::err::InvalidReceipt, "receipt not valid");
        std::string product = (*claims)["product"];
        std::string rid = (*claims)["rid"];
        // Coins come from the title data the client was shown, never from the client.
        std::int64_t coins = 0;
        // The discount product has its own title data entry. Parsing runs without exceptions, so
        // broken JSON yields a value that is not an object, coins stays 0 and the receipt is
        // refused further down.
        if (product == wire::kDiscountProduct) {
            auto offer =
                json::parse(store::titleData(c.db, "SPECIAL_OFFER").value_or(""), nullptr, false);
            if (offer.is_object() && offer.contains("coins") && offer["coins"].is_number_integer())
                coins = offer["coins"].get<std::int64_t>();
        } else {
            auto packs =
                json::parse(store::titleData(c.db, "MARKET_PACKS").value_or(""), nullptr, false);
            // The position in kProducts selects the pack: a product equal to kProducts[2] takes
            // its coins from marketpacks[2]. Both lists must therefore keep the same order. The
            // loop stops before the last entry of kProducts, so a product listed last gets no pack
            // here.
            for (std::size_t k = 0; k + 1 < std::size(wire::kProducts); ++k) {
                if (product != wire::kProducts[k]) continue;
                if (packs.is_object() && packs.contains("marketpacks") &&
                    packs["marketpacks"].is_array() && packs["marketpacks"].size() > k) {
                    const auto& p = packs["marketpacks"][k];
                    if (p.is_object() && p.contains("COIN_FROM_PURCHASE") &&
                        p["COIN_FROM_PURCHASE"].is_number_integer())
                        coins = p["COIN_FROM_PURCHASE"].get<std::int64_t>();
                }
            }
        }
        // This covers unknown products, missing title data and amounts that are not positive. It
        // runs before the insert, so a receipt refused here is not marked as used.
        if (coins <= 0)
            fail(http::status::bad_request, wire::err::InvalidReceipt, "unknown product");
        // receipt_id alone is the primary key, so a receipt id is accepted once across all
        // accounts. The insert comes before the credit: a repeated id changes 0 rows and fails
        // before any coins are added.
        int fresh =
            c.db.query(
                    "INSERT OR IGNORE INTO receipts(receipt_id, account_id, product, coins, at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)",
                    rid, c.player, product, coins, c.now)
                .run();
        if (fresh == 0)
            fail(http::status::bad_request, wire::err::ReceiptAlreadyUsed, "receipt used");
        std::int64_t balance = store::changeBalance(c.db, c.player, coins);
        return json{{"ProductId", product}, {"Coins", coins}, {"Balance", balance}};
    });

    // Looks the function up by name in the map filled by addCloudFunctions. It passes the whole
    // body on, because each function reads FunctionParameter in the form it expects.
    add(wire::call::ExecuteCloudScript, true, [this](Call& c, const json& body) {
        std::string name = stringField(body, "FunctionName", 64);
        auto it = functions_.find(name);
        if (it == functions_.end())
            fail(http::status::bad_request, wire::err::CloudScriptNotFound, "no function " + name);
        return json{{"FunctionName", name}, {"FunctionResult", it->second(c, body)}};
    });
}

// Fills the name-to-function map used by ExecuteCloudScript. A function may be listed in
// readFunctions_ only while it writes nothing; loadFBBlockInfo and SendPushToFriend insert rows
// and are left out for that reason.
void Backend::addCloudFunctions() {
    // The boards, the stats card and the friend list only read: many can run at once.
    readFunctions_ = {std::string(wire::fn::loadFriendList), std::string(wire::fn::loadFriendStats),
                      std::string(wire::fn::loadLeaderboardGlobal),
                      std::string(wire::fn::loadLeaderboardFriend)};
    functions_.emplace(std::string(wire::fn::loadFriendList), [](Call& c, const json& body) {
        // The argument is not used, but one that is not a text or is too long is still refused.
        textParam(body, false);
        // The server's current time goes first, ahead of the friends, so that record is present
        // even when the list is empty.
        std::vector<std::string> records{isoTime(c.now)};
        // The left join keeps friends without a coin row and shows them with 0. SQLite sorts NULL
        // lowest, so friends who never logged in come last, and the id settles equal times.
        auto s = c.db.query(
            "SELECT f.friend_id, f.tags, a.last_login, COALESCE(cur.balance, 0) FROM friends f "
            "JOIN accounts a ON a.id = f.friend_id "
            "LEFT JOIN currency cur ON cur.account_id = f.friend_id AND cur.code = 'BC' "
            "WHERE f.account_id = ?1 ORDER BY a.last_login DESC, f.friend_id",
            c.player);
        struct Row {
            std::string id, tags;
            std::int64_t last, coins;
        };
        // The result is read to its end before the name lookups below run further queries on the
        // same connection.
        std::vector<Row> rows;
        while (s.step())
            rows.push_back({s.text(0), s.text(1), s.isNull(2) ? 0 : s.i64(2), s.i64(3)});
        // Of all the tags, the client is told only whether the friend is blocked. A friend without
        // a login has last 0, which is sent as 1970-01-01T00:00:00Z.
        for (auto& r : rows)
            records.push_back(wire::joinRecord(
                {r.id, isoTime(r.last), socialOf(c.db, r.id),
                 std::string(hasTag(r.tags, wire::kTagBlock) ? wire::kTagBlock : wire::kTagNone),
                 fullNameOf(c.db, r.id), std::to_string(r.coins)}));
        return envelope(std::move(records));
    });

    functions_.emplace(std::string(wire::fn::loadFriendStats), [](Call& c, const json& body) {
        std::string id = playerParam(c.db, textParam(body, true));
        return envelope(counterRecords(c.db, id));
    });

    // The reply has a fixed layout: the caller's own place, or "?" when he has no value, then the
    // COUNT record, then that many entries.
    functions_.emplace(std::string(wire::fn::loadLeaderboardGlobal), [](Call& c, const json& body) {
        std::string stat = textParam(body, true);
        if (stat != wire::kStatCoins && stat != wire::kStatWeekly)
            fail(http::status::bad_request, wire::err::InvalidParams, "unknown board");
        bool weekly = stat == wire::kStatWeekly;
        std::int64_t week = weekOf(c.now);
        std::vector<std::string> records;
        auto mine = store::statistic(c.db, c.player, stat, c.now);
        if (!mine) {
            records.push_back("?");
        } else {
            // Two texts, not one with "(weekly OR ...)": each then counts inside one index.
            auto r = weekly ? c.db.query(
                                  "SELECT COUNT(*) FROM stats WHERE name = ?1 AND week = ?2 AND "
                                  "(value > ?3 OR (value = ?3 AND account_id < ?4))",
                                  stat, week, *mine, c.player)
                            : c.db.query(
                                  "SELECT COUNT(*) FROM stats WHERE name = ?1 AND "
                                  "(value > ?2 OR (value = ?2 AND account_id < ?3))",
                                  stat, *mine, c.player);
            // The query counts the players ahead, so the place starts at 0. With values 50, 40, 40
            // for ids a, b, c, player c gets 2: a has more, and b has the same with a lower id.
            // This tie rule must match the ORDER BY of the list below, or the place and the list
            // would disagree.
            r.step();
            // The client reads the gain between the first and second "-", so a minus sign
            // would make the record unreadable: a losing week shows as no gain.
            std::string head =
                weekly ? "WEEKLY-" + std::to_string(std::max<std::int64_t>(*mine, 0)) : stat;
            // A weekly value of 120 gives the head "WEEKLY-120", and -30 gives "WEEKLY-0". Only
            // the shown text is raised to zero; the place was counted with the real value.
            records.push_back(wire::joinRecord({head, std::to_string(r.i64(0))}));
        }
        // Filtering by week leaves out rows last written in an earlier week, so the weekly board
        // starts empty on Monday without anyone clearing the table.
        auto s = weekly ? c.db.query(
                              "SELECT account_id, value FROM stats WHERE name = ?1 AND week = ?2 "
                              "ORDER BY value DESC, account_id LIMIT ?3",
                              stat, week, kBoardSize)
                        : c.db.query(
                              "SELECT account_id, value FROM stats WHERE name = ?1 "
                              "ORDER BY value DESC, account_id LIMIT ?2",
                              stat, kBoardSize);
        // The rows are gathered first because the COUNT record goes before the entries.
        std::vector<std::pair<std::string, std::int64_t>> top;
        while (s.step()) top.emplace_back(s.text(0), s.i64(1));
        records.push_back(wire::joinRecord({"COUNT", std::to_string(top.size())}));
        for (auto& [id, value] : top) records.push_back(entryRecord(c.db, value, id));
        return envelope(std::move(records));
    });

    functions_.emplace(std::string(wire::fn::loadLeaderboardFriend), [](Call& c, const json& body) {
        std::string stat = textParam(body, true);
        // Only the coin board exists for friends; the weekly name, valid on the global board, is
        // refused here.
        if (stat != wire::kStatCoins)
            fail(http::status::bad_request, wire::err::InvalidParams, "unknown board");
        // The union adds the player to his own friends and removes duplicates. The left join keeps
        // people without a coin value and ranks them with 0.
        auto s = c.db.query(
            "SELECT p.id, COALESCE(st.value, 0) AS v FROM "
            "(SELECT ?1 AS id UNION SELECT friend_id FROM friends WHERE account_id = ?1) p "
            "LEFT JOIN stats st ON st.account_id = p.id AND st.name = ?2 "
            "ORDER BY v DESC, p.id",
            c.player, stat);
        std::vector<std::pair<std::string, std::int64_t>> rows;
        std::optional<std::pair<std::string, std::int64_t>> me;
        // The scan goes on after ten rows because the player may be further down. With 14 people
        // and the player in 12th place, the first ten fill rows and his row lands in me. If he is
        // among the first ten, me stays empty.
        while (s.step()) {
            std::string id = s.text(0);
            if (rows.size() < static_cast<std::size_t>(kBoardSize))
                rows.emplace_back(id, s.i64(1));
            else if (id == c.player)
                me.emplace(id, s.i64(1));
        }
        // The player is always on his own friends board: below the last place he takes it.
        if (me) rows.back() = *me;
        std::vector<std::string> records{wire::joinRecord({"COUNT", std::to_string(rows.size())})};
        for (auto& [id, value] : rows) records.push_back(entryRecord(c.db, value, id));
        return envelope(std::move(records));
    });

    // The progress of a blocked social account, once, to a player of the same installation.
    functions_.emplace(std::string(wire::fn::loadFBBlockInfo), [](Call& c, const json& body) {
        // The checks run from the cheapest to the claim itself, and the claim is recorded only
        // when all the others have passed.
        std::string legacy = textParam(body, true);
        // One answer serves all the checks below, so the caller does not learn which of them
        // failed. It throws, so code after a call to it does not run.
        auto refuse = [] {
            fail(http::status::bad_request, wire::err::LegacyAccountUnavailable,
                 "no transferable account");
        };
        if (!wire::isPlayerId(legacy) || legacy == c.player) refuse();
        auto a = c.db.query("SELECT social_id FROM accounts WHERE id = ?1", legacy);
        if (!a.step() || a.isNull(0)) refuse();
        // Joins the table with itself on install_id: one row is enough to show that both accounts
        // were used on a common installation.
        auto same = c.db.query(
            "SELECT 1 FROM installs a JOIN installs b ON a.install_id = b.install_id "
            "WHERE a.account_id = ?1 AND b.account_id = ?2 LIMIT 1",
            legacy, c.player);
        if (!same.step()) refuse();
        // legacy_id is the primary key, so the first claim is final, and even the same player
        // cannot repeat it. Being last, it is not used up by a request that fails an earlier
        // check.
        int claimed = c.db.query(
                              "INSERT OR IGNORE INTO legacy_transfers(legacy_id, claimed_by, at) "
                              "VALUES (?1, ?2, ?3)",
                              legacy, c.player, c.now)
                          .run();
        if (claimed == 0) refuse();
        // The counters are only reported; no balance or user data is changed here.
        return envelope(counterRecords(c.db, legacy));
    });

    // Unlike the other functions, this one takes an object as its parameter, so textParam is not
    // used.
    functions_.emplace(std::string(wire::fn::SendPushToFriend), [](Call& c, const json& body) {
        const auto& p = field(body, "FunctionParameter", json::value_t::object);
        std::string target = playerParam(c.db, stringField(p, "TargetId", 32));
        std::string message = stringField(p, "FunctionMessage", 1024);
        if (target == c.player) fail(http::status::bad_request, wire::err::InvalidParams, "own id");
        auto f = c.db.query("SELECT 1 FROM friends WHERE account_id = ?1 AND friend_id = ?2",
                            c.player, target);
        if (!f.step()) fail(http::status::bad_request, wire::err::NotFriends, "not a friend");
        // This reads the opposite direction: the target's own entry for the sender. If the target
        // has no such entry, there is no block.
        auto back = c.db.query("SELECT tags FROM friends WHERE account_id = ?1 AND friend_id = ?2",
                               target, c.player);
        if (back.step() && hasTag(back.text(0), wire::kTagBlock))
            fail(http::status::forbidden, wire::err::PushNotAllowed, "blocked");
        // The quota is a sliding window per sender, over all targets together. With the defaults,
        // 5 pushes and 3 hours, it counts log rows newer than now minus 10800 seconds and refuses
        // the sixth until an older one drops out.
        std::int64_t max = titleInt(c.db, "maxPushCountBeforeReset", 5);
        std::int64_t hours = titleInt(c.db, "pushResetHour", 3);
        auto q = c.db.query("SELECT COUNT(*) FROM push_log WHERE sender = ?1 AND at > ?2", c.player,
                            c.now - hours * 3600);
        q.step();
        if (q.i64(0) >= max)
            fail(http::status::too_many_requests, wire::err::PushQuotaExceeded, "quota");
        // One row is logged per call, whatever the number of devices, and also when the target has
        // no token at all.
        c.db.query("INSERT INTO push_log(sender, target, at) VALUES (?1, ?2, ?3)", c.player, target,
                   c.now)
            .run();
        std::string title = fullNameOf(c.db, c.player);
        // The title takes the last five characters of the id: one ending in 3F9A2 gives
        // "Misafir_3F9A2". The id must have at least five, or the subtraction would wrap and
        // substr would throw.
        if (title.empty()) title = "Misafir_" + c.player.substr(c.player.size() - 5);
        // The sender comes from the session, never from the message.
        json push{{"notification", {{"title", title}, {"body", message}}},
                  {"data", {{"playerID", c.player}, {"message", message}}}};
        std::vector<std::string> tokens;
        auto t = c.db.query("SELECT token FROM push_tokens WHERE account_id = ?1", target);
        while (t.step()) tokens.push_back(t.text(0));
        Context* ctx = &c.ctx;
        // Delivery is queued, one entry per device. The closure runs after this handler has
        // returned, so it holds its own copies of token and push and a pointer to the context,
        // which must still exist then.
        for (auto& token : tokens)
            c.afterCommit.push_back([ctx, token, push] {
                if (ctx->deliverPush) ctx->deliverPush(token, push);
            });
        // The count tells how many devices were queued, not how many were reached; 0 is a normal
        // answer.
        return envelope({wire::joinRecord({"target", target}),
                         wire::joinRecord({"tokens", std::to_string(tokens.size())})});
    });
}

}  // namespace zintu::server
