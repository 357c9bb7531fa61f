// The turn ring and its one-second tick, the countdowns after a pass and after a match, and
// the claim, accept and challenge buttons. The tick acts only on the mover's own device.
#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

namespace {

// Returns null both for a missing node and for a node without an image, so callers need only one
// test.
engine::Image* imageOf(const engine::NodeRef& n) {
    return n ? n->get<engine::Image>() : nullptr;
}

// The clickable first child of a side button.
engine::Node* faceOf(const engine::NodeRef& n) {
    return n && n->childCount() > 0 ? n->child(0) : nullptr;
}

void setClickable(const engine::NodeRef& n, bool on) {
    // Only a Button on the first child is switched. If the node, the child or the Button is
    // missing, nothing happens.
    if (auto* f = faceOf(n))
        if (auto* b = f->get<engine::Button>()) b->interactable = on;
}

void slideTo(const engine::NodeRef& n, float x, bool clickableAtEnd) {
    if (!n) return;
    // A slide still running on the node is stopped first, otherwise an opening and a closing slide
    // would both move x.
    tween::manager().kill(n.get());
    engine::NodeRef ref = n;
    tween::moveX(n.get(), x, 0.4)
        .setEase(engine::Ease::InOutBack)
        .onComplete([ref, clickableAtEnd] {
            // Opening buttons start to take taps only once they have arrived. Passing false leaves
            // the clickable state alone, so a closing caller has to switch it off itself.
            if (clickableAtEnd) setClickable(ref, true);
        });
}

}  // namespace

// ---- the turn ------------------------------------------------------------------------------

void GameLogicIkiliManager::StartTimerForPlayer(int seat) {
    if (seat < 0 || seat > 1 || common.PlayerSeatNumber < 0) return;
    playerWillThrow_ = seat;
    // Ring 0 is the own side and ring 1 the other. For a player in seat 1, a turn of seat 1 uses
    // ring 0 and a turn of seat 0 uses ring 1.
    currentRelSeat_ = PhotonCommonGame::getSeatPlanMap(common.PlayerSeatNumber, seat) == 0 ? 0 : 1;
    // The ring is copied for the callback below, because currentRelSeat_ may already belong to the
    // next turn while this fill is still running.
    const int ring = currentRelSeat_;
    if (auto* img = imageOf(widgets_.rings[ring])) {
        img->setColor(widgets_.timerColors[0]);
        img->setFillAmount(1);
        tween::fill(img, 0, common.PlayTimeLimitInSecond).onUpdate([this, ring] {
            SetTimerColor(ring);
        });
    }
    if (auto* h = imageOf(widgets_.ringHolders[ring])) h->setColor(engine::Color(1, 1, 1, 1));
    timerForPlayerMove_ = 0;
    // The first tick comes almost at once and already counts as one. With a limit of 20, remaining
    // is 19 right after the start and reaches 0 on the twentieth tick, about 19 seconds in.
    engine::ctx().scheduler().invokeRepeating(this, "StartTimer", 0.00001, 1,
                                              [this] { StartTimerTick(); });
}

void GameLogicIkiliManager::StartTimerTick() {
    timerForPlayerMove_ += 1;
    const int limit = common.PlayTimeLimitInSecond;
    const int remaining = limit - timerForPlayerMove_;
    const bool mine = playerWillThrow_ == common.PlayerSeatNumber;
    // An open selection gets only half the time. With a limit of 20 the accept button is pressed
    // for the mover when 10 remain; with 15 the whole-number division gives 7. The return keeps a
    // card from being thrown on the same tick.
    if (remaining <= limit / 2 && mine && common.isPlayerInBlofSelection) {
        if (common.gameMode == GameMode::Ikili) RPC_OnClickOkButton();
        return;
    }
    // The test is not for exactly 0, so if canThrow is false when time runs out, the following
    // ticks try again each second until a throw is allowed.
    if (remaining <= 0 && mine && common.canThrow) throwCardInsteadOfPlayer();
}

void GameLogicIkiliManager::SetTimerColor(int ring) {
    auto* img = imageOf(widgets_.rings[ring]);
    if (!img) return;
    const float f = img->fillAmount();
    // The smaller limit is tested first, since a fill of 0.1 also lies below 0.5. Above half, the
    // ring keeps the first colour given by StartTimerForPlayer.
    if (f <= 0.1f) {
        img->setColor(widgets_.timerColors[2]);
    } else if (f <= 0.5f) {
        img->setColor(widgets_.timerColors[1]);
    }
}

void GameLogicIkiliManager::StopTimerForPlayer() {
    // This ends only the ticking. The ring's fill runs on until resetRings stops it.
    engine::ctx().scheduler().cancelInvoke(this, "StartTimer");
    timerForPlayerMove_ = 0;
}

void GameLogicIkiliManager::resetRings() {
    for (int i = 0; i < 2; ++i) {
        if (auto* img = imageOf(widgets_.rings[i])) {
            // The running fill has to be stopped before the amount is set, or its next update
            // would write over the 0.
            tween::manager().kill(img);
            img->setFillAmount(0);
        }
        if (auto* h = imageOf(widgets_.ringHolders[i])) h->setColor(engine::Color(1, 1, 1, 0));
    }
}

// ---- between passes ------------------------------------------------------------------------

