/*
 * Turns each backend call into a JSON POST and its reply into a typed callback. A public method
 * builds the body and wraps the success callback in a reader for the fields it expects; call()
 * adds the session ticket where wanted and hands everything to the transport, which sorts replies
 * into data or error. The player id and ticket live in a shared state that a successful login
 * fills and logout clears, so a login must have succeeded before other calls carry a ticket.
 */
#include "platform/services/backend/BackendClient.h"

namespace zintu::backend {

using nlohmann::json;

// Returns true with data filled, or false with error filled. Three kinds of failure are told
// apart: no answer at all, an error named by the server, and a reply that fits neither form.
bool decodeReply(const net::HttpResult& r, json& data, Error& error) {
    if (!r.error.empty()) {
        // Status 0 marks that no HTTP answer came back.
        error = {std::string(wire::err::ConnectionError), r.error, 0};
        return false;
    }
    // With exceptions switched off, broken JSON yields a discarded value that is no object, so it
    // falls through to the unreadable case below.
    json body = json::parse(r.body, nullptr, false);
    // Both conditions are needed: a 200 whose body is {} ends as InternalError with "unreadable
    // reply (HTTP 200)".
    if (r.status == 200 && body.is_object() && body.contains("data")) {
        data = body["data"];
        return true;
    }
    error.httpStatus = r.status;
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        error.name = body["error"].get<std::string>();
        error.message = body.value("errorMessage", "");
    } else {
        error.name = std::string(wire::err::InternalError);
        error.message = "unreadable reply (HTTP " + std::to_string(r.status) + ")";
    }
    return false;
}

void HttpTransport::send(std::string_view call, json body, const std::string& ticket,
                         Result<json> ok, Failure fail) {
    net::HttpRequest req;
    req.method = "POST";
    req.url = baseUrl_ + std::string(wire::kCallPrefix) + std::string(call);
    req.headers.emplace_back("Content-Type", "application/json");
    // The header is left out entirely without a ticket, as for logins and for calls made after
    // logout.
    if (!ticket.empty()) req.headers.emplace_back(std::string(wire::kTicketHeader), ticket);
    req.body = body.dump();
    req.timeoutMs = timeoutMs_;
    // The lambda owns both callbacks and does not refer to the transport object. Either callback
    // may be empty.
    http_.send(std::move(req),
               [ok = std::move(ok), fail = std::move(fail)](const net::HttpResult& r) {
                   json data;
                   Error error;
                   if (decodeReply(r, data, error)) {
                       if (ok) ok(data);
                   } else if (fail) {
                       fail(error);
                   }
               });
}

BackendClient::BackendClient(net::HttpClient& http, std::string baseUrl)
    : BackendClient(std::make_shared<HttpTransport>(http, std::move(baseUrl))) {}

// The state is shared rather than a plain member so that a login reply can still write to it after
// the client is gone.
BackendClient::BackendClient(std::shared_ptr<Transport> transport)
    : transport_(std::move(transport)), state_(std::make_shared<State>()) {}

BackendClient::~BackendClient() = default;

// Only the local copy is cleared; no request goes to the server.
void BackendClient::logout() {
    state_->playerId.clear();
    state_->ticket.clear();
}

void BackendClient::call(std::string_view name, json body, bool withTicket, Result<json> ok,
                         Failure fail) {
    // The ticket is copied at the time of the call, so a later login or logout does not change a
    // request already handed over.
    transport_->send(name, std::move(body), withTicket ? state_->ticket : std::string(),
                     std::move(ok), std::move(fail));
}

namespace {
// A reply that does not have the expected shape counts as a failure of that call.
template <class T, class F>
Result<json> reading(Result<T> ok, Failure fail, F read) {
    // Adapts a typed callback to the raw JSON one. The reader reports a bad shape by throwing, so
    // it can use at() and get() without checks of its own. T must be default constructible.
    return [ok = std::move(ok), fail, read](const json& data) {
        T value;
        try {
            value = read(data);
        } catch (const std::exception& e) {
            // The status is 200 because decodeReply lets only such replies through. It tells this
            // case apart from a refusal: the server did accept the call, but its data could not be
            // read.
            if (fail) fail({std::string(wire::err::InternalError), e.what(), 200});
            return;
        }
        // Called outside the try block, so an exception from the game's own callback is not
        // mistaken for a bad reply.
        if (ok) ok(value);
    };
}

Result<json> empty(Done ok) {
    // The data is ignored here, but decodeReply still requires the reply to have a "data" member.
    return [ok = std::move(ok)](const json&) {
        if (ok) ok();
    };
}

json infoParams() {
    return json{{"GetUserVirtualCurrency", true},
                {"GetPlayerStatistics", true},
                {"GetTitleData", true},
                {"GetUserAccountInfo", true},
                {"GetUserData", true},
                {"GetUserInventory", true}};
}
}  // namespace

