// The table-creation panel: its steps and toggles, and the room it creates. The selections
// that outlive the panel (quick play's stake, the current table's description) are kept in
// RoomCreatorState; every return to the lobby resets them.
#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;

namespace {

// Runs the table-creation panel and turns its choices into a room request. Arrows and toggles
// write RoomCreatorState and then the matching label, and CreateRoomWithSelectedProperties copies
// those selections into a TableSpec, builds the room options and opens the waiting table before it
// sends the request. The index holders and the selected stake and score must move together,
// because the room is made from the selections and not from the indexes. Awake has to run first:
// it registers the instance in this slot and fills the empty lists that later code reads with
// front().
struct CreatorSlot {
    RoomCreator* instance = nullptr;
};

std::string tr(const char* key) {
    return LocalizationManager::Text(key);
}

void setText(const WidgetRef<engine::Text>& ref, const std::string& text) {
    if (auto* t = ref.get()) t->text = text;
}

void setOn(const WidgetRef<engine::Button>& ref, bool on) {
    if (auto* b = ref.get()) b->interactable = on;
}

// Chat is off only when the UI manager exists and its setting says so; with no UI manager it
// counts as on.
bool chatWantedFromSettings() {
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    return !(ui && !ui->isChatEnabledFromSettings);
}

// The scene's lists until title data replaces them.
const std::vector<int> kDefaultStakes{100, 250, 500, 1000, 2500, 5000, 10000};
const std::vector<int> kDefaultSearchBounds{-1, 100, 250, 500, 1000, 2500, 5000, 10000};

}  // namespace

RoomCreator* RoomCreator::instance() {
    return engine::ctx().get<CreatorSlot>().instance;
}

void RoomCreator::Awake() {
    engine::ctx().get<CreatorSlot>().instance = this;
    // Only empty lists are filled, so lists set before Awake are kept.
    if (selectablePricesList.empty()) selectablePricesList = kDefaultStakes;
    if (selectableRoundList.empty()) selectableRoundList = OfferedTargetScores();
    if (selectablePricesList_SearchRoom.empty())
        selectablePricesList_SearchRoom = kDefaultSearchBounds;
    if (selectableRoundList_SearchRoom.empty()) {
        // The extra first entry shifts this list by one: a score at index 0 of the offered scores
        // sits at index 1 here.
        selectableRoundList_SearchRoom = {-1};
        for (int s : OfferedTargetScores()) selectableRoundList_SearchRoom.push_back(s);
    }
    auto& sel = RoomCreatorState::current();
    sel.selectedCoinCount = selectablePricesList.front();
    sel.selectedRoundCount = selectableRoundList.front();
    attachRooms();
}

// The service in use can change while the panel lives, so it is compared every frame; attachRooms
// does nothing while it is the same.
void RoomCreator::Update() {
    attachRooms();
}

void RoomCreator::OnDestroy() {
    auto& slot = engine::ctx().get<CreatorSlot>();
    // A newer instance may have taken the slot already, and clearing it then would lose that one.
    if (slot.instance == this) slot.instance = nullptr;
    // The listener is removed only if the remembered service is still the one in use; an older
    // pointer is compared but never followed.
    if (attached_ && attached_ == account::OnlineServices::current().roomsInUse())
        attached_->removeListener(this);
    attached_ = nullptr;
}

services::rooms::RoomService* RoomCreator::roomsService() const {
    return account::OnlineServices::current().roomsInUse();
}

void RoomCreator::attachRooms() {
    auto* now = roomsService();
    // Without this check Update would register the same listener again on every frame.
    if (now == attached_) return;
    attached_ = now;
    if (now) now->addListener(this);
}

std::string RoomCreator::grouped(std::int64_t v) const {
    return engine::formatNumber(v, "n0", Venkor::Localization::Language());
}

void RoomCreator::writeStakeLabel() {
    setText(coinCountText, grouped(RoomCreatorState::current().selectedCoinCount));
}

