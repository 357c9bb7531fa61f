#pragma once
// A test double for the backend: BackendClient over a script instead of HTTP. Every call is
// recorded; its reply is the next one scripted for that call name (or an empty success), and
// it is delivered through the given post function, so it arrives later, like the real one.
#include <deque>
#include <map>
#include <variant>

#include "platform/services/backend/BackendClient.h"

namespace zintu::backend {

class ScriptedTransport : public Transport {
  public:
    using Post = std::function<void(std::function<void()>)>;
    struct Sent {
        std::string call;
        nlohmann::json body;
        std::string ticket;
    };

    explicit ScriptedTransport(Post post) : post_(std::move(post)) {}

    // The next reply to `call`: the envelope's "data", or an error.
    void reply(const std::string& call, nlohmann::json data) {
        script_[call].push_back(std::move(data));
    }
    void fail(const std::string& call, Error error) { script_[call].push_back(std::move(error)); }

    const std::vector<Sent>& sent() const { return sent_; }
    std::vector<Sent> sentTo(const std::string& call) const {
        std::vector<Sent> out;
        for (auto& s : sent_)
            if (s.call == call) out.push_back(s);
        return out;
    }
    void clearSent() { sent_.clear(); }

    void send(std::string_view call, nlohmann::json body, const std::string& ticket,
              Result<nlohmann::json> ok, Failure fail) override {
        std::string name(call);
        sent_.push_back({name, body, ticket});
        std::variant<nlohmann::json, Error> next = nlohmann::json::object();
        if (auto it = script_.find(name); it != script_.end() && !it->second.empty()) {
            next = std::move(it->second.front());
            it->second.pop_front();
        }
        post_([next = std::move(next), ok = std::move(ok), fail = std::move(fail)] {
            if (auto* e = std::get_if<Error>(&next)) {
                if (fail) fail(*e);
            } else if (ok) {
                ok(std::get<nlohmann::json>(next));
            }
        });
    }

  private:
    Post post_;
    std::map<std::string, std::deque<std::variant<nlohmann::json, Error>>> script_;
    std::vector<Sent> sent_;
};

}  // namespace zintu::backend
