#pragma once
// The game on one installation against a real zintu-server in-process: the Online scene opened
// the way the program opens it, the guest sign-in by its button, the store and the wheel by
// their entry points, and "restarts" that keep the installation's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "app/App.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/store/StoreService.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"
#include "shop/InAppPurchaseManager.h"
#include "shop/WheelOfFortune.h"
#include "support/OnlineHarness.h"

namespace zintu::test {

class RealShopTest : public ::testing::Test {
  protected:
    using Client = OnlineClients::Client;
    std::unique_ptr<OnlineClients> net = OnlineClients::realServer();
    TempDir installation;  // the profile folder that survives a restart
    Client* c = nullptr;

    template <class F>
    decltype(auto) in(F&& fn) {
        return net->with(*c, std::forward<F>(fn));
    }

    // Starts the game on this installation (again): a fresh app with the Online scene open.
    void startGame(const std::string& lang = "en") {
        if (c) net->remove(*c);
        c = &net->add("player", installation.path());
        net->with(*c, [&] {
            auto& ctx = c->ctx();
            ctx.prefs().setString("Language", lang);
            // The consent form the run's ad manager would show first is not what these try.
            ctx.settings().set("consent.required", false);
            // This player answered the rate prompt long ago; the lobby would raise it over the store.
            ctx.prefs().setString("platform.rate.state", "rated");
            services::overlay::InstallServiceOverlays(ctx);
            app::installScenes(ctx);
            ASSERT_TRUE(ctx.scenes().loadNow("Online"));
            // The lobby's landing, as far as the wheel is concerned.
            account::AccountNeighbours::current().landLobbyIfWaiting = [] {
                if (auto* w = shop::WheelOfFortune::instance()) w->OpenIfDue();
            };
        });
        net->pumpFor(0.1);
    }

    // The player taps the guest button; true once the account's coins and counters arrived.
    bool signIn() {
        net->with(*c, [] { account::LoginManager::instance()->guestLogBtnLobby->pointerClick(); });
        return net->pumpUntil([&] {
            return in([] {
                const auto& r = account::AccountDataScript::record();
                return r.PLAYFAB_ID.has_value() && r.isCoinLoaded && r.isStatsLoaded;
            });
        });
    }

    account::AccountRecord& record() {
        return in([]() -> account::AccountRecord& { return account::AccountDataScript::record(); });
    }
    std::string playerId() { return *record().PLAYFAB_ID; }
    shop::InAppPurchaseManager& store() {
        return *in([] { return shop::InAppPurchaseManager::instance(); });
    }
    services::store::StoreStandIn& storeSdk() {
        return *in([] { return services::store::StoreStandInOf(); });
    }
    account::UIManagerIhaleliIhalesizEsli& ui() {
        return *in([] { return account::UIManagerIhaleliIhalesizEsli::instance(); });
    }
    bool tap(const std::string& path) {
        return in([&] { return c->harness->tap(path); });
    }
    std::string text(const std::string& path) {
        return in([&] { return c->harness->text(path); });
    }
    bool shown(const std::string& path) {
        return in([&] { return c->harness->isActive(path); });
    }

    // One value the server stored.
    std::string sql(const std::string& query, const std::string& arg) {
        return net->server()->db().transaction([&](server::Conn& db) {
            auto s = db.prepare(query.c_str());
            s.bind(1, arg);
            return s.step() ? s.text(0) : std::string("<none>");
        });
    }
    long long serverBalance(const std::string& id) {
        return std::stoll(
            sql("SELECT balance FROM currency WHERE account_id = ?1 AND code = 'BC'", id));
    }
    std::string userData(const std::string& id, const std::string& key) {
        return sql("SELECT value FROM user_data WHERE account_id = ?1 AND key = '" + key + "'", id);
    }
};

}  // namespace zintu::test
