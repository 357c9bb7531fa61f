#pragma once
// The match's remote calls: their names, channels and argument types, and the one boundary
// every received call passes before a handler sees it. decode() takes the exact arity and
// types; senderRefusal() checks the verified sender and what can be checked on arrival (moves
// and answers are checked again against the rules when they are applied). A refused call is
// dropped and logged once by the caller; it never reaches the error exit.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/rooms/wire.h"

namespace zintu::match {

using services::rooms::Args;

namespace names {
// Channels: the match component, the gift manager and the chat manager.
inline constexpr const char* kMatchChannel = "PhotonInGameIkiliScript";
inline constexpr const char* kGiftChannel = "GiftManager";
inline constexpr const char* kChatChannel = "ChatManager";

inline constexpr const char* kSeatUpdated = "PhotonRPCIhaleli_onSeatUpdated";
inline constexpr const char* kStartNewGame = "PhotonRPCIhaleli_startNewGame";
inline constexpr const char* kStartNewHand = "PhotonRPCIhaleli_startNewHand";
inline constexpr const char* kCardReceived = "PhotonRPCIhaleli_PlayerCardReceived";
inline constexpr const char* kCardReceivedToResume = "PhotonRPCIhaleli_PlayerCardReceivedToResume";
inline constexpr const char* kResumeWithoutCard = "CallPlayerResumeWithoutCard";
inline constexpr const char* kArrangeCardsAgain = "ArrangeCardsAgainRPC";
inline constexpr const char* kOkButton = "OnClickOkButton";
inline constexpr const char* kShowBlofCard = "OnClickShowBlofCard";
inline constexpr const char* kReadyOnGameFinish = "SetPlayerIsReadyOnGameFinish";
inline constexpr const char* kKickPlayer = "PhotonRPCIhaleli_onKickPlayer";
inline constexpr const char* kKickToAnotherRoom = "PhotonRPCIhaleli_onKickPlayersToJoinAnotherRoom";
inline constexpr const char* kSendGift = "SendGift";
inline constexpr const char* kSendChat = "SendChat";

// The name a quitting opponent is drawn under while the table waits.
inline constexpr const char* kPlayerQuit = "PLAYER-QUIT";
}  // namespace names

enum class CallKind {
    SeatUpdated,
    StartNewGame,
    StartNewHand,
    CardReceived,
    CardReceivedToResume,
    ResumeWithoutCard,
    ArrangeCardsAgain,
    OkButton,
    ShowBlofCard,
    ReadyOnGameFinish,
    KickPlayer,
    KickToAnotherRoom,
    SendGift,
    SendChat,
};
const char* nameOf(CallKind kind);

// A match state carried by a returner's resume call, with its lengths and ranges checked.
// `playersCollectedCardCount` holds the two seats' counts and then the rules values the two
// devices must agree on that the call has no place for (older senders send the two counts only;
// older receivers read entries 0 and 1 and ignore the rest).
namespace carried {
enum : std::size_t {
    kLastSlider = 2,
    kSlidePlayer,
    kNumOfHand,
    kTurnCount,
    kNumOfPlayedGame,
    kCanDeliverCards,
    kRoundFinished,
    kGameFinished,
    kCount  // the length of the list with them
};
}  // namespace carried

struct ResumeState {
    std::vector<int> deskCards, playerCards0, playerCards1;
    bool isBlof = false, isCardThrowingScreen = false, isHandFinishScreen = false,
         isGameFinishScreen = false;
    std::vector<int> playersTempPoints, playersTotalPoints, playersCollectedCardCount,
        emergingCards, cardsOnDeskID, playerGiftIndex;
    int ihaleOrderPlayer = 0, tempMaxPlayer = 0, firstThrowPlayer = 0, finishNum = 0,
        totalCardCountOnDesk = 0;
};

// One decoded call; only the fields of its kind are set.
struct MatchCall {
    CallKind kind = CallKind::OkButton;
    int seat = -1;  // seatNumber, playerID, fromPlayer, the ready seat
    int card = -1;
    bool flag = false;  // isBlof, dofadeReady, decreaseCoin
    int mover = -1;
    int coin = 0, level = 0;  // seat update; start coin
    int numOfHand = 0, numOfPlayedGame = 0;
    std::vector<int> cards;  // a deck
    std::vector<int> totals;
    float arrangeTime = 0;
    std::string name, facebookID, displayName;
    int toPlayer = -1, giftID = -1, sentenceID = -1, tab = -1;
    std::optional<ResumeState> resume;
};

// Exact arity and types; nothing when the call is unknown or malformed (why says which).
std::optional<MatchCall> decode(const std::string& channel, const std::string& method,
                                const Args& args, std::string* why = nullptr);

// What the receiver knows when a call arrives.
struct ArrivalView {
    std::string senderUserId;
    bool senderIsMaster = false;
    int senderSeat = -1;  // the seat whose "SEAT"n names the sender, -1 for none
    std::string ownUserId;
    int ownSeat = -1;
    bool atTable = false;
    bool matchRunning = false;
    bool matchEndPhase = false;      // the match-end screen is up, no match running
    bool waitingAsReturner = false;  // isReconnectedPlayer
    std::array<bool, 2> isBot{};
    std::function<std::string(int seat)> seatName;  // room "SEAT"n, "" when absent
    int roomFinishNum = 0;
    int giftCount = 0;                     // gifts the gift list offers
    std::array<int, 4> sentencesPerTab{};  // quick-chat sentences per tab
};

std::optional<std::string> senderRefusal(const MatchCall& call, const ArrivalView& view);

// Builders for the sending side, in the order the receivers decode.
Args seatUpdatedArgs(int seat, const std::string& name, const std::string& facebookID,
                     const std::string& displayName, int coin, int level);
Args startNewGameArgs(const std::vector<int>& deck, int startCoin, int mover);
Args startNewHandArgs(const std::vector<int>& deck, int numOfHand, int numOfPlayedGame,
                      const std::vector<int>& totals, int mover);
Args cardArgs(int seat, int card, bool isBlof);
Args arrangeArgs(const std::vector<int>& deck, float arrangeTime, int mover);
Args readyArgs(int seat);
Args kickArgs(const std::string& name);
// A resume call's values; with a move ("PhotonRPCIhaleli_PlayerCardReceivedToResume") its seat
// and card follow the deck.
Args resumeArgs(const ResumeState& st, std::optional<std::pair<int, int>> move);

}  // namespace zintu::match
