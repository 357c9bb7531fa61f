/*
 * Issues signed tokens for two sign-in routes and answers the profile and picture requests that
 * belong to the social one. A social login finds or creates the user's rows in social_users and
 * social_passwords and signs a token with the user id as its subject; /graph/me verifies that
 * token and reads the user row back by the same id. The Apple route and the pictures store
 * nothing: the subject and the image are derived from the input each time. Inside the two sign-in
 * routes a failed check is thrown and guarded() turns it into a reply, while the graph routes
 * build their error replies directly.
 */
#include "server/identity/Identity.h"

#include "platform/crypto/Crypto.h"
#include "platform/services/backend/wire.h"
#include "server/identity/SignedToken.h"

namespace zintu::server {

using nlohmann::json;
namespace wire = backend::wire;

namespace {

// Type and code are the same for each failure, so a client can tell them apart only by status and
// message.
HttpResponse graphError(const HttpRequest& req, http::status status, const std::string& message) {
    json j{{"error", {{"message", message}, {"type", "OAuthException"}, {"code", 190}}}};
    return jsonReply(req, j.dump(), status);
}

// Refuses arrays, strings and numbers as well as broken JSON, so callers can look up fields
// without checking the type again.
json parseBody(const HttpRequest& req) {
    json body = json::parse(req.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        fail(http::status::bad_request, wire::err::InvalidRequest, "body is not a JSON object");
    return body;
}

// Trimmed, 1..40 characters, no control characters.
std::string cleanName(const std::string& raw) {
    // Only spaces at the ends are cut; inner ones stay. An all-blank name has no first character
    // to find, becomes empty and fails the length check below.
    auto b = raw.find_first_not_of(' ');
    auto e = raw.find_last_not_of(' ');
    std::string name = b == std::string::npos ? std::string() : raw.substr(b, e - b + 1);
    std::size_t chars = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            fail(http::status::bad_request, wire::err::InvalidParams, "bad name");
        // Counts UTF-8 characters by skipping continuation bytes. In "Zoë" the last letter is C3
        // AB, and AB & C0 is 80, so four bytes count as three characters.
        if ((c & 0xC0) != 0x80) ++chars;
    }
    if (chars < 1 || chars > 40)
        fail(http::status::bad_request, wire::err::InvalidParams, "bad name");
    return name;
}

// Passwords of the social stand-in: PBKDF2 with a random salt per name, compared in constant time.
constexpr int kPasswordRounds = 100000;
// The primary key allows one password per user, which storePassword relies on to replace a row
// instead of adding one.
constexpr const char* kPasswordTable =
    "CREATE TABLE IF NOT EXISTS social_passwords (id TEXT PRIMARY KEY, salt TEXT NOT NULL, "
    "hash TEXT NOT NULL)";

// The salt is used as the bytes of its hex text, not decoded. The 32 derived bytes become 64 hex
// characters. Changing the rounds, the length or the use of the salt would make the stored hashes
// stop matching.
std::string passwordHash(const std::string& password, const std::string& saltHex) {
    return crypto::toHex(crypto::pbkdf2HmacSha1(crypto::toBytes(password), crypto::toBytes(saltHex),
                                                kPasswordRounds, 32));
}

bool passwordMatches(const std::string& password, const std::string& saltHex,
                     const std::string& hashHex) {
    const std::string h = passwordHash(password, saltHex);
    if (h.size() != hashHex.size()) return false;
    // Gathers the differing bits of all characters instead of stopping at the first mismatch, so
    // the time taken does not tell how much of the hash was right.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        diff |= static_cast<unsigned char>(h[i] ^ hashHex[i]);
    return diff == 0;
}

// Overwrites an existing password without asking, so the caller must first make sure, in the same
// transaction, that the name has none.
void storePassword(Conn& db, const std::string& id, const std::string& salt,
                   const std::string& hash) {
    db.query("INSERT OR REPLACE INTO social_passwords(id, salt, hash) VALUES (?1, ?2, ?3)", id,
             salt, hash)
        .run();
}

// An empty id means an unknown name, an id with an empty salt a user without a password, and a
// filled salt a user who must give the right one.
struct StoredLogin {
    std::string id, salt, hash;  // empty salt: the name has no password yet
};

// A login calls this twice, first in a read and then in the write transaction, and compares the
// two salts to notice a change in between.
StoredLogin storedLogin(Conn& db, const std::string& name) {
    StoredLogin out;
    if (auto s = db.query("SELECT id FROM social_users WHERE login_name = ?1", name); s.step())
        out.id = s.text(0);
    if (!out.id.empty()) {
        if (auto p = db.query("SELECT salt, hash FROM social_passwords WHERE id = ?1", out.id);
            p.step()) {
            out.salt = p.text(0);
            out.hash = p.text(1);
        }
    }
    return out;
}

// Catches ApiError alone; other exceptions pass through to the caller of the handler.
template <class F>
HttpResponse guarded(const HttpRequest& req, F&& f) {
    try {
        return f();
    } catch (const ApiError& e) {
        return errorReply(req, e.status, e.name, e.message);
    }
}

}  // namespace

// Writes the file by hand: 54 header bytes, then 128 rows of 384 bytes, which makes 54 + 49152 =
// 49206 bytes. Nothing but the id goes in, so the same id gives the same bytes.
std::string profilePicture(const std::string& socialId) {
    auto h = crypto::sha256(socialId);
    const int w = 128, hgt = 128;
    const std::uint32_t rowBytes = w * 3;  // 384, already a multiple of 4
    const std::uint32_t pixels = rowBytes * hgt;
    // Filled with zeros, so the header fields not set below, such as the compression, read as 0,
    // which means uncompressed.
    std::string out(54 + pixels, '\0');
    // BMP numbers are little-endian; shifting the bytes out one by one gives that order on any
    // machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<char>(v & 0xff);
        out[at + 1] = static_cast<char>(v >> 8);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + pixels);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height means the rows are stored bottom up, so y = 0 in the loop below is the
    // lowest row of the picture.
    put32(22, hgt);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    // Background and figure colours from the id's hash; a 5x5 mirrored pattern.
    unsigned char bg[3] = {static_cast<unsigned char>(200 + h[0] % 56),
                           static_cast<unsigned char>(200 + h[1] % 56),
                           static_cast<unsigned char>(200 + h[2] % 56)};
    // Figure channels lie in 0..159 and background channels in 200..255, so the figure is darker
    // by at least 41 in each channel and stays visible.
    unsigned char fg[3] = {static_cast<unsigned char>(h[3] % 160),
                           static_cast<unsigned char>(h[4] % 160),
                           static_cast<unsigned char>(h[5] % 160)};
    for (int y = 0; y < hgt; ++y) {
        for (int x = 0; x < w; ++x) {
            // Five cells of 20 pixels between margins of 14 fill the width: 14 + 100 + 14 = 128.
            // The margin needs its own test because division rounds toward zero: x = 5 gives -9 /
            // 20 = 0, which would pass for the first cell.
            int cx = (x - 14) / 20, cy = (y - 14) / 20;
            bool inside = x >= 14 && y >= 14 && cx < 5 && cy < 5;
            // Folds columns 3 and 4 onto 1 and 0 for the mirror image: x = 100 gives cx = 4 and
            // col = 0. Row cy takes its three bits from hash byte 6 + cy, past the bytes used for
            // the colours.
            int col = cx < 3 ? cx : 4 - cx;
            bool on = inside && (h[6 + cy] >> col) & 1;
            const unsigned char* c = on ? fg : bg;
            std::size_t at = 54 + static_cast<std::size_t>(y) * rowBytes + x * 3;
            // BMP stores a pixel as blue, green, red, so the channels go out in reverse.
            out[at] = static_cast<char>(c[2]);
            out[at + 1] = static_cast<char>(c[1]);
            out[at + 2] = static_cast<char>(c[0]);
        }
    }
    return out;
}

