/*
 * Keeps one set of online clients per app context and builds each on first use. Attach() stores
 * the server endpoint; Backend(), Rooms(), Chat(), Push() and StandIns() then create their client
 * from it and return the same one afterwards. The Install functions put a given object in that
 * place instead, which needs no endpoint. The made flags tell the two kinds apart, so that moving
 * to another server drops only the clients built here.
 */
#include "platform/services/OnlineServices.h"

#include <optional>
#include <stdexcept>

#include "platform/engine/Context.h"
#include "platform/net/WebSocket.h"
#include "platform/services/backend/BackendClient.h"
#include "platform/services/rooms/RoomClient.h"
#include "platform/services/rooms/WebSocketRoomLink.h"

namespace zintu::services::online {

namespace {

// Members are destroyed bottom up: the clients go before the chat listeners they report to,
// and before the network thread their sockets run on.
struct OnlineSlot {
    std::optional<Endpoint> endpoint;
    std::shared_ptr<net::NetThread> thread;
    chat::ChatListeners chatEvents;
    std::unique_ptr<backend::IBackend> backend;
    std::unique_ptr<rooms::RoomService> rooms;
    std::unique_ptr<chat::ChatService> chat;
    std::unique_ptr<backend::IPushChannel> push;
    std::unique_ptr<backend::IStandIns> standIns;
    // Which of them were made here (and so follow a new endpoint).
    bool madeBackend = false, madeRooms = false, madeChat = false, madePush = false,
         madeStandIns = false;
};

// Reads the current context, so calls made under different app contexts work on separate clients.
OnlineSlot& slot() {
    return engine::ctx().get<OnlineSlot>();
}

// Throws std::logic_error when a client has to be built before Attach(); what names that client in
// the message.
const Endpoint& endpointOf(OnlineSlot& s, const char* what) {
    if (!s.endpoint)
        throw std::logic_error(std::string("the Online ") + what +
                               " is used before the app connected to a game server");
    return *s.endpoint;
}

// Rooms, chat and push share one network thread, made when the first of them needs it. The slot
// holds a reference, so it outlasts clients dropped by Attach().
std::shared_ptr<net::NetThread> threadOf(OnlineSlot& s) {
    if (!s.thread) s.thread = std::make_shared<net::NetThread>();
    return s.thread;
}

std::function<void(std::function<void()>)> postOf(engine::AppContext& app) {
    // The returned function passes callbacks on to the app's dispatch instead of running them
    // itself. It keeps a plain pointer, so it must not be called after the app is gone.
    engine::Dispatch* d = &app.dispatch();
    return [d](std::function<void()> fn) { d->post(std::move(fn)); };
}

// Clearing made lets the installed object survive a change of endpoint. Installing null empties
// the place, and the next accessor call builds a client again.
template <class T>
void install(std::unique_ptr<T>& target, bool& made, std::unique_ptr<T> value) {
    target = std::move(value);
    made = false;
}

}  // namespace

void Attach(engine::AppContext& app, const Endpoint& endpoint) {
    // Makes app current for this call, so slot() finds its clients rather than those of another
    // context.
    engine::ContextScope use(app);
    auto& s = slot();
    // The same server again (found running again after it went away): the clients stay, with
    // their listeners and login, and connect anew when the game asks them to.
    const bool same = s.endpoint && s.endpoint->http == endpoint.http &&
                      s.endpoint->host == endpoint.host && s.endpoint->port == endpoint.port &&
                      s.endpoint->requestTimeoutMs == endpoint.requestTimeoutMs;
    s.endpoint = endpoint;
    if (same) return;
    // Runs from the last declared to the first, as destruction of the slot would. References
    // obtained earlier from the accessors dangle after this, so callers should fetch them again.
    if (s.madeStandIns) s.standIns.reset();
    if (s.madePush) s.push.reset();
    if (s.madeChat) s.chat.reset();
    if (s.madeRooms) s.rooms.reset();
    if (s.madeBackend) s.backend.reset();
    // Installed objects had false already; for the others, the next accessor call builds a client
    // for the new endpoint and sets its flag.
    s.madeBackend = s.madeRooms = s.madeChat = s.madePush = s.madeStandIns = false;
}

// Null until Attach() has run in this context. The pointer leads into the slot, so a later
// Attach() changes what it shows.
const Endpoint* Attached() {
    auto* s = engine::ctx().find<OnlineSlot>();
    return s && s->endpoint ? &*s->endpoint : nullptr;
}

// The reference holds until another backend is installed or, for one built here, until Attach()
// brings a different endpoint.
backend::IBackend& Backend() {
    auto& s = slot();
    if (!s.backend) {
        const auto& e = endpointOf(s, "backend");
        s.backend = std::make_unique<backend::BackendClient>(
            std::make_shared<backend::HttpTransport>(*e.http, e.baseUrl(), e.requestTimeoutMs));
        s.madeBackend = true;
    }
    return *s.backend;
}

rooms::RoomService& Rooms() {
    auto& s = slot();
    if (!s.rooms) {
        const auto& e = endpointOf(s, "room service");
        auto& app = engine::ctx();
        // The warning callback keeps this pointer, so the log has to outlive the client.
        engine::Log* log = &app.log();
        auto client = std::make_unique<rooms::RoomClient>(
            rooms::webSocketConnector(e.host, e.port, "/rooms", threadOf(s)), postOf(app),
            [log](const std::string& text) { log->warning("rooms: " + text); });
        // Milliseconds to seconds; dividing by 1000.0 keeps the fraction, so 2500 becomes 2.5 and
        // not 2.
        client->setAnswerTimeout(e.requestTimeoutMs / 1000.0);
        s.rooms = std::move(client);
        s.madeRooms = true;
    }
    return *s.rooms;
}

chat::ChatService& Chat() {
    auto& s = slot();
    if (!s.chat) {
        const auto& e = endpointOf(s, "chat service");
        // Reports to the slot's chatEvents, where Rooms() hands its client a posting function
        // instead.
        auto client = std::make_unique<chat::ChatClient>(
            s.chatEvents, rooms::webSocketConnector(e.host, e.port, "/chat", threadOf(s)));
        client->setAnswerTimeout(e.requestTimeoutMs / 1000.0);
        s.chat = std::move(client);
        s.madeChat = true;
    }
    return *s.chat;
}

// The listeners belong to the slot and not to the client, so they can be registered before
// Attach() and stay when the chat client is replaced.
chat::ChatListeners& ChatEvents() {
    return slot().chatEvents;
}

backend::IPushChannel& Push() {
    auto& s = slot();
    if (!s.push) {
        const auto& e = endpointOf(s, "push channel");
        // Uses the same host and port as rooms and chat, and brings its callbacks back through the
        // app's dispatch.
        s.push = std::make_unique<backend::PushChannel>(e.host, e.port, postOf(engine::ctx()),
                                                        threadOf(s));
        s.madePush = true;
    }
    return *s.push;
}

backend::IStandIns& StandIns() {
    auto& s = slot();
    if (!s.standIns) {
        const auto& e = endpointOf(s, "identity stand-in");
        s.standIns =
            std::make_unique<backend::StandInClient>(*e.http, e.baseUrl(), e.requestTimeoutMs);
        s.madeStandIns = true;
    }
    return *s.standIns;
}

// Replaces and destroys the backend held until now, whether built here or installed, so references
// to it end here.
void InstallBackend(std::unique_ptr<backend::IBackend> backend) {
    auto& s = slot();
    install(s.backend, s.madeBackend, std::move(backend));
}
void InstallRooms(std::unique_ptr<rooms::RoomService> rooms) {
    auto& s = slot();
    install(s.rooms, s.madeRooms, std::move(rooms));
}
void InstallChat(std::unique_ptr<chat::ChatService> chat) {
    auto& s = slot();
    install(s.chat, s.madeChat, std::move(chat));
}
void InstallPush(std::unique_ptr<backend::IPushChannel> push) {
    auto& s = slot();
    install(s.push, s.madePush, std::move(push));
}
void InstallStandIns(std::unique_ptr<backend::IStandIns> standIns) {
    auto& s = slot();
    install(s.standIns, s.madeStandIns, std::move(standIns));
}

}  // namespace zintu::services::online
