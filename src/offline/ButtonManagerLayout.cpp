/*
 * Builds the offline scene's menus in code and connects them to the table. InstallOfflineMenus
 * registers a scene builder once per app context, and that builder runs BuildOfflineMenus with the
 * scene's root and GameManager. The build creates the ButtonManager first, then the settings
 * pop-up and the slide-in panels, storing the nodes and texts it will drive in its fields, and
 * hands fixed captions to the localisation component. It then adds gold labels to the table's own
 * panels and replaces the handlers of some of their buttons. Last, it gives GameManager its two
 * links, the menus and an ad adapter that forwards to the ad manager singletons.
 */
#include "offline/ButtonManagerLayout.h"

#include <algorithm>
#include <memory>

#include "offline/ButtonManager.h"
#include "offline/GameManager.h"
#include "offline/SceneParts.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shared/Labels.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

namespace zintu::offline {

using namespace zintu::engine;
namespace L = zintu::labels::offline;

// ---- the table's view of the ad manager ----

bool AdManagerTableAds::IsInitialized() {
    // Asks the ad SDK directly, so the answer does not depend on an AdManager existing, unlike the
    // calls below.
    return services::ads::Sdk().IsInitialized();
}

// The ad unit id lives in the AdManager, so without one the answer is false and the SDK is not
// asked.
bool AdManagerTableAds::IsRewardedReady() {
    auto* m = shop::AdManager::instance();
    return m && services::ads::Sdk().IsRewardedAdReady(m->adUnitIdRewarded);
}

// False covers two cases: no HouseAds component yet, and one that has not finished its own
// initialisation.
bool AdManagerTableAds::IsHouseAdsInited() {
    auto* h = shop::HouseAds::instance();
    return h && h->isHouseAdsInited;
}

void AdManagerTableAds::LoadVenkorGamesContentToPanel() {
    if (auto* h = shop::HouseAds::instance()) h->LoadVenkorGamesContentToPanel();
}
// Like the other forwarding calls here, this does nothing when there is no AdManager. The caller
// gets no result, so it has to ask IsRewardedReady first if it needs to know whether a video can
// play.
void AdManagerTableAds::RequestRewardedVideo() {
    if (auto* m = shop::AdManager::instance()) m->RequestRewardedVideo();
}
void AdManagerTableAds::ShowRewardedVideo() {
    if (auto* m = shop::AdManager::instance()) m->ShowRewardedVideo();
}
void AdManagerTableAds::RequestInterstitial() {
    if (auto* m = shop::AdManager::instance()) m->RequestInterstitial();
}
void AdManagerTableAds::ShowInterstitial() {
    if (auto* m = shop::AdManager::instance()) m->ShowInterstitial();
}
void AdManagerTableAds::HideBanner() {
    if (auto* m = shop::AdManager::instance()) m->HideBanner();
}
// The banner is shown by a coroutine that runs on the AdManager, not on the table. It therefore
// goes on independently of the caller until it ends or StopAllRoutines cuts it off.
void AdManagerTableAds::ShowBanner() {
    if (auto* m = shop::AdManager::instance()) m->startCoroutine(m->ShowBannerIenumerator());
}
// Stops every coroutine on the AdManager, including a banner start from ShowBanner that is still
// running, and its delayed invokes too. It reaches beyond what the table itself started, since the
// manager is shared through its singleton.
void AdManagerTableAds::StopAllRoutines() {
    if (auto* m = shop::AdManager::instance()) {
        m->stopAllCoroutines();
        m->cancelInvoke();
    }
}

// ---- building blocks ----

namespace {

// Per-context state of the menus. It owns the ad adapter that GameManager only borrows through
// gm.ads, and remembers whether the scene builder is already registered.
struct MenuLinks {
    std::unique_ptr<AdManagerTableAds> ads;
    bool installed = false;
};

using build::kGold;
using build::kInk;

// A button with a picture and a caption; the caption is the node "Text".
Node* MakeButton(Node* parent, const std::string& name, const std::string& sprite, Vec2 size,
                 Vec2 pos, const std::string& caption, int fontSize, std::function<void()> fn,
                 Text** captionOut = nullptr) {
    Node* n = build::placeAnchored(parent, name, pos, size);
    build::paint(n, sprite, Color::white(), build::Slicing::ByName);
    build::clickable(n, std::move(fn));
    // A picture-only button passes an empty caption and no captionOut, and gets no "Text" child.
    // Passing captionOut with an empty caption still creates the text, which is how buttons get
    // captions that the localisation or the ButtonManager fills later.
    if (!caption.empty() || captionOut) {
        Node* t = n->addChild("Text");
        t->stretchToParent();
        t->setSizeDelta({-12, 0});
        // Longer translations shrink to one line instead of breaking inside a word.
        Text* text = build::fitOneLine(
            build::write(t, caption, fontSize, TextAnchor::MiddleCenter, Color::white()));
        text->fontStyle = FontStyle::Bold;
        if (captionOut) *captionOut = text;
    }
    return n;
}

// A slide-in panel: a full-screen backdrop whose first child is the content box.
Node* MakePanel(Node* canvas, const std::string& name, Vec2 box, Node** contentOut) {
    Node* p = canvas->addChild(name);
    p->stretchToParent();
    p->add<Image>().setColor(Color(0, 0, 0, 0));  // the backdrop, faded by SlidePanel
    Node* content = p->addChild("Content");
    content->setSizeDelta(box);
    build::paint(content, "panel", Color::white(), build::Slicing::ByName);
    // The panel starts inactive with a fully transparent backdrop, so showing it takes both
    // activation and a fade. Children belong on the content box; anything added to the panel
    // itself would sit beside the box on the backdrop.
    p->setActive(false);
    *contentOut = content;
    return p;
}

// Builds a field whose text node is inset by 30 in total and linked to the InputField as its
// display. Rich text is off so that markup typed by the player shows as plain characters instead
// of being interpreted.
InputField* MakeInput(Node* parent, const std::string& name, Vec2 size, Vec2 pos, int limit) {
    Node* n = build::placeAnchored(parent, name, pos, size);
    build::paint(n, "inputField", Color::white(), build::Slicing::ByName);
    auto& in = n->add<InputField>();
    in.characterLimit = limit;
    Node* t = n->addChild("Text");
    t->stretchToParent();
    t->setSizeDelta({-30, 0});
    // A long name shrinks on its line instead of breaking out of the field.
    build::fitOneLine(build::write(t, "", 32, TextAnchor::MiddleLeft, Color::rgba8(40, 40, 40)), 16)
        ->richText = false;
    in.textComponent = t->ref();
    return &in;
}

}  // namespace

// Builds everything under a new "Menus" node and returns its controller. The handlers capture bm,
// and some gm, by reference, so both must live as long as the buttons, including the table's own
// buttons rewired near the end. The table's panels must already exist when this runs: each part
// that extends one is skipped when its pointer is null.
ButtonManager& BuildOfflineMenus(Node& canvas, GameManager& gm) {
    auto& app = canvas.context();
    Node* menus = canvas.addChild("Menus");
    menus->stretchToParent();
    auto& bm = menus->add<ButtonManager>();

    // The run-wide services are made by the first scene that needs them.
    if (!shop::AdManager::instance()) {
        Node* n = canvas.addChild("AdManager");
        n->add<shop::AdManager>();
    }
    if (!shop::HouseAds::instance()) {
        Node* n = canvas.addChild("HouseAds");
        n->add<shop::HouseAds>();
    }
    // The menus' labels come from the scene's localisation component: each fixed label is
    // handed to it here and filled by it at every language change.
    auto* loc = menus->root()->getInChildren<LocalizationManagerOffline>(true);
    // Whichever component is used, found under the root or added here, collects the labels of all
    // the panels below. Adding a second one beside an existing one would split the labels between
    // them.
    if (!loc) loc = &menus->add<LocalizationManagerOffline>();
    // Nearly every text passed here is created with an empty caption, so a new fixed label that is
    // not registered stays blank. Texts with changing content, such as the switch states and the
    // target score, are deliberately not registered.
    auto label = [loc](Text* t, int index) { loc->AddLabel(t, index); };
    auto& info = menus->add<shop::ZintuInfo>();
    // The callback outlives this function, and the help row is created further down, hence the
    // null check on gameHelpButton. Switching off wrongMove hides the whole row, but the rows
    // below keep their places, so a gap remains.
    info.applySwitches = [&gm, &bm](bool android, bool ios, bool wrongMove) {
        gm.Json_Android_Int = android;
        gm.Json_Ios_Int = ios;
        gm.Json_Rewarded_WrongMove = wrongMove;
        if (bm.gameHelpButton) bm.gameHelpButton->setActive(wrongMove);
    };

    // ---- the menu buttons, in the free corner right of the human's hand ----
    Node* bar = menus->addChild("MenuBar");
    bar->setAnchors({1, 0}, {1, 0});
    bar->setPivot({1, 0});
    bar->setSizeDelta({120, 220});
    bar->setAnchoredPosition({-8, 120});
    Node* settingsButton = MakeButton(bar, "SettingsButton", "settingsIcon", {84, 84}, {0, 50}, "",
                                      0, [&bm] { bm.OpenSettings(); });
    Node* board = MakeButton(bar, "LeaderBoardButton", "trophy", {84, 84}, {0, -55}, "", 0,
                             [&bm] { bm.LoginLeaderboardButton(); });
    // The board button and the login button share the position {0, -55}, so one of them has to be
    // hidden at a time. The login button is the visible one at the start.
    board->setActive(false);
    bm.leaderBoardButton = board;
    // The grey trophy stands where the board's button will be: a tap signs in and shows the
    // board, as the board's own button does.
    Node* login = MakeButton(bar, "LoginButton", "trophy", {84, 84}, {0, -55}, "", 0,
                             [&bm] { bm.LoginLeaderboardButton(); });
    login->get<Image>()->setColor(Color(0.6f, 0.6f, 0.65f, 1));
    bm.loginButton = login;
    (void)settingsButton;
    // Above the cards but under the table's own panels, which cover it while they are up.
    if (gm.turnEndPanel && gm.turnEndPanel->parent()) {
        Node* tableRoot = gm.turnEndPanel->parent();
        // The index is read before the bar moves. Putting the bar at that index pushes the
        // hand-end panel one place up, so the bar ends directly beneath it: with the panel at 7,
        // the bar takes 7 and the panel becomes 8.
        const int at = gm.turnEndPanel->siblingIndex();
        bar->setParent(tableRoot, true);
        bar->setSiblingIndex(at);
    }

    // ---- settings pop-up ----
    Node* popup = menus->addChild("SettingsPopUp");
    popup->setSizeDelta({680, 1080});
    popup->setAnchoredPosition({0, 60});
    build::paint(popup, "panel", Color::white(), build::Slicing::ByName);
    bm.settingsPopUp = popup;
    label(build::write(build::placeAnchored(popup, "Title", {0, 425}, {400, 64}), "AYARLAR", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kSettings);
    MakeButton(popup, "Close", "closeButton", {72, 72}, {290, 490}, "", 0,
               [&bm] { bm.OpenSettings(); });
    Node* coin = build::placeAnchored(popup, "Coin", {-270, 490}, {52, 52});
    build::paint(coin, "coin", Color::white(), build::Slicing::ByName);
    // The hidden developer tap target lies on the coin.
    build::clickable(coin, [&bm] { bm.GodMode(); })->colors.pressed = Color::white();
    label(build::write(build::placeAnchored(popup, "GeneralGoldCaption", {-130, 512}, {200, 24}),
                       "", 18, TextAnchor::MiddleLeft, kInk),
          L::kMyChips);
    // Starts from the balance GameManager holds at build time; later changes have to be written
    // through goldLabels.
    bm.goldLabels.generalGoldText =
        build::write(build::placeAnchored(popup, "GeneralGold", {-130, 482}, {200, 40}),
                     std::to_string(gm.usGold), 30, TextAnchor::MiddleLeft, kGold);

    // Centre height of the next row, shared by reference with the helpers below. switchRow and
    // wideButton move it down themselves, while rowTitle does not, so rows begun with rowTitle
    // subtract the step by hand. From 350 the switches land at 350, 280 and 210, the target row at
    // 140, the three wide buttons at 70, 0 and -70, and the name row at -140.
    float y = 350;
    const float step = 70;
    auto rowTitle = [&](const std::string& name, int labelIndex) {
        Text* t = build::write(build::placeAnchored(popup, name + "Label", {-150, y}, {300, 64}),
                               "", 30, TextAnchor::MiddleLeft, kInk);
        label(t, labelIndex);
        return t;
    };
    // Returns the row together with the state text on its button. The row is a node of its own so
    // that title and button can be hidden together, which the game-help switch needs. The state
    // text is blank until the ButtonManager writes to it.
    auto switchRow = [&](const std::string& name, int labelIndex, std::function<void()> fn) {
        Node* row = build::placeAnchored(popup, name, {0, y}, {600, 72});
        Text* title = build::write(build::placeAnchored(row, "Label", {-150, 0}, {300, 64}), "", 30,
                                   TextAnchor::MiddleLeft, kInk);
        label(title, labelIndex);
        Text* state = nullptr;
        MakeButton(row, "Switch", "button_blue", {220, 62}, {190, 0}, "", 28, std::move(fn),
                   &state);
        y -= step;
        return std::make_pair(row, state);
    };
    bm.audioText = switchRow("Audio", L::kSound, [&bm] { bm.AudioClick(); }).second;
    bm.blofText = switchRow("Blof", L::kBluff, [&bm] { bm.BlofClick(); }).second;
    auto help = switchRow("GameHelp", L::kGameHelp, [&bm] { bm.GameHelpClick(); });
    bm.gameHelpText = help.second;
    bm.gameHelpButton = help.first;

    rowTitle("Ending", L::kFinish);
    Text* ending = nullptr;
    MakeButton(
        popup, "EndingButton", "button_orange", {220, 62}, {190, y}, "", 30,
        [&bm] { bm.EndCountSelect(); }, &ending);
    // The caption is the current target score, so it is kept in a field for the ButtonManager to
    // write and takes no localisation index.
    bm.endingText = ending;
    y -= step;

    auto wideButton = [&](const std::string& name, const std::string& sprite, int labelIndex,
                          std::function<void()> fn) {
        Text* caption = nullptr;
        MakeButton(popup, name, sprite, {600, 64}, {0, y}, "", 30, std::move(fn), &caption);
        label(caption, labelIndex);
        y -= step;
    };
    wideButton("GameModeButton", "button_purple", L::kGameMode, [&bm] { bm.GameModChange(); });
    wideButton("CardBackButton", "button_blue", L::kCardBack, [&bm] { bm.CardSelect(); });
    wideButton("ProfilePicButton", "button_blue", L::kProfilePicture,
               [&bm] { bm.SlideProfilePic(); });

    rowTitle("Name", L::kYourName);
    bm.inputName = MakeInput(popup, "NameInput", {230, 60}, {20, y}, 16);
    // Without a saved name the field stays empty, rather than being filled with a default.
    if (app.prefs().hasKey("username"))
        bm.inputName->setText(app.prefs().getString("username"), false);
    Text* save = nullptr;
    MakeButton(
        popup, "SaveName", "button_green", {150, 60}, {225, y}, "", 26, [&bm] { bm.GetName(); },
        &save);
    label(save, L::kSave);
    y -= step;

    // New game in a chosen mode: the button's place among its siblings picks the mode.
    Text* newGame =
        build::write(build::placeAnchored(popup, "NewGameLabel", {0, y + 22}, {600, 36}), "", 26,
                     TextAnchor::MiddleCenter, kInk);
    label(newGame, L::kNewGame);
    Node* modes = build::placeAnchored(popup, "NewGameModes", {0, y - 20}, {600, 50});
    const int modeLabels[3] = {L::kTwoPlayers, L::kFourPlayers, L::kPartners};
    // The handler receives no index, so the buttons must be created in mode order, and no other
    // child may be put among them under "NewGameModes". The order is two players, four players,
    // partners, the same numbering as ModeIndexOf. With a spacing of 200 and a width of 190,
    // neighbours are 10 apart.
    for (int i = 0; i < 3; ++i) {
        Text* caption = nullptr;
        MakeButton(
            modes, "Mode" + std::to_string(i), "button_green", {190, 50}, {-200.0f + 200.0f * i, 0},
            "", 20, [&bm] { bm.boi_NewGame(); }, &caption);
        caption->wrap = false;
        // The partnership button is the scene's repeated "partners" label.
        if (i == 2) {
            loc->SetDuplicated(1, caption);
        } else {
            label(caption, modeLabels[i]);
        }
    }
    // This block stacks a heading over a row of buttons, so it takes 96 instead of the usual 70: y
    // goes from -210 to -306, where the language row starts.
    y -= 96;

    rowTitle("Language", L::kLanguage);
    const char* flags[4] = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    // The current language's flag beside the row's title, and a mark on the chosen button.
    Node* current = build::placeAnchored(popup, "LanguageFlag", {-90, y}, {54, 36});
    loc->settingsPanelLanguageImg =
        build::paint(current, flags[1], Color::white(), build::Slicing::ByName);
    // The sprite list, the mark list and the number passed to SelectLanguage share one index: 0
    // flag_tr, 1 flag_en, 2 flag_de, 3 flag_fr. A new language has to be added at the same place
    // in each. The marks are cleared first because the component may have existed before this
    // build.
    loc->languageSprites.assign(flags, flags + 4);
    loc->languageImages.clear();
    for (int i = 0; i < 4; ++i) {
        Node* b = MakeButton(popup, std::string("Language") + std::to_string(i), flags[i], {72, 48},
                             {-12.0f + 84.0f * i, y}, "", 0, [i] {
                                 if (auto* l = LocalizationManagerOffline::instance())
                                     l->SelectLanguage(i);
                             });
        Node* mark = build::placeAnchored(b, "Mark", {30, -20}, {30, 30});
        // The mark stays active and is hidden by an alpha of 0, so choosing a language is a matter
        // of its alpha. It takes no raycasts, which leaves taps on that corner to the flag button
        // below it.
        Image* tick = build::paint(mark, "tick", Color(1, 1, 1, 0), build::Slicing::ByName);
        tick->raycastTarget = false;
        loc->languageImages.emplace_back(tick);
    }
    y -= step;

    wideButton("OnlineButton", "button_orange", L::kPlayOnline, [&gm] { gm.LoadOnlineLevel(); });

    Text* others =
        build::write(build::placeAnchored(popup, "OtherGamesLabel", {0, y + 16}, {600, 40}), "", 26,
                     TextAnchor::MiddleCenter, kInk);
    label(others, L::kOurOtherGames);
    // Here y is -446, so the icons are centred at -482 and reach down to -517, while the pop-up
    // ends at -540. Another row of 70 would not fit without raising the pop-up's height or moving
    // rows.
    Node* icons = build::placeAnchored(popup, "OtherGames", {0, y - 36}, {400, 70});
    const char* iconSprites[3] = {"profile_3", "profile_7", "profile_10"};
    for (int i = 0; i < 3; ++i) {
        MakeButton(icons, "Icon" + std::to_string(i), iconSprites[i], {64, 64},
                   {-120.0f + 120.0f * i, 0}, "", 0, [&bm] { bm.IconClicked(); });
    }
    popup->setActive(false);
    // Unlike the slide-in panels, the pop-up is also scaled to zero. Activating it alone shows
    // nothing; its scale has to be brought up as well.
    popup->setLocalScale({0, 0, 0});

    // ---- the choosers ----
    Node* content = nullptr;
    // content is reused for each panel in turn, so it must not be captured by reference in a
    // handler. The close buttons reach their panel through the bm field instead, which is read at
    // the time of the tap.
    bm.profileSelectPanel = MakePanel(menus, "ProfileSelectPanel", {660, 760}, &content);
    label(build::write(build::placeAnchored(content, "Title", {0, 320}, {600, 70}), "", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kProfilePicture);
    MakeButton(content, "Close", "closeButton", {72, 72}, {280, 330}, "", 0,
               [&bm] { bm.SlideOutPanel(bm.profileSelectPanel); });
    Node* grid = build::placeAnchored(content, "Grid", {0, -40}, {600, 600});
    bm.innerprofileparent = grid;
    // Twelve pictures in four columns; the column is i % 4 and the row the whole-number quotient i
    // / 4. Picture 6 is in column 2 and row 1, so it stands at x = -225 + 300 = 75 and y = 210 -
    // 140 = 70. The click handler sits on the picture, two levels below its cell, and is given no
    // index.
    for (int i = 0; i < 12; ++i) {
        const float cx = -225.0f + 150.0f * (i % 4);
        const float cy = 210.0f - 140.0f * (i / 4);
        Node* cell = build::placeAnchored(grid, "Cell" + std::to_string(i), {cx, cy}, {140, 130});
        Node* frame = build::placeAnchored(cell, "Frame", {0, 0}, {124, 124});
        build::paint(frame, "avatarFrame", Color::white(), build::Slicing::ByName);
        Node* pic = build::placeAnchored(frame, "Picture", {0, 0}, {108, 108});
        build::paint(pic, "profile_" + std::to_string(i), Color::white(), build::Slicing::ByName);
        build::clickable(pic, [&bm] { bm.ProfileSelectClicked(); });
    }

    bm.cardSelectPanel = MakePanel(menus, "CardSelectPanel", {660, 760}, &content);
    label(build::write(build::placeAnchored(content, "Title", {0, 320}, {600, 70}), "", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kCardBack);
    MakeButton(content, "Close", "closeButton", {72, 72}, {280, 330}, "", 0,
               [&bm] { bm.SlideOutPanel(bm.cardSelectPanel); });
    Node* backs = build::placeAnchored(content, "Grid", {0, -50}, {600, 560});
    bm.cardSelectInnerParent = backs;
    // Six backs in three columns and two rows. The first sprite has no number and the others do:
    // index 4 uses "cardBG_4" and stands at x = -180 + 180 = 0 and y = 130 - 250 = -120. Each back
    // carries its own tick, hidden until a choice is marked.
    for (int i = 0; i < 6; ++i) {
        const std::string sprite = i == 0 ? "cardBG" : "cardBG_" + std::to_string(i);
        Node* b = build::placeAnchored(backs, "Back" + std::to_string(i),
                                       {-180.0f + 180.0f * (i % 3), 130.0f - 250.0f * (i / 3)},
                                       {120, 168});
        build::paint(b, sprite, Color::white(), build::Slicing::ByName);
        build::clickable(b, [&bm] { bm.OnCardSelect(); });
        Node* tick = build::placeAnchored(b, "Tick", {44, -70}, {56, 56});
        build::paint(tick, "tick", Color::white(), build::Slicing::ByName);
        tick->setActive(false);
    }

    bm.gameModePanel = MakePanel(menus, "GameModePanel", {620, 640}, &content);
    label(build::write(build::placeAnchored(content, "Title", {0, 260}, {560, 70}), "", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kGameMode);
    MakeButton(content, "Close", "closeButton", {72, 72}, {260, 270}, "", 0,
               [&bm] { bm.SlideOutPanel(bm.gameModePanel); });
    for (int i = 0; i < 3; ++i) {
        Text* caption = nullptr;
        Node* b = MakeButton(
            content, "Mode" + std::to_string(i), "button_blue", {440, 88}, {0, 150.0f - 110.0f * i},
            "", 34, [&bm] { bm.GameModOnClicked(); }, &caption);
        // The caption keeps clear of the tick on both sides, so it stays centred.
        caption->nodePtr()->setSizeDelta({-150, 0});
        // The tick is the button's first child.
        Node* tick = b->addChild("Tick");
        tick->setSizeDelta({56, 56});
        tick->setAnchoredPosition({180, 0});
        build::paint(tick, "tick", Color::white(), build::Slicing::ByName);
        tick->setActive(false);
        // MakeButton has already added the caption, so a new child would come second. The move to
        // the front is needed for code that looks the tick up by position.
        tick->setSiblingIndex(0);
        label(caption, modeLabels[i]);
        // The place in gameModList is the mode number, so the buttons have to be pushed in the
        // order of modeLabels.
        bm.gameModList.push_back(b);
    }
    Text* startCaption = nullptr;
    bm.startGameMode = MakeButton(
        content, "Start", "button_green", {300, 88}, {0, -230}, "", 34, [&bm] { bm.ModeChange(); },
        &startCaption);
    label(startCaption, L::kStart);
    // Start is hidden when the panel is built, so the panel first offers only the modes and the
    // close button.
    bm.startGameMode->setActive(false);

    bm.warningPanel = MakePanel(menus, "WarningPanel", {600, 420}, &content);
    label(build::write(build::placeAnchored(content, "Title", {0, 140}, {540, 70}), "", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kWarning);
    label(build::write(build::placeAnchored(content, "Text", {0, 20}, {520, 150}), "", 30,
                       TextAnchor::MiddleCenter, kInk),
          L::kTargetLocked);
    Text* ok = nullptr;
    MakeButton(
        content, "Ok", "button_green", {240, 80}, {0, -130}, "", 32,
        [&bm] { bm.SlideOutPanel(bm.warningPanel); }, &ok);
    label(ok, L::kOk);

    // The announcement and the developer panels are created after this one under the same parent
    // and so are drawn over it. PlanBackKey counts on that order: it closes those panels before it
    // deals with the quit question.
    bm.areYouSureLeavePanel = MakePanel(menus, "AreYouSureLeavePanel", {600, 400}, &content);
    label(build::write(build::placeAnchored(content, "Text", {0, 70}, {520, 160}), "", 34,
                       TextAnchor::MiddleCenter, kInk),
          L::kQuitQuestion);
    Text* yes = nullptr;
    Text* no = nullptr;
    MakeButton(
        content, "Yes", "button_red", {220, 84}, {-130, -110}, "", 32, [&bm] { bm.AppQuit(); },
        &yes);
    MakeButton(
        content, "No", "button_green", {220, 84}, {130, -110}, "", 32,
        [&bm] { bm.SlideOutPanel(bm.areYouSureLeavePanel); }, &no);
    label(yes, L::kYes);
    label(no, L::kNo);

    bm.rootPanel = MakePanel(menus, "LeaderboardPanel", {660, 960}, &content);
    label(build::write(build::placeAnchored(content, "Title", {0, 420}, {560, 70}), "", 40,
                       TextAnchor::MiddleCenter, kGold),
          L::kLeaderboard);
    MakeButton(content, "Close", "closeButton", {72, 72}, {280, 430}, "", 0,
               [&bm] { bm.SlideOutPanel(bm.rootPanel); });
    // Column headings over the rows: place, player, and the chips won that the board ranks.
    label(build::write(build::placeAnchored(content, "PlayerHeading", {-50, 365}, {300, 34}), "",
                       22, TextAnchor::MiddleLeft, kInk),
          L::kPlayer);
    label(build::write(build::placeAnchored(content, "ScoreHeading", {180, 365}, {220, 34}), "", 22,
                       TextAnchor::MiddleRight, kInk),
          L::kChipsWon);
    build::write(build::placeAnchored(content, "RankHeading", {-255, 365}, {80, 34}), "#", 22,
                 TextAnchor::MiddleCenter, kInk);
    // The area is 760 high around -60, so it spans 320 down to -440 and stays below the headings,
    // whose lower edge is at 348. Rows should follow the heading columns at -255, -50 and 180.
    Node* rows = build::placeAnchored(content, "Rows", {0, -60}, {600, 760});
    bm.leaderboardRows = rows;

    // ---- the maker's announcement ----
    bm.InfoPanel = MakePanel(menus, "InfoPanel", {620, 560}, &content);
    bm.info_TitleText = build::write(build::placeAnchored(content, "Title", {0, 210}, {560, 70}),
                                     "", 38, TextAnchor::MiddleCenter, kGold);
    bm.info_DescriptionText =
        build::write(build::placeAnchored(content, "Description", {0, 10}, {540, 300}), "", 28,
                     TextAnchor::MiddleCenter, kInk);
    Text* infoOk = nullptr;
    MakeButton(
        content, "Ok", "button_green", {240, 80}, {0, -200}, "", 32,
        [&bm] { bm.SlideOutPanel(bm.InfoPanel); }, &infoOk);
    // The announcement's OK is the house-ad panel's entry of the repeated labels.
    infoOk->text = "TAMAM";
    // Takes the last slot of the repeated labels, so its index follows kDuplicatedCount if that
    // number changes.
    loc->SetDuplicated(LocalizationManagerOffline::kDuplicatedCount - 1, infoOk);

    // ---- developer panel ----
    bm.godPanel = MakePanel(menus, "GodPanel", {560, 360}, &content);
    MakeButton(content, "Close", "closeButton", {72, 72}, {240, 140}, "", 0,
               [&bm] { bm.SlideOutPanel(bm.godPanel); });
    bm.godName = MakeInput(content, "Code", {400, 72}, {0, 30}, 32);
    bm.godName->contentType = ContentType::Password;
    Text* godOk = nullptr;
    MakeButton(
        content, "Ok", "button_green", {220, 80}, {0, -100}, "", 32, [&bm] { bm.GodPanel(); },
        &godOk);
    label(godOk, L::kOk);

    bm.devPanel = MakePanel(menus, "DevPanel", {600, 460}, &content);
    // Returns the hidden tick rather than the button, because the caller needs to keep only the
    // mark that shows the state. The captions here are fixed text and do not change with the
    // language.
    auto devRow = [&](const std::string& name, const std::string& caption, float rowY,
                      std::function<void()> fn) {
        Node* b = MakeButton(content, name, "button_gray", {460, 84}, {0, rowY}, caption, 28,
                             std::move(fn));
        Node* tick = build::placeAnchored(b, "Mark", {190, 0}, {52, 52});
        build::paint(tick, "tick", Color::white(), build::Slicing::ByName);
        tick->setActive(false);
        return tick;
    };
    bm.setTurn1Mark = devRow("SetTurn", "No further deal", 140, [&bm] { bm.setTurn(); });
    bm.setEnd1Mark = devRow("SetEnd", "Target score 1", 30, [&bm] { bm.setEnd(); });
    Text* devOk = nullptr;
    MakeButton(
        content, "Ok", "button_green", {220, 80}, {0, -140}, "", 32, [&bm] { bm.GodTamam(); },
        &devOk);
    label(devOk, L::kOk);

    // The gift animation's text over the balance.
    if (gm.giftHolder == nullptr) {
        Node* gift = menus->addChild("GiftHolder");
        gift->setSizeDelta({200, 80});
        gift->setAnchoredPosition({0, 400});
        Node* img = build::placeAnchored(gift, "Image", {0, 0}, {72, 72});
        build::paint(img, "coin", Color::white(), build::Slicing::ByName)->setAlpha(0);
        Text* t = build::write(build::placeAnchored(img, "Text", {90, 0}, {200, 60}), "", 40,
                               TextAnchor::MiddleLeft, kGold);
        t->setAlpha(0);
        gift->setActive(false);
        gm.giftHolder = gift;
    }

    // ---- the table's own panels: gold gains, and buttons that go through the menus ----
    auto worldLabel = [&](Node* parent, const std::string& name, Vec2 at, Vec2 box, int size) {
        Text* t = build::text(parent, name, "", at, box, size, TextAnchor::MiddleCenter, kGold);
        t->fontStyle = FontStyle::Bold;
        return t;
    };
    // The labels are placed from the current positions of the points texts, 70 below each, so
    // those texts must be laid out before this runs. Nothing ties them together afterwards.
    if (gm.vsPanel && gm.winnerPointText && gm.loserPointText) {
        const Vec3 w = gm.winnerPointText->node().position();
        const Vec3 l = gm.loserPointText->node().position();
        bm.goldLabels.winnerGoldText =
            worldLabel(gm.vsPanel, "WinnerGold", {w.x, w.y - 70}, {200, 36}, 30);
        bm.goldLabels.loserGoldText =
            worldLabel(gm.vsPanel, "LoserGold", {l.x, l.y - 70}, {200, 36}, 30);
    }
    if (gm.dortluPanel) {
        for (int r = 0; r < 4; ++r) {
            // Rows without a points text get no gold label. The others keep the row's index, so
            // Gold2 belongs to the points text at index 2, even when an earlier row is skipped.
            if (!gm.endPanelDortluPoints[r]) continue;
            const Vec3 p = gm.endPanelDortluPoints[r]->node().position();
            bm.goldLabels.endPanelDortluGolds[r] = worldLabel(
                gm.dortluPanel, "Gold" + std::to_string(r), {p.x + 95, p.y}, {90, 40}, 24);
        }
    }
    // The mode label of the four-seat layouts, under their target label.
    if (gm.aiPlayersParent && gm.endCountText2) {
        const Vec3 at = gm.endCountText2->node().position();
        bm.gameModeText =
            worldLabel(gm.aiPlayersParent, "GameModeText", {at.x, at.y - 62}, {170, 28}, 20);
        bm.gameModeText->setColor(kInk);
        bm.gameModeText->fontStyle = FontStyle::Normal;
        // The two-player name needs no case because this label belongs to the four-seat layouts.
        // The spellings match the mode names that ModeIndexOf describes.
        bm.gameModeText->text = gm.isEsli ? "EŞLİ" : "DÖRTLÜ";
    }
    // Removes the button's existing listeners before adding the new one; otherwise the table's
    // handler and the menu's would both run on one tap. A missing node or a node without a Button
    // is passed over silently, so renaming one of the nodes looked up below leaves its old handler
    // in place without any error.
    auto rewire = [](Node* n, std::function<void()> fn) {
        if (!n) return;
        if (auto* b = n->get<Button>()) {
            b->onClick.removeAllListeners();
            b->onClick.addListener(std::move(fn));
        }
    };
    // A new game from the game-over panel clears the used doubling as every new game does.
    if (gm.popUpEnding) rewire(gm.popUpEnding->findDeep("NewGameButton"), [&bm] { bm.NewGame(); });
    // The flag tells the two rewarded offers apart: false comes from the table's rewarded-video
    // button, true from the watch button of the wrong-move panel.
    if (gm.rewardedVideoButton)
        rewire(&gm.rewardedVideoButton->node(), [&bm] { bm.ShowRewardedButton(false); });
    if (gm.wrongMovePanel)
        rewire(gm.wrongMovePanel->findDeep("WatchButton"), [&bm] { bm.ShowRewardedButton(true); });
    if (gm.ConsentPanel) {
        rewire(gm.ConsentPanel->findDeep("AcceptButton"), [&bm] { bm.ConsentButtonClicked(1); });
        rewire(gm.ConsentPanel->findDeep("DeclineButton"), [&bm] { bm.ConsentButtonClicked(0); });
    }

    // The table's links to the menus and the ads.
    gm.menus = &bm;
    auto& links = app.get<MenuLinks>();
    // Replacing the adapter destroys the one from an earlier build, so gm.ads is set right after
    // it. GameManager does not own the adapter and must not delete it; a GameManager from an
    // earlier build must not use its old pointer any more.
    links.ads = std::make_unique<AdManagerTableAds>();
    gm.ads = links.ads.get();
    return bm;
}

// May be called repeatedly for the same context: the flag keeps a second builder from being added,
// which would build two sets of menus in one scene. The flag is set at registration, not when a
// scene is built, so the one builder can serve each later offline scene.
void InstallOfflineMenus(AppContext& app) {
    auto& links = app.get<MenuLinks>();
    if (links.installed) return;
    links.installed = true;
    app.get<OfflineSceneParts>().builders.push_back(
        [](Node& root, GameManager& gm) { BuildOfflineMenus(root, gm); });
}

}  // namespace zintu::offline
