// The Online shell: layout, settings toggles and panel, store button, links, coin text.
#include "account/UIManagerIhaleliIhalesizEsli.h"

#include <cstdio>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/DebugLog.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/ScreenLayout.h"
#include "shared/SoundPlayer.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

namespace zintu::account {

using engine::Node;

namespace {

// Runs the Online screen apart from its back key: Awake registers the shell in a per-context slot
// and fits the layout to the screen, then Start connects the ad callbacks and applies the four
// stored toggles. The ChangeXxxState handlers later flip the same preference keys, which hold the
// lasting state, and copy the result to the account record, the labels and the chat button. Links
// pass through OpenLink, which checks them before opening. Click, Shown, SendDown,
// OpenCloseSettingsPanel and AnimateDiscountParent also serve the back key dispatcher.
struct ShellSlot {
    UIManagerIhaleliIhalesizEsli* instance = nullptr;
};

bool IsWebAddress(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    // The unsigned type matters: as signed char, bytes from 0x80 up would be negative, fall under
    // the 0x20 test and make every non-ASCII address fail.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    return url.size() < 2048;
}

// A refused address is logged without its text and nothing opens. With no openUrl service an
// accepted address is dropped silently.
void OpenLink(const std::string& url) {
    auto& app = engine::ctx();
    if (!IsWebAddress(url)) {
        app.log().warning("link refused: not a web address");
        return;
    }
    auto& open = OnlineServices::current().openUrl;
    if (open) open(url);
}

}  // namespace

OnlineServices& OnlineServices::current() {
    return engine::ctx().get<OnlineServices>();
}

AccountNeighbours& AccountNeighbours::current() {
    return engine::ctx().get<AccountNeighbours>();
}

ScreenKind ScreenKindFor(float width, float height) {
    // Guards the division; a screen without a height gets the default layout.
    if (height <= 0) return ScreenKind::Default;
    const float ratio = width / height;
    // 1125 x 2436 gives 0.46 and is Tall, 750 x 1334 gives 0.56 and is Default, 1536 x 2048 gives
    // 0.75 and is Wide. Exactly 0.5 still counts as Tall.
    if (ratio <= 0.5f) return ScreenKind::Tall;
    if (ratio > 0.6f) return ScreenKind::Wide;
    return ScreenKind::Default;
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: "İ M" turns into "%C4%B0%20M".
// Apply it to a single value, not a whole address, since it escapes ":" and "/" too.
std::string EscapeUriData(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero; an unsigned byte
            // never needs more digits.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Null when no context is current, before Awake has run, or after the registered shell was
// destroyed, so callers must check it.
UIManagerIhaleliIhalesizEsli* UIManagerIhaleliIhalesizEsli::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<ShellSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

std::string UIManagerIhaleliIhalesizEsli::L(const std::string& key) const {
    return LocalizationManager::Text(key);
}

void UIManagerIhaleliIhalesizEsli::Click() {
    if (auto* s = SoundPlayer::instance()) s->PlayButtonClickSound();
}

// A panel that is switched on but sits under a hidden parent does not count as shown.
bool UIManagerIhaleliIhalesizEsli::Shown(const NodeRef& n) const {
    const Node* p = n.get();
    return p && p->activeInHierarchy();
}

// Panels with a PanelAnimator leave through it, others are switched off at once. Null is accepted,
// so callers can pass an unfilled reference straight on.
void UIManagerIhaleliIhalesizEsli::SendDown(Node* panel) {
    if (!panel) return;
    if (auto* p = panel->get<PanelAnimator>()) {
        p->SendItDown();
    } else {
        panel->setActive(false);
    }
}

// ---- layout ----

void UIManagerIhaleliIhalesizEsli::Awake() {
    context().get<ShellSlot>().instance = this;
    ApplyLayout();
}

void UIManagerIhaleliIhalesizEsli::OnDestroy() {
    auto& slot = context().get<ShellSlot>();
    // If another shell has registered itself before this one is destroyed, its entry must survive,
    // hence the comparison.
    if (slot.instance == this) slot.instance = nullptr;
}

void UIManagerIhaleliIhalesizEsli::ApplyLayout() {
    auto& app = context();
    auto& prefs = app.prefs();
    currentWidht = static_cast<float>(app.screen().width);
    currentHeight = static_cast<float>(app.screen().height);
    // The first size seen is kept for ever after (both scenes read it).
    if (prefs.hasKey("ScreenWidth")) {
        currentWidht = prefs.getFloat("ScreenWidth");
    } else {
        prefs.setFloat("ScreenWidth", currentWidht);
    }
    if (prefs.hasKey("ScreenHeight")) {
        currentHeight = prefs.getFloat("ScreenHeight");
    } else {
        prefs.setFloat("ScreenHeight", currentHeight);
    }
    iPhoneXAspectRatio = iPhoneXWidth / iPhoneXHeight;
    const ScreenKind kind = ScreenKindFor(currentWidht, currentHeight);
    const bool tall = kind == ScreenKind::Tall;
    Venkor::Debug::Log(std::string("Is device iphone ratio???") + (tall ? "True" : "False"), 4);
    auto& layout = ScreenLayout::current();
    layout.handGlassLeaderboard = handGlassLeaderboard;
    auto show = [](const NodeRef& n, bool on) {
        if (Node* p = n.get()) p->setActive(on);
    };
    auto moveY = [](const NodeRef& n, float y) {
        if (Node* p = n.get()) {
            engine::Vec3 at = p->position();
            p->setPosition({at.x, y, at.z});
        }
    };
    if (tall) {
        show(topBarInLobbyIphoneXRatio, true);
        show(topBarInLobby, false);
        // Redirects the plain references to the labels of the tall bar, so code that writes
        // through currentRoundText reaches the visible one. If the tall label is missing, the old
        // reference stays.
        if (currentRoundTextIphoneX) currentRoundText = currentRoundTextIphoneX;
        if (totalGameRoundTextIphoneX) totalGameRoundText = totalGameRoundTextIphoneX;
        if (gameTypeTextIphoneX) gameTypeText = gameTypeTextIphoneX;
        if (Node* badge = discountWarning.get())
            moveY(discountWarning, badge->position().y - discountWarningIphoneXOffset);
        if (Node* mark = IphoneXPlayerNameLabelYPosition.get()) {
            if (chatBtn) moveY(chatBtn->nodePtr(), mark->position().y);
            moveY(sendGiftTransform, mark->position().y);
        }
        show(topBarLoginScreenIphoneXRatio, true);
        show(botBarLoginScreenIphoneXRatio, true);
        show(topBarLoginScreenDefault, false);
        show(botBarLoginScreenDefault, false);
        for (const NodeRef& p : {handFinishPanel, gameFinishPanel}) {
            if (Node* n = p.get()) {
                // offsetMax.y of a stretched panel: its top edge below the parent's top.
                const engine::Vec2 size = n->sizeDelta();
                const engine::Vec2 pos = n->anchoredPosition();
                // Keeps the bottom edge and moves the top edge to the offset, then derives size
                // and position from both. With height 0, position 0 and pivot 0.5, the bottom is
                // 0, the height becomes -217.8 and the position -108.9, which puts the top edge at
                // -217.8.
                const float offsetMinY = pos.y - size.y * n->pivot().y;
                const float top = iPhoneXPanelOffset;
                n->setSizeDelta({size.x, top - offsetMinY});
                n->setAnchoredPosition({pos.x, offsetMinY + (top - offsetMinY) * n->pivot().y});
            }
        }
        show(topBarInGame, false);
        show(topBarInGameIphoneXRatio, true);
        show(topBarBtn, false);
        show(topBarBtnIphoneX, true);
        isIphoneX_UI_Active = true;
    } else if (kind == ScreenKind::Wide) {
        // A wide screen changes only this padding, and a default one leaves the scene as it was
        // built.
        if (gameModesScrollViewLayout) gameModesScrollViewLayout->padding.left = 270;
    }
    // Copied to the shared layout last, because the tall branch above may just have set it.
    layout.isIphoneX_UI_Active = isIphoneX_UI_Active;
}

// ---- settings ----

void UIManagerIhaleliIhalesizEsli::Start() {
    CheckInternetConnection();
    if (auto* house = shop::HouseAds::instance(); house && house->isHouseAdsInited)
        house->LoadVenkorGamesContentToPanel();
    // The banner is hidden only when the ad library is ready, a banner is loaded and the active
    // scene really is the Online one.
    if (auto* ads = shop::AdManager::instance(); ads && ads->isApplovinInit &&
                                                 ads->isBannerLoaded &&
                                                 context().scenes().activeScene().name == "Online")
        ads->HideBanner();
    if (auto* ads = shop::AdManager::instance()) {
        // The three callbacks read the account record when they are called, so later changes to
        // the bonus or the limits count. They do not capture the shell and so do not depend on its
        // lifetime.
        ads->online.Reward = [] {
            AccountDataScript::SaveCoinState(AccountDataScript::record().REWARDED_VIDEO_COIN_BONUS,
                                             true);
        };
        ads->online.interstitialAllowed = [] {
            const auto& r = AccountDataScript::record();
            return r.XP >= r.MIN_XP_TO_SHOW_AD && r.CAN_SHOW_AD;
        };
        ads->online.inAppActive = [] { return AccountDataScript::record().IS_IN_APP_ACTIVE != 0; };
    }
    ChangeSoundStateOnAwake();
    ChangeChatStateOnAwake();
    ChangeCardClickStateOnAwake();
    ChangeNotificationsStateOnAwake();
}

void UIManagerIhaleliIhalesizEsli::CheckInternetConnection() {
    // An unset callback counts as unreachable, and onlinePanel then stays as it is.
    if (neighbours.isNetworkReachable && neighbours.isNetworkReachable())
        SendDown(onlinePanel.get());
}

namespace {
// A toggle preference: written with its default when absent; on only when stored as 1.
bool ReadToggle(engine::Prefs& prefs, const char* key, int absent) {
    if (!prefs.hasKey(key)) {
        // Storing the default keeps the handlers in step, as they read a missing key as 0. Without
        // the stored 1, the first tap on Sound would compute "on" while sound is already on.
        prefs.setInt(key, absent);
        return absent == 1;
    }
    return prefs.getInt(key) == 1;
}
}  // namespace

void UIManagerIhaleliIhalesizEsli::ChangeSoundStateOnAwake() {
    const bool on = ReadToggle(context().prefs(), "Sound", 1);
    AccountDataScript::isGameSound() = on;
    if (settingsPanelSoundText) settingsPanelSoundText->text = L(on ? "AÇIK" : "KAPALI");
}

void UIManagerIhaleliIhalesizEsli::ChangeChatStateOnAwake() {
    const bool on = ReadToggle(context().prefs(), "Chat", 1);
    isChatEnabledFromSettings = on;
    if (settingsPanelChatText) settingsPanelChatText->text = L(on ? "AÇIK" : "KAPALI");
    if (chatBtn) chatBtn->interactable = on;
}

// The stored 1 means double click, while the record's flag means one click, hence the negation. A
// missing key gives 0, so one click is the default.
void UIManagerIhaleliIhalesizEsli::ChangeCardClickStateOnAwake() {
    const bool doubleClick = ReadToggle(context().prefs(), "CardClick", 0);
    AccountDataScript::record().isOneClickCardOptionActive = !doubleClick;
    if (settingsPanelCardClickOptionText)
        settingsPanelCardClickOptionText->text = L(doubleClick ? "CIFT_TIKLAMA" : "TEK_TIKLAMA");
}

void UIManagerIhaleliIhalesizEsli::ChangeNotificationsStateOnAwake() {
    const bool on = ReadToggle(context().prefs(), "Notifications", 1);
    AccountDataScript::record().isNotificationsEnabledFromSettings = on;
    if (settingsPanelNotificationsOptionText)
        settingsPanelNotificationsOptionText->text = L(on ? "AÇIK" : "KAPALI");
}

void UIManagerIhaleliIhalesizEsli::ChangeSoundState() {
    auto& prefs = context().prefs();
    // Flips the stored value, not the flag in memory; anything but 1 counts as off and turns to
    // on. The other three handlers follow the same pattern.
    const bool on = prefs.getInt("Sound", 0) != 1;
    AccountDataScript::isGameSound() = on;
    prefs.setInt("Sound", on ? 1 : 0);
    if (settingsPanelSoundText) settingsPanelSoundText->text = L(on ? "AÇIK" : "KAPALI");
}

void UIManagerIhaleliIhalesizEsli::ChangeChatState() {
    auto& prefs = context().prefs();
    const bool on = prefs.getInt("Chat", 0) != 1;
    isChatEnabledFromSettings = on;
    prefs.setInt("Chat", on ? 1 : 0);
    if (settingsPanelChatText) settingsPanelChatText->text = L(on ? "AÇIK" : "KAPALI");
    if (chatBtn) chatBtn->interactable = on;
}

void UIManagerIhaleliIhalesizEsli::ChangeCardClickState() {
    auto& prefs = context().prefs();
    // Here 1 stands for double click: a stored 0 becomes 1 and isOneClickCardOptionActive turns
    // false.
    const bool doubleClick = prefs.getInt("CardClick", 0) != 1;
    AccountDataScript::record().isOneClickCardOptionActive = !doubleClick;
    prefs.setInt("CardClick", doubleClick ? 1 : 0);
    if (settingsPanelCardClickOptionText)
        settingsPanelCardClickOptionText->text = L(doubleClick ? "CIFT_TIKLAMA" : "TEK_TIKLAMA");
}

void UIManagerIhaleliIhalesizEsli::ChangeNotificationsState() {
    auto& prefs = context().prefs();
    const bool on = prefs.getInt("Notifications", 0) != 1;
    AccountDataScript::record().isNotificationsEnabledFromSettings = on;
    prefs.setInt("Notifications", on ? 1 : 0);
    if (settingsPanelNotificationsOptionText)
        settingsPanelNotificationsOptionText->text = L(on ? "AÇIK" : "KAPALI");
}

void UIManagerIhaleliIhalesizEsli::OpenCloseSettingsPanel() {
    // canUseSettings starts as false, so calls have no effect until it is set.
    if (!canUseSettings) return;
    Node* panel = settingsPanel.get();
    if (!panel) return;
    // The other direction's scale may still run; it would undo this one.
    engine::tween::kill(panel);
    // The panel stays active until the shrinking has finished, so a call while it is opening
    // closes it, and a call while it is closing starts the closing again.
    if (panel->activeInHierarchy()) {
        // The panel may be destroyed before the tween ends, so the callback holds a reference it
        // can test instead of the raw pointer.
        NodeRef self = panel;
        engine::tween::scale(panel, 0.f, fadetime).onComplete([self] {
            if (Node* p = self.get()) p->setActive(false);
        });
        for (const auto& img : settingsPanelImages)
            if (img) engine::tween::fade(img.get(), 0.f, fadetime);
        for (const auto& t : settingsPanelTexts)
            if (t) engine::tween::fade(t.get(), 0.f, fadetime);
        return;
    }
    panel->setActive(true);
    if (Node* body = panel->child(0)) {
        // Gives the body a height of 1334 and a width in the screen's proportion: 1125 x 2436
        // gives about 616 x 1334. The fallback prevents a division by zero.
        const float h = currentHeight > 0 ? currentHeight : 1334.f;
        body->setSize({currentWidht / h * 1334.f, 1334.f});
    }
    engine::tween::scale(panel, 1.f, fadetime);
    for (const auto& img : settingsPanelImages)
        if (img) engine::tween::fade(img.get(), 1.f, fadetime);
    for (const auto& t : settingsPanelTexts)
        if (t) engine::tween::fade(t.get(), 1.f, fadetime);
    // Done at each opening, so the caption and the action match the login type at that moment.
    SetFacebookButton();
}

void UIManagerIhaleliIhalesizEsli::SetFacebookButton() {
    const bool social = AccountDataScript::record().LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK;
    if (facebookText) facebookText->text = L(social ? "ÇIKIŞ" : "BAĞLAN");
    engine::NodeRef self = node().ref();
    for (const auto& b : {facebookBtnInSettings, facebookBtnInSettingsParent}) {
        if (!b) continue;
        // This method runs at every opening; without clearing, listeners would pile up and one tap
        // would log out or link several times.
        b->onClick.removeAllListeners();
        if (social) {
            b->onClick.addListener([this, self] {
                if (self) LogoutFacebook();
            });
        } else {
            b->onClick.addListener([this, self] {
                if (self && neighbours.LinkWithFacebook) neighbours.LinkWithFacebook();
            });
        }
    }
}

void UIManagerIhaleliIhalesizEsli::LogoutFacebook() {
    // The login type is tested again, since it may have changed after the button was set up.
    if (AccountDataScript::record().LOGIN_TYPE != AccountRecord::LOGIN_FACEBOOK) return;
    if (neighbours.onFacebookLogout) neighbours.onFacebookLogout(true);
    // OpenCloseSettingsPanel is a toggle, so without this test a logout with the panel closed
    // would open it.
    if (Shown(settingsPanel)) OpenCloseSettingsPanel();
}

// ---- buttons and links ----

void UIManagerIhaleliIhalesizEsli::ShopBtnClick() {
    auto& n = AccountNeighbours::current();
    if (n.setTotalGoldText) n.setTotalGoldText();
    if (Node* p = inAppPurchasePanel.get()) p->setActive(true);
    // Purchasing is started before the prices are filled in at the end of the method; keep that
    // order.
    if (n.initializePurchasing) n.initializePurchasing();
    Click();
    if (Node* support = supportBtn.get()) {
        // The support button is hidden only while INAPPBTN has never been stored and the balance
        // is under 250: 249 hides it, 250 shows it. The stored value itself does not matter.
        const bool hide =
            !context().prefs().hasKey("INAPPBTN") && AccountDataScript::record().BC_COIN < 250;
        if (hide) {
            support->setActive(false);
        } else if (!support->activeSelf()) {
            support->setActive(true);
        }
    }
    if (n.initPrices) n.initPrices();
}

void UIManagerIhaleliIhalesizEsli::OpenLanguageSelectionPanel() {
    if (Node* p = languageSelectionPanel.get()) p->setActive(true);
}

void UIManagerIhaleliIhalesizEsli::OpenPrivacyPolicy() {
    const std::string site = context().settings().getString("account.privacy_site");
    // The page name is appended directly, so the configured site has to end with a slash. The
    // built address stays in privacyPolicy even if OpenLink refuses it.
    privacyPolicy = site + "policy.html?lang=" + EscapeUriData(Venkor::Localization::Language());
    OpenLink(privacyPolicy);
}

void UIManagerIhaleliIhalesizEsli::ShareOnTwitter() {
    const std::string share = context().settings().getString("account.share_address");
    // The message is escaped as one value, so its spaces pass the address check as %20. The length
    // limit applies to the escaped text.
    OpenLink(share + "home?status=" + EscapeUriData(gameLink));
}

void UIManagerIhaleliIhalesizEsli::GiveLevelUpGift() {
    // The level itself is passed as the amount, so reaching level 12 passes 12.
    AccountDataScript::SaveCoinState(AccountDataScript::record().LEVEL, true);
}

void UIManagerIhaleliIhalesizEsli::onUpdateButtonClicked() {
    const auto& r = AccountDataScript::record();
    // Any platform value other than exactly "ios", including a missing one, leads to the Android
    // link.
    const bool ios = context().settings().getString("platform", "android") == "ios";
    OpenLink(ios ? r.IOS_APP_LINK : r.ANDROID_APP_LINK);
}

void UIManagerIhaleliIhalesizEsli::AnimateDiscountParent() {
    Node* badge = discountWarning.get();
    if (!badge) return;
    // Stops a pulse that is still running, so repeated calls do not pull the scale two ways. The
    // new one grows to 1.25 and returns to 1, half a second each.
    engine::tween::kill(badge);
    NodeRef ref = badge;
    engine::tween::scale(badge, 1.25f, 0.5).onComplete([ref] {
        if (Node* b = ref.get()) engine::tween::scale(b, 1.f, 0.5);
    });
}

// ---- coin text ----

std::string UIManagerIhaleliIhalesizEsli::FormatBCoinText(int bc_coin) {
    const float x = static_cast<float>(bc_coin);
    float value = 0;
    const char* suffix = nullptr;
    // The largest unit is tested first. The limits themselves stay in the smaller unit: 1000 is
    // written in full, 1000000 still counts in thousands, and 1000001 is the first amount in
    // millions.
    if (x > 1000000000.0f) {
        value = x / 1000000000.0f;
        suffix = "Mr";
    } else if (bc_coin >= 1000001) {
        value = x / 1000000.0f;
        suffix = "Mn";
    } else if (bc_coin >= 1001) {
        value = x / 1000.0f;
        suffix = "B";
    }
    std::string text;
    if (suffix) {
        // 1500000 gives 1.5, then "1.5" and the localized text for "Mn". The fixed "en" format
        // guarantees a point for the replacement below, whatever language the game uses.
        text = engine::formatNumber(static_cast<double>(value), "F1", "en") +
               LocalizationManager::Text(suffix);
    } else {
        // Amounts up to 1000 come here, negative ones included, so -5000 is written without a
        // unit.
        text = std::to_string(static_cast<long long>(x));
    }
    // Runs over the whole text, so a point inside a localized unit would turn into a comma as
    // well.
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

void UIManagerIhaleliIhalesizEsli::FormatBCoin(int bc_coin, engine::Text* textToFormat) {
    if (textToFormat) textToFormat->text = FormatBCoinText(bc_coin);
}

}  // namespace zintu::account
