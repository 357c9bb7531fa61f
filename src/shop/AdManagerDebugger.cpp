// The ad-mediation stand-in's debugger, for the makers: whether the service is up, the consent,
// which ads are loaded and the interstitial spacing, over everything until it is closed.
#include <cmath>

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

namespace zintu::shop {

using namespace zintu::engine;
namespace ads = zintu::services::ads;
namespace consent = zintu::services::consent;

namespace {
// No default case, so a compiler can warn when a new status is added; Unknown and any value
// outside the enum fall through to "unknown".
const char* StatusName(consent::ConsentStatus s) {
    switch (s) {
        case consent::ConsentStatus::Required:
            return "required";
        case consent::ConsentStatus::NotRequired:
            return "not required";
        case consent::ConsentStatus::Obtained:
            return "obtained";
        case consent::ConsentStatus::Unknown:
            break;
    }
    return "unknown";
}

// Both anchors are one point, so `size` is the node's real size and `at` its offset from that
// point of the parent: {0.5, 1} with {0, -60} puts the title 60 below the middle of the box's top
// edge.
Node* Child(Node* parent, const char* name, Vec2 anchor, Vec2 size, Vec2 at) {
    Node* n = parent->addChild(name);
    n->setAnchors(anchor, anchor);
    n->setSizeDelta(size);
    n->setAnchoredPosition(at);
    return n;
}

// Labels take no raycasts, so the CLOSE caption doesn't catch the tap meant for the button under
// it.
Text& Label(Node* n, const std::string& s, int size, TextAnchor a) {
    auto& t = n->add<Text>();
    t.text = s;
    t.fontSize = size;
    t.setColor(Color::rgba8(235, 235, 240));
    t.alignment = a;
    t.raycastTarget = false;
    return t;
}
}  // namespace

// Must run before SyncDebugger can show anything, which also looks up the text by the path
// "Box/Body", so those two node names have to stay as they are.
void AdManager::BuildDebugger() {
    Node* panel = node().addChild("MediationDebugger");
    panel->stretchToParent();
    // Takes every tap: the game beneath waits until it is closed.
    panel->add<Image>().setColor(Color(0, 0, 0, 0.8f));
    Node* box = Child(panel, "Box", {0.5f, 0.5f}, {680, 760}, {0, 0});
    box->add<Image>().setColor(Color::rgba8(32, 34, 44));
    Node* title = Child(box, "Title", {0.5f, 1}, {620, 80}, {0, -60});
    Label(title, "MEDIATION DEBUGGER", 36, TextAnchor::MiddleCenter).fontStyle = FontStyle::Bold;
    Node* body = Child(box, "Body", {0.5f, 0.5f}, {620, 520}, {0, 10});
    Label(body, "", 26, TextAnchor::UpperLeft);
    Node* close = Child(box, "Close", {0.5f, 0}, {240, 80}, {0, 70});
    close->add<Image>().setColor(Color::rgba8(70, 70, 80));
    // Closes it in the SDK only; the panel itself goes at the next SyncDebugger, which follows the
    // SDK's flag.
    close->add<Button>().onClick.addListener([] { ads::Sdk().CloseMediationDebugger(); });
    Label(Child(close, "Text", {0.5f, 0.5f}, {220, 70}, {0, 0}), "CLOSE", 30,
          TextAnchor::MiddleCenter);
    panel->setActive(false);
    debugger_ = panel->ref();
}

std::string AdManager::DebuggerText() {
    auto& sdk = ads::Sdk();
    auto& cmp = consent::Consent();
    auto ready = [](bool r) { return r ? "loaded" : "not loaded"; };
    std::string s =
        std::string("SDK: ") + (sdk.IsInitialized() ? "initialised, " + sdk.config().networkName
                                                    : std::string("not initialised"));
    s += "\nConsent: " + std::string(StatusName(cmp.status()));
    // The condition tests whether there is an answer and `*a` is the answer, so a refusal still
    // prints ", declined" and no answer adds nothing.
    if (auto a = cmp.agreed()) s += *a ? ", agreed" : ", declined";
    s += "\n\nBanner " + bannerAdUnitId + ": " + ready(sdk.IsBannerLoaded(bannerAdUnitId));
    if (sdk.IsBannerShown()) s += ", shown";
    s += "\nInterstitial " + adUnitId + ": " + ready(sdk.IsInterstitialReady(adUnitId));
    s += "\nRewarded " + adUnitIdRewarded + ": " + ready(sdk.IsRewardedAdReady(adUnitIdRewarded));
    s += "\n\nInterstitial spacing: ";
    HouseAds* house = HouseAds::instance();
    // A missing HouseAds or info counts as -1, the same as a configured -1, and prints "none"; a
    // capping of 0 prints "0 s".
    const int capping = house && house->zintu_info ? house->zintu_info->INTER_Capping : -1;
    s += capping == -1 ? std::string("none") : std::to_string(capping) + " s";
    s += "\nLast interstitial: ";
    if (isInterstitialShown && lastInterstitialTime) {
        // Both times are on the monotonic clock; rounding down turns 59.9 into "59 s ago", so this
        // line changes once a second at most.
        const double ago = context().clock().realtimeSinceStartup() - *lastInterstitialTime;
        s += std::to_string(static_cast<long long>(std::floor(ago))) + " s ago";
    } else {
        s += "none this run";
    }
    return s;
}

// Polls the SDK's flag instead of keeping its own, so it has to be called repeatedly for the panel
// to open, refresh and close.
void AdManager::SyncDebugger() {
    Node* d = debugger_.get();
    if (!d) return;
    const bool shown = ads::Sdk().IsMediationDebuggerShown();
    if (d->activeSelf() != shown) {
        d->setActive(shown);
        // Raised only on opening, to draw over the sibling overlays of this node.
        if (shown) d->setAsLastSibling();
    }
    if (!shown) return;
    if (Text* t = d->find("Box/Body")->get<Text>()) {
        const std::string s = DebuggerText();
        // The report is rebuilt on each call while shown, but the label is written only when the
        // words differ.
        if (t->text != s) t->text = s;
    }
}

}  // namespace zintu::shop
