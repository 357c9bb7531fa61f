#pragma once
// The holder of the three boards' entry lists and of the stats card's five value labels. The
// slots' taps open the stats card for the entry at their place.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "shared/WidgetRef.h"
#include "social/BoardRecords.h"

namespace zintu::engine {
class Text;
}

namespace zintu::social {

enum class Board;

class LeaderBoardLoader : public engine::Component {
  public:
    static LeaderBoardLoader* instance();
    void Awake() override;
    void OnDestroy() override;

    std::vector<LeaderBoardsProperties> leaderBoardsPlayers, weeklyLeaderBoardsPlayers,
        friendsLeaderBoardList;
    bool isLeaderBoardLoaded = false, isWeeklyLeaderboardLoaded = false;
    // The entry whose card is open, and the place of the tapped slot.
    std::optional<LeaderBoardsProperties> activeUser;
    int selected = 0;

    WidgetRef<engine::Text> leaderBoardPlayer_WinRate, leaderBoardPlayer_WinGames,
        leaderBoardPlayer_totalGames, leaderBoardPlayer_totalGold, leaderBoardPlayer_playerLevel;
    std::string defaultLeaderBoardIcon = "defaultLeaderBoardIcon";

    std::vector<LeaderBoardsProperties>& ListOf(Board b);
    // Taps on the slots (place 1-based).
    void LoadLeaderBoardsPlayer(int place);
    void LoadLeaderBoardsPlayerWeekly(int place);
    void LoadLeaderBoardsFriendPlayer(int place);
    // Every sign-in: the lists are emptied, the loaded flags stay.
    void ClearLists();
};

}  // namespace zintu::social
