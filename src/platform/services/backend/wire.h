#pragma once
// Wire formats of the game backend, shared by the client and zintu-server.
//
// Every call is an HTTP POST of a JSON object to "/Client/<Call>"; calls made after a login
// carry the session ticket in the header "X-Authorization". Replies:
//   success: {"code": 200, "status": "OK", "data": {...}}
//   failure: {"code": <http status>, "status": "<reason>", "error": "<ErrorName>",
//             "errorMessage": "..."}
// Cloud functions answer through "ExecuteCloudScript" with
//   data.FunctionResult = {"returnLogValue": ["field/field/...", ...]}.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::backend::wire {

constexpr std::string_view kTicketHeader = "X-Authorization";
constexpr std::string_view kCallPrefix = "/Client/";

// Calls.
namespace call {
constexpr std::string_view LoginWithAndroidDeviceID = "LoginWithAndroidDeviceID";
constexpr std::string_view LoginWithIOSDeviceID = "LoginWithIOSDeviceID";
constexpr std::string_view LoginWithFacebook = "LoginWithFacebook";
constexpr std::string_view LoginWithApple = "LoginWithApple";
constexpr std::string_view LinkFacebookAccount = "LinkFacebookAccount";
constexpr std::string_view AddUserVirtualCurrency = "AddUserVirtualCurrency";
constexpr std::string_view SubtractUserVirtualCurrency = "SubtractUserVirtualCurrency";
constexpr std::string_view GetUserVirtualCurrency = "GetUserVirtualCurrency";
constexpr std::string_view UpdatePlayerStatistics = "UpdatePlayerStatistics";
constexpr std::string_view GetPlayerStatistics = "GetPlayerStatistics";
constexpr std::string_view UpdateUserData = "UpdateUserData";
constexpr std::string_view GetUserData = "GetUserData";
constexpr std::string_view GetTitleData = "GetTitleData";
constexpr std::string_view AddOrUpdateContactEmail = "AddOrUpdateContactEmail";
constexpr std::string_view WritePlayerEvent = "WritePlayerEvent";
constexpr std::string_view UpdateUserTitleDisplayName = "UpdateUserTitleDisplayName";
constexpr std::string_view AndroidDevicePushNotificationRegistration =
    "AndroidDevicePushNotificationRegistration";
constexpr std::string_view ExecuteCloudScript = "ExecuteCloudScript";
constexpr std::string_view AddFriend = "AddFriend";
constexpr std::string_view SetFriendTags = "SetFriendTags";
constexpr std::string_view ReportPlayer = "ReportPlayer";
constexpr std::string_view ValidateReceipt = "ValidateReceipt";
}  // namespace call

// Cloud functions.
namespace fn {
constexpr std::string_view loadFBBlockInfo = "loadFBBlockInfo";
constexpr std::string_view SendPushToFriend = "SendPushToFriend";
constexpr std::string_view loadFriendList = "loadFriendList";
constexpr std::string_view loadFriendStats = "loadFriendStats";
constexpr std::string_view loadLeaderboardGlobal = "loadLeaderboardGlobal";
constexpr std::string_view loadLeaderboardFriend = "loadLeaderboardFriend";
}  // namespace fn

// Error names the client tells apart.
namespace err {
constexpr std::string_view InvalidRequest = "InvalidRequest";
constexpr std::string_view RequestTooLarge = "RequestTooLarge";
constexpr std::string_view NotFound = "NotFound";
constexpr std::string_view NotAuthenticated = "NotAuthenticated";
constexpr std::string_view AccountNotFound = "AccountNotFound";
constexpr std::string_view AccountBanned = "AccountBanned";
constexpr std::string_view InvalidFacebookToken = "InvalidFacebookToken";
constexpr std::string_view InvalidAppleToken = "InvalidAppleToken";
constexpr std::string_view InvalidCredentials = "InvalidCredentials";  // identity stand-ins
constexpr std::string_view AccountAlreadyLinked = "AccountAlreadyLinked";
constexpr std::string_view LinkedAccountAlreadyClaimed = "LinkedAccountAlreadyClaimed";
constexpr std::string_view InvalidParams = "InvalidParams";
constexpr std::string_view InsufficientFunds = "InsufficientFunds";
constexpr std::string_view CurrencyNotFound = "CurrencyNotFound";
constexpr std::string_view InvalidDisplayName = "InvalidDisplayName";
constexpr std::string_view UsersAlreadyFriends = "UsersAlreadyFriends";
constexpr std::string_view NotFriends = "NotFriends";
constexpr std::string_view CloudScriptNotFound = "CloudScriptNotFound";
constexpr std::string_view PushNotAllowed = "PushNotAllowed";
constexpr std::string_view PushQuotaExceeded = "PushQuotaExceeded";
constexpr std::string_view InvalidReceipt = "InvalidReceipt";
constexpr std::string_view ReceiptAlreadyUsed = "ReceiptAlreadyUsed";
constexpr std::string_view LegacyAccountUnavailable = "LegacyAccountUnavailable";
constexpr std::string_view InternalError = "InternalError";
// Too many requests of one kind from one address or account; try again later.
constexpr std::string_view TooManyRequests = "TooManyRequests";
// A push token registered by another account of another installation.
constexpr std::string_view PushTokenInUse = "PushTokenInUse";
// Client-side: the request never got an HTTP answer.
constexpr std::string_view ConnectionError = "ConnectionError";
}  // namespace err

