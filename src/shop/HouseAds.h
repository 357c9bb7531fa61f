#pragma once
// The remote info file: its record, the run-wide holder `HouseAds` and the offline reader
// `ZintuInfo`.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"

namespace zintu::shop {

// One JSON object; a missing key keeps its default and unknown keys are ignored.
struct VenkorGamesInfo {
    bool FB_API_BLOCKED = false;
    bool FB_LINK = false;
    bool ENABLED = false;
    bool IS_ONLY_ANDROID = false;
    bool IS_ONLY_IOS = false;
    std::string TITLE, TITLE_EN, TITLE_DE, TITLE_FR;
    std::string DESCRIPTION, DESCRIPTION_EN, DESCRIPTION_DE, DESCRIPTION_FR;
    bool ANDROID_INTERSTIAL_NEW_ROUND_ENABLED = false;
    bool IOS_INTERSTIAL_NEW_ROUND_ENABLED = false;
    bool REWARDED_AFTER_WRONG_MOVE_ENABLED = false;
    int INTER_Capping = 181;
    bool IS_ADMOST_ACTIVE = false;
    bool IS_ADMOST_ANDROID_IN_APP_TRACKING = false;
    bool IS_ADMOST_IOS_IN_APP_TRACKING = false;
    std::string ID_1, ID_2, ID_3, ID_4, ID_5, ID_6, ID_7, ID_8;

    // Nothing for an empty or unreadable text.
    static std::optional<VenkorGamesInfo> Parse(const std::string& text);
};

// Downloads a text by HTTP GET; calls back later with the body, or nothing on failure.
using InfoFetcher =
    std::function<void(const std::string& url, std::function<void(std::optional<std::string>)>)>;
// The fetcher the remote-info readers use: the game's HTTP client unless the app or a test
// installs another.
InfoFetcher& RemoteInfoFetcher();

// The run-wide holder of the remote information.
class HouseAds : public engine::Component {
  public:
    static HouseAds* instance();

    std::string info_url;
    std::string info_string_from_webSite;
    std::optional<VenkorGamesInfo> zintu_info;
    bool isInfoLoaded = false;
    bool isHouseAdsInited = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadTextInfoFromVenkorGames();
    void CheckForLatestInfo() { LoadTextInfoFromVenkorGames(); }
    // Parses the stored text and applies it; a failure applies nothing.
    void LoadVenkorGamesContentToPanel();

    // The scene's side of the info panel, set by whichever scene shows it.
    struct InfoPanel {
        engine::NodeRef panel, title, description;
        std::function<void()> open;  // shows the panel (defaults to activating it)
    };
    InfoPanel infoPanel;
    // Social-login switches for the account record, when the Online half listens.
    std::function<void(bool fbApiBlocked, bool fbLink)> onSocialSwitches;
};

// The offline scene's own copy of the remote switches.
class ZintuInfo : public engine::Component {
  public:
    std::string info_url;
    std::string info_string_from_webSite;

    // Where the three switches go: the table's flags and the help button.
    std::function<void(bool androidInterstitial, bool iosInterstitial, bool rewardedWrongMove)>
        applySwitches;

    void Start() override;
    void LoadVenkorGamesContentToPanel();
};

}  // namespace zintu::shop
