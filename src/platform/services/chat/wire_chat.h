/*
 * Decides what each chat frame leads to, using a table of connections by id, an index from user to
 * connection ids, and a count per ticket. open() adds a connection without a user; handle()
 * accepts only a hello until the ticket is verified, then passes each send to the target's
 * connections. Asking a peer to close changes none of the tables: the owner must call closed() to
 * take the connection out of them.
 */
#pragma once
// The chat service's rules over the frames of wire.h: a connection speaks once its ticket is
// accepted, and a message reaches every open connection of its target with the verified
// sender, live only. No sockets, locks or clocks: zintu-server's hub and the in-process fake
// both run these rules. Header-only so the server shares it without linking the game.
//
// PeerPtr is anything with ->send(Frame) and ->close(), as for the room rules.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/services/chat/wire.h"
#include "platform/services/rooms/wire_rooms.h"

namespace zintu::services::chat::wire {

using rooms::wire::Frame;
using rooms::wire::Incoming;
using rooms::wire::makeFrame;

inline Incoming readFrame(std::string_view frame) {
    return rooms::wire::readFrame(frame, kMaxFrameBytes);
}

template <class PeerPtr>
class ChatRules {
  public:
    using json = nlohmann::json;
    using Verifier = rooms::wire::Verifier;

    explicit ChatRules(Verifier verify, rooms::wire::Clock now = rooms::wire::steadySeconds)
        : verify_(std::move(verify)), now_(std::move(now)) {}

    bool signedIn(std::uint64_t id) {
        Client* c = clients_.find(id);
        return c && !c->userId.empty();
    }

    // Ends every connection of a user (a banned account): it is told why, then closed.
    void dropUser(const std::string& userId) {
        auto it = byUser_.find(userId);
        if (it == byUser_.end()) return;
        // The loop walks the user's own id set, so a peer's close() must not call closed() before
        // the loop ends.
        for (auto id : it->second) {
            Client& c = clients_.at(id);
            reply(c,
                  json{{"ev", "refused"}, {"code", kAccountBanned}, {"message", "account banned"}});
            c.peer->close();
        }
    }

    std::uint64_t open(PeerPtr peer) { return clients_.open(std::move(peer)); }

    void receive(std::uint64_t id, std::string_view frame) { handle(id, readFrame(frame)); }

