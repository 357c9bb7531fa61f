#pragma once
// Two clients at one online table over the room fakes: signed in, on the room service, the
// first one master of a two-seat room, each entering it as the lobby does (SetNewRoom when the
// room is joined).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/pictures/PictureLoader.h"
#include "support/OnlineHarness.h"

namespace zintu::match::testing {

namespace online = services::online;
using services::rooms::Args;
using services::rooms::MessageInfo;
using services::rooms::Properties;
using services::rooms::Target;
using test::OnlineClients;

// The social network's picture answers: a known id has a photo, any other fails.
struct PhotoStandIns : backend::IStandIns {
    std::vector<std::string> graphPaths;
    void socialLogin(const std::string&, const std::string&, const std::string&,
                     backend::Result<backend::SocialLogin>, backend::Failure fail) override {
        fail({"NotHere", "", 0});
    }
    void graphGet(const std::string& path, const std::string&, backend::Result<nlohmann::json> ok,
                  backend::Failure fail) override {
        graphPaths.push_back(path);
        if (path.rfind("/1000222/picture", 0) == 0)
            ok({{"data", {{"url", "http://pictures.test/1000222.bmp"}}}});
        else
            fail({"GraphError", "unknown user", 400});
    }
    void appleSignIn(const std::string&, backend::Result<std::string>,
                     backend::Failure fail) override {
        fail({"NotHere", "", 0});
    }
    void purchase(const std::string&, const std::string&, backend::Result<std::string>,
                  backend::Failure fail) override {
        fail({"NotHere", "", 0});
    }
};

struct PhotoLoader : services::pictures::PictureLoader {
    void Fetch(const std::string& url, services::pictures::OnPicture done) override {
        done(services::pictures::Picture{"photo:" + url, 128, 128});
    }
};

struct Entry : services::rooms::RoomListener {
    void OnJoinedRoom() override { SetNewRoom(); }
};

// Every match call a client hears, in order.
struct CallLog : services::rooms::RoomListener {
    struct Call {
        std::string channel, method;
        Args args;
        MessageInfo info;
    };
    std::vector<Call> calls;
    void OnRemoteCall(const std::string& channel, const std::string& method, const Args& args,
                      const MessageInfo& info) override {
        calls.push_back({channel, method, args, info});
    }
};

// A deck that gives a known opening: table 2, 3, 4 of diamonds under the 10 of diamonds; seat 0
// holds the Jack of diamonds, the 5 of hearts, 7 and 8 of diamonds; seat 1 the 5 of diamonds,
// the 9 of diamonds, the 9 of hearts and the Queen of diamonds.
inline Deck knownDeck() {
    Deck d{};
    const std::vector<std::pair<int, int>> fixed = {{51, 0}, {50, 1},  {49, 2},  {48, 8},
                                                    {47, 9}, {46, 16}, {45, 5},  {44, 6},
                                                    {43, 3}, {42, 7},  {41, 20}, {40, 10}};
    std::vector<bool> used(52);
    for (auto [pos, id] : fixed) {
        d[pos] = id;
        used[id] = true;
    }
    int next = 0;
    for (int pos = 0; pos < 40; ++pos) {
        while (used[next]) ++next;
        d[pos] = next;
        used[next] = true;
    }
    return d;
}

class OnlineTable : public ::testing::Test {
  protected:
    using Client = OnlineClients::Client;
    // Over the room fakes on a virtual clock, or over a zintu-server in this process.
    // With keepData each client keeps its data in a folder a later client can reuse (a restart
    // of its process).
    explicit OnlineTable(bool overServer = false, bool keepData = false)
        : net(overServer ? OnlineClients::realServer() : OnlineClients::fakes()),
          aData(keepData ? std::make_unique<test::TempDir>() : nullptr),
          bData(keepData ? std::make_unique<test::TempDir>() : nullptr) {}

    void SetUp() override {
        prepare(a, aEntry, aLog, "Ayşe", 5000, 7, "?");
        prepare(b, bEntry, bLog, "Bora", 1250000, 12, "1000222");
        ASSERT_TRUE(net->pumpUntil(
            [&] { return rooms(a).connectedAndReady() && rooms(b).connectedAndReady(); }));
        aPhotos = photosOf[&a];
    }

    // Signed in, with its player properties, connecting to the room service.
    void prepare(Client& c, Entry& entry, CallLog& log, const std::string& displayName, int coins,
                 int level, const std::string& facebookId) {
        ASSERT_TRUE(net->loginAsGuest(c));
        net->with(c, [&] {
            auto& r = account::AccountDataScript::record();
            r.PLAYFAB_ID = c.playerId;
            r.BC_COIN = 5000;
            r.GAME_START_COIN = 100;
            auto standIns = std::make_unique<PhotoStandIns>();
            photosOf[&c] = standIns.get();
            online::InstallStandIns(std::move(standIns));
            services::pictures::InstallPictures(std::make_unique<PhotoLoader>());
            online::Rooms().addListener(&log);
            online::Rooms().addListener(&entry);
            ASSERT_TRUE(online::Rooms().connect({"ZintuHDOnlineServer", c.ticket}));
            online::Rooms().setLocalPlayerProperties({{"DisplayName", displayName},
                                                      {"PLAYFAB_ID", c.playerId},
                                                      {"BC_COIN", coins},
                                                      {"LEVEL", level},
                                                      {"FACEBOOK_ID", facebookId}});
        });
    }