constexpr std::string_view kCurrency = "BC";
constexpr std::string_view kStatWeekly = "BC_WEEKLY";
constexpr std::string_view kStatCoins = "BC_COIN";
constexpr std::string_view kTagBlock = "Block";
constexpr std::string_view kTagNone = "NoTag";

// Products of the store, in pack order; the discount pack last.
constexpr std::string_view kProducts[] = {"chip_100",   "chip_275",    "chip_450",
                                          "chip_1350",  "chip_3000",   "chip_10000",
                                          "chip_50000", "chip_200000", "chip_indirim"};
constexpr std::string_view kDiscountProduct = "chip_indirim";

// Backend player ids: 16 upper-case hex characters.
inline bool isPlayerId(std::string_view id) {
    if (id.size() != 16) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Social ids that may reach a graph path.
inline bool isSocialId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '_'))
            return false;
    return true;
}

// Cloud-function records: fields joined by "/", no escaping.
inline std::string joinRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '/';
        out += fields[i];
    }
    return out;
}

inline std::vector<std::string> splitRecord(std::string_view record) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto slash = record.find('/', start);
        out.emplace_back(record.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// A record field may not hold "/": the separator. Names typed by players are cleaned with this.
inline std::string recordSafe(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '/') c = '-';
    return out;
}

}  // namespace zintu::backend::wire

// ---------------------------------------------------------------------------------------------
// Parsed results, shared by the client and the server's tests.

namespace zintu::backend::wire {

struct Statistic {
    std::string name;
    std::int64_t value = 0;
};

struct LoginResult {
    std::string playerId;
    std::string sessionTicket;
    bool newlyCreated = false;
    std::map<std::string, std::string> titleData;
    // Absent when the login did not return user data; present and empty for a new account.
    std::optional<std::map<std::string, std::string>> userData;
    std::optional<std::vector<Statistic>> statistics;
    std::map<std::string, std::int64_t> virtualCurrency;
    std::optional<std::string> lastLogin;      // ISO 8601 UTC: this login's time on the server
    std::optional<std::string> previousLogin;  // ISO 8601 UTC: the account's login before it
    std::optional<std::string> displayName;
    std::optional<std::string> facebookId;
    std::optional<std::string> facebookName;
};

// Reads the "data" of a login reply; throws nlohmann::json::exception on a malformed one.
inline LoginResult parseLogin(const nlohmann::json& data) {
    LoginResult r;
    r.playerId = data.at("PlayFabId").get<std::string>();
    r.sessionTicket = data.at("SessionTicket").get<std::string>();
    r.newlyCreated = data.value("NewlyCreated", false);
    if (data.contains("LastLoginTime") && data["LastLoginTime"].is_string())
        r.previousLogin = data["LastLoginTime"].get<std::string>();
    const auto& p =
        data.contains("InfoResultPayload") ? data["InfoResultPayload"] : nlohmann::json::object();
    if (p.contains("TitleData"))
        for (auto& [k, v] : p["TitleData"].items()) r.titleData[k] = v.get<std::string>();
    if (p.contains("UserData")) {
        r.userData.emplace();
        for (auto& [k, v] : p["UserData"].items())
            (*r.userData)[k] = v.at("Value").get<std::string>();
    }
    if (p.contains("PlayerStatistics")) {
        r.statistics.emplace();
        for (const auto& s : p["PlayerStatistics"])
            r.statistics->push_back(
                {s.at("StatisticName").get<std::string>(), s.at("Value").get<std::int64_t>()});
    }
    if (p.contains("UserVirtualCurrency"))
        for (auto& [k, v] : p["UserVirtualCurrency"].items())
            r.virtualCurrency[k] = v.get<std::int64_t>();
    if (p.contains("AccountInfo")) {
        const auto& a = p["AccountInfo"];
        if (a.contains("TitleInfo")) {
            const auto& t = a["TitleInfo"];
            if (t.contains("LastLogin") && t["LastLogin"].is_string())
                r.lastLogin = t["LastLogin"].get<std::string>();
            if (t.contains("DisplayName") && t["DisplayName"].is_string())
                r.displayName = t["DisplayName"].get<std::string>();
        }
        if (a.contains("FacebookInfo")) {
            r.facebookId = a["FacebookInfo"].value("FacebookId", "");
            r.facebookName = a["FacebookInfo"].value("FullName", "");
        }
    }
    return r;
}

// The records of a cloud-function result: {"returnLogValue": [...]}, each split at "/".
// nullopt when the result has no such list.
inline std::optional<std::vector<std::vector<std::string>>> parseRecords(
    const nlohmann::json& functionResult) {
    if (!functionResult.is_object() || !functionResult.contains("returnLogValue") ||
        !functionResult["returnLogValue"].is_array())
        return std::nullopt;
    std::vector<std::vector<std::string>> out;
    for (const auto& e : functionResult["returnLogValue"])
        out.push_back(splitRecord(e.is_string() ? e.get<std::string>() : e.dump()));
    return out;
}

}  // namespace zintu::backend::wire
