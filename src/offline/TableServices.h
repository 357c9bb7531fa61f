#pragma once
// What the offline table needs from the menus (ButtonManager) and the ad manager. The table owns
// the rules and the card animations; panels, sounds, settings switches, gold presentation and
// ads belong to the menus and the ad manager, which plug in through these two interfaces.
// Without them the table still plays: the defaults below show panels at once, play the sound
// effects by name and report no ads.
#include <string>

#include "platform/engine/Node.h"

namespace zintu::offline {

class GameManager;

class TableMenus {
  public:
    virtual ~TableMenus() = default;
    // Offline panels slide in after delay and out again.
    virtual void SlidePanel(engine::Node* panel, double delay);
    virtual void SlideOutPanel(engine::Node* panel);
    // Sound effects of the table.
    virtual void PlayThrow();
    virtual void PlayZintu();
    virtual void PlayWin();
    virtual void PlayLose();
    virtual void PlayAAA();  // the missed-capture warning
    virtual void StopAAA();
    // Settings applied at start from the preferences.
    virtual void GameHelpOnOff() {}
    virtual void BlofOnOff() {}
    virtual void AudioOnOff() {}
    virtual void GetSelectedCard() {}
    virtual void GetProfileSelect() {}
    virtual void ConnectOrDisconnectOnGooglePlayGames() {}
    // The menu's mode label at four seats ("DÖRTLÜ" or "EŞLİ").
    virtual void SetGameModeText(const std::string&) {}
    // Gold of a finished game has been settled into the table's fields; show it.
    virtual void OnGoldSettled() {}
    // A rewarded video ended with no missed capture pending: the doubled reward.
    virtual void LateForGold() {}
    // A new game starts, whichever route asked for it.
    virtual void OnNewGame() {}

    bool throwbool = false;  // which of the two throw sources plays next
};

class TableAds {
  public:
    virtual ~TableAds() = default;
    virtual bool IsInitialized() { return false; }
    virtual bool IsRewardedReady() { return false; }
    virtual bool IsHouseAdsInited() { return false; }
    virtual void LoadVenkorGamesContentToPanel() {}
    virtual void RequestRewardedVideo() {}
    virtual void ShowRewardedVideo() {}
    virtual void RequestInterstitial() {}
    virtual void ShowInterstitial() {}
    virtual void HideBanner() {}
    virtual void ShowBanner() {}
    virtual void StopAllRoutines() {}
    // Rewarded-video ends reach the table through GameManager::AddRewarded.
};

}  // namespace zintu::offline
