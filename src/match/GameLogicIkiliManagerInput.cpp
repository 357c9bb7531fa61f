// Taps on the own hand: the first tap raises a card, a second tap on it plays it (one tap with
// the one-tap setting). The played card moves to the pile at once; the rules apply the move
// when the room echoes it.
#include <charconv>

#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "offline/Card.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/SoundPlayer.h"

namespace zintu::match {

namespace {

constexpr float kRaise = 35.f;
constexpr double kRaiseSeconds = 0.03;
constexpr double kToPileSeconds = 0.17;

int slotOfName(const std::string& name) {
    const auto at = name.rfind('_');
    if (at == std::string::npos) return -1;
    int k = -1;
    std::from_chars(name.data() + at + 1, name.data() + name.size(), k);
    return k >= 0 && k < 4 ? k : -1;
}

}  // namespace

void GameLogicIkiliManager::onCardClicked(engine::Node* go) {
    auto& log = engine::ctx().log();
    if (!go) {
        log.info("error_card_object_null");
        return;
    }
    if (common.isDeliveringCards) {
        log.info("CARDS STILL DELIVERING..");
        return;
    }
    if (account::AccountDataScript::record().isOneClickCardOptionActive) cardClickCounter_ = 2;
    if (common.isPlayerInBlofSelection) {
        log.info("PLAYER IS IN BLOF SELECTION!!!");
        return;
    }
    const int own = common.PlayerSeatNumber;
    if (common.canThrow && cardClickCounter_ == 2 && !common.isSlidingActive) {
        cardClickCounter_ = 0;
        const int k = slotOfName(go->name());
        if (own < 0 || own > 1 || k < 0) return;
        const int c = rules.playerCards[own][k];
        // An armed claim goes face down only where a claim can stand: on a lone pile card.
        const bool faceDown =
            common.blofArmed && rules.bluffRoom && rules.cardsOnDeskID.size() == 1;
        // Nothing moves when the move cannot be sent (gate closed, refused here).
        if (!sendPlayerCard(own, c, faceDown)) return;
        common.canThrow = false;
        CloseBlofButtons();
        if (auto* b = go->get<engine::Button>()) b->interactable = false;
        stopPlayerTimer(2);
        movePlayerCardImgToDesk(c, k, faceDown);
        currentSelectedCardObj_ = {};
        return;
    }
    if (!common.canThrow || cardClickCounter_ == 2) return;

    engine::Node* raised = currentSelectedCardObj_.get();
    if (!raised) {
        cardClickCounter_ += 1;
    } else if (raised != go) {
        cardClickCounter_ = 1;
        tween::manager().kill(raised);
        tween::moveLocal(raised, currentSelectedObjFirstPos_, kRaiseSeconds);
    } else {
        cardClickCounter_ += 1;
        onCardClicked(go);
        return;
    }
    currentSelectedCardObj_ = go;
    currentSelectedObjFirstPos_ = go->localPosition();
    engine::Vec3 up = currentSelectedObjFirstPos_;
    up.y += kRaise;
    tween::moveLocal(go, up, kRaiseSeconds);
}

bool GameLogicIkiliManager::movePlayerCardImgToDesk(int cardID, int cardPosInArray, bool faceDown) {
    bool moved = false;
    if (!guarded(6, [&] { moved = moveCardToPile(cardID, cardPosInArray, faceDown); }))
        return false;
    // An open card is laid again by its echo; a face-down one has nothing to show.
    if (!moved && faceDown) onRoomErrorWhenNoMove(6);
    return moved;
}

bool GameLogicIkiliManager::moveCardToPile(int cardID, int cardPosInArray, bool faceDown) {
    engine::Node* hand = ownHand_.get();
    engine::Node* n = hand ? hand->find("Card_" + std::to_string(cardPosInArray)) : nullptr;
    if (!n || !pile_) {
        engine::ctx().log().error("CARD IS NULL!");
        return false;
    }
    tween::manager().kill(n);
    if (auto* b = n->get<engine::Button>()) {
        // A card on the pile takes no taps, but it is not a greyed-out button.
        b->interactable = false;
        b->colors.disabled = engine::Color::white();
    }
    n->setName(faceDown ? "DeskCard_" + std::to_string(rules.turnCount + 1) : "DeskCard");
    n->setParent(pile_.get(), true);
    if (auto* card = n->get<offline::Card>()) {
        card->faceDown = faceDown;
        if (card->id != cardID) card->id = cardID;
    }
    if (auto* img = n->get<engine::Image>(); img && faceDown) img->sprite = "cardBG";
    const auto tilt = static_cast<float>(visualRandom.range(-15, 15));
    tween::rotate(n, {0, 0, tilt}, 0.1);
    const engine::Vec3 to{static_cast<float>(visualRandom.range(-20, 20)),
                          static_cast<float>(visualRandom.range(-20, 20)), 0};
    tween::moveLocal(n, to, kToPileSeconds);
    if (auto* sound = SoundPlayer::instance(); sound && SoundSwitch::current().isGameSound)
        sound->PlayThrowCardSound();
    return true;
}

void GameLogicIkiliManager::stopPlayerTimer(int state) {
    if (auto r = widgets_.rings[0]) {
        if (auto* img = r->get<engine::Image>()) {
            tween::manager().kill(img);
            img->setFillAmount(0);
        }
    }
    if (auto h = widgets_.ringHolders[0])
        if (auto* img = h->get<engine::Image>()) img->setColor(engine::Color(1, 1, 1, 0));
    if (state == 2) StopTimerForPlayer();
}

}  // namespace zintu::match
