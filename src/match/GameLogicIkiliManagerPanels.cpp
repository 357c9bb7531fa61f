// The pass summary and the match-end panel, the payout of a finished match (once, when the
// rules end it), and a tap on the opponent's seat.
#include <algorithm>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/SoundPlayer.h"

namespace zintu::match {

using account::AccountDataScript;
using services::rooms::Value;

namespace {

constexpr engine::Color kWinner = engine::Color::rgba8(40, 160, 60);
constexpr engine::Color kLoser = engine::Color::rgba8(190, 50, 40);

// An empty sprite name leaves the picture as it is instead of blanking it.
void setSprite(const engine::NodeRef& n, const std::string& sprite) {
    if (!n || sprite.empty()) return;
    if (auto* img = n->get<engine::Image>()) img->sprite = sprite;
}

void setColour(const engine::NodeRef& n, engine::Color c) {
    if (!n) return;
    if (auto* t = n->get<engine::Text>()) t->setColor(c);
}

}  // namespace

// The payout is made as the rules end the match; the panel shows it 0.55 s later.
void GameLogicIkiliManager::settleMatch() {
    // The error exit uses the same mark for its refund, so a match ends in a payout or a refund
    // but not both, and a second call does nothing.
    if (settledForMatch_ == matchNumber_) return;
    settledForMatch_ = matchNumber_;
    const int own = common.PlayerSeatNumber;
    if (own < 0 || own > 1) return;
    const int mine = rules.playersTotalPoints[own];
    const int theirs = rules.playersTotalPoints[1 - own];
    auto& acc = AccountDataScript::record();
    // Doubled in 64 bits and then capped: a stake of 1,500,000,000 gives 3,000,000,000, which is
    // stored as 2,147,483,647 instead of overflowing.
    const std::int64_t twice = 2 * static_cast<std::int64_t>(acc.GAME_START_COIN);
    matchCoin_ = static_cast<int>(std::min<std::int64_t>(twice, INT32_MAX));
    matchResult_ = mine > theirs ? Result::Win : mine == theirs ? Result::Draw : Result::Loss;
    // A win and a draw save the same amount, so a stake of 500 brings 1000 in both cases. A loss
    // saves no coins because the stake already left the account at the deal.
    if (matchResult_ != Result::Loss)
        AccountDataScript::SavePlayerState(matchCoin_, true, false, 100, matchCoin_);
    // Written after the save, so that the room property is read from the balance as the payout
    // leaves it.
    if (auto* r = rooms())
        r->setRoomProperties({{"SEAT" + std::to_string(own) + "_BC_COIN",
                               Value{std::to_string(AccountDataScript::record().BC_COIN)}}});
}

void GameLogicIkiliManager::LoadEndRoundVariables() {
    const int own = common.PlayerSeatNumber;
    if (own < 0 || own > 1) return;
    auto& w = widgets_;
    if (w.popUpRound) {
        setText(w.popUpRound->find("Title"), localized("textList_87"));
        setColour(w.popUpRound->find("Title"), engine::Color::white());
    }
    // Row 0 is the player and row 1 the opponent, whatever their seats. For own seat 1, row 0
    // reads seat 1 and slot 0, and row 1 reads seat 0 and slot 2.
    for (int i = 0; i < 2; ++i) {
        const int seat = i == 0 ? own : 1 - own;
        const SeatSlot& s = slot(i == 0 ? 0 : 2);
        if (s.picture) setSprite(w.roundPicture[i], s.picture->sprite);
        setText(w.roundTotal[i], std::to_string(rules.playersTotalPoints[seat]));
        setText(w.roundReceived[i], "+" + std::to_string(rules.playersTempPoints[seat]));
        setText(w.roundName[i], s.name ? s.name->text : "");
        setText(w.collected[i], "0");
    }
    // Comes last, when the summary has been filled in.
    StartNewRound();
}

// Shows what settleMatch() stored and works out no winner of its own, so the panel cannot differ
// from the payout. It runs from the delayed "endGame" step and does nothing if the seat was given
// up in the meantime.
void GameLogicIkiliManager::LoadEndGameVariables() {
    const int own = common.PlayerSeatNumber;
    if (own < 0 || own > 1) return;
    auto& w = widgets_;
    if (w.popUpEnding) {
        w.popUpEnding->setActive(true);
        setText(w.popUpEnding->find("Title"), localized("textList_88"));
        setColour(w.popUpEnding->find("Title"), engine::Color::white());
    }
    // The same button serves one match after another, so it is made pressable and gets its caption
    // back each time.
    if (auto b = w.readyButton) {
        if (auto* btn = b->get<engine::Button>()) btn->interactable = true;
        setText(b->find("Caption"), localized("textList_92"));
    }
    startNewGameTimer();
    for (int i = 0; i < 2; ++i) {
        const int seat = i == 0 ? own : 1 - own;
        const SeatSlot& s = slot(i == 0 ? 0 : 2);
        if (s.picture) setSprite(w.endPicture[i], s.picture->sprite);
        setText(w.endTotal[i], std::to_string(rules.playersTotalPoints[seat]));
        setText(w.endName[i], s.name ? s.name->text : "");
        setText(w.collected[i], "0");
    }
    const std::string coin = std::to_string(matchCoin_);
    auto crowns = [&](bool mineShown, bool otherShown) {
        if (w.crown[0]) w.crown[0]->setActive(mineShown);
        if (w.crown[1]) w.crown[1]->setActive(otherShown);
    };
    // Index 0 is the player and index 1 the opponent. The gold shown is the full matchCoin_: with
    // a stake of 500 the winner's row reads 1000 and the loser's 0.
    switch (matchResult_) {
        case Result::Win:
        case Result::None:
            setColour(w.endTotal[0], kWinner);
            setColour(w.endTotal[1], kLoser);
            crowns(true, false);
            setText(w.endGold[0], coin);
            setText(w.endGold[1], "0");
            WinEffect(localized("KAZANDINIZ!"));
            break;
        // Both rows get the winner's colour and the full coin but no crown, matching
        // settleMatch(), which pays a draw like a win.
        case Result::Draw:
            setColour(w.endTotal[0], kWinner);
            setColour(w.endTotal[1], kWinner);
            crowns(false, false);
            setText(w.endGold[0], coin);
            setText(w.endGold[1], coin);
            WinEffect(localized("BERABERE!"));
            break;
        case Result::Loss:
            setColour(w.endTotal[0], kLoser);
            setColour(w.endTotal[1], kWinner);
            crowns(false, true);
            setText(w.endGold[0], "0");
            setText(w.endGold[1], coin);
            LostEffect();
            break;
    }
}

// Also used for a draw; only the text passed in differs. The sound depends on the player's game
// sound setting.
void GameLogicIkiliManager::WinEffect(const std::string& s) {
    if (auto e = widgets_.endGameEffect) {
        setSprite(e, "effectRotating");
        e->setLocalScale({2, 2, 1});
        if (auto* img = e->get<engine::Image>()) img->setColor(engine::Color::rgba8(255, 220, 90));
    }
    setText(widgets_.endGameInfoText, s);
    if (auto* sound = SoundPlayer::instance(); sound && SoundSwitch::current().isGameSound)
        sound->PlayWinSound();
}

void GameLogicIkiliManager::LostEffect() {
    if (auto e = widgets_.endGameEffect) {
        // The effect node is shared with WinEffect(), which doubles its scale, so scale and
        // rotation are set back here and do not carry over from an earlier win.
        setSprite(e, "effectDefault");
        e->setLocalScale({1, 1, 1});
        e->setLocalEulerAngles({0, 0, 0});
        if (auto* img = e->get<engine::Image>()) img->setColor(engine::Color::rgba8(200, 200, 220));
    }
    setText(widgets_.endGameInfoText, localized("KAYBETTİNİZ!"));
    if (auto* sound = SoundPlayer::instance(); sound && SoundSwitch::current().isGameSound)
        sound->PlayLoseSound();
}

void GameLogicIkiliManager::LoadInGamePlayerInfo(int index) {
    if (!rules.isGameStarted || common.PlayerSeatNumber < 0) return;
    const int local = index == 3 ? 2 : index;
    if (local < 0 || local > 1) return;
    const int seat = PhotonCommonGame::getSeatPlanMap(common.PlayerSeatNumber, local);
    if (seat < 0) return;
    const std::string key = "SEAT" + std::to_string(seat);
    const std::string occupant = roomText(key);
    // A seat that is empty or held by a bot ("-1") has no player whose stats could be opened.
    if (occupant.empty() || occupant == "-1") return;
    if (neighbours.openStatsCard)
        neighbours.openStatsCard(roomText(key + "_PLAYFAB_ID"), roomText(key + "_DISPLAY_NAME"));
}

// ---- the tall layout's top bar ---------------------------------------------------------------

namespace {

// The bar shown (reference) and tucked up under the screen's top (first), with its button.
constexpr float kBarShownY = 1250, kBarTuckedY = 1250 + 140;
// The button travels 120, from 1240 to 1360, and the bar 140, from 1250 to 1390, in the same half
// second.
constexpr float kButtonShownY = 1240, kButtonTuckedY = 1240 + 120;
constexpr double kBarSeconds = 0.5;

// Earlier listeners are removed first, so a press runs one action. Adding without removing would
// let the show and tuck actions pile up on the button.
void onPress(const engine::NodeRef& n, std::function<void()> fn) {
    if (!n) return;
    if (auto* b = n->get<engine::Button>()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener(std::move(fn));
    }
}

// Moves the bar and its button together and then binds the button to the opposite move: after
// tucking, the next press shows the bar, and after showing, it tucks it.
void moveBar(bool tucked) {
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    if (!ui) return;
    if (auto bar = ui->topBarInGameIphoneXRatio) {
        // A tween still running on the bar is stopped first, or two of them would pull its height
        // in different directions when the button is pressed quickly.
        tween::manager().kill(bar.get());
        tween::moveY(bar.get(), tucked ? kBarTuckedY : kBarShownY, kBarSeconds);
    }
    if (auto btn = ui->topBarBtnIphoneX) {
        tween::manager().kill(btn.get());
        tween::moveY(btn.get(), tucked ? kButtonTuckedY : kButtonShownY, kBarSeconds);
        onPress(btn, [tucked] { moveBar(!tucked); });
    }
}

}  // namespace

void GameLogicIkiliManager::MoveTopBarToReferancePosIphoneX() {
    moveBar(false);
}

void GameLogicIkiliManager::MoveTopBarToFirstPosIPhoneX() {
    moveBar(true);
}

// Handles the first press only. The move it starts replaces the button's listener, and later
// presses go straight to moveBar().
void GameLogicIkiliManager::TopBarBtnFirstEventOnIphoneXRatio() {
    if (auto* sound = SoundPlayer::instance()) sound->PlayButtonClickSound();
    MoveTopBarToFirstPosIPhoneX();
}

// Expects the bar to be in its shown position, since the first press after binding tucks it away.
void GameLogicIkiliManager::bindTopBarToggle() {
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    if (ui) onPress(ui->topBarBtnIphoneX, [this] { TopBarBtnFirstEventOnIphoneXRatio(); });
}

}  // namespace zintu::match
