// Applied match calls per second through the boundary and the rules on one core: each call of
// a recorded match is decoded, checked against its sender, checked by the rules, applied and
// the state hashed, as a receiving device does.
#include <benchmark/benchmark.h>

#include "match/MatchProtocol.h"
#include "match/MatchRules.h"

namespace {

using namespace zintu::match;
using zintu::services::rooms::Args;

// One relayed call as a receiver would get it: the method name and its arguments still undecoded,
// so the replay has to go through decode().
struct Recorded {
    const char* method;
    Args args;
    int senderSeat;  // -1: the master's deck
};

// Prefers a card that is a jack or matches the rank of the last desk card, and otherwise takes the
// first card held. Slots holding -1 are skipped. With a nine on top and a hand of -1, a five and a
// jack, it returns the jack; with an empty desk, the five. A hand with no card left gives -1.
int chooseCard(const RulesState& s, int seat) {
    int first = -1;
    for (int id : s.playerCards[seat]) {
        if (id == -1) continue;
        if (first == -1) first = id;
        if (!s.cardsOnDeskID.empty() &&
            (isJack(id) || rankOf(id) == rankOf(s.cardsOnDeskID.back())))
            return id;
    }
    return first;
}

// One whole match played through the plain rules, kept as the calls the room would relay.
std::vector<Recorded> recordMatch() {
    // The fixed seed makes each recording the same match, so results from different runs compare
    // like with like.
    zintu::offline::SeededRandom rng(2026);
    std::vector<Recorded> out;
    RulesState s;
    // The replay starts from its own RulesState, so these two settings must equal those in
    // BM_AppliedMatchCalls, or the recorded calls would meet different rules.
    s.bluffRoom = true;
    s.finishNum = 151;
    // Starts from the ordered deck each time, so a deck depends only on how far rng has advanced.
    // The count is there because realShuffle asks for it and is then dropped.
    auto shuffled = [&] {
        Deck d = orderedDeck();
        int count = 0;
        realShuffle(d, rng, count);
        return d;
    };
    Deck d = shuffled();
    out.push_back({names::kStartNewGame, startNewGameArgs({d.begin(), d.end()}, 100, 0), -1});
    startNewGame(s, d, 0);
    int answers = 0;
    // The size limit ends the recording even if the match does not finish.
    while (s.isGameStarted && out.size() < 100000) {
        // A pending claim is answered before new cards are dealt, even when the round is over. The
        // mover is the seat opposite throwCardPlayerSeatID: 1 gives 0, anything else gives 1.
        if (s.isRoundFinished && !s.claimPending) {
            d = shuffled();
            const int mover = s.throwCardPlayerSeatID == 1 ? 0 : 1;
            out.push_back(
                {names::kArrangeCardsAgain, arrangeArgs({d.begin(), d.end()}, 1.f, mover), -1});
            applyNewDeck(s, d, mover);
            continue;
        }
        const int seat = s.throwCardPlayerSeatID;
        if (s.claimPending) {
            // Answers alternate, accept first and then challenge, so the replay exercises both
            // paths.
            const bool challenge = answers++ % 2 == 1;
            out.push_back({challenge ? names::kShowBlofCard : names::kOkButton, {}, seat});
            challenge ? challengeClaim(s) : acceptClaim(s);
            continue;
        }
        const int card = chooseCard(s, seat);
        // A card is laid face down exactly when one card lies on the desk. The flag is recorded
        // and applied alike, so the replay takes the same branch.
        const bool faceDown = s.cardsOnDeskID.size() == 1;
        out.push_back({names::kCardReceived, cardArgs(seat, card, faceDown), seat});
        applyMove(s, seat, card, faceDown);
    }
    return out;
}

// Replays the recording as the device in seat 1 would receive it. Each call passes decode(), then
// senderRefusal() against the view, then the refusal check for moves and answers, and only then
// changes the state. The recording is made once, outside the timing.
void BM_AppliedMatchCalls(benchmark::State& state) {
    const auto calls = recordMatch();
    const std::string seatNames[2] = {"Payse", "Pbora"};
    ArrivalView view;
    view.atTable = true;
    view.ownSeat = 1;
    view.ownUserId = seatNames[1];
    view.matchRunning = true;
    view.seatName = [&](int seat) {
        return seat >= 0 && seat < 2 ? seatNames[seat] : std::string();
    };
    view.roomFinishNum = 151;
    int64_t applied = 0;
    for (auto _ : state) {
        // A fresh state for each replay, since the calls begin with StartNewGame and make sense
        // only in recorded order.
        RulesState s;
        s.bluffRoom = true;
        s.finishNum = 151;
        for (const auto& c : calls) {
            auto call = decode(names::kMatchChannel, c.method, c.args);
            if (!call) state.SkipWithError("a recorded call did not decode");
            // Deck calls carry -1 and are taken as sent by seat 0, the seat this view treats as
            // master. The three sender fields must be set before senderRefusal() reads them.
            const int sender = c.senderSeat < 0 ? 0 : c.senderSeat;
            view.senderUserId = seatNames[sender];
            view.senderSeat = sender;
            view.senderIsMaster = sender == 0;
            if (senderRefusal(*call, view)) state.SkipWithError("a recorded call was refused");
            Deck d{};
            switch (call->kind) {
                case CallKind::StartNewGame:
                    std::copy(call->cards.begin(), call->cards.end(), d.begin());
                    startNewGame(s, d, call->mover);
                    break;
                case CallKind::ArrangeCardsAgain:
                    std::copy(call->cards.begin(), call->cards.end(), d.begin());
                    applyNewDeck(s, d, call->mover);
                    break;
                case CallKind::CardReceived:
                    // A refusal result that tests true leaves the state untouched, but the call is
                    // still hashed and counted below.
                    if (!moveRefusal(s, call->seat, call->card, call->flag))
                        applyMove(s, call->seat, call->card, call->flag);
                    break;
                case CallKind::OkButton:
                    if (!answerRefusal(s)) acceptClaim(s);
                    break;
                case CallKind::ShowBlofCard:
                    if (!answerRefusal(s)) challengeClaim(s);
                    break;
                default:
                    break;
            }
            // Keeps the compiler from dropping the hash, whose result nothing else uses.
            benchmark::DoNotOptimize(hashOf(s));
            ++applied;
        }
    }
    // kIsRate divides the total by the measured time, so this counts single calls, not whole
    // matches.
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
    state.counters["calls_per_match"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_AppliedMatchCalls);

}  // namespace
