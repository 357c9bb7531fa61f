/*
 * Turns the room service's JSON frames into a client state, a copy of the current room and
 * listener calls. connect opens a link whose events are posted, checked against the connection's
 * generation and then passed to onOpened, onFrame or onClosed; handle updates the state before it
 * tells the listeners. Requests such as createRoom check the state, send a frame and return, and
 * their outcome comes as a later frame. While paused, events gather in held_ and run in order
 * after the pause. The background wait and the wait for the answer to the hello share the link's
 * single time-out, told apart by answerArmed_.
 */
#include "platform/services/rooms/RoomClient.h"

#include <algorithm>
#include <iostream>

namespace zintu::services::rooms {

const char* toString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::ClientDisconnect:
            return "ClientDisconnect";
        case DisconnectCause::ServerUnreachable:
            return "ServerUnreachable";
        case DisconnectCause::InvalidTicket:
            return "InvalidTicket";
        case DisconnectCause::ServiceFull:
            return "ServiceFull";
        case DisconnectCause::BackgroundTimeout:
            return "BackgroundTimeout";
        case DisconnectCause::ConnectionLost:
            return "ConnectionLost";
    }
    return "?";
}

namespace {

// A missing key or a value of another type gives an empty string, so a malformed frame reads as
// blanks instead of throwing.
std::string str(const wire::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Same rule with 0 as the fallback: an actor sent as the string "7" reads as 0.
int num(const wire::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

Properties props(const wire::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    // Properties that cannot be read count as none.
    return wire::propsFromJson(*it).value_or(Properties{});
}

MessageInfo senderOf(const wire::json& j) {
    MessageInfo info;
    if (auto it = j.find("sender"); it != j.end() && it->is_object()) {
        info.senderActor = num(*it, "actor");
        info.senderUserId = str(*it, "userId");
    }
    return info;
}

ErrorInfo errorOf(const wire::json& j) {
    return {str(j, "op"), str(j, "code"), str(j, "message")};
}

// Merges a change into a property set. A value holding the variant's first alternative deletes its
// key: {a:1, b:2} changed by a deletion of a and c:3 becomes {b:2, c:3}.
void applyChanges(Properties& target, const Properties& changed) {
    for (const auto& [k, v] : changed) {
        if (v.index() == 0)
            target.erase(k);
        else
            target[k] = v;
    }
}

}  // namespace

RoomClient::RoomClient(Connector connector, Post post, std::function<void(const std::string&)> log)
    : connector_(std::move(connector)),
      post_(std::move(post)),
      log_(std::move(log)),
      self_(std::make_shared<Alive>()) {
    self_->client = this;
}

RoomClient::~RoomClient() {
    {
        // deliver posts under the same lock, so a link calling from another thread has either
        // finished posting or finds null here. Events already queued check client when they run
        // and do nothing.
        std::lock_guard lock(self_->m);
        self_->client = nullptr;
    }
    if (link_) link_->close();
}

void RoomClient::log(const std::string& text) const {
    if (log_)
        log_(text);
    else
        std::cerr << "rooms: " << text << "\n";
}

void RoomClient::addListener(RoomListener* listener) {
    // Null is ignored, and so is a listener already in the list, which would otherwise hear every
    // event twice.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void RoomClient::removeListener(RoomListener* listener) {
    std::erase(listeners_, listener);
}

void RoomClient::emit(const std::function<void(RoomListener&)>& fn) {
    // Handlers may add or remove listeners while the event goes round. The copy keeps the walk
    // valid, the lookup below skips a listener removed meanwhile, which may no longer exist, and
    // one added now hears from the next event on.
    auto snapshot = listeners_;
    for (auto* l : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
        try {
            fn(*l);
        } catch (const std::exception& e) {
            // One failing handler must not keep the others from hearing the event.
            log(std::string("listener failed: ") + e.what());
        }
    }
}

int RoomClient::ping() const {
    return link_ ? link_->rttMs() : 0;
}

bool RoomClient::connect(const ConnectSettings& settings) {
    // A link that is still closing has to report its end first; until then a new connect is
    // refused.
    if (state_ != ClientState::Disconnected) return false;
    settings_ = settings;
    refused_ = false;
    closing_ = false;
    created_ = false;
    opened_ = false;
    answerArmed_ = false;
    state_ = ClientState::Connecting;
    // Marks off the events of earlier links: a late close from connection 3 is dropped once this
    // is connection 4.
    auto gen = ++generation_;
    std::weak_ptr<Alive> weak = self_;
    // Each event hops onto the main thread and is dropped when the client or this
    // connection is gone.
    auto deliver = [weak, post = post_, gen](std::function<void(RoomClient&)> fn) {
        auto alive = weak.lock();
        if (!alive) return;
        // Holds off the destructor while the event is being posted. The posted part takes no lock,
        // as it runs on the client's own thread.
        std::lock_guard lock(alive->m);
        if (!alive->client) return;
        post([weak, gen, fn = std::move(fn)] {
            auto p = weak.lock();
            if (!p || !p->client || p->client->generation_ != gen) return;
            RoomClient& c = *p->client;
            // Held events go first: nothing may overtake them.
            if (c.paused_ || !c.held_.empty()) {
                // The generation is checked again when the event finally runs, because an event
                // held before it may have ended this connection or led a listener to start
                // another.
                c.held_.push_back([&c, gen, fn] {
                    if (c.generation_ == gen) fn(c);
                });
                return;
            }
            fn(c);
        });
    };
    LinkEvents events;
    events.opened = [deliver, gen] { deliver([gen](RoomClient& c) { c.onOpened(gen); }); };
    events.frame = [deliver, gen](std::string f) {
        deliver([gen, f = std::move(f)](RoomClient& c) mutable { c.onFrame(gen, std::move(f)); });
    };
    events.closed = [deliver, gen](DisconnectCause cause) {
        deliver([gen, cause](RoomClient& c) { c.onClosed(gen, cause); });
    };
    link_ = connector_(std::move(events));
    // No listener is told in this case; the false result is the only sign.
    if (!link_) {
        state_ = ClientState::Disconnected;
        return false;
    }
    // A client may connect while already paused. setPaused would not arm the time-out for it,
    // since the paused value does not change.
    if (paused_) link_->armBackgroundTimeout(backgroundTimeout_);
    return true;
}

// Only starts the closing. The state becomes Disconnected when the link's closed event gets
// through, and closing_ makes that event count as ClientDisconnect whatever cause it carries.
void RoomClient::disconnect() {
    if (!link_ || state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting)
        return;
    state_ = ClientState::Disconnecting;
    closing_ = true;
    link_->close();
}

void RoomClient::setPaused(bool paused) {
    // A repeated call must not restart the running time-out.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        // Arming the background time-out replaces the answer wait on the link, so a time-out from
        // now on really is a background one.
        answerArmed_ = false;
        if (link_) link_->armBackgroundTimeout(backgroundTimeout_);
        return;
    }
    if (link_) link_->disarmBackgroundTimeout();
    // The wait for the service's answer resumes after what was held (which may end the link).
    if (held_.empty()) return armAnswerTimeout();
    // What arrived meanwhile follows through the queue, in order, like any other event.
    std::weak_ptr<Alive> weak = self_;
    // The drain is posted, so no listener runs inside setPaused, and the weak pointer covers a
    // client destroyed before it runs.
    post_([weak] {
        auto p = weak.lock();
        if (!p || !p->client) return;
        RoomClient& c = *p->client;
        while (!c.held_.empty() && !c.paused_) {  // an event may pause us again
            // Taken off the queue before it runs, so it is not repeated. With A, B and C held and
            // B pausing the client again, C stays for the next resume.
            auto fn = std::move(c.held_.front());
            c.held_.pop_front();
            fn();
        }
        if (!c.paused_) c.armAnswerTimeout();
    });
}

// Without a link the frame is silently dropped.
void RoomClient::send(const json& j) {
    if (link_) link_->send(j.dump());
}

void RoomClient::onOpened(std::uint64_t gen) {
    if (gen != generation_ || state_ != ClientState::Connecting) return;
    send(json{{"op", "hello"}, {"ticket", settings_.ticket}, {"version", settings_.gameVersion}});
    // Until the hello is out there is no answer to wait for, so a resume before this point arms
    // nothing and the wait starts here.
    opened_ = true;
    armAnswerTimeout();
}

// A service that took the connection but never answers the hello must not leave the client
// connecting for ever. In the background the background time-out governs instead.
void RoomClient::armAnswerTimeout() {
    if (!link_ || paused_ || !opened_ || state_ != ClientState::Connecting) return;
    answerArmed_ = true;
    link_->armBackgroundTimeout(answerTimeout_);
}

void RoomClient::onFrame(std::uint64_t gen, std::string frame) {
    if (gen != generation_) return;
    // Parsing with exceptions off marks bad input as discarded instead of throwing.
    auto j = json::parse(frame, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return log("unreadable frame from the service");
    handle(j);
}

void RoomClient::onClosed(std::uint64_t gen, DisconnectCause cause) {
    if (gen != generation_) return;
    // The old link goes before the listeners run, so one that calls connect from its callback does
    // not lose the new link.
    link_.reset();
    // The time-out that fired was the wait for the hello's answer, not the background one: the
    // service took the connection but stayed silent.
    if (cause == DisconnectCause::BackgroundTimeout && answerArmed_)
        cause = DisconnectCause::ServerUnreachable;
    answerArmed_ = false;
    handleClosed(closing_ ? DisconnectCause::ClientDisconnect : cause);
}

void RoomClient::handleClosed(DisconnectCause cause) {
    // The earlier state picks the callback. A connection lost while Connecting gives
    // OnConnectFailed; one lost after that, or closed by the client itself, gives OnDisconnected.
    auto was = state_;
    state_ = ClientState::Disconnected;
    room_ = RoomState{};
    created_ = false;
    if (refused_) return;  // the refusal was reported already
    if (was == ClientState::Connecting && cause != DisconnectCause::ClientDisconnect) {
        emit([&](RoomListener& l) { l.OnConnectFailed(cause); });
        return;
    }
    emit([&](RoomListener& l) { l.OnDisconnected(cause); });
}

// The pointer leads into room_.players and is stale once that list changes, so callers copy the
// player before they call listeners.
Player* RoomClient::findPlayer(int actor) {
    for (auto& p : room_.players)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

// The view is the service's values with this device's own marks on top: remote {a:1, b:2} and
// local {b:5} show as {a:1, b:5}. If the service then sends b:3, applyRemote removes the mark and
// the view shows 3.
void RoomClient::rebuildView() {
    room_.view = room_.remote;
    for (const auto& [k, v] : room_.local) room_.view[k] = v;
}

void RoomClient::applyRemote(const Properties& changed) {
    applyChanges(room_.remote, changed);
    // A remote update of a key replaces this device's mark on it.
    for (const auto& kv : changed) room_.local.erase(kv.first);
    rebuildView();
}

// Applies one frame. Changes to the room's players and properties and remote calls count only
// while Joined, so those that arrive during Leaving are dropped. An event name that matches no
// branch is ignored.
void RoomClient::handle(const json& j) {
    const std::string ev = str(j, "ev");
    if (ev == "connected") {
        userId_ = str(j, "userId");
        countOfPlayers_ = num(j, "players");
        state_ = ClientState::ConnectedToMaster;
        if (answerArmed_ && link_) link_->disarmBackgroundTimeout();
        answerArmed_ = false;
        // Properties set before the connection were only stored. They go out before the listeners
        // hear of it, so they precede any join a listener asks for in OnConnectedToMaster.
        if (!ownProps_.empty())
            send(json{{"op", "setPlayer"}, {"props", wire::propsToJson(ownProps_)}});
        emit([](RoomListener& l) { l.OnConnectedToMaster(); });
    } else if (ev == "refused") {
        refused_ = true;
        // The attempt is over here, not when the socket closes: a listener may try again
        // from the callback, and the close of the refused link must not reach the new one.
        ++generation_;
        auto refusedLink = std::move(link_);
        // Read before the state is overwritten, as it decides between OnConnectFailed and
        // OnDisconnected below.
        bool wasConnecting = state_ == ClientState::Connecting;
        state_ = ClientState::Disconnected;
        room_ = RoomState{};
        created_ = false;
        if (refusedLink) refusedLink->close();
        auto code = str(j, "code");
        if (code == wire::kServiceFull) {
            emit([](RoomListener& l) { l.OnServiceFull(); });
        } else {
            // A banned account's ticket stops working, also in the middle of a session.
            auto cause = code == wire::kNoTicket || code == wire::kInvalidTicket ||
                                 code == wire::kAccountBanned
                             ? DisconnectCause::InvalidTicket
                             : DisconnectCause::ConnectionLost;
            if (wasConnecting)
                emit([cause](RoomListener& l) { l.OnConnectFailed(cause); });
            else
                emit([cause](RoomListener& l) { l.OnDisconnected(cause); });
        }
    } else if (ev == "created") {
        // Only remembered here: OnCreatedRoom waits for the "joined" frame, so that listeners find
        // the room filled in.
        created_ = true;
    } else if (ev == "joined") {
        const json& r = j["room"];
        room_ = RoomState{};
        room_.name = str(r, "name");
        room_.maxPlayers = num(r, "maxPlayers");
        room_.remote = props(r, "props");
        // Must be known before the players are read, since isLocal compares each actor number with
        // it.
        room_.ownActor = num(j, "actor");
        room_.master = num(j, "master");
        if (auto it = j.find("players"); it != j.end() && it->is_array()) {
            for (const auto& p : *it) {
                Player pl{num(p, "actor"), str(p, "userId"), props(p, "props"), false};
                pl.isLocal = pl.actorNumber == room_.ownActor;
                room_.players.push_back(std::move(pl));
            }
        }
        rebuildView();
        state_ = ClientState::Joined;
        // Cleared as it is read, so a later join of another room does not report a creation.
        // Creation is announced before the join.
        bool created = std::exchange(created_, false);
        if (created) emit([](RoomListener& l) { l.OnCreatedRoom(); });
        emit([](RoomListener& l) { l.OnJoinedRoom(); });
    } else if (ev == "failed") {
        auto info = errorOf(j);
        created_ = false;
        // The request is over, so a new one may be made, even from the callback below. A failure
        // that arrives in another state leaves that state alone.
        if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
        if (info.operation == "create")
            emit([&](RoomListener& l) { l.OnCreateRoomFailed(info); });
        else if (info.operation == "join")
            emit([&](RoomListener& l) { l.OnJoinRoomFailed(info); });
        else if (info.operation == "joinRandom")
            emit([&](RoomListener& l) { l.OnJoinRandomFailed(info); });
        else
            emit([&](RoomListener& l) { l.OnOperationError(info); });
    } else if (ev == "left") {
        room_ = RoomState{};
        countOfPlayers_ = num(j, "players");
        state_ = ClientState::ConnectedToMaster;
        emit([](RoomListener& l) { l.OnLeftRoom(); });
        // A listener may have disconnected or started joining another room in OnLeftRoom;
        // announcing the master server would then be untrue.
        if (state_ == ClientState::ConnectedToMaster)
            emit([](RoomListener& l) { l.OnConnectedToMaster(); });
    } else if (ev == "entered") {
        if (state_ != ClientState::Joined) return;
        const json& p = j["player"];
        Player pl{num(p, "actor"), str(p, "userId"), props(p, "props"), false};
        room_.players.push_back(pl);
        emit([&](RoomListener& l) { l.OnPlayerEnteredRoom(pl); });
    } else if (ev == "playerLeft") {
        if (state_ != ClientState::Joined) return;
        int actor = num(j, "actor");
        auto it = std::find_if(room_.players.begin(), room_.players.end(),
                               [&](const Player& p) { return p.actorNumber == actor; });
        if (it == room_.players.end()) return;
        // Copied because the erase destroys the entry that the listeners are to be told about.
        Player gone = *it;
        room_.players.erase(it);
        int oldMaster = room_.master;
        // Set before the first callback, so isMasterClient is already right in OnPlayerLeftRoom.
        // If master 1 leaves and 2 takes over, listeners hear that 1 left and then that 2 is
        // master, unless a handler has left the room in between.
        room_.master = num(j, "master");
        emit([&](RoomListener& l) { l.OnPlayerLeftRoom(gone); });
        if (room_.master != oldMaster && state_ == ClientState::Joined) {
            if (auto* m = findPlayer(room_.master)) {
                Player master = *m;
                emit([&](RoomListener& l) { l.OnMasterClientSwitched(master); });
            }
        }
    } else if (ev == "roomProps") {
        if (state_ != ClientState::Joined) return;
        auto changed = props(j, "props");
        auto info = senderOf(j);
        applyRemote(changed);
        emit([&](RoomListener& l) { l.OnRoomPropertiesUpdate(changed, info); });
    } else if (ev == "playerProps") {
        if (state_ != ClientState::Joined) return;
        auto changed = props(j, "props");
        Player* p = findPlayer(num(j, "actor"));
        if (!p) return;
        applyChanges(p->customProperties, changed);
        // A listener may change the player list, so it gets a copy and not the entry itself.
        Player copy = *p;
        emit([&](RoomListener& l) { l.OnPlayerPropertiesUpdate(copy, changed); });
    } else if (ev == "rpc") {
        if (state_ != ClientState::Joined) return;
        auto args = j.contains("args") ? wire::argsFromJson(j["args"]) : std::nullopt;
        if (!args) return log("remote call with unreadable arguments dropped");
        auto channel = str(j, "channel"), method = str(j, "method");
        auto info = senderOf(j);
        emit([&](RoomListener& l) { l.OnRemoteCall(channel, method, *args, info); });
    } else if (ev == "roomList") {
        std::vector<RoomInfo> rooms;
        if (auto it = j.find("rooms"); it != j.end() && it->is_array()) {
            for (const auto& r : *it)
                rooms.push_back(
                    {str(r, "name"), num(r, "players"), num(r, "maxPlayers"), props(r, "props")});
        }
        emit([&](RoomListener& l) { l.OnRoomListUpdate(rooms); });
    } else if (ev == "lobbyJoined") {
        emit([](RoomListener& l) { l.OnJoinedLobby(); });
    } else if (ev == "pong") {
        countOfPlayers_ = num(j, "players");
    } else if (ev == "error") {
        auto info = errorOf(j);
        if (info.operation == "setRoom" && state_ == ClientState::Joined) {
            // The write was not applied: take back the values in force.
            applyRemote(props(j, "current"));
        } else if (info.operation == "setPlayer") {
            // A refused write of the own properties must not pass for published.
            auto current = props(j, "current");
            applyChanges(ownProps_, current);
            if (Player* p = findPlayer(room_.ownActor)) applyChanges(p->customProperties, current);
        }
        log("service refused " + info.operation + ": " + info.code + " " + info.message);
        emit([&](RoomListener& l) { l.OnOperationError(info); });
    }
}

// The state stays ConnectedToMaster, so a room can be created or joined without waiting for
// OnJoinedLobby.
bool RoomClient::joinLobby(const TypedLobby& lobby) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    send(json{{"op", "joinLobby"}, {"lobby", lobby.name}});
    return true;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options,
                            const TypedLobby& lobby) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    // Checked before the state changes: giving up afterwards would leave the client in Joining
    // with no frame to bring it back.
    for (const auto& kv : options.customRoomProperties)
        if (!wire::isSendable(kv.second)) return false;
    state_ = ClientState::Joining;
    send(json{{"op", "create"},
              {"name", name},
              {"maxPlayers", options.maxPlayers},
              {"props", wire::propsToJson(options.customRoomProperties)},
              {"listed", options.customRoomPropertiesForLobby},
              {"lobby", lobby.name}});
    return true;
}

bool RoomClient::joinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    state_ = ClientState::Joining;
    send(json{{"op", "join"}, {"name", name}});
    return true;
}