// Title data's lists replace the scene's once the sign-in has read them.
void RoomCreator::takeTitleLists() {
    const auto& targets = account::LoginManager::run().targets;
    // An empty list from title data is ignored, which keeps front() valid in the resets.
    if (!targets.selectablePricesList.empty()) selectablePricesList = targets.selectablePricesList;
    if (!targets.selectablePricesList_SearchRoom.empty() &&
        selectablePricesList_SearchRoom != targets.selectablePricesList_SearchRoom) {
        selectablePricesList_SearchRoom = targets.selectablePricesList_SearchRoom;
        // The filters belong to the old bounds, so they are dropped, but only when the bounds
        // really differ.
        SQL_LobbyFilter_Prices.clear();
    }
}

// Opens the panel at the first stake and first score. Both left arrows start off because index 0
// has nothing below it, and a right arrow is on only if a second entry exists. The balance is not
// looked at here; ChangeTablePriceForward does that on the tap.
void RoomCreator::InitDefaultRoomPropertiesIkili() {
    takeTitleLists();
    showNode(openTablePanel, true);
    auto& sel = RoomCreatorState::current();
    sel.currentGameType = kIkili;
    setOn(gameModeLeft, false);
    setOn(gameModeRight, false);
    setOn(priceLeft, false);
    setOn(priceRight, selectablePricesList.size() > 1);
    setOn(roundLeft, false);
    setOn(roundRight, selectableRoundList.size() > 1);
    priceIndexHolder = 0;
    roundIndexHolder = 0;
    sel.selectedCoinCount = selectablePricesList.front();
    sel.selectedRoundCount = selectableRoundList.front();
    setText(gameModeText, tr("İKİLİ"));
    setText(roundCountText, std::to_string(sel.selectedRoundCount));
    writeStakeLabel();
    sel.isPrivateRoom = false;
    sel.isChatEnabled = chatWantedFromSettings();
    sel.isBloflu = true;
    InitDefaultBooleanProperties();
}

// With false, as leaveToLobby calls it, stake, score, privacy and chat are reset without showing
// the panel. The game type and the bluff rule keep their values, and title data's lists are not
// taken up.
void RoomCreator::InitDefaultRoomPropertiesDortlu(bool activateTablePanel) {
    if (activateTablePanel) {
        InitDefaultRoomPropertiesIkili();
        return;
    }
    auto& sel = RoomCreatorState::current();
    priceIndexHolder = 0;
    roundIndexHolder = 0;
    sel.selectedCoinCount = selectablePricesList.front();
    sel.selectedRoundCount = selectableRoundList.front();
    writeStakeLabel();
    sel.isPrivateRoom = false;
    sel.isChatEnabled = chatWantedFromSettings();
}

void RoomCreator::InitDefaultBooleanProperties() {
    const auto& sel = RoomCreatorState::current();
    setText(privateRoomText, tr(sel.isPrivateRoom ? "ÖZEL ODA" : "HERKESE AÇIK"));
    setText(chatText, tr(sel.isChatEnabled ? "AÇIK" : "KAPALI"));
    setText(isBlofluText, tr(sel.isBloflu ? "AÇIK" : "KAPALI"));
}

// Moves up one stake if the player can pay it, and turns the right arrow off as soon as the next
// one is out of reach. With stakes 100, 250, 500 and 300 coins, a tap at index 0 selects 250 and
// disables the arrow, since 500 is more than 300.
void RoomCreator::ChangeTablePriceForward() {
    auto& sel = RoomCreatorState::current();
    const auto coins = static_cast<std::int64_t>(AccountDataScript::record().BC_COIN);
    const int last = static_cast<int>(selectablePricesList.size()) - 1;
    // Already at the top. In a list of one, last is 0, so both arrows go off.
    if (priceIndexHolder >= last) {
        setOn(priceRight, false);
        setOn(priceLeft, last > 0);
        return;
    }
    const auto at = [&](int i) { return selectablePricesList[static_cast<std::size_t>(i)]; };
    // The next stake costs more than the balance, so index and stake stay as they are.
    if (coins < at(priceIndexHolder + 1)) {
        setOn(priceRight, false);
    } else {
        ++priceIndexHolder;
        setOn(priceLeft, true);
        sel.selectedCoinCount = at(priceIndexHolder);
        if (priceIndexHolder >= last) {
            setOn(priceRight, false);
        } else if (coins < at(priceIndexHolder + 1)) {
            setOn(priceRight, false);
            setOn(priceLeft, true);
        }
    }
    writeStakeLabel();
}