// Shared by the four logins, which differ only in the call name and the credential field already
// in the body.
void BackendClient::login(std::string_view name, json body, const LoginOptions& o,
                          Result<wire::LoginResult> ok, Failure fail) {
    body["CreateAccount"] = o.createAccount;
    // Empty ids are left out of the request instead of being sent as empty strings.
    if (!o.titleId.empty()) body["TitleId"] = o.titleId;
    if (!o.installId.empty()) body["InstallId"] = o.installId;
    body["InfoRequestParameters"] = infoParams();
    // The reply handler captures this pointer and not the client, which keeps the state alive
    // until the answer is in.
    auto state = state_;
    auto onData = reading<wire::LoginResult>(
        [state, ok = std::move(ok)](const wire::LoginResult& r) {
            // Stored before the caller's callback runs, so that callback can make ticketed calls
            // straight away.
            state->playerId = r.playerId;
            state->ticket = r.sessionTicket;
            if (ok) ok(r);
        },
        fail, [](const json& d) { return wire::parseLogin(d); });
    // Moving fail is fine here because the reader took its copy in the statement above. No ticket
    // is sent, even when an earlier login left one.
    call(name, std::move(body), false, std::move(onData), std::move(fail));
}

void BackendClient::loginWithAndroidDeviceId(const std::string& deviceId, const LoginOptions& o,
                                             Result<wire::LoginResult> ok, Failure fail) {
    // The nested braces form a JSON object with one member, to which login() adds the rest.
    login(wire::call::LoginWithAndroidDeviceID, {{"AndroidDeviceId", deviceId}}, o, std::move(ok),
          std::move(fail));
}

void BackendClient::loginWithIOSDeviceId(const std::string& deviceId, const LoginOptions& o,
                                         Result<wire::LoginResult> ok, Failure fail) {
    login(wire::call::LoginWithIOSDeviceID, {{"DeviceId", deviceId}}, o, std::move(ok),
          std::move(fail));
}

void BackendClient::loginWithFacebook(const std::string& accessToken, const LoginOptions& o,
                                      Result<wire::LoginResult> ok, Failure fail) {
    login(wire::call::LoginWithFacebook, {{"AccessToken", accessToken}}, o, std::move(ok),
          std::move(fail));
}

void BackendClient::loginWithApple(const std::string& identityToken, const LoginOptions& o,
                                   Result<wire::LoginResult> ok, Failure fail) {
    login(wire::call::LoginWithApple, {{"IdentityToken", identityToken}}, o, std::move(ok),
          std::move(fail));
}

void BackendClient::linkFacebookAccount(const std::string& accessToken, Done ok, Failure fail) {
    call(wire::call::LinkFacebookAccount, {{"AccessToken", accessToken}}, true,
         empty(std::move(ok)), std::move(fail));
}

namespace {
CurrencyResult readCurrency(const json& d) {
    // at() throws on a missing field and get() on a wrong type; reading() turns either into the
    // call's failure callback.
    return {d.at("VirtualCurrency").get<std::string>(), d.at("Balance").get<std::int64_t>(),
            d.at("BalanceChange").get<std::int64_t>()};
}
}  // namespace

void BackendClient::addVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok,
                                       Failure fail) {
    // Here fail is copied, not moved: the order in which arguments are evaluated is not fixed, so
    // a move could empty it before the reader takes its copy.
    call(wire::call::AddUserVirtualCurrency,
         {{"VirtualCurrency", std::string(wire::kCurrency)}, {"Amount", amount}}, true,
         reading<CurrencyResult>(std::move(ok), fail, readCurrency), fail);
}

void BackendClient::subtractVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok,
                                            Failure fail) {
    // The amount goes out unchanged, so taking 50 means passing 50; the direction lies in the call
    // name alone.
    call(wire::call::SubtractUserVirtualCurrency,
         {{"VirtualCurrency", std::string(wire::kCurrency)}, {"Amount", amount}}, true,
         reading<CurrencyResult>(std::move(ok), fail, readCurrency), fail);
}

void BackendClient::updateStatistics(const std::vector<wire::Statistic>& stats, Done ok,
                                     Failure fail) {
    // Starting from an explicit array makes an empty list go out as [] and not null. A statistic
    // "wins" of 3 becomes {"StatisticName": "wins", "Value": 3}.
    json list = json::array();
    for (auto& s : stats) list.push_back({{"StatisticName", s.name}, {"Value", s.value}});
    call(wire::call::UpdatePlayerStatistics, {{"Statistics", list}}, true, empty(std::move(ok)),
         std::move(fail));
}

