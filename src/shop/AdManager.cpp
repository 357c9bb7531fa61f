/*
 * Loads and shows banner, interstitial and rewarded ads for the Offline and Online scenes. Start
 * or InitCMP starts the ad SDK, OnSdkReady hooks up its events, and those events drive further
 * requests, the reward offers and the payouts. The scenes take part through the `offline` and
 * `online` hooks and widget references, which may be empty. Awake builds the banner, ad and
 * consent overlays once; Update then advances the SDK and copies its state onto them each frame.
 * One manager per app is live, and it survives scene loads.
 */
#include "shop/AdManager.h"

#include <cmath>

#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shop/HouseAds.h"
#include "shop/InAppPurchaseManager.h"

namespace zintu::shop {

using namespace zintu::engine;
namespace ads = zintu::services::ads;
namespace consent = zintu::services::consent;

namespace {
// Kept in the app context, so each app has its own live manager.
struct AdManagerSlot {
    AdManager* instance = nullptr;
};

// Invites the player to watch a rewarded video for double points; the tags colour just "2 kat".
const char* kOfferText = "Ödüllü video izle <color=orange> 2 kat </color> puan kazan.";

// Texts of the consent dialog, by language code ("en" for any other).
struct ConsentTexts {
    const char* title;
    const char* body;
    const char* agree;
    const char* decline;
};
// The members point at string literals, so the returned struct stays valid for as long as a caller
// keeps it.
ConsentTexts ConsentTextsFor(const std::string& lang) {
    if (lang == "tr")
        return {"Gizliliğiniz",
                "Reklamları sizin için kişiselleştirmek üzere verilerinizi kullanabilir miyiz?",
                "KABUL ET", "REDDET"};
    if (lang == "de")
        return {"Ihre Privatsphäre",
                "Dürfen wir Ihre Daten nutzen, um Werbung für Sie zu personalisieren?", "ZUSTIMMEN",
                "ABLEHNEN"};
    if (lang == "fr")
        return {"Votre vie privée",
                "Pouvons-nous utiliser vos données pour personnaliser les publicités ?", "ACCEPTER",
                "REFUSER"};
    return {"Your privacy", "May we use your data to personalise the ads you see?", "AGREE",
            "DECLINE"};
}

// The stand-in ad's own captions, by language code ("en" for any other).
struct AdTexts {
    const char* video;
    const char* ad;
    const char* banner;
};
AdTexts AdTextsFor(const std::string& lang) {
    if (lang == "tr") return {"▶ VİDEO", "REKLAM", "Zintu · REKLAM"};
    if (lang == "de") return {"▶ VIDEO", "WERBUNG", "Zintu · WERBUNG"};
    if (lang == "fr") return {"▶ VIDÉO", "PUBLICITÉ", "Zintu · PUBLICITÉ"};
    return {"▶ VIDEO", "AD", "Zintu · AD"};
}

// Called every frame by SyncOverlays, so it writes only when the string differs. A null node or
// one without a Text is ignored, which lets callers pass the result of `find` directly.
void SetText(Node* n, const std::string& s) {
    if (Text* t = n ? n->get<Text>() : nullptr) {
        if (t->text != s) t->text = s;
    }
}

// Returns the new text so that the caller can go on styling it, as the bold dialog captions do.
Text& AddText(Node* n, const std::string& s, int size, Color c, TextAnchor a) {
    auto& t = n->add<Text>();
    t.text = s;
    t.fontSize = size;
    t.setColor(c);
    t.alignment = a;
    return t;
}
}  // namespace

AdManager* AdManager::instance() {
    auto* app = currentContext();
    if (!app) return nullptr;
    auto* slot = app->find<AdManagerSlot>();
    return slot ? slot->instance : nullptr;
}

// The first manager wins. A later one destroys its own node and returns before it reads settings
// or builds overlays, so the slot keeps pointing at the first.
void AdManager::Awake() {
    auto& slot = context().get<AdManagerSlot>();
    if (slot.instance && slot.instance != this) {
        Destroy(nodePtr());
        return;
    }
    slot.instance = this;
    DontDestroyOnLoad(nodePtr());
    const auto& s = context().settings();
    adUnitId = s.getString("ads.interstitial_unit", "zintu_interstitial");
    bannerAdUnitId = s.getString("ads.banner_unit", "zintu_banner");
    adUnitIdRewarded = s.getString("ads.rewarded_unit", "zintu_rewarded");
    BuildOverlays();
}

void AdManager::Start() {
    // A duplicate rejected in Awake may still get this call before its node is gone.
    if (instance() != this) return;
    context().log().info("Just before Init Applovin function...");
    try {
        InitApplovin();
    } catch (const std::exception&) {
        context().log().error("error_InitAdProperties");
        FirebaseManager::setFirebaseCustomEvent("error_InitAdProperties");
    }
}

void AdManager::OnDestroy() {
    auto* slot = context().find<AdManagerSlot>();
    // A duplicate being destroyed must leave the live manager registered.
    if (slot && slot->instance == this) slot->instance = nullptr;
}

bool AdManager::AdsRemoved() {
    // The mere presence of the key means that ads are removed; its value is not read, whatever the
    // name suggests.
    return context().prefs().hasKey("CAN_SHOW_AD");
}

bool AdManager::InOffline() {
    return context().scenes().activeScene().name == "Offline";
}

void AdManager::InitApplovin() {
    // Both Start and InitCMP lead here, and whichever comes first does the work.
    if (isApplovinInit) {
        context().log().info("Applovin already init.");
        return;
    }
    isApplovinInit = true;
    auto& sdk = ads::Sdk();
    // Set before Initialize, so the event is not missed if it arrives during that call. The SDK
    // can outlive this node, so the handlers test `self` before they touch `this`.
    sdk.events().OnSdkInitialized = [this, self = node().ref()] {
        if (self) OnSdkReady();
    };
    const std::string key = context().settings().getSecret("ads.sdk_key", "", context().log());
    sdk.Initialize(key);
    context().log().info("Applovin SDK Initializing...");
}

void AdManager::OnSdkReady() {
    // Handles the ready event once; a repeat would schedule the first requests again.
    if (sdkReadyHandled_) return;
    sdkReadyHandled_ = true;
    context().log().info("Applovin SDK Initialized.");
    auto& e = ads::Sdk().events();
    NodeRef self = node().ref();
    e.OnInterstitialLoaded = [this, self](const ads::AdInfo&) {
        if (self) context().log().warning("Applovin SDK Interstitial loaded.");
    };
    e.OnInterstitialHidden = [this, self](const ads::AdInfo&) {
        // Loads the next interstitial as soon as one closes, so it can be ready for the next show.
        if (self) RequestInterstitial();
    };
    e.OnBannerLoaded = [this, self](const ads::AdInfo&) {
        // Ends the wait in ShowBannerIenumerator and makes later RequestBanner calls return at
        // once.
        if (self) isBannerLoaded = true;
    };
    e.OnBannerLoadFailed = [this, self](const std::string&, int code) {
        if (self) context().log().info("Banner loading failed.:" + std::to_string(code));
    };
    e.OnRewardedLoaded = [this, self](const ads::AdInfo& info) {
        if (!self) return;
        // The same event serves two scenes: Offline shows its offer, while elsewhere the shop's
        // video item lights up and its badge fades in.
        if (InOffline()) {
            OfflineOffer();
        } else {
            OpenCloseRewardedImages(true);
            OpenCloseNotification(true);
        }
        (void)info;
    };
    e.OnRewardedLoadFailed = [this, self](const std::string&, int code) {
        if (!self) return;
        context().log().info("OnRewardedAdLoadFailedEvent::" + std::to_string(code));
        // Has an effect only while the Offline scene's widgets exist; with dead references it
        // returns without a change.
        OfflineFallback();
    };
    e.OnRewardedHidden = [this, self](const ads::AdInfo&) {
        if (self) OnRewardedHidden();
    };
    e.OnRewardedReceivedReward = [this, self](const ads::AdInfo&) {
        if (!self || !onlineRewardOwed_) return;
        // Cleared before the payout, so a repeated event for the same video pays nothing. A video
        // started outside Online leaves the flag false and is not paid here.
        onlineRewardOwed_ = false;
        if (auto* store = InAppPurchaseManager::instance()) store->ShowRewardedVideoBonus();
        if (online.Reward) online.Reward();
        isRewardedLoaded = false;
    };
    // The first requests go out one second after the SDK is ready. Each request method checks its
    // own conditions, so calling all three is fine in any scene.
    invoke("RequestAll", 1.0, [this] {
        RequestBanner();
        RequestInterstitial();
        RequestRewardedVideo();
    });
}

void AdManager::InitAdmobAdProperties() {
    // Resets the three reward flags and logs; no SDK is called here.
    isRewardedLoaded = false;
    isRewardedGive = false;
    isRewardedClosed = false;
    context().log().info("ADMOB INITIALIZED...");
}

void AdManager::InitCMP() {
    context().log().info("Init CMP");
    if (isCMPInit) {
        context().log().info("CMP already init.");
        return;
    }
    isCMPInit = true;
    NodeRef self = node().ref();
    // Asks for the consent state first, then for the form if one is required. A failed update, an
    // exception and a finished form all go on to InitApplovin, where a repeated call just logs and
    // returns.
    consent::Consent().RequestConsentInfoUpdate([this, self](std::optional<std::string> error) {
        if (!self) return;
        try {
            if (error) {
                context().log().info("OnConsentInfoUpdated return 1");
                InitApplovin();
                InitAdmobAdProperties();
                context().log().error(*error);
                return;
            }
            consent::Consent().LoadAndShowConsentFormIfRequired(
                [this, self](std::optional<std::string> formError) {
                    // Tested again because the form may be answered long after the outer callback
                    // ran, when the node can be gone.
                    if (!self) return;
                    context().log().info("LoadAndShowConsentFormIfRequired");
                    if (formError) context().log().error(*formError);
                    InitApplovin();
                    InitAdmobAdProperties();
                    // Starts the banner coroutine just for the live manager and only in Offline,
                    // the one scene that has banners.
                    if (instance() == this && InOffline()) startCoroutine(ShowBannerIenumerator());
                });
        } catch (const std::exception&) {
            InitApplovin();
            InitAdmobAdProperties();
            FirebaseManager::setFirebaseCustomEvent("error_OnConsentInfoUpdated2");
        }
    });
}

void AdManager::RequestAds() {
    RequestRewardedVideo();
    // The Online hook decides when it is set; otherwise the stored purchase does.
    // RequestInterstitial checks the purchase again, so a yes from the hook cannot override
    // removed ads. The rewarded video is requested in either case.
    const bool allowed = online.interstitialAllowed ? online.interstitialAllowed() : !AdsRemoved();
    if (allowed) RequestInterstitial();
}

void AdManager::RequestInterstitial() {
    if (AdsRemoved()) return;
    auto& sdk = ads::Sdk();
    // Skips the load while a loaded ad is still waiting to be shown.
    if (sdk.IsInitialized() && sdk.IsInterstitialReady(adUnitId)) {
        context().log().info("Insterstitial already loaded");
        return;
    }
    if (sdk.IsInitialized()) {
        context().log().info("Loading interstitial...");
        sdk.LoadInterstitial(adUnitId);
    }
}

void AdManager::ShowInterstitial() {
    auto& log = context().log();
    try {
        // The minimum gap applies from the second interstitial on. It is skipped when no house-ad
        // info is available or the cap is -1.
        HouseAds* house = HouseAds::instance();
        if (house && house->zintu_info && house->zintu_info->INTER_Capping != -1 &&
            isInterstitialShown && lastInterstitialTime) {
            // Whole seconds on the monotonic clock, the fraction dropped.
            const double elapsed = context().clock().realtimeSinceStartup() - *lastInterstitialTime;
            const long long secs = static_cast<long long>(std::floor(elapsed));
            log.info("Interstitial second diff:" + std::to_string(secs));
            // With a cap of 60 and the last ad at 100.0 s, a call at 159.9 s gives 59 and is
            // refused; at 160.0 s it gives 60 and goes through.
            if (secs < house->zintu_info->INTER_Capping) {
                log.info("Interstitial capping daha dolmadi.");
                return;
            }
        }
    } catch (const std::exception&) {
        // A failure in the gap check does not block the ad; control goes on to the show step.
        log.info("ShowInterstitial catch 1");
    }
    try {
        auto& sdk = ads::Sdk();
        if (!sdk.IsInterstitialReady(adUnitId)) return;
        if (!sdk.IsInitialized() || AdsRemoved()) {
            log.info("Interstitial yüklenmedi veya satın alım yapılmış.");
            return;
        }
        // Stamped before the ad opens, so the gap counts from the start of the ad and includes its
        // running time.
        lastInterstitialTime = context().clock().realtimeSinceStartup();
        isInterstitialShown = true;
        sdk.ShowInterstitial(adUnitId);
        log.warning("Applovin SDK Interstitial shown.");
    } catch (const std::exception&) {
        log.info("ShowInterstitial catch 2");
    }
}

void AdManager::RequestRewardedVideo() {
    auto& sdk = ads::Sdk();
    // Does not look at AdsRemoved: players who removed ads can still choose a rewarded video.
    if (sdk.IsInitialized() && !sdk.IsRewardedAdReady(adUnitIdRewarded)) {
        context().log().info("Applovin Request rewarded video...");
        sdk.LoadRewardedAd(adUnitIdRewarded);
    }
}

void AdManager::ShowRewardedVideo() {
    context().log().info("SHOW APPLOVIN REWARDED.");
    auto& sdk = ads::Sdk();
    const bool inOnline = context().scenes().activeScene().name == "Online";
    if (sdk.IsInitialized()) {
        // The reward belongs to the scene the video was watched in, paid at most once.
        if (sdk.IsRewardedAdReady(adUnitIdRewarded)) onlineRewardOwed_ = inOnline;
        sdk.ShowRewardedAd(adUnitIdRewarded);
        context().log().warning("Applovin SDK Rewarded video shown.");
    }
    if (inOnline) {
        // Dims the shop item at once; the next loaded event lights it again.
        OpenCloseRewardedImages(false);
        OpenCloseNotification(false);
    }
}

void AdManager::RequestBanner() {
    // Nothing is requested once a banner has loaded, outside Offline, or after ads were removed.
    if (isBannerLoaded || !InOffline() || AdsRemoved()) return;
    context().log().info("Load banner applovin.");
    ads::Sdk().LoadBanner(bannerAdUnitId);
}

void AdManager::ShowBanner() {
    auto& sdk = ads::Sdk();
    if (!sdk.IsInitialized() || !InOffline() || AdsRemoved()) return;
    context().log().info("::SHOW BANNER APPLOVIN::");
    sdk.ShowBanner(bannerAdUnitId);
}

void AdManager::HideBanner() {
    auto& sdk = ads::Sdk();
    if (sdk.IsInitialized()) sdk.HideBanner(bannerAdUnitId);
}

Routine AdManager::ShowBannerIenumerator() {
    if (!isBannerLoaded) RequestBanner();
    // There is no timeout: after a failed load the coroutine goes on waiting until some banner
    // loads. ShowBanner then checks the scene and purchase again, since the player may have moved
    // on meanwhile.
    co_await WaitUntil([this] { return isBannerLoaded; });
    ShowBanner();
}

void AdManager::OfflineOffer() {
    // A missing hook counts as false, so the offer is shown. The button's parent and the
    // other-games node are switched in opposite ways, so one takes the place of the other.
    const bool once = offline.rewardedOnce && offline.rewardedOnce();
    Node* button = offline.rewardedVideoButton.get();
    Node* holder = button ? button->parent() : nullptr;
    if (holder) holder->setActive(!once);
    if (Node* other = offline.otherGames.get()) other->setActive(once);
    if (button) {
        if (auto* b = button->get<Button>()) b->interactable = true;
    }
    if (Node* t = offline.rewardedText.get()) {
        if (auto* text = t->get<Text>()) text->text = kOfferText;
    }
    isRewardedLoaded = true;
    isRewardedGive = false;
    isRewardedClosed = false;
}

void AdManager::OfflineFallback() {
    Node* button = offline.rewardedVideoButton.get();
    Node* holder = button ? button->parent() : nullptr;
    Node* other = offline.otherGames.get();
    // Needs both nodes, so the offer is not hidden without something to put in its place.
    if (!holder || !other) return;
    holder->setActive(false);
    other->setActive(true);
}

void AdManager::OnVideoReady(const std::string& networkName, double ecpm) {
    (void)networkName;
    (void)ecpm;
    // Picks between the two scenes just as the rewarded-loaded handler does; the network name and
    // price are unused.
    if (InOffline()) {
        OfflineOffer();
    } else {
        OpenCloseRewardedImages(true);
        OpenCloseNotification(true);
    }
}

void AdManager::OnRewardedHidden() {
    if (!InOffline()) {
        // Outside Offline, closing the video just schedules the next load 0.3 s later. The Online
        // payout comes from the reward event instead.
        invoke("RequestRewardedVideo", 0.3, [this] { RequestRewardedVideo(); });
        return;
    }
    context().log().info("video dismiss");
    isRewardedClosed = true;
    isRewardedLoaded = false;
    isRewardedGive = false;
    // Read for the log line alone; the steps after it are the same either way.
    const bool wrong = offline.wrongMove && offline.wrongMove();
    context().log().info(std::string("GameManager.instance.wrongMove->") +
                         (wrong ? "True" : "False"));
    // Set before the hook runs, so code called from AddRewarded already sees it.
    isRewardedGive = true;
    if (offline.AddRewarded) offline.AddRewarded();
}

// Switches the shop's video item between lit and dimmed. Lit parts get full alpha; dimmed ones
// drop to 0.3, the free label to 50 / 255, about 0.2, and the badge to 0. The button accepts taps
// only while lit. References to destroyed widgets read as null and are skipped.
void AdManager::OpenCloseRewardedImages(bool open) {
    const StoreVideoItem& item = online.store;
    auto paint = [](const WidgetRef<Graphic>& ref, Color c) {
        if (Graphic* g = ref.get()) {
            // A running badge fade would otherwise carry on over the new colour.
            tween::manager().kill(g);
            g->setColor(c);
        }
    };
    const Color white = Color::white();
    const Color orange(1, 189 / 255.f, 25 / 255.f, 1);
    const float dim = 0.3f;
    for (const auto* ref :
         {&item.rewardedVideoPriceContainer, &item.rewardedVideoAdsImg, &item.goldIcon})
        paint(*ref, open ? white : white.withAlpha(dim));
    Button* button = item.rewardedVideoButton.get();
    if (button) {
        if (auto* img = button->node().get<Image>())
            paint(img, open ? white : white.withAlpha(dim));
        button->interactable = open;
    }
    paint(item.bonusText, open ? orange : orange.withAlpha(dim));
    paint(item.freeText, open ? white : white.withAlpha(50 / 255.f));
    paint(item.notificationText, open ? white : white.withAlpha(0));
    paint(item.notificationImage, open ? white : white.withAlpha(0));
}

void AdManager::OpenCloseNotification(bool open) {
    // Opening is refused while the hook reports the shop inactive; without a hook it is allowed.
    // Closing goes ahead regardless.
    if (open && online.inAppActive && !online.inAppActive()) return;
    for (const auto* ref : {&online.store.notificationText, &online.store.notificationImage}) {
        if (Graphic* g = ref->get()) {
            // Stops an earlier fade first, so an open and a close in quick succession do not pull
            // the alpha two ways.
            tween::manager().kill(g);
            tween::fade(g, open ? 1.f : 0.f, 1.0);
        }
    }
}

void AdManager::ShowInterstitialAfterLeave(bool permitted, bool deleteRoomName,
                                           bool resumeAloneRoom) {
    // A missing hook means no ad here, whereas RequestAds falls back to the stored purchase. The
    // player must also have left for good: the room name is deleted and no lone room is being
    // resumed.
    const bool allowed = online.interstitialAllowed ? online.interstitialAllowed() : false;
    if (permitted && allowed && deleteRoomName && !resumeAloneRoom) ShowInterstitial();
}

// ---- overlays ----

void AdManager::BuildOverlays() {
    // Creates the three overlays as hidden children and stores references to them. Most captions
    // start empty because SyncOverlays fills them in the current language. It finds the nodes by
    // names and paths such as "Box/Agree/Text", so a name changed here must be changed there too.
    Node& root = node();
    root.stretchToParent();

    Node* banner = root.addChild("Banner");
    // Anchored to both bottom corners: the strip spans the full width and is 80 high.
    banner->setAnchors({0, 0}, {1, 0});
    banner->setPivot({0.5f, 0});
    banner->setSizeDelta({0, 80});
    banner->setAnchoredPosition({0, 0});
    banner->add<Image>().setColor(Color::rgba8(24, 24, 32));
    Node* bannerText = banner->addChild("Text");
    bannerText->stretchToParent();
    AddText(bannerText, "Zintu · AD", 30, Color::rgba8(230, 230, 230), TextAnchor::MiddleCenter);
    banner->setActive(false);
    banner_ = banner->ref();

    Node* overlay = root.addChild("AdOverlay");
    overlay->stretchToParent();
    // Opaque: a full-screen ad hides whatever it was opened over.
    overlay->add<Image>().setColor(Color(0, 0, 0, 1));
    Node* title = overlay->addChild("Title");
    title->setAnchors({0, 0.5f}, {1, 0.5f});
    // With the anchors spanning the width, the negative value insets the title by 80 in total.
    title->setSizeDelta({-80, 200});
    title->setAnchoredPosition({0, 120});
    AddText(title, "", 44, Color::white(), TextAnchor::MiddleCenter);
    Node* countdown = overlay->addChild("Countdown");
    countdown->setAnchors({0, 0.5f}, {1, 0.5f});
    countdown->setSizeDelta({-80, 120});
    countdown->setAnchoredPosition({0, -60});
    AddText(countdown, "", 64, Color::rgba8(255, 200, 40), TextAnchor::MiddleCenter);
    Node* close = overlay->addChild("Close");
    close->setAnchors({1, 1}, {1, 1});
    close->setPivot({1, 1});
    close->setSizeDelta({96, 96});
    close->setAnchoredPosition({-24, -24});
    close->add<Image>().setColor(Color::rgba8(70, 70, 80));
    // Only tells the SDK to close. The node is hidden by the next SyncOverlays, which follows the
    // SDK's state.
    close->add<Button>().onClick.addListener([] { ads::Sdk().CloseOverlay(); });
    Node* closeText = close->addChild("Text");
    closeText->stretchToParent();
    AddText(closeText, "X", 48, Color::white(), TextAnchor::MiddleCenter);
    close->setActive(false);
    overlay->setActive(false);
    overlay_ = overlay->ref();

    Node* dialog = root.addChild("ConsentDialog");
    dialog->stretchToParent();
    // Partly transparent, unlike the ad overlay, so the scene stays visible behind the dialog.
    dialog->add<Image>().setColor(Color(0, 0, 0, 0.7f));
    Node* box = dialog->addChild("Box");
    box->setSizeDelta({640, 560});
    box->add<Image>().setColor(Color::rgba8(250, 250, 250));
    Node* ctitle = box->addChild("Title");
    ctitle->setAnchors({0, 1}, {1, 1});
    ctitle->setPivot({0.5f, 1});
    ctitle->setSizeDelta({-60, 90});
    ctitle->setAnchoredPosition({0, -30});
    AddText(ctitle, "", 40, Color::rgba8(30, 30, 30), TextAnchor::MiddleCenter).fontStyle =
        FontStyle::Bold;
    Node* body = box->addChild("Body");
    body->setAnchors({0, 0.5f}, {1, 0.5f});
    body->setSizeDelta({-80, 220});
    body->setAnchoredPosition({0, 30});
    AddText(body, "", 30, Color::rgba8(50, 50, 50), TextAnchor::MiddleCenter);
    // Builds one answer button. The outer lambda is used only within this method, so capturing
    // `box` by reference is fine; the click listener outlives it and therefore copies `agreed`.
    auto makeButton = [&](const char* name, float x, Color c, bool agreed) {
        Node* b = box->addChild(name);
        b->setAnchors({0.5f, 0}, {0.5f, 0});
        b->setPivot({0.5f, 0});
        b->setSizeDelta({260, 96});
        b->setAnchoredPosition({x, 40});
        b->add<Image>().setColor(c);
        b->add<Button>().onClick.addListener([agreed] { consent::Consent().Answer(agreed); });
        Node* t = b->addChild("Text");
        t->stretchToParent();
        AddText(t, "", 32, Color::white(), TextAnchor::MiddleCenter).fontStyle = FontStyle::Bold;
    };
    // Centres at 145 and -145 with a width of 260 leave a gap of 30 between the buttons and keep
    // their outer edges at 275, inside the box's half width of 320.
    makeButton("Agree", 145, Color::rgba8(46, 139, 87), true);
    makeButton("Decline", -145, Color::rgba8(120, 120, 130), false);
    dialog->setActive(false);
    consent_ = dialog->ref();
    BuildDebugger();
}

void AdManager::Update() {
    if (instance() != this) return;
    auto& sdk = ads::Sdk();
    // Uses unscaled time, so an ad's countdown goes on while the game's time scale is zero.
    // Ticking before the sync shows this frame's state and not the last one's.
    sdk.Tick(context().clock().unscaledDeltaTime());
    SyncOverlays();
}

void AdManager::SyncOverlays() {
    auto& sdk = ads::Sdk();
    // Every overlay speaks the language the player chose, whatever is stored so far.
    const std::string lang = Venkor::Localization::Language();
    const AdTexts words = AdTextsFor(lang);
    if (Node* b = banner_.get()) {
        // The scene is checked here as well, so the strip disappears on leaving Offline even if
        // the SDK still counts the banner as shown.
        const bool show = sdk.IsBannerShown() && InOffline();
        if (b->activeSelf() != show) b->setActive(show);
        if (show) SetText(b->find("Text"), words.banner);
    }
    if (Node* o = overlay_.get()) {
        const auto& ov = sdk.overlay();
        // The overlay is visible exactly while the SDK holds an ad; `setActive` is called only on
        // a change.
        if (o->activeSelf() != ov.has_value()) o->setActive(ov.has_value());
        if (ov) {
            // Repeated each frame while an ad is open, which keeps it above siblings that were
            // moved up in the meantime.
            o->setAsLastSibling();
            const bool rewarded = ov->format == ads::AdFormat::Rewarded;
            SetText(o->find("Title"), rewarded ? words.video : words.ad);
            // Rounds up, so 4.2 s left shows 5 and 0.3 s shows 1; zero does not appear while time
            // remains. Once the ad can be closed, the number gives way to the close button.
            const int secs = static_cast<int>(std::ceil(ov->remaining));
            SetText(o->find("Countdown"), ov->closable ? "" : std::to_string(secs));
            Node* close = o->find("Close");
            if (close->activeSelf() != ov->closable) close->setActive(ov->closable);
        }
    }
    if (Node* c = consent_.get()) {
        const bool shown = consent::Consent().IsFormShown();
        if (c->activeSelf() != shown) {
            c->setActive(shown);
            // Raised once, when the dialog appears, and not on each frame as the ad overlay is.
            if (shown) c->setAsLastSibling();
        }
        if (shown) {
            // Looked up on each frame while the dialog is open, so a language change reaches it at
            // once; SetText skips captions that are already right.
            const auto t = ConsentTextsFor(lang);
            SetText(c->find("Box/Title"), t.title);
            SetText(c->find("Box/Body"), t.body);
            SetText(c->find("Box/Agree/Text"), t.agree);
            SetText(c->find("Box/Decline/Text"), t.decline);
        }
    }
    SyncDebugger();
}

}  // namespace zintu::shop
