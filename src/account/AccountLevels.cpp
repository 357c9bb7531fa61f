// The record, its component and the level table.
#include <cmath>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/SoundPlayer.h"

namespace zintu::account {

namespace {
// Keeps the per-app account record and its single scene component, and turns XP into a level. The
// record lives in a context slot and is filled from the settings on first access, so it does not
// depend on the component. CalculateLevelXpTarget must fill the threshold table before
// getLevelFromXP, FindUserLevel or FindLevelBarVale can give meaningful results. FindUserLevel
// then compares the computed level with the stored one, pays for a gain and updates the lobby.
struct AccountSlot {
    AccountDataScript* instance = nullptr;
};
}  // namespace

AccountRecord& AccountDataScript::record() {
    auto& app = engine::ctx();
    auto& r = app.get<AccountRecord>();
    if (!r.settingsRead) {
        const auto& s = app.settings();
        r.ANDROID_APP_LINK = s.getString("account.android_app_link");
        r.IOS_APP_LINK = s.getString("account.ios_app_link");
        r.PLAYFAB_TITLE_ID = s.getString("account.title_id");
        r.FACEBOOK_APP_ID = s.getString("account.social_app_id");
        // Ads removed by a purchase on this device stay removed from the first frame of a run.
        r.CAN_SHOW_AD = !app.prefs().hasKey("CAN_SHOW_AD");
        r.settingsRead = true;
    }
    return r;
}

AccountDataScript* AccountDataScript::instance() {
    // Looks the slot up without creating it and tolerates having no current app, so it can be
    // asked at any time.
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<AccountSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

bool& AccountDataScript::isGameSound() {
    return SoundSwitch::current().isGameSound;
}

void AccountDataScript::Awake() {
    auto& slot = context().get<AccountSlot>();
    if (slot.instance && slot.instance != this) {
        engine::Destroy(&node());
        return;
    }
    slot.instance = this;
}

void AccountDataScript::OnDestroy() {
    auto& slot = context().get<AccountSlot>();
    // A duplicate removed by Awake passes through here too; without this test it would unregister
    // the first component.
    if (slot.instance == this) slot.instance = nullptr;
}

void AccountDataScript::ResetStats() {
    auto& r = record();
    r.BC_COIN = AccountRecord::kNotLoaded;
    r.BC_WEEKLY = AccountRecord::kNotLoaded;
    r.isStatsLoaded = false;
    r.isCoinLoaded = false;
    r.NUM_PLAYED = 0;
    r.NUM_WIN = 0;
    r.NUM_UNFINISHED = 0;
    r.NUM_GAME_ERROR = 0;
    r.XP = 0;
    // With -1 the next FindUserLevel stores the level without a panel or reward, since a gain
    // counts only from level 1 upward. The level table and the identity fields are kept.
    r.LEVEL = -1;
}

void AccountDataScript::CalculateLevelXpTarget() {
    auto& r = record();
    if (r.isLevelXpCreated) return;
    // Single precision throughout, so stored XP keeps meaning the same level.
    for (int i = 1; i <= r.MAX_LEVEL && i < static_cast<int>(r.LevelXP_Target.size()); ++i) {
        // Level 1 starts at 0 XP, level 2 at 10, and level 3 at 32, from 10 * 2^1.7 = 32.49 with
        // the fraction cut off.
        const float power = std::pow(static_cast<float>(i - 1), 1.7f);
        const float product = 10.0f * power;
        r.LevelXP_Target[static_cast<std::size_t>(i)] = static_cast<int>(product);
    }
    r.isLevelXpCreated = true;
}

int AccountDataScript::getLevelFromXP(int _xp) {
    const auto& r = record();
    const auto& t = r.LevelXP_Target;
    const int max = std::min<int>(r.MAX_LEVEL, static_cast<int>(t.size()) - 1);
    if (_xp <= 0) return 1;
    // Needs a filled table: with all thresholds still 0, any positive XP would pass this test and
    // return the top level.
    if (_xp >= t[static_cast<std::size_t>(max)]) return max;
    for (int i = max; i >= 2; --i) {
        // Finds the pair of thresholds around the XP. For 25 XP, level 3 starts at 32 and level 2
        // at 10, so the result is 2.
        if (t[static_cast<std::size_t>(i)] > _xp && t[static_cast<std::size_t>(i - 1)] <= _xp)
            return i - 1;
    }
    return 1;
}

bool AccountDataScript::FindUserLevel(bool canOpenLevelUpPanel) {
    auto& r = record();
    const int level = std::min(getLevelFromXP(r.XP), r.MAX_LEVEL);
    if (level == r.LEVEL) return false;
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    // Pays once for the level reached, not for those skipped: going from 4 to 7 adds 7 coins.
    if (r.LEVEL >= 1 && r.LEVEL < level && canOpenLevelUpPanel) {
        if (ui && ui->levelUpPanel) ui->levelUpPanel->setActive(true);
        if (ui && ui->levelUpInfoText) {
            const std::string n = std::to_string(level);
            ui->levelUpInfoText->text = "SEVİYE " + n + "'E YÜKSELDİNİZ! " + n + " ÇİP KAZANDINIZ!";
        }
        SaveCoinState(level, true);
    }
    r.LEVEL = level;
    if (ui && ui->lobbyPlayerLevelText)
        ui->lobbyPlayerLevelText->text =
            LocalizationManager::Text("Seviye") + " " + std::to_string(r.LEVEL);
    // FindLevelBarVale reads LEVEL from the record, so the new level must be stored first.
    if (ui && ui->levelBar) ui->levelBar->setFillAmount(FindLevelBarVale());
    return true;
}

float AccountDataScript::FindLevelBarVale() {
    const auto& r = record();
    const int level = r.LEVEL;
    if (level == -1) return 0;
    if (level == r.MAX_LEVEL) return static_cast<float>(r.MAX_LEVEL);
    if (level < 1 || level + 1 >= static_cast<int>(r.LevelXP_Target.size())) return 0;
    const float low = static_cast<float>(r.LevelXP_Target[static_cast<std::size_t>(level)]);
    const float high = static_cast<float>(r.LevelXP_Target[static_cast<std::size_t>(level + 1)]);
    // An unfilled table has no span; the bar stays empty rather than undefined.
    if (high <= low) return 0;
    // The share of the current level already covered: at level 2 with 21 XP it is 1 - (32 - 21) /
    // (32 - 10) = 0.5.
    return 1.0f - (high - static_cast<float>(r.XP)) / (high - low);
}

}  // namespace zintu::account