void BackendClient::updateUserData(const std::map<std::string, std::string>& data, Done ok,
                                   Failure fail) {
    call(wire::call::UpdateUserData, {{"Data", data}}, true, empty(std::move(ok)), std::move(fail));
}

void BackendClient::updateDisplayName(const std::string& name, Result<std::string> ok,
                                      Failure fail) {
    // The caller gets the name from the reply, not the one it sent.
    call(wire::call::UpdateUserTitleDisplayName, {{"DisplayName", name}}, true,
         reading<std::string>(std::move(ok), fail,
                              [](const json& d) { return d.at("DisplayName").get<std::string>(); }),
         fail);
}

void BackendClient::addOrUpdateContactEmail(const std::string& email, Done ok, Failure fail) {
    call(wire::call::AddOrUpdateContactEmail, {{"EmailAddress", email}}, true, empty(std::move(ok)),
         std::move(fail));
}

void BackendClient::writePlayerEvent(const std::string& name, const json& body, Done ok,
                                     Failure fail) {
    // A null body is sent as null here, unlike the parameter of executeCloudFunction, which is
    // then left out.
    call(wire::call::WritePlayerEvent, {{"EventName", name}, {"Body", body}}, true,
         empty(std::move(ok)), std::move(fail));
}

void BackendClient::registerAndroidPush(const std::string& deviceToken, bool confirm,
                                        const std::string& confirmationMessage, Done ok,
                                        Failure fail) {
    // The confirmation message is sent even when confirm is false.
    call(wire::call::AndroidDevicePushNotificationRegistration,
         {{"DeviceToken", deviceToken},
          {"SendPushNotificationConfirmation", confirm},
          {"ConfirmationMessage", confirmationMessage}},
         true, empty(std::move(ok)), std::move(fail));
}

void BackendClient::executeCloudFunction(const std::string& name, const json& parameter,
                                         Result<json> ok, Failure fail) {
    json body{{"FunctionName", name}};
    if (!parameter.is_null()) body["FunctionParameter"] = parameter;
    // The function's result is passed on as it is, whatever its JSON type. A null result counts as
    // success, while a reply without the member is a failure.
    call(wire::call::ExecuteCloudScript, std::move(body), true,
         reading<json>(std::move(ok), fail, [](const json& d) { return d.at("FunctionResult"); }),
         fail);
}

void BackendClient::addFriend(const std::string& playerId, Done ok, Failure fail) {
    call(wire::call::AddFriend, {{"FriendPlayFabId", playerId}}, true, empty(std::move(ok)),
         std::move(fail));
}

void BackendClient::setFriendTags(const std::string& playerId, const std::vector<std::string>& tags,
                                  Done ok, Failure fail) {
    call(wire::call::SetFriendTags, {{"FriendPlayFabId", playerId}, {"Tags", tags}}, true,
         empty(std::move(ok)), std::move(fail));
}

void BackendClient::reportPlayer(const std::string& playerId, const std::string& comment, Done ok,
                                 Failure fail) {
    call(wire::call::ReportPlayer, {{"ReporteeId", playerId}, {"Comment", comment}}, true,
         empty(std::move(ok)), std::move(fail));
}

void BackendClient::validateReceipt(const std::string& receipt, Result<ReceiptResult> ok,
                                    Failure fail) {
    // All three fields must be present with the right types; one missing field makes the call fail
    // and no partial result is passed on.
    call(wire::call::ValidateReceipt, {{"Receipt", receipt}}, true,
         reading<ReceiptResult>(std::move(ok), fail,
                                [](const json& d) {
                                    return ReceiptResult{d.at("ProductId").get<std::string>(),
                                                         d.at("Coins").get<std::int64_t>(),
                                                         d.at("Balance").get<std::int64_t>()};
                                }),
         fail);
}

void BackendClient::getTitleData(Result<std::map<std::string, std::string>> ok, Failure fail) {
    // Sent without a ticket, so it does not depend on a login. The explicit object makes the body
    // {} where a default json value would be null. A single title value that is not a string makes
    // the whole map, and so the call, fail.
    call(wire::call::GetTitleData, json::object(), false,
         reading<std::map<std::string, std::string>>(
             std::move(ok), fail,
             [](const json& d) { return d.at("Data").get<std::map<std::string, std::string>>(); }),
         fail);
}

}  // namespace zintu::backend
