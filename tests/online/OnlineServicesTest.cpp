// The Online services of an app context: made from the server the app connected to, one set
// per context, and any one of them swapped for a double in one call.
#include <gtest/gtest.h>

#include "app/App.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/ScriptedTransport.h"
#include "support/OnlineHarness.h"

namespace {

using namespace zintu;
namespace online = services::online;
using test::OnlineClients;

std::shared_ptr<backend::ScriptedTransport> scriptFor(engine::AppContext& ctx) {
    engine::Dispatch* d = &ctx.dispatch();
    return std::make_shared<backend::ScriptedTransport>(
        [d](std::function<void()> fn) { d->post(std::move(fn)); });
}

TEST(OnlineServices, ADoubleReplacesOneServiceAndTheOthersStayReal) {
    auto net = OnlineClients::realServer();
    auto& a = net->add("ayse");
    auto script = scriptFor(a.ctx());
    script->fail("LoginWithAndroidDeviceID", {"AccountBanned", "banned", 403});
    net->with(a, [&] { online::InstallBackend(std::make_unique<backend::BackendClient>(script)); });
    EXPECT_FALSE(net->loginAsGuest(a));
    ASSERT_EQ(script->sentTo("LoginWithAndroidDeviceID").size(), 1u);

    // The room service is still the real one: a made-up ticket is refused by the server.
    struct Refusal : services::rooms::RoomListener {
        services::rooms::DisconnectCause cause{};
        void OnConnectFailed(services::rooms::DisconnectCause c) override { cause = c; }
    } refusal;
    net->with(a, [&] {
        online::Rooms().addListener(&refusal);
        online::Rooms().connect({"ZintuHDOnlineServer", "not-a-ticket"});
    });
    ASSERT_TRUE(net->pumpUntil(
        [&] { return refusal.cause == services::rooms::DisconnectCause::InvalidTicket; }));
    net->with(a, [&] { online::Rooms().removeListener(&refusal); });

    // Taking the double out brings back the client of the server.
    net->with(a, [] { online::InstallBackend(nullptr); });
    EXPECT_TRUE(net->loginAsGuest(a));
    EXPECT_EQ(script->sent().size(), 1u);
}

TEST(OnlineServices, ADoubleInstalledBeforeTheServerIsAttachedStays) {
    test::Harness game;
    EXPECT_THROW(online::Backend(), std::logic_error);  // no server and no double
    auto script = scriptFor(game.ctx());
    script->reply("GetTitleData", {{"Data", {{"MIN_ROOM_GOLD", "250"}}}});
    online::InstallBackend(std::make_unique<backend::BackendClient>(script));

    auto net = OnlineClients::realServer();
    game.ctx().settings().set("server.host", "127.0.0.1");
    game.ctx().settings().set("server.port", net->port());
    app::ensureOnlineConnection(game.ctx());
    game.makeCurrent();
    ASSERT_NE(online::Attached(), nullptr);
    EXPECT_EQ(online::Attached()->port, net->port());

    std::string minGold;
    online::Backend().getTitleData([&](const auto& data) { minGold = data.at("MIN_ROOM_GOLD"); },
                                   [](const backend::Error&) {});
    game.advanceFrames(2);
    EXPECT_EQ(minGold, "250");  // the script's, not the server's 100
}

TEST(OnlineServices, PushAndStandInsReachTheServerTheAppConnectedTo) {
    auto net = OnlineClients::realServer();
    auto& a = net->add("ayse");
    ASSERT_TRUE(net->loginAsGuest(a));

    std::string socialUser;
    net->with(a, [&] {
        online::StandIns().socialLogin(
            "Ayse Yilmaz", "ayse-pw", "",
            [&](const backend::SocialLogin& l) { socialUser = l.userId; },
            [](const backend::Error& e) { ADD_FAILURE() << e.name; });
    });
    ASSERT_TRUE(net->pumpUntil([&] { return !socialUser.empty(); }));

    bool registered = false;
    net->with(a, [&] {
        online::Backend().registerAndroidPush(
            "token-ayse", false, "", [&] { registered = true; },
            [](const backend::Error& e) { ADD_FAILURE() << e.name; });
    });
    ASSERT_TRUE(net->pumpUntil([&] { return registered; }));
    std::vector<nlohmann::json> pushes;
    net->with(a, [&] {
        online::Push().open(a.ticket, "token-ayse",
                            [&](const nlohmann::json& m) { pushes.push_back(m); });
    });
    // The channel may still be opening: ask for a confirmation push until one arrives.
    int frames = 0;
    ASSERT_TRUE(net->pumpUntil([&] {
        if (pushes.empty() && frames++ % 50 == 0)
            net->with(a, [] {
                online::Backend().registerAndroidPush("token-ayse", true, "hello", nullptr,
                                                      nullptr);
            });
        return !pushes.empty();
    }));
    EXPECT_EQ(pushes[0]["notification"]["body"], "hello");
    net->with(a, [] { EXPECT_TRUE(online::Push().isOpen()); });
}

}  // namespace