void RoomCreator::ChangeTablePriceBackward() {
    auto& sel = RoomCreatorState::current();
    if (priceIndexHolder > 0) --priceIndexHolder;
    if (priceIndexHolder == 0) setOn(priceLeft, false);
    // Comes back on without a balance check, because ChangeTablePriceForward compares the coins
    // again on the next tap.
    setOn(priceRight, true);
    sel.selectedCoinCount = selectablePricesList[static_cast<std::size_t>(priceIndexHolder)];
    writeStakeLabel();
}

void RoomCreator::ChangeRoundCountForward() {
    auto& sel = RoomCreatorState::current();
    const int last = static_cast<int>(selectableRoundList.size()) - 1;
    // The index stops at the last entry, so a further tap writes the same score again. With three
    // scores, going from index 1 to 2 turns the right arrow off.
    if (roundIndexHolder < last) ++roundIndexHolder;
    setOn(roundLeft, true);
    if (roundIndexHolder == last) setOn(roundRight, false);
    sel.selectedRoundCount = selectableRoundList[static_cast<std::size_t>(roundIndexHolder)];
    setText(roundCountText, std::to_string(sel.selectedRoundCount));
}

void RoomCreator::ChangeRoundCountBackward() {
    auto& sel = RoomCreatorState::current();
    if (roundIndexHolder > 0) --roundIndexHolder;
    setOn(roundRight, true);
    if (roundIndexHolder == 0) setOn(roundLeft, false);
    sel.selectedRoundCount = selectableRoundList[static_cast<std::size_t>(roundIndexHolder)];
    setText(roundCountText, std::to_string(sel.selectedRoundCount));
}

void RoomCreator::SetIsPrivateOnRoom() {
    auto& sel = RoomCreatorState::current();
    sel.isPrivateRoom = !sel.isPrivateRoom;
    setText(privateRoomText, tr(sel.isPrivateRoom ? "ÖZEL ODA" : "HERKESE AÇIK"));
}

void RoomCreator::SetIsBlofluOnRoom() {
    auto& sel = RoomCreatorState::current();
    sel.isBloflu = !sel.isBloflu;
    setText(isBlofluText, tr(sel.isBloflu ? "AÇIK" : "KAPALI"));
}

void RoomCreator::SetChatOnRoom() {
    auto& sel = RoomCreatorState::current();
    sel.isChatEnabled = !sel.isChatEnabled;
    setText(chatText, tr(sel.isChatEnabled ? "AÇIK" : "KAPALI"));
    // The table's own chat button follows the choice at once, before any room exists.
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance(); ui && ui->chatBtn)
        ui->chatBtn->interactable = sel.isChatEnabled;
}

void RoomCreator::OnCloseRoomCreationPanel() {
    // A friend picked for this table must not carry over to the next one once the panel is closed.
    RoomCreatorState::current().isFriendSelectedBeforeRoomCreation = false;
    if (engine::Node* p = openTablePanel.get()) {
        if (auto* a = p->get<PanelAnimator>())
            a->SendItDown();
        else
            p->setActive(false);
    }
}

