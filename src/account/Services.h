#pragma once
// What the account record and the Online shell reach outside themselves, per app (a context
// slot). The scene assembly points these at the running services in one place; every member
// may be empty, and each user checks it before use (an empty backend sends nothing, an empty
// alert shows nothing).
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zintu::backend {
class IBackend;
}
namespace zintu::services::rooms {
class RoomService;
}

namespace zintu::account {

// The platform's two-button alert.
struct NativeAlert {
    std::string title, message, positive, negative;
    std::function<void()> onPositive, onNegative;
};

void ShowPlatformAlert(const NativeAlert& alert);
bool OpenPlatformUrl(const std::string& url);

struct OnlineServices {
    // Set: used instead of the app's Online services (tests); unset: the app's own clients once
    // the app is connected to a game server.
    backend::IBackend* backend = nullptr;           // not owned
    services::rooms::RoomService* rooms = nullptr;  // not owned
    backend::IBackend* backendInUse() const;
    services::rooms::RoomService* roomsInUse() const;
    // Shows the platform alert (the app's alert unless replaced); empty: no alert.
    std::function<void(const NativeAlert&)> showAlert = ShowPlatformAlert;
    // Opens a checked http(s) address in the browser (the app's opener unless replaced).
    std::function<bool(const std::string& url)> openUrl = OpenPlatformUrl;
    // Ends the application (the quit prompt's yes); empty: the engine's quit.
    std::function<void()> quitApp;

    static OnlineServices& current();
};

// Calls into the neighbours of the account record that later parts of the Online half
// provide (lobby, match, store, wheel, login). Each runs only when set.
struct AccountNeighbours {
    // Login: the periodic counter sync is due or running (statistics "BC_COIN" and "XP" go out
    // only then).
    std::function<bool()> canUpdatePlayfabVariables;
    // Lobby: the landing waits for the account data (runs it when so).
    std::function<void()> landLobbyIfWaiting;
    // Match: the own seat (-1 outside a seat), the table kind, the seat coin labels.
    std::function<int()> playerSeatNumber;
    std::function<int()> gameMode;
    std::function<void(int seat, int coin)> updateLabels;
    // Store: its total-coins text; the "+N" coin animation of a credited amount.
    std::function<void()> setTotalGoldText;
    std::function<void(int coins)> showCoinAnimation;
    // Store: opening the store (InitializePurchasing, InitPrices).
    std::function<void()> initializePurchasing;
    std::function<void()> initPrices;
    // Wheel: the backend took the prize time / refused it.
    std::function<void()> wheelTimeAccepted;
    std::function<void()> resetWheelOfFortune;

    // Lobby: the landing after a social profile (ShowPanel with the wheel flag).
    std::function<void(bool useWheelOfFortune)> showLobbyPanel;
    // Special offer: read from the login's title data ("SPECIAL_OFFER", "SPECIAL_OFFER_DAYS");
    // may throw, which switches the offer off. The offer badge closed.
    std::function<void(const std::map<std::string, std::string>& titleData)>
        readSpecialOfferTitleData;
    std::function<void()> closeDiscountWarningPanel;
    // Special offer at the end of sign-in: its countdown stopped, the offer started (when on)
    // and the daily check.
    std::function<void()> cancelDecreaseTimeAndWriteOnText;
    std::function<void()> initializeSpecialOffer;
    std::function<void()> checkDailyOffer;

    // Sign-in: the social-sign-in-blocked panel sent down when it exists and is open; opened by
    // the social button (false) or the link button (true) while social sign-in is blocked.
    std::function<void()> sendItDownFacebookBlockedInfoPanel;
    std::function<void(bool linkVariant)> openFacebookBlockedInfoPanel;
    // Cross-promotion: the tile filled from the sign-in's "HOUSE_GAME_AD" record.
    std::function<void(const nlohmann::json& record)> initializeOtherGameAd;
    // Leaderboards: the friends, overall and weekly lists emptied at every sign-in.
    std::function<void()> clearLeaderBoardLists;
    // Chat: the invitation chat connected (called only while the title data switches it on).
    std::function<void()> connectToChatServer;
    // Profile: a social login shows the profile with its social picture; any other the link
    // button with the default picture.
    std::function<void()> loadFacebookImgInLobby;
    std::function<void()> showLinkWithFbButton;
    // Room creator: the entry-fee filters.
    std::function<void()> addFilterPrices;
    // Rooms: the room-service connection (called only when neither connected nor connecting).
    std::function<void()> connectToPhotonNetwork;
    // Push: an invitation pushed before the sign-in is handled now (GameInvitationCheck, or
    // GameInvitationCheckWhenDataEmpty without cloud data), when one arrived.
    std::function<void()> checkPendingGameInvitation;
    // Push: the install's push token, two seconds after the sign-in (registered when needed).
    std::function<void(const std::string& token)> pushKey;
    // Social-account migration: the reply of "loadFBBlockInfo" and its error.
    std::function<void(const nlohmann::json& reply)> loadInGamePlayerResultFacebookBlocked;
    std::function<void()> loadPlayerInfoOnErrorFacebookBlocked;

    static AccountNeighbours& current();
};

}  // namespace zintu::account
