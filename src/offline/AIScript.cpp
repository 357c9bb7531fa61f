/*
 * Plays the computer's turns at the offline table: it throws a card, sometimes face down, and
 * answers a face-down card laid by someone else. Hand, pile, remaining-card counts and random
 * source are read from the GameManager, and the choices themselves come from chooseCard,
 * decideFaceDown and decideAnswer. A throw updates the table's state at once, but GameLogic
 * continues the game only when the card's move has finished. The instance is reached through the
 * context's TableRegistry, which Awake fills and OnDestroy clears.
 */
#include "offline/AIScript.h"

#include "offline/Card.h"
#include "offline/GameManager.h"
#include "offline/TableRegistry.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::offline {

using engine::Vec3;
namespace tween = engine::tween;

// Null when there is no current context, no registry in it, or no AI has registered.
AIScript* AIScript::instance() {
    auto* c = engine::currentContext();
    if (!c) return nullptr;
    auto* reg = c->find<TableRegistry>();
    return reg ? reg->aiInstance : nullptr;
}

void AIScript::Awake() {
    context().get<TableRegistry>().aiInstance = this;
}

void AIScript::OnDestroy() {
    // Clears the entry only if it still points here, so a newer instance that has already
    // registered is not wiped.
    if (auto* reg = context().find<TableRegistry>(); reg && reg->aiInstance == this)
        reg->aiInstance = nullptr;
}

GameManager* AIScript::table() const {
    return GameManager::instance();
}

void AIScript::AIThrow() {
    GameManager* gm = table();
    if (!gm) return;
    const auto handNodes = gm->cardsIn(&node());
    if (handNodes.empty()) return;
    // Built in the order of handNodes, because the index chooseCard returns is used on handNodes
    // directly.
    std::vector<PlayCard> hand;
    for (auto* n : handNodes) hand.push_back(gm->cardOf(n)->playCard());
    const auto pileNodes = gm->cardsIn(gm->throwedCards);
    const auto pile = gm->pileCards();
    const int pick = chooseCard(hand, pile, gm->cardRemain);
    engine::Node* cardNode = handNodes[pick];
    Card* card = gm->cardOf(cardNode);
    gm->BackTakenCardsWithMark(cardNode, cardNode);

    bool faceDown = false;
    if (faceDownConsidered(pile, gm->cardRemain, gm->blofOn(), gm->mode())) {
        RandomSource& r = *gm->rng;
        // Four separate draws in a fixed order; written as call arguments, their order would be up
        // to the compiler and a seeded game could differ. Nothing is drawn when face down is not
        // considered.
        const int h = r.intIn(0, 99), l = r.intIn(0, 99), m = r.intIn(0, 99), o = r.intIn(0, 99);
        faceDown = decideFaceDown(card->_cardnumber, pile[0].rank, h, l, m, o,
                                  static_cast<int>(gm->deckList.size()));
    }

    auto* img = cardNode->get<engine::Image>();
    if (faceDown) {
        // The card's first child is its mark, which would otherwise show on top of the face-down
        // card.
        if (cardNode->childCount() > 0)
            if (auto* mark = cardNode->child(0)->get<engine::Image>()) mark->setAlpha(0);
        gm->isBlof = true;
        card->faceDown = true;
        if (gm->isEsli) {
            gm->Glows_Off();
            // Lights the next seat, wrapping from 3 to 0, after all glows were turned off.
            if (auto* g = gm->Glows[(gm->currentPlayerNumber + 1) % 4]) tween::fade(g, 1, 0.1);
        } else {
            // The glow passes to the other side: when the opponent throws, its glow fades out and
            // ours fades in.
            const bool mine = gm->currentPlayer == gm->opponent;
            if (gm->opponentGlowImage) tween::fade(gm->opponentGlowImage, mine ? 0.f : 1.f, 0.1);
            if (gm->usGlowImage) tween::fade(gm->usGlowImage, mine ? 1.f : 0.f, 0.1);
        }
    } else {
        if (img) img->sprite = card->cardSprite;
        card->faceDown = false;
        gm->isBlof = false;
    }
    RandomSource& r = *gm->rng;
    // All three are drawn even though a face-down card ignores x and y, so both kinds of throw use
    // the same number of draws here.
    const int t = r.intIn(-15, 14);
    const int x = r.intIn(-25, 24);
    const int y = r.intIn(-25, 24);
    // Ranks 2 to 14 map to indexes 0 to 12. This comes after the choices above, which still
    // counted the card as remaining.
    if (card->_cardnumber >= 2 && card->_cardnumber <= 14) --gm->cardRemain[card->_cardnumber - 2];
    tween::scale(cardNode, 1.f, 0.17);
    // Joins the pile before the move starts, so the targets below are in the pile's coordinates.
    cardNode->setParent(gm->throwedCards, true);
    cardNode->setAsLastSibling();
    auto land = [gm] { gm->GameLogic(); };
    if (faceDown) {
        // A face-down card lands 75 to the right of the pile's first card, leaving that one
        // visible; face-up cards scatter around the centre.
        const Vec3 lone = pileNodes[0]->localPosition();
        tween::moveLocal(cardNode, Vec3(lone.x + 75.f, lone.y, 0), 0.17).onComplete(land);
    } else {
        tween::moveLocal(cardNode, Vec3(static_cast<float>(x), static_cast<float>(y), 0), 0.17)
            .onComplete(land);
    }
    tween::rotate(cardNode, Vec3(0, 0, static_cast<float>(t)), 0.17);
    if (cardNode->childCount() > 0) cardNode->child(0)->setLocalEulerAngles(Vec3(0, 0, 0));
    if (!gm->isDortlu) gm->SortCards(gm->opponent);
    gm->menus->PlayThrow();
}

// Needs at least two cards: the first is the one being answered against, and only its rank is
// passed on, not the face-down card's.
void AIScript::DesideBlof() {
    GameManager* gm = table();
    if (!gm) return;
    const auto pile = gm->cardsIn(gm->throwedCards);
    if (pile.size() < 2) return;
    const int lone = gm->cardOf(pile[0])->_cardnumber;
    std::vector<PlayCard> hand;
    for (auto* n : gm->cardsIn(&node())) hand.push_back(gm->cardOf(n)->playCard());
    // References, not copies, so that counter changes made through them last between answers. With
    // isEsli this script's own pair is used, otherwise the table's.
    int& c1 = gm->isEsli ? blofCount1 : gm->blofCount1;
    int& c2 = gm->isEsli ? blofCount2 : gm->blofCount2;
    if (decideAnswer(hand, lone, gm->cardRemain, *gm->rng, c1, c2) == Answer::Accept)
        gm->ContinueClicked();
    else
        gm->ShowClicked();
}

}  // namespace zintu::offline
