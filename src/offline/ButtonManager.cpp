/*
 * Connects the table scene's buttons, panels, sounds and labels to the GameManager, the saved
 * preferences, the ad manager and the games service. Awake publishes the component and fills in
 * missing clip names, Start hands callbacks to the localisation and ad objects, and OnDestroy
 * withdraws the ones given to longer-lived services. A typical choice changes the table, is
 * written to a preference and updates its label; a matching reader applies the saved value later.
 * Panels share one slide-in and slide-out pair, which kills running tweens first. Gold is compared
 * with the leaderboard after sign-in and reported when it settles.
 */
#include "offline/ButtonManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "offline/Card.h"
#include "offline/GameManager.h"
#include "offline/TableRegistry.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/browser/UrlOpener.h"
#include "platform/services/games/GamesPlatform.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

namespace zintu::offline {

using namespace zintu::engine;
namespace games = zintu::services::games;

namespace {

// Lives in the engine context rather than in a global, so instance() finds the menu of the context
// that is current.
struct ButtonManagerSlot {
    ButtonManager* instance = nullptr;
};

// The whole string must be a number that fits an int: "12" gives 12, while "", "12a" and " 3" give
// nothing. "-1" does parse, so a caller that uses the result as an index has to check the range
// itself.
std::optional<int> ParseIndex(const std::string& s) {
    int v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}

// The image of a node or, without one, its text.
Graphic* GraphicOf(Node* n) {
    if (auto* img = n->get<Image>()) return img;
    return n->get<Text>();
}

// Visits n and its descendants, depth first.
void EachGraphic(Node* n, const std::function<void(Node*, Graphic*)>& fn) {
    if (!n) return;
    if (Graphic* g = GraphicOf(n)) fn(n, g);
    for (const auto& c : n->children()) EachGraphic(c.get(), fn);
}

}  // namespace

// ---- sound sources ----

void SoundSource::Play() const {
    // Mute is looked at when a sound starts. Setting it does not silence a clip that is already
    // playing.
    if (!mute && !clip.empty()) ctx().audio().play(clip);
}

// Ignores mute on purpose of the call: a clip started before muting can still be stopped.
void SoundSource::Stop() const {
    if (!clip.empty()) ctx().audio().stop(clip);
}

// ---- lifecycle ----

ButtonManager* ButtonManager::instance() {
    auto* app = currentContext();
    if (!app) return nullptr;
    auto* slot = app->find<ButtonManagerSlot>();
    return slot ? slot->instance : nullptr;
}

GameManager* ButtonManager::gm() const {
    return GameManager::instance();
}

void ButtonManager::Awake() {
    context().get<ButtonManagerSlot>().instance = this;
    auto& s = context().settings();
    // Values set in the scene win; the defaults below fill only what was left empty.
    if (LEADERBOARDID.empty()) LEADERBOARDID = s.getString("offline.leaderboard_id", "zintu_gold");
    if (throw_Audio.clip.empty()) throw_Audio.clip = "throw1";
    if (throw_audio2.clip.empty()) throw_audio2.clip = "throw2";
    if (winAudio.clip.empty()) winAudio.clip = "win";
    if (loseAudio.clip.empty()) loseAudio.clip = "lose";
    if (zintuAudio.clip.empty()) zintuAudio.clip = "zintu";
    if (giftAudio.clip.empty()) giftAudio.clip = "gift";
    if (aaaAudio.clip.empty()) aaaAudio.clip = "aaa";
    if (!openUrl) openUrl = [](const std::string& url) { return services::browser::OpenURL(url); };
    // The table re-applies the remote record as it starts, possibly before this Start.
    LinkInfoPanel();
    // The local games service asks for its leaderboard through this handler. The rows are built
    // before the panel slides in, and a panel that is already active gets new rows without sliding
    // again.
    if (auto* local = games::LocalGames()) {
        NodeRef self = node().ref();
        local->SetShowHandler([this, self](const std::string& id) {
            if (!self) return;
            FillLeaderboardView(id);
            if (rootPanel && !rootPanel->activeSelf()) SlidePanel(rootPanel, 0);
        });
    }
}

// Runs from Awake and again from Start. Repeating it is harmless because each call overwrites the
// same fields, and it does nothing while no HouseAds instance exists.
void ButtonManager::LinkInfoPanel() {
    auto* house = shop::HouseAds::instance();
    if (!house) return;
    house->infoPanel.panel = InfoPanel;
    house->infoPanel.title = info_TitleText ? info_TitleText->nodePtr() : nullptr;
    house->infoPanel.description = info_DescriptionText ? info_DescriptionText->nodePtr() : nullptr;
    // The callback is kept by another object, so it checks through this reference that the menu's
    // node still exists before touching a member. The other NodeRef captures named self serve the
    // same purpose.
    NodeRef self = node().ref();
    house->infoPanel.open = [this, self] {
        if (self && InfoPanel) SlidePanel(InfoPanel, 0);
    };
}

void ButtonManager::OnDestroy() {
    auto* slot = context().find<ButtonManagerSlot>();
    // A newer menu may have taken the slot in its Awake; its entry must not be wiped when the
    // older one goes.
    if (slot && slot->instance == this) slot->instance = nullptr;
    if (auto* local = games::LocalGames(false)) local->SetShowHandler({});
    if (auto* ads = shop::AdManager::instance()) ads->offline = {};
    if (auto* house = shop::HouseAds::instance()) house->infoPanel = {};
}

void ButtonManager::Start() {
    // Every Awake of the scene has run: the localisation component exists by now.
    if (auto* loc = LocalizationManagerOffline::instance()) {
        // Gives the localisation object a way back to the switches, whose label texts depend on
        // the language.
        loc->menu.BlofOnOff = [this] { BlofOnOff(); };
        loc->menu.AudioOnOff = [this] { AudioOnOff(); };
        loc->menu.GameHelpOnOff = [this] { GameHelpOnOff(); };
        loc->menu.CloseSettings = [this] { CloseSettings(); };
    }
    ShowTeams();
    if (auto* ads = shop::AdManager::instance()) {
        // The ad manager outlives the scene; it reaches this table only while it runs.
        NodeRef self = node().ref();
        auto& side = ads->offline;
        side.AddRewarded = [self] {
            if (self)
                if (GameManager* g = GameManager::instance()) g->AddRewarded();
        };
        side.wrongMove = [] {
            GameManager* g = GameManager::instance();
            return g && g->wrongMove;
        };
        side.rewardedOnce = [this, self] { return self && rewardedOnce; };
        if (GameManager* g = gm()) {
            side.rewardedVideoButton =
                g->rewardedVideoButton ? g->rewardedVideoButton->nodePtr() : nullptr;
            side.rewardedText = g->rewardedText ? g->rewardedText->nodePtr() : nullptr;
            side.otherGames = g->otherGames;
        }
    }
    LinkInfoPanel();
    games::Games().Activate(true);
    AdjustStoreVaraibles();
    if (context().scenes().activeScene().name == "Offline" && shop::AdManager::instance())
        shop::AdManager::instance()->InitCMP();
    // The table reads the target from its preference as it starts; show what it read.
    if (GameManager* g = gm()) SetText(endingText, std::to_string(g->endingNumber));
    // Written a second time from a zero-delay timer, because the table's own start may come after
    // this one and change the target.
    invoke("EndingLabel", 0, [this] {
        if (GameManager* g = gm()) SetText(endingText, std::to_string(g->endingNumber));
    });
}

void ButtonManager::Update() {
    auto& in = context().input();
    if (!in.getKeyUp(Key::Back)) return;
    GameManager* g = gm();
    // The panel states are copied into plain flags so that PlanBackKey can decide without touching
    // nodes. The flags that depend on the table stay false without one, which is why the NewGame
    // and RefuseMissedCapture cases below can use g unchecked.
    BackKeyView v;
    if (auto* ads = shop::AdManager::instance())
        v.overlayShown = IsShown(ads->consentNode()) || IsShown(ads->overlayNode());
    v.infoShown = IsShown(InfoPanel);
    v.godShown = IsShown(godPanel);
    v.devShown = IsShown(devPanel);
    v.quitShown = IsShown(areYouSureLeavePanel);
    v.popUpEndingShown = g && IsShown(g->popUpEnding);
    v.turnEndShown = g && IsShown(g->turnEndPanel);
    v.rootShown = IsShown(rootPanel);
    v.cardSelectShown = IsShown(cardSelectPanel);
    v.profileSelectShown = IsShown(profileSelectPanel);
    v.warningShown = IsShown(warningPanel);
    v.settingsShown = IsShown(settingsPopUp);
    v.gameModeShown = IsShown(gameModePanel);
    v.wrongMoveShown = g && IsShown(g->wrongMovePanel);
    // A refusal or take-back already under way must not throw the held card a second time.
    v.backButtonRewardedFailed = g && g->backButtonRewardedFailed && !g->wrongMoveResolving;
    BackKeyPlan plan = PlanBackKey(v);
    // Opening the quit question goes through SlidePanel, which also closes the settings. With just
    // the settings open, the first plan says CloseSettings; planned again with the new flags, the
    // action becomes None. Without the second pass OpenSettings, being a toggle, would open the
    // popup again.
    if (plan.openQuit) {
        SlidePanel(areYouSureLeavePanel, 0);
        // Opening the question closes the settings at once; the chain sees it closed.
        v.quitShown = true;
        v.settingsShown = IsShown(settingsPopUp);
        plan.action = PlanBackKey(v).action;
    }
    switch (plan.action) {
        case BackAction::None:
            break;
        case BackAction::SlideOutRoot:
            SlideOutPanel(rootPanel);
            break;
        case BackAction::NewGame:
            g->NewGame();
            break;
        case BackAction::SlideOutCardSelect:
            SlideOutPanel(cardSelectPanel);
            break;
        case BackAction::SlideOutProfileSelect:
            SlideOutPanel(profileSelectPanel);
            break;
        case BackAction::SlideOutWarning:
            SlideOutPanel(warningPanel);
            break;
        case BackAction::CloseSettings:
            // OpenSettings is a toggle: called while the popup is active, it takes the closing
            // branch with the animation.
            OpenSettings();
            break;
        case BackAction::SlideOutGameMode:
            SlideOutPanel(gameModePanel);
            break;
        case BackAction::RefuseMissedCapture:
            // Cleared before the call, so the next Back press does not plan the same refusal
            // again.
            g->backButtonRewardedFailed = false;
            g->RewardedFailed();
            break;
        case BackAction::SlideOutInfo:
            SlideOutPanel(InfoPanel);
            break;
        case BackAction::SlideOutGod:
            SlideOutPanel(godPanel);
            break;
        case BackAction::SlideOutDev:
            SlideOutPanel(devPanel);
            break;
    }
}

// ---- panels ----

void ButtonManager::KillPanelTweens(Node* tr) {
    auto& tw = context().tweens();
    if (auto* img = tr->get<Image>()) tw.kill(img);
    tw.kill(tr);
    if (Node* content = tr->child(0)) tw.kill(content);
}

// Shows a panel: the backdrop fades to 0.7 while the first child drops from y 1334 to 0. The node
// is activated at once even with a delay; only the two tweens wait. A null panel is ignored, so a
// scene may leave panels out.
void ButtonManager::SlidePanel(Node* tr, double delay) {
    if (!tr) return;
    // The hand-end panel shows the target the totals race to.
    if (GameManager* g = gm(); g && tr == g->turnEndPanel) {
        if (Node* n = tr->findDeep("TargetNumber"))
            SetText(n->get<Text>(), std::to_string(g->endingNumber));
    }
    // A slide-out still running would hide the panel again when it ends.
    KillPanelTweens(tr);
    auto* backdrop = tr->get<Image>();
    // Made transparent before the node is activated, otherwise the old backdrop colour would show
    // until the fade begins.
    if (backdrop) backdrop->setColor(Color(0, 0, 0, 0));
    tr->setActive(true);
    if (backdrop) tween::fade(backdrop, 0.7f, tweenDelayFade).setDelay(delay);
    if (Node* content = tr->child(0)) {
        content->setLocalPosition({0, 1334, 0});
        tween::moveLocalY(content, 0, tweenDelayFade).setDelay(delay).setEase(Ease::OutBack);
    }
    GameManager* g = gm();
    // The end-of-game popup is also the moment for ads: an interstitial is shown and a rewarded
    // video is requested. If one is marked as loaded, OnVideoReady is called from here.
    if (g && tr == g->popUpEnding) {
        if (auto* ads = shop::AdManager::instance()) {
            ads->ShowInterstitial();
            ads->RequestRewardedVideo();
            if (ads->isRewardedLoaded) ads->OnVideoReady("", 0);
        }
    }
    // A sliding panel and the settings popup are not shown together. Update relies on this side
    // effect when it plans the Back key a second time.
    CloseSettings();
}

// The panel stays active while its content moves down to y -1334 and is switched off when that
// move ends. A panel without a child has no move to wait for and is hidden immediately.
void ButtonManager::SlideOutPanel(Node* tr) {
    if (!tr) return;
    KillPanelTweens(tr);
    if (auto* backdrop = tr->get<Image>()) tween::fade(backdrop, 0, tweenDelayFade);
    // The tween finishes later, when the panel may already be destroyed, so it holds a checked
    // reference instead of the raw pointer.
    NodeRef ref = tr->ref();
    if (Node* content = tr->child(0)) {
        tween::moveLocalY(content, -1334, tweenDelayFade).setEase(Ease::Flash).onComplete([ref] {
            if (ref) ref->setActive(false);
        });
    } else {
        tr->setActive(false);
    }
}

// Toggles the popup by its active flag. Tweens on the node and on its graphics are killed first,
// so that a quick second tap does not leave an opening and a closing animation competing.
void ButtonManager::OpenSettings() {
    Node* p = settingsPopUp;
    if (!p) return;
    auto& tw = context().tweens();
    tw.kill(p);
    EachGraphic(p, [&](Node*, Graphic* g) { tw.kill(g); });
    if (p->activeSelf()) {
        // The node is not deactivated here; the image fades started by SetAlphaZero do that when
        // they end.
        tween::scale(p, Vec3{0, 0, 0}, fadetime);
        SetAlphaZero(p);
    } else {
        tween::scale(p, Vec3{1, 1, 1}, fadetime);
        p->setActive(true);
        SetAlphaOne(p);
    }
}

// Closes without animation and leaves scale and alpha at 0, the values from which OpenSettings
// grows and fades the popup in again. The tweens must be killed first, or a running one would
// overwrite these values.
void ButtonManager::CloseSettings() {
    Node* p = settingsPopUp;
    if (!p) return;
    auto& tw = context().tweens();
    tw.kill(p);
    EachGraphic(p, [&](Node*, Graphic* g) { tw.kill(g); });
    p->setActive(false);
    p->setLocalScale({0, 0, 0});
    SetZero(p);
}

void ButtonManager::SetAlphaOne(Node* tr) {
    // The language marks come back as the language left them: only the chosen one shows.
    auto* loc = LocalizationManagerOffline::instance();
    // Position of the current language's mark in languageImages. For example, if it is 1, the mark
    // at index 1 fades to 1 and the other marks fade to 0.
    const int chosen = Venkor::Localization::FlagIndex(Venkor::Localization::Language());
    EachGraphic(tr, [&](Node*, Graphic* g) {
        float alpha = 1;
        if (loc) {
            for (std::size_t i = 0; i < loc->languageImages.size(); ++i) {
                // Marks are recognised by being the same graphic object. Graphics that match none
                // of them, and all graphics when there is no localisation component, fade to full
                // alpha.
                if (loc->languageImages[i].get() == g)
                    alpha = static_cast<int>(i) == chosen ? 1 : 0;
            }
        }
        tween::fade(g, alpha, tweenDelayFade);
    });
}

// Each image's fade switches the popup off when it ends, while texts merely fade. All fades last
// equally long, so the first image to finish hides the popup and the rest repeat it without
// effect. The popup therefore needs at least one image to be hidden this way.
void ButtonManager::SetAlphaZero(Node* tr) {
    NodeRef popup = settingsPopUp ? settingsPopUp->ref() : NodeRef();
    EachGraphic(tr, [&](Node*, Graphic* g) {
        auto t = tween::fade(g, 0, tweenDelayFade);
        if (dynamic_cast<Image*>(g)) {
            t.onComplete([popup] {
                if (popup) popup->setActive(false);
            });
        }
    });
}

void ButtonManager::SetZero(Node* tr) {
    EachGraphic(tr, [](Node*, Graphic* g) { g->setAlpha(0); });
}

// ---- choices ----

void ButtonManager::SlideProfilePic() {
    SlidePanel(profileSelectPanel, 0);
}

// Expects the tapped picture to sit two levels below its grid cell. The cell's position among its
// siblings is what gets saved, so reordering the grid changes which picture a saved number means.
void ButtonManager::ProfileSelectClicked() {
    Node* tapped = context().input().selected();
    if (!tapped) {
        FirebaseManager::SendEventWhenSelectedObjectNull();
        return;
    }
    GameManager* g = gm();
    auto* img = tapped->get<Image>();
    if (g && g->usImage && img) g->usImage->sprite = img->sprite;
    if (profileSelectPanel) profileSelectPanel->setActive(false);
    Node* frame = tapped->parent();
    Node* cell = frame ? frame->parent() : nullptr;
    if (cell) context().prefs().setString("selectedPic", std::to_string(cell->siblingIndex()));
}

// Reverses ProfileSelectClicked: finds the cell with the saved position and goes down through
// frame and button to the picture. A number that matches no cell leaves the current picture alone.
void ButtonManager::GetProfileSelect() {
    GameManager* g = gm();
    if (!g || !g->usImage || !innerprofileparent) return;
    auto& prefs = context().prefs();
    if (!prefs.hasKey("selectedPic")) return;
    const auto stored = ParseIndex(prefs.getString("selectedPic"));
    if (!stored) return;  // never written by the menus; keep the default picture
    for (const auto& cell : innerprofileparent->children()) {
        if (cell->siblingIndex() != *stored) continue;
        Node* frame = cell->child(0);
        Node* button = frame ? frame->child(0) : nullptr;
        if (auto* img = button ? button->get<Image>() : nullptr) g->usImage->sprite = img->sprite;
        return;
    }
}

void ButtonManager::CardSelect() {
    GameManager* g = gm();
    if (cardSelectInnerParent) {
        for (const auto& b : cardSelectInnerParent->children()) {
            Node* tick = b->child(0);
            if (tick) tick->setActive(false);
            auto* img = b->get<Image>();
            // The back in use is recognised by its sprite name, so the tick is right even when the
            // back was set by GetSelectedCard rather than by a tap.
            if (tick && g && img && img->sprite == g->cardBG) tick->setActive(true);
        }
    }
    SlidePanel(cardSelectPanel, 0);
    CloseSettings();
}

namespace {
// Puts a new back on every card of a holder that shows its back.
void TurnBacks(GameManager& g, Node* holder, const std::string& back, bool onlyFaceDown) {
    if (!holder) return;
    for (Node* card : g.cardsIn(holder)) {
        auto* img = card->get<Image>();
        auto* c = card->get<Card>();
        if (!img) continue;
        // With this flag, a card showing its face keeps its picture. A node without a Card
        // component is treated as face up.
        if (onlyFaceDown && !(c && c->faceDown)) continue;
        img->sprite = back;
    }
}

// Changes the backs already on the table and then records the name in cardBG, which CardSelect
// compares against. The loop begins at seat 1, so the cards of seat 0 are not touched.
void ApplyCardBack(ButtonManager& bm, GameManager& g, const std::string& back) {
    if (g.deckHolder) g.deckHolder->sprite = back;
    if (g.deckHolder2) g.deckHolder2->sprite = back;
    for (auto* img : bm.cp)
        if (img) img->sprite = back;
    TurnBacks(g, g.opponent, back, false);
    for (int s = 1; s < 4; ++s) TurnBacks(g, g.players[s], back, false);
    TurnBacks(g, g.throwedCards, back, true);
    g.cardBG = back;
}
}  // namespace

void ButtonManager::OnCardSelect() {
    Node* tapped = context().input().selected();
    GameManager* g = gm();
    if (!tapped || !g) return;
    auto* img = tapped->get<Image>();
    if (!img) return;
    ApplyCardBack(*this, *g, img->sprite);
    // The ticks of the whole grid are cleared before the tapped one is set; in the other order the
    // new tick would be removed too.
    if (Node* grid = tapped->parent()) {
        for (const auto& b : grid->children())
            if (Node* tick = b->child(0)) tick->setActive(false);
    }
    if (Node* tick = tapped->child(0)) tick->setActive(true);
    context().prefs().setString("selectedCard", std::to_string(tapped->siblingIndex()));
    SlideOutPanel(cardSelectPanel);
}

// Applies the saved back without setting a tick, since CardSelect works the ticks out whenever its
// panel opens.
void ButtonManager::GetSelectedCard() {
    GameManager* g = gm();
    auto& prefs = context().prefs();
    if (!g || !cardSelectInnerParent || !prefs.hasKey("selectedCard")) return;
    const auto stored = ParseIndex(prefs.getString("selectedCard"));
    // Only the menus write it; anything else keeps the default back.
    if (!stored || *stored < 0 || *stored >= static_cast<int>(cardSelectInnerParent->childCount()))
        return;
    auto* img = cardSelectInnerParent->child(*stored)->get<Image>();
    if (img) ApplyCardBack(*this, *g, img->sprite);
}

// A blank entry changes nothing. An accepted name is saved as typed, including spaces before or
// after it.
void ButtonManager::GetName() {
    if (!inputName) return;
    const std::string name = inputName->text();
    if (!IsUsableName(name)) return;
    context().prefs().setString("username", name);
    if (GameManager* g = gm()) SetText(g->usNameText, name);
}

void ButtonManager::SetTargetLabels(int target) {
    GameManager* g = gm();
    SetText(endingText, std::to_string(target));
    if (g) {
        SetText(g->endCount, "Bitiş\n" + std::to_string(target));
        SetText(g->endCountText2, "Bitiş\n" + std::to_string(target));
    }
}

// Each tap moves to the next target in endCountList. Once a total has passed the current target,
// the warning slides in and the target stays.
void ButtonManager::EndCountSelect() {
    GameManager* g = gm();
    if (!g) return;
    if (TargetChangeBlocked(g->usPoint, g->opponentPoint, g->endingNumber)) {
        SlidePanel(warningPanel, 0);
        return;
    }
    const auto next = NextTarget(g->endingNumber, endCountList);
    // A current target that is not in the list, such as the 1 set by GodTamam when the list lacks
    // it, has no successor and the tap does nothing.
    if (!next) return;
    g->endingNumber = *next;
    context().prefs().setString("roundEnd", std::to_string(*next));
    SetTargetLabels(*next);
}

// Makes the once-per-game mark set by ShowRewardedButton(false) available again.
void ButtonManager::OnNewGame() {
    rewardedOnce = false;
}

void ButtonManager::NewGame() {
    CloseSettings();
    if (GameManager* g = gm()) g->NewGame();
}

void ButtonManager::SetModeLayout(bool fourSeats) {
    GameManager* g = gm();
    if (!g) return;
    if (g->aiPlayersParent) g->aiPlayersParent->setActive(fourSeats);
    if (g->vsParent) g->vsParent->setActive(!fourSeats);
    if (g->fligran1) g->fligran1->setActive(!fourSeats);
    if (g->fligran2) g->fligran2->setActive(fourSeats);
    if (g->throwedText2 && g->throwedText2->nodePtr() && g->throwedText2->node().parent())
        g->throwedText2->node().parent()->setActive(fourSeats);
}

// Saves the mode and sets the table's two flags: 0 clears both, 1 sets isDortlu, 2 sets isDortlu
// and isEsli. No game is started here; boi_NewGame and ModeChange do that afterwards, so the new
// game sees the new flags.
void ButtonManager::ApplyMode(int index) {
    GameManager* g = gm();
    const char* name = ModeNameOf(index);
    context().prefs().setString("gameMod", name);
    if (g) {
        g->isDortlu = index != 0;
        g->isEsli = index == 2;
    }
    if (index != 0) SetGameModeText(name);
    SetModeLayout(index != 0);
    ShowTeams();
}

// The captions belong to seats 1 to 3 and show in partnership mode alone. Modes 1 and 2 share the
// same four-seat layout, so SetModeLayout cannot tell them apart.
void ButtonManager::ShowTeams() {
    GameManager* g = gm();
    if (!g || !g->aiPlayersParent) return;
    for (int s = 1; s <= 3; ++s) {
        if (Node* team = g->aiPlayersParent->find("TeamCaption" + std::to_string(s)))
            team->setActive(g->isEsli);
    }
}

void ButtonManager::SetGameModeText(const std::string& text) {
    SetText(gameModeText, text);
}

void ButtonManager::boi_NewGame() {
    Node* tapped = context().input().selected();
    if (!tapped) return;
    const int pos = tapped->siblingIndex();
    // The button's place among its siblings is the mode: first 0, second 1, any later one 2. The
    // order in the scene must match.
    ApplyMode(pos == 0 ? 0 : pos == 1 ? 1 : 2);
    NewGame();
}

// Prepares the picker from the saved mode, "İKİLİ" when none is saved. That mode's button is
// ticked and cannot be pressed, and the start button stays hidden until a different mode is
// picked.
void ButtonManager::GameModChange() {
    for (Node* b : gameModList) {
        if (!b) continue;
        if (auto* btn = b->get<Button>()) btn->interactable = true;
        if (Node* tick = b->child(0)) tick->setActive(false);
    }
    firstPickedMod = ModeIndexOf(context().prefs().getString("gameMod", "İKİLİ"));
    pickedMode = firstPickedMod;
    if (firstPickedMod < static_cast<int>(gameModList.size()) && gameModList[firstPickedMod]) {
        Node* b = gameModList[firstPickedMod];
        if (auto* btn = b->get<Button>()) btn->interactable = false;
        if (Node* tick = b->child(0)) tick->setActive(true);
    }
    if (startGameMode) startGameMode->setActive(false);
    SlidePanel(gameModePanel, 0);
    CloseSettings();
}

void ButtonManager::GameModOnClicked() {
    Node* tapped = context().input().selected();
    // Runs through the list without leaving early, because buttons after the tapped one also need
    // their tick and lock reset.
    for (int index = 0; index < 3 && index < static_cast<int>(gameModList.size()); ++index) {
        Node* b = gameModList[index];
        if (!b) continue;
        if (Node* tick = b->child(0)) tick->setActive(false);
        auto* btn = b->get<Button>();
        if (btn) btn->interactable = true;
        if (tapped != b) continue;
        if (Node* tick = b->child(0)) tick->setActive(true);
        if (btn) btn->interactable = false;
        // Going back to the mode in force leaves pickedMode as it was. With 0 in force, tapping 1
        // and then 0 keeps pickedMode at 1, but the start control is hidden again.
        if (index == firstPickedMod) {
            if (startGameMode) startGameMode->setActive(false);
        } else {
            if (startGameMode) startGameMode->setActive(true);
            pickedMode = index;
        }
    }
}

void ButtonManager::ModeChange() {
    ApplyMode(pickedMode);
    if (startGameMode) startGameMode->setActive(false);
    if (GameManager* g = gm()) g->NewGame();
    SlideOutPanel(gameModePanel);
}

void ButtonManager::AppQuit() {
    // A quitApp callback, when set, replaces the engine's own way of quitting.
    if (quitApp) {
        quitApp();
    } else {
        context().input().quit();
    }
}

// ---- switches ----

std::string ButtonManager::Localized(const std::string& key) const {
    return LocalizationManagerOffline::Text(key);
}

// Both mute switches go through this list, so a new sound source must be added here or it will
// ignore them.
std::vector<SoundSource*> ButtonManager::Sources() {
    return {&throw_Audio, &winAudio, &loseAudio, &zintuAudio, &throw_audio2, &giftAudio, &aaaAudio};
}

// Applies the saved switch to the sources and the label. Only "OFF" mutes; a missing value counts
// as sound on.
void ButtonManager::AudioOnOff() {
    const bool off = context().prefs().getString("Audio") == "OFF";
    for (SoundSource* s : Sources()) s->mute = off;
    SetText(audioText, Localized(off ? "KAPALI" : "AÇIK"));
}

void ButtonManager::AudioClick() {
    auto& prefs = context().prefs();
    // Holds the state before the tap, which is why it serves directly as the new mute value: from
    // "ON", the sources are muted and "OFF" is saved.
    const bool on = prefs.getString("Audio") == "ON";
    for (SoundSource* s : Sources()) s->mute = on;
    SetText(audioText, Localized(on ? "KAPALI" : "AÇIK"));
    prefs.setString("Audio", on ? "OFF" : "ON");
}

void ButtonManager::GameHelpOnOff() {
    auto& prefs = context().prefs();
    // Writes the default on first use, so help starts switched on. From then on any value other
    // than "ON" reads as off.
    if (!prefs.hasKey("gameHelp")) prefs.setString("gameHelp", "ON");
    const bool on = prefs.getString("gameHelp") == "ON";
    if (GameManager* g = gm()) g->gameHelp = on;
    SetText(gameHelpText, Localized(on ? "AÇIK" : "KAPALI"));
}

void ButtonManager::GameHelpClick() {
    GameManager* g = gm();
    if (!g) return;
    // The table's flag is the one being flipped, and the preference follows it. Without a table
    // nothing is saved.
    g->gameHelp = !g->gameHelp;
    SetText(gameHelpText, Localized(g->gameHelp ? "AÇIK" : "KAPALI"));
    context().prefs().setString("gameHelp", g->gameHelp ? "ON" : "OFF");
}

void ButtonManager::BlofOnOff() {
    const bool off = context().prefs().getString("Blof") == "OFF";
    SetText(blofText, Localized(off ? "KAPALI" : "AÇIK"));
}

void ButtonManager::BlofClick() {
    auto& prefs = context().prefs();
    if (prefs.getString("Blof") == "ON") {
        SetText(blofText, Localized("KAPALI"));
        prefs.setString("Blof", "OFF");
        // An armed bluff must not survive the rule being switched off.
        if (GameManager* g = gm()) g->DisarmBlof();
    } else {
        SetText(blofText, Localized("AÇIK"));
        prefs.setString("Blof", "ON");
    }
}

// ---- sounds ----

void ButtonManager::PlayWin() {
    winAudio.Play();
}
void ButtonManager::PlayLose() {
    loseAudio.Play();
}
void ButtonManager::PlayZintu() {
    zintuAudio.Play();
}
void ButtonManager::PlayAAA() {
    aaaAudio.Play();
}
void ButtonManager::StopAAA() {
    aaaAudio.Stop();
}
void ButtonManager::PlayGift() {
    giftAudio.Play();
}

// Two sources take turns, so a throw does not replace the clip name held by the source of the
// throw just before it.
void ButtonManager::PlayThrow() {
    const bool first = throwbool;
    throwbool = !throwbool;
    // Must be a reference: the randomly chosen clip is stored in the member itself, not in a copy.
    SoundSource& src = first ? throw_Audio : throw_audio2;
    src.clip = throwAudio[context().random().range(0, 3)];
    src.Play();
}

// ---- other buttons ----

void ButtonManager::ConsentButtonClicked(int tmp) {
    // The number is stored as given, while the event receives just yes or no: 0 is no, anything
    // else is yes.
    context().prefs().setInt("UserConsent", tmp);
    FirebaseManager::SendEventWhenConsentDesided(tmp != 0);
    if (GameManager* g = gm()) SlideOutPanel(g->ConsentPanel);
}

// True means the offer after a wrong move, which is reported as an event. False marks the rewarded
// video as used for this game; the ad manager reads that mark through the callback set in Start,
// and OnNewGame clears it.
void ButtonManager::ShowRewardedButton(bool tmp) {
    if (tmp) {
        FirebaseManager::SendEventWhenWrongMoveRewardedClick();
    } else {
        rewardedOnce = true;
    }
    if (auto* ads = shop::AdManager::instance()) ads->ShowRewardedVideo();
}

void ButtonManager::IconClicked() {
    Node* tapped = context().input().selected();
    if (!tapped) return;
    const int pos = tapped->siblingIndex();
    if (pos < 0 || pos > 2) return;
    const auto& links = context().settings().json();
    std::string url;
    // The lookup throws when a key is missing, the list is too short or the entry is not a string.
    // In each case the tap does nothing.
    try {
        url = links.at("offline").at("store_links").at(pos).get<std::string>();
    } catch (const std::exception&) {
        return;
    }
    if (!services::browser::isOpenableUrl(url)) {
        context().log().warning("store link refused");
        return;
    }
    if (openUrl) openUrl(url);
}

// ---- developer panel ----

void ButtonManager::GodMode() {
    // The gate counts the taps and answers whether the panel opens now; godmodeCount just mirrors
    // its count.
    const bool open = gate_.Tap();
    godmodeCount = gate_.count();
    if (open) SlidePanel(godPanel, 0);
}

// The code is read from the settings at every attempt. A wrong entry leaves the panel open and
// gives no message.
void ButtonManager::GodPanel() {
    const std::string typed = godName ? godName->text() : std::string();
    const std::string code =
        context().settings().getSecret("offline.developer_code", "", context().log());
    if (code.empty()) {
        context().log().warning("offline.developer_code is not set: the developer panel is off");
        return;
    }
    if (!DeveloperCodeMatches(typed, code)) return;
    SlideOutPanel(godPanel);
    SlidePanel(devPanel, 0);
}

// When the scene has a mark, its visibility is the real state and the flag is copied from it after
// the flip. Without a mark the flag is flipped directly. setEnd works in the same way.
void ButtonManager::setTurn() {
    if (!setTurn1Mark) {
        setTurn1 = !setTurn1;
        return;
    }
    setTurn1Mark->setActive(!setTurn1Mark->activeSelf());
    setTurn1 = setTurn1Mark->activeSelf();
}

void ButtonManager::setEnd() {
    if (!setEnd1Mark) {
        setEnd1 = !setEnd1;
        return;
    }
    setEnd1Mark->setActive(!setEnd1Mark->activeSelf());
    setEnd1 = setEnd1Mark->activeSelf();
}

// Applies the ticked options and closes the panel. The target of 1 is not written to the
// preference, unlike a choice made through EndCountSelect, and emptying deckList leaves no cards
// to draw from it.
void ButtonManager::GodTamam() {
    GameManager* g = gm();
    if (g && setEnd1) {
        g->endingNumber = 1;
        SetText(endingText, "Bitiş\n1");
        SetText(g->endCount, "Bitiş\n1");
        SetText(g->endCountText2, "Bitiş\n1");
    }
    if (g && setTurn1) g->deckList.clear();
    SlideOutPanel(devPanel);
}

// ---- games service ----

void ButtonManager::SignedIn() {
    // Gold is matched with the board right after sign-in, which covers whatever was earned while
    // signed out.
    AdjustStoreVaraibles();
    if (loginButton) loginButton->setActive(false);
    if (leaderBoardButton) leaderBoardButton->setActive(true);
    context().prefs().setString("signedIn", "true");
}

// The first successful login sets isAuth, and later taps open the leaderboard instead. After a
// failure the flag stays false, so the next tap tries again.
void ButtonManager::ConnectOrDisconnectOnGooglePlayGames() {
    if (isAuth) {
        OpenLeaderBoardScore();
        return;
    }
    NodeRef self = node().ref();
    games::Games().Authenticate([this, self](bool ok) {
        if (!self) return;
        if (!ok) {
            context().log().info("Login failed");
            return;
        }
        SignedIn();
        isAuth = true;
    });
}

// Asks the service itself whether the player is signed in. If not, the leaderboard opens from the
// login's callback, once SignedIn has updated the buttons.
void ButtonManager::LoginLeaderboardButton() {
    auto& service = games::Games();
    if (service.IsAuthenticated()) {
        service.ShowLeaderboardUI(LEADERBOARDID);
        return;
    }
    NodeRef self = node().ref();
    service.Authenticate([this, self](bool ok) {
        if (!self || !ok) return;
        SignedIn();
        games::Games().ShowLeaderboardUI(LEADERBOARDID);
    });
}

void ButtonManager::OpenLeaderBoardScore() {
    auto& service = games::Games();
    if (service.IsAuthenticated()) service.ShowLeaderboardUI(LEADERBOARDID);
}

// While signed out the score is dropped, not queued. AdjustStoreVaraibles catches up after sign-in
// by comparing the totals.
void ButtonManager::ReportScore(int score) {
    auto& service = games::Games();
    if (!service.IsAuthenticated()) return;
    try {
        service.ReportScore(score, LEADERBOARDID);
    } catch (const std::exception&) {
        // The outcome of a report is not looked at.
    }
}

// Brings the local gold and the player's board score to the higher of the two. With 500 here and
// 800 on the board, the 800 is taken over; with 300 on the board, the 500 is reported; equal
// values cause no action.
void ButtonManager::AdjustStoreVaraibles() {
    auto& service = games::Games();
    if (!service.IsAuthenticated()) return;
    NodeRef self = node().ref();
    try {
        service.LoadOwnScore(LEADERBOARDID, [this, self](std::optional<std::int64_t> score) {
            if (!self) return;
            GameManager* g = gm();
            if (!g) return;
            // No row yet: the gold earned before this sign-in was never reported, so the
            // player's own score goes on the board now.
            if (!score) {
                ReportScore(g->usGold);
                return;
            }
            // Widened to 64 bits because the board's score may exceed an int; the comparison
            // happens before ClampGold turns it into the table's value.
            const std::int64_t b = g->usGold;
            if (*score > b) {
                g->usGold = ClampGold(*score);
                // Seat 0 keeps its own copy of the player's gold, which has to change together
                // with usGold before the labels are drawn.
                g->playersGold[0] = g->usGold;
                StoreGold(g->usGold, TablePassword(*g));
                ShowGold(*g, goldLabels);
            } else if (*score < b) {
                ReportScore(g->usGold);
            }
        });
    } catch (const std::exception&) {
    }
}

void ButtonManager::FillLeaderboardView(const std::string& leaderboardId) {
    if (!leaderboardRows) return;
    // Rows from the previous opening are removed first, otherwise the new ones would be added on
    // top of them.
    for (const auto& c : leaderboardRows->children()) Destroy(c.get());
    auto* local = games::LocalGames();
    if (!local) return;
    const auto rows = local->Rows(leaderboardId);
    float y = 0;
    for (const auto& r : rows) {
        // Stopping here instead of skipping relies on the rows arriving in rank order.
        if (r.rank > 10) break;
        Node* row = leaderboardRows->addChild("Row" + std::to_string(r.rank));
        // Anchored to the top edge and stretched over the full width, so each row is placed purely
        // by its distance from the top.
        row->setAnchors({0, 1}, {1, 1});
        row->setPivot({0.5f, 1});
        row->setSizeDelta({0, 70});
        row->setAnchoredPosition({0, -y});
        row->add<Image>().setColor(r.rank % 2 ? Color::rgba8(255, 255, 255, 30)
                                              : Color::rgba8(255, 255, 255, 12));
        // x0 and x1 are fractions of the row's width. The three columns take 0 to 0.15, 0.15 to
        // 0.65 and 0.65 to 1, and each text is 20 units narrower than its column to keep
        // neighbours apart.
        auto addText = [&](const char* name, const std::string& s, float x0, float x1,
                           TextAnchor a) {
            Node* t = row->addChild(name);
            t->setAnchors({x0, 0}, {x1, 1});
            t->setSizeDelta({-20, 0});
            auto& text = t->add<Text>();
            text.text = s;
            text.fontSize = 30;
            text.alignment = a;
            text.setColor(Color::white());
        };
        addText("Rank", std::to_string(r.rank), 0, 0.15f, TextAnchor::MiddleCenter);
        addText("Name", r.playerName, 0.15f, 0.65f, TextAnchor::MiddleLeft);
        addText("Score",
                formatNumber(static_cast<double>(r.score), "n0", Venkor::Localization::Language()),
                0.65f, 1, TextAnchor::MiddleRight);
        // A row is 70 high, so a step of 76 leaves a gap of 6: the first three rows sit at 0, -76
        // and -152.
        y += 76;
    }
}

// ---- gold presentation ----

void ButtonManager::OnGoldSettled() {
    GameManager* g = gm();
    if (!g) return;
    ShowGameEndGold(*g, goldLabels);
    ReportScore(g->usGold);
}

// Pays a pending video bonus after 0.2 s and then plays the gift. The picture moves for 3 s,
// giftHolderFade takes another 2 s and giftHolderFinished hides the holder, about 5.2 s after this
// call.
void ButtonManager::LateForGold() {
    invoke("LateForGold", 0.2, [this] {
        GameManager* g = gm();
        if (!g) return;
        // The payment comes before any animation, so a scene without a gift holder loses the show
        // but not the gold.
        const int bonus = PayPendingBonus(*g, goldLabels);
        if (bonus == 0) return;  // no video bonus pending: nothing to pay
        PlayGift();
        if (Node* holder = g->giftHolder) {
            holder->setActive(true);
            Node* image = holder->child(0);
            Node* label = image ? image->child(0) : nullptr;
            if (label) SetText(label->get<Text>(), "+" + std::to_string(bonus));
            if (image) {
                if (auto* img = image->get<Image>()) tween::fade(img, 1, 2);
                if (label && label->get<Text>()) tween::fade(label->get<Text>(), 1, 2);
                // The fade-in lasts 2 s and this move 3 s, so the amount is fully visible for a
                // second before the fade-out starts.
                tween::moveLocalY(image, -60, 3).onComplete([this] { giftHolderFade(); });
            }
        }
        // The offer is withdrawn after one payment.
        if (g->rewardedVideoButton && g->rewardedVideoButton->node().parent())
            g->rewardedVideoButton->node().parent()->setActive(false);
        if (g->otherGames) g->otherGames->setActive(true);
        // SlidePanel uses this flag to announce a loaded video at the end popup, so it is dropped
        // together with the offer.
        if (auto* ads = shop::AdManager::instance()) ads->isRewardedLoaded = false;
    });
}

void ButtonManager::giftHolderFade() {
    GameManager* g = gm();
    Node* image = g && g->giftHolder ? g->giftHolder->child(0) : nullptr;
    if (!image) return;
    Node* label = image->child(0);
    if (auto* img = image->get<Image>()) {
        // The picture's fade leads on to the clean-up; the label fades beside it over the same 2 s
        // and needs no callback.
        tween::fade(img, 0, 2).onComplete([this] { giftHolderFinished(); });
    }
    if (label && label->get<Text>()) tween::fade(label->get<Text>(), 0, 2);
}

void ButtonManager::giftHolderFinished() {
    GameManager* g = gm();
    if (!g || !g->giftHolder) return;
    // Undoes the move to y -60, so the next gift starts from the same place.
    if (Node* image = g->giftHolder->child(0)) image->setLocalPosition({0, 0, 0});
    g->giftHolder->setActive(false);
}

// ---- menu rules without presentation ----

BackKeyPlan PlanBackKey(const BackKeyView& v) {
    BackKeyPlan plan;
    if (v.overlayShown) return plan;
    if (v.devShown || v.godShown || v.infoShown) {
        plan.action = v.devShown   ? BackAction::SlideOutDev
                      : v.godShown ? BackAction::SlideOutGod
                                   : BackAction::SlideOutInfo;
        return plan;
    }
    plan.openQuit = !v.quitShown && !v.popUpEndingShown && !v.turnEndShown;
    // The first match wins, so the order is the priority when several panels are shown. With the
    // question already open and nothing else shown, the action stays None and the key has no
    // effect.
    if (v.rootShown) {
        plan.action = BackAction::SlideOutRoot;
    } else if (v.popUpEndingShown) {
        plan.action = BackAction::NewGame;
    } else if (v.cardSelectShown) {
        plan.action = BackAction::SlideOutCardSelect;
    } else if (v.profileSelectShown) {
        plan.action = BackAction::SlideOutProfileSelect;
    } else if (v.warningShown) {
        plan.action = BackAction::SlideOutWarning;
    } else if (v.settingsShown) {
        plan.action = BackAction::CloseSettings;
    } else if (v.gameModeShown) {
        plan.action = BackAction::SlideOutGameMode;
    } else if (v.wrongMoveShown && v.backButtonRewardedFailed) {
        plan.action = BackAction::RefuseMissedCapture;
    }
    return plan;
}

// Steps through the list and wraps at its end: with {5, 10, 15}, 10 gives 15, 15 gives 5, and 7
// gives nothing, as does an empty list. Values must not repeat, since the search stops at the
// first match: in {5, 10, 5, 20} the 20 would never come up.
std::optional<int> NextTarget(int current, const std::vector<int>& endCountList) {
    auto it = std::find(endCountList.begin(), endCountList.end(), current);
    if (it == endCountList.end()) return std::nullopt;
    ++it;
    if (it == endCountList.end()) it = endCountList.begin();
    return *it;
}

bool TargetChangeBlocked(int usPoint, int opponentPoint, int endingNumber) {
    // Reaching the target exactly does not block a change: with a target of 100, a total of 100
    // still allows it and 101 does not.
    return opponentPoint > endingNumber || usPoint > endingNumber;
}

bool IsUsableName(const std::string& name) {
    // Empty text and text made of spaces are refused. Other characters count as content, even a
    // tab.
    return name.find_first_not_of(' ') != std::string::npos;
}

// These spellings are what the "gameMod" preference holds, so they must stay equal to those in
// ModeNameOf. A name that is not recognised falls through to mode 2.
int ModeIndexOf(const std::string& gameMod) {
    if (gameMod == "İKİLİ") return 0;
    if (gameMod == "DÖRTLÜ") return 1;
    return 2;
}

// The inverse of ModeIndexOf for 0 to 2; any other index gets the name of mode 2.
const char* ModeNameOf(int index) {
    switch (index) {
        case 0:
            return "İKİLİ";
        case 1:
            return "DÖRTLÜ";
        default:
            return "EŞLİ";
    }
}

}  // namespace zintu::offline
