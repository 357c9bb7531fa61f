// The hands as the player sees them: the fans, the deal from the deck stack, the capture slide
// to its taker, the short show of the taken table cards. Looks only: the rules have applied
// the call before any of this starts, and the turn opens when the deal's show ends.
#include <string>

#include "match/GameLogicIkiliManager.h"
#include "offline/Card.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/SceneBuild.h"
#include "shared/SoundPlayer.h"

namespace zintu::match {

namespace {

// The eighth card leaves at 2.0 s; the turn opens as the seventh lands in its fan.
constexpr double kCardStep = 0.25;
constexpr double kCardFlight = 0.25;
constexpr double kFanMove = 0.2;
constexpr double kDealShow = kCardStep * 6 + kCardStep + kCardFlight + kFanMove;

void showFace(engine::Node* n, bool faceUp) {
    auto* card = n ? n->get<offline::Card>() : nullptr;
    auto* img = n ? n->get<engine::Image>() : nullptr;
    if (card && img) img->sprite = faceUp ? card->cardSprite : "cardBG";
}

}  // namespace

void GameLogicIkiliManager::rebuildHands() {
    if (!ownHand_ || !opponentHand_) return;
    destroyChildren(ownHand_.get());
    destroyChildren(opponentHand_.get());
    const int own = common.PlayerSeatNumber;
    if (own < 0 || own > 1) return;
    cardClickCounter_ = 0;
    currentSelectedCardObj_ = {};
    for (int k = 0; k < 4; ++k) {
        const int id = rules.playerCards[own][k];
        if (id != -1) {
            engine::Node* n = makeCard(ownHand_.get(), id, false);
            n->setName("Card_" + std::to_string(k));
            n->setLocalPosition(handSlotPosition(k, true));
            n->setLocalEulerAngles({0, 0, handSlotTilt(k, true)});
            engine::NodeRef ref(n);
            build::clickable(n, [this, ref] { onCardClicked(ref.get()); });
        }
        const int other = rules.playerCards[1 - own][k];
        if (other != -1) {
            engine::Node* n = makeCard(opponentHand_.get(), other, true);
            n->setLocalPosition(handSlotPosition(k, false));
            n->setLocalEulerAngles({0, 0, handSlotTilt(k, false)});
        }
    }
}

// Every hand card starts on the deck stack face down and flies to its fan place: the first
// mover's four first, one every quarter second.
void GameLogicIkiliManager::hideWaitingOverlay() {
    if (auto* sw = FadeInFadeOutPanel::instance())
        sw->OnDisableEvent(FadeInFadeOutPanel::kWaitingForPlayers);
}

void GameLogicIkiliManager::beginDeal(bool decrease) {
    // A pass begins: the waiting-for-players overlay gives way to the table.
    hideWaitingOverlay();
    if (reconnectingShown_) {
        reconnectingShown_ = false;
        if (neighbours.showReconnectingPanel) neighbours.showReconnectingPanel(false);
    }
    common.isDeliveringCards = true;
    common.canThrow = false;
    cardClickCounter_ = 0;
    blofCount1 = blofCount2 = 0;
    auto& sch = engine::ctx().scheduler();
    const int own = common.PlayerSeatNumber;
    const bool ownFirst = rules.throwCardPlayerSeatID == own;
    const engine::Vec3 from =
        widgets_.stack ? widgets_.stack->position() : engine::Vec3{640, 700, 0};
    auto fly = [&](engine::Node* hand, bool mine, int firstIndex) {
        if (!hand) return;
        int i = 0;
        for (const auto& c : hand->children()) {
            if (c->destroyPending()) continue;
            engine::Node* n = c.get();
            const engine::Vec3 target = n->localPosition();
            n->setPosition(from);
            showFace(n, false);
            const double delay = kCardStep * (firstIndex + i) + kCardStep;
            engine::NodeRef ref(n);
            tween::moveLocal(n, target, kCardFlight + kFanMove)
                .setDelay(delay)
                .onStart([] {
                    if (auto* sound = SoundPlayer::instance()) sound->PlayThrowCardSound();
                })
                .onComplete([ref, mine] {
                    if (mine) showFace(ref.get(), true);
                });
            ++i;
        }
    };
    fly(ownHand_.get(), true, ownFirst ? 0 : 4);
    fly(opponentHand_.get(), false, ownFirst ? 4 : 0);
    int left = 0;
    for (int pos = 0; pos <= kStockTop; ++pos)
        if (rules.cardDesk[pos] != -1) ++left;
    common.totalCardCountOnDesk = left;
    setText(widgets_.deckCount, std::to_string(left));
    if (widgets_.stack) widgets_.stack->setActive(left > 0);
    sch.cancelInvoke(this, "deal");
    sch.invoke(this, "deal", kDealShow, [this, decrease] {
        common.isDeliveringCards = false;
        setIfPlayersBot();
        AfterStartAnimation(decrease);
    });
}

// The pile's cards slide towards the hand of the seat that took them.
void GameLogicIkiliManager::slideAnimation(int taker, double seconds) {
    if (!pile_) return;
    engine::Node* hand = taker == common.PlayerSeatNumber ? ownHand_.get() : opponentHand_.get();
    if (!hand) return;
    const engine::Vec3 to = hand->position();
    for (const auto& c : pile_->children()) {
        if (c->destroyPending()) continue;
        tween::move(c.get(), to, seconds * 0.8).setDelay(seconds * 0.1);
    }
}

// The own played card already lies on the pile: the echo keeps it instead of laying another.
bool GameLogicIkiliManager::adoptMovedCard(int cardID) {
    if (!pile_) return false;
    for (const auto& c : pile_->children()) {
        if (c->destroyPending() || c->name().rfind("DeskCard", 0) != 0) continue;
        auto* card = c->get<offline::Card>();
        if (card && card->id == cardID) {
            c->setName("Pile_" + std::to_string(cardID));
            return true;
        }
    }
    return false;
}

// The three face-down table cards shown to the player who took them, for two seconds.
void GameLogicIkiliManager::ShowBackTakenCards(const std::array<int, 3>& ids) {
    if (!table_) return;
    engine::Node* row = table_->find("BackTakenCards");
    if (!row) row = build::place(table_.get(), "BackTakenCards", {375, 470}, {330, 140});
    destroyChildren(row);
    for (int i = 0; i < 3; ++i) {
        if (ids[i] < 0) continue;
        engine::Node* n = makeCard(row, ids[i], false);
        n->setLocalPosition({(static_cast<float>(i) - 1.f) * 100.f, 0, 0});
        auto* img = n->get<engine::Image>();
        img->setColor(engine::Color(1, 1, 1, 0));
        tween::fade(img, 1, 0.5);
    }
    engine::NodeRef ref(row);
    engine::ctx().scheduler().invoke(this, "FadeOutTaken", 0.5 + 2.0 + 0.1, [ref] {
        if (ref) destroyChildren(ref.get());
    });
}

}  // namespace zintu::match
