#pragma once
// A player of a running match leaves the room and comes back: the way the lobby seats a
// returner (join by name, then the seat the match started it in), and driving a match on to its
// end with whichever device or computer seat holds the turn.
#include <algorithm>

#include "match/GiftManager.h"
#include "match/MatchFixture.h"

namespace zintu::match::testing {

// On joining, the seat whose "FIRST_ID_SEAT" names this player, as the lobby's seat recovery
// hands it over.
struct ReturnEntry : services::rooms::RoomListener {
    bool enterRoom = true;  // false when another listener already runs SetNewRoom
    int seat = -1;
    void OnJoinedRoom() override {
        if (enterRoom) SetNewRoom();
        const std::string own = account::AccountDataScript::record().PLAYFAB_ID.value_or("");
        auto& r = online::Rooms();
        for (int n = 0; n < 4; ++n) {
            const auto* v = r.roomProperty("FIRST_ID_SEAT" + std::to_string(n));
            if (v && std::holds_alternative<std::string>(*v) && std::get<std::string>(*v) == own) {
                seat = n;
                GameLogicIkiliManager::current().onPlayerReconnected(n);
                return;
            }
        }
    }
};

class ReturnTable : public OnlineTable {
  protected:
    explicit ReturnTable(bool overServer, bool keepData = false)
        : OnlineTable(overServer, keepData) {}

    // The master's start with this deck, the seats recorded first as its own start records them.
    void startRecorded(const Deck& deck, int mover) {
        net->with(a, [&] {
            online::Rooms().setRoomProperties(
                {{"FIRST_ID_SEAT0", a.playerId}, {"FIRST_ID_SEAT1", b.playerId}});
        });
        startWith(deck, mover);
    }

    // The device playing each seat now: a person's, or the master's for its computer seat.
    Client* seats[2] = {nullptr, nullptr};

    // Nothing is being applied or shown on these devices.
    bool quiet(std::initializer_list<Client*> devices) {
        for (Client* c : devices) {
            auto& g = m(*c);
            if (g.common.isCardProcessing || g.common.isSlidingActive ||
                g.common.isDeliveringCards || g.isBotSendingCard)
                return false;
        }
        return true;
    }

    // The last `n` applied hashes of both devices are the same.
    static bool sameTail(const std::vector<std::uint64_t>& x, const std::vector<std::uint64_t>& y,
                         std::size_t n) {
        if (x.size() < n || y.size() < n) return false;
        return std::equal(x.end() - static_cast<std::ptrdiff_t>(n), x.end(),
                          y.end() - static_cast<std::ptrdiff_t>(n));
    }

    // Plays open cards, each seat from its device (the master's computer seats by themselves),
    // until the match is over on both devices; false when the table got stuck.
    bool playToTheEnd(Client& master, Client& other) {
        return playUntil(master, other, [&] {
            return m(master).common.isGameFinishScreen && m(other).common.isGameFinishScreen;
        });
    }

    bool playUntil(Client& master, Client& other, const std::function<bool()>& done) {
        for (int step = 0; step < 400; ++step) {
            auto over = [&] { return done() && quiet({&master, &other}); };
            const bool ready = net->pumpUntil(
                [&] {
                    if (over()) return true;
                    if (!quiet({&master, &other})) return false;
                    if (hashOf(m(master).rules) != hashOf(m(other).rules)) return false;
                    const int s = m(master).rules.throwCardPlayerSeatID;
                    if (s < 0 || s > 1 || !seats[s]) return false;
                    return m(*seats[s]).common.canThrow;
                },
                30);
            if (!ready) return false;
            if (over()) return true;
            const int s = m(master).rules.throwCardPlayerSeatID;
            Client& c = *seats[s];
            const auto before = m(master).appliedHashes.size();
            const int card = botCardChoice(m(c).rules, s);
            if (!net->with(c, [&] { return m(c).sendPlayerCard(s, card, false); })) return false;
            if (!net->pumpUntil([&] { return m(master).appliedHashes.size() > before; }, 30))
                return false;
        }
        return false;
    }
};

}  // namespace zintu::match::testing
