/*
 * Serves three plain HTTP endpoints, whose handlers share nothing but a pointer to the Context.
 * The remote info is read from disk for each request and replaced by built-in defaults when it is
 * unusable. A support message is checked, rate limited and inserted into the database, and a
 * purchase turns a valid session ticket and a known product into a signed receipt. The support and
 * purchase handlers return at the first failed check, so a refused request is neither stored nor
 * signed.
 */
#include "server/files/Files.h"

#include <fstream>
#include <sstream>

#include "platform/services/backend/wire.h"
#include "server/identity/SignedToken.h"

namespace zintu::server {

using nlohmann::json;
namespace wire = backend::wire;

// Each switch is false and each text is empty, so a server without an info file turns nothing on.
json defaultRemoteInfo() {
    return json{{"FB_API_BLOCKED", false},
                {"FB_LINK", false},
                {"ENABLED", false},
                {"IS_ONLY_ANDROID", false},
                {"IS_ONLY_IOS", false},
                {"TITLE", ""},
                {"TITLE_EN", ""},
                {"TITLE_DE", ""},
                {"TITLE_FR", ""},
                {"DESCRIPTION", ""},
                {"DESCRIPTION_EN", ""},
                {"DESCRIPTION_DE", ""},
                {"DESCRIPTION_FR", ""},
                {"ANDROID_INTERSTIAL_NEW_ROUND_ENABLED", false},
                {"IOS_INTERSTIAL_NEW_ROUND_ENABLED", false},
                {"REWARDED_AFTER_WRONG_MOVE_ENABLED", false},
                {"INTER_Capping", 181},
                {"IS_ADMOST_ACTIVE", false},
                {"IS_ADMOST_ANDROID_IN_APP_TRACKING", false}};
}

void mountFiles(Server& server, Context& ctx) {
    // The handlers run long after this call returns, so they copy the pointer; ctx must live as
    // long as the server can still call them.
    Context* c = &ctx;

    server.registerHttp("/zintu_info.json", [c](const HttpRequest& req) {
        std::string body;
        if (!c->options.dataDir.empty()) {
            // Opened anew for each request, so an edited file is served without a restart.
            std::ifstream in(c->options.dataDir / "zintu_info.json", std::ios::binary);
            if (in) {
                std::stringstream ss;
                ss << in.rdbuf();
                body = ss.str();
            }
        }
        // A missing, empty or half-written file gives the defaults. Valid JSON goes out exactly as
        // it stands: the defaults are not merged in, so a file that leaves out a key sends none.
        if (body.empty() || !json::accept(body)) body = defaultRemoteInfo().dump();
        return jsonReply(req, body);
    });

    server.registerHttp("/app_support.php", [c](const HttpRequest& req) {
        if (req.method() != http::verb::get && req.method() != http::verb::post)
            return errorReply(req, http::status::method_not_allowed, "InvalidRequest");
        std::string from = queryParam(req, "from");
        std::string subject = queryParam(req, "subject");
        std::string body = queryParam(req, "body");
        // These limits count bytes, so text with multi-byte characters reaches them sooner.
        if (from.size() > 254 || subject.size() > 512 || body.size() > 8000)
            return errorReply(req, http::status::bad_request, "InvalidParams", "field too long");
        if (subject.empty() && body.empty())
            return errorReply(req, http::status::bad_request, "InvalidParams", "empty message");
        // Asked after the field checks, so a malformed request does not use up the address's
        // allowance. Without an address there is nothing to count under.
        if (!requestAddress().empty() &&
            !c->limits.supportPerAddress.allow(requestAddress(), c->now()))
            return errorReply(req, http::status::too_many_requests, "TooManyRequests",
                              "too many messages, try again later");
        c->db->transaction([&](Conn& db) {
            db.query("INSERT INTO support(from_addr, subject, body, at) VALUES (?1, ?2, ?3, ?4)",
                     from, subject, body, c->now())
                .run();
        });
        HttpResponse res{http::status::ok, req.version()};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.keep_alive(req.keep_alive());
        res.body() = "OK";
        res.prepare_payload();
        return res;
    });

    server.registerHttp("/store/purchase", [c](const HttpRequest& req) {
        if (req.method() != http::verb::post)
            return errorReply(req, http::status::method_not_allowed, "InvalidRequest");
        auto h = req.find(std::string(wire::kTicketHeader));
        // A missing header and a refused ticket both end as nullopt and get the same reply.
        auto player = h == req.end() ? std::nullopt
                                     : c->server->tickets().verifyTicket(std::string(h->value()));
        if (!player)
            return errorReply(req, http::status::unauthorized,
                              std::string(wire::err::NotAuthenticated));
        // With exceptions turned off, broken JSON gives a discarded value, which the is_object()
        // test below refuses like any other wrong body.
        json body = json::parse(req.body(), nullptr, false);
        if (!body.is_object() || !body.contains("ProductId") || !body["ProductId"].is_string())
            return errorReply(req, http::status::bad_request,
                              std::string(wire::err::InvalidParams));
        std::string product = body["ProductId"];
        bool known = false;
        for (auto p : wire::kProducts) known = known || p == product;
        if (!known)
            return errorReply(req, http::status::bad_request, std::string(wire::err::InvalidParams),
                              "unknown product");
        std::int64_t now = c->now();
        // The same id goes into the signed claims and the reply, so TransactionId can be matched
        // with the receipt.
        std::string rid = randomHex(16, false);
        // "sub" comes from the verified ticket, not from the request body, which ties the receipt
        // to the buyer. It expires after 30 * 86400 = 2592000 seconds.
        std::string receipt = identity::signToken(c->keys.store, json{{"iss", "zintu-store"},
                                                                      {"aud", "zintu-backend"},
                                                                      {"sub", *player},
                                                                      {"product", product},
                                                                      {"rid", rid},
                                                                      {"iat", now},
                                                                      {"exp", now + 30 * 86400}});
        return jsonReply(
            req, json{{"ProductId", product}, {"TransactionId", rid}, {"Receipt", receipt}}.dump());
    });
}

}  // namespace zintu::server
