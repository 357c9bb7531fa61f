// One frame of the online table in the middle of a hand deal, 750 x 1334: the engine's update
// (tweens of the flying cards, the scheduler, the turn ring) and the software draw, on a
// client seated with a second one over the room fakes. Compare with bench_render's busy table.
#include <benchmark/benchmark.h>

#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/render/Offscreen.h"
#include "shared/SceneBuild.h"
#include "support/OnlineHarness.h"

namespace {

using namespace zintu;
namespace online = services::online;
using test::OnlineClients;

render::Graphics& graphics() {
    static render::Graphics g;
    return g;
}

struct Entry : services::rooms::RoomListener {
    void OnJoinedRoom() override { match::SetNewRoom(); }
};

struct MidDeal {
    std::unique_ptr<OnlineClients> net = OnlineClients::fakes();
    OnlineClients::Client& a = net->add("ayse");
    OnlineClients::Client& b = net->add("bora");
    Entry ea, eb;
    bool ok = false;

    match::GameLogicIkiliManager& m(OnlineClients::Client& c) {
        return net->with(c, []() -> match::GameLogicIkiliManager& {
            return match::GameLogicIkiliManager::current();
        });
    }

    MidDeal() {
        for (auto* c : {&a, &b}) {
            if (!net->loginAsGuest(*c)) return;
            net->with(*c, [&] {
                auto& r = account::AccountDataScript::record();
                r.PLAYFAB_ID = c->playerId;
                r.BC_COIN = 5000;
                r.GAME_START_COIN = 100;
                engine::Node* t = c->harness->root().addChild("Table");
                t->stretchToParent();
                build::paint(t, "tableBackground")->raycastTarget = false;
                match::GameLogicIkiliManager::current().bindTable(t);
                online::Rooms().addListener(c == &a ? &ea : &eb);
                online::Rooms().connect({"ZintuHDOnlineServer", c->ticket});
                online::Rooms().setLocalPlayerProperties({{"DisplayName", c->name},
                                                          {"PLAYFAB_ID", c->playerId},
                                                          {"BC_COIN", 5000},
                                                          {"LEVEL", 3},
                                                          {"FACEBOOK_ID", "?"}});
            });
        }
        auto rooms = [&](OnlineClients::Client& c) -> services::rooms::RoomService& {
            return net->with(c, []() -> services::rooms::RoomService& { return online::Rooms(); });
        };
        if (!net->pumpUntil(
                [&] { return rooms(a).connectedAndReady() && rooms(b).connectedAndReady(); }))
            return;
        net->with(a, [&] {
            services::rooms::RoomOptions o;
            o.maxPlayers = 2;
            o.customRoomProperties = {
                {"C0", 100}, {"C2", 0}, {"BLOF_ENABLED", 1}, {"FINISH_NUM", 51}};
            online::Rooms().createRoom("bench", o, {});
        });
        if (!net->pumpUntil([&] { return m(a).common.PlayerSeatNumber == 0; })) return;
        net->with(b, [&] { online::Rooms().joinRoom("bench"); });
        // The master starts as the second player sits; stop a second into the deal.
        if (!net->pumpUntil([&] { return m(a).common.isDeliveringCards; })) return;
        for (int i = 0; i < 60; ++i) a.harness->advanceFrame();
        ok = m(a).common.isDeliveringCards;
    }
};

// Frames a millionth of a second long keep the cards in flight for every iteration.
constexpr double kStill = 1e-6;

void BM_OnlineTableMidDeal(benchmark::State& state) {
    MidDeal deal;
    if (!deal.ok) {
        state.SkipWithError("the deal did not start");
        return;
    }
    const int part = static_cast<int>(state.range(0));  // 0 update, 1 draw, 2 both
    engine::ContextScope use(deal.a.ctx());
    render::Offscreen off(graphics());
    off.draw(deal.a.ctx().scenes().roots());
    for (auto _ : state) {
        if (part != 1) deal.a.harness->advanceFrame(kStill);
        if (part != 0) off.draw(deal.a.ctx().scenes().roots());
    }
    state.counters["inFlight"] = deal.m(deal.a).common.isDeliveringCards;
    state.counters["images"] = off.renderer().stats().images;
    state.counters["texts"] = off.renderer().stats().texts;
}
BENCHMARK(BM_OnlineTableMidDeal)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("update0draw1both2")
    ->Unit(benchmark::kMillisecond);

}  // namespace
