#pragma once
// The room-service client: keeps this device's view of the connection and the room and turns
// the service's frames into listener callbacks on the main thread. The connection itself is a
// RoomLink: a WebSocket to zintu-server, or the in-process fake of tests.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/rooms/RoomService.h"

namespace zintu::services::rooms {

// What a link reports, always through the client's Post (on the main thread).
struct LinkEvents {
    std::function<void()> opened;
    std::function<void(std::string frame)> frame;
    std::function<void(DisconnectCause cause)> closed;  // once; no event follows it
};

class RoomLink {
  public:
    virtual ~RoomLink() = default;
    virtual void send(std::string frame) = 0;
    // Ends the connection; `closed` follows with ClientDisconnect.
    virtual void close() = 0;
    virtual int rttMs() const { return 0; }
    // While armed, the connection drops after `seconds` (closed with BackgroundTimeout).
    virtual void armBackgroundTimeout(double seconds) = 0;
    virtual void disarmBackgroundTimeout() = 0;
};

using Connector = std::function<std::unique_ptr<RoomLink>(LinkEvents events)>;

class RoomClient : public RoomService {
  public:
    RoomClient(Connector connector, Post post,
               std::function<void(const std::string&)> log = nullptr);
    ~RoomClient() override;

    void addListener(RoomListener* listener) override;
    void removeListener(RoomListener* listener) override;

    bool connect(const ConnectSettings& settings) override;
    void disconnect() override;
    ClientState state() const override { return state_; }
    int ping() const override;
    int countOfPlayers() const override { return countOfPlayers_; }
    void setBackgroundTimeout(double seconds) override { backgroundTimeout_ = seconds; }
    // How long the service may leave an opened connection without accepting or refusing it;
    // then the attempt fails with ServerUnreachable.
    void setAnswerTimeout(double seconds) { answerTimeout_ = seconds; }
    void setPaused(bool paused) override;

    bool joinLobby(const TypedLobby& lobby) override;
    bool createRoom(const std::string& name, const RoomOptions& options,
                    const TypedLobby& lobby) override;
    bool joinRoom(const std::string& name) override;
    bool joinRandomRoom(const Properties& expected, int expectedMaxPlayers, MatchmakingMode mode,
                        const TypedLobby& lobby, const std::string& sqlFilter) override;
    bool leaveRoom() override;
    bool getCustomRoomList(const TypedLobby& lobby, const std::string& sqlFilter) override;

    const std::string& roomName() const override { return room_.name; }
    int roomMaxPlayers() const override { return room_.maxPlayers; }
    int roomPlayerCount() const override { return static_cast<int>(room_.players.size()); }
    const Properties& roomProperties() const override { return room_.view; }
    const Value* roomProperty(const std::string& key) const override;
    std::vector<Player> players() const override;
    std::vector<Player> otherPlayers() const override;
    Player localPlayer() const override;
    bool isMasterClient() const override;
    int masterActor() const override { return room_.master; }

    bool setRoomProperties(const Properties& props) override;
    void setLocalRoomProperty(const std::string& key, const Value& value) override;
    void setLocalPlayerProperties(const Properties& props) override;
    void setNickName(const std::string& name) override;

    bool rpc(const std::string& channel, const std::string& method, Target target,
             const Args& args) override;

  private:
    struct RoomState {
        std::string name;
        int maxPlayers = 0;
        int master = 0;
        int ownActor = 0;
        Properties remote;  // as the service last told it, with this device's writes
        Properties local;   // marks of this device only
        Properties view;    // remote overlaid with the marks
        std::vector<Player> players;
    };
    using json = wire::json;

    void onOpened(std::uint64_t gen);
    void armAnswerTimeout();
    void onFrame(std::uint64_t gen, std::string frame);
    void onClosed(std::uint64_t gen, DisconnectCause cause);
    void handle(const json& j);
    void handleClosed(DisconnectCause cause);
    void send(const json& j);
    void emit(const std::function<void(RoomListener&)>& fn);
    void rebuildView();
    void applyRemote(const Properties& changed);
    Player* findPlayer(int actor);
    void log(const std::string& text) const;

    Connector connector_;
    Post post_;
    std::function<void(const std::string&)> log_;
    // Lets events see that the client is gone; the lock keeps a network thread from posting
    // while the client (and with it the right to use its Post) goes away.
    struct Alive {
        std::mutex m;
        RoomClient* client = nullptr;
    };
    std::shared_ptr<Alive> self_;
    std::unique_ptr<RoomLink> link_;
    std::uint64_t generation_ = 0;
    std::vector<RoomListener*> listeners_;
    ClientState state_ = ClientState::Disconnected;
    ConnectSettings settings_;
    std::string userId_;
    Properties ownProps_;
    int countOfPlayers_ = 0;
    double backgroundTimeout_ = 0.11;
    double answerTimeout_ = 15.0;
    bool opened_ = false;       // the link is open and the hello went out
    bool answerArmed_ = false;  // the link's timer waits for the service's answer
    bool paused_ = false;
    bool refused_ = false;
    bool created_ = false;
    bool closing_ = false;
    std::deque<std::function<void()>> held_;  // events that arrived while paused
    RoomState room_;
};

}  // namespace zintu::services::rooms
