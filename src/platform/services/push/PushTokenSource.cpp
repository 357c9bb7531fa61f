/*
 * Keeps one random token in secure storage and passes it to subscribers through the dispatch
 * queue. Token returns the stored value or makes one at first need; Subscribe relies on it, and
 * Renew overwrites the stored token and posts the new one to the handlers subscribed so far.
 */
#include "platform/services/push/PushTokenSource.h"

#include <random>

namespace zintu::services::push {

namespace {
constexpr const char* kKey = "push.token";
}

std::string MakePushToken() {
    std::random_device rd;  // the kernel's generator; never the game's seeded one
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t v = rd();
        // The lowest four bits come first: 0x1234abcd is written "dcba4321".
        for (int k = 0; k < 8; ++k) out.push_back(kHex[(v >> (4 * k)) & 0xf]);
    }
    return out;
}

InstallPushToken::InstallPushToken(engine::AppContext& app) : app_(app), post_(QueueOf(app)) {}

std::string InstallPushToken::Token() {
    auto& secure = app_.secure();
    // An empty stored value counts as no token and is replaced.
    if (auto t = secure.get(kKey); t && !t->empty()) return *t;
    std::string fresh = MakePushToken();
    secure.set(kKey, fresh);
    app_.log().addSecret(fresh);
    return fresh;
}

void InstallPushToken::Subscribe(OnToken onToken) {
    if (!onToken) return;
    handlers_.push_back(onToken);
    const std::string token = Token();
    // Token registers only a token it has just made, so one read back from storage is hidden from
    // the log here.
    app_.log().addSecret(token);
    post_([onToken, token] { onToken(token); });
}

void InstallPushToken::Renew() {
    std::string fresh = MakePushToken();
    app_.secure().set(kKey, fresh);
    app_.log().addSecret(fresh);
    for (const auto& h : handlers_) post_([h, fresh] { h(fresh); });
}

namespace {
struct PushSlot {
    std::unique_ptr<PushTokenSource> source;
};
}  // namespace

PushTokenSource& PushTokens() {
    auto& app = engine::ctx();
    auto& slot = app.get<PushSlot>();
    if (!slot.source) slot.source = std::make_unique<InstallPushToken>(app);
    return *slot.source;
}

void InstallPushTokens(std::unique_ptr<PushTokenSource> source) {
    engine::ctx().get<PushSlot>().source = std::move(source);
}

}  // namespace zintu::services::push
