// The table search: the stake range and bluff filter, the room list of the lobby and its rows,
// the join on a tap (with a confirmation for a high stake) and the play-now button. A list
// that never comes ends the search after a time-out with the search-error notice.
#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"

namespace zintu::lobby {

using account::AccountDataScript;
namespace rooms = services::rooms;

namespace {

// Timers are started and cancelled by these names, so invoke and cancelInvoke must be given the
// same constant.
constexpr const char* kRequestList = "SearchRequestList";
constexpr const char* kSearchTimeout = "SearchTimeout";

// The Turkish wording or tag itself is the lookup key, so changing a literal passed here changes
// which text is looked up.
std::string tr(const char* key) {
    return LocalizationManager::Text(key);
}

void setText(const WidgetRef<engine::Text>& ref, const std::string& text) {
    if (auto* t = ref.get()) t->text = text;
}

void setOn(const WidgetRef<engine::Button>& ref, bool on) {
    if (auto* b = ref.get()) b->interactable = on;
}

// Switching the notice off first makes one that is still showing be enabled afresh, so a second
// error in a row is also noticed.
void flash(const engine::NodeRef& ref) {
    if (engine::Node* n = ref.get()) {
        n->setActive(false);
        n->setActive(true);
    }
}

std::int64_t coins() {
    return AccountDataScript::record().BC_COIN;
}

}  // namespace

// Builds the ranges from the price list and the balance only while none exist. Later calls return
// at once, which is why the step methods can call this every time; a changed balance does not
// rebuild a filled list.
void RoomCreator::AddFilterPrices() {
    if (!SQL_LobbyFilter_Prices.empty()) return;
    SQL_LobbyFilter_Prices = FilterPriceRanges(selectablePricesList_SearchRoom, coins());
}

// A selected value of -1 stands for any stake. Otherwise selected is the upper end and position
// the index of the range that gives the lower end: a range starting at 100 with 500 selected shows
// "100-500". The position must lie inside the list.
void RoomCreator::writeSearchRangeLabel() {
    const auto& s = priceSelector_SearchRoom;
    if (s.selected == -1 || SQL_LobbyFilter_Prices.empty()) {
        setText(coinCountText_SearchRoom, tr("FARKETMEZ"));
        return;
    }
    const int lower = SQL_LobbyFilter_Prices[static_cast<std::size_t>(s.position)].first;
    setText(coinCountText_SearchRoom, grouped(lower) + "-" + grouped(s.selected));
}

void RoomCreator::writeBlofLabel_SearchRoom() {
    const char* key = blofIndexHolder_SearchRoom == -1  ? "FARKETMEZ"
                      : blofIndexHolder_SearchRoom == 0 ? "BLÖFSÜZ"
                                                        : "BLÖF";
    setText(blofText_SearchRoom, tr(key));
    // The arrows follow from the index alone: at -1 the left one is off, at 1 the right one, and
    // at 0 both are on.
    setOn(blofLeftSearchRoom, blofIndexHolder_SearchRoom > -1);
    setOn(blofRight_SearchRoom, blofIndexHolder_SearchRoom < 1);
}

// Index 0 reads as any score, whatever number the list holds there. The list must not be empty,
// because the index is used without a check; the step methods keep it between 0 and the last
// entry.
void RoomCreator::writeRoundLabel_SearchRoom() {
    selectedRoundCount_SearchRoom =
        selectableRoundList_SearchRoom[static_cast<std::size_t>(roundIndexHolder_SearchRoom)];
    setText(roundCountText_SearchRoom, roundIndexHolder_SearchRoom == 0
                                           ? tr("FARKETMEZ")
                                           : std::to_string(selectedRoundCount_SearchRoom));
}

void RoomCreator::InitDefaultRoomProperties_SearchRoom_Ikili() {
    auto* lobby = PhotonLobbyScript::instance();
    const auto& r = AccountDataScript::record();
    // A player below the minimum coins gets the panel asking for more coins, and the search panel
    // stays closed.
    if (r.BC_COIN < r.MIN_START_COIN) {
        if (lobby) {
            setText(lobby->view.moreCoinsNeededText, tr("YETERSIZAU"));
            showNode(lobby->view.needMoreCoinPanel, true);
        }
        return;
    }
    takeTitleLists();
    AddFilterPrices();
    showNode(searchTablePanel, true);
    currentGameType_SearchRoom = kIkili;
    searchRoomFilterIndex = kIkili;
    setText(gameModeText_SearchRoom, tr("İKİLİ"));
    // A fresh selector drops the range chosen the last time the panel was open. The right arrow
    // needs at least two ranges: with one there is nothing to step to.
    priceSelector_SearchRoom = RangeSelector{};
    priceSelector_SearchRoom.rightOn = SQL_LobbyFilter_Prices.size() > 1;
    setOn(priceLeft_SearchRoom, false);
    setOn(priceRight_SearchRoom, priceSelector_SearchRoom.rightOn);
    writeSearchRangeLabel();
    roundIndexHolder_SearchRoom = 0;
    setOn(roundLeft_SearchRoom, false);
    setOn(roundRight_SearchRoom, true);
    writeRoundLabel_SearchRoom();
    blofIndexHolder_SearchRoom = -1;
    writeBlofLabel_SearchRoom();
}

void RoomCreator::ChangeTablePriceForward_SearchRoom() {
    AddFilterPrices();
    // The step changes only the selector. Arrows and label are copied from it afterwards, and
    // SearchTable's widening loop relies on rightOn being up to date after this call.
    StepRangeForward(SQL_LobbyFilter_Prices, coins(), priceSelector_SearchRoom);
    setOn(priceLeft_SearchRoom, priceSelector_SearchRoom.leftOn);
    setOn(priceRight_SearchRoom, priceSelector_SearchRoom.rightOn);
    writeSearchRangeLabel();
}

void RoomCreator::ChangeTablePriceBackward_SearchRoom() {
    AddFilterPrices();
    StepRangeBackward(SQL_LobbyFilter_Prices, priceSelector_SearchRoom);
    setOn(priceLeft_SearchRoom, priceSelector_SearchRoom.leftOn);
    setOn(priceRight_SearchRoom, priceSelector_SearchRoom.rightOn);
    writeSearchRangeLabel();
}

void RoomCreator::ChangeTableBlofForward_SearchRoom() {
    if (blofIndexHolder_SearchRoom < 1) ++blofIndexHolder_SearchRoom;
    writeBlofLabel_SearchRoom();
}

void RoomCreator::ChangeTableBlofBackward_SearchRoom() {
    if (blofIndexHolder_SearchRoom > -1) --blofIndexHolder_SearchRoom;
    writeBlofLabel_SearchRoom();
}

void RoomCreator::ChangeRoundCountForward_SearchRoom() {
    // With five entries last is 4: a step from 3 lands on 4 and turns the right arrow off, and a
    // further call leaves the index at 4.
    const int last = static_cast<int>(selectableRoundList_SearchRoom.size()) - 1;
    if (roundIndexHolder_SearchRoom < last) ++roundIndexHolder_SearchRoom;
    setOn(roundLeft_SearchRoom, true);
    setOn(roundRight_SearchRoom, roundIndexHolder_SearchRoom < last);
    writeRoundLabel_SearchRoom();
}

void RoomCreator::ChangeRoundCountBackward_SearchRoom() {
    if (roundIndexHolder_SearchRoom > 0) --roundIndexHolder_SearchRoom;
    setOn(roundRight_SearchRoom, true);
    setOn(roundLeft_SearchRoom, roundIndexHolder_SearchRoom > 0);
    writeRoundLabel_SearchRoom();
}

// Starts a search that ends in OnRoomListUpdate or searchFailed. searchingRooms stays true in
// between, so a second tap is ignored, and each way out must reset it or no further search could
// start.
void RoomCreator::SearchTable(bool overRideSearch) {
    auto* room = roomsService();
    if (!room || room->state() != rooms::ClientState::ConnectedToMaster) {
        flash(searchTableErrorNotification);
        return;
    }
    if (searchingRooms) return;
    showNode(handGlassSearchTable, true);
    showNode(cantFindAnyTableText, false);
    searchingRooms = true;
    // Steps the range forward until the selector turns its right arrow off, so the search runs
    // with the last range that can be reached.
    if (overRideSearch) {
        AddFilterPrices();
        while (priceSelector_SearchRoom.rightOn) ChangeTablePriceForward_SearchRoom();
    }
    ClearSearchTableResult();
    // The request goes out a second later and reads the filters only then, so a stepper tapped
    // during that second still counts.
    invoke(kRequestList, 1, [this] { requestRoomList(); });
}

void RoomCreator::requestRoomList() {
    auto* room = roomsService();
    const auto& r = AccountDataScript::record();
    SearchQuery q;
    q.kind = searchRoomFilterIndex;
    // An upper end of -1 means no range was chosen; the lower end then keeps the query's default.
    q.upper = priceSelector_SearchRoom.selected;
    if (q.upper != -1 && !SQL_LobbyFilter_Prices.empty())
        q.lower =
            SQL_LobbyFilter_Prices[static_cast<std::size_t>(priceSelector_SearchRoom.position)]
                .first;
    q.minStart = r.MIN_START_COIN;
    q.coins = r.BC_COIN;
    q.appVersion = r.APP_VERSION_NUMBER;
    q.bluff = blofIndexHolder_SearchRoom;
    // The service is checked again because a second has passed since SearchTable did so. A refused
    // request fails right away and starts no time-out.
    if (!room || !room->getCustomRoomList({kLobbyName}, SearchRoomFilter(q))) {
        searchFailed();
        return;
    }
    invoke(kSearchTimeout, kSearchTimeoutSeconds, [this] {
        if (searchingRooms) searchFailed();
    });
}

// The search ends without rows: the busy indicator goes, the error notice shows.
void RoomCreator::searchFailed() {
    // A failure can arrive before the time-out has run. Left pending, that timer could end the
    // next search, which sets the same flag.
    cancelInvoke(kSearchTimeout);
    searchingRooms = false;
    showNode(handGlassSearchTable, false);
    flash(searchTableErrorNotification);
}

void RoomCreator::OnOperationError(const rooms::ErrorInfo& error) {
    // Errors of other operations, or a list error while no search is running, don't concern this
    // panel.
    if (searchingRooms && error.operation == "list") searchFailed();
}

void RoomCreator::ClearSearchTableResult() {
    if (engine::Node* c = searchTableContentTransform.get())
        for (const auto& child : c->children()) engine::Destroy(child.get());
}

void RoomCreator::OnRoomListUpdate(const std::vector<rooms::RoomInfo>& list) {
    // The lobby's copy is refreshed by every list, including those this panel did not ask for.
    if (auto* lobby = PhotonLobbyScript::instance()) lobby->rooms = list;
    // Only the answer to a search of this panel fills it.
    if (!searchingRooms) return;
    // The answer is here, so the time-out is stopped before the rows are built.
    cancelInvoke(kSearchTimeout);
    showNode(handGlassSearchTable, false);
    if (list.empty()) {
        showNode(cantFindAnyTableText, true);
        searchingRooms = false;
        return;
    }
    ClearSearchTableResult();
    if (engine::Node* c = searchTableContentTransform.get()) {
        const engine::Vec2 size = c->sizeDelta();
        c->setSizeDelta({size.x, rowHeight * static_cast<float>(list.size())});
    }
    for (int i = 0; i < kMaxSearchRows && i < static_cast<int>(list.size()); ++i)
        fillRow(i, list[static_cast<std::size_t>(i)]);
    searchingRooms = false;
}

void RoomCreator::JoinSelectedRoom(const std::string& roomName, int roomGold) {
    auto* lobby = PhotonLobbyScript::instance();
    if (!lobby) return;
    // While the player's properties are not yet saved nobody joins: they are sent again, the ping
    // warning shows and the player has to tap the row once more.
    if (!lobby->isPhotonPlayerPropertiesSaved()) {
        FirebaseManager::setFirebaseCustomEvent("error_photonPlayerPropertiesNotReady_searchTable");
        AccountDataScript::UpdatePhotonCustomProperties();
        showNode(lobby->view.pingWarningPanel, true);
        return;
    }
    // Stored before the stake check, because both the direct join and the Accept button of the
    // confirmation read the room name from here.
    lobby->tempSearchName = roomName;
    const auto& r = AccountDataScript::record();
    if (!AsksHighStakeConfirmation(roomGold, r.BC_COIN, r.MIN_START_COIN))
        JoinSelectedRoomDirectly();
    else
        showNode(SearchRoomHighPriceWarningPanel, true);
}

// Reached directly for an ordinary stake and through the Accept button for a high one, so the
// confirmation panel is sent down in both cases.
void RoomCreator::JoinSelectedRoomDirectly() {
    auto* lobby = PhotonLobbyScript::instance();
    auto* room = roomsService();
    if (!lobby || !room) return;
    sendDown(SearchRoomHighPriceWarningPanel);
    auto& n = LobbyNeighbours::current();
    if (n.CleanGame) n.CleanGame();
    lobby->isConnectedFromSearch = true;
    lobby->isInGameScreen = true;
    // Joining a chosen table drops a pending resume: with this mark off, resumeRoomCreationFailed
    // returns without another try.
    lobby->isCreateNewRoomForResumeAlone = false;
    ClearSearchTableResult();
    showNode(lobby->view.panelReconnecting, true);
    // The flags and the reconnecting panel are set before the request, so they are in place when
    // its outcome arrives. A request that can't even be sent is handled as a failed join at once.
    if (!room->joinRoom(lobby->tempSearchName)) lobby->joinFailure();
}

void RoomCreator::PlayNow() {
    // The stake, bluff and score chosen in this panel are not passed on; PlayIkili does its own
    // matching. The panel closes whether or not a game was started.
    if (currentGameType_SearchRoom == kIkili)
        if (auto* lobby = PhotonLobbyScript::instance()) lobby->PlayIkili();
    CloseSearchPanel();
}

void RoomCreator::CloseSearchPanel() {
    sendDown(searchTablePanel);
}

}  // namespace zintu::lobby