bool RoomClient::joinRandomRoom(const Properties& expected, int expectedMaxPlayers, MatchmakingMode,
                                const TypedLobby& lobby, const std::string& sqlFilter) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    for (const auto& kv : expected)
        if (!wire::isSendable(kv.second)) return false;
    state_ = ClientState::Joining;
    send(json{{"op", "joinRandom"},
              {"expected", wire::propsToJson(expected)},
              {"maxPlayers", expectedMaxPlayers},
              {"filter", sqlFilter},
              {"lobby", lobby.name}});
    return true;
}

bool RoomClient::leaveRoom() {
    // room_ stays filled until the "left" frame clears it, although the state is no longer Joined.
    if (state_ != ClientState::Joined) return false;
    state_ = ClientState::Leaving;
    send(json{{"op", "leave"}});
    return true;
}

bool RoomClient::getCustomRoomList(const TypedLobby& lobby, const std::string& sqlFilter) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    send(json{{"op", "list"}, {"lobby", lobby.name}, {"filter", sqlFilter}});
    return true;
}

// Reads the view, so local marks count. The pointer leads into a map that rebuildView replaces;
// copy the value to keep it past the next property change.
const Value* RoomClient::roomProperty(const std::string& key) const {
    auto it = room_.view.find(key);
    return it == room_.view.end() ? nullptr : &it->second;
}

