#pragma once
// Two clients at one table over a zintu-server in this process, each with its table's gift
// spots, seat gift buttons and gift panel, so the test buys and sees gifts by taps.
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GiftManager.h"
#include "match/QuickChat.h"
#include "match/TablePlayFixture.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"
#include "shared/Localization.h"

namespace zintu::match::testing {

class InGameTable : public TablePlay {
  protected:
    InGameTable() : TablePlay(true) {}

    void SetUp() override {
        TablePlay::SetUp();
        for (Client* c : {&a, &b}) {
            net->with(*c, [&] {
                c->harness->root().addChild("Loc")->add<LocalizationManager>();
                engine::Node* t = c->harness->root().find("Table");
                GiftManager::current().bindTable(t);
                QuickChat::current().bindTable(t);
            });
        }
    }

    QuickChat& qc(Client& c) {
        return net->with(c, []() -> QuickChat& { return QuickChat::current(); });
    }
    void speak(Client& c, const std::string& language) {
        net->with(c, [&] { Venkor::Localization::Language() = language; });
    }
    GiftManager& gm(Client& c) {
        return net->with(c, []() -> GiftManager& { return GiftManager::current(); });
    }

    long long coinsOnServer(Client& c) { return net->coinsOnServer(c.playerId); }
    // The balance the sign-in would have loaded.
    void loadCoins(Client& c) {
        const long long held = coinsOnServer(c);
        net->with(c,
                  [&] { account::AccountDataScript::record().BC_COIN = static_cast<int>(held); });
    }
    int coins(Client& c) {
        return net->with(c, [] { return account::AccountDataScript::record().BC_COIN; });
    }
    int callsHeard(const CallLog& log, const char* method) {
        int n = 0;
        for (const auto& call : log.calls) n += call.method == method;
        return n;
    }
};

}  // namespace zintu::match::testing
