/*
 * Moves an old social account's games, wins, XP and coins into the current account record, and
 * runs the panel shown while that sign-in is blocked. A reply is split into values, checked, added
 * to the record and saved; after that the old credentials are deleted and FBOOK_TRANSFER_COMPLETED
 * is written. The panel later reads that key to choose its text and buttons. Both halves share the
 * widgets and hooks in FacebookBlockedNeighbours, so BuildFacebookBlockedPanel has to run before
 * OpenFacebookBlockedPanel can show anything.
 */
#include "account/FacebookBlockedTransfer.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/TitleData.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"
#include "shared/ValueCodecs.h"

namespace zintu::account {

using R = AccountRecord;

namespace {

// 1,000,000 below the largest 32-bit integer: the balance keeps room for later additions.
constexpr long long kCoinCeiling = 2146483647;

// Takes the text between the first and second "/", or up to the end when there is no second:
// "a/12/b" and "a/12" both give "12". An entry without "/" throws, which ends the transfer in the
// caller's catch.
std::string valueOf(const std::string& entry) {
    auto first = entry.find('/');
    if (first == std::string::npos) throw std::invalid_argument("entry without a value");
    auto next = entry.find('/', first + 1);
    return entry.substr(first + 1,
                        next == std::string::npos ? std::string::npos : next - first - 1);
}

// Turns an unreadable number into an exception, so that the transfer's try blocks decide how much
// of the work is dropped.
int integerOrThrow(const std::string& s) {
    auto v = ReadTitleInteger(s);
    if (!v) throw std::invalid_argument("not an integer");
    return *v;
}

}  // namespace

FacebookBlockedNeighbours& FacebookBlockedNeighbours::current() {
    return engine::ctx().get<FacebookBlockedNeighbours>();
}

// A reply that is not an object gives nullopt and the transfer ends quietly. An object whose
// "returnLogValue" is missing or not an array throws instead, and is reported as an error. The
// number of values is left to the caller to check.
std::optional<std::vector<std::string>> ReadBlockInfoValues(const nlohmann::json& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto it = reply.find("returnLogValue");
    if (it == reply.end() || !it->is_array()) throw std::invalid_argument("no value list");
    std::vector<std::string> values;
    for (const auto& e : *it) {
        if (!e.is_string()) throw std::invalid_argument("value not a text");
        values.push_back(valueOf(e.get<std::string>()));
    }
    return values;
}

// Needs the account record of the receiving player to be current, because the amounts are added to
// it. No exception derived from std::exception leaves this function: it is logged and sent as an
// event.
void LoadInGamePlayerResultFacebookBlocked(const nlohmann::json& reply) {
    auto& app = engine::ctx();
    auto& r = AccountDataScript::record();
    auto& n = FacebookBlockedNeighbours::current();
    try {
        // Done before the reply is read, so this node is hidden for an empty or broken reply too.
        if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
            if (auto* s = ui->handGlassLeaderboard.get()) s->setActive(false);
        const auto values = ReadBlockInfoValues(reply);
        if (!values) return;
        const auto& v = *values;
        if (v.size() < 4) throw std::invalid_argument("fewer than four values");
        // Display only: an unreadable XP is shown as 0 here, and the counters are handed over as
        // the texts received.
        if (n.setActiveUser) n.setActiveUser(ReadTitleInteger(v[2]).value_or(0), v[0], v[1]);
        // Stops the whole transfer before the record is touched. A counter that passes as a
        // decimal but is no integer gets through and is handled by the inner catch below.
        if (!ReadTitleDecimal(v[0]) || !ReadTitleDecimal(v[1]))
            throw std::invalid_argument("counters not numbers");
        long long coins = integerOrThrow(v[3]);
        // Limits the coins to the room left under the ceiling: with a balance of 2,146,483,000, a
        // reply of 1,000 coins gives 647. The inner max keeps the upper bound at 0 when the
        // balance is already above the ceiling, since std::clamp needs low <= high. Negative
        // amounts become 0.
        coins = std::clamp<long long>(coins, 0, std::max<long long>(0, kCoinCeiling - r.BC_COIN));
        int xp = 0;
        // A failure in this block is reported but does not hold back the coins. XP is read first,
        // so it is kept even when a counter turns out unreadable.
        try {
            xp = integerOrThrow(v[2]);
            const int played = integerOrThrow(v[0]);
            r.NUM_PLAYED += played;
            const int won = integerOrThrow(v[1]);
            r.NUM_WIN += won;
            app.prefs().setString("NUM_PLAYED",
                                  AccountCodec::Encrypt(std::to_string(r.NUM_PLAYED)));
            app.prefs().setString("NUM_WIN", AccountCodec::Encrypt(std::to_string(r.NUM_WIN)));
        } catch (const std::exception&) {
            FirebaseManager::setFirebaseCustomEvent("error_FacebookBlocked_NUMPLAYED");
        }
        if (auto* m = LoginManager::instance()) m->canUpdatePlayfabVariables = true;
        AccountDataScript::SavePlayerState(static_cast<int>(coins), false, false, xp, 0);
        // The old account's keys go only after the save call, so an exception before this point
        // leaves them in place. The access token is removed from both the preferences and the
        // secure store.
        app.prefs().deleteKey("FBOOK_PLAYFAB_ID");
        app.prefs().deleteKey("FBOOK_ACCESS_TOKEN");
        app.secure().erase("FBOOK_ACCESS_TOKEN");
        FirebaseManager::setFirebaseCustomEvent("event_FacebookAccountTransferCompleted");
        // Stores which kind of login received the progress. OpenFacebookBlockedPanel uses the
        // key's presence as "transfer done" and its value to tell Apple from guest.
        app.prefs().setInt("FBOOK_TRANSFER_COMPLETED", r.LOGIN_TYPE);
        if (auto* notice = n.facebookTransferCompletedNotification.get()) notice->setActive(true);
    } catch (const std::exception& e) {
        app.log().info(std::string("social account transfer: ") + e.what());
        FirebaseManager::setFirebaseCustomEvent("error_LoadInGamePlayerResultFacebookBlocked");
    }
}

// Each hook is tested because the support form may be absent; the event is sent either way.
void LoadPlayerInfoOnErrorFacebookBlocked() {
    auto& n = FacebookBlockedNeighbours::current();
    if (n.ChangeDropdownLabel) n.ChangeDropdownLabel();
    if (n.ClearAllSupportPanel) n.ClearAllSupportPanel();
    if (n.CheckLastSendedMessageDate) n.CheckLastSendedMessageDate();
    FirebaseManager::setFirebaseCustomEvent("error_LoadPlayerInfoOnErrorFacebookBlocked");
}

// `name` is inserted twice, between the three parts. Any language other than tr, en and de gets
// the French text. Each translation must keep its two line breaks, after the greeting and after
// the notice, because OpenFacebookBlockedPanel cuts the text at the second one.
std::string FacebookBlockedPanelText(const std::string& language, const std::string& name) {
    struct Parts {
        const char *a, *b, *c;
    };
    Parts p;
    if (language == "tr")
        p = {
            "Değerli oyuncu,\nFacebook kaynaklı bir sorundan dolayı an itibariyle Facebook ile "
            "giriş yapılamamaktadır.\nFacebook hesabınızdaki oyun ilerleme durumunuz ",
            " hesabınıza başarıyla aktarılmıştır. Oyunu oynamaya ",
            " hesabınızla devam edebilirsiniz."};
    else if (language == "en")
        p = {
            "Dear player,\nLogging in with Facebook is currently unavailable due to a "
            "Facebook-related issue.\nYour game progress in your Facebook account has been "
            "successfully transferred to your ",
            " account.You can continue playing the game with your ", " account."};
    else if (language == "de")
        p = {
            "Lieber Spieler,\nDie Anmeldung mit Facebook ist derzeit aufgrund eines "
            "Facebook-bezogenen Problems nicht verfügbar.\nIhr Spielfortschritt in Ihrem "
            "Facebook-Konto wurde erfolgreich auf Ihr Konto übertragen ",
            " konto.Sie können das Spiel mit Ihrem weiterspielen ", " konto."};
    else
        p = {
            "Cher joueur,\nLa connexion avec Facebook est actuellement indisponible en raison "
            "d'un problème lié à Facebook.\nVotre progression dans le jeu sur votre compte "
            "Facebook a été transférée avec succès sur votre ",
            " compte.Vous pouvez continuer à jouer avec votre ", " compte."};
    return std::string(p.a) + name + p.b + name + p.c;
}

engine::Node* BuildFacebookBlockedPanel(engine::Node* root) {
    using engine::Color;
    auto& n = FacebookBlockedNeighbours::current();
    engine::Node* panel = root->addChild("FacebookBlockedInfoPanel");
    panel->stretchToParent();
    auto& dim = panel->add<engine::Image>();
    dim.sprite = "white";
    dim.setColor(Color(0, 0, 0, 0.6f));
    build::image(panel, "Frame", "panel", {375, 667}, {660, 760}, Color::white(),
                 build::Slicing::ByName);
    n.fbBlockedPanelInfoText =
        build::bestFit(build::text(panel, "InfoText", "", {375, 760}, {580, 460}, 28,
                                   engine::TextAnchor::MiddleCenter, build::kInk));
    // The label child must be called "Text": OpenFacebookBlockedPanel finds the guest button's
    // label by that name.
    auto button = [&](const char* name, const char* sprite, engine::Vec2 pos, const char* key,
                      std::function<void()> fn) {
        engine::Image* img = build::image(panel, name, sprite, pos, {280, 80}, Color::white(),
                                          build::Slicing::ByName);
        auto* b = build::clickable(&img->node(), std::move(fn));
        engine::Text* t = build::text(&img->node(), "Text", key, pos, {260, 60}, 26);
        t->node().stretchToParent();
        build::fitOneLine(t);
        return b;
    };
    // Gets no label key because its text is written at each opening. The panel is hidden before
    // the login starts, and LoginManager is looked up at the click, so it need not exist while the
    // panel is built.
    n.fbBlockedPanelGuestLogin = button("GuestLoginButton", "button_green", {375, 420}, "", [] {
        SendItDownFacebookBlockedInfoPanel();
        if (auto* m = LoginManager::instance()) m->onGuestLoginClicked();
    });
    n.fbBlockedPanelAppleLogin = button("AppleLoginButton", "button_gray", {375, 330}, "Apple", [] {
        SendItDownFacebookBlockedInfoPanel();
        if (auto* m = LoginManager::instance()) m->SignInWithAppleButtonPressed();
    });
    engine::Image* close = build::image(panel, "CloseButton", "closeButton", {665, 1007}, {70, 70});
    build::clickable(&close->node(), [] { SendItDownFacebookBlockedInfoPanel(); });
    panel->setActive(false);
    n.facebookBlockedInfoPanel = panel;
    // The UI manager receives its reference only if it already exists now; nothing here hands it
    // over later.
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        ui->neighbours.facebookBlockedInfoPanel = panel;
    return panel;
}

// Does nothing until the panel has been built. Before a transfer both variants look alike; after
// one, the link variant shows the text without a login button.
void OpenFacebookBlockedPanel(bool linkVariant) {
    auto& n = FacebookBlockedNeighbours::current();
    engine::Node* panel = n.facebookBlockedInfoPanel.get();
    if (!panel) return;
    if (auto* m = LoginManager::instance()) m->OpenLoginPanelButtons();
    panel->setActive(true);
    auto showButton = [](const WidgetRef<engine::Button>& b, bool on) {
        if (auto* p = b.get()) p->node().setActive(on);
    };
    // Both buttons start hidden, so a choice made at an earlier opening cannot linger; the
    // branches below switch on what applies.
    showButton(n.fbBlockedPanelGuestLogin, false);
    showButton(n.fbBlockedPanelAppleLogin, false);
    // Written at each opening so that the label follows the language in use at that time.
    if (auto* g = n.fbBlockedPanelGuestLogin.get())
        if (auto* t = g->node().findDeep("Text"))
            if (auto* text = t->get<engine::Text>())
                text->text = LocalizationManager::Text("Misafir");
    auto& prefs = engine::ctx().prefs();
    const bool iPhone = RunningOnIPhone();
    if (!prefs.hasKey("FBOOK_TRANSFER_COMPLETED")) {
        showButton(n.fbBlockedPanelGuestLogin, true);
        if (iPhone) showButton(n.fbBlockedPanelAppleLogin, true);
        // Nothing moved yet: only the notice that social sign-in is off.
        if (auto* t = n.fbBlockedPanelInfoText.get()) {
            // Keeps the greeting and the notice: "A\nB\nC" becomes "A\nB". The account name would
            // come after the cut, so an empty one is enough.
            const std::string full = FacebookBlockedPanelText(Venkor::Localization::Language(), "");
            t->text = full.substr(0, full.find('\n', full.find('\n') + 1));
        }
        return;
    }
    std::string name = LocalizationManager::Text("Misafir");
    // Any stored login type other than Apple counts as guest. After a move to an Apple account on
    // a device that is not an iPhone, the text names Apple but no login button appears.
    if (prefs.getInt("FBOOK_TRANSFER_COMPLETED") == R::APPLE_ID_LOGIN) {
        name = "Apple";
        if (!linkVariant && iPhone) showButton(n.fbBlockedPanelAppleLogin, true);
    } else if (!linkVariant) {
        showButton(n.fbBlockedPanelGuestLogin, true);
    }
    if (auto* t = n.fbBlockedPanelInfoText.get())
        t->text = FacebookBlockedPanelText(Venkor::Localization::Language(), name);
}

// Can be called repeatedly or before the panel is built; it then does nothing.
void SendItDownFacebookBlockedInfoPanel() {
    if (auto* p = FacebookBlockedNeighbours::current().facebookBlockedInfoPanel.get())
        if (p->activeSelf()) p->setActive(false);
}

}  // namespace zintu::account
