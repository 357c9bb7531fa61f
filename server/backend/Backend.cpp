/*
 * Answers the client's JSON calls over HTTP, from the checks on the request to the reply envelope.
 * The constructor fills a table of named handlers, each marked as read or write and as needing a
 * ticket or not. handle() finds the handler and runs it on a reader or queues it as a write
 * transaction; answer() turns the result or the exception into one response. Handlers refuse a
 * request by throwing through fail(). One that runs on a reader can leave a thenWrite step, which
 * runs later on the writer and returns the finished reply text, as the logins do.
 */
#include "server/backend/Backend.h"

#include <iostream>

#include "platform/services/backend/wire.h"
#include "server/identity/SignedToken.h"

namespace zintu::server {

using nlohmann::json;
namespace wire = backend::wire;

namespace store {

bool accountExists(Conn& db, const std::string& id) {
    return db.query("SELECT 1 FROM accounts WHERE id = ?1", id).step();
}

// An account without a currency row counts as having 0 coins.
std::int64_t balance(Conn& db, const std::string& id) {
    auto s = db.query("SELECT balance FROM currency WHERE account_id = ?1 AND code = ?2", id,
                      wire::kCurrency);
    return s.step() ? s.i64(0) : 0;
}

// Reads and then writes, so it has to run inside a write transaction or a change in between would
// be lost. The sum is held to the 32-bit range, so the change made can be smaller than delta;
// callers that report it compare the balance before and after.
std::int64_t changeBalance(Conn& db, const std::string& id, std::int64_t delta) {
    std::int64_t next = clampInt32(balance(db, id) + delta);
    db.query(
          "INSERT INTO currency(account_id, code, balance) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(account_id, code) DO UPDATE SET balance = excluded.balance",
          id, wire::kCurrency, next)
        .run();
    return next;
}

// No value means there is no such row, which is not the same as a stored empty text.
std::optional<std::string> userData(Conn& db, const std::string& id, const std::string& key) {
    auto s = db.query("SELECT value FROM user_data WHERE account_id = ?1 AND key = ?2", id, key);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

std::optional<std::string> titleData(Conn& db, const std::string& key) {
    auto s = db.query("SELECT value FROM title_data WHERE key = ?1", key);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

// A weekly statistic last written in another week than that of now is treated as absent. The old
// row stays in the table until the next update overwrites it.
std::optional<std::int64_t> statistic(Conn& db, const std::string& id, const std::string& name,
                                      std::int64_t now) {
    auto s =
        db.query("SELECT value, week FROM stats WHERE account_id = ?1 AND name = ?2", id, name);
    if (!s.step()) return std::nullopt;
    if (name == wire::kStatWeekly && s.i64(1) != weekOf(now)) return std::nullopt;
    return s.i64(0);
}

}  // namespace store

// The title data is read once here, through the writer, so the shared copy exists before the first
// request.
Backend::Backend(Context& ctx) : ctx_(ctx) {
    ctx_.db->transaction([this](Conn& db) { titleCopy(db); });
    addLogins();
    addAccountCalls();
    addSocialCalls();
    addCloudFunctions();
}

// Registers a handler that runs inside a write transaction. A name that is already registered
// keeps its first handler, as emplace does not overwrite.
void Backend::add(std::string_view name, bool needsTicket, Handler fn) {
    routes_.emplace(std::string(name), Route{needsTicket, false, std::move(fn)});
}

// Registers a handler that gets a reader connection, so it must leave any change to thenWrite.
void Backend::addRead(std::string_view name, bool needsTicket, Handler fn) {
    routes_.emplace(std::string(name), Route{needsTicket, true, std::move(fn)});
}

// The envelope's keys sort as "code", "data", "status" and a login's data keys start with
// "InfoResultPayload", so its serialised form always begins with this prefix.
constexpr std::string_view kPayloadPrefix = R"({"code":200,"data":{"InfoResultPayload":{)";

// Must be given the writer connection: SQLite's data_version can only be compared between reads on
// the same connection, so a version taken on a reader would say nothing about the stored one.
std::shared_ptr<const TitleCopy> Backend::titleCopy(Conn& writer) {
    Conn& db = writer;
    // Title data changes only when the operator edits the store, so logins share one
    // serialised copy; the store's data version tells when it must be read again.
    auto v = db.query("PRAGMA data_version");
    std::int64_t version = v.step() ? v.i64(0) : -1;
    // Held while reading too, so two calls cannot both rebuild the copy or swap title_ under each
    // other.
    std::lock_guard lock(titleMutex_);
    if (title_ && title_->version == version) return title_;
    // A new object is built rather than the old one changed, because replies in progress may still
    // hold the old copy through their shared_ptr.
    auto fresh = std::make_shared<TitleCopy>();
    fresh->data = json::object();
    auto s = db.query("SELECT key, value FROM title_data ORDER BY key");
    while (s.step()) fresh->data[s.text(0)] = s.text(1);
    // Dumped once, so that replies can splice in the text without building the tree again.
    fresh->text = fresh->data.dump();
    fresh->version = version;
    title_ = fresh;
    return title_;
}

// Puts the ready title text into the dumped envelope. A payload {"UserDataVersion":0} becomes
// {"TitleData":{...},"UserDataVersion":0}, while an empty payload becomes {"TitleData":{...}}
// without a comma.
std::string Backend::withTitleData(const json& envelope, const TitleCopy& title) const {
    std::string text = envelope.dump();
    // An envelope of another shape, such as one without a payload, takes the slower way through
    // the JSON tree.
    if (text.compare(0, kPayloadPrefix.size(), kPayloadPrefix) != 0) {
        json copy = envelope;
        copy["data"]["InfoResultPayload"]["TitleData"] = title.data;
        return copy.dump();
    }
    // The character after the prefix tells whether members follow; a comma before a closing brace
    // would be invalid JSON.
    bool emptyPayload = text[kPayloadPrefix.size()] == '}';
    text.insert(kPayloadPrefix.size(), "\"TitleData\":" + title.text + (emptyPayload ? "" : ","));
    return text;
}

// All calls share one prefix and are told apart in handle(). The route keeps a plain pointer to
// this object, so the backend must outlive the requests the server still runs.
void Backend::mount(Server& server) {
    server.registerHttpPrefixAsync(
        std::string(wire::kCallPrefix),
        [this](const HttpRequest& req, Respond respond) { handle(req, std::move(respond)); });
}

namespace {
json okEnvelope(json data) {
    return json{{"code", 200}, {"status", "OK"}, {"data", std::move(data)}};
}

// Requests are copied and serialised recursively (event bodies, push messages), so a body
// nested thousands deep would overflow the stack; no call needs more than a few levels.
constexpr int kMaxJsonDepth = 32;

// Counts open brackets in the raw text without building anything. Brackets inside strings do not
// count: {"a":"[["} has depth 1. It does not check that brackets match; that is left to the
// parser.
bool nestedWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and a doubled backslash does not escape what follows it.
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '{' || ch == '[') {
            // With a limit of 32, the 33rd bracket open at the same time ends the scan.
            if (++depth > limit) return false;
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

// One call between its request and its reply, which may leave from another thread.
struct Backend::InFlight {
    std::string name;
    // HTTP/1.1 as Beast writes it; handle() replaces this with the request's own version.
    unsigned version = 11;
    bool keepAlive = true;
    Respond respond;
    // Kept here rather than on the stack because a login's thenWrite still reads the body after
    // handle() has returned.
    json body;
    json data;
    // When not empty, this is the whole reply and data is ignored.
    std::string replyText;
    // The write left over from a handler that ran on a reader; the text it returns becomes
    // replyText.
    std::function<std::string(Conn&)> thenWrite;
    // Run by answer() only when the call ended without an error, so after the commit in the case
    // of a write.
    std::vector<std::function<void()>> afterCommit;
    // The shared pointer keeps this copy alive even if newer title data replaces it before the
    // reply is built.
    std::shared_ptr<const TitleCopy> title;
    bool wantsTitle = false;
};

// Checks the request, runs the handler and sees to it that answer() is called. A write finishes
// after this function has returned, perhaps on another thread, so whatever is needed later is kept
// in the shared call object and not read from req.
void Backend::handle(const HttpRequest& req, Respond respond) {
    auto call = std::make_shared<InFlight>();
    call->version = req.version();
    call->keepAlive = req.keep_alive();
    call->respond = std::move(respond);
    std::string path = targetPath(req);
    call->name = path.substr(wire::kCallPrefix.size());
    const std::string& name = call->name;
    try {
        auto it = routes_.find(name);
        if (it == routes_.end())
            fail(http::status::not_found, wire::err::NotFound, "no call " + name);
        if (req.method() != http::verb::post)
            fail(http::status::method_not_allowed, wire::err::InvalidRequest, "use POST");
        // Looked at as raw text before the parser builds a tree from it.
        if (!nestedWithin(req.body(), kMaxJsonDepth))
            fail(http::status::bad_request, wire::err::InvalidRequest, "body nested too deeply");
        // Parsing without exceptions gives a discarded value for broken text, so that case gets
        // the same reply below as valid JSON that is not an object.
        call->body = json::parse(req.body(), nullptr, false);
        const json& body = call->body;
        if (body.is_discarded() || !body.is_object())
            fail(http::status::bad_request, wire::err::InvalidRequest, "body is not a JSON object");
        // Stays empty for a call that needs no ticket, which is why run below then skips the ban
        // check.
        std::string player;
        if (it->second.needsTicket) {
            auto h = req.find(std::string(wire::kTicketHeader));
            std::string ticket = h == req.end() ? std::string() : std::string(h->value());
            auto id = ticket.empty() ? std::nullopt : ctx_.server->tickets().verifyTicket(ticket);
            if (!id)
                fail(http::status::unauthorized, wire::err::NotAuthenticated,
                     "missing or expired ticket");
            player = *id;
        }
        // Taken once, so every step of the call sees the same time, including a write that waits
        // in the queue.
        std::int64_t now = ctx_.now();
        // The pointer stays valid while a write waits, because routes are added only during
        // construction.
        const Route* route = &it->second;
        // The caller's address is read here, on its own io thread; a write may run on the
        // thread that commits the writes waiting beside it.
        auto run = [this, call, route, player = std::move(player), now,
                    address = requestAddress()](Conn& db) {
            // A ban takes effect on the next call, whatever tickets the account still holds.
            if (!player.empty()) {
                // Asked on the same connection the handler uses, so for a write the check and the
                // change fall in one transaction.
                auto b = db.query("SELECT banned FROM accounts WHERE id = ?1", player);
                if (b.step() && b.i64(0) != 0)
                    fail(http::status::forbidden, wire::err::AccountBanned, "account banned");
            }
            // Filled by position, so this list has to follow the order of the fields in Call.
            Call c{db, ctx_, player, now, {}, false, nullptr, address, {}, {}};
            // The handler's return value is only part of the result: what it left in c is moved
            // into the call afterwards, since c ends with this lambda.
            call->data = route->fn(c, call->body);
            call->replyText = std::move(c.replyText);
            // titleCopy() needs the writer, so a read route cannot fetch the title here; handle()
            // or the handler's own thenWrite does that in a later transaction.
            if (c.withTitleData && !c.title && !route->readOnly) c.title = titleCopy(db);
            call->afterCommit = std::move(c.afterCommit);
            call->title = std::move(c.title);
            call->wantsTitle = c.withTitleData;
            call->thenWrite = std::move(c.thenWrite);
        };
        bool readOnly = route->readOnly;
        // For a cloud function it is the name in the body that decides: only those listed in
        // readFunctions_ run on a reader, and all other names run as writes.
        if (name == wire::call::ExecuteCloudScript && body.contains("FunctionName") &&
            body["FunctionName"].is_string())
            readOnly = readFunctions_.contains(body["FunctionName"].get<std::string>());
        // Holding the shared pointer keeps the call alive until its reply has been handed over.
        // Errors of a queued write arrive as the argument, not through the catch below.
        auto answerLater = [this, call](std::exception_ptr error) { answer(*call, error); };
        // A write answers once its batch has committed; this thread goes on meanwhile.
        if (!readOnly) return ctx_.db->transactionThen(std::move(run), std::move(answerLater));
        // Runs right here on the calling thread, so what the handler throws ends in the catch
        // below.
        ctx_.db->read(run);
        // The second half of a login: the reader's part is done and the rest waits for the writer.
        if (call->thenWrite)
            return ctx_.db->transactionThen(
                [call](Conn& w) { call->replyText = call->thenWrite(w); }, std::move(answerLater));
        // A read handler asked for title data without a write of its own. This transaction changes
        // nothing and is needed only to reach the writer connection.
        if (call->wantsTitle && !call->title && call->replyText.empty())
            return ctx_.db->transactionThen([this, call](Conn& w) { call->title = titleCopy(w); },
                                            std::move(answerLater));
        answer(*call, nullptr);
    } catch (...) {
        // Refusals from the checks above and errors from the reader both end here and are answered
        // at once.
        answer(*call, std::current_exception());
    }
}

// Turns the outcome of a call into its single response. Each path through the try block sets res,
// and respond is called once at the end.
void Backend::answer(InFlight& call, std::exception_ptr error) {
    auto reply = [&](std::string body, http::status status = http::status::ok) {
        return jsonReply(call.version, call.keepAlive, std::move(body), status);
    };
    auto apiError = [&](const ApiError& e) {
        json j{{"code", static_cast<int>(e.status)},
               {"status", std::string(http::obsolete_reason(e.status))},
               {"error", e.name},
               {"errorMessage", e.message}};
        return reply(j.dump(), e.status);
    };
    HttpResponse res;
    try {
        // Rethrown so that an error carried over from the writer goes through the same catch
        // clauses as one thrown here.
        if (error) std::rethrow_exception(error);
        for (auto& f : call.afterCommit) {
            // The change is already committed, so a failing follow-up such as a push is only
            // logged; an error reply would tell the client that nothing was done.
            try {
                f();
            } catch (const std::exception& e) {
                std::cerr << "after " << call.name << ": " << e.what() << "\n";
            }
        }
        // Finished text goes out as it is; otherwise the data is wrapped in the envelope, with the
        // title text spliced in when there is one.
        if (!call.replyText.empty())
            res = reply(std::move(call.replyText));
        else if (call.title)
            res = reply(withTitleData(okEnvelope(std::move(call.data)), *call.title));
        else
            res = reply(okEnvelope(std::move(call.data)).dump());
    } catch (const ApiError& e) {
        res = apiError(e);
    } catch (const json::exception& e) {
        // The JSON library throws when a handler reads a value of the wrong type from the body, so
        // this counts as the client's mistake and gets a 400.
        res = apiError(ApiError{http::status::bad_request, std::string(wire::err::InvalidParams),
                                "malformed request"});
    } catch (const std::exception& e) {
        // The details go to the log only; the client learns no more than that the call failed.
        std::cerr << "call " << call.name << " failed: " << e.what() << "\n";
        res = apiError(ApiError{http::status::internal_server_error,
                                std::string(wire::err::InternalError), "internal error"});
    }
    call.respond(std::move(res));
}

// ---------------------------------------------------------------------------------------------
// Logins

namespace {

// Decides which statement finds the account and where a new account's key is stored: a row in
// devices, or a column of the account itself.
enum class LoginKind { Device, Social, Apple };

// Draws ids until one is free. The test and the insert must share one write transaction, or
// another call could take the id in between.
std::string newAccount(Conn& db, std::int64_t now, std::int64_t initialCoins) {
    std::string id;
    do {
        id = randomHex(8, true);
    } while (store::accountExists(db, id));
    db.query("INSERT INTO accounts(id, created) VALUES (?1, ?2)", id, now).run();
    db.query("INSERT INTO currency(account_id, code, balance) VALUES (?1, ?2, ?3)", id,
             wire::kCurrency, clampInt32(initialCoins))
        .run();
    return id;
}

// The account row a login reads once: for its ban, its previous login and its account info.
struct AccountRow {
    std::string id;
    bool banned = false;
    // Empty until the first login has been stamped; the reply then says null.
    std::optional<std::int64_t> lastLogin;
    std::int64_t created = 0;
    std::optional<std::string> displayName, email, socialId, appleSub;
};

// The columns AccountRow reads, from the accounts table named "a".
constexpr const char* kAccountColumns =
    "a.id, a.banned, a.last_login, a.created, a.display_name, a.email, a.social_id, a.apple_sub";

// Reads by position, so the indices must follow the order of kAccountColumns: 0 is the id and 7
// the apple_sub. A change to one needs the same change in the other.
AccountRow accountRow(const Stmt& s) {
    // Keeps NULL apart from an empty text, since the reply leaves out a part that is absent.
    auto opt = [&](int col) {
        return s.isNull(col) ? std::nullopt : std::optional<std::string>(s.text(col));
    };
    AccountRow r;
    r.id = s.text(0);
    r.banned = s.i64(1) != 0;
    if (!s.isNull(2)) r.lastLogin = s.i64(2);
    r.created = s.i64(3);
    r.displayName = opt(4);
    r.email = opt(5);
    r.socialId = opt(6);
    r.appleSub = opt(7);
    return r;
}

// JSON text as nlohmann's dump() writes it. Logins write their reply directly: the tree the
// same reply would be built into costs more than the queries behind it.
void putString(std::string& out, std::string_view v) {
    // The whole text is scanned before anything is written, so handing it to the library leaves no
    // half-written string behind.
    for (char ch : v)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            // Multi-byte (or invalid) UTF-8: the library's own check and form.
            out += json(std::string(v)).dump();
            return;
        }
    out += '"';
    for (char ch : v) {
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(ch >> 4) & 15];
                    out += hex[ch & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void putKey(std::string& out, std::string_view key) {
    putString(out, key);
    out += ':';
}

void putOptString(std::string& out, const std::optional<std::string>& v) {
    if (v)
        putString(out, *v);
    else
        out += "null";
}

// The asked parts of a logged-in account as the members of one JSON object, keys in order;
// the login has stamped its time (c.now) just before.
std::string combinedInfo(Call& c, const AccountRow& a, const json& params) {
    // Returns the members without braces around them, since loginReply() may have to put the title
    // data in front. The blocks below stand in key order, so a new part has to be added at its
    // sorted place.
    std::string out;
    // A missing flag counts as not asked. A flag that is not a boolean makes value() throw, which
    // is answered as a malformed request.
    auto want = [&](const char* key) { return params.is_object() && params.value(key, false); };
    auto member = [&](std::string_view key) {
        // An empty text means this is the first member, so each part can be left out without a
        // stray comma.
        if (!out.empty()) out += ',';
        putKey(out, key);
    };
    Conn& db = c.db;
    const std::string& id = a.id;
    if (want("GetUserAccountInfo")) {
        member("AccountInfo");
        out += '{';
        // The Apple part comes before a member that is always there, so it carries its comma at
        // the end; the optional parts after Created carry theirs in front.
        if (a.appleSub) {
            out += R"("AppleAccountInfo":{"AppleSubjectId":)";
            putString(out, *a.appleSub);
            out += "},";
        }
        std::string created = isoTime(a.created);
        out += R"("Created":)";
        putString(out, created);
        if (a.socialId) {
            const std::string& social = *a.socialId;
            auto u =
                db.query("SELECT first_name, last_name FROM social_users WHERE id = ?1", social);
            // A social id without a row in social_users gives an empty name rather than an error.
            std::string full = u.step() ? u.text(0) + " " + u.text(1) : std::string();
            out += R"(,"FacebookInfo":{"FacebookId":)";
            putString(out, social);
            out += R"(,"FullName":)";
            putString(out, full);
            out += '}';
        }
        out += R"(,"PlayFabId":)";
        putString(out, id);
        if (a.email) {
            out += R"(,"PrivateInfo":{"Email":)";
            putString(out, *a.email);
            out += '}';
        }
        out += R"(,"TitleInfo":{"Created":)";
        putString(out, created);
        out += R"(,"DisplayName":)";
        putOptString(out, a.displayName);
        out += R"(,"LastLogin":)";
        putString(out, isoTime(c.now));
        // Can be fixed to false because a banned account is refused before this text is built. The
        // two braces close TitleInfo and AccountInfo.
        out += R"(,"isBanned":false}})";
    }
    // Asked here but written at the end, where UserVirtualCurrency belongs in key order.
    bool currency = want("GetUserVirtualCurrency");
    if (want("GetPlayerStatistics")) {
        member("PlayerStatistics");
        out += '[';
        bool first = true;
        auto s =
            db.query("SELECT name, value, week FROM stats WHERE account_id = ?1 ORDER BY name", id);
        while (s.step()) {
            std::string name = s.text(0);
            // Last week's gain is left out, by the same rule as in store::statistic().
            if (name == wire::kStatWeekly && s.i64(2) != weekOf(c.now)) continue;
            if (!first) out += ',';
            first = false;
            out += R"({"StatisticName":)";
            putString(out, name);
            out += R"(,"Value":)";
            out += std::to_string(s.i64(1));
            out += R"(,"Version":0})";
        }
        out += ']';
    }
    // Only noted here: the title text needs the writer connection, and loginReply() puts it first
    // in the payload.
    if (want("GetTitleData")) c.withTitleData = true;
    if (want("GetUserData")) {
        member("UserData");
        out += '{';
        bool first = true;
        // Keys in byte order, as the store's BINARY collation sorts them.
        auto s = db.query(
            "SELECT key, value, updated FROM user_data WHERE account_id = ?1 ORDER BY key", id);
        while (s.step()) {
            if (!first) out += ',';
            first = false;
            putKey(out, s.text(0));
            out += R"({"LastUpdated":)";
            putString(out, isoTime(s.i64(2)));
            out += R"(,"Permission":"Private","Value":)";
            putString(out, s.text(1));
            out += '}';
        }
        out += '}';
        member("UserDataVersion");
        out += '0';
    }
    if (want("GetUserInventory")) {
        member("UserInventory");
        out += "[]";
    }
    if (currency) {
        member("UserVirtualCurrency");
        out += '{';
        putKey(out, wire::kCurrency);
        out += std::to_string(store::balance(db, id));
        out += '}';
    }
    return out;
}

// The whole reply of a login; title data, when asked, leads the payload.
std::string loginReply(const std::string& id, const std::string& ticket, bool created,
                       const std::optional<std::int64_t>& previous, const std::string& info,
                       const TitleCopy* title) {
    // The braces are opened and closed by hand across the pieces below, with the keys in the order
    // the dumped envelope would have them.
    std::string out = R"({"code":200,"data":{"InfoResultPayload":{)";
    if (title) {
        out += R"("TitleData":)";
        out += title->text;
        // Without any account parts the title data is the only member and takes no comma.
        if (!info.empty()) out += ',';
    }
    out += info;
    out += R"(},"LastLoginTime":)";
    if (previous)
        putString(out, isoTime(*previous));
    else
        out += "null";
    out +=
        created ? R"(,"NewlyCreated":true,"PlayFabId":)" : R"(,"NewlyCreated":false,"PlayFabId":)";
    putString(out, id);
    out += R"(,"SessionTicket":)";
    putString(out, ticket);
    out += R"(},"status":"OK"})";
    return out;
}

}  // namespace

// Registers the four logins and the linking of a social account. Each login handler first
// establishes a key, either a device id or the subject of a verified token, and passes it to
// finish, which does the rest for all kinds. The handlers copy finish and outlive this function,
// so it may capture only this.
void Backend::addLogins() {
    // Every login: find or create the account, refuse a banned one, stamp the login time and
    // answer with the ticket and the asked parts of the account. A known account is read on a
    // reader and only its stamp waits for the writer; a new one is made wholly on the writer,
    // where a second login racing for the same key finds the first one's account.
    auto finish = [this](Call& c, const json& body, LoginKind kind,
                         const std::string& key) -> json {
        bool create = optBoolField(body, "CreateAccount", false);
        optStringField(body, "TitleId", 64);
        auto install = optStringField(body, "InstallId", 128);
        // Lookups match the kind together with the id, so an Android login does not find an iOS
        // device with the same id text.
        std::string deviceKind = body.contains("AndroidDeviceId") ? "android" : "ios";
        // A device login that names no installation uses its device id as one, so the push
        // registration can still tell that two accounts share a phone.
        if (kind == LoginKind::Device && !install) install = key;
        // The login's write runs after this call has returned, so what it needs is copied.
        // The account of the key, with its ban and previous login, in one statement.
        auto lookup = [kind, key, deviceKind](Conn& db) -> std::optional<AccountRow> {
            // Put together once and kept, so the pointers passed to prepare() below stay valid
            // between calls.
            static const std::string byDevice =
                std::string("SELECT ") + kAccountColumns +
                " FROM devices d JOIN accounts a ON a.id = d.account_id"
                " WHERE d.kind = ?2 AND d.device_id = ?1";
            static const std::string bySocial = std::string("SELECT ") + kAccountColumns +
                                                " FROM accounts a WHERE a.social_id = ?1";
            static const std::string byApple = std::string("SELECT ") + kAccountColumns +
                                               " FROM accounts a WHERE a.apple_sub = ?1";
            auto s = db.prepare(kind == LoginKind::Device   ? byDevice.c_str()
                                : kind == LoginKind::Social ? bySocial.c_str()
                                                            : byApple.c_str());
            s.bind(1, key);
            // Only the device statement has a second parameter.
            if (kind == LoginKind::Device) s.bind(2, deviceKind);
            if (!s.step()) return std::nullopt;
            return accountRow(s);
        };
        auto makeAccount = [this, kind, key, deviceKind, address = c.address,
                            now = c.now](Conn& db) {
            // Charged before anything is inserted, so an address over its budget leaves no account
            // behind.
            limit(ctx_.limits.accountsPerAddress, address, now, "new accounts");
            std::string id = newAccount(db, now, ctx_.options.initialCoins);
            // The device key goes into a table of its own, while a social or Apple key is a column
            // of the account row.
            if (kind == LoginKind::Device)
                db.query("INSERT INTO devices(device_id, kind, account_id) VALUES (?1, ?2, ?3)",
                         key, deviceKind, id)
                    .run();
            else
                db.query(kind == LoginKind::Social
                             ? "UPDATE accounts SET social_id = ?2 WHERE id = ?1"
                             : "UPDATE accounts SET apple_sub = ?2 WHERE id = ?1",
                         id, key)
                    .run();
            return id;
        };
        // The previous login time of an account that may log in.
        auto admit = [](const AccountRow& a) {
            if (a.banned) fail(http::status::forbidden, wire::err::AccountBanned, "account banned");
        };
        // On the writer; a ban that landed since the account was read still refuses.
        auto stamp = [this, kind, install, now = c.now](Conn& db, const std::string& id) {
            // run() returns the number of changed rows, so the ban test and the stamp are one
            // statement with nothing able to slip in between.
            if (db.query("UPDATE accounts SET last_login = ?2 WHERE id = ?1 AND banned = 0", id,
                         now)
                    .run() == 0)
                fail(http::status::forbidden, wire::err::AccountBanned, "account banned");
            // An installation already noted for this account is left as it is. These rows later
            // decide whether a push token may move between accounts.
            if (install)
                db.query("INSERT OR IGNORE INTO installs(account_id, install_id) VALUES (?1, ?2)",
                         id, *install)
                    .run();
            // The session row is written with the login stamp, in one transaction, and uses the
            // lifetime that the ticket service works with.
            auto lifetime = ctx_.server->tickets().lifetime().count();
            db.query(
                  "INSERT INTO sessions(account_id, issued, expires, kind) VALUES (?1, ?2, ?3, ?4)",
                  id, now, now + lifetime,
                  kind == LoginKind::Device   ? "device"
                  : kind == LoginKind::Social ? "social"
                                              : "apple")
                .run();
        };
        // The body is the call's own, kept until its reply has left.
        auto params = [&body] {
            // Missing parameters mean that no part was asked for. The result is a copy, so it does
            // not depend on the body afterwards.
            json p = body.contains("InfoRequestParameters") ? body["InfoRequestParameters"]
                                                            : json::object();
            if (!p.is_object())
                fail(http::status::bad_request, wire::err::InvalidParams,
                     "wrong InfoRequestParameters");
            return p;
        };

        // A known account: the queries, the ticket and most of the reply text are done on the
        // reader, which keeps the time spent on the single writer short.
        if (auto found = lookup(c.db)) {
            admit(*found);
            std::string id = found->id;
            json asked = params();
            std::string ticket = ctx_.server->tickets().issue(id);
            c.player = id;
            std::string info = combinedInfo(c, *found, asked);
            // Everything is captured by value because c is gone when this runs. previous is taken
            // from the row read above, since stamp() overwrites the login time.
            c.thenWrite = [this, stamp, id, ticket = std::move(ticket), info = std::move(info),
                           previous = found->lastLogin, title = c.withTitleData](Conn& w) {
                stamp(w, id);
                // Held in a local so that the title text stays alive while loginReply() copies
                // from the plain pointer.
                auto copy = title ? titleCopy(w) : nullptr;
                return loginReply(id, ticket, false, previous, info, copy.get());
            };
            // The data stays empty because the text returned by thenWrite is the whole reply.
            return json();
        }
        // Refused while still on the reader, so a login that may not create an account never waits
        // for the writer.
        if (!create) fail(http::status::bad_request, wire::err::AccountNotFound, "no such account");
        // params still refers to the request body, which the in-flight call owns. The context is
        // taken as a pointer, as c itself ends with the handler.
        c.thenWrite = [this, lookup, makeAccount, admit, stamp, params, ctx = &c.ctx, now = c.now,
                       address = c.address](Conn& w) {
            // A new Call around the writer connection; the one from the reader must not be used
            // any more. As above, the fields go by position.
            Call wc{w, *ctx, {}, now, {}, false, nullptr, address, {}, {}};
            // Looked up again, as the reader's answer may be out of date. If two first logins for
            // one device both found nothing, the first to reach the writer creates the account,
            // and the second finds it here and answers with NewlyCreated false.
            auto found = lookup(w);
            bool created = !found;
            // A new account is read back as stored.
            if (created) {
                makeAccount(w);
                found = lookup(w);
                if (!found) throw DbError("new account not found");
            }
            // Matters when another login made the account meanwhile: it may have been banned
            // since.
            admit(*found);
            const std::string& id = found->id;
            std::string ticket = ctx_.server->tickets().issue(id);
            stamp(w, id);
            wc.player = id;
            std::string info = combinedInfo(wc, *found, params());
            auto copy = wc.withTitleData ? titleCopy(w) : nullptr;
            // found was read before stamp() ran, so LastLoginTime tells of the login before this
            // one.
            return loginReply(id, ticket, created, found->lastLogin, info, copy.get());
        };
        return json();
    };

    // Registered as a read although a login writes: the handler itself only reads, and the writing
    // is left to thenWrite. No ticket is needed, since this is where a client gets one.
    addRead(wire::call::LoginWithAndroidDeviceID, false, [finish](Call& c, const json& body) {
        std::string device = stringField(body, "AndroidDeviceId", 128);
        // An empty id would be a valid key, and all clients sending one would end up in the same
        // account.
        if (device.empty())
            fail(http::status::bad_request, wire::err::InvalidParams, "empty device id");
        return finish(c, body, LoginKind::Device, device);
    });
    addRead(wire::call::LoginWithIOSDeviceID, false, [finish](Call& c, const json& body) {
        std::string device = stringField(body, "DeviceId", 128);
        if (device.empty())
            fail(http::status::bad_request, wire::err::InvalidParams, "empty device id");
        return finish(c, body, LoginKind::Device, device);
    });
    addRead(wire::call::LoginWithFacebook, false, [this, finish](Call& c, const json& body) {
        std::string token = stringField(body, "AccessToken", 4096);
        // Gives no value if the token does not pass. Only the subject of a token that did pass is
        // used as the key, never an id taken from the body.
        auto claims = identity::verifyToken(ctx_.keys.social, token, "zintu-backend", c.now);
        if (!claims)
            fail(http::status::unauthorized, wire::err::InvalidFacebookToken,
                 "invalid access token");
        return finish(c, body, LoginKind::Social, (*claims)["sub"].get<std::string>());
    });
    addRead(wire::call::LoginWithApple, false, [this, finish](Call& c, const json& body) {
        std::string token = stringField(body, "IdentityToken", 4096);
        auto claims = identity::verifyToken(ctx_.keys.apple, token, "zintu-backend", c.now);
        if (!claims)
            fail(http::status::unauthorized, wire::err::InvalidAppleToken,
                 "invalid identity token");
        return finish(c, body, LoginKind::Apple, (*claims)["sub"].get<std::string>());
    });

    // A write from the start, so that the two ownership checks and the update share one
    // transaction and two players cannot both claim the same social account.
    add(wire::call::LinkFacebookAccount, true, [this](Call& c, const json& body) {
        std::string token = stringField(body, "AccessToken", 4096);
        auto claims = identity::verifyToken(ctx_.keys.social, token, "zintu-backend", c.now);
        if (!claims)
            fail(http::status::unauthorized, wire::err::InvalidFacebookToken,
                 "invalid access token");
        std::string social = (*claims)["sub"];
        auto owner = c.db.query("SELECT id FROM accounts WHERE social_id = ?1", social);
        if (owner.step()) {
            // Linking the same social account again is a success without any change, so a client
            // may repeat the call.
            if (owner.text(0) == c.player) return json::object();
            fail(http::status::bad_request, wire::err::LinkedAccountAlreadyClaimed,
                 "this social account belongs to another player");
        }
        auto mine = c.db.query("SELECT social_id FROM accounts WHERE id = ?1", c.player);
        if (!mine.step()) fail(http::status::bad_request, wire::err::AccountNotFound);
        // An account that already has another social id keeps it; the link is not replaced.
        if (!mine.isNull(0))
            fail(http::status::bad_request, wire::err::AccountAlreadyLinked,
                 "this account is linked to another social account");
        c.db.query("UPDATE accounts SET social_id = ?2 WHERE id = ?1", c.player, social).run();
        return json::object();
    });
}

// ---------------------------------------------------------------------------------------------
// Currency, statistics, user and title data, e-mail, events, display names, push registration

void Backend::addAccountCalls() {
    // Shared by adding and subtracting. Refusing zero and negative amounts means that adding
    // cannot take coins away, and the upper bound means that the negated amount still fits;
    // 2147483647 is the largest one accepted.
    auto amountOf = [](const json& body) {
        std::string code = stringField(body, "VirtualCurrency", 16);
        if (code != wire::kCurrency)
            fail(http::status::bad_request, wire::err::CurrencyNotFound, "unknown currency");
        std::int64_t amount = intField(body, "Amount");
        if (amount <= 0 || amount > std::numeric_limits<std::int32_t>::max())
            fail(http::status::bad_request, wire::err::InvalidParams,
                 "Amount must be a positive 32-bit integer");
        return amount;
    };
    // BalanceChange is what was really booked: adding 100 to a balance of 2147483640 stops at
    // 2147483647 and reports 7.
    add(wire::call::AddUserVirtualCurrency, true, [amountOf](Call& c, const json& body) {
        std::int64_t amount = amountOf(body);
        std::int64_t before = store::balance(c.db, c.player);
        std::int64_t after = store::changeBalance(c.db, c.player, amount);
        return json{{"PlayFabId", c.player},
                    {"VirtualCurrency", wire::kCurrency},
                    {"BalanceChange", after - before},
                    {"Balance", after}};
    });
    add(wire::call::SubtractUserVirtualCurrency, true, [amountOf](Call& c, const json& body) {
        std::int64_t amount = amountOf(body);
        std::int64_t before = store::balance(c.db, c.player);
        // Compared in the same transaction that takes the coins, so two calls cannot spend the
        // same ones. With 50 coins, a request for 80 is refused whole rather than taking the 50.
        if (before < amount)
            fail(http::status::bad_request, wire::err::InsufficientFunds, "not enough coins");
        std::int64_t after = store::changeBalance(c.db, c.player, -amount);
        return json{{"PlayFabId", c.player},
                    {"VirtualCurrency", wire::kCurrency},
                    {"BalanceChange", after - before},
                    {"Balance", after}};
    });
    addRead(wire::call::GetUserVirtualCurrency, true, [](Call& c, const json&) {
        return json{
            {"VirtualCurrency", {{std::string(wire::kCurrency), store::balance(c.db, c.player)}}}};
    });

    add(wire::call::UpdatePlayerStatistics, true, [](Call& c, const json& body) {
        const auto& list = field(body, "Statistics", json::value_t::array);
        if (list.size() > 25) fail(http::status::bad_request, wire::err::InvalidParams, "too many");
        // Worked out once, so all entries of the request fall into the same week even around its
        // turn.
        std::int64_t week = weekOf(c.now);
        for (const auto& st : list) {
            if (!st.is_object())
                fail(http::status::bad_request, wire::err::InvalidParams, "bad entry");
            std::string name = stringField(st, "StatisticName", 64);
            if (name.empty())
                fail(http::status::bad_request, wire::err::InvalidParams, "empty name");
            std::int64_t value = intField(st, "Value");
            if (name == wire::kStatWeekly) {
                // The weekly gain adds up the sent changes and restarts each week.
                auto s =
                    c.db.query("SELECT value, week FROM stats WHERE account_id = ?1 AND name = ?2",
                               c.player, name);
                // With 30 stored for this week, a sent 5 gives 35; with 30 stored for an earlier
                // week it gives 5. The columns are read only after step() has found a row.
                std::int64_t current = s.step() && s.i64(1) == week ? s.i64(0) : 0;
                // The sent value is held to 32 bits before adding, so the 64-bit sum cannot
                // overflow; the sum is held again when it is stored.
                value = current + clampInt32(value);
            }
            // Other statistics are replaced by the sent value. The week is stored for all of them
            // but looked at only for the weekly one.
            c.db.query(
                    "INSERT INTO stats(account_id, name, value, week) VALUES (?1, ?2, ?3, ?4) "
                    "ON CONFLICT(account_id, name) DO UPDATE SET value = excluded.value, "
                    "week = excluded.week",
                    c.player, name, static_cast<std::int64_t>(clampInt32(value)), week)
                .run();
        }
        return json::object();
    });
    addRead(wire::call::GetPlayerStatistics, true, [](Call& c, const json&) {
        json list = json::array();
        auto s = c.db.query("SELECT name FROM stats WHERE account_id = ?1 ORDER BY name", c.player);
        std::vector<std::string> names;
        while (s.step()) names.push_back(s.text(0));
        // The values come through statistic(), so a weekly gain of an earlier week drops out of
        // the list here as well.
        for (auto& n : names)
            if (auto v = store::statistic(c.db, c.player, n, c.now))
                list.push_back({{"StatisticName", n}, {"Value", *v}, {"Version", 0}});
        return json{{"Statistics", list}};
    });

    add(wire::call::UpdateUserData, true, [](Call& c, const json& body) {
        // A named object because data below is a reference and needs something that lives until
        // the end of the handler.
        const json empty = json::object();
        const json& data =
            body.contains("Data") ? field(body, "Data", json::value_t::object) : empty;
        if (data.size() > 20)
            fail(http::status::bad_request, wire::err::InvalidParams, "too many keys");
        // All entries are checked before the first one is written, so a bad key or value refuses
        // the whole call.
        for (auto& [key, value] : data.items()) {
            if (key.empty() || key.size() > 64)
                fail(http::status::bad_request, wire::err::InvalidParams, "bad key");
            if (!value.is_string() && !value.is_null())
                fail(http::status::bad_request, wire::err::InvalidParams, "values are texts");
            if (value.is_string() && value.get_ref<const std::string&>().size() > 10000)
                fail(http::status::bad_request, wire::err::InvalidParams, "value too long");
        }
        std::vector<std::string> removals;
        if (body.contains("KeysToRemove")) {
            for (const auto& k : field(body, "KeysToRemove", json::value_t::array)) {
                if (!k.is_string())
                    fail(http::status::bad_request, wire::err::InvalidParams, "bad key");
                removals.push_back(k.get<std::string>());
            }
        }
        // Writes one key, or deletes it when the value is null. Deletions asked for through
        // KeysToRemove take the same way, so the rule for the photo ban covers them too.
        auto apply = [&](const std::string& key, const json& value) {
            // The operator's photo ban (1) is never lifted or set by a client write.
            if (key == "IS_FBOOK_PHOTO_BAN") {
                // Both returns are silent: the other keys are still applied and the client gets a
                // normal reply.
                if (store::userData(c.db, c.player, key) == std::optional<std::string>("1")) return;
                if (value.is_string() && value.get<std::string>() == "1") return;
            }
            if (value.is_null())
                c.db.query("DELETE FROM user_data WHERE account_id = ?1 AND key = ?2", c.player,
                           key)
                    .run();
            else
                c.db.query(
                        "INSERT INTO user_data(account_id, key, value, updated) "
                        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(account_id, key) DO UPDATE SET "
                        "value = excluded.value, updated = excluded.updated",
                        c.player, key, value.get<std::string>(), c.now)
                    .run();
        };
        // Values first and removals after, so a key named in both ends up removed.
        for (auto& [key, value] : data.items()) apply(key, value);
        for (auto& key : removals) apply(key, nullptr);
        return json{{"DataVersion", 0}};
    });
    addRead(wire::call::GetUserData, true, [](Call& c, const json& body) {
        json out = json::object();
        auto s =
            c.db.query("SELECT key, value, updated FROM user_data WHERE account_id = ?1", c.player);
        std::vector<std::string> keys;
        // Without Keys, or with an empty list, everything is returned. Entries that are not texts
        // are skipped.
        if (body.contains("Keys"))
            for (const auto& k : field(body, "Keys", json::value_t::array))
                if (k.is_string()) keys.push_back(k);
        while (s.step()) {
            std::string k = s.text(0);
            if (!keys.empty() && std::find(keys.begin(), keys.end(), k) == keys.end()) continue;
            out[k] = {{"Value", s.text(1)}, {"LastUpdated", isoTime(s.i64(2))}};
        }
        return json{{"Data", out}};
    });
    // Needs no ticket. It reads the table on its own reader, so it does not touch the shared copy
    // the logins use.
    addRead(wire::call::GetTitleData, false, [](Call& c, const json& body) {
        json out = json::object();
        std::vector<std::string> keys;
        if (body.contains("Keys"))
            for (const auto& k : field(body, "Keys", json::value_t::array))
                if (k.is_string()) keys.push_back(k);
        auto s = c.db.query("SELECT key, value FROM title_data");
        while (s.step()) {
            std::string k = s.text(0);
            if (!keys.empty() && std::find(keys.begin(), keys.end(), k) == keys.end()) continue;
            out[k] = s.text(1);
        }
        return json{{"Data", out}};
    });

    add(wire::call::AddOrUpdateContactEmail, true, [](Call& c, const json& body) {
        std::string email = stringField(body, "EmailAddress", 254);
        // Only a rough shape test: something must stand on both sides of the first @, with no
        // spaces or angle brackets. a@b passes, while @b and a@ do not.
        auto at = email.find('@');
        if (at == std::string::npos || at == 0 || at + 1 >= email.size() ||
            email.find_first_of(" \t\r\n<>") != std::string::npos)
            fail(http::status::bad_request, wire::err::InvalidParams, "not an e-mail address");
        c.db.query("UPDATE accounts SET email = ?2 WHERE id = ?1", c.player, email).run();
        return json::object();
    });

    add(wire::call::WritePlayerEvent, true, [](Call& c, const json& body) {
        // Both budgets are charged before the event is looked at, so malformed events use them up
        // as well. The one per address also holds for several accounts behind it.
        limit(c.ctx.limits.eventsPerAccount, c.player, c.now, "events");
        limit(c.ctx.limits.eventsPerAddress, c.address, c.now, "events");
        std::string name = stringField(body, "EventName", 64);
        if (name.empty() ||
            name.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                std::string::npos)
            fail(http::status::bad_request, wire::err::InvalidParams, "bad event name");
        json b =
            body.contains("Body") ? field(body, "Body", json::value_t::object) : json::object();
        c.db.query("INSERT INTO events(account_id, name, body, at) VALUES (?1, ?2, ?3, ?4)",
                   c.player, name, b.dump(), c.now)
            .run();
        // The id of the row inserted just above on this same connection; no other write can come
        // between the two.
        return json{{"EventId", std::to_string(c.db.lastInsertId())}};
    });

    add(wire::call::UpdateUserTitleDisplayName, true, [](Call& c, const json& body) {
        std::string name = stringField(body, "DisplayName", 200);
        // Length in characters, not bytes: Turkish names are mostly two-byte UTF-8.
        std::size_t chars = 0;
        // Bytes of the form 10xxxxxx continue a character and are not counted: Şule has 5 bytes
        // but counts as 4 characters.
        for (unsigned char ch : name)
            if ((ch & 0xC0) != 0x80) ++chars;
        if (chars < 3 || chars > 25 || !isShowableName(name))
            fail(http::status::bad_request, wire::err::InvalidDisplayName,
                 "a display name has 3 to 25 characters");
        c.db.query("UPDATE accounts SET display_name = ?2 WHERE id = ?1", c.player, name).run();
        return json{{"DisplayName", name}};
    });

    add(wire::call::AndroidDevicePushNotificationRegistration, true, [](Call& c, const json& body) {
        std::string token = stringField(body, "DeviceToken", 512);
        if (token.empty()) fail(http::status::bad_request, wire::err::InvalidParams, "empty token");
        bool confirm = optBoolField(body, "SendPushNotificationConfirmation", false);
        auto message = optStringField(body, "ConfirmationMessage", 256);
        // A token belongs to one device. It moves to another account only when that account
        // signed in on the same installation as its holder (a new account on the same phone);
        // anyone else naming it would silently take the holder's pushes.
        std::optional<std::string> previous;
        // The holder's id is copied out, so the statement is finished before the token's row is
        // changed below.
        if (auto h = c.db.query("SELECT account_id FROM push_tokens WHERE token = ?1", token);
            h.step())
            previous = h.text(0);
        if (previous && *previous != c.player) {
            // Joins the installations of both accounts; one shared row is enough. The rows come
            // from the logins, so the caller must have signed in on that installation.
            bool sameInstall =
                c.db.query(
                        "SELECT 1 FROM installs a JOIN installs b ON a.install_id = b.install_id "
                        "WHERE a.account_id = ?1 AND b.account_id = ?2",
                        c.player, *previous)
                    .step();
            if (!sameInstall)
                fail(http::status::conflict, wire::err::PushTokenInUse,
                     "this device token is registered to another account");
        }
        // One row per token: registering again renews its time, and a permitted move changes only
        // the account.
        c.db.query(
                "INSERT INTO push_tokens(token, account_id, at) VALUES (?1, ?2, ?3) "
                "ON CONFLICT(token) DO UPDATE SET account_id = excluded.account_id, "
                "at = excluded.at",
                token, c.player, c.now)
            .run();
        // Sent only after the commit, so a registration that fails brings no confirmation. The
        // lambda copies the token and the message, as c no longer exists by then.
        if (confirm && message) {
            json msg{{"notification", {{"title", "Zintu Online HD"}, {"body", *message}}},
                     {"data", json::object()}};
            Context* ctx = &c.ctx;
            c.afterCommit.push_back([ctx, token, msg] {
                // With no delivery function set in the context, the confirmation is skipped.
                if (ctx->deliverPush) ctx->deliverPush(token, msg);
            });
        }
        return json::object();
    });

    add(wire::call::ReportPlayer, true, [](Call& c, const json& body) {
        // Charged before the checks below, so reports that are refused count too.
        limit(c.ctx.limits.reportsPerAccount, c.player, c.now, "reports");
        limit(c.ctx.limits.reportsPerAddress, c.address, c.now, "reports");
        std::string reportee = stringField(body, "ReporteeId", 32);
        auto comment = optStringField(body, "Comment", 1000);
        // The form of the id is tested first, so a malformed one is refused without asking the
        // store.
        if (!wire::isPlayerId(reportee) || !store::accountExists(c.db, reportee))
            fail(http::status::bad_request, wire::err::AccountNotFound, "no such player");
        if (reportee == c.player)
            fail(http::status::bad_request, wire::err::InvalidParams, "cannot report yourself");
        c.db.query("INSERT INTO reports(reporter, reportee, comment, at) VALUES (?1, ?2, ?3, ?4)",
                   c.player, reportee, comment, c.now)
            .run();
        return json{{"Updated", true}, {"SubmissionsRemaining", 5}};
    });
}

}  // namespace zintu::server