void GameLogicIkiliManager::StartNewRound() {
    common.TimerCountNewHandInSd = common.TimerNewHandInSd;
    if (widgets_.popUpRound) widgets_.popUpRound->setActive(true);
    setText(widgets_.nextTurnCounterText, std::to_string(common.TimerCountNewHandInSd));
    setText(widgets_.newHandStartingText, localized("YENİ EL BAŞLIYOR"));
    engine::ctx().scheduler().invokeRepeating(this, "TimerTickNewRound", 0.01, 1,
                                              [this] { TimerTickNewRound(); });
}

void GameLogicIkiliManager::TimerTickNewRound() {
    // The count is lowered before it is shown. From 5, the first tick comes after 0.01 seconds and
    // shows 4, the fifth shows 0, and the sixth reaches -1 and deals, about 5 seconds after the
    // start.
    const int count = --common.TimerCountNewHandInSd;
    setText(widgets_.nextTurnCounterText, std::to_string(count));
    if (count >= 0) {
        static const char* dots[3] = {"...", "..", "."};
        // The dots grow as the count falls: 2 gives one dot, 1 gives two and 0 gives three. The
        // check above keeps a negative count from becoming a negative index.
        setText(widgets_.newHandStartingText, localized("YENİ EL BAŞLIYOR") + dots[count % 3]);
    } else {
        OnStartNewRoundTimerFinishEvent();
    }
}

void GameLogicIkiliManager::OnStartNewRoundTimerFinishEvent() {
    setText(widgets_.nextTurnCounterText, "");
    if (widgets_.popUpRound) widgets_.popUpRound->setActive(false);
    // The tick is stopped before dealing, so that it cannot come back a second later and deal
    // again.
    engine::ctx().scheduler().cancelInvoke(this, "TimerTickNewRound");
    common.TimerCountNewHandInSd = common.TimerNewHandInSd;
    DeliverPlayerCards(1.0f);
}

// ---- after a match -------------------------------------------------------------------------

void GameLogicIkiliManager::startNewGameTimer() {
    common.isNewPlayersWaiting = true;
    common.TimerCountNewGameInSd = common.TimerNewGameInSd;
    // The marks are made transparent here, and onReadyCall fades each one in as its player reports
    // ready.
    for (auto& mark : widgets_.readyMarks)
        if (auto* img = imageOf(mark)) img->setColor(engine::Color(1, 1, 1, 0));
    setText(widgets_.finishGameTurnCounterText, std::to_string(common.TimerCountNewGameInSd));
    engine::ctx().scheduler().invokeRepeating(this, "TimerTickNewGame", 0.01, 1,
                                              [this] { TimerTickNewGame(); });
}

void GameLogicIkiliManager::TimerTickNewGame() {
    auto& sch = engine::ctx().scheduler();
    // A match that began in another way ends the countdown here, before the labels or the lobby
    // are touched.
    if (rules.isGameStarted) {
        sch.cancelInvoke(this, "TimerTickNewGame");
        return;
    }
    const int count = --common.TimerCountNewGameInSd;
    setText(widgets_.finishGameTurnCounterText, std::to_string(count));
    if (count >= 0) return;
    sch.cancelInvoke(this, "TimerTickNewGame");
    setText(widgets_.finishGameTurnCounterText, "");
    if (widgets_.popUpEnding) widgets_.popUpEnding->setActive(false);
    // With a bot in either seat the table goes back to the lobby when time runs out. Otherwise
    // only the master starts the match, so that two devices do not both start it.
    if (common.isBot[0] || common.isBot[1]) {
        if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
        return;
    }
    if (isMaster()) InGameScriptStartNewGame();
}

// ---- bluff buttons -------------------------------------------------------------------------

void GameLogicIkiliManager::OpenBlofButton() {
    if (auto* f = faceOf(widgets_.blofButton))
        if (auto* img = f->get<engine::Image>()) img->setColor(engine::Color::white());
    slideTo(widgets_.blofButton, widgets_.openX, true);
}

void GameLogicIkiliManager::BlofClick() {
    // Each tap turns the claim on or off on this device only, and nothing is sent from here. Grey
    // shows that it is armed.
    common.blofArmed = !common.blofArmed;
    if (auto* f = faceOf(widgets_.blofButton))
        if (auto* img = f->get<engine::Image>())
            img->setColor(common.blofArmed ? engine::Color(114 / 255.f, 114 / 255.f, 114 / 255.f, 1)
                                           : engine::Color::white());
}

void GameLogicIkiliManager::OpenBlofSelection() {
    if (widgets_.blofButton) tween::manager().kill(widgets_.blofButton.get());
    slideTo(widgets_.showButton, widgets_.openX, true);
    slideTo(widgets_.okButton, widgets_.openX, true);
    // StartTimerTick reads this flag to answer for the mover at half time, so it has to be set
    // while the two buttons are open.
    common.isPlayerInBlofSelection = true;
}

void GameLogicIkiliManager::CloseBlofButtons() {
    slideTo(widgets_.blofButton, widgets_.blofPos.x, false);
    slideTo(widgets_.okButton, widgets_.okPos.x, false);
    slideTo(widgets_.showButton, widgets_.blofPos.x, false);
    // Taps are refused at once, while the buttons are still sliding away, because slideTo does not
    // switch them off.
    for (auto* n : {&widgets_.blofButton, &widgets_.okButton, &widgets_.showButton})
        setClickable(*n, false);
    common.isPlayerInBlofSelection = false;
}

}  // namespace zintu::match
