#pragma once
// Two clients at one table whose nodes live in each client's scene, so the test plays as a
// person does: taps on the hand cards, the bluff buttons and the ready button.
#include <chrono>

#include "match/MatchFixture.h"
#include "platform/engine/Widgets.h"
#include "support/TableTaps.h"

namespace zintu::match::testing {

class TablePlay : public OnlineTable {
  protected:
    explicit TablePlay(bool overServer) : OnlineTable(overServer) {}

    void SetUp() override {
        OnlineTable::SetUp();
        for (Client* c : {&a, &b}) {
            net->with(*c, [&] {
                account::AccountDataScript::record().isStatsLoaded = true;
                engine::Node* t = c->harness->root().addChild("Table");
                t->stretchToParent();
                GameLogicIkiliManager::current().bindTable(t);
            });
        }
    }

    static bool shown(const engine::NodeRef& n) { return n && n->activeInHierarchy(); }
    static engine::Node* openFace(const engine::NodeRef& n) { return test::openFace(n); }
    bool endShown(Client& c) { return shown(m(c).widgets().popUpEnding); }

    bool tapIn(Client& c, engine::Node* n) {
        return n && net->with(c, [&] { return c.harness->tapNode(n); });
    }
    engine::Node* handCard(Client& c) { return test::firstHandCard(m(c)); }

    // The mover's device can take a tap: its turn with the hand shown, or its answer buttons.
    bool moverReady() {
        auto& g = m(a);
        if (!g.rules.isGameStarted) return false;
        Client& c = deviceOf(g.rules.throwCardPlayerSeatID);
        auto& mg = m(c);
        if (mg.common.isCardProcessing || mg.common.isSlidingActive) return false;
        if (mg.common.isPlayerInBlofSelection)
            return openFace(mg.widgets().okButton) && openFace(mg.widgets().showButton);
        return mg.common.canThrow && !mg.common.isDeliveringCards && handCard(c);
    }

    std::size_t applied(Client& c) { return m(c).appliedHashes.size(); }

    // Plays by taps, open cards only and accepting any claim, until done() holds; false when the
    // table got stuck.
    bool playByTapsUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 2000; ++step) {
            if (!net->pumpUntil([&] { return done() || moverReady(); }, 60)) return false;
            if (done()) return true;
            Client& c = deviceOf(m(a).rules.throwCardPlayerSeatID);
            auto& g = m(c);
            const auto before = applied(a);
            if (g.common.isPlayerInBlofSelection) {
                if (!tapIn(c, openFace(g.widgets().okButton))) return false;
            } else if (!tapIn(c, handCard(c))) {
                return false;
            }
            if (!net->pumpUntil([&] { return applied(a) > before && applied(b) > before; }))
                return false;
        }
        return false;
    }
};

}  // namespace zintu::match::testing