std::vector<Player> RoomClient::players() const {
    return room_.players;
}

std::vector<Player> RoomClient::otherPlayers() const {
    std::vector<Player> out;
    for (const auto& p : room_.players)
        if (!p.isLocal) out.push_back(p);
    return out;
}

Player RoomClient::localPlayer() const {
    for (const auto& p : room_.players)
        if (p.isLocal) return p;
    // Outside a room there is no player entry, so one is put together from the user id and the
    // stored properties, with the actor number at its default.
    Player p;
    p.userId = userId_;
    p.customProperties = ownProps_;
    p.isLocal = true;
    return p;
}

bool RoomClient::isMasterClient() const {
    // 0 is what a missing number reads as, so two unknown actors must not compare equal and make
    // this client master.
    return state_ == ClientState::Joined && room_.master != 0 && room_.master == room_.ownActor;
}

bool RoomClient::setRoomProperties(const Properties& props) {
    if (state_ != ClientState::Joined || props.empty()) return false;
    for (const auto& kv : props)
        if (!wire::isSendable(kv.second)) return false;
    // Applied at once, so the caller reads its own write without waiting. True means sent, not
    // accepted: if the service refuses, its "setRoom" error carries the values in force and handle
    // puts them back.
    applyRemote(props);
    send(json{{"op", "setRoom"}, {"props", wire::propsToJson(props)}});
    return true;
}

