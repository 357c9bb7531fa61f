/*
 * Builds the online part of the game as one tree: sign-in, lobby, table, waiting overlay, and the
 * panels that slide over them. A local Builder makes the frames and remembers which text shows
 * which numbered label and which modal bodies must be parked. Account, lobby, match, shop and
 * social code add their own widgets through functions that call back into that Builder. Once
 * everything is in place the modals are parked, the screens' fading parts collected, and the
 * labels handed to the localisation in number order.
 */
#include "app/OnlineScene.h"

#include <map>
#include <string>

#include "account/AccountDataScript.h"
#include "account/AccountOnlineInstall.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "app/App.h"
#include "app/OnlineWiring.h"
#include "lobby/LobbyScreen.h"
#include "lobby/RoomCreator.h"
#include "match/OnlineTableView.h"
#include "match/TableLeave.h"
#include "offline/AllCardsHolder.h"
#include "platform/engine/Widgets.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/Labels.h"
#include "shared/Localization.h"
#include "shared/NotificationPanel.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"
#include "shared/SoundPlayer.h"
#include "shop/InfoPanels.h"
#include "shop/ShopScene.h"
#include "social/BoardsScene.h"
#include "social/FriendsAndLeaderBoard.h"

namespace zintu::app {

using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;
using engine::Button;
using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;
using engine::Vec3;
namespace L = labels::online;

namespace {

using build::kGold;
using build::kInk;
const Color kDark = Color::rgba8(40, 36, 52);  // on light tiles

// Size of the text list handed to the localisation. A label with an index of 148 or more would be
// built and remembered, but never reach that list.
constexpr int kLabelCount = 148;

// A second text showing a label: follows the text the language writes into the first one.
class LabelMirror : public engine::Component {
  public:
    // The text to copy. The reference is tested before each use, so the mirror simply stops
    // copying when the source is gone.
    WidgetRef<Text> source;
    // Runs after the frame's ordinary updates, so a text changed there is copied in the same
    // frame. The comparison avoids assigning the string, and whatever work that causes, when
    // nothing changed.
    void LateUpdate() override {
        auto* mine = nodePtr() ? node().get<Text>() : nullptr;
        if (mine && source && mine->text != source->text) mine->text = source->text;
    }
};

// Builds the tree and remembers which label each scene text shows.
struct Builder {
    Node& root;
    UIManagerIhaleliIhalesizEsli& ui;
    // Label number to the first text built for it. That text is the one the language writes; later
    // texts with the same number are not entered here but mirror it.
    std::map<int, Text*> labels;
    // Filled by modal() and read once by parkModals(). The components belong to the scene; these
    // are plain pointers for use during the build.
    std::vector<PanelAnimator*> modals;
    account::LoginManager* login = nullptr;

    // Every modal body to its resting place below the screen.
    void parkModals() {
        // Call this only after the last modal has been filled, including those made by the lobby,
        // match, shop and social builders. A modal created afterwards would be missed and stay at
        // its open place.
        for (PanelAnimator* a : modals)
            if (Node* body = a->child.get()) body->setLocalPosition(a->firstPos);
    }

