#pragma once
// The realtime room service as the lobby and the match use it: connect, SQL lobby, create,
// join and leave rooms, room and player properties, master client, named remote calls.
//
// Every callback reaches the listeners through the main-thread dispatch queue, later than the
// call that caused it, except a direct remote call on its sender, which runs inside rpc().
// Orders kept for the match: one order per room of relayed calls and property updates, the
// same on every member, the sender included; each sender's calls, updates and leave in the
// order sent; the joined-room reply before any event of that room; one master client.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/rooms/wire.h"

namespace zintu::services::rooms {

// Delivery onto the main thread (an engine Dispatch's post, or a test's queue).
using Post = std::function<void(std::function<void()>)>;

enum class ClientState {
    Disconnected,
    Connecting,         // socket open, waiting for the service to accept the ticket
    ConnectedToMaster,  // on the master server, not in a room
    Joining,            // a create or join is under way
    Joined,             // in a room
    Leaving,
    Disconnecting,
};

enum class DisconnectCause {
    None,
    ClientDisconnect,   // disconnect() was called
    ServerUnreachable,  // nothing answered at the address
    InvalidTicket,      // the session ticket was missing or refused
    ServiceFull,        // the service has its maximum of connected users
    BackgroundTimeout,  // the app stayed in the background too long
    ConnectionLost,     // the connection dropped
};

const char* toString(DisconnectCause cause);

struct ErrorInfo {
    std::string operation;  // "create", "join", "joinRandom", "setRoom", ...
    std::string code;       // one of the wire codes (GameFull, NoMatchFound, WriteRefused, ...)
    std::string message;
};

struct Player {
    int actorNumber = 0;
    std::string userId;  // the verified backend id, also the player's name
    Properties customProperties;
    bool isLocal = false;
    const std::string& nickName() const { return userId; }
};

struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    Properties customProperties;  // the listed keys only
};

struct RoomOptions {
    int maxPlayers = 0;  // 0: no limit
    Properties customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby;
};

struct TypedLobby {
    std::string name;  // lobbies are of the SQL type: filters use keys C0 to C9
};

enum class MatchmakingMode { FillRoom };

enum class Target {
    All,           // the sender runs it at once; the others get it through the server
    AllViaServer,  // echoed by the server to every member, the sender included, in one order
};

struct MessageInfo {
    int senderActor = 0;
    std::string senderUserId;  // as the server verified it
};

class RoomListener {
  public:
    virtual ~RoomListener() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnConnectFailed(DisconnectCause) {}
    virtual void OnDisconnected(DisconnectCause) {}
    virtual void OnServiceFull() {}
    virtual void OnJoinedLobby() {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(const ErrorInfo&) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(const ErrorInfo&) {}
    virtual void OnJoinRandomFailed(const ErrorInfo&) {}
    virtual void OnLeftRoom() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}
    virtual void OnPlayerEnteredRoom(const Player&) {}
    // The room's master is already the new one here when the leaver was master.
    virtual void OnPlayerLeftRoom(const Player&) {}
    virtual void OnMasterClientSwitched(const Player&) {}
    virtual void OnRoomPropertiesUpdate(const Properties& /*changed*/, const MessageInfo&) {}
    virtual void OnPlayerPropertiesUpdate(const Player&, const Properties& /*changed*/) {}
    virtual void OnRemoteCall(const std::string& /*channel*/, const std::string& /*method*/,
                              const Args&, const MessageInfo&) {}
    // A request the service refused without a callback of its own (a write, a bad filter).
    virtual void OnOperationError(const ErrorInfo&) {}
};

struct ConnectSettings {
    std::string gameVersion;
    std::string ticket;  // the backend session ticket; the service takes the user id from it
};

class RoomService {
  public:
    virtual ~RoomService() = default;

    // Listeners are called in the order added; one removed during a callback gets no more.
    virtual void addListener(RoomListener* listener) = 0;
    virtual void removeListener(RoomListener* listener) = 0;

    virtual bool connect(const ConnectSettings& settings) = 0;
    virtual void disconnect() = 0;
    virtual ClientState state() const = 0;
    bool connected() const {
        auto s = state();
        return s != ClientState::Disconnected && s != ClientState::Connecting;
    }
    bool connecting() const { return state() == ClientState::Connecting; }
    // Connected and no room operation pending.
    bool connectedAndReady() const {
        auto s = state();
        return s == ClientState::ConnectedToMaster || s == ClientState::Joined;
    }
    bool inRoom() const { return state() == ClientState::Joined; }

    // Round trip in milliseconds; total users connected to the service.
    virtual int ping() const = 0;
    virtual int countOfPlayers() const = 0;

    // How long the connection survives the app in the background (seconds).
    virtual void setBackgroundTimeout(double seconds) = 0;
    // App sent to the background (true) or back (false). While paused nothing is delivered.
    virtual void setPaused(bool paused) = 0;

    // Room operations return false, sending nothing, when the client is not in a state for them.
    virtual bool joinLobby(const TypedLobby& lobby) = 0;
    virtual bool createRoom(const std::string& name, const RoomOptions& options,
                            const TypedLobby& lobby) = 0;
    virtual bool joinRoom(const std::string& name) = 0;
    virtual bool joinRandomRoom(const Properties& expected, int expectedMaxPlayers,
                                MatchmakingMode mode, const TypedLobby& lobby,
                                const std::string& sqlFilter) = 0;
    virtual bool leaveRoom() = 0;
    virtual bool getCustomRoomList(const TypedLobby& lobby, const std::string& sqlFilter) = 0;

    // The current room (empty name and no players outside a room).
    virtual const std::string& roomName() const = 0;
    virtual int roomMaxPlayers() const = 0;
    virtual int roomPlayerCount() const = 0;
    virtual const Properties& roomProperties() const = 0;
    // Value of a room key (local marks first), or nullptr.
    virtual const Value* roomProperty(const std::string& key) const = 0;
    virtual std::vector<Player> players() const = 0;  // in join order, the local one included
    virtual std::vector<Player> otherPlayers() const = 0;
    virtual Player localPlayer() const = 0;
    virtual bool isMasterClient() const = 0;
    virtual int masterActor() const = 0;

    // Write-through: the local copy changes at once, then the server applies it for everyone.
    virtual bool setRoomProperties(const Properties& props) = 0;
    // A mark on this device's copy only; it stays until a remote update of that key.
    virtual void setLocalRoomProperty(const std::string& key, const Value& value) = 0;
    // The own player's properties: kept on this client, published now and on every later
    // connection; a write the service refuses is taken back (OnOperationError follows).
    virtual void setLocalPlayerProperties(const Properties& props) = 0;
    // The service names players by their verified user id; another name is refused.
    virtual void setNickName(const std::string& name) = 0;

    virtual bool rpc(const std::string& channel, const std::string& method, Target target,
                     const Args& args) = 0;
};

}  // namespace zintu::services::rooms
