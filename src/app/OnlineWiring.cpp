#include "app/OnlineWiring.h"

#include "account/DailySpecialOffer.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/LobbyScreen.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "match/GameLogicIkiliManager.h"
#include "match/GiftManager.h"
#include "match/QuickChat.h"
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
    fill(mn.dropResumeRoom, [] {
        if (auto* l = PhotonLobbyScript::instance()) l->isCreateNewRoomForResumeAlone = false;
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

    // Friends: an accepted invitation takes the player to the inviter's table the way the lobby
    // seats a player, and the friends entry of the lobby.
    auto& sn = social::SocialNeighbours::current();
    fill(sn.joinRoomByName, [](const std::string& name) {
        auto* l = PhotonLobbyScript::instance();
        auto* rooms = account::OnlineServices::current().roomsInUse();
        if (!l || !rooms) return;
        if (auto& clean = lobby::LobbyNeighbours::current().CleanGame) clean();
        l->openGamePanel("DİĞER OYUNCULAR \n BEKLENİYOR...", false);
        rooms->joinRoom(name);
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
