#pragma once
// The offline scene's menus as a subtree of its canvas: the top bar, the settings pop-up and
// every panel and chooser of ButtonManager, plus the ad manager, the remote-info readers and the
// table's links to them.
#include "offline/TableServices.h"

namespace zintu::engine {
class AppContext;
class Node;
}  // namespace zintu::engine

namespace zintu::offline {

class ButtonManager;
class GameManager;

// The table's view of the ad manager.
class AdManagerTableAds : public TableAds {
  public:
    bool IsInitialized() override;
    bool IsRewardedReady() override;
    bool IsHouseAdsInited() override;
    void LoadVenkorGamesContentToPanel() override;
    void RequestRewardedVideo() override;
    void ShowRewardedVideo() override;
    void RequestInterstitial() override;
    void ShowInterstitial() override;
    void HideBanner() override;
    void ShowBanner() override;
    void StopAllRoutines() override;
};

// Builds the menus under `canvas` (the scene's full-screen root) after the table's own nodes,
// so they draw on top, and links `gm` to them. Call it while building the scene.
ButtonManager& BuildOfflineMenus(engine::Node& canvas, GameManager& gm);

// Adds BuildOfflineMenus to the parts of the "Offline" scene (once per app; later calls do
// nothing).
void InstallOfflineMenus(engine::AppContext& app);

}  // namespace zintu::offline