    services::rooms::RoomService& rooms(Client& c) {
        return net->with(c, []() -> services::rooms::RoomService& { return online::Rooms(); });
    }
    GameLogicIkiliManager& m(Client& c) {
        return net->with(
            c, []() -> GameLogicIkiliManager& { return GameLogicIkiliManager::current(); });
    }
    Client& deviceOf(int seat) { return m(a).common.PlayerSeatNumber == seat ? a : b; }

    // Both at the table, seats 0 (a) and 1 (b). With autoStart the master starts the match as
    // the second player enters; without, the master's start is held for the test to send.
    void seatBoth(bool autoStart, int finishNum = 40, bool bluff = true, int maxPlayers = 2) {
        net->with(a, [&] {
            services::rooms::RoomOptions o;
            o.maxPlayers = maxPlayers;
            o.customRoomProperties = {
                {"C0", 100}, {"C2", 0}, {"BLOF_ENABLED", bluff ? 1 : 0}, {"FINISH_NUM", finishNum}};
            ASSERT_TRUE(online::Rooms().createRoom("table-1", o, {}));
        });
        ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.PlayerSeatNumber == 0; }));
        m(a).rulesRandom = &draws;
        if (!autoStart) m(a).common.isNewGameRequestSent = true;
        net->with(b, [&] { ASSERT_TRUE(online::Rooms().joinRoom("table-1")); });
        ASSERT_TRUE(net->pumpUntil([&] { return m(b).common.PlayerSeatNumber == 1; }));
        ASSERT_TRUE(settled());
        if (autoStart) {
            ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
        }
    }

    // The master's device sends a start with this deck and mover.
    void startWith(const Deck& deck, int mover) {
        net->with(a, [&] {
            online::Rooms().rpc(names::kMatchChannel, names::kStartNewGame, Target::AllViaServer,
                                startNewGameArgs({deck.begin(), deck.end()}, 100, mover));
        });
        ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    }

    // Nothing is being applied or shown on either device and the mover may act.
    bool bothCanAct() {
        for (Client* c : {&a, &b}) {
            auto& g = m(*c);
            if (!g.rules.isGameStarted || g.common.isCardProcessing || g.common.isSlidingActive ||
                !g.common.isCardThrowingScreen)
                return false;
        }
        auto& mover = m(deviceOf(m(a).rules.throwCardPlayerSeatID));
        return mover.common.canThrow || mover.common.isPlayerInBlofSelection;
    }

    bool settled() {
        return net->pumpUntil([&] {
            for (Client* c : {&a, &b}) {
                auto& g = m(*c);
                if (g.common.isCardProcessing || g.common.isSlidingActive) return false;
            }
            return m(a).appliedHashes.size() == m(b).appliedHashes.size();
        });
    }

    // The seat's device plays; true when the move came back applied on both.
    bool play(int seat, int card, bool faceDown = false) {
        Client& c = deviceOf(seat);
        const auto before = m(a).appliedHashes.size();
        if (!net->with(c, [&] { return m(c).sendPlayerCard(seat, card, faceDown); })) return false;
        return net->pumpUntil([&] {
            return m(a).appliedHashes.size() > before && m(b).appliedHashes.size() > before;
        });
    }

    bool answer(bool challenge) {
        Client& c = deviceOf(m(a).rules.throwCardPlayerSeatID);
        const auto before = m(a).appliedHashes.size();
        const bool sent = net->with(c, [&] {
            return challenge ? m(c).RPC_OnClickShowBlofCard() : m(c).RPC_OnClickOkButton();
        });
        if (!sent) return false;
        return net->pumpUntil([&] {
            return m(a).appliedHashes.size() > before && m(b).appliedHashes.size() > before;
        });
    }

    std::unique_ptr<OnlineClients> net;
    std::unique_ptr<test::TempDir> aData, bData;
    Client& a = net->add("ayse", aData ? aData->path() : std::filesystem::path{});
    Client& b = net->add("bora", bData ? bData->path() : std::filesystem::path{});
    Entry aEntry, bEntry;
    PhotoStandIns* aPhotos = nullptr;
    std::map<Client*, PhotoStandIns*> photosOf;
    CallLog aLog, bLog;
    offline::SeededRandom draws{20261227};
};

}  // namespace zintu::match::testing
