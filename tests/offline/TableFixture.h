#pragma once
// The Offline scene on the virtual clock, with a scripted human and scripted random draws.
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/OfflineScene.h"
#include "offline/AIScript.h"
#include "offline/AllCardsHolder.h"
#include "offline/Card.h"
#include "offline/GameManager.h"
#include "offline/ScriptedRandom.h"
#include "platform/engine/Widgets.h"
#include "support/EngineHarness.h"

namespace zintu::offline::testing {

// Ads that can be made ready; a shown rewarded video ends when the test closes it.
struct FakeAds : TableAds {
    bool initialized = true;
    bool ready = true;
    int rewardedShown = 0, interstitialsShown = 0, rewardedRequests = 0;
    bool IsInitialized() override { return initialized; }
    bool IsRewardedReady() override { return initialized && ready; }
    void RequestRewardedVideo() override { ++rewardedRequests; }
    void ShowRewardedVideo() override { ++rewardedShown; }
    void ShowInterstitial() override { ++interstitialsShown; }
};

class TableTest : public zintu::test::EngineTest {
  public:
    GameManager* gm = nullptr;
    ScriptedRandom rng;
    SeededRandom fallbackRng{7};

    // Opens the scene with the given preferences; the table's draws come from `rng`.
    void open(const std::map<std::string, std::string>& prefs, TableAds* ads = nullptr) {
        for (auto& [k, v] : prefs) ctx().prefs().setString(k, v);
        rng.fallback = [this](int lo, int hi, long) { return fallbackRng.intIn(lo, hi); };
        ctx().scenes().registerScene("Offline", 0,
                                     [](engine::Node& r) { app::buildOfflineScene(r); });
        ctx().scenes().loadNow("Offline");
        gm = GameManager::instance();
        ASSERT_NE(gm, nullptr);
        gm->rng = &rng;
        if (ads) gm->ads = ads;
    }

    std::vector<engine::Node*> hand(int seat) { return gm->cardsIn(gm->seatNode(seat)); }
    std::vector<engine::Node*> pile() { return gm->cardsIn(gm->throwedCards); }
    int idOf(engine::Node* n) { return n->get<Card>()->id; }
    bool active(engine::Node* n) { return n && n->activeInHierarchy(); }
    bool humanToPlay() { return gm->mayPlay && gm->currentPlayer == gm->us && !hand(0).empty(); }

    // A tap on a card of the hand, as the input model delivers it.
    void tapCard(engine::Node* card) {
        ctx().input().setSelected(card);
        if (auto* b = card->get<engine::Button>()) b->Invoke();
    }
    engine::Button* buttonOf(engine::Node* holder) {
        return holder && holder->child(0) ? holder->child(0)->get<engine::Button>() : nullptr;
    }

    // The event names the analytics stand-in has written to the profile, in order.
    std::vector<std::string> deliveredEvents() {
        std::vector<std::string> out;
        std::ifstream in(ctx().profileDir() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            std::string event = nlohmann::json::parse(line).at("event").get<std::string>();
            // This fixture builds the table without the menus, whose labels the language
            // component then misses; the whole scene's test checks that no such event is sent.
            if (event.rfind("error_language_", 0) == 0) continue;
            out.push_back(std::move(event));
        }
        return out;
    }

    // Every card that enters the holding area, by card id, for the current hand.
    std::set<std::uint64_t> seenNodes;
    std::map<int, int> landed;
    void watchGarbage() {
        for (engine::Node* c : gm->cardsIn(gm->garbage))
            if (seenNodes.insert(c->id()).second) ++landed[idOf(c)];
    }
    // True when every card of the deck ended in exactly one place.
    bool everyCardOnce() {
        if (landed.size() != 52) return false;
        for (auto& [id, n] : landed)
            if (n != 1) return false;
        return true;
    }
};

}  // namespace zintu::offline::testing
