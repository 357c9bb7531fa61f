#pragma once
// The table-creation panel and the table-search panel of the lobby: the creation panel's
// stake, target score, bluff rule, privacy and chat, and the room made from them
// (RoomCreatorPanel.cpp); the search panel's stake range and bluff filter, the room list and
// the join on a tap (RoomCreatorSearch.cpp); their frames (RoomCreatorScreen.cpp); the private
// resume room a failed rejoin goes on alone in (RoomCreatorResume.cpp). The selections that
// outlive the panel live in RoomCreatorState.
#include <functional>
#include <string>
#include <vector>

#include "lobby/TableSearch.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::lobby {

struct SceneKit;
class PhotonLobbyScript;

class RoomCreator : public engine::Component, public services::rooms::RoomListener {
  public:
    static RoomCreator* instance();

    // ---- creation panel ----
    std::vector<int> selectablePricesList;  // stakes offered, ascending
    std::vector<int> selectableRoundList;   // target scores offered
    int priceIndexHolder = 0;
    int roundIndexHolder = 0;

    engine::NodeRef openTablePanel;
    WidgetRef<engine::Text> coinCountText, roundCountText, privateRoomText, chatText, isBlofluText,
        gameModeText;
    WidgetRef<engine::Button> priceLeft, priceRight, roundLeft, roundRight, gameModeLeft,
        gameModeRight;

    void InitDefaultRoomPropertiesIkili();
    // Resets the selections; with true the panel opens as well.
    void InitDefaultRoomPropertiesDortlu(bool activateTablePanel);
    void ChangeTablePriceForward();
    void ChangeTablePriceBackward();
    void ChangeRoundCountForward();
    void ChangeRoundCountBackward();
    void SetIsPrivateOnRoom();
    void SetIsBlofluOnRoom();
    void SetChatOnRoom();
    void InitDefaultBooleanProperties();
    void CreateRoomWithSelectedProperties();
    void OnCloseRoomCreationPanel();

    // ---- search panel ----
    std::vector<int> selectablePricesList_SearchRoom;  // range bounds, -1 first
    std::vector<StakeRange> SQL_LobbyFilter_Prices;
    RangeSelector priceSelector_SearchRoom;  // position and upper bound of the chosen range
    std::vector<int> selectableRoundList_SearchRoom;  // entry 0 means any
    int roundIndexHolder_SearchRoom = 0;
    int selectedRoundCount_SearchRoom = -1;
    int blofIndexHolder_SearchRoom = -1;
    int searchRoomFilterIndex = 0;
    int currentGameType_SearchRoom = 0;
    bool searchingRooms = false;

    engine::NodeRef searchTablePanel, searchTablePrefab, searchTableContentTransform,
        handGlassSearchTable, cantFindAnyTableText, SearchRoomHighPriceWarningPanel,
        searchTableErrorNotification, tableClosedNotification;
    WidgetRef<engine::Text> coinCountText_SearchRoom, roundCountText_SearchRoom,
        blofText_SearchRoom, gameModeText_SearchRoom;
    WidgetRef<engine::Button> priceLeft_SearchRoom, priceRight_SearchRoom, roundLeft_SearchRoom,
        roundRight_SearchRoom, blofLeftSearchRoom, blofRight_SearchRoom;
    float rowHeight = 96;

    void AddFilterPrices();
    void InitDefaultRoomProperties_SearchRoom_Ikili();
    void ChangeTablePriceForward_SearchRoom();
    void ChangeTablePriceBackward_SearchRoom();
    void ChangeTableBlofForward_SearchRoom();
    void ChangeTableBlofBackward_SearchRoom();
    void ChangeRoundCountForward_SearchRoom();
    void ChangeRoundCountBackward_SearchRoom();
    void SearchTable(bool overRideSearch);
    void ClearSearchTableResult();
    void JoinSelectedRoom(const std::string& roomName, int roomGold);
    void JoinSelectedRoomDirectly();
    void PlayNow();
    void CloseSearchPanel();

    // ---- resume room (RoomCreatorResume.cpp) ----
    // The private room a failed rejoin's play-alone snapshot goes on in; tried three times.
    static constexpr int kResumeRoomTries = 3;
    void CreateRoomForReconnectedAlone();
    // The room service refused the resume room: tried again, or given up after the last try.
    void resumeRoomCreationFailed();
    // Room entry's last step in the resume room: the saved seat, the computer opposite.
    void SeatInResumeRoom();

    // ---- lifecycle and room-service callbacks ----
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnRoomListUpdate(const std::vector<services::rooms::RoomInfo>& list) override;
    void OnOperationError(const services::rooms::ErrorInfo& error) override;

  private:
    services::rooms::RoomService* roomsService() const;
    void attachRooms();
    void takeTitleLists();
    void writeStakeLabel();
    void writeSearchRangeLabel();
    void writeBlofLabel_SearchRoom();
    void writeRoundLabel_SearchRoom();
    void requestRoomList();
    void searchFailed();
    void fillRow(int index, const services::rooms::RoomInfo& room);
    std::string grouped(std::int64_t v) const;

    engine::Routine resumeRoomRoutine();

    services::rooms::RoomService* attached_ = nullptr;
    engine::RoutineHandle search_;
    engine::RoutineHandle resumeRoom_;
    int resumeRoomTries_ = 0;
};

// The creation and search panels on the scene root; fills the lobby entries that open them.
RoomCreator& BuildRoomCreatorPanels(SceneKit& kit, PhotonLobbyScript& lobby);

}  // namespace zintu::lobby
