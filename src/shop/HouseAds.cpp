/*
 * Downloads a small JSON text, parses it into a record of switches and texts, and applies it to
 * the game. HouseAds and ZintuInfo both ask through one fetcher kept in the app's slot, which sets
 * up its HTTP client on first use. For HouseAds, Awake claims the slot and settles the address,
 * Start sends the request, and the answer is stored as text before LoadVenkorGamesContentToPanel
 * parses and applies it. ZintuInfo follows the same path without claiming a slot and passes on
 * three ad switches.
 */
#include "shop/HouseAds.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"
#include "shared/Localization.h"

namespace zintu::shop {

namespace {
// State held by the app context. `instance` does not own the component; OnDestroy clears it.
// `http` owns the client that the fetcher and the frame hook reach through a plain pointer.
struct HouseAdsSlot {
    HouseAds* instance = nullptr;
    InfoFetcher fetcher;
    std::unique_ptr<net::HttpClient> http;
    int hook = 0;
};

// The file's address: the setting, else the game server's web endpoint.
std::string InfoUrl(engine::AppContext& app) {
    const auto& s = app.settings();
    std::string url = s.getString("remote.info_url", "");
    if (url.empty()) {
        url = "http://" + s.getString("server.host", "127.0.0.1") + ":" +
              std::to_string(s.getInt("server.port", 7350)) + "/zintu_info.json";
    }
    return url;
}

// Writes `out` only when the key exists with the matching JSON type, so a wrong type behaves like
// a missing key: INTER_Capping sent as "90" or 90.5 stays at its default 181.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (it->is_number_integer()) {
            // Taken at 64 bits so that the range is checked before narrowing. 3000000000 is
            // dropped, not cut down to a wrong int.
            const auto v = it->get<std::int64_t>();
            if (v >= INT32_MIN && v <= INT32_MAX) out = static_cast<int>(v);
        }
    } else {
        if (it->is_string()) out = it->get<std::string>();
    }
}
}  // namespace

std::optional<VenkorGamesInfo> VenkorGamesInfo::Parse(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // The `false` turns exceptions off: malformed text gives a discarded value, which is not an
    // object, so the next check refuses it together with valid JSON such as a list.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    VenkorGamesInfo i;
// The member's name is also the key in the file, so renaming a member changes what is read.
#define ZINTU_READ(k) Read(j, #k, i.k)
    ZINTU_READ(FB_API_BLOCKED);
    ZINTU_READ(FB_LINK);
    ZINTU_READ(ENABLED);
    ZINTU_READ(IS_ONLY_ANDROID);
    ZINTU_READ(IS_ONLY_IOS);
    ZINTU_READ(TITLE);
    ZINTU_READ(TITLE_EN);
    ZINTU_READ(TITLE_DE);
    ZINTU_READ(TITLE_FR);
    ZINTU_READ(DESCRIPTION);
    ZINTU_READ(DESCRIPTION_EN);
    ZINTU_READ(DESCRIPTION_DE);
    ZINTU_READ(DESCRIPTION_FR);
    ZINTU_READ(ANDROID_INTERSTIAL_NEW_ROUND_ENABLED);
    ZINTU_READ(IOS_INTERSTIAL_NEW_ROUND_ENABLED);
    ZINTU_READ(REWARDED_AFTER_WRONG_MOVE_ENABLED);
    ZINTU_READ(INTER_Capping);
    ZINTU_READ(IS_ADMOST_ACTIVE);
    ZINTU_READ(IS_ADMOST_ANDROID_IN_APP_TRACKING);
    ZINTU_READ(IS_ADMOST_IOS_IN_APP_TRACKING);
    ZINTU_READ(ID_1);
    ZINTU_READ(ID_2);
    ZINTU_READ(ID_3);
    ZINTU_READ(ID_4);
    ZINTU_READ(ID_5);
    ZINTU_READ(ID_6);
    ZINTU_READ(ID_7);
    ZINTU_READ(ID_8);
#undef ZINTU_READ
    return i;
}

// Returns a reference into the slot, so assigning to the result replaces the fetcher for later
// requests.
InfoFetcher& RemoteInfoFetcher() {
    auto& app = engine::ctx();
    auto& slot = app.get<HouseAdsSlot>();
    if (!slot.fetcher) {
        // Plain HTTP GET through the game's client, polled once per frame.
        slot.http = std::make_unique<net::HttpClient>(app.dispatch());
        net::HttpClient* http = slot.http.get();
        slot.hook = app.engine().addFrameHook("remote-info", [http] { http->poll(); });
        slot.fetcher = [http](const std::string& url,
                              std::function<void(std::optional<std::string>)> done) {
            net::HttpRequest req;
            req.url = url;
            req.timeoutMs = 10000;
            // The file is a few hundred bytes; anything far larger is not it.
            req.maxBodyBytes = 64 * 1024;
            // A failed result becomes an empty optional, so readers need to handle just two cases:
            // a body or nothing.
            http->send(req, [done](const net::HttpResult& r) {
                if (r.ok()) {
                    done(r.body);
                } else {
                    done(std::nullopt);
                }
            });
        };
    }
    return slot.fetcher;
}

// Uses find and tolerates a missing slot, so asking before a holder woke gives null.
HouseAds* HouseAds::instance() {
    auto* slot = engine::ctx().find<HouseAdsSlot>();
    return slot ? slot->instance : nullptr;
}