// The checks run in order: services present, player properties saved, stake covered by the
// balance, stake within limits. Each failure returns before a room is requested.
void RoomCreator::CreateRoomWithSelectedProperties() {
    auto* lobby = PhotonLobbyScript::instance();
    auto* room = roomsService();
    if (!lobby || !room) return;
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui) {
        if (ui->popUpEnding) ui->popUpEnding->setActive(false);
        if (ui->popUpRound) ui->popUpRound->setActive(false);
    }
    // The properties are sent again and this attempt ends; nothing retries it here, so the player
    // has to press create once more.
    if (!lobby->isPhotonPlayerPropertiesSaved()) {
        FirebaseManager::setFirebaseCustomEvent("error_photonPlayerPropertiesNotReady_createRoom");
        AccountDataScript::UpdatePhotonCustomProperties();
        showNode(lobby->view.pingWarningPanel, true);
        return;
    }
    auto& n = LobbyNeighbours::current();
    if (n.activateMatchLogic) n.activateMatchLogic(kIkili);
    // Makes OnJoinedRoom treat this as a fresh table with a count and a coin check, and lets
    // backToLobby delete the rejoin mark again.
    lobby->isCreateNewRoomForResumeAlone = false;
    if (n.CleanGame) n.CleanGame();

    auto& r = AccountDataScript::record();
    auto& sel = RoomCreatorState::current();
    if (r.BC_COIN < sel.selectedCoinCount) {
        setText(lobby->view.moreCoinsNeededText,
                tr("ODA AÇABİLMEK İÇİN YETERLİ ALTININIZ BULUNMUYOR!"));
        showNode(lobby->view.needMoreCoinPanel, true);
        return;
    }
    // Accepts 1 up to and including MAX_SEARCH_ROOM_COIN, the same limit OnJoinedRoom hands to
    // ReadRoom.
    if (sel.selectedCoinCount > r.MAX_SEARCH_ROOM_COIN || sel.selectedCoinCount < 1) {
        if (engine::Node* notice = lobby->view.createRoomFailedNotification.get()) {
            // Switched off and on so that a notice still showing starts over.
            notice->setActive(false);
            notice->setActive(true);
        }
        return;
    }
    // These copies keep what the room was created with; the resets change the toggles but not
    // these.
    sel.privateRoom = sel.isPrivateRoom ? 1 : 0;
    sel.chat = sel.isChatEnabled ? 1 : 0;
    sel.blof = sel.isBloflu ? 1 : 0;
    // Two seats, in line with the pot below, which is twice the stake.
    sel.maxPlayersOnRoom = 2;

    TableSpec spec;
    spec.stake = sel.selectedCoinCount;
    spec.kind = kIkili;
    spec.isPrivate = sel.isPrivateRoom;
    spec.appVersion = r.APP_VERSION_NUMBER;
    spec.bluff = sel.isBloflu;
    spec.gameModeName = tr("İKİLİ");
    spec.finishNum = sel.selectedRoundCount;
    spec.chat = sel.isChatEnabled;
    lobby->roomOption = MakeRoomOptions(spec);

    // Set before the join because OnJoinedRoom falls back to this value when the room gives no
    // stake.
    r.GAME_START_COIN = sel.selectedCoinCount;
    const std::string lang = Venkor::Localization::Language();
    auto& v = lobby->view;
    // Widened to 64 bits before doubling; a stake of 500 shows as 1,000, grouped as the language
    // requires.
    setText(v.coinForGameText,
            engine::formatNumber(std::int64_t{2} * sel.selectedCoinCount, "n0", lang));
    setText(v.endGameCount, "Bitiş\n" + std::to_string(sel.selectedRoundCount));
    if (ui) {
        for (auto* t : {ui->currentRoundText.get(), ui->currentRoundTextIphoneX.get()})
            if (t) t->text = "1/";
        for (auto* t : {ui->totalGameRoundText.get(), ui->totalGameRoundTextIphoneX.get()})
            if (t) t->text = std::to_string(sel.selectedRoundCount);
        if (ui->gameTypeText) ui->gameTypeText->text = spec.gameModeName;
    }
    if (auto* stock = v.cardHolder.get()) {
        // A running tween would go on changing the colour after it is set to white, so it is
        // stopped first.
        engine::tween::kill(stock);
        stock->setColor(engine::Color::white());
    }
    setText(v.deckListCountText, "52");
    // Has to come before createRoom: it raises isInGameScreen, and without that flag OnJoinedRoom
    // would leave the new room at once.
    lobby->openGamePanel("DİĞER OYUNCULAR \n BEKLENİYOR...", true);

    std::string name;
    if (sel.isPrivateRoom) {
        // Only a private room gets a name built here: the player's id, an underscore and a
        // five-digit number, such as ABC_48213. With no id it begins at the underscore.
        name = r.PLAYFAB_ID.value_or("") + "_" +
               std::to_string(context().random().range(10000, 99999));
    }
    showNode(openTablePanel, false);
    // A request turned down on the spot goes to the same handler the room service calls for a
    // failed creation, with empty error details.
    if (!room->createRoom(name, *lobby->roomOption, {kLobbyName})) lobby->OnCreateRoomFailed({});
}

}  // namespace zintu::lobby
