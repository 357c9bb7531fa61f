#include "app/OnlineWiring.h"

#include "account/DailySpecialOffer.h"
#include "account/FacebookBlockedTransfer.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/LobbyScreen.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "match/GameLogicIkiliManager.h"
#include "match/GiftManager.h"
#include "match/QuickChat.h"
#include "platform/engine/Widgets.h"
#include "shop/AdManager.h"
#include "shop/InAppPurchaseManager.h"
#include "shop/WheelOfFortune.h"
#include "social/BoardsScene.h"
#include "social/ChatManager.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialNeighbours.h"
#include "social/SupportManager.h"

namespace zintu::app {

namespace {
template <class Hook, class Fn>
void fill(Hook& hook, Fn&& fn) {
    if (!hook) hook = std::forward<Fn>(fn);
}
}  // namespace

void connectOnlineParts(account::UIManagerIhaleliIhalesizEsli& shell) {
    // The shell is being built with the scene: its class-wide instance is not set yet.
    auto* const built = &shell;
    using account::DailySpecialOffer;
    using lobby::PhotonLobbyScript;
    using shop::InAppPurchaseManager;

    // Lobby -> match: the room entered and the master's start.
    auto& ln = lobby::LobbyNeighbours::current();
    fill(ln.SetNewRoom, [](const lobby::RoomValues&) { match::SetNewRoom(); });
    fill(ln.InGameScriptStartNewGame, [] { match::InGameScriptStartNewGame(); });

    // Match -> lobby: the waiting table's state and the ways back out.
    auto& mn = match::GameLogicIkiliManager::current().neighbours;
    fill(mn.isInGameScreen, [] {
        auto* l = PhotonLobbyScript::instance();
        return l && l->isInGameScreen;
    });
    fill(mn.isNewGameTimerFinished, [] {
        auto* l = PhotonLobbyScript::instance();
        return l && l->isNewGameTimerFinished;
    });
    fill(mn.stopGameStartTimer, [] {
        if (auto* l = PhotonLobbyScript::instance()) l->StopGameStartTimer();
    });
    fill(mn.onRoomClosedWarning, [](bool othersLeft) {
        if (auto* l = PhotonLobbyScript::instance()) l->onRoomClosedWarning(othersLeft);
    });
    fill(mn.onBackToLobby, [](bool deleteMark) {
        if (auto* l = PhotonLobbyScript::instance()) l->leaveToLobby(deleteMark);
    });

    // The returning player and playing on alone: the lobby's rejoin and resume room hand over
    // to the match, and the match asks the lobby about the room being made.
    using match::GameLogicIkiliManager;
    auto twoPlayer = [] {
        auto& g = GameLogicIkiliManager::current();
        return g.common.gameMode == match::GameMode::Ikili ? &g : nullptr;
    };
    fill(ln.aloneSnapshot, []() -> std::optional<lobby::ResumeRoomValues> {
        auto& g = GameLogicIkiliManager::current();
        if (!g.alone) return std::nullopt;
        return lobby::ResumeRoomValues{g.alone->alone_game_start_coin, g.alone->alone_game_mode,
                                       g.alone->alone_is_bloflu_game, g.alone->rules.finishNum,
                                       g.alone->alone_player_seat_number};
    });
    fill(ln.onPlayerReconnected, [twoPlayer](int seat) {
        if (auto* g = twoPlayer()) g->onPlayerReconnected(seat);
    });
    fill(ln.sendAloneResumeGame, [twoPlayer] {
        if (auto* g = twoPlayer()) g->sendAloneResumeGame();
    });
    fill(ln.clearGiftMarks, [] {
        GameLogicIkiliManager::current().common.playerGiftIndex = {-1, -1, -1, -1};
    });
    fill(ln.clearReconnectedPlayer,
         [] { GameLogicIkiliManager::current().common.isReconnectedPlayer = false; });
    fill(ln.resetForResumeRoom, [] { GameLogicIkiliManager::current().isBotSendingCard = false; });
    fill(ln.showResumeOpponent, [] {
        match::SeatSlot& s = GameLogicIkiliManager::current().slot(2);
        if (s.name) s.name->text = "Bot1";
        if (s.coin) s.coin->text = "100";
        if (s.picture) s.picture->sprite = "defaultPlayerIcon";
        if (s.root) s.root->setActive(true);
    });
    // Leaving the table: the match's part of every leave, the table's leave button and the back
    // key, the table resets the lobby asks for, and what the leave reaches outside the match.
    fill(ln.onBackToLobby, [](bool deleteMark) {
        match::GameLogicIkiliManager::current().onBackToLobby(deleteMark);
    });
    fill(ln.CleanGame, [] { match::GameLogicIkiliManager::current().CleanGame(); });
    fill(ln.cleanTimers, [] { match::GameLogicIkiliManager::current().cleanTimers(); });
    fill(built->neighbours.onBackToLobbyButtonClick,
         [] { match::GameLogicIkiliManager::current().onBackToLobbyButtonClick(); });
    fill(mn.isCreateNewRoomForResumeAlone, [] {
        auto* l = PhotonLobbyScript::instance();
        return l && l->isCreateNewRoomForResumeAlone;
    });
    fill(mn.endResumeRoom, [] {
        if (auto* l = PhotonLobbyScript::instance()) l->isCreateNewRoomForResumeAlone = false;
    });
    fill(mn.roomKind, [] {
        auto* l = PhotonLobbyScript::instance();
        return l ? l->tempGameMode : 0;
    });
    fill(mn.giveUpReturn, [] {
        if (auto* l = PhotonLobbyScript::instance()) {
            l->isReconnecting = true;
            l->joinFailure();
        }
    });
    fill(mn.showReconnectingPanel, [](bool shown) {
        if (auto* l = PhotonLobbyScript::instance())
            lobby::showNode(l->view.panelReconnecting, shown);
        auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
        if (ui && ui->otherPlayersWaitingPanel) ui->otherPlayersWaitingPanel->setActive(shown);
    });
    fill(mn.requestAds, [] {
        if (auto* ads = shop::AdManager::instance()) ads->RequestAds();
    });
    fill(mn.interstitialAfterLeave, [](bool permitted, bool deleteMark, bool resumeAlone) {
        if (auto* ads = shop::AdManager::instance())
            ads->ShowInterstitialAfterLeave(permitted, deleteMark, resumeAlone);
    });

    // Lobby -> store and special offer.
    fill(ln.isInAppProcessing, [] {
        auto* s = InAppPurchaseManager::instance();
        return s && s->isInAppProcessing;
    });
    fill(ln.isStoreInitialised, [] {
        auto* s = InAppPurchaseManager::instance();
        return s && s->isInit;
    });
    fill(ln.OnDiscountPanelOpened, [] {
        if (auto* s = InAppPurchaseManager::instance()) s->OnDiscountPanelOpened();
    });
    fill(ln.StopTimerForDiscount, [] {
        if (auto* o = DailySpecialOffer::instance()) o->StopTimerForDiscount();
    });
    fill(ln.StartTimerForDiscount, [] {
        if (auto* o = DailySpecialOffer::instance()) o->StartTimerForDiscount();
    });
    fill(ln.CalculateDiscountTimer, [] {
        if (auto* o = DailySpecialOffer::instance()) o->CalculateDiscountTimer();
    });
    fill(mn.restartDiscountTimer, [] {
        if (auto* o = DailySpecialOffer::instance()) o->CalculateDiscountTimer();
    });

    // Gifts at the table: the item is the one the store's gift list selected last.
    auto& gifts = match::GiftManager::current();
    fill(gifts.lastSelectedItem, []() -> engine::Node* {
        auto* s = InAppPurchaseManager::instance();
        return s ? s->lastSelectedItem.get() : nullptr;
    });
    fill(gifts.selectItem, [](engine::Node* item) {
        if (auto* s = InAppPurchaseManager::instance()) s->SelectGiftItem(item);
    });
    if (auto* ui = built; ui->panelZintuGame) gifts.bindTable(ui->panelZintuGame.get());

    // The quick chat at the table behind the table's chat button and the back key, usable while
    // the settings' chat switch is on.
    if (auto* ui = built; ui->panelZintuGame) {
        auto& chat = match::QuickChat::current();
        fill(chat.chatEnabled, [] {
            auto* u = account::UIManagerIhaleliIhalesizEsli::instance();
            return u && u->isChatEnabledFromSettings;
        });
        chat.bindTable(ui->panelZintuGame.get(), false);
        if (engine::Node* old = ui->chatPanel.get()) old->setActive(false);
        ui->chatPanel = chat.chatPanel;
        fill(ui->neighbours.OpenCloseChatPanel,
             [] { match::QuickChat::current().OpenCloseChatPanel(); });
    }

    // The stats card's report button and the support form.
    fill(social::BoardsHooks::current().reportPlayer,
         [] { social::SupportManager::current().ReportPlayer(); });
    if (auto* ui = built; ui->supportPanel) {
        auto& support = social::SupportManager::current();
        if (!support.supportPanel)
            support.bindForm(ui->supportPanel->parent(), ui->supportPanel.get());
    }
    // A social account transfer that failed sends the player to the support form.
    auto& blocked = account::FacebookBlockedNeighbours::current();
    fill(blocked.ChangeDropdownLabel,
         [] { social::SupportManager::current().ChangeDropdownLabel(); });
    fill(blocked.ClearAllSupportPanel,
         [] { social::SupportManager::current().ClearAllSupportPanel(); });
    fill(blocked.CheckLastSendedMessageDate,
         [] { social::SupportManager::current().CheckLastSendedMessageDate(); });

    // Friends: an accepted invitation takes the player to the inviter's table the way the lobby
    // seats a player, and the friends entry of the lobby.
    auto& sn = social::SocialNeighbours::current();
    fill(sn.joinRoomByName, [](const std::string& name) {
        auto* l = PhotonLobbyScript::instance();
        auto* rooms = account::OnlineServices::current().roomsInUse();
        if (!l || !rooms) return;
        if (auto& clean = lobby::LobbyNeighbours::current().CleanGame) clean();
        l->openGamePanel("DİĞER OYUNCULAR \n BEKLENİYOR...", false);
        if (!rooms->joinRoom(name)) l->joinFailure();
    });

    // A failed join by name closes the invitation and says the table is gone.
    fill(ln.hideGameInvitationPanel, [] {
        if (auto* f = social::FriendsAndLeaderBoard::instance())
            if (auto* p = f->gameInvitationPanel.get()) p->setActive(false);
    });
    fill(ln.showFriendTableClosed, [] {
        auto* f = social::FriendsAndLeaderBoard::instance();
        if (auto* p = f ? f->friendCloseTableNotification.get() : nullptr) {
            p->setActive(false);
            p->setActive(true);
        }
    });

    // Table creation and search: the lobby's two tiles, a friend chosen before a table exists
    // (invited once the room is created), room entry closing the search, an accepted
    // invitation sliding both panels away.
    using lobby::RoomCreator;
    auto& le = lobby::LobbyEntries::current();
    fill(le.openCreateTable, [] {
        if (auto* c = RoomCreator::instance()) c->InitDefaultRoomPropertiesIkili();
    });
    fill(le.openSearchTable, [] {
        if (auto* c = RoomCreator::instance()) c->InitDefaultRoomProperties_SearchRoom_Ikili();
    });
    fill(sn.openTableCreationForFriend, [] {
        auto* c = RoomCreator::instance();
        if (!c) return;
        c->InitDefaultRoomPropertiesIkili();
        lobby::RoomCreatorState::current().isFriendSelectedBeforeRoomCreation = true;
    });
    fill(ln.PlayTogether, [](const std::string&) {
        if (auto* chat = social::ChatManager::instance()) chat->PlayTogether();
    });
    fill(ln.closeSearchPanel, [] {
        if (auto* c = RoomCreator::instance()) c->CloseSearchPanel();
    });
    fill(sn.closeRoomPanels, [] {
        if (auto* c = RoomCreator::instance()) {
            c->CloseSearchPanel();
            c->OnCloseRoomCreationPanel();
        }
    });

    // The lobby's buttons into the boards, the friends screen and the wheel.
    auto& entries = lobby::LobbyEntries::current();
    fill(entries.openLeaderboards, [] { social::OpenLeaderBoards(); });
    fill(entries.openFriends, [] { social::OpenFriendsScreen(); });
    fill(entries.openSupport, [] { social::SupportManager::current().OpenForm(); });
    fill(entries.openWheel, [] {
        if (auto* w = shop::WheelOfFortune::instance()) w->InitWheelOfFortune();
    });
}

}  // namespace zintu::app