void RoomClient::setLocalRoomProperty(const std::string& key, const Value& value) {
    if (state_ != ClientState::Joined) return;
    // Never sent. The mark lasts until a room change names the same key or the room is left.
    room_.local[key] = value;
    rebuildView();
}

void RoomClient::setLocalPlayerProperties(const Properties& props) {
    // One value that cannot be sent drops the whole set, so the stored properties and the
    // published ones stay alike.
    for (const auto& kv : props)
        if (!wire::isSendable(kv.second)) return;
    // ownProps_ outlives rooms and connections; the "connected" branch of handle publishes it
    // again each time.
    applyChanges(ownProps_, props);
    if (Player* p = findPlayer(room_.ownActor)) applyChanges(p->customProperties, props);
    // Before the service has answered the hello nothing is sent, since the whole set goes out on
    // "connected".
    if (state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joining ||
        state_ == ClientState::Joined || state_ == ClientState::Leaving)
        send(json{{"op", "setPlayer"}, {"props", wire::propsToJson(props)}});
}

void RoomClient::setNickName(const std::string& name) {
    if (connected()) send(json{{"op", "setName"}, {"name", name}});
}

bool RoomClient::rpc(const std::string& channel, const std::string& method, Target target,
                     const Args& args) {
    if (state_ != ClientState::Joined) return false;
    // One argument that cannot be sent refuses the call before anything goes out or runs here.
    for (const auto& v : args)
        if (!wire::isSendable(v)) return false;
    send(json{{"op", "rpc"},
              {"channel", channel},
              {"method", method},
              {"target", target == Target::All ? "direct" : "server"},
              {"args", wire::argsToJson(args)}});
    // With Target::All this client's own listeners are called right here, without a round trip.
    // For another target nothing runs locally, and a call reaches them only as an "rpc" frame.
    if (target == Target::All) {
        // Sent first, so the others see it in this sender's order even when the
        // handler itself sends.
        MessageInfo info{room_.ownActor, userId_};
        emit([&](RoomListener& l) { l.OnRemoteCall(channel, method, args, info); });
    }
    return true;
}

}  // namespace zintu::services::rooms