    void handle(std::uint64_t id, const Incoming& in) {
        Client* found = clients_.find(id);
        // A frame for an id that is already closed is ignored.
        if (!found) return;
        Client& c = *found;
        const json& j = in.j;
        if (in.tooLarge) return error(c, "", kFrameTooLarge, "frame over 8 KiB");
        const std::string* op = j.is_object() ? stringField(j, "op") : nullptr;
        if (!op) return error(c, "", kMalformed, "not a JSON object with an op");

        if (c.userId.empty()) {
            // An error, unlike a refusal, leaves the connection open, so a proper hello may still
            // follow.
            if (*op != "hello") return error(c, *op, kNotConnected, "hello first");
            const std::string* ticket = stringField(j, "ticket");
            auto refuse = [&](const char* code, const char* msg) {
                reply(c, json{{"ev", "refused"}, {"code", code}, {"message", msg}});
                c.peer->close();
            };
            if (!ticket || ticket->empty()) return refuse(kNoTicket, "no session ticket");
            // Without a verifier nobody can sign in.
            auto user = verify_ ? verify_(*ticket) : std::nullopt;
            if (!user || user->empty()) return refuse(kInvalidTicket, "session ticket refused");
            // This connection is not counted yet, so with a limit of n the nth hello finds n-1
            // held and passes, and the next is refused. Tickets are counted apart from users, and
            // either limit is enough to refuse.
            auto held = byUser_.find(*user);
            auto heldTicket = byTicket_.find(*ticket);
            if ((held != byUser_.end() &&
                 static_cast<int>(held->second.size()) >= rooms::wire::kMaxConnectionsPerAccount) ||
                (heldTicket != byTicket_.end() &&
                 heldTicket->second >= rooms::wire::kMaxConnectionsPerTicket))
                return refuse(kTooManyConnections, "too many connections of this account");
            // User and ticket are set together with both indexes; closed() relies on a non-empty
            // userId to mean that both hold this connection.
            c.userId = *user;
            c.ticket = *ticket;
            byUser_[c.userId].insert(id);
            ++byTicket_[c.ticket];
            return reply(c, json{{"ev", "connected"}, {"userId", c.userId}});
        }
        // A second hello ends here too, and the connection keeps its first user.
        if (*op != "send") return error(c, *op, kUnknownOp, "unknown op");
        const std::string* to = stringField(j, "to");
        const std::string* text = stringField(j, "text");
        // An empty text is allowed, an empty target is not; lengths are in bytes.
        if (!to || to->empty() || to->size() > kMaxUserIdLength || !text)
            return error(c, *op, kMalformed, "send needs a target id and a text");
        if (text->size() > kMaxTextBytes) return error(c, *op, kTextTooLong, "text too long");
        // The target id is charged along with the text: 2000 bytes to a 36-byte id cost 2036, so
        // 16 such messages (32576) fit in the 32768-byte burst and a 17th does not. The charge
        // comes before the lookup, so messages to absent users cost the same.
        if (!c.budget.take(static_cast<double>(text->size() + to->size()), now_ ? now_() : 0,
                           kSendBurstBytes, kSendBytesPerSecond))
            return error(c, *op, kRateLimited, "too many messages, wait a moment");
        auto targets = byUser_.find(*to);
        if (targets == byUser_.end()) return;  // live only: nobody there, nothing kept
        // The sender is the verified user of this connection, whatever the message says.
        auto out = makeFrame(json{{"ev", "message"}, {"from", c.userId}, {"text", *text}}.dump());
        // One frame is built and sent to all the target's connections, the sender's own included
        // when it writes to itself. A peer's send() must not call closed() here, as that would
        // change the set being walked.
        for (auto target : targets->second) clients_.at(target).peer->send(out);
    }

    void closed(std::uint64_t id) {
        Client* c = clients_.find(id);
        if (!c) return;
        // A connection that never signed in is in neither index.
        if (!c->userId.empty()) {
            auto u = byUser_.find(c->userId);
            if (u != byUser_.end()) {
                u->second.erase(id);
                // Empty sets are removed, so finding a user in byUser_ means at least one
                // connection is signed in.
                if (u->second.empty()) byUser_.erase(u);
            }
            // With two connections on one ticket, the first close leaves 1 and the second reaches
            // 0 and removes the entry.
            if (auto t = byTicket_.find(c->ticket); t != byTicket_.end() && --t->second == 0)
                byTicket_.erase(t);
        }
        // Last, because c points into this table.
        clients_.erase(id);
    }

    std::size_t connections(const std::string& userId) const {
        auto it = byUser_.find(userId);
        return it == byUser_.end() ? 0 : it->second.size();
    }

  private:
    struct Client {
        PeerPtr peer;
        std::string userId;  // empty until the ticket was accepted
        std::string ticket;
        rooms::wire::SendBudget budget{kSendBurstBytes, 0};
    };

    // The result points into j and is valid only as long as j is; a missing key and a value of
    // another type both give nullptr.
    static const std::string* stringField(const json& j, const char* key) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return nullptr;
        return it->template get_ptr<const std::string*>();
    }

    static void reply(Client& c, const json& j) { c.peer->send(makeFrame(j.dump())); }

    static void error(Client& c, std::string_view op, std::string_view code, std::string_view msg) {
        reply(c, json{{"ev", "error"}, {"op", op}, {"code", code}, {"message", msg}});
    }

    Verifier verify_;
    rooms::wire::Clock now_;
    rooms::wire::Connections<Client> clients_;
    std::map<std::string, std::set<std::uint64_t>> byUser_;
    std::map<std::string, int> byTicket_;
};

}  // namespace zintu::services::chat::wire
