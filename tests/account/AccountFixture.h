#pragma once
// The Online scene with the account record over a scripted backend: every call is recorded and
// answered later through the app's dispatch queue, like the real one.
#include <memory>
#include <string>
#include <vector>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "app/App.h"
#include "platform/services/backend/ScriptedTransport.h"
#include "support/EngineHarness.h"

namespace zintu::test {

class AccountTest : public EngineTest {
  protected:
    AccountTest() {
        auto* app = &ctx();
        transport = std::make_shared<backend::ScriptedTransport>(
            [app](std::function<void()> fn) { app->dispatch().post(std::move(fn)); });
        client = std::make_unique<backend::BackendClient>(transport);
        account::OnlineServices::current().backend = client.get();
    }

    // Loads the scene "Online" in English.
    void openOnline(const std::string& language = "en") {
        ctx().prefs().setString("Language", language);
        app::installScenes(ctx());
        ASSERT_TRUE(ctx().scenes().loadNow("Online"));
        advanceFrames(2);
    }

    // The state the sign-in leaves: id, balance, loaded flags, the level table.
    void signedInAs(const std::string& id, int coins) {
        r().PLAYFAB_ID = id;
        r().BC_COIN = coins;
        r().BC_WEEKLY = 0;
        r().isStatsLoaded = true;
        r().isCoinLoaded = true;
        account::AccountDataScript::CalculateLevelXpTarget();
    }

    std::vector<int> amountsSentTo(const std::string& call) const {
        std::vector<int> out;
        for (const auto& s : transport->sentTo(call)) out.push_back(s.body.at("Amount").get<int>());
        return out;
    }
    std::vector<int> addsAsked() const { return amountsSentTo("AddUserVirtualCurrency"); }

    // A backend currency reply with this balance.
    static nlohmann::json balanceReply(long long balance, long long change) {
        return {{"VirtualCurrency", "BC"}, {"Balance", balance}, {"BalanceChange", change}};
    }

    account::AccountRecord& r() { return account::AccountDataScript::record(); }
    account::UIManagerIhaleliIhalesizEsli* ui() {
        return account::UIManagerIhaleliIhalesizEsli::instance();
    }

    std::shared_ptr<backend::ScriptedTransport> transport;
    std::unique_ptr<backend::BackendClient> client;
};

}  // namespace zintu::test
