/*
 * Turns request bodies into checked values, offers helpers for time, random hex and names, and
 * prepares the SQLite store behind the backend. The checks end in fail, which throws an ApiError,
 * so callers use a returned value without testing it. On a new database openStore has to run
 * before seedTitleData, because it creates the tables. Signing keys are made once and kept in the
 * meta table, so a restart reads the same ones.
 */
#include "server/backend/Context.h"

#include <openssl/rand.h>

#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/assets/Assets.h"

namespace zintu::server {

using nlohmann::json;

// Once a server object exists, its own port is used in place of the configured one.
std::string Context::baseUrl() const {
    return "http://" + options.host + ":" + std::to_string(server ? server->port() : options.port);
}

// Formats seconds since 1970 as UTC, so 0 gives "1970-01-01T00:00:00Z". That is 20 characters and
// fits the buffer with its end mark.
std::string isoTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // gmtime_r writes into the local tm; plain gmtime shares one static result, which parallel
    // calls would overwrite.
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The size counts random bytes, and the text is twice as long: 32 bytes give 64 digits. If the
// generator fails, it throws instead of returning a predictable text.
std::string randomHex(std::size_t bytes, bool upper) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no randomness");
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned, because a negative char would index before the start of
    // digits. A byte 0xA7 gives 10 and 7, written as "a7".
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Numbers weeks so that week 0 holds 1970-01-01. Monday 1970-01-05 is t = 345600; adding 259200
// gives 604800, exactly one week, so week 1 begins there.
std::int64_t weekOf(std::int64_t t) {
    // 1970-01-01 was a Thursday; shift so weeks start on Monday 00:00 UTC.
    constexpr std::int64_t day = 86400;
    std::int64_t shifted = t + 3 * day;
    // Integer division rounds towards zero, which would put the days before the start into week 0
    // as well. The extra term rounds down instead: shifted = -1 gives -604800 / 604800 = -1.
    return shifted >= 0 ? shifted / (7 * day) : (shifted - 7 * day + 1) / (7 * day);
}

// Values out of range stop at the nearest limit. 3000000000 becomes 2147483647, where a plain cast
// would give a negative number.
std::int32_t clampInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Does not return. An empty message is replaced by the error name, so the error has a text in
// either case.
void fail(http::status status, std::string_view name, std::string message) {
    throw ApiError{status, std::string(name), message.empty() ? std::string(name) : message};
}

void limit(RateLimit& budget, const std::string& key, std::int64_t now, std::string_view what) {
    // An empty key means there is nothing to count against, so the budget is not consulted.
    if (key.empty()) return;
    if (!budget.allow(key, now))
        fail(http::status::too_many_requests, "TooManyRequests",
             "too many " + std::string(what) + ", try again later");
}

namespace {

// Next code point of valid, shortest-form UTF-8, or -1.
long nextCodePoint(std::string_view s, std::size_t& i) {
    // The index must be below s.size() on entry. It moves on only after a full success, so a
    // caller has to stop at -1 or it would read the same byte again.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // The lead byte sets the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte or a lead
    // of 0xF8 and above gives 0 and is refused, as is a sequence cut off by the end of the text.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    // Keeps the payload bits of the lead byte, then adds six from each following byte. C3 A9 gives
    // 3, then 3 * 64 + 0x29 = 0xE9.
    long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The smallest code point allowed for each length, indexed by length. C0 AF decodes to 0x2F,
    // which is below 0x80 and is refused as a longer spelling of a one-byte character. Surrogates
    // and values above 0x10FFFF are refused too.
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return cp;
}

// Both ends of a range are included, and a single code point is written as a range with equal
// ends. The order of the ranges does not matter.
bool inRanges(long cp, std::initializer_list<std::pair<long, long>> ranges) {
    for (auto [lo, hi] : ranges)
        if (cp >= lo && cp <= hi) return true;
    return false;
}

// Controls (C0, DEL, C1), Unicode format characters and the line and paragraph separators.
bool isControlOrFormat(long cp) {
    return inRanges(cp,
                    {{0x00, 0x1F},       {0x7F, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},
                     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},
                     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
                     {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
                     {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
                     {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}});
}

// Spaces and the fillers that draw nothing.
bool isBlank(long cp) {
    return inRanges(cp, {{0x20, 0x20},
                         {0xA0, 0xA0},
                         {0x115F, 0x1160},
                         {0x1680, 0x1680},
                         {0x2000, 0x200A},
                         {0x202F, 0x202F},
                         {0x205F, 0x205F},
                         {0x2800, 0x2800},
                         {0x3000, 0x3000},
                         {0x3164, 0x3164},
                         {0xFFA0, 0xFFA0}});
}

}  // namespace

// The whole text must be valid and free of control and format characters, and at least one
// character must draw something. "a b" passes, while an empty text or spaces alone fail. The
// zero-width joiner counts as a format character, so emoji joined with it are refused.
bool isShowableName(std::string_view utf8) {
    bool visible = false;
    for (std::size_t i = 0; i < utf8.size();) {
        long cp = nextCodePoint(utf8, i);
        if (cp < 0 || isControlOrFormat(cp)) return false;
        if (!isBlank(cp)) visible = true;
    }
    return visible;
}

// Returns a reference into body, so body must outlive its use. A null value is present but has the
// wrong type; the optional readers below test for null first.
const json& field(const json& body, const char* key, json::value_t type) {
    auto it = body.find(key);
    if (it == body.end())
        fail(http::status::bad_request, "InvalidParams", std::string("missing ") + key);
    // The JSON parser stores 5 as unsigned and -5 as signed, so a request for an integer has to
    // accept both kinds.
    bool ok =
        it->type() == type || (type == json::value_t::number_integer && it->is_number_unsigned());
    if (!ok) fail(http::status::bad_request, "InvalidParams", std::string("wrong type of ") + key);
    return *it;
}

std::string stringField(const json& body, const char* key, std::size_t maxLen) {
    const auto& v = field(body, key, json::value_t::string);
    // Holding a reference delays the copy until the length, counted in bytes, has been checked.
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > maxLen)
        fail(http::status::bad_request, "InvalidParams", std::string(key) + " too long");
    return s;
}

// Absent and null both give no value. A field that is present with another type, or too long, is
// still an error and does not count as absent.
std::optional<std::string> optStringField(const json& body, const char* key, std::size_t maxLen) {
    if (!body.contains(key) || body[key].is_null()) return std::nullopt;
    return stringField(body, key, maxLen);
}

std::int64_t intField(const json& body, const char* key) {
    const auto& v = field(body, key, json::value_t::number_integer);
    // An unsigned value above 9223372036854775807 does not fit the result and would turn negative
    // in the conversion, so it is refused first.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail(http::status::bad_request, "InvalidParams", std::string(key) + " out of range");
    return v.get<std::int64_t>();
}

// The fallback covers only absent and null; a number or a text such as "true" fails as a wrong
// type.
bool optBoolField(const json& body, const char* key, bool fallback) {
    if (!body.contains(key) || body[key].is_null()) return fallback;
    return field(body, key, json::value_t::boolean).get<bool>();
}

namespace {
// Runs at each start, so every statement must tolerate existing tables. Changing a column here has
// no effect on a database that already has the table. Some keys carry rules the handlers depend
// on: friends, receipts and legacy_transfers use INSERT OR IGNORE and read a repeat from the
// unchanged row count.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, created INTEGER NOT NULL, last_login INTEGER,
  display_name TEXT, email TEXT, banned INTEGER NOT NULL DEFAULT 0,
  social_id TEXT UNIQUE, apple_sub TEXT UNIQUE);
CREATE INDEX IF NOT EXISTS accounts_banned ON accounts(id) WHERE banned != 0;
CREATE TABLE IF NOT EXISTS devices (
  device_id TEXT NOT NULL, kind TEXT NOT NULL, account_id TEXT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY (kind, device_id));
CREATE TABLE IF NOT EXISTS installs (
  account_id TEXT NOT NULL REFERENCES accounts(id), install_id TEXT NOT NULL,
  PRIMARY KEY (account_id, install_id));
CREATE INDEX IF NOT EXISTS installs_by_id ON installs(install_id);
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, issued INTEGER NOT NULL,
  expires INTEGER NOT NULL, kind TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS currency (
  account_id TEXT NOT NULL REFERENCES accounts(id), code TEXT NOT NULL,
  balance INTEGER NOT NULL, PRIMARY KEY (account_id, code));
CREATE TABLE IF NOT EXISTS stats (
  account_id TEXT NOT NULL REFERENCES accounts(id), name TEXT NOT NULL,
  value INTEGER NOT NULL, week INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (account_id, name));
CREATE INDEX IF NOT EXISTS stats_board ON stats(name, value DESC);
CREATE INDEX IF NOT EXISTS stats_weekly_board ON stats(name, week, value DESC, account_id);
CREATE TABLE IF NOT EXISTS user_data (
  account_id TEXT NOT NULL REFERENCES accounts(id), key TEXT NOT NULL, value TEXT NOT NULL,
  updated INTEGER NOT NULL, PRIMARY KEY (account_id, key));
CREATE TABLE IF NOT EXISTS title_data (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS friends (
  account_id TEXT NOT NULL REFERENCES accounts(id), friend_id TEXT NOT NULL REFERENCES accounts(id),
  tags TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL, PRIMARY KEY (account_id, friend_id));
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY, account_id TEXT NOT NULL, name TEXT NOT NULL, body TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY, reporter TEXT NOT NULL, reportee TEXT NOT NULL, comment TEXT,
  at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS push_tokens (
  token TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id), at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS push_log (
  id INTEGER PRIMARY KEY, sender TEXT NOT NULL, target TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS support (
  id INTEGER PRIMARY KEY, from_addr TEXT, subject TEXT, body TEXT, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS receipts (
  receipt_id TEXT PRIMARY KEY, account_id TEXT NOT NULL, product TEXT NOT NULL,
  coins INTEGER NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS legacy_transfers (
  legacy_id TEXT PRIMARY KEY, claimed_by TEXT NOT NULL, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS social_users (
  id TEXT PRIMARY KEY, login_name TEXT UNIQUE NOT NULL, first_name TEXT NOT NULL,
  last_name TEXT NOT NULL, email TEXT NOT NULL);
)SQL";

// Returns the stored key, or makes one on first use and stores it. If the row is lost, a new key
// is made, and tokens signed with the old one no longer verify.
std::string loadKey(Conn& db, const char* name) {
    auto s = db.query("SELECT value FROM meta WHERE key = ?1", name);
    if (s.step()) return s.text(0);
    std::string key = randomHex(32, false);
    db.query("INSERT INTO meta(key, value) VALUES (?1, ?2)", name, key).run();
    return key;
}
}  // namespace

Keys openStore(Db& db) {
    // The tables are created in a transaction of their own, before loadKey reads from meta.
    db.transaction([](Conn& d) { d.exec(kSchema); });
    // All keys are read or created in one transaction, so a failure part of the way through does
    // not leave only some of them stored.
    return db.transaction([](Conn& d) {
        Keys k;
        k.tickets = loadKey(d, "key.tickets");
        k.social = loadKey(d, "key.social");
        k.apple = loadKey(d, "key.apple");
        k.store = loadKey(d, "key.store");
        return k;
    });
}

// A given file is an order to overwrite, while the embedded data only fills gaps. For that reason
// an unreadable file throws, but absent embedded data is simply skipped.
void seedTitleData(Db& db, const std::filesystem::path& file) {
    std::string text;
    bool replace = !file.empty();
    if (replace) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read title data " + file.string());
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    } else {
        auto embedded = assets::find("title-data.json");
        if (!embedded) return;
        text = std::string(*embedded);
    }
    // Broken JSON gives a value that is not an object, so one test covers both cases, and it
    // throws before the database is touched.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) throw std::runtime_error("title data is not a JSON object");
    // One transaction covers all entries, so readers do not see a half-loaded set. Keys missing
    // from the file keep their old rows.
    db.transaction([&](Conn& d) {
        for (auto& [key, value] : j.items()) {
            // Title data values are texts; records and lists are kept as their JSON text.
            std::string v = value.is_string() ? value.get<std::string>() : value.dump();
            // With INSERT OR IGNORE, values changed in the database survive a restart on the
            // embedded data. Texts are stored without JSON quotes, so both 5 and "5" end up as 5,
            // which titleInt can read.
            if (replace)
                d.query(
                     "INSERT INTO title_data(key, value) VALUES (?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     key, v)
                    .run();
            else
                d.query("INSERT OR IGNORE INTO title_data(key, value) VALUES (?1, ?2)", key, v)
                    .run();
        }
    });
}

}  // namespace zintu::server
