/*
 * Keeps the entry lists of the three boards and makes the loader reachable through a per-app slot,
 * which Awake fills and OnDestroy empties. Taps on the boards' places are passed to
 * FriendsAndLeaderBoard with the board they belong to, and are dropped when that screen does not
 * exist.
 */
#include "social/LeaderBoardLoader.h"

#include "platform/engine/Context.h"
#include "social/FriendsAndLeaderBoard.h"

namespace zintu::social {

namespace {
struct LoaderSlot {
    LeaderBoardLoader* instance = nullptr;
};
}  // namespace

LeaderBoardLoader* LeaderBoardLoader::instance() {
    return engine::ctx().get<LoaderSlot>().instance;
}

void LeaderBoardLoader::Awake() {
    context().get<LoaderSlot>().instance = this;
}

void LeaderBoardLoader::OnDestroy() {
    auto& slot = context().get<LoaderSlot>();
    // If another loader has taken the slot in its Awake, destroying this one must not empty it.
    if (slot.instance == this) slot.instance = nullptr;
}

std::vector<LeaderBoardsProperties>& LeaderBoardLoader::ListOf(Board b) {
    switch (b) {
        case Board::AllTime:
            return leaderBoardsPlayers;
        case Board::Weekly:
            return weeklyLeaderBoardsPlayers;
        case Board::Friends:
            break;
    }
    // Friends leaves the switch and ends here, which also gives the function a result on every
    // path.
    return friendsLeaderBoardList;
}

void LeaderBoardLoader::LoadLeaderBoardsPlayer(int place) {
    if (auto* f = FriendsAndLeaderBoard::instance()) f->OpenBoardEntryCard(Board::AllTime, place);
}
void LeaderBoardLoader::LoadLeaderBoardsPlayerWeekly(int place) {
    if (auto* f = FriendsAndLeaderBoard::instance()) f->OpenBoardEntryCard(Board::Weekly, place);
}
void LeaderBoardLoader::LoadLeaderBoardsFriendPlayer(int place) {
    if (auto* f = FriendsAndLeaderBoard::instance()) f->OpenBoardEntryCard(Board::Friends, place);
}

void LeaderBoardLoader::ClearLists() {
    leaderBoardsPlayers.clear();
    weeklyLeaderBoardsPlayers.clear();
    friendsLeaderBoardList.clear();
}

}  // namespace zintu::social