void HouseAds::Awake() {
    auto& slot = engine::ctx().get<HouseAdsSlot>();
    // A second copy, for instance from a scene loaded again, removes itself and leaves the first
    // holder and its loaded information in place.
    if (slot.instance && slot.instance != this) {
        engine::Destroy(nodePtr());
        return;
    }
    slot.instance = this;
    engine::DontDestroyOnLoad(nodePtr());
    if (info_url.empty()) info_url = InfoUrl(context());
}

void HouseAds::Start() {
    // Checked again here so that a duplicate on its way out does not start a download.
    if (instance() == this) LoadTextInfoFromVenkorGames();
}

void HouseAds::OnDestroy() {
    auto* slot = engine::ctx().find<HouseAdsSlot>();
    // Only the holder clears the entry; a duplicate being destroyed must not unregister the
    // survivor.
    if (slot && slot->instance == this) slot->instance = nullptr;
}

void HouseAds::LoadTextInfoFromVenkorGames() {
    // The answer can come after the node is destroyed. `self` tells whether it still exists and
    // has to be tested before any member is touched through `this`.
    auto done = [self = nodePtr() ? nodePtr()->ref() : engine::NodeRef(),
                 this](std::optional<std::string> body) {
        if (!self) return;
        // Set on failure too: it says that an answer came, not that it was usable. A failed
        // download stores an empty text, which Parse refuses; isHouseAdsInited is the flag for
        // applied content.
        isInfoLoaded = true;
        info_string_from_webSite = body.value_or("");
        LoadVenkorGamesContentToPanel();
    };
    RemoteInfoFetcher()(info_url, done);
}

void HouseAds::LoadVenkorGamesContentToPanel() {
    auto parsed = VenkorGamesInfo::Parse(info_string_from_webSite);
    // Returning before the assignment keeps the zintu_info of an earlier successful load.
    if (!parsed) return;
    zintu_info = parsed;
    const std::string lang = Venkor::Localization::Language();
    if (lang == "tr" || lang == "en" || lang == "fr" || lang == "de") {
        if (auto* t = infoPanel.title.get()) {
            if (auto* text = t->get<engine::Text>()) text->text = parsed->TITLE;
        }
        if (auto* d = infoPanel.description.get()) {
            if (auto* text = d->get<engine::Text>()) text->text = parsed->DESCRIPTION;
        }
        // The panel's OK label, from the scene's own table of that language.
        const bool online = context().scenes().activeScene().name == "Online";
        LocalizationBase* loc =
            online ? static_cast<LocalizationBase*>(LocalizationManager::instance())
                   : static_cast<LocalizationBase*>(LocalizationManagerOffline::instance());
        // List position and table key belong together: 28 with "textList_30" in the Online scene,
        // 25 with "textList_5" elsewhere. The size test below therefore needs at least 29 or 26
        // entries.
        const std::size_t slotIndex = online ? 28 : 25;
        if (loc && loc->duplicatedTextList.size() > slotIndex &&
            loc->duplicatedTextList[slotIndex]) {
            if (const std::string* ok =
                    loc->TableFor(lang).find(online ? "textList_30" : "textList_5"))
                loc->duplicatedTextList[slotIndex]->text = *ok;
        }
    }
    if (parsed->ENABLED) {
        // The panel is looked up when the delay ends, so an `open` function set in the meantime is
        // still used.
        invoke("OpenKuvelaInfoPanel", 0.5, [this] {
            if (infoPanel.open) {
                infoPanel.open();
            } else if (auto* p = infoPanel.panel.get()) {
                p->setActive(true);
            }
        });
    }
    isHouseAdsInited = true;
    context().log().info(std::string("FB_API_BLOCKED->") +
                         (parsed->FB_API_BLOCKED ? "True" : "False"));
    context().log().info(std::string("FB_LINK->") + (parsed->FB_LINK ? "True" : "False"));
    // Called once per successful load and not repeated: a listener set later hears nothing until
    // the next load and can read zintu_info instead.
    if (onSocialSwitches) onSocialSwitches(parsed->FB_API_BLOCKED, parsed->FB_LINK);
}

void ZintuInfo::Start() {
    if (info_url.empty()) info_url = InfoUrl(context());
    auto done = [self = node().ref(), this](std::optional<std::string> body) {
        // Unlike HouseAds, a failed download ends here and leaves both the stored text and the
        // switches untouched.
        if (!self || !body) return;
        info_string_from_webSite = *body;
        LoadVenkorGamesContentToPanel();
    };
    RemoteInfoFetcher()(info_url, done);
}

void ZintuInfo::LoadVenkorGamesContentToPanel() {
    auto parsed = VenkorGamesInfo::Parse(info_string_from_webSite);
    if (!parsed) return;
    if (applySwitches) {
        // Switches missing from the file arrive as false, their default, so a readable file sets
        // all three.
        applySwitches(parsed->ANDROID_INTERSTIAL_NEW_ROUND_ENABLED,
                      parsed->IOS_INTERSTIAL_NEW_ROUND_ENABLED,
                      parsed->REWARDED_AFTER_WRONG_MOVE_ENABLED);
    }
}

}  // namespace zintu::shop
