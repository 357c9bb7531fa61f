// Putting the table back: its timed steps stopped, the view reset for a new room or hand, the
// table's objects, balloons and gifts taken away, the panels over it closed.
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "match/GiftManager.h"
#include "match/QuickChat.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/PanelAnimator.h"

namespace zintu::match {

using account::UIManagerIhaleliIhalesizEsli;

namespace {

// Seconds the pile's cards stay as nodes after cleanTimers; ClearAllItems can hide them in that
// time.
constexpr double kPileCardsLinger = 1.0;
constexpr double kTakenCardsFade = 0.25;

engine::Image* imageOf(const engine::NodeRef& n) {
    return n ? n->get<engine::Image>() : nullptr;
}

// Tweens are killed on the node and on its image separately, because moves target the node and
// fades target the image; one left running would go on working on a destroyed object.
void killAndDestroyChildren(engine::Node* n) {
    if (!n) return;
    for (const auto& c : n->children()) {
        if (c->destroyPending()) continue;
        tween::kill(c.get());
        if (auto* img = c->get<engine::Image>()) tween::kill(img);
        engine::Destroy(c.get());
    }
}

// A hidden panel is left alone, so its way down is not played for nothing; a panel without an
// animator is just switched off.
void sendDownIfShown(const engine::NodeRef& panel) {
    engine::Node* p = panel.get();
    if (!p || !p->activeSelf()) return;
    if (auto* a = p->get<PanelAnimator>()) {
        a->SendItDown();
    } else {
        p->setActive(false);
    }
}

}  // namespace

// Cancelling by owner drops the steps scheduled under this object whatever their name, such as
// "deal", "throwBotCard" and "blofSelectionForBot".
void GameLogicIkiliManager::cleanTimers() {
    engine::ctx().scheduler().cancelOwner(this);
    // The master's pre-game count belongs to the table too.
    if (neighbours.stopGameStartTimer) neighbours.stopGameStartTimer();
    if (engine::Node* pile = pile_.get()) {
        for (const auto& c : pile->children()) {
            if (c->destroyPending()) continue;
            tween::kill(c.get());
            engine::Destroy(c.get(), kPileCardsLinger);
        }
    }
}

void GameLogicIkiliManager::StopAnimationCoroutine() {
    engine::ctx().scheduler().cancelOwner(this);
}

// Timed steps stop first, so a pending deal or computer move cannot run into the reset table. The
// card nodes are not removed here; ClearAllItems does that.
void GameLogicIkiliManager::CleanGame() {
    StopAnimationCoroutine();
    CleanGameLogic();
    CloseBlofButtons();
    for (auto& mark : widgets_.readyMarks)
        if (auto* img = imageOf(mark)) img->setColor(engine::Color(1, 1, 1, 0));
    for (int i : {0, 2})
        if (auto* stake = slot(i).stake) {
            // The tween goes before the text is emptied, or it could still write to the label.
            tween::kill(stake);
            stake->text = "";
        }
    StopTimerForPlayer();
    resetRings();
    if (auto* stack = imageOf(widgets_.stack)) {
        tween::kill(stack);
        stack->setColor(engine::Color::white());
    }
    for (auto& c : widgets_.collected) setText(c, "0");
    common.isWaitingForNewHand = false;
    // A table being opened may end in an error exit of its own.
    errorExitTaken_ = false;
}

void GameLogicIkiliManager::ClearBalloons() {
    QuickChat::current().ClearBalloons();
    auto& gifts = GiftManager::current();
    for (int slot = 0; slot < 4; ++slot)
        gifts.ClearTagImmediately("GiftPrefab_" + std::to_string(slot), true);
}

// The hands go at once, while the taken cards only fade: their nodes stay until the "FadeOutTaken"
// step or the next ShowBackTakenCards empties the row.
void GameLogicIkiliManager::ClearAllItems() {
    ClearBalloons();
    if (engine::Node* taken = table_ ? table_->find("BackTakenCards") : nullptr) {
        for (const auto& c : taken->children())
            if (auto* img = c->get<engine::Image>()) {
                // ShowBackTakenCards may still be fading this image in over 0.5 s; two fades would
                // fight over its alpha.
                tween::kill(img);
                tween::fade(img, 0, kTakenCardsFade);
            }
    }
    killAndDestroyChildren(ownHand_.get());
    killAndDestroyChildren(opponentHand_.get());
    // The pile's cards go a moment later (cleanTimers); they are gone from sight now.
    if (common.gameMode == GameMode::Ikili && pile_) {
        for (const auto& c : pile_->children())
            if (auto* img = c->get<engine::Image>()) img->setColor(engine::Color(1, 1, 1, 0));
    }
}

// The chat and settings calls are toggles, so each is made only when its panel is visible;
// otherwise it would open a closed one. Chat comes before the null check because it does not need
// the UI manager.
void GameLogicIkiliManager::ClosePanelsWhenBackToLobby() {
    auto& chat = QuickChat::current();
    if (chat.chatPanel && chat.chatPanel->activeInHierarchy()) chat.OpenCloseChatPanel();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (!ui) return;
    if (ui->settingsPanel && ui->settingsPanel->activeInHierarchy()) ui->OpenCloseSettingsPanel();
    sendDownIfShown(ui->inAppPurchasePanel);
    sendDownIfShown(ui->gameFinishPanel);
    sendDownIfShown(ui->handFinishPanel);
}

void GameLogicIkiliManager::OnBackToLobbyCallBack() {
    // While this flag is set the table stays as it is; sendAloneResumeGame clears the flag as its
    // last step.
    if (common.reconnectAloneBoolean) return;
    CleanGame();
    deactiveAllGameModeObjects();
}

}  // namespace zintu::match
