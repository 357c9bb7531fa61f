// The Online shell's back key: the panel dispatcher, the quit prompt, closing every panel.
#include <exception>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Input.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/DebugLog.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/SoundPlayer.h"

namespace zintu::account {

using engine::Node;

// Decides what one back key press does on the Online screens and carries it out. Update waits for
// the key release and calls CheckIfAnyPanelIsOpen, which takes a snapshot with PanelsView, hands
// it to PlanOnlineBackKey and performs the action that comes back. The plan depends on nothing but
// the snapshot, and the order of its rows is the priority between open panels. A plan that is not
// handled, or a standard exception on the way, leads to ShowQuitPrompt. CloseAllPanels stands
// apart and closes panels without a plan.
OnlineBackPlan PlanOnlineBackKey(const OnlinePanelsView& v) {
    using A = OnlineBack;
    struct Row {
        bool shown;
        A action;
        bool click;
    };
    // With settings and chat both open, the settings row matches first, so the press toggles
    // settings and leaves chat as it is. Moving a row changes which panel wins. A row with false
    // in the last place closes its panel without the button sound.
    const Row rows[] = {
        {v.wheel, A::CloseWheel, true},
        {v.facebookBlockedInfo, A::CloseFacebookBlocked, false},
        {v.discount, A::CloseDiscount, true},
        {v.badWords, A::CloseBadWords, true},
        {v.support, A::CloseSupport, true},
        {v.inAppPurchase, A::CloseStore, true},
        {v.inGameGift, A::CloseGift, true},
        {v.languageSelection, A::CloseLanguage, false},
        {v.settings, A::ToggleSettings, true},
        {v.searchTable, A::CloseSearchTable, true},
        {v.chat, A::ToggleChat, true},
        {v.friendRequestResult, A::CloseFriendRequestResult, true},
        {v.friendRequest, A::CloseFriendRequest, true},
        {v.specificFriend, A::CloseSpecificFriend, true},
        {v.openTable, A::CloseOpenTable, true},
        {v.myFriends, A::CloseMyFriends, true},
        {v.questionMark, A::CloseQuestionMark, true},
        {v.leaderBoard, A::CloseLeaderBoard, true},
        {v.gameInvitation, A::CloseGameInvitation, true},
        {v.needMoreCoin, A::CloseNeedMoreCoin, true},
        {v.updateVersionCanResume, A::UpdateLater, true},
        {v.activateTrial, A::CloseTrial, true},
    };
    for (const Row& r : rows)
        if (r.shown) return {true, r.action, r.click};
    // Neither a listed panel nor the table is shown, so the caller gets false and Update brings up
    // the quit prompt. Every result below this line is handled.
    if (!v.table) return {false, A::NoPanel, false};
    if (v.popUpEnding) return {true, A::LeaveFromGameEnd, true};
    // The leave rule at the table.
    if (v.connected && v.gameStarted && !v.areYouSureLeave) return {true, A::AskLeave, false};
    // Must stay ahead of the lobby rule: with no game started, a connection and the hand-finish
    // screen up, both can match, and this order asks the player first instead of going straight to
    // the lobby. It holds without a connection too.
    if (!v.gameStarted && v.handFinishScreen) return {true, A::AskLeave, false};
    if (v.connected && !v.gameStarted && !v.popUpRound) return {true, A::BackToLobby, false};
    if (v.popUpRound) return {true, A::CloseLeaveQuestion, true};
    // Reached, for example, when a started game already shows the leave question and popUpRound is
    // hidden. Handled stays true, otherwise the quit prompt would open over the table.
    return {true, A::Nothing, false};
}

// Anything absent reads as false: an empty node reference, no room service, an unset match
// callback. The table fields are filled in even when the table is hidden, and the plan then
// ignores them.
OnlinePanelsView UIManagerIhaleliIhalesizEsli::PanelsView() const {
    const auto& n = neighbours;
    OnlinePanelsView v;
    v.wheel = Shown(wheelOfFortunePanel);
    v.facebookBlockedInfo = Shown(n.facebookBlockedInfoPanel);
    v.discount = Shown(discountPanel);
    v.badWords = Shown(badWordsWarningPanel);
    v.support = Shown(supportPanel);
    v.inAppPurchase = Shown(inAppPurchasePanel);
    v.inGameGift = Shown(inGameGiftPanel);
    v.languageSelection = Shown(languageSelectionPanel);
    v.settings = Shown(settingsPanel);
    v.searchTable = Shown(searchTablePanel);
    v.chat = Shown(chatPanel);
    v.friendRequestResult = Shown(n.friendRequestResultPanel);
    v.friendRequest = Shown(n.friendRequestPanel);
    v.specificFriend = Shown(n.specificFriendPanel);
    v.openTable = Shown(n.openTablePanel);
    v.myFriends = Shown(n.myFriendsPanel);
    v.questionMark = Shown(questionMarkPanel);
    v.leaderBoard = Shown(n.leaderBoardPanel);
    v.gameInvitation = Shown(n.gameInvitationPanel);
    v.needMoreCoin = Shown(n.needMoreCoinPanel);
    v.updateVersionCanResume = Shown(n.updateGameVersionPanel_canResume);
    v.activateTrial = Shown(areYouSureToActivateTrialPanel);
    v.table = Shown(panelZintuGame);
    v.popUpEnding = Shown(popUpEnding);
    auto* rooms = OnlineServices::current().roomsInUse();
    v.connected = rooms && rooms->connected();
    v.gameStarted = n.isGameStarted && n.isGameStarted();
    v.areYouSureLeave = Shown(areYouSureLeavePanel);
    v.handFinishScreen = n.isHandFinishScreen && n.isHandFinishScreen();
    v.popUpRound = Shown(popUpRound);
    return v;
}

// Returns true when the press was used up, even if the action found its panel or callback missing
// and did nothing. False tells Update to offer quitting.
bool UIManagerIhaleliIhalesizEsli::CheckIfAnyPanelIsOpen() {
    using A = OnlineBack;
    auto& log = context().log();
    try {
        const OnlineBackPlan plan = PlanOnlineBackKey(PanelsView());
        if (!plan.handled) {
            log.debug("return false");
            return false;
        }
        // LeaveFromGameEnd plays its own click after leaving and closing the popup; without this
        // exception the sound would be played twice.
        if (plan.click && plan.action != A::LeaveFromGameEnd) Click();
        const auto& n = neighbours;
        switch (plan.action) {
            case A::NoPanel:
            case A::Nothing:
                break;
            case A::CloseWheel:
                SendDown(wheelOfFortunePanel.get());
                break;
            case A::CloseFacebookBlocked:
                SendDown(n.facebookBlockedInfoPanel.get());
                break;
            case A::CloseDiscount:
                // Switched off directly rather than through SendDown, so the panel is gone at once
                // and the pulse of the offer badge follows.
                if (Node* p = discountPanel.get()) p->setActive(false);
                AnimateDiscountParent();
                break;
            case A::CloseBadWords:
                SendDown(badWordsWarningPanel.get());
                break;
            case A::CloseSupport:
                SendDown(supportPanel.get());
                break;
            case A::CloseStore:
                SendDown(inAppPurchasePanel.get());
                break;
            case A::CloseGift:
                SendDown(inGameGiftPanel.get());
                break;
            case A::CloseLanguage:
                SendDown(languageSelectionPanel.get());
                break;
            case A::ToggleSettings:
                OpenCloseSettingsPanel();
                break;
            case A::CloseSearchTable:
                SendDown(searchTablePanel.get());
                break;
            case A::ToggleChat:
                if (n.OpenCloseChatPanel) n.OpenCloseChatPanel();
                break;
            case A::CloseFriendRequestResult:
                SendDown(n.friendRequestResultPanel.get());
                break;
            case A::CloseFriendRequest:
                SendDown(n.friendRequestPanel.get());
                break;
            case A::CloseSpecificFriend:
                SendDown(n.specificFriendPanel.get());
                break;
            case A::CloseOpenTable:
                SendDown(n.openTablePanel.get());
                break;
            case A::CloseMyFriends:
                SendDown(n.myFriendsPanel.get());
                break;
            case A::CloseQuestionMark:
                SendDown(questionMarkPanel.get());
                break;
            case A::CloseLeaderBoard:
                // The spinner has its own reference and is hidden separately, because SendDown
                // acts on the panel it is given.
                if (Node* glass = handGlassLeaderboard.get()) glass->setActive(false);
                SendDown(n.leaderBoardPanel.get());
                break;
            case A::CloseGameInvitation:
                SendDown(n.gameInvitationPanel.get());
                break;
            case A::CloseNeedMoreCoin:
                SendDown(n.needMoreCoinPanel.get());
                break;
            case A::UpdateLater:
                if (n.UpdateLater) n.UpdateLater();
                SendDown(n.updateGameVersionPanel_canResume.get());
                break;
            case A::CloseTrial:
                SendDown(areYouSureToActivateTrialPanel.get());
                break;
            case A::LeaveFromGameEnd:
                if (n.onBackToLobbyButtonClick) n.onBackToLobbyButtonClick();
                SendDown(popUpEnding.get());
                Click();
                break;
            case A::AskLeave:
                log.debug("ARE YOU SURE LEAVE?");
                // Once this question is shown, a started game no longer matches the asking rule,
                // so another back key does not ask again.
                if (Node* p = areYouSureLeavePanel.get()) p->setActive(true);
                break;
            case A::BackToLobby:
                if (n.onBackToLobbyButtonClick) n.onBackToLobbyButtonClick();
                break;
            case A::CloseLeaveQuestion:
                SendDown(areYouSureLeavePanel.get());
                break;
        }
        return true;
    } catch (const std::exception&) {
        // A failing callback or panel ends here as not handled, so the player still gets the quit
        // prompt. Whatever the action did before the exception is not undone.
        log.debug("return false");
        return false;
    }
}

void UIManagerIhaleliIhalesizEsli::Update() {
    // Reacting to the release gives one step per press; holding the key does not close panel after
    // panel.
    if (!context().input().getKeyUp(engine::Key::Escape)) return;
    if (!CheckIfAnyPanelIsOpen()) ShowQuitPrompt();
}

// Without a showAlert service the method returns quietly, and the back key then has no effect when
// nothing is open.
void UIManagerIhaleliIhalesizEsli::ShowQuitPrompt() {
    auto& alert = OnlineServices::current().showAlert;
    if (!alert) return;
    NativeAlert a;
    a.title = context().settings().getString("account.display_title", "Zintu");
    a.message = L("Çıkış yapmak istediğinize emin misiniz?");
    a.positive = L("Evet");
    a.negative = L("Hayır");
    // The answer may arrive after this method has returned, so the callbacks carry what they need:
    // the context as a plain pointer, which must outlive the prompt, and a node reference that
    // tells whether the shell still exists.
    engine::AppContext* app = &context();
    engine::NodeRef self = node().ref();
    a.onPositive = [this, self, app] {
        // AppQuit looks up its services through the current context, so the context is entered
        // before the call.
        engine::ContextScope use(*app);
        // Tests the node before using the captured this; if the shell was destroyed while the
        // prompt was open, the answer is dropped.
        if (self) AppQuit();
    };
    a.onNegative = [app] {
        engine::ContextScope use(*app);
        app->log().debug("dismiss listener");
    };
    alert(a);
}

// The quitApp service has priority when it is set; the engine's own quit is the fallback.
void UIManagerIhaleliIhalesizEsli::AppQuit() {
    auto& quit = OnlineServices::current().quitApp;
    if (quit) {
        quit();
    } else {
        context().input().quit();
    }
}

// Skips the slide of SendDown: each open panel under the active root is put back and switched off
// in the same call.
void UIManagerIhaleliIhalesizEsli::CloseAllPanels() {
    for (PanelAnimator* p : context().scenes().activeRoot().getAllInChildren<PanelAnimator>(true)) {
        Node& panel = p->node();
        // Looks at the panel's own flag, not the hierarchy, so a panel that is switched on beneath
        // a hidden parent is closed as well.
        if (!panel.activeSelf()) continue;
        // Restores the body to firstPos, so a panel caught in mid-slide does not keep its shifted
        // position for the next opening.
        if (Node* body = p->child.get()) body->setLocalPosition(p->firstPos);
        panel.setActive(false);
    }
}

}  // namespace zintu::account
