#pragma once
// The Online half's services of one app context: the backend, the room service ("/rooms"), the
// chat service ("/chat"), the push channel and the identity and store stand-ins, all talking to
// the one zintu-server the app connected to. Game code reaches them only here and never builds
// a client itself:
//
//   services::online::Backend().loginWithAndroidDeviceId(...);
//   services::online::Rooms().connect({version, ticket});
//   services::online::ChatEvents().add(this);  services::online::Chat().Connect(...);
//
// The app attaches the connection when the Online half opens (app::ensureOnlineConnection);
// each client is made from it on first use. A test swaps any one of them for a double in one
// call, before or after the connection is attached:
//
//   services::online::InstallRooms(std::make_unique<rooms::RoomClient>(fake.connector(), post));
//
// Every reply and event reaches the game later than the call that caused it: backend, room and
// push callbacks through the context's dispatch queue, chat events inside Chat().Service().
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/backend/Backend.h"
#include "platform/services/backend/StandIns.h"
#include "platform/services/chat/ChatClient.h"
#include "platform/services/chat/ChatListeners.h"
#include "platform/services/rooms/RoomService.h"

namespace zintu::engine {
class AppContext;
}
namespace zintu::net {
class HttpClient;
class NetThread;
}  // namespace zintu::net

namespace zintu::services::online {

// Where zintu-server answers, and the frame-polled HTTP client to reach it with (kept by the
// app for the rest of the run).
struct Endpoint {
    net::HttpClient* http = nullptr;
    std::string host;
    std::uint16_t port = 0;
    // A request unanswered this long fails with the error callback of its call.
    long requestTimeoutMs = 15000;
    std::string baseUrl() const { return "http://" + host + ":" + std::to_string(port); }
};

// Called by the app. Clients already made from another endpoint are dropped, so the next use
// makes them from this one; installed doubles stay, and so do clients of the same endpoint.
void Attach(engine::AppContext& app, const Endpoint& endpoint);
// The endpoint attached to the current context, or null.
const Endpoint* Attached();

// The current context's clients. Each throws std::logic_error when no endpoint is attached and
// no double is installed.
backend::IBackend& Backend();
rooms::RoomService& Rooms();
// The chat client reports to ChatEvents(); add a listener there.
chat::ChatService& Chat();
chat::ChatListeners& ChatEvents();
backend::IPushChannel& Push();
backend::IStandIns& StandIns();

// Swap one client for a double (null: made again from the endpoint on next use). A chat
// double reports to ChatEvents().
void InstallBackend(std::unique_ptr<backend::IBackend> backend);
void InstallRooms(std::unique_ptr<rooms::RoomService> rooms);
void InstallChat(std::unique_ptr<chat::ChatService> chat);
void InstallPush(std::unique_ptr<backend::IPushChannel> push);
void InstallStandIns(std::unique_ptr<backend::IStandIns> standIns);

}  // namespace zintu::services::online
