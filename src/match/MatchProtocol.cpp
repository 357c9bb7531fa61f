/*
 * Turns the match's remote calls from loose argument lists into typed MatchCall values and back,
 * and decides whether a call may be obeyed. An arriving call goes through decode, which checks
 * name, channel, argument count and types, and then through senderRefusal, which weighs the sender
 * and the values against the receiving device's view of the room. Resume states get a further
 * consistency check there. The builders write the lists that decode reads, so an argument's
 * position has to change in the shape table, the reader and the builder together. Nothing is kept
 * between calls.
 */
#include "match/MatchProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>

#include "match/OnlineDeck.h"

namespace zintu::match {

using services::rooms::Value;

// decode compares arriving method names with these, so a kind added to the enum needs a case here
// as well as a row in kShapes.
const char* nameOf(CallKind kind) {
    switch (kind) {
        case CallKind::SeatUpdated:
            return names::kSeatUpdated;
        case CallKind::StartNewGame:
            return names::kStartNewGame;
        case CallKind::StartNewHand:
            return names::kStartNewHand;
        case CallKind::CardReceived:
            return names::kCardReceived;
        case CallKind::CardReceivedToResume:
            return names::kCardReceivedToResume;
        case CallKind::ResumeWithoutCard:
            return names::kResumeWithoutCard;
        case CallKind::ArrangeCardsAgain:
            return names::kArrangeCardsAgain;
        case CallKind::OkButton:
            return names::kOkButton;
        case CallKind::ShowBlofCard:
            return names::kShowBlofCard;
        case CallKind::ReadyOnGameFinish:
            return names::kReadyOnGameFinish;
        case CallKind::KickPlayer:
            return names::kKickPlayer;
        case CallKind::KickToAnotherRoom:
            return names::kKickToAnotherRoom;
        case CallKind::SendGift:
            return names::kSendGift;
        case CallKind::SendChat:
            return names::kSendChat;
    }
    // Reached only by a value outside the enum.
    return "";
}

namespace {

// Reads the arguments in order; any wrong type makes the whole call fail.
struct Reader {
    // Held by reference, so the argument list has to outlive the reader.
    const Args& args;
    std::size_t at = 0;
    bool ok = true;
    template <class T>
    const T* next() {
        // After the first failure each further read fails too, without moving on. That lets decode
        // read all of a call's arguments in a row and test ok once at the end. Running past the
        // end of the list is a failure like a wrong type.
        if (!ok || at >= args.size()) {
            ok = false;
            return nullptr;
        }
        // The stored type must match exactly: an integer where a float is expected is refused, not
        // converted.
        const T* v = std::get_if<T>(&args[at++]);
        if (!v) ok = false;
        return v;
    }
    // The zero returned on failure is only a filler, as are the empty values of the readers below;
    // decode drops the whole call when ok is false.
    int i() {
        auto* v = next<std::int32_t>();
        return v ? *v : 0;
    }
    bool b() {
        auto* v = next<bool>();
        return v && *v;
    }
    float f() {
        auto* v = next<float>();
        return v ? *v : 0.f;
    }
    std::vector<int> a() {
        auto* v = next<std::vector<std::int32_t>>();
        return v ? std::vector<int>(v->begin(), v->end()) : std::vector<int>{};
    }
    std::string s() {
        auto* v = next<std::string>();
        return v ? *v : std::string{};
    }
    // The argument must be present and hold the empty alternative; any real value in its place
    // fails the call.
    void null() { next<std::monostate>(); }
};

// What an arriving call must look like before its arguments are read; arity counts placeholders
// too.
struct Shape {
    CallKind kind;
    const char* channel;
    std::size_t arity;
};

// The resume rows differ by the seat and card of the move: 18 values for the bare state, 20 with
// them. A changed argument list needs its number changed here, or decode refuses each such call as
// wrong arity.
const Shape kShapes[] = {
    {CallKind::SeatUpdated, names::kMatchChannel, 7},
    {CallKind::StartNewGame, names::kMatchChannel, 3},
    {CallKind::StartNewHand, names::kMatchChannel, 5},
    {CallKind::CardReceived, names::kMatchChannel, 3},
    {CallKind::CardReceivedToResume, names::kMatchChannel, 20},
    {CallKind::ResumeWithoutCard, names::kMatchChannel, 18},
    {CallKind::ArrangeCardsAgain, names::kMatchChannel, 3},
    {CallKind::OkButton, names::kMatchChannel, 0},
    {CallKind::ShowBlofCard, names::kMatchChannel, 0},
    {CallKind::ReadyOnGameFinish, names::kMatchChannel, 2},
    {CallKind::KickPlayer, names::kMatchChannel, 2},
    {CallKind::KickToAnotherRoom, names::kMatchChannel, 0},
    {CallKind::SendGift, names::kGiftChannel, 4},
    {CallKind::SendChat, names::kChatChannel, 3},
};

// The values of a resume state after the seat and card (call 5) or from the start (call 6).
ResumeState readResume(Reader& r, bool withMove, MatchCall& call) {
    // Each read moves the position on, so the order of these statements is the wire format and
    // must match resumeArgs.
    ResumeState st;
    st.deskCards = r.a();
    // The move is not in front of the state but between the deck and the rest of it.
    if (withMove) {
        call.seat = r.i();
        call.card = r.i();
    }
    st.isBlof = r.b();
    call.flag = st.isBlof;
    st.playerCards0 = r.a();
    st.playerCards1 = r.a();
    st.isCardThrowingScreen = r.b();
    st.isHandFinishScreen = r.b();
    st.isGameFinishScreen = r.b();
    st.playersTempPoints = r.a();
    st.playersTotalPoints = r.a();
    st.playersCollectedCardCount = r.a();
    st.emergingCards = r.a();
    st.ihaleOrderPlayer = r.i();
    st.tempMaxPlayer = r.i();
    st.firstThrowPlayer = r.i();
    st.finishNum = r.i();
    st.cardsOnDeskID = r.a();
    st.playerGiftIndex = r.a();
    st.totalCardCountOnDesk = r.i();
    return st;
}

// Two players sit at the table; this test also guards the places where a seat is used as an index.
bool inSeatRange(int seat) {
    return seat == 0 || seat == 1;
}

// More passes than any match to the highest target plays.
constexpr int kMaxPassesCarried = 100000;

// Returns the first fault found, or nothing when the state is consistent. The length test has to
// stay first, since the later steps index and slice these lists without looking again.
std::optional<std::string> resumeRefusal(const ResumeState& st, int roomFinishNum) {
    if (st.deskCards.size() != 52 || st.playerCards0.size() != 4 || st.playerCards1.size() != 4 ||
        st.playersTempPoints.size() < 2 || st.playersTotalPoints.size() < 2 ||
        st.playersCollectedCardCount.size() < 2 || st.playerGiftIndex.size() != 4)
        return "resume state lengths";
    // Every card is in one place; only the four table cards stay in their deck places while they
    // lie on the pile, until the first capture clears those places.
    std::set<int> seen;
    // Deck places below kTableLow are judged together with the hands and the pile; the places from
    // there on follow a looser rule further down.
    const std::vector<int> stock(st.deskCards.begin(), st.deskCards.begin() + kTableLow);
    for (const auto* list : {&stock, &st.playerCards0, &st.playerCards1, &st.cardsOnDeskID}) {
        for (int id : *list) {
            if (id < -1 || id >= kDeckSize) return "resume card id out of range";
            // -1 marks an empty place and may occur any number of times. A real card may occur
            // once: id 17 in a hand and again on the pile is refused.
            if (id != -1 && !seen.insert(id).second) return "resume card id repeated";
        }
    }
    std::set<int> table;
    for (std::size_t pos = kTableLow; pos < st.deskCards.size(); ++pos) {
        const int id = st.deskCards[pos];
        if (id < -1 || id >= kDeckSize) return "resume card id out of range";
        if (id == -1) continue;
        const bool onPile = std::find(st.cardsOnDeskID.begin(), st.cardsOnDeskID.end(), id) !=
                            st.cardsOnDeskID.end();
        // A card in a table place may also lie on the pile. Id 30 there and on the pile passes; id
        // 30 there and in a hand is refused, and so is id 30 in two table places.
        if (!table.insert(id).second || (seen.count(id) && !onPile))
            return "resume card id repeated";
    }
    // These are checked for range only. They may repeat cards found elsewhere, but -1 is not
    // accepted here.
    for (int id : st.emergingCards)
        if (id < 0 || id >= kDeckSize) return "resume card id out of range";
    if (!inSeatRange(st.ihaleOrderPlayer) || !inSeatRange(st.firstThrowPlayer) ||
        !inSeatRange(st.tempMaxPlayer))
        return "resume seat out of range";
    const auto& cc = st.playersCollectedCardCount;
    for (std::size_t i = 0; i < 2; ++i)
        if (cc[i] < 0 || cc[i] > kDeckSize) return "resume collected count out of range";
    // Exactly two entries are the plain collected counts and pass as they are. A longer list also
    // carries further match values, and then it has to be long enough for all of them.
    if (cc.size() > 2) {
        using namespace carried;
        if (cc.size() < kCount) return "resume carried values cut short";
        // Both bounds are inclusive, so the yes-or-no values are tested as 0 to 1.
        auto within = [&](std::size_t i, int lo, int hi) { return cc[i] >= lo && cc[i] <= hi; };
        if (!within(kLastSlider, 0, 1) || !within(kSlidePlayer, 0, 1) ||
            !within(kNumOfHand, 0, kDeckSize + 1) || !within(kTurnCount, 0, kDeckSize) ||
            !within(kNumOfPlayedGame, 0, kMaxPassesCarried) || !within(kCanDeliverCards, 0, 1) ||
            !within(kRoundFinished, 0, 1) || !within(kGameFinished, 0, 1))
            return "resume carried value out of range";
    }
    // A state played to another target than this room's would end the match at the wrong score.
    if (st.finishNum != roomFinishNum) return "resume target differs from the room's";
    return std::nullopt;
}

}  // namespace

// On refusal the reason goes to why, if one is given; on success why is left untouched. The result
// says only that the call is well formed, not that its sender may make it: that is for
// senderRefusal.
std::optional<MatchCall> decode(const std::string& channel, const std::string& method,
                                const Args& args, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<MatchCall> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const Shape* shape = nullptr;
    // Name and channel have to match the same row, so a known name on a foreign channel is an
    // unknown call.
    for (const auto& s : kShapes)
        if (method == nameOf(s.kind) && channel == s.channel) shape = &s;
    if (!shape) return fail("unknown call");
    // Catches surplus arguments, which the reader would not notice, since it fails only on missing
    // or mistyped ones.
    if (args.size() != shape->arity) return fail("wrong arity");

    MatchCall c;
    c.kind = shape->kind;
    Reader r{args};
    switch (c.kind) {
        case CallKind::SeatUpdated:
            c.seat = r.i();
            c.name = r.s();
            c.facebookID = r.s();
            c.displayName = r.s();
            c.coin = r.i();
            c.level = r.i();
            r.null();
            break;
        case CallKind::StartNewGame:
            c.cards = r.a();
            c.coin = r.i();
            c.mover = r.i();
            break;
        case CallKind::StartNewHand:
            c.cards = r.a();
            c.numOfHand = r.i();
            c.numOfPlayedGame = r.i();
            c.totals = r.a();
            c.mover = r.i();
            break;
        case CallKind::CardReceived:
            c.seat = r.i();
            c.card = r.i();
            c.flag = r.b();
            break;
        case CallKind::CardReceivedToResume:
            // The seat, card and flag are written into c by the reader, while the state itself
            // goes into c.resume.
            c.resume = readResume(r, true, c);
            break;
        case CallKind::ResumeWithoutCard:
            c.resume = readResume(r, false, c);
            break;
        case CallKind::ArrangeCardsAgain:
            c.cards = r.a();
            c.arrangeTime = r.f();
            c.mover = r.i();
            break;
        case CallKind::ReadyOnGameFinish:
            c.seat = r.i();
            c.flag = r.b();
            break;
        case CallKind::KickPlayer:
            c.name = r.s();
            r.null();
            break;
        case CallKind::SendGift:
            c.seat = r.i();
            c.toPlayer = r.i();
            c.giftID = r.i();
            c.flag = r.b();
            break;
        case CallKind::SendChat:
            c.seat = r.i();
            c.sentenceID = r.i();
            c.tab = r.i();
            break;
        case CallKind::OkButton:
        case CallKind::ShowBlofCard:
        case CallKind::KickToAnotherRoom:
            break;
    }
    // One test covers all the cases above. A single mistyped argument drops the call, so filler
    // zeros never leave this function.
    if (!r.ok) return fail("wrong argument type");
    return c;
}

// No value means accepted; otherwise the text names the first rule broken. For the two resume
// kinds c.resume must be set, as decode does, because it is dereferenced without a test.
std::optional<std::string> senderRefusal(const MatchCall& c, const ArrivalView& v) {
    const bool holdsSeat = inSeatRange(c.seat) && v.senderSeat == c.seat;
    // The range test stands before the isBot lookup because a decoded seat can be any integer.
    const bool masterForBot = v.senderIsMaster && inSeatRange(c.seat) && v.isBot[c.seat];
    switch (c.kind) {
        case CallKind::SeatUpdated:
            if (!v.senderIsMaster) return "seat update not from the master";
            if (!inSeatRange(c.seat)) return "seat out of range";
            // A view without the seatName function refuses as well, since the name can't be
            // confirmed then.
            if (!v.seatName || v.seatName(c.seat) != c.name) return "seat property names another";
            return std::nullopt;
        case CallKind::StartNewGame:
        case CallKind::StartNewHand:
            if (!v.senderIsMaster) return "deck not from the master";
            if (!isPermutation(c.cards)) return "deck is not a permutation";
            if (c.kind == CallKind::StartNewGame && !inSeatRange(c.mover))
                return "mover out of range";
            // Both seats need a total, so fewer than two entries are refused.
            if (c.kind == CallKind::StartNewHand && c.totals.size() < 2) return "totals too short";
            return std::nullopt;
        case CallKind::CardReceived:
            if (!inSeatRange(c.seat)) return "seat out of range";
            // If seat 1 is a computer seat, the master may play its card from seat 0; for a seat
            // held by a person, only that person's device may.
            if (!holdsSeat && !masterForBot) return "sender does not hold that seat";
            if (c.card < 0 || c.card >= kDeckSize) return "card out of range";
            return std::nullopt;
        case CallKind::CardReceivedToResume: {
            if (!inSeatRange(c.seat)) return "seat out of range";
            if (v.senderSeat < 0 && !v.senderIsMaster)
                return "resume state not from a seated player or the master";
            // The returning player is waiting for the state from somebody else, so its own call
            // coming back must not satisfy it.
            if (v.waitingAsReturner && v.senderUserId == v.ownUserId)
                return "resume state from the returner itself";
            // While the returner was away its own seat was the master's computer seat.
            const bool forAbsent = v.senderIsMaster && v.waitingAsReturner && c.seat == v.ownSeat;
            // Adds one case to the rule for plain cards: the master may have moved for the seat
            // the returner is about to take back.
            if (!holdsSeat && !masterForBot && !forAbsent) return "sender does not hold that seat";
            if (c.card < 0 || c.card >= kDeckSize) return "card out of range";
            return resumeRefusal(*c.resume, v.roomFinishNum);
        }
        case CallKind::ResumeWithoutCard:
            // With no move in the call there is no seat to compare, so only the master counts as a
            // source.
            if (!v.senderIsMaster) return "resume state not from the master";
            return resumeRefusal(*c.resume, v.roomFinishNum);
        case CallKind::ArrangeCardsAgain:
            if (!v.senderIsMaster) return "deck not from the master";
            if (!v.atTable || v.ownSeat < 0) return "not seated at a table";
            if (!isPermutation(c.cards)) return "deck is not a permutation";
            if (!inSeatRange(c.mover)) return "mover out of range";
            // The reader lets NaN and infinity through, as both are ordinary floats to it.
            if (!std::isfinite(c.arrangeTime)) return "arrange time not finite";
            return std::nullopt;
        case CallKind::OkButton:
        case CallKind::ShowBlofCard:
            if (!v.atTable) return "not at a table";
            // A sender without a seat is still accepted when it is the master.
            if (v.senderSeat < 0 && !v.senderIsMaster) return "sender holds no seat";
            return std::nullopt;
        case CallKind::ReadyOnGameFinish:
            if (!v.atTable) return "not at a table";
            if (!inSeatRange(c.seat) || v.senderSeat != c.seat) return "not the sender's seat";
            if (!v.matchEndPhase) return "not at the match end";
            return std::nullopt;
        case CallKind::KickPlayer:
            // A call from the own account is accepted in any state. From another one it is
            // accepted only while this device has no seat or waits as a returner: with own seat 1
            // and a match going on, it is refused.
            if (v.senderUserId == v.ownUserId) return std::nullopt;
            if (v.ownSeat < 0 || v.waitingAsReturner) return std::nullopt;
            return "kick from another device while seated";
        case CallKind::KickToAnotherRoom:
            if (v.ownSeat >= 0 && v.matchRunning) return "seated in a running match";
            return std::nullopt;
        case CallKind::SendGift:
            // The master has no exception here, unlike with cards: a gift comes from the seat that
            // pays for it.
            if (!inSeatRange(c.seat) || v.senderSeat != c.seat) return "gift not from that seat";
            if (c.toPlayer < 0 || c.toPlayer > 3) return "gift target out of range";
            if (c.giftID < 0 || c.giftID >= v.giftCount) return "gift not in the list";
            // SendGift can also run with the flag off to show a kept gift, but that form is not
            // accepted as an arriving call.
            if (!c.flag) return "gift without its price";
            return std::nullopt;
        case CallKind::SendChat:
            if (!inSeatRange(c.seat) || v.senderSeat != c.seat) return "chat not from that seat";
            // Must come before the next test, which uses the tab as an index.
            if (c.tab < 0 || c.tab > 3) return "chat tab out of range";
            if (c.sentenceID < 0 || c.sentenceID >= v.sentencesPerTab[c.tab])
                return "sentence not in that tab";
            return std::nullopt;
    }
    return "unknown call";
}

// ---- builders ------------------------------------------------------------------------------

namespace {
// Gives the list the exact element type that the reader's a() asks for.
std::vector<std::int32_t> ints(const std::vector<int>& v) {
    return std::vector<std::int32_t>(v.begin(), v.end());
}
}  // namespace

// The closing empty value fills the seventh place, which decode reads with null().
Args seatUpdatedArgs(int seat, const std::string& name, const std::string& facebookID,
                     const std::string& displayName, int coin, int level) {
    return {seat, name, facebookID, displayName, coin, level, Value{}};
}
Args startNewGameArgs(const std::vector<int>& deck, int startCoin, int mover) {
    return {ints(deck), startCoin, mover};
}
Args startNewHandArgs(const std::vector<int>& deck, int numOfHand, int numOfPlayedGame,
                      const std::vector<int>& totals, int mover) {
    return {ints(deck), numOfHand, numOfPlayedGame, ints(totals), mover};
}
Args cardArgs(int seat, int card, bool isBlof) {
    return {seat, card, isBlof};
}
// The time must stay a float in the list, because f() takes no other type.
Args arrangeArgs(const std::vector<int>& deck, float arrangeTime, int mover) {
    return {ints(deck), arrangeTime, mover};
}
// The flag is fixed at true, so the call can say ready but never take it back.
Args readyArgs(int seat) {
    return {seat, true};
}
Args kickArgs(const std::string& name) {
    return {name, Value{}};
}
// The mirror of readResume. Given a move, its first number is the seat and its second the card,
// and the list has 1 + 2 + 17 = 20 values; without one it has 18. Passing the move decides which
// of the two resume calls the list fits.
Args resumeArgs(const ResumeState& st, std::optional<std::pair<int, int>> move) {
    Args a{ints(st.deskCards)};
    if (move) {
        a.emplace_back(move->first);
        a.emplace_back(move->second);
    }
    // The order is the one readResume reads; two neighbours of the same type swapped here would
    // pass decode unnoticed. The loop takes copies because the elements of an initializer_list are
    // const and can't be moved from.
    for (Value v : std::initializer_list<Value>{
             st.isBlof, ints(st.playerCards0), ints(st.playerCards1), st.isCardThrowingScreen,
             st.isHandFinishScreen, st.isGameFinishScreen, ints(st.playersTempPoints),
             ints(st.playersTotalPoints), ints(st.playersCollectedCardCount),
             ints(st.emergingCards), st.ihaleOrderPlayer, st.tempMaxPlayer, st.firstThrowPlayer,
             st.finishNum, ints(st.cardsOnDeskID), ints(st.playerGiftIndex),
             st.totalCardCountOnDesk})
        a.push_back(std::move(v));
    return a;
}

}  // namespace zintu::match
