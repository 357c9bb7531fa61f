#pragma once
// Clients of the real zintu-server, each with the Online scene open and signed in the way the
// player does it (the guest button), for the push and transfer tests.
#include <gtest/gtest.h>

#include <string>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "app/App.h"
#include "platform/engine/Widgets.h"
#include "platform/render/PictureDecoder.h"
#include "platform/services/OnlineServices.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"
#include "support/OnlineHarness.h"

namespace zintu::test {

struct SceneClients {
    std::unique_ptr<OnlineClients> net = OnlineClients::realServer();

    OnlineClients::Client& open(const std::string& name, const std::string& language = "en") {
        auto& c = net->add(name);
        net->with(c, [&] {
            c.ctx().prefs().setString("Language", language);
            render::installPictureDecoder(c.ctx());  // as the app does
            app::installScenes(c.ctx());
            EXPECT_TRUE(c.ctx().scenes().loadNow("Online"));
        });
        net->pumpFor(0.1);
        return c;
    }
    // The guest button, then the sign-in to its end (the push key two seconds later).
    bool signInAsGuest(OnlineClients::Client& c) {
        net->with(c, [&] {
            auto* m = account::LoginManager::instance();
            ASSERT_NE(m, nullptr);
            m->guestLogBtnLobby->pointerClick();
        });
        return net->pumpUntil([&] {
            return net->with(c, [] { return account::AccountDataScript::record().isStatsLoaded; });
        });
    }
    std::string id(OnlineClients::Client& c) {
        return net->with(
            c, [] { return account::AccountDataScript::record().PLAYFAB_ID.value_or(""); });
    }
    std::string sql(const std::string& query, const std::string& arg = "") {
        return net->server()->db().transaction([&](server::Conn& db) {
            auto s = db.prepare(query.c_str());
            if (!arg.empty()) s.bind(1, arg);
            return s.step() ? s.text(0) : std::string("<none>");
        });
    }
    void exec(const std::string& query, const std::string& a = "", const std::string& b = "") {
        net->server()->db().transaction([&](server::Conn& db) {
            auto s = db.prepare(query.c_str());
            if (!a.empty()) s.bind(1, a);
            if (!b.empty()) s.bind(2, b);
            s.step();
        });
    }
};

}  // namespace zintu::test