    // Use this for every text that shows a numbered label, not a plain text, or the language will
    // not reach it. The table asks for number 80 twice, for its round caption and for the round
    // panel's title, so the title at least becomes a mirror.
    Text* label(Node* parent, const std::string& name, int index, Vec2 pos, Vec2 size, int fontSize,
                Color colour = kInk, TextAnchor align = TextAnchor::MiddleCenter) {
        Text* t = build::bestFit(build::text(parent, name, "", pos, size, fontSize, align, colour));
        if (auto it = labels.find(index); it != labels.end()) {
            t->node().add<LabelMirror>().source = it->second;
        } else {
            labels[index] = t;
        }
        return t;
    }
    Button* button(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
                   Vec2 size, std::function<void()> onClick) {
        return build::button(parent, name, sprite, pos, size, std::move(onClick));
    }
    // The text must remain the button's first child: buildSettings fetches it with child(0). Its
    // box is made 20 narrower and 10 lower than the button before it is stretched to it.
    Button* labelButton(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
                        Vec2 size, int index, int fontSize, std::function<void()> onClick) {
        Button* b = button(parent, name, sprite, pos, size, std::move(onClick));
        Text* t = label(&b->node(), "Text", index, pos, {size.x - 20, size.y - 10}, fontSize);
        t->node().stretchToParent();
        return b;
    }
    // A full-screen frame: shown and hidden by the screen switcher.
    Node* screen(const std::string& name) {
        Node* n = root.addChild(name);
        n->stretchToParent();
        // Screens start hidden and can be filled in that state. The sign-in screen is the one
        // switched on again during the build.
        n->setActive(false);
        return n;
    }
    // A modal panel: its own image is the backdrop, its first child the body that slides.
    Node* modal(const std::string& name, Vec2 bodySize, float bodyY = 667) {
        // Adds the panel to the list for parkModals and returns it hidden. The caller fills the
        // body, which it gets through bodyOf, and adds a close button if the panel should have
        // one.
        Node* p = root.addChild(name);
        p->stretchToParent();
        auto& dim = p->add<Image>();
        dim.sprite = "white";
        // Starts fully transparent, so activating the panel alone does not darken the screen
        // behind it.
        dim.setColor(Color(0, 0, 0, 0));
        Node* body = p->addChild("Body");
        body->stretchToParent();
        Image* frame = build::image(body, "Frame", "panel", {375, bodyY}, bodySize, Color::white(),
                                    build::Slicing::ByName);
        // Makes the frame take clicks itself, so that pressing an empty spot on the panel does not
        // reach what lies under it.
        frame->raycastTarget = true;
        auto& anim = p->add<PanelAnimator>();
        anim.child = body;
        anim.referancePos = {0, 0, 0};
        // One full screen height of 1334 below the open place at zero. The body enters from there
        // and is sent back to the same spot.
        anim.firstPos = {0, -1334, 0};
        anim.sendDownPosition = {0, -1334, 0};
        anim.panelAnimationTime = 0.5f;
        // The body stays at its open place while its content is laid out; hide() parks it.
        modals.push_back(&anim);
        p->setActive(false);
        return p;
    }
    // Relies on modal() adding the body before anything else.
    Node* bodyOf(Node* panel) { return panel->child(0); }
    Button* closeButton(Node* panel, Vec2 pos) {
        Node* p = panel;
        // The handler keeps a reference that can be tested instead of a bare pointer, so a press
        // after the panel is gone does nothing.
        engine::NodeRef ref = p;
        return button(bodyOf(panel), "CloseButton", "closeButton", pos, {70, 70}, [ref] {
            if (Node* n = ref.get())
                if (auto* a = n->get<PanelAnimator>()) a->SendItDown();
        });
    }
};

// The screen's fading parts: every image and text under it at full alpha (backdrops, which
// keep their own alpha, are faded by their owners).
FadeInFadeOutPanelProperties screenEntry(const std::string& name, Node* screenRoot) {
    // Takes a snapshot: images and texts added under the screen later are not in the entry and
    // will not fade with it. That is why the entries are made at the very end of the build.
    FadeInFadeOutPanelProperties p;
    p.panelName = name;
    p.belongsPanel = screenRoot;
    // Without a root the entry carries just its name and empty lists.
    if (!screenRoot) return p;
    screenRoot->visit([&](Node& n) {
        for (Image* i : n.getAll<Image>())
            if (i->alpha() >= 1) p.imageChilds.emplace_back(i);
        for (Text* t : n.getAll<Text>())
            if (t->alpha() >= 1) p.textChilds.emplace_back(t);
        return true;
    });
    return p;
}

// Needs b.login to be set, since the buttons, the status text and the update panels are stored in
// that component. The shell's fields receive the bars, the profile section and the notice for
// banned accounts.
void buildSignIn(Builder& b, Node* s) {
    auto& ui = b.ui;
    // The bar exists in two heights, and the taller one starts hidden. Centred at 1270 with 128
    // and at 1240 with 188, both end at the top edge, 1334, so a new height needs a new centre
    // too.
    ui.topBarLoginScreenDefault = &build::image(s, "TopBar", "panelLight", {375, 1270}, {750, 128},
                                                Color::rgba8(64, 40, 90), build::Slicing::ByName)
                                       ->node();
    ui.topBarLoginScreenIphoneXRatio =
        &build::image(s, "TopBarTall", "panelLight", {375, 1240}, {750, 188},
                      Color::rgba8(64, 40, 90), build::Slicing::ByName)
             ->node();
    ui.topBarLoginScreenIphoneXRatio->setActive(false);
    build::bestFit(build::text(s, "Title", "ZİNTU", {375, 980}, {520, 150}, 96,
                               TextAnchor::MiddleCenter, kGold))
        ->fontStyle = engine::FontStyle::Bold;
    build::image(s, "Mark", "venkorMark", {375, 800}, {180, 180}, Color::white(),
                 build::Slicing::ByName);
    Node* profile = build::place(s, "ProfileSection", {375, 470}, {600, 420});
    ui.profileSection = profile;
    // Wraps a LoginManager method as a click handler. The manager is looked up at the moment of
    // the press, so nothing happens if there is none by then.
    auto login = [](void (account::LoginManager::*step)()) {
        return [step] {
            if (auto* m = account::LoginManager::instance()) (m->*step)();
        };
    };
    auto& lm = *b.login;
    lm.facebookLogBtnLobby =
        b.labelButton(profile, "SocialButton", "button_blue", {375, 600}, {520, 96},
                      L::kConnectWith, 30, login(&account::LoginManager::onFacebookLoginClicked));
    lm.guestLogBtnLobby =
        b.labelButton(profile, "GuestButton", "button_green", {375, 490}, {520, 96}, L::kGuestLogin,
                      30, login(&account::LoginManager::onGuestLoginClicked));
    lm.appleLogBtnLobby =
        b.labelButton(profile, "AppleButton", "button_gray", {375, 380}, {520, 96}, L::kAppleLogin,
                      30, login(&account::LoginManager::SignInWithAppleButtonPressed));
    b.label(s, "Terms", L::kTermsNotice, {375, 250}, {660, 60}, 22);
    b.labelButton(s, "PrivacyButton", "button_gray", {375, 185}, {360, 60}, L::kPrivacyPolicy, 22,
                  [&ui] { ui.OpenPrivacyPolicy(); });
    // Below the shared spinner (HandGlassLeaderboard), where the buttons were.
    lm.LabelStatus = build::bestFit(
        build::text(s, "Status", " ", {375, 560}, {660, 50}, 28, TextAnchor::MiddleCenter, kInk));
    Node* busy = build::place(s, "OnLoginPanel", {375, 560}, {600, 200});
    busy->setActive(false);
    lm.onLoginPanel = busy;
    // Builds the two version notices from one body. With canResume there are two buttons, at x 235
    // and 515; without it the update button stands alone at 375 and nothing in the panel closes
    // it.
    auto update = [&](const std::string& name, int title, bool canResume) {
        Node* p = build::place(s, name, {375, 667}, {620, 360});
        build::image(p, "Frame", "panel", {375, 667}, {620, 360}, Color::white(),
                     build::Slicing::ByName);
        b.label(p, "Text", title, {375, 720}, {560, 160}, 30, kInk);
        b.labelButton(p, "UpdateNow", "button_green", {canResume ? 235.f : 375.f, 560}, {240, 80},
                      L::kUpdate, 26, login(&account::LoginManager::UpdateNow));
        // Capturing the bare pointer works because the button is a descendant of p and cannot be
        // pressed once p is gone.
        if (canResume)
            b.labelButton(p, "UpdateLater", "button_gray", {515, 560}, {240, 80}, L::kLater, 26,
                          [p] { p->setActive(false); });
        p->setActive(false);
        return p;
    };
    lm.updateGameVersionPanel_canResume = update("UpdateCanResume", L::kNewVersion, true);
    lm.updateGameVersionPanel_cannotResume = update("UpdateRequired", L::kUpdateRequired, false);
    Node* banned = build::place(s, "BannedPanel", {375, 667}, {620, 200});
    build::image(banned, "Frame", "panel", {375, 667}, {620, 200}, Color::white(),
                 build::Slicing::ByName);
    b.label(banned, "Text", L::kAccountBanned, {375, 667}, {560, 120}, 30, kInk);
    banned->setActive(false);
    ui.youHaveBeenBannedPanel = banned;
    ui.botBarLoginScreenDefault = &build::image(s, "BottomBar", "panelLight", {375, 50}, {750, 100},
                                                Color::rgba8(64, 40, 90), build::Slicing::ByName)
                                       ->node();
    // Like the top bar, the lower one comes in two heights that meet the same screen edge: 100
    // centred at 50 and 140 centred at 70 both start at y 0.
    ui.botBarLoginScreenIphoneXRatio =
        &build::image(s, "BottomBarTall", "panelLight", {375, 70}, {750, 140},
                      Color::rgba8(64, 40, 90), build::Slicing::ByName)
             ->node();
    ui.botBarLoginScreenIphoneXRatio->setActive(false);
}

// Lays out the frame around a match: bars, two seats, chat button and result panels. The match
// adds its own widgets to the same node at the end.
void buildTable(Builder& b, Node* s) {
    auto& ui = b.ui;
    Image* bg = build::image(s, "TableBackground", "tableBackground", {375, 667}, {750, 1334},
                             Color::white(), build::Slicing::ByName);
    bg->node().stretchToParent();
    bg->raycastTarget = false;
    Node* top = build::image(s, "TopBarInGame", "panelLight", {375, 1284}, {750, 100},
                             Color::rgba8(64, 40, 90), build::Slicing::ByName)
                    ->nodePtr();
    ui.topBarInGame = top;
    Node* topTall = build::image(s, "TopBarInGameTall", "panelLight", {375, 1250}, {750, 168},
                                 Color::rgba8(64, 40, 90), build::Slicing::ByName)
                        ->nodePtr();
    topTall->setActive(false);
    ui.topBarInGameIphoneXRatio = topTall;
    // The table's leave button.
    ui.topBarBtn = b.button(s, "TopBarButton", "backButton", {50, 1284}, {70, 70}, [&ui] {
                        if (ui.neighbours.onBackToLobbyButtonClick)
                            ui.neighbours.onBackToLobbyButtonClick();
                    })->nodePtr();
    ui.topBarBtnIphoneX =
        b.button(s, "TopBarButtonTall", "backButton", {50, 1240}, {70, 70}, nullptr)->nodePtr();
    ui.topBarBtnIphoneX->setActive(false);
    // Round, total and game type are each made twice, once under the normal bar and once under the
    // tall one, so each set is shown and hidden with its bar. Code that changes one set should
    // keep the other in mind.
    ui.currentRoundText = build::bestFit(build::text(top, "RoundText", "", {260, 1284}, {200, 40},
                                                     24, TextAnchor::MiddleCenter, kInk));
    ui.totalGameRoundText = build::bestFit(build::text(top, "TotalText", "", {470, 1284}, {200, 40},
                                                       24, TextAnchor::MiddleCenter, kInk));
    ui.gameTypeText = build::bestFit(build::text(top, "GameType", "", {650, 1284}, {160, 40}, 22,
                                                 TextAnchor::MiddleCenter, kInk));
    ui.currentRoundTextIphoneX = build::bestFit(build::text(
        topTall, "RoundText", "", {260, 1230}, {200, 40}, 24, TextAnchor::MiddleCenter, kInk));
    ui.totalGameRoundTextIphoneX = build::bestFit(build::text(
        topTall, "TotalText", "", {470, 1230}, {200, 40}, 24, TextAnchor::MiddleCenter, kInk));
    ui.gameTypeTextIphoneX = build::bestFit(build::text(
        topTall, "GameType", "", {650, 1230}, {160, 40}, 22, TextAnchor::MiddleCenter, kInk));
    b.label(top, "RoundLabel", 80, {170, 1284}, {120, 40}, 22, kGold);
    b.label(top, "TotalLabel", 81, {380, 1284}, {120, 40}, 22, kGold);
    // Seats: 0 the player at the bottom, 1 the opponent at the top.
    const Vec2 pics[2] = {{90, 330}, {90, 1130}};
    // Seat 0 is built first, so its gold text is appended before seat 1's and the order in
    // GoldLabels follows the seats. For the picture at x 90 the coin is centred at 155 and the
    // amount starts at 175.
    for (int seat = 0; seat < 2; ++seat) {
        Image* pic = build::image(s, "Seat" + std::to_string(seat), "defaultPlayerIcon", pics[seat],
                                  {110, 110}, Color::white(), build::Slicing::ByName);
        build::bestFit(build::text(&pic->node(), "Name", "",
                                   {pics[seat].x + 150, pics[seat].y + 25}, {200, 40}, 26,
                                   TextAnchor::MiddleLeft, kInk));
        build::image(&pic->node(), "CoinIcon", "coin", {pics[seat].x + 65, pics[seat].y - 25},
                     {32, 32}, Color::white(), build::Slicing::ByName);
        ui.GoldLabels.emplace_back(build::bestFit(
            build::text(&pic->node(), "Gold", "", {pics[seat].x + 160, pics[seat].y - 25},
                        {150, 36}, 24, TextAnchor::MiddleLeft, kGold)));
    }
    // An empty node whose position alone carries information: the height for the names when the
    // tall bar is in use.
    ui.IphoneXPlayerNameLabelYPosition = build::place(s, "TallNameRow", {375, 1090}, {10, 10});
    ui.sendGiftTransform =
        b.button(s, "SendGiftButton", "giftIcon", {680, 1130}, {80, 80}, nullptr)->nodePtr();
    // The quick chat of the match; the settings' chat switch makes it usable or not.
    ui.chatBtn =
        b.labelButton(s, "ChatButton", "button_green", {580, 1130}, {110, 70}, L::kChat, 20, [&ui] {
            if (ui.neighbours.OpenCloseChatPanel) ui.neighbours.OpenCloseChatPanel();
        });
    // Table panels, hidden until the match shows them.
    auto tablePanel = [&](const std::string& name, int title) {
        // Unlike modal(), this gives the panel no animator and a backdrop that is already dark.
        // Such panels appear in place, are not parked, and belong to the table screen, so they
        // vanish with it.
        Node* p = s->addChild(name);
        p->stretchToParent();
        auto& dim = p->add<Image>();
        dim.sprite = "white";
        dim.setColor(Color(0, 0, 0, 0.6f));
        build::image(p, "Frame", "panel", {375, 667}, {640, 760}, Color::white(),
                     build::Slicing::ByName);
        b.label(p, "Title", title, {375, 990}, {560, 70}, 40, kInk);
        p->setActive(false);
        return p;
    };
    ui.handFinishPanel = tablePanel("HandFinishPanel", 87);
    ui.gameFinishPanel = tablePanel("GameFinishPanel", 88);
    ui.popUpEnding = tablePanel("PopUpEnding", 89);
    // Uses the same number as the round caption in the bar, so it shows the same word through a
    // mirror.
    ui.popUpRound = tablePanel("PopUpRound", 80);
    Node* waiting = build::place(s, "OtherPlayersWaitingPanel", {375, 667}, {600, 120});
    build::image(waiting, "Frame", "panel", {375, 667}, {600, 120}, Color::white(),
                 build::Slicing::ByName);
    b.label(waiting, "Text", L::kSearchingOpponent, {375, 667}, {560, 80}, 30, kInk);
    waiting->setActive(false);
    ui.otherPlayersWaitingPanel = waiting;
    // Called last, when the bars, seats and panels are already children of the screen.
    match::buildTableWidgets(s);
}

// Built by hand rather than with modal(), because this panel opens by scaling. Frame, buttons and
// texts are also entered in the shell's settings lists as they are made, so a new row or button
// has to be added there too.
Node* buildSettings(Builder& b, LocalizationManager& loc) {
    auto& ui = b.ui;
    Node* p = b.root.addChild("SettingsPanel");
    p->stretchToParent();
    Node* body = p->addChild("Body");
    body->stretchToParent();
    // Lies inside the body and is left out of settingsPanelImages, so whatever treats that list
    // leaves the backdrop alone.
    Image* dim = build::image(body, "Backdrop", "white", {375, 667}, {750, 1334},
                              Color(0, 0, 0, 0.75f), build::Slicing::ByName);
    dim->node().stretchToParent();
    Image* frame = build::image(body, "Frame", "panel", {375, 720}, {660, 900}, Color::white(),
                                build::Slicing::ByName);
    ui.settingsPanelImages.emplace_back(frame);
    auto title = b.label(body, "Title", L::kSettings, {375, 1130}, {500, 70}, 42, kInk);
    ui.settingsPanelTexts.emplace_back(title);
    // Makes one line of caption and switch and returns the text on the switch, which starts empty
    // and is kept in a field of the shell so the current state can be written into it. The caption
    // is translated as a label; the state text is not one.
    auto row = [&](const std::string& name, int labelIndex, float y, auto flip) {
        Text* caption = b.label(body, name + "Label", labelIndex, {245, y}, {290, 60}, 26, kInk,
                                TextAnchor::MiddleLeft);
        caption->wrap = false;  // a long word shrinks instead of breaking
        Button* btn = b.button(body, name + "Button", "button_blue", {520, y}, {250, 72}, flip);
        Text* state = build::bestFit(build::text(&btn->node(), "Text", "", {520, y}, {230, 60}, 26,
                                                 TextAnchor::MiddleCenter, kInk));
        state->node().stretchToParent();
        ui.settingsPanelTexts.emplace_back(caption);
        ui.settingsPanelTexts.emplace_back(state);
        ui.settingsPanelImages.emplace_back(btn->node().get<Image>());
        return state;
    };
    ui.settingsPanelSoundText = row("Sound", L::kSound, 1010, [&ui] { ui.ChangeSoundState(); });
    ui.settingsPanelChatText = row("Chat", L::kChat, 915, [&ui] { ui.ChangeChatState(); });
    ui.settingsPanelCardClickOptionText =
        row("CardClick", L::kCardPlay, 820, [&ui] { ui.ChangeCardClickState(); });
    ui.settingsPanelNotificationsOptionText =
        row("Notifications", L::kNotifications, 725, [&ui] { ui.ChangeNotificationsState(); });
    Text* langCaption = b.label(body, "LanguageLabel", L::kLanguage, {230, 630}, {260, 60}, 28,
                                kInk, TextAnchor::MiddleLeft);
    ui.settingsPanelTexts.emplace_back(langCaption);
    Button* flag = b.button(body, "LanguageButton", "flag_tr", {520, 630}, {110, 74},
                            [&ui] { ui.OpenLanguageSelectionPanel(); });
    // The localisation gets this image so that it can show the chosen language; the Turkish flag
    // is merely what it starts with. The same image is also listed with the panel's other
    // pictures.
    loc.settingsPanelLanguageImg = flag->node().get<Image>();
    ui.settingsPanelImages.emplace_back(flag->node().get<Image>());
    Button* social =
        b.button(body, "FacebookButton", "button_blue", {375, 520}, {520, 84}, nullptr);
    Text* socialText = build::bestFit(build::text(&social->node(), "Text", "", {375, 520},
                                                  {480, 70}, 28, TextAnchor::MiddleCenter, kInk));
    socialText->node().stretchToParent();
    ui.facebookText = socialText;
    ui.facebookBtnInSettings = social;
    ui.facebookBtnInSettingsParent = social;
    ui.settingsPanelTexts.emplace_back(socialText);
    ui.settingsPanelImages.emplace_back(social->node().get<Image>());
    Button* privacy = b.labelButton(body, "PrivacyButton", "button_gray", {240, 415}, {250, 76},
                                    L::kPrivacy, 26, [&ui] { ui.OpenPrivacyPolicy(); });
    Button* share = b.labelButton(body, "ShareButton", "button_green", {510, 415}, {250, 76},
                                  L::kShare, 26, [&ui] { ui.ShareOnTwitter(); });
    // These two buttons come from labelButton, whose text is the first child, so child(0) is valid
    // here. A button without a text would have none to return.
    for (Button* x : {privacy, share}) {
        ui.settingsPanelImages.emplace_back(x->node().get<Image>());
        ui.settingsPanelTexts.emplace_back(x->node().child(0)->get<Text>());
    }
    Button* close = b.button(body, "CloseButton", "closeButton", {660, 1150}, {70, 70},
                             [&ui] { ui.OpenCloseSettingsPanel(); });
    ui.settingsPanelImages.emplace_back(close->node().get<Image>());
    // Hidden twice over, by zero width and height and by being inactive, so opening it needs both
    // undone. The depth scale stays at 1.
    p->setLocalScale({0, 0, 1});
    p->setActive(false);
    ui.settingsPanel = p;
    return p;
}

// The position of a flag in the arrays is the number passed to SelectLanguage. The flag names,
// languageSprites and the ticks in languageImages must therefore keep one common order.
Node* buildLanguagePanel(Builder& b, LocalizationManager& loc) {
    Node* p = b.modal("LanguageSelectionPanel", {560, 560});
    Node* body = b.bodyOf(p);
    b.label(body, "Title", L::kLanguage, {375, 880}, {400, 60}, 38, kInk);
    const char* flags[] = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    loc.languageSprites = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    engine::NodeRef panel = p;
    for (int i = 0; i < 4; ++i) {
        // Two columns and two rows: flags 0 and 1 at (250, 760) and (500, 760), flags 2 and 3 at
        // (250, 590) and (500, 590).
        const Vec2 at{250.f + 250.f * (i % 2), 760.f - 170.f * (i / 2)};
        b.button(body, std::string("Flag_") + flags[i], flags[i], at, {170, 114}, [i, panel] {
            // The language is chosen first and the panel sent down after it. Each step checks that
            // its target still exists, so one can be skipped without the other.
            if (auto* m = LocalizationManager::instance()) m->SelectLanguage(i);
            if (Node* n = panel.get())
                if (auto* a = n->get<PanelAnimator>()) a->SendItDown();
        });
        Image* tick =
            build::image(body, std::string("Mark_") + flags[i], "tick", {at.x + 70, at.y - 45},
                         {44, 44}, Color::white(), build::Slicing::ByName);
        // All ticks start hidden; none is set here to match the current language.
        tick->node().setActive(false);
        loc.languageImages.emplace_back(tick);
    }
    b.closeButton(p, {620, 920});
    return p;
}

// Scene labels for the shop's builders.
shop::LabelMaker labelMaker(Builder& b) {
    // The returned function holds the Builder by reference, so it may be called only while
    // buildOnlineScene is still running.
    return [&b](Node* parent, const std::string& name, int index, Vec2 pos, Vec2 size,
                int fontSize) { return b.label(parent, name, index, pos, size, fontSize); };
}

Node* buildStore(Builder& b) {
    Node* p = b.modal("InAppPurchasePanel", {700, 1160});
    // The shop fills the body through the label maker, so its texts get numbers and mirrors like
    // those made here.
    shop::BuildStorePanel(p, b.bodyOf(p), labelMaker(b));
    b.closeButton(p, {680, 1200});
    return p;
}

Node* buildWheel(Builder& b) {
    Node* p = b.modal("WheelOfFortunePanel", {680, 1000});
    shop::BuildWheelPanel(p, b.bodyOf(p), labelMaker(b));
    return p;
}

Node* buildChat(Builder& b) {
    Node* p = b.root.addChild("ChatPanel");
    p->stretchToParent();
    Image* frame = build::image(p, "Frame", "panel", {375, 480}, {700, 620}, Color::white(),
                                build::Slicing::ByName);
    frame->raycastTarget = true;
    b.label(p, "Title", L::kQuickChatTitle, {375, 750}, {500, 60}, 36, kInk);
    // Tabs use labels 25 to 28 at x 135, 295, 455 and 615; at 150 wide they leave 10 between them.
    for (int t = 0; t < 4; ++t)
        b.labelButton(p, "Tab" + std::to_string(t), "tabActive", {135.f + 160.f * t, 680},
                      {150, 60}, 25 + t, 20, nullptr);
    // Sentences use labels 15 to 18, from y 590 down to 320 in steps of 90. The number is computed
    // from the loop index, so the four labels must stay consecutive.
    for (int i = 0; i < 4; ++i)
        b.labelButton(p, "Sentence" + std::to_string(i), "button_blue", {375, 590.f - 90.f * i},
                      {600, 76}, 15 + i, 26, nullptr);
    p->setActive(false);
    return p;
}

}  // namespace

// The order is part of the design: services, then the shell and login, then the screens and
// panels, then the installers that join them. Parking, fading lists, labels and hooks follow, as
// they read what the earlier steps left behind.
void buildOnlineScene(Node& root) {
    auto& ctx = root.context();

    // The shared services first: the language applies itself to the labels once all are built.
    Node* services = root.addChild("Services");
    auto& loc = services->add<LocalizationManager>();
    services->add<SoundPlayer>();
    auto& switcher = services->add<FadeInFadeOutPanel>();
    services->add<AccountDataScript>();
    shop::EnsureRunWideAds(root);
    Node* cards = root.addChild("AllCardsHolder");
    cards->add<offline::AllCardsHolder>().FillDefaults();

    Image* bg = nullptr;
    {
        Node* n = root.addChild("Background");
        n->stretchToParent();
        bg = &n->add<Image>();
        bg->sprite = "tableBackground";
        // The background lies behind all screens and must not catch presses meant for nothing.
        bg->raycastTarget = false;
    }

    Node* shell = root.addChild("UIManager");
    auto& ui = shell->add<UIManagerIhaleliIhalesizEsli>();
    Node* loginNode = root.addChild("LoginManager");
    // The values are matched to the Builder's members by position, so a new member has to be added
    // in the same place here. The two empty braces are the label map and the list of modals.
    Builder b{root, ui, {}, {}, &loginNode->add<account::LoginManager>()};

    Node* signIn = b.screen("SignInScreen");
    buildSignIn(b, signIn);
    signIn->setActive(true);  // every entry into the scene starts here
    // The lobby lends the scene's label and panel makers for its frames.
    lobby::SceneKit kit{&root, &ui, b.login,
                        [&b](Node* p, const std::string& n, int i, Vec2 at, Vec2 size, int font) {
                            return b.label(p, n, i, at, size, font);
                        },
                        [&b](const std::string& n, Vec2 size) { return b.modal(n, size); }};
    // Must come before the lobby's build calls, which all take the returned object.
    auto& photonLobby = lobby::InstallLobby(kit);
    Node* lobbyScreen = b.screen("LobbyScreen");
    lobby::BuildLobbyScreen(kit, photonLobby, lobbyScreen);
    Node* table = b.screen("TableScreen");
    buildTable(b, table);
    // The table's frame is stored in the shell as soon as it is built, ahead of the steps that
    // join the parts.
    ui.panelZintuGame = table;

    Node* waiting = b.screen("WaitingOverlay");
    lobby::BuildWaitingTable(kit, photonLobby, waiting);

    Node* chat = buildChat(b);
    ui.chatPanel = chat;
    Node* wheel = buildWheel(b);
    ui.wheelOfFortunePanel = wheel;
    ui.inAppPurchasePanel = buildStore(b);

    // Modal panels of the shell and its neighbours' frames.
    auto simple = [&](const std::string& name, int title, Vec2 size) {
        Node* p = b.modal(name, size);
        b.label(b.bodyOf(p), "Title", title, {375, 667 + size.y / 2 - 60}, {size.x - 80, 60}, 34,
                kInk);
        b.closeButton(p, {375 + size.x / 2 - 40, 667 + size.y / 2 - 40});
        return p;
    };
    ui.discountPanel = simple("DiscountPanel", 123, {640, 760});
    shop::BuildDiscountPack(b.bodyOf(ui.discountPanel.get()), labelMaker(b));
    ui.supportPanel = simple("SupportPanel", 67, {660, 900});
    ui.badWordsWarningPanel = simple("BadWordsWarningPanel", 143, {600, 320});
    ui.inGameGiftPanel = simple("InGameGiftPanel", 127, {660, 700});
    ui.questionMarkPanel = simple("QuestionMarkPanel", 140, {660, 900});
    ui.areYouSureLeavePanel = simple("AreYouSureLeavePanel", 64, {620, 420});
    // Adds to the panel made just above and receives the modal maker as well, so any panel it
    // makes that way is parked with the rest.
    match::BuildLeavePanels(
        ui.areYouSureLeavePanel.get(),
        [&b](const std::string& n, Vec2 size) { return b.modal(n, size); },
        [&b](Node* p, const std::string& n, int i, Vec2 at, Vec2 size, int font) {
            return b.label(p, n, i, at, size, font);
        });
    ui.areYouSureToActivateTrialPanel = simple("AreYouSureToActivateTrialPanel", 68, {600, 360});
    Node* levelUp = simple("LevelUpPanel", 78, {620, 460});
    ui.levelUpPanel = levelUp;
    ui.levelUpInfoText = build::bestFit(build::text(
        b.bodyOf(levelUp), "Info", "", {375, 640}, {540, 160}, 30, TextAnchor::MiddleCenter, kInk));
    buildSettings(b, loc);
    ui.languageSelectionPanel = buildLanguagePanel(b, loc);
    lobby::BuildLobbyPanels(kit, photonLobby);
    lobby::BuildRoomCreatorPanels(kit, photonLobby);
    // The remote info file's announcement; its social-login switches go to the account.
    shop::BuildOnlineInfoPanel(root, [](bool blocked, bool link) {
        // Writes two switches into the account record when the callback runs, not during the
        // build.
        AccountDataScript::record().FB_API_BLOCKED = blocked;
        AccountDataScript::record().FB_LINK = link;
    });

    social::BuildFriendsAndChat(root);

    // Notices.
    Node* noticeBody = build::toast(&root, "CheckYourInternetConnectionNotification", {375, 1400},
                                    {640, 110}, 1230, 1160);
    b.label(noticeBody, "Text", 136, {375, 1400}, {600, 80}, 28, kInk);
    // The toast helper returns the inner body that carries the text; the shell keeps the outer
    // node around it.
    Node* notice = noticeBody->parent();
    ui.checkYourInternetConnectionNotification = notice;
    social::buildBoards(
        root, ui, loc,
        {[&b](Node* parent, const std::string& name, int label, Vec2 pos, Vec2 size, int fontSize) {
             return b.label(parent, name, label, pos, size, fontSize);
         },
         [&b](const std::string& name, Vec2 size) { return b.modal(name, size); }});
    social::InstallBoards();
    Image* spinner = build::image(&root, "HandGlassLeaderboard", "spinner", {375, 667}, {110, 110},
                                  Color::white(), build::Slicing::ByName);
    // One spinner serves several screens. It hangs from the root rather than from any of them, so
    // hiding a screen does not hide it.
    spinner->node().setActive(false);
    ui.handGlassLeaderboard = &spinner->node();

    // The three calls below run after the frames exist, as they look into the shell's fields. They
    // also come before the parking and label steps, so modals and labels added through the Builder
    // are still counted.
    account::InstallAccountOnline(root, ui);
    connectOnlineParts(ui);
    // The gold text is made by another builder, so the pointer is tested and null is passed on
    // when there is none.
    shop::InstallShop(root, ui.playerGoldText ? &ui.playerGoldText->node() : nullptr,
                      labelMaker(b));

    // The last point at which bodies may still be at their open place; from here on they wait
    // below the screen.
    b.parkModals();

    // The screen list, indexed by screen number; numbers no screen uses stay empty.
    switcher.fadePanelList.resize(UIManagerIhaleliIhalesizEsli::kScreenCount);
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kSignInScreen] =
        screenEntry("SignIn", signIn);
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kLobbyScreen] =
        screenEntry("Lobby", lobbyScreen);
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kWaitingScreen] =
        screenEntry("WaitingForPlayers", waiting);
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kWheelScreen] =
        screenEntry("PrizeWheel", wheel);
    // The table's quick chat took the chat frame's place when the parts were joined.
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kChatScreen] =
        screenEntry("Chat", ui.chatPanel ? ui.chatPanel.get() : chat);
    switcher.fadePanelList[UIManagerIhaleliIhalesizEsli::kTableScreen] =
        screenEntry("GameTable", table);

    // Labels: those the frames show, and holders for the ones later screens will carry.
    Node* unplaced = root.addChild("UnplacedLabels");
    unplaced->setActive(false);
    // Position in textList must equal the label number, so the loop adds one text for each number
    // without a gap. A number nobody asked for gets a hidden text of its own; skipping it would
    // shift every later label by one.
    for (int i = 0; i < kLabelCount; ++i) {
        auto it = b.labels.find(i);
        if (it != b.labels.end()) {
            loc.textList.emplace_back(it->second);
        } else {
            Node* n = unplaced->addChild("Label" + std::to_string(i));
            loc.textList.emplace_back(&n->add<Text>());
        }
    }
    // The widget pointers are read from the shell at this moment, so this block has to follow the
    // builders that set them. A field filled later would not reach the localisation.
    auto& hooks = loc.shell;
    hooks.settingsPanelSoundText = ui.settingsPanelSoundText.get();
    hooks.settingsPanelChatText = ui.settingsPanelChatText.get();
    hooks.chatBtn = ui.chatBtn.get();
    hooks.settingsPanelCardClickOptionText = ui.settingsPanelCardClickOptionText.get();
    hooks.settingsPanelNotificationsOptionText = ui.settingsPanelNotificationsOptionText.get();
    hooks.roomStatusText = ui.roomStatusText.get();
    hooks.lobbyPlayerLevelText = ui.lobbyPlayerLevelText.get();
    hooks.scrollViewTexts = ui.scrollViewTexts;
    // Read at each call, so a level that changes during play is picked up without renewing the
    // hook.
    hooks.level = [] { return AccountDataScript::record().LEVEL; };
    engine::AppContext* app = &ctx;
    hooks.connectedPlayers = [app] {
        // The room service is looked up each time and may be absent, in which case the count is 0.
        auto* rooms = app->get<account::OnlineServices>().rooms;
        return rooms ? rooms->countOfPlayers() : 0;
    };
    // Kept as a reference that can be tested, so calling the hook after the shell is gone has no
    // effect.
    engine::NodeRef shellRef = shell;
    hooks.openCloseSettingsPanel = [shellRef] {
        if (Node* n = shellRef.get())
            if (auto* u = n->get<UIManagerIhaleliIhalesizEsli>()) u->OpenCloseSettingsPanel();
    };
}

// Registers the scene as build index 1, next to the offline scene's 0. The tree is built when the
// registered function is called, not here.
void registerOnlineScene(engine::AppContext& ctx) {
    registerScene(ctx, "Online", 1, [](engine::Node& root) { buildOnlineScene(root); });
}

}  // namespace zintu::app
