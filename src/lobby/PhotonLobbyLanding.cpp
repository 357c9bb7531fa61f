// The lobby landing: each time the master server is reached the player comes to the lobby,
// with the display name published, a pending rejoin, the prize wheel or the discount offer,
// and the player counts on the tiles.
#include <sstream>
#include <vector>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/ads/AdsService.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/Localization.h"
#include "shop/AdManager.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::AccountRecord;
using account::LoginManager;
using account::UIManagerIhaleliIhalesizEsli;
namespace rooms = services::rooms;

namespace {

// Brings a player who has reached the master server into the lobby. landing() goes on to ShowPanel
// only when both coins and stats are loaded, and otherwise leaves a mark in isPanelWaiting; the
// player count is fetched beside it by a coroutine. ShowPanel publishes the display name, switches
// the panels and then tries a rejoin. Only without a rejoin does it offer the prize wheel or,
// failing that, the discount.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The first character of a UTF-8 text (a Turkish initial is more than one byte).
std::string firstLetter(const std::string& w) {
    if (w.empty()) return "";
    std::size_t n = 1;
    // The lead byte tells the length: "Ş" is 0xC5 0x9E, and 0xC5 falls in the two-byte range. The
    // min() below keeps a text cut short within its bounds.
    const auto c = static_cast<unsigned char>(w[0]);
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    return w.substr(0, std::min(n, w.size()));
}

}  // namespace

// A guest is named by the last four characters of the id: "A1B2C3D4" gives "Misafir_C3D4", a
// shorter id is used whole, and no id gives an empty name. A Facebook login replaces this with
// first word and last initial, so "One Two Three" becomes "One T.".
std::string PhotonLobbyScript::BuildDisplayName() {
    auto& r = AccountDataScript::record();
    const std::string id = r.PLAYFAB_ID.value_or("");
    std::string name;
    if (!id.empty()) name = "Misafir_" + (id.size() > 4 ? id.substr(id.size() - 4) : id);
    if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK) {
        // A missing or blank name is replaced in the account record itself, which also guarantees
        // that front() and back() below have a word to return.
        if (!r.FBOOK_NAME || words(*r.FBOOK_NAME).empty()) r.FBOOK_NAME = "NONAME A";
        const auto w = words(*r.FBOOK_NAME);
        // A one-word name is its own last word.
        name = w.front() + " " + firstLetter(w.back()) + ".";
    }
    return name;
}

void PhotonLobbyScript::landing() {
    // A player at a table is left there when the connection reports again.
    if (isInGameScreen) return;
    // Started before the data check, so the tiles get their count even while the account is still
    // loading.
    startCoroutine(playerCountRoutine());
    const auto& r = AccountDataScript::record();
    if (r.isCoinLoaded && r.isStatsLoaded)
        ShowPanel(false);
    else
        isPanelWaiting = true;
}

engine::Routine PhotonLobbyScript::playerCountRoutine() {
    co_await engine::WaitUntil([this] {
        auto* room = roomsService();
        return room && room->countOfPlayers() > 0;
    });
    // Fetched again after the wait, because the client may have been swapped or dropped meanwhile.
    auto* room = roomsService();
    const int n = room ? room->countOfPlayers() : 0;
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (!ui) co_return;
    const std::string text =
        n == 0 ? std::string(" ") : std::to_string(n) + " " + LocalizationManager::Text("Oyuncu");
    for (auto& label : ui->scrollViewTexts)
        if (label) label->text = text;
}

void PhotonLobbyScript::ShowPanel(bool /*useWheelOfFortune*/) {
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    auto* login = LoginManager::instance();
    auto& r = AccountDataScript::record();
    auto& n = LobbyNeighbours::current();
    auto& an = account::AccountNeighbours::current();
    if (ui)
        if (auto* s = ui->handGlassLeaderboard.get()) s->setActive(false);
    if (login && login->LabelStatus) login->LabelStatus->text = "";
    isPanelWaiting = false;
    context().log().info("lobby landing");

    const std::string name = BuildDisplayName();
    if (ui)
        for (auto& b : ui->lobbyButtons)
            if (b) b->interactable = true;
    r.LABEL_DISPLAY_NAME = name;
    if (login && login->TextPlayerName) login->TextPlayerName->text = name;
    // Other players read the name from this property, and quick play's own check refuses to start
    // while "DisplayName" is absent.
    if (auto* room = roomsService())
        room->setLocalPlayerProperties({{"DisplayName", rooms::Value{name}}});

    showNode(view.leaveTableButton, false);
    if (ui && ui->facebookBtnInSettingsParent)
        ui->facebookBtnInSettingsParent->node().setActive(true);

    auto* sw = FadeInFadeOutPanel::instance();
    if (sw) {
        // Both panels are cleared of what is running before the new transitions start below, so
        // the old ones do not work against them.
        sw->KillAllInPanel(FadeInFadeOutPanel::kSignIn);
        sw->KillAllInPanel(FadeInFadeOutPanel::kLobby);
    }
    // The rewarded-ad images and notification are switched on only when an ad is ready to show.
    if (auto* ads = shop::AdManager::instance();
        ads && services::ads::Sdk().IsRewardedAdReady(ads->adUnitIdRewarded)) {
        ads->OpenCloseRewardedImages(true);
        ads->OpenCloseNotification(true);
    }
    if (sw) {
        sw->OnDisableEvent(FadeInFadeOutPanel::kSignIn);
        sw->OnPanelEnableEvent(0.6666667f, 0.6666667f);
        sw->OnEnableEvent(FadeInFadeOutPanel::kLobby);
    }

    // A resume room being made takes the player to a table as a rejoin does.
    const bool rejoin = isCreateNewRoomForResumeAlone || startRejoin();
    // The wheel goes before the discount. A rejoin holds it back without clearing
    // isDailyWheelPrize, so a later landing can still offer it.
    if (login && login->isDailyWheelPrize && !rejoin) {
        if (an.resetWheelOfFortune) an.resetWheelOfFortune();
        if (sw) sw->OnEnableEvent(FadeInFadeOutPanel::kPrizeWheel);
        login->isDailyWheelPrize = false;
    } else if (!rejoin && login && isFirstShown && r.isOfferActive &&
               login->isDailyDiscountActive && login->totalRemainingSecondsOffer > 0 &&
               n.isStoreInitialised && n.isStoreInitialised()) {
        // Cleared before opening, so the offer comes once. It also needs isFirstShown, so a first
        // landing spent on the wheel or a rejoin uses up this chance.
        login->isDailyDiscountActive = false;
        if (ui && ui->discountPanel) ui->discountPanel->setActive(true);
        if (n.OnDiscountPanelOpened) n.OnDiscountPanelOpened();
    }
    // A player coming back from a match keeps the place in the carousel; others start at its
    // beginning.
    if (!(ui && ui->isComingFromInGame))
        if (auto* carousel = view.tileCarousel.get()) carousel->setHorizontalNormalizedPosition(0);
    // Dropped at the end of each run, because the discount test above still needs the old value.
    isFirstShown = false;
}

}  // namespace zintu::lobby