void mountIdentity(Server& server, Context& ctx) {
    Context* c = &ctx;
    // Done before the routes are registered, so no login can meet a missing table. On later starts
    // the statement changes nothing.
    c->db->transaction([](Conn& db) { db.query(kPasswordTable).run(); });

    server.registerHttp("/social/login", [c](const HttpRequest& req) {
        return guarded(req, [&] {
            if (req.method() != http::verb::post)
                fail(http::status::method_not_allowed, wire::err::InvalidRequest, "use POST");
            json body = parseBody(req);
            std::string name = cleanName(stringField(body, "name", 200));
            const std::string password = stringField(body, "password", 128);
            if (password.empty())
                fail(http::status::bad_request, wire::err::InvalidParams, "password required");
            // Stored only when this login creates the user; a later login does not update it.
            auto email = optStringField(body, "email", 254);
            // The first login with a name registers it with its password; later ones must
            // give the same password. Names from before passwords take the first one given.
            // The slow hash is worked out away from the store's writer.
            auto wrong = [] {
                fail(http::status::unauthorized, wire::err::InvalidCredentials,
                     "wrong name or password");
            };
            // This look can be outdated by the time the transaction runs. It turns away a wrong
            // password early and tells whether a new hash is needed, but what gets written is
            // decided by the second look.
            const StoredLogin known = c->db->read([&](Conn& db) { return storedLogin(db, name); });
            if (!known.salt.empty() && !passwordMatches(password, known.salt, known.hash)) wrong();
            // Salt and hash stay empty when the name already has a password, which saves a second
            // slow hash.
            const std::string salt = known.salt.empty() ? randomHex(16, false) : std::string();
            const std::string hash = salt.empty() ? std::string() : passwordHash(password, salt);
            std::string id = c->db->transaction([&](Conn& db) {
                const StoredLogin now = storedLogin(db, name);
                // An equal salt means the password was already compared with this row. If two
                // first logins for one name overlap, the later one finds a salt here while
                // known.salt is empty, and must match the password the earlier one stored.
                if (!now.salt.empty()) {
                    // Checked above, or registered meanwhile by another login (rare).
                    if (now.salt != known.salt && !passwordMatches(password, now.salt, now.hash))
                        wrong();
                    return now.id;
                }
                // A password row never goes away, so salt is set here; keep the store whole
                // even if it did.
                const std::string useSalt = salt.empty() ? randomHex(16, false) : salt;
                const std::string useHash = salt.empty() ? passwordHash(password, useSalt) : hash;
                if (!now.id.empty()) {
                    storePassword(db, now.id, useSalt, useHash);
                    return now.id;
                }
                std::string fresh;
                do {
                    // Reads the hex digits as one number and appends it in decimal, so the id has
                    // digits only: ff would give 255 and the id 10255. A taken id is drawn again,
                    // and the insert below belongs to the same transaction as this test.
                    auto r = randomHex(6, false);
                    fresh = "10" + std::to_string(std::stoull(r, nullptr, 16));
                } while (db.query("SELECT 1 FROM social_users WHERE id = ?1", fresh).step());
                // Splits at the first space: "Ada Maria Berg" gives "Ada" and "Maria Berg". The
                // name is already trimmed, so the first part cannot be empty.
                auto sp = name.find(' ');
                std::string first = sp == std::string::npos ? name : name.substr(0, sp);
                std::string last = sp == std::string::npos ? std::string() : name.substr(sp + 1);
                db.query(
                      "INSERT INTO social_users(id, login_name, first_name, last_name, email) "
                      "VALUES (?1, ?2, ?3, ?4, ?5)",
                      fresh, name, first, last, email.value_or(""))
                    .run();
                storePassword(db, fresh, useSalt, useHash);
                return fresh;
            });
            std::int64_t now = c->now();
            // "exp" and the reply's expires_in use the same constant, 5184000 seconds, so the
            // client and verifyToken agree on when the token ends.
            std::string token =
                identity::signToken(c->keys.social, json{{"iss", "zintu-social"},
                                                         {"aud", "zintu-backend"},
                                                         {"sub", id},
                                                         {"iat", now},
                                                         {"exp", now + kSocialTokenSeconds}});
            json reply{{"access_token", token},
                       {"user_id", id},
                       {"token_type", "bearer"},
                       {"expires_in", kSocialTokenSeconds}};
            return jsonReply(req, reply.dump());
        });
    });

    server.registerHttpPrefix("/graph/", [c](const HttpRequest& req) {
        std::string path = targetPath(req);
        // Cuts off "/graph/", 7 characters, which the route's prefix guarantees.
        std::string rest = path.substr(7);
        if (rest == "me") {
            // A token in the query wins over the Authorization header. If both are missing it
            // stays empty, and verifyToken refuses it for having no dots.
            std::string token = queryParam(req, "access_token");
            if (token.empty()) {
                auto h = req.find(http::field::authorization);
                if (h != req.end() && h->value().starts_with("Bearer "))
                    token = std::string(h->value().substr(7));
            }
            auto claims = identity::verifyToken(c->keys.social, token, "zintu-backend", c->now());
            if (!claims)
                return graphError(req, http::status::bad_request, "Invalid OAuth access token.");
            // verifyToken has already made sure that "sub" is a string, so this conversion cannot
            // throw.
            std::string id = (*claims)["sub"];
            json me{{"id", id}};
            // A good signature does not prove that the user is in this database, so a missing row
            // is reported separately.
            bool found = c->db->read([&](Conn& db) {
                auto s = db.query(
                    "SELECT first_name, last_name, email FROM social_users WHERE id = ?1", id);
                if (!s.step()) return false;
                std::string fields = queryParam(req, "fields");
                if (fields.empty()) fields = "name";
                // The commas on both sides make only whole entries match: ",name," is not found in
                // ",first_name,".
                auto want = [&](const char* f) {
                    std::string list = "," + fields + ",";
                    return list.find(std::string(",") + f + ",") != std::string::npos;
                };
                if (want("first_name")) me["first_name"] = s.text(0);
                if (want("last_name")) me["last_name"] = s.text(1);
                if (want("name"))
                    me["name"] = s.text(1).empty() ? s.text(0) : s.text(0) + " " + s.text(1);
                if (want("email") && !s.text(2).empty()) me["email"] = s.text(2);
                return true;
            });
            if (!found) return graphError(req, http::status::bad_request, "Unknown user.");
            return jsonReply(req, me.dump());
        }
        auto slash = rest.find('/');
        // Compares everything from the first slash on, so "10255/picture/x" does not match.
        if (slash != std::string::npos && rest.substr(slash) == "/picture") {
            std::string id = rest.substr(0, slash);
            if (!wire::isSocialId(id))
                return graphError(req, http::status::bad_request, "Invalid user id.");
            std::string url = c->baseUrl() + "/pictures/" + id + ".bmp";
            // The caller wants the address as data instead of a redirect. The sizes must stay
            // equal to those drawn by profilePicture.
            if (queryParam(req, "redirect") == "false" || queryParam(req, "redirect") == "0") {
                json reply{
                    {"data",
                     {{"url", url}, {"width", 128}, {"height", 128}, {"is_silhouette", false}}}};
                return jsonReply(req, reply.dump());
            }
            HttpResponse res{http::status::found, req.version()};
            res.set(http::field::location, url);
            res.keep_alive(req.keep_alive());
            res.prepare_payload();
            return res;
        }
        return graphError(req, http::status::not_found, "Unknown path.");
    });

    server.registerHttpPrefix("/pictures/", [](const HttpRequest& req) {
        std::string name = targetPath(req).substr(10);
        // Needs at least one character before ".bmp"; the size test comes first because size() - 4
        // would wrap around on a shorter name.
        if (name.size() < 5 || name.substr(name.size() - 4) != ".bmp")
            return errorReply(req, http::status::not_found, "NotFound");
        std::string id = name.substr(0, name.size() - 4);
        if (!wire::isSocialId(id)) return errorReply(req, http::status::not_found, "NotFound");
        HttpResponse res{http::status::ok, req.version()};
        res.set(http::field::content_type, "image/bmp");
        res.keep_alive(req.keep_alive());
        // Drawn for each request without asking the database, so a well-formed id that belongs to
        // no user gets a picture too.
        res.body() = profilePicture(id);
        res.prepare_payload();
        return res;
    });

    server.registerHttp("/apple/signin", [c](const HttpRequest& req) {
        return guarded(req, [&] {
            if (req.method() != http::verb::post)
                fail(http::status::method_not_allowed, wire::err::InvalidRequest, "use POST");
            json body = parseBody(req);
            std::string user = stringField(body, "user", 256);
            if (user.empty())
                fail(http::status::bad_request, wire::err::InvalidParams, "empty user");
            // A stable subject per user, not revealing the user text itself.
            auto mac = crypto::hmacSha256(crypto::toBytes(c->keys.apple), crypto::toBytes(user));
            // Keeps 32 of the 64 hex characters, so a subject is 3 + 32 = 35 characters long. It
            // depends on the key: with another key, returning users would appear as new ones.
            std::string sub = "001" + crypto::toHex(mac).substr(0, 32);
            std::int64_t now = c->now();
            std::string token =
                identity::signToken(c->keys.apple, json{{"iss", "zintu-apple"},
                                                        {"aud", "zintu-backend"},
                                                        {"sub", sub},
                                                        {"iat", now},
                                                        {"exp", now + kAppleTokenSeconds}});
            return jsonReply(req, json{{"identityToken", token}, {"user", sub}}.dump());
        });
    });
}

}  // namespace zintu::server
