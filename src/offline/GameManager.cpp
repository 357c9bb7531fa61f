/*
 * Runs the offline card table for two or four seats, from set-up and dealing through refereeing to
 * the game-over payout. Cards are scene nodes, and the holder a card sits under is its state: a
 * seat is a hand, throwedCards the pile, garbage the cards flying away. A turn runs from throwCard
 * through the landing tween to GameLogic, then passTurn and afterTurnPassed, which start the next
 * player, another round of dealing or handEnd. Delayed invokes and tween callbacks carry these
 * steps, so mayPlay, isBlof, wrongMove and claimAnswered_ keep taps and late callbacks from acting
 * twice. Awake has to run before Start, because it supplies the random source, menus and ads used
 * later.
 */
#include "offline/GameManager.h"

#include <algorithm>
#include <charconv>

#include "offline/AIScript.h"
#include "offline/Card.h"
#include "offline/TableRegistry.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"

namespace zintu::offline {

using engine::Color;
using engine::Ease;
using engine::Vec3;
namespace tween = engine::tween;

namespace {

const Color kGreen{0, 1, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kGold{1, 235 / 255.f, 4 / 255.f, 1};

const char* const kOfferText = "Ödüllü video izle <color=orange> 2 kat </color> puan kazan.";

// Accepts a text only if the number fills all of it: "51" gives 51 and "-5" gives -5, while "51 ",
// "+5", an empty text or a number too large for int give nullopt.
std::optional<int> parseWhole(const std::string& s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Passes null through, so it can be chained onto a child lookup that finds nothing.
engine::Image* imageOf(engine::Node* n) {
    return n ? n->get<engine::Image>() : nullptr;
}

// Pictures of the table are optional links; an unset one is skipped instead of starting a tween on
// null.
void fadeTo(engine::Image* img, float alpha, double seconds) {
    if (img) tween::fade(img, alpha, seconds);
}

void setAlpha(engine::Image* img, float alpha) {
    if (img) img->setAlpha(alpha);
}

}  // namespace

// ---- random -------------------------------------------------------------------------------

int EngineRandom::intIn(int lo, int hi) {
    // intIn includes both ends, which callers rely on when they draw an index with intIn(0, n -
    // 1), so the engine is asked for hi + 1 as its upper bound.
    return engine::ctx().random().range(lo, hi + 1);
}

double EngineRandom::realIn(double a, double b) {
    return engine::ctx().random().range(static_cast<float>(a), static_cast<float>(b));
}

// ---- small helpers ------------------------------------------------------------------------

GameManager* GameManager::instance() {
    // Gives null outside an engine context, before a table has registered itself in Awake and
    // after OnDestroy has cleared the entry.
    auto* c = engine::currentContext();
    if (!c) return nullptr;
    auto* reg = c->find<TableRegistry>();
    return reg ? reg->gameManager : nullptr;
}

// isEsli counts only while isDortlu is set, so a two-seat table is Ikili whatever isEsli holds.
Mode GameManager::mode() const {
    if (!isDortlu) return Mode::Ikili;
    return isEsli ? Mode::Esli : Mode::Dortlu;
}

// Reads the preference on each call, so switching the setting during play takes effect at the next
// check. Any text other than "ON" counts as off.
bool GameManager::blofOn() {
    return context().prefs().getString("Blof") == "ON";
}

// Maps a holder to its seat number: us is 0 in both layouts, the opponent is 1 at a two-seat
// table, and players[k] is k at a four-seat one. Null and other nodes give -1, which several
// callers turn into seat 0 with std::max(0, ...).
int GameManager::seatOf(const Node* container) const {
    if (!container) return -1;
    if (container == us) return 0;
    if (!isDortlu) return container == opponent ? 1 : -1;
    for (int k = 0; k < 4; ++k)
        if (players[k] == container) return k;
    return -1;
}

// The inverse of seatOf, except that at a two-seat table any seat other than 0 means the opponent.
// At a four-seat table a number outside 0..3 gives null.
engine::Node* GameManager::seatNode(int seat) const {
    if (!isDortlu) return seat == 0 ? us : opponent;
    return seat >= 0 && seat < 4 ? players[seat] : nullptr;
}

// Lists the children that carry a Card, in sibling order; for the pile that is the order of play,
// with the top card last. Children waiting for destruction are skipped, so a card counts as gone
// once destroyNow has run. The result is a copy, so callers may reparent cards while walking it.
std::vector<engine::Node*> GameManager::cardsIn(const Node* holder) const {
    std::vector<Node*> out;
    if (!holder) return out;
    for (const auto& c : holder->children())
        if (!c->destroyPending() && c->get<Card>()) out.push_back(c.get());
    return out;
}

// Has the same order as cardsIn(throwedCards), so an index found in one list is valid in the
// other.
std::vector<PlayCard> GameManager::pileCards() const {
    std::vector<PlayCard> out;
    for (Node* n : cardsIn(throwedCards)) out.push_back(n->get<Card>()->playCard());
    return out;
}

Card* GameManager::cardOf(Node* n) const {
    return n ? n->get<Card>() : nullptr;
}

// Null for a missing seat or one without an AIScript; callers then skip that computer's step.
AIScript* GameManager::aiOf(Node* seat) const {
    return seat ? seat->get<AIScript>() : nullptr;
}

// May be called twice for one card, since the pending test makes the second call do nothing.
// Tweens are killed first so that none keeps moving a dying node, and the move to trash takes the
// card out of its old holder at once.
void GameManager::destroyNow(Node* n) {
    if (!n || n->destroyPending()) return;
    tween::kill(n);
    if (trash) n->setParent(trash, false);
    engine::Destroy(n);
}

void GameManager::setText(Text* t, const std::string& s) {
    if (t) t->text = s;
}
void GameManager::setText(Text* t, int v) {
    setText(t, std::to_string(v));
}

// For example, worldAt(85, -430) gives (460, 237, 0).
engine::Vec3 GameManager::worldAt(float dx, float dy) const {
    // The world is the 750 x 1334 layout; offsets are given in layout units from the centre.
    return Vec3(375.f + dx, 667.f + dy, 0);
}

void GameManager::refreshScoreTexts() {
    if (!isDortlu) {
        setText(usText, usPoint);
        setText(opponentText, opponentPoint);
        setText(usCardText, usCardPoint);
        setText(opponentCardText, opponentCardPoint);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        setText(pointsText[k], playerPoints[k]);
        setText(cardPointsText[k], cardPoints[k]);
    }
    // The human has this extra label at a four-seat table, fed from the same value as seat 0.
    setText(usCardText, cardPoints[0]);
}

// totalColours chooses a colour for each total from both scores and the target; Keep leaves the
// label in the colour it already has.
void GameManager::colourTotals() {
    auto [u, o] = totalColours(usPoint, opponentPoint, endingNumber);
    auto apply = [](Text* t, TextColour c) {
        if (!t || c == TextColour::Keep) return;
        t->setColor(c == TextColour::Green ? kGreen : c == TextColour::Red ? kRed : kWhite);
    };
    apply(usText, u);
    apply(opponentText, o);
}

// ---- lifecycle ----------------------------------------------------------------------------

void GameManager::Awake() {
    auto& c = context();
    c.get<TableRegistry>().gameManager = this;
    // A random source, menus or ads set before Awake are kept. Otherwise the table falls back on
    // its own, so later code can call rng and menus without testing for null.
    if (!rng) rng = &engineRandom_;
    if (!menus) {
        defaultMenus_ = std::make_unique<TableMenus>();
        menus = defaultMenus_.get();
    }
    if (!ads) {
        defaultAds_ = std::make_unique<TableAds>();
        ads = defaultAds_.get();
    }
    TablePassword(*this);
    // Picture names are indexed by card id. A list supplied beforehand is kept, and makeCard uses
    // pictureNameOf for ids beyond its end.
    if (deckSprites.empty())
        for (int id = 0; id < kDeckSize; ++id) deckSprites.push_back(pictureNameOf(id));

    auto& prefs = c.prefs();
    screenHeight = static_cast<float>(c.screen().height);
    screenWidth = static_cast<float>(c.screen().width);
    c.log().debug("ScreenWidth::" + std::to_string(static_cast<int>(screenWidth)));
    c.log().debug("screenHeight::" + std::to_string(static_cast<int>(screenHeight)));
    // A stored size overrides the measured one. Zero or less falls back to the 750 x 1334 layout,
    // which keeps the scales positive and the aspect division below defined.
    if (prefs.hasKey("ScreenWidth")) screenWidth = prefs.getFloat("ScreenWidth", screenWidth);
    if (prefs.hasKey("ScreenHeight")) screenHeight = prefs.getFloat("ScreenHeight", screenHeight);
    if (screenWidth <= 0) screenWidth = 750;
    if (screenHeight <= 0) screenHeight = 1334;
    // On a 1080 x 1920 screen both scales come to about 1.44: 1920 / 1334 and 1080 / 750.
    screenSize = screenHeight / 1334.f;
    screenSizeX = screenWidth / 750.f;
    c.log().debug("TEMP ASPECT:" + std::to_string(screenWidth / screenHeight));
}

void GameManager::OnDestroy() {
    // Clears the entry only while it still points here, so the end of an old table cannot
    // unregister a newer one.
    if (auto* reg = context().find<TableRegistry>(); reg && reg->gameManager == this)
        reg->gameManager = nullptr;
}

void GameManager::Start() {
    auto& prefs = context().prefs();
    if (ads && ads->IsHouseAdsInited()) ads->LoadVenkorGamesContentToPanel();
    // The lambda captures nothing and takes the table as a parameter on purpose: parameters are
    // copied into the coroutine's frame, while captures would die with the temporary lambda before
    // the first resume.
    startCoroutine([](GameManager* self) -> engine::Routine {
        co_await engine::NextFrame{};  // the games service signs in one frame later
        if (self->context().prefs().hasKey("signedIn"))
            self->menus->ConnectOrDisconnectOnGooglePlayGames();
    }(this));
    menus->GameHelpOnOff();
    if (!prefs.hasKey("gameMod")) prefs.setString("gameMod", "İKİLİ");
    // A target that is missing or is not a whole number is replaced by 51, which is also stored,
    // so the next start finds a readable value.
    std::optional<int> target;
    if (prefs.hasKey("roundEnd")) target = parseWhole(prefs.getString("roundEnd"));
    if (target) {
        endingNumber = *target;
        setText(endCount, "Bitiş\n" + std::to_string(endingNumber));
        setText(endCountText2, "Bitiş\n" + std::to_string(endingNumber));
    } else {
        prefs.setString("roundEnd", "51");
        endingNumber = 51;
    }
    // The mode has to be settled here, because the visible parents, the pile position and the
    // choice of set-up and deck below depend on isDortlu and isEsli.
    const Mode m = modeFromPreference(prefs.getString("gameMod"));
    isDortlu = m != Mode::Ikili;
    isEsli = m == Mode::Esli;
    if (isDortlu) menus->SetGameModeText(isEsli ? "EŞLİ" : "DÖRTLÜ");
    if (aiPlayersParent) aiPlayersParent->setActive(isDortlu);
    if (vsParent) vsParent->setActive(!isDortlu);
    if (fligran1) fligran1->setActive(!isDortlu);
    if (fligran2) fligran2->setActive(isDortlu);
    if (throwedText2 && throwedText2->node().parent())
        throwedText2->node().parent()->setActive(isDortlu);
    LateForThrowedCards();
    if (isDortlu) {
        Esli_Init();
        Esli_CreateDeck();
    } else {
        Init();
        CreateDeck();
    }
    ads->RequestInterstitial();
    PlaceThrowedCards();
}

// ---- set-up -------------------------------------------------------------------------------

int GameManager::drawDealer() {
    if (!isDortlu) {
        // Five of the ten values, 0 to 4, pick the human, so both sides get an equal share.
        const int r = rng->intIn(0, 9);
        currentPlayerNumber = r < 5 ? 0 : 1;
        currentPlayer = r < 5 ? us : opponent;
    } else {
        // Each seat owns 25 of the 100 values: 0-24 is seat 0, 25-49 seat 1, 50-74 seat 2 and
        // 75-99 seat 3.
        const int g = rng->intIn(0, 99);
        currentPlayerNumber = g <= 24 ? 0 : g <= 49 ? 1 : g <= 74 ? 2 : 3;
        currentPlayer = players[currentPlayerNumber];
    }
    // The deck methods move on from this seat before they deal, so the drawn seat is not the one
    // that starts: a draw of seat 2 at a four-seat table lets seat 3 begin.
    dealerPlayer = currentPlayer;
    return currentPlayerNumber;
}

// Gives seats 1 to 3 identities that differ from each other and from `avoid`, an index into
// ai_names; -1 avoids nothing. If the list is too short for that, the redraws run out and a repeat
// is accepted.
void GameManager::drawComputers(int avoid) {
    const int n = static_cast<int>(ai_names.size());
    if (n == 0) return;
    std::vector<int> taken;
    if (avoid >= 0) taken.push_back(avoid);
    for (int s = 1; s <= 3; ++s) {
        int k = rng->intIn(0, n - 1);
        // Redraw until it differs; a short list of identities cannot hang the table.
        for (int tries = 0; tries < 1000 && std::find(taken.begin(), taken.end(), k) != taken.end();
             ++tries)
            k = rng->intIn(0, n - 1);
        taken.push_back(k);
        setText(playersName[s], ai_names[k]);
        // Names and pictures are paired by index. When the picture list is shorter, the seat keeps
        // the picture it had.
        if (playerPics[s] && k < static_cast<int>(ai_pictures.size()))
            playerPics[s]->sprite = ai_pictures[k];
    }
}

// A missing UserGold key marks the first run: sound is then set to "ON" and a balance of 0 is
// stored before the load below. The preferences are written before the menus are called.
static void applyGoldAndFirstRun(GameManager& gm) {
    auto& prefs = gm.context().prefs();
    if (!prefs.hasKey("Blof")) prefs.setString("Blof", "OFF");
    if (prefs.hasKey("UserGold")) {
        gm.menus->BlofOnOff();
        gm.menus->AudioOnOff();
    } else {
        prefs.setString("Audio", "ON");
        gm.menus->BlofOnOff();
        gm.menus->AudioOnOff();
        StoreGold(0, gm.password);
    }
    gm.usGold = LoadStoredGold(gm.password);  // unreadable gold counts as none
    // playersGold[0] mirrors usGold, so a change to one has to be copied to the other.
    gm.playersGold[0] = gm.usGold;
    if (gm.usGoldText) gm.usGoldText->text = std::to_string(gm.usGold);
}

void GameManager::Init() {
    const int n = static_cast<int>(ai_names.size());
    if (n > 0) {
        const int k = rng->intIn(0, n - 1);
        setText(opName, ai_names[k]);
        if (opPic && k < static_cast<int>(ai_pictures.size())) opPic->sprite = ai_pictures[k];
    }
    auto& prefs = context().prefs();
    setText(usNameText, prefs.hasKey("username") ? prefs.getString("username") : "Siz");
    if (prefs.hasKey("selectedCard")) menus->GetSelectedCard();
    if (prefs.hasKey("selectedPic")) menus->GetProfileSelect();
    drawDealer();
    setText(endCount, "Bitiş\n" + std::to_string(endingNumber));
    setText(endCountText2, "Bitiş\n" + std::to_string(endingNumber));
    applyGoldAndFirstRun(*this);
    // The opponent's gold is drawn from the human's, so this has to follow applyGoldAndFirstRun,
    // which loads the balance.
    opponentGold = computerGoldDraw(usGold, *rng);
    setText(opponentGoldText, opponentGold);
    usCardPoint = opponentCardPoint = 0;
    setText(usCardText, 0);
    setText(opponentCardText, 0);
    usPoint = 0;
    setText(usText, 0);
}

void GameManager::Esli_Init() {
    drawComputers(-1);
    auto& prefs = context().prefs();
    setText(usNameText, prefs.hasKey("username") ? prefs.getString("username") : "Siz");
    if (playersName[0] && usNameText) playersName[0]->text = usNameText->text;
    if (prefs.hasKey("selectedCard")) menus->GetSelectedCard();
    if (prefs.hasKey("selectedPic")) menus->GetProfileSelect();
    drawDealer();
    // Has to precede the loop, whose draws for seats 1 to 3 work from the balance loaded here.
    applyGoldAndFirstRun(*this);
    for (int s = 1; s <= 3; ++s) {
        playersGold[s] = computerGoldDraw(usGold, *rng);
        setText(playersGoldText[s], playersGold[s]);
    }
    usCardPoint = 0;
    setText(usCardText, 0);
    usPoint = 0;
    setText(usText, 0);
}

void GameManager::NewGame() {
    menus->OnNewGame();
    ads->RequestInterstitial();
    FirebaseManager::SendEventWhenSingleGameStarts();
    effectisAlive = false;
    // The turning light starts itself again on completion, so it must be killed; it would not run
    // out by itself.
    if (effectImage) tween::kill(&effectImage->node());
    // Has to come before the new deal: CleanGame cancels pending invokes, and a deal scheduled
    // earlier would be cancelled with them.
    CleanGame();
    if (isDortlu) {
        drawDealer();
        // Looks for the identity that uses the human's own picture, so that drawComputers keeps it
        // away from the other seats. It stays -1 when no picture matches.
        int k = -1;
        if (usImage)
            for (size_t i = 0; i < ai_pictures.size(); ++i)
                if (ai_pictures[i] == usImage->sprite) {
                    k = static_cast<int>(i);
                    break;
                }
        drawComputers(k);
        Esli_CreateDeck();
    } else {
        drawDealer();
        const int n = static_cast<int>(ai_names.size());
        if (n > 0) {
            const int k = rng->intIn(0, n - 1);
            setText(opName, ai_names[k]);
            if (opPic && k < static_cast<int>(ai_pictures.size())) opPic->sprite = ai_pictures[k];
        }
        CreateDeck();
    }
    menus->SlideOutPanel(popUpEnding);
    if (ads && context().scenes().activeScene().name == "Offline") ads->ShowBanner();
}

void GameManager::CleanGame() {
    // Nothing of the old game may reach the new one: every step and every tween stops here.
    cancelInvoke();
    stopAllCoroutines();
    tween::killAll(false);
    // Comes after killAll, because closing the buttons starts new slides that would otherwise be
    // stopped halfway.
    CloseBlofButtons();
    DisarmBlof();
    wrongMove = false;
    wrongMoveResolving = false;
    backButtonRewardedFailed = true;
    // The held card and an unclaimed gold bonus belong to the old game, so a late reward must not
    // find them.
    rewardedFailedCard = engine::NodeRef();
    pendingGoldBonus.Clear();
    gameOver_ = false;
    claimAnswered_ = false;

    for (int s = 0; s < 4; ++s) {
        setText(pointsText[s], 0);
        setText(cardPointsText[s], 0);
        turnPoints[s] = playerPoints[s] = cardPoints[s] = 0;
        // Seat 0 is the human, whose gold is kept; the cards under us are cleared by the last loop
        // of this method.
        if (s == 0) continue;
        playersGold[s] = 0;
        setText(playersGoldText[s], 0);
        if (auto* ai = aiOf(players[s])) ai->blofCount1 = ai->blofCount2 = 0;
        for (Node* c : cardsIn(players[s])) destroyNow(c);
    }
    blofCount1 = blofCount2 = 0;
    turnUs = turnOp = 0;
    if (giftHolder && giftHolder->child(0)) {
        Node* first = giftHolder->child(0);
        setAlpha(imageOf(first), 0);
        if (first->child(0))
            if (auto* t = first->child(0)->get<Text>()) t->setAlpha(0);
        first->setLocalPosition(Vec3(0, 0, 0));
    }
    if (giftHolder) giftHolder->setActive(false);
    if (deckHolder) deckHolder->setColor(kWhite);
    if (deckHolder2) deckHolder2->setColor(kWhite);
    opponentGold = cleanupOpponentGold(usGold, *rng);
    setText(opponentGoldText, opponentGold);
    for (int s = 1; s <= 3; ++s) {
        playersGold[s] = computerGoldDraw(usGold, *rng);
        setText(playersGoldText[s], playersGold[s]);
    }
    if (usText) usText->setColor(kWhite);
    if (opponentText) opponentText->setColor(kWhite);
    opponentPoint = 0;
    setText(opponentText, 0);
    throwedPoint = 0;
    setText(throwedText, 0);
    setText(throwedText2, 0);
    usPoint = 0;
    setText(usText, 0);
    opponentCardPoint = usCardPoint = 0;
    setText(opponentCardText, 0);
    setText(usCardText, 0);
    if (BackTaken)
        for (const auto& slot : BackTaken->children()) {
            // Stopping the tweens and invokes also stopped the fade that would have emptied this
            // slot, so its picture is hidden and its mark destroyed by hand.
            setAlpha(slot->get<Image>(), 0);
            if (slot->child(0)) engine::Destroy(slot->child(0));
        }
    // Cards may be caught in any of these holders: fanning out under the rotation parents, flying
    // away under garbage, or travelling under movingCardParent after a tap.
    for (Node* holder : {us, opponent, throwedCards, rotationParent, rotationOpponentParent,
                         garbage, movingCardParent})
        for (Node* c : cardsIn(holder)) destroyNow(c);
}

void GameManager::DevamButton() {
    ads->RequestInterstitial();
    // The gains shown with a plus sign on the turn-end panel are per hand, so they return to zero
    // before the next deal.
    turnOp = turnUs = 0;
    turnPoints.fill(0);
    ReplayWithCreate();
    menus->SlideOutPanel(turnEndPanel);
}

// Deals again unless a total has reached the target; at a target of 51, exactly 51 already stops
// it. The test matters because Second_ReplayWithCreate also comes here once the game is decided,
// and a new deal must not start behind the game-over panel.
void GameManager::ReplayWithCreate() {
    if (isDortlu) {
        for (int p : playerPoints)
            if (p >= endingNumber) return;
        Glows_Off();
        Esli_CreateDeck();
        return;
    }
    if (usPoint >= endingNumber || opponentPoint >= endingNumber) return;
    fadeTo(usGlowImage, 0, 0.1);
    fadeTo(opponentGlowImage, 0, 0.1);
    CreateDeck();
}

// ClearCenter picks this for its last landing card when the game is decided, and TurnEndSlide when
// another deal follows.
void GameManager::Second_ReplayWithCreate(Node* card) {
    destroyNow(card);
    ReplayWithCreate();
}

void GameManager::TurnEndSlide(Node* card) {
    destroyNow(card);
    TurnEndSlideNoCard();
}

// ClearCenter calls this directly when the last pile is empty, since no card then lands to open
// the panel.
void GameManager::TurnEndSlideNoCard() {
    if (Json_Android_Int) ads->ShowInterstitial();
    TurnEndAttiributes();
    if (turnEndDortlu) turnEndDortlu->setActive(isDortlu);
    if (turnEndIkili) turnEndIkili->setActive(!isDortlu);
    menus->SlidePanel(turnEndPanel, 0);
}

// Fills only the half of the turn-end panel that belongs to the current layout, with the gain of
// this hand beside the total: 8 points are shown as "+8".
void GameManager::TurnEndAttiributes() {
    if (isDortlu) {
        for (int s = 0; s < 4; ++s) {
            if (turnPanelDortluPics[s] && playerPics[s])
                turnPanelDortluPics[s]->sprite = playerPics[s]->sprite;
            if (turnendPanelDortluNames[s] && playersName[s])
                turnendPanelDortluNames[s]->text = playersName[s]->text;
            setText(turnendPanelDortluPoints[s], playerPoints[s]);
            setText(turnendPanelDortluPlusPoints[s], "+" + std::to_string(turnPoints[s]));
        }
        return;
    }
    if (turnEndUsName && usNameText) turnEndUsName->text = usNameText->text;
    if (turnEndOpName && opName) turnEndOpName->text = opName->text;
    if (turnEndUsPic && usImage) turnEndUsPic->sprite = usImage->sprite;
    if (turnEndOpPic && opPic) turnEndOpPic->sprite = opPic->sprite;
    setText(turnEndUsPoint, usPoint);
    setText(turnEndOpPoint, opponentPoint);
    setText(turnEndUsPlusPoint, "+" + std::to_string(turnUs));
    setText(turnEndOpPlusPoint, "+" + std::to_string(turnOp));
}

void GameManager::DestroyOnEndMove(Node* card) {
    destroyNow(card);
}

void GameManager::showEndOffer() {
    if (!rewardedVideoButton || !rewardedVideoButton->node().parent() || !otherGames) return;
    bool ready = false;
    // An ad service that throws is treated as having no video, so the game-over panel still opens.
    try {
        ready = ads && ads->IsInitialized() && ads->IsRewardedReady();
    } catch (...) {
        ready = false;
    }
    // Exactly one of the two is visible: the video offer when a video is ready, the other-games
    // button when not.
    rewardedVideoButton->node().parent()->setActive(ready);
    otherGames->setActive(!ready);
}

// The game-over light: rays turning for a win or a draw, a still glow for a loss.
void GameManager::showEndEffect(bool rotating, Color colour) {
    if (!effectImage) return;
    Node* effect = &effectImage->node();
    if (rotating) {
        effectImage->sprite = rotatingEffectSprite;
        // The native size belongs to the picture, so it is taken after the sprite has been
        // changed.
        effectImage->setNativeSize();
        effect->setLocalScale(Vec3(1.5f, 1.5f, 0));
        effectisAlive = true;
        // From here the rotation keeps renewing itself until its tween is killed or the node is
        // gone.
        InfiniteRotate(180, effect, true);
    } else {
        effectImage->sprite = defaultEffectSprite;
        effect->setLocalEulerAngles(Vec3(0, 0, 0));
        effectImage->setNativeSize();
        effect->setLocalScale(Vec3(1, 1.1f, 0));
    }
    effectImage->setColor(colour);
}

void GameManager::sendBlofEvent() {
    if (blofOn())
        FirebaseManager::SendEventWhenBlofOn();
    else
        FirebaseManager::SendEventWhenBlofOff();
}

// The mark is expected as the first child of the picture; a picture without children simply gets
// none.
static void winnerMark(engine::Image* pic, bool on) {
    if (pic && pic->node().child(0)) pic->node().child(0)->setActive(on);
}

// `result` is 1 for a win, -1 for a loss and 0 for a draw. The fields named winner always show the
// opponent and those named loser the human, whoever won; only colours, marks and texts follow the
// result.
void GameManager::EndGamePanelAttiributes(int result) {
    showEndOffer();
    if (vsPanel) vsPanel->setActive(true);
    if (dortluPanel) dortluPanel->setActive(false);
    sendBlofEvent();
    if (winnerImage && opPic) winnerImage->sprite = opPic->sprite;
    if (nameTextWinner && opName) nameTextWinner->text = opName->text;
    setText(winnerPointText, opponentPoint);
    if (loserImage && usImage) loserImage->sprite = usImage->sprite;
    if (nameTextLoser && usNameText) nameTextLoser->text = usNameText->text;
    setText(loserPointText, usPoint);
    auto colour = [](Text* t, Color c) {
        if (t) t->setColor(c);
    };
    if (result == -1) {
        colour(winnerPointText, kGreen);
        colour(loserPointText, kRed);
        winnerMark(winnerImage, true);
        winnerMark(loserImage, false);
        showEndEffect(false, kRed);
        setText(winLoseText, "KAYBETTİNİZ!");
        menus->PlayLose();
    } else {
        const bool won = result == 1;
        colour(winnerPointText, won ? kRed : kWhite);
        colour(loserPointText, won ? kGreen : kWhite);
        winnerMark(winnerImage, false);
        winnerMark(loserImage, won);
        showEndEffect(true, won ? kGold : kWhite);
        setText(winLoseText, won ? "KAZANDINIZ!" : "BERABERE!");
        if (won) menus->PlayWin();
    }
    // AddGold settles and stores gold on each call, so this panel must be filled once per finished
    // game.
    AddGold();
}

void GameManager::EndDortluGamePanelAttiributes(bool won) {
    showEndOffer();
    if (vsPanel) vsPanel->setActive(false);
    if (dortluPanel) dortluPanel->setActive(true);
    // Maps each panel row to the seat it shows. In Esli the rows form pairs: rows 0 and 1 turn
    // green on a win, rows 2 and 3 on a loss.
    const std::array<int, 4> rows = EndRowSeats(isEsli);
    for (int r = 0; r < 4; ++r) {
        const int m = rows[r];
        if (endPanelDortluPics[r] && playerPics[m])
            endPanelDortluPics[r]->sprite = playerPics[m]->sprite;
        if (endPanelDortluNames[r] && playersName[m])
            endPanelDortluNames[r]->text = playersName[m]->text;
        // The colouring below compares these texts, so they have to be written first.
        setText(endPanelDortluPoints[r], playerPoints[m]);
    }
    auto row = [&](int r, bool green) {
        if (endPanelDortluPoints[r]) endPanelDortluPoints[r]->setColor(green ? kGreen : kRed);
        winnerMark(endPanelDortluPics[r], green);
    };
    auto textOf = [&](int r) {
        return endPanelDortluPoints[r] ? endPanelDortluPoints[r]->text : std::string();
    };
    if (won) {
        if (isEsli) {
            FirebaseManager::SendEventWhenEsliGameEndsWithWin();
            sendBlofEvent();
            for (int r = 0; r < 4; ++r) row(r, r < 2);
        } else {
            FirebaseManager::SendEventWhenDortluGameEndsWithWin();
            // Rows level with row 0 share the win: totals of 60, 45, 60 and 30 mark rows 0 and 2.
            for (int r = 0; r < 4; ++r) row(r, textOf(r) == textOf(0));
        }
    } else {
        if (isEsli) {
            FirebaseManager::SendEventWhenEsliGameEndsWithLose();
            sendBlofEvent();
            for (int r = 0; r < 4; ++r) row(r, r >= 2);
        } else {
            FirebaseManager::SendEventWhenDortluGameEndsWithLose();
            // Finds the highest total by reading the labels back, an unreadable one counting as
            // -1. Rows that show that total are marked: 40, 55, 55 and 20 mark rows 1 and 2.
            int best = -1;
            for (int r = 0; r < 4; ++r) best = std::max(best, parseWhole(textOf(r)).value_or(-1));
            for (int r = 0; r < 4; ++r) row(r, textOf(r) == std::to_string(best));
        }
    }
    showEndEffect(won, won ? kGold : kRed);
    setText(winLoseText, won ? "KAZANDINIZ!" : "KAYBETTİNİZ!");
    if (won)
        menus->PlayWin();
    else
        menus->PlayLose();
    AddGold();
}

// Hands the final scores and balances to SettleGame and adopts the balances it returns, so a
// second call would settle on gold that has already been paid out.
void GameManager::AddGold() {
    GameEndGold in;
    in.isDortlu = isDortlu;
    in.isEsli = isEsli;
    in.usPoint = usPoint;
    in.opponentPoint = opponentPoint;
    in.playerPoints = playerPoints;
    in.usGold = usGold;
    in.opponentGold = opponentGold;
    in.playersGold = playersGold;
    lastPayout = SettleGame(in);
    usGold = lastPayout.usGold;
    opponentGold = lastPayout.opponentGold;
    playersGold = lastPayout.playersGold;
    // The whole array has just been replaced, so seat 0 is lined up with usGold again.
    playersGold[0] = usGold;
    setText(usGoldText, usGold);
    setText(opponentGoldText, opponentGold);
    for (int s = 1; s <= 3; ++s) setText(playersGoldText[s], playersGold[s]);
    // Only the human's gold is stored; the computers' balances are drawn afresh by CleanGame.
    StoreGold(usGold, password);
    // The bonus is offered here and not yet added to usGold; CleanGame withdraws it when a new
    // game starts.
    pendingGoldBonus.Offer(lastPayout.pendingBonus);
    menus->OnGoldSettled();
}

void GameManager::LoadOnlineLevel() {
    ads->StopAllRoutines();
    ads->HideBanner();
    invoke("LoadOnlineLevel", 1.0, [this] {
        // Hidden a second time in case a banner appeared during the one-second wait.
        ads->HideBanner();
        context().scenes().load("Online");
    });
}

void GameManager::Restart() {
    context().scenes().load(0);
}

// Stores the number as given, while the event only tells zero from non-zero.
void GameManager::ConsentButtonClicked(int choice) {
    context().prefs().setInt("UserConsent", choice);
    FirebaseManager::SendEventWhenConsentDesided(choice != 0);
    menus->SlideOutPanel(ConsentPanel);
}

// ---- deck and deal ------------------------------------------------------------------------

void GameManager::shuffleCards() {
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments.
    offline::shuffleCards(deckList, *rng);
}

void GameManager::RealShuffle() {
    realShuffle(deckList, *rng, shuffleCount);
}

// The doubled-reward offer of the game-over panel is refreshed at every deal.
void GameManager::refreshDealOffer() {
    // Requests a video only when the ad service is running but has none ready. In the other cases,
    // no ad service included, the button and its text are restored.
    if (ads->IsInitialized() && !ads->IsRewardedReady()) {
        ads->RequestRewardedVideo();
    } else {
        if (rewardedVideoButton) rewardedVideoButton->interactable = true;
        setText(rewardedText, kOfferText);
    }
}

// A new deck in order, shuffled and fixed up; ends with the centre deal.
void GameManager::shuffleAndDeal(bool checkDuplicates) {
    // Closes the hand to taps while the cards are being shuffled and dealt.
    mayPlay = false;
    // Starts each rank at four cards; throwCard counts them down as the human plays.
    cardRemain.fill(4);
    deckList.resize(kDeckSize);
    for (int i = 0; i < kDeckSize; ++i) deckList[i] = i;
    shuffleCount = 0;
    RealShuffle();
    // Both fix-ups act on the shuffled order, so they must follow RealShuffle and be finished
    // before AnimateCardToCenter starts taking cards from the end.
    jackFixUp(deckList);
    if (checkDuplicates && firstDuplicate(deckList)) FirebaseManager::SendEventWhenMultipleCard();
    pointCardFixUp(deckList);
    AnimateCardToCenter();
}

// The start alternates between the two sides: dealerPlayer still holds whoever began the previous
// deal, or the side just drawn, and the other side takes over.
void GameManager::CreateDeck() {
    refreshDealOffer();
    if (deckHolder) deckHolder->setColor(kWhite);
    if (dealerPlayer == us) {
        currentPlayerNumber = 1;
        currentPlayer = opponent;
    } else {
        currentPlayerNumber = 0;
        currentPlayer = us;
    }
    // lastTaker needs a seat from the beginning, because ClearCenter credits the last pile to it
    // even if nobody has captured.
    dealerPlayer = lastTaker = currentPlayer;
    shuffleAndDeal(true);
}

void GameManager::Esli_CreateDeck() {
    refreshDealOffer();
    if (deckHolder2) deckHolder2->setColor(kWhite);
    // A dealer that is not found counts as seat 0. The start then moves one seat on and wraps:
    // after seat 3 comes (3 + 1) % 4 = 0.
    const int dealerSeat = std::max(0, seatOf(dealerPlayer));
    currentPlayerNumber = (dealerSeat + 1) % 4;
    dealerPlayer = players[currentPlayerNumber];
    lastTaker = currentPlayer = dealerPlayer;
    shuffleAndDeal(false);
}

void GameManager::LateForThrowedCards() {
    invoke("LateForThrowedCards", 0.1, [this] { PlaceThrowedCards(); });
}

void GameManager::PlaceThrowedCards() {
    if (!throwedCards) return;
    // Height above the parent's origin: 200 or 186 units at a four-seat table, 60 or 110.9 at a
    // two-seat one, the first of each pair when isTall() holds.
    const float y = isDortlu ? (isTall() ? 200.f : 186.f) : (isTall() ? 60.f : 110.9f);
    throwedCards->setLocalPosition(Vec3(0, y, 0));
}

// Builds a card with its back showing. Its values are read here through TileGetValue and not left
// to Card::Start, because the deal uses the points and the rank straight away.
engine::Node* GameManager::makeCard(int id, bool clickable) {
    Node* n = node().addChild("Card");
    auto& img = n->add<Image>();
    img.sprite = cardBG;
    n->setSize({150, 210});
    img.setNativeSize();
    auto& card = n->add<Card>();
    card.id = id;
    card.cardSprite =
        id >= 0 && id < static_cast<int>(deckSprites.size()) ? deckSprites[id] : pictureNameOf(id);
    card.faceDown = true;
    card.TileGetValue();
    if (clickable) {
        auto& b = n->add<engine::Button>();
        // The listener does not know its card; OnCardClick asks the input for the selected node.
        b.onClick.addListener([this] { OnCardClick(); });
    }
    return n;
}

// Lays four cards on the pile, at 0.25, 0.5, 0.75 and 1 second. The first three stay face down;
// the fourth is turned over and, when it lands, starts the deal to the hands.
void GameManager::AnimateCardToCenter() {
    PlaceThrowedCards();
    for (int k = 0; k < 4; ++k) {
        invoke("AnimateCardToCenter", 0.25 * k + 0.25, [this, k] {
            // The developer panel can empty the stock mid-deal: then there is nothing to lay.
            if (deckList.empty()) return;
            const int id = deckList.back();
            // Centre cards get a Button too, but OnCardClick refuses them because their parent is
            // not us.
            Node* card = makeCard(id, true);
            deckList.pop_back();
            Image* stock = isDortlu ? deckHolder2 : deckHolder;
            if (stock) card->setPosition(stock->node().position());
            card->setLocalScale(isDortlu ? Vec3(0.75f, 0.75f, 1) : Vec3(1, 1, 1));
            card->setParent(throwedCards, true);
            const int c = rng->intIn(-15, 14);
            const int d = rng->intIn(-20, 19);
            const int e = rng->intIn(-20, 19);
            menus->PlayThrow();
            if (k == 3) {
                // The callback keeps a NodeRef and not the pointer, since the card can be
                // destroyed before the tween ends; the ref then tests false.
                engine::NodeRef ref(card);
                // At 270 degrees the card stands edge-on, so cardFlip2 can change the picture
                // unseen before it turns the card flat.
                tween::rotate(card, Vec3(0, 270, static_cast<float>(c)), 0.1)
                    .onComplete([this, ref] {
                        if (ref) cardFlip2(ref.get());
                    });
                tween::moveLocal(card, Vec3(static_cast<float>(d), static_cast<float>(e), 0), 0.2)
                    .onComplete([this] { CreateAndAnimateCards(currentPlayer); });
                tween::scale(card, 1.f, 0.2);
                BackTakenCardsWithMark(card, card);
                // The labels show the points of the open card alone; GameLogic recomputes them
                // from the whole pile after the first throw.
                throwedPoint = cardOf(card)->cardPoint;
                setText(throwedText, throwedPoint);
                setText(throwedText2, throwedPoint);
            } else {
                tween::rotate(card, Vec3(0, 0, static_cast<float>(c)), 0.1);
                tween::moveLocal(card, Vec3(static_cast<float>(d), static_cast<float>(e), 0), 0.2);
                tween::scale(card, 1.f, 0.2);
            }
            const int left = static_cast<int>(deckList.size());
            setText(deckListCountText, left);
            setText(deckListCountText2, left);
        });
    }
}

// Deals four cards to each seat, one card every 0.25 seconds, beginning with `tr`; an unknown
// holder counts as seat 0. That makes 8 cards at two seats and 16 at four.
void GameManager::CreateAndAnimateCards(Node* tr) {
    mayPlay = false;
    const int steps = isDortlu ? 16 : 8;
    const int first = std::max(0, seatOf(tr));
    for (int i = 0; i < steps; ++i) {
        invoke("CreateAndAnimateCards", 0.25 * i + 0.25, [this, i, first] {
            if (deckList.empty()) return;
            Node* seat = nullptr;
            // Four cards in a row go to the same seat. With first = 2, steps 0-3 go to seat 2, 4-7
            // to seat 3, 8-11 to seat 0 and 12-15 to seat 1.
            if (isDortlu)
                seat = players[(first + i / 4) % 4];
            else
                seat = i < 4 ? seatNode(first) : seatNode(1 - first);
            if (!seat) return;
            const bool human = seat == us;
            const int id = deckList.back();
            Node* card = makeCard(id, human);
            deckList.pop_back();
            Image* stock = isDortlu ? deckHolder2 : deckHolder;
            // Tested after pop_back, so the stock picture disappears together with its last card.
            if (deckList.empty() && stock) stock->setAlpha(0);
            if (stock) card->setPosition(stock->node().position());
            card->setLocalScale(isDortlu ? Vec3(0.5f, 0.5f, 1) : Vec3(1, 1, 1));
            card->setParent(seat, true);
            menus->PlayThrow();
            if (human) {
                engine::NodeRef ref(card);
                tween::rotate(card, Vec3(0, 270, 0), 0.075).setDelay(0.1).onComplete([this, ref] {
                    if (ref) cardFlip2(ref.get());
                });
                cardOf(card)->TileGetValue();
                BackTakenCardsWithMark(card, card);
            }
            engine::NodeRef ref(card);
            // The step number travels with the card, because the receiving method recognises the
            // end of the deal by it: 7 at two seats, 15 at four.
            auto done = [this, ref, i] {
                if (!ref) return;
                if (isDortlu)
                    Esli_ChangeParent(ref.get(), i);
                else
                    ChangeParent(ref.get(), i);
            };
            if (!isDortlu || human) {
                tween::moveLocal(card, Vec3(0, -50, 0), 0.25).onComplete(done);
                if (isDortlu) tween::scale(card, 1.f, 0.25);
            } else {
                const int s = seatOf(seat);
                // Spreads the four cards evenly about the middle: i % 4 of 0, 1, 2 and 3 gives
                // -90, -30, 30 and 90.
                const float step = 60.f * (i % 4) - 90.f;
                // Seats 1 and 3 hold their cards turned sideways, so the spread runs along y for
                // them and along x for seat 2.
                if (s == 1) {
                    tween::rotate(card, Vec3(0, 0, 90), 0.25);
                    tween::moveLocal(card, Vec3(21.5f, step, 0), 0.25).onComplete(done);
                } else if (s == 2) {
                    tween::moveLocal(card, Vec3(step, 5.5f, 0), 0.25).onComplete(done);
                } else {
                    tween::rotate(card, Vec3(0, 0, -90), 0.25);
                    tween::moveLocal(card, Vec3(-21.5f, step, 0), 0.25).onComplete(done);
                }
                tween::scale(card, 0.3f, 0.25);
            }
            const int left = static_cast<int>(deckList.size());
            setText(isDortlu ? deckListCountText2 : deckListCountText, left);
        });
    }
}

static void fan(GameManager& gm, engine::Node* card, engine::Node* holder, engine::Node* hand,
                bool human, int count) {
    card->setParent(holder, true);
    // Read after setParent, so k is the card's place in the holder and not in the hand.
    const int k = card->siblingIndex();
    const Vec3 p = card->position();
    const float sx = 1, sy = 1;  // offsets are layout units
    // For the human, k = 0, 1, 2, 3 shifts x by -55, 0, 55, 110 and y by 70, 62.5, 55, 47.5. The
    // opponent's offsets have the opposite signs. The holder itself turns 7.5 degrees further with
    // each card, up to 30.
    const Vec3 to = human ? Vec3(p.x + 55 * sx * (k - 1), p.y + 70 * sy - 7.5f * sy * k, 0)
                          : Vec3(p.x + 55 * sx * (1 - k), p.y - 70 * sy + 7.5f * sy * k, 0);
    auto seq = tween::sequence();
    seq.join(tween::move(card, to, 0.2));
    seq.join(tween::rotate(card, Vec3(0, 0, -5.f * k), 0.2));
    seq.join(tween::rotate(holder, Vec3(0, 0, 7.5f * (k + 1)), 0.2));
    seq.setTarget(card);
    engine::NodeRef handRef(hand), holderRef(holder);
    seq.onComplete([&gm, handRef, holderRef, count] {
        if (handRef && holderRef) gm.ChangeParentFinal(handRef.get(), holderRef.get(), count);
    });
}

void GameManager::ChangeParent(Node* card, int count) {
    // Must be read before fan, which moves the card out of its hand.
    const bool inHuman = card->parent() == us;
    if (inHuman)
        fan(*this, card, rotationParent, us, true, count);
    else
        fan(*this, card, rotationOpponentParent, opponent, false, count);
    // The last card went to the side that was dealt second, so the other side begins: a last card
    // in the human's hand lets the computer throw, and the reverse lights the human's glow.
    if (count != 7) return;
    if (inHuman) {
        fadeTo(usGlowImage, 0, 0.1);
        fadeTo(opponentGlowImage, 1, 0.1);
        LetAIThrow();
    } else {
        fadeTo(opponentGlowImage, 0, 0.1);
        fadeTo(usGlowImage, 1, 0.1);
    }
}

void GameManager::Esli_ChangeParent(Node* card, int count) {
    const bool inHuman = card->parent() == us;
    // Only the human's cards are fanned; the computers' cards stay where the deal laid them.
    if (inHuman) fan(*this, card, rotationParent, us, true, count);
    if (count != 15) return;
    Glows_Off();
    // When the human receives the last four cards the deal began at seat 1, so that seat plays
    // first; otherwise currentPlayerNumber already names the starter.
    const int seat = inHuman ? 1 : currentPlayerNumber;
    if (Glows[seat]) fadeTo(Glows[seat], 1, 0.1);
    Esli_LetAIThrow(seat);
}

void GameManager::ChangeParentFinal(Node* hand, Node* holder, int count) {
    if (!hand || !holder) return;
    // Cards gather in the turning holder and move to the hand together once all four are there, so
    // the fan turns as one piece.
    if (cardsIn(holder).size() == 4)
        for (Node* c : cardsIn(holder)) c->setParent(hand, true);
    // Opens the hand after the last step of the deal, whoever starts; OnCardClick tests
    // currentPlayer as well, so this alone does not give the human the turn.
    if (count == (isDortlu ? 15 : 7)) mayPlay = true;
}

void GameManager::SortCards(Node* hand) {
    const auto cards = cardsIn(hand == us ? us : opponent);
    const size_t n = cards.size();
    // Four cards keep the fan from the deal, and an empty hand has nothing to place. The spots
    // below cover one, two and three cards.
    if (n == 0 || n >= 4) return;
    const bool human = hand == us;
    const bool tall = isTall();
    struct Spot {
        float x, y, z;
    };
    std::vector<Spot> spots;
    if (human) {
        // Spots are offsets from the centre, so two cards on a tall screen go to (330, 237) and
        // (420, 237), tilted 7.5 degrees to either side.
        const float y = tall ? -430.f : -460.f;
        if (n == 1) spots = {{0, y, 0}};
        if (n == 2) spots = {{-45, y, 7.5f}, {45, y, -7.5f}};
        if (n == 3) spots = {{-85, y, 12.5f}, {0, y + 9, 0}, {85, y, -12.5f}};
    } else {
        // The opponent's row runs the other way, with the first card on the right. On screens that
        // are not tall, 574 applies only to a height of exactly 1280.
        const float m = tall ? 545.f : (screenHeight == 1280.f ? 574.f : 674.f);
        if (n == 1) spots = {{0, m, 0}};
        if (n == 2) spots = {{45, m, 7.5f}, {-45, m, -7.5f}};
        if (n == 3) spots = {{85, m, 12.5f}, {0, m - 9, 0}, {-85, m, -12.5f}};
    }
    for (size_t i = 0; i < n; ++i) {
        tween::move(cards[i], worldAt(spots[i].x, spots[i].y), 0.25);
        tween::rotate(cards[i], Vec3(0, 0, spots[i].z), 0.25);
    }
}

// The counterpart of cardFlip2: called while the card stands edge-on, it shows the back and then
// turns the card flat, keeping its tilt.
void GameManager::cardFlip(Node* card) {
    Card* c = cardOf(card);
    if (!c) return;
    if (auto* img = card->get<Image>()) img->sprite = cardBG;
    c->faceDown = true;
    const Vec3 e = card->localEulerAngles();
    tween::rotate(card, Vec3(0, 0, e.z), 0.075).onComplete([c] { c->isRotating = false; });
}

void GameManager::cardFlip2(Node* card) {
    Card* c = cardOf(card);
    if (!c) return;
    if (auto* img = card->get<Image>()) img->sprite = c->cardSprite;
    c->faceDown = false;
    const Vec3 e = card->localEulerAngles();
    tween::rotate(card, Vec3(e.x, 0, e.z), 0.075).onComplete([c] { c->isRotating = false; });
    // A single child is taken to be the mark; full white makes it visible again after throwCard
    // hid it for a face-down throw.
    if (card->childCount() == 1)
        if (auto* img = card->child(0)->get<Image>()) img->setColor(kWhite);
}

// Adds a mark for two cards only, the ten of diamonds and the two of clubs. The values come from
// `item` and the mark goes to `parent`; they differ when showTaken displays a captured card in a
// slot.
void GameManager::BackTakenCardsWithMark(Node* item, Node* parent) {
    Card* c = cardOf(item);
    if (!c || !parent) return;
    const bool ten = c->_cardnumber == 10 && c->typeOfItem == CardColor::Diamonds;
    const bool two = c->_cardnumber == 2 && c->typeOfItem == CardColor::Clubs;
    if (!ten && !two) return;
    Node* mark = parent->addChild("Mark");
    auto& img = mark->add<Image>();
    img.sprite = venkorMark;
    // The mark must not catch the tap meant for its card, since OnCardClick accepts only a node
    // that is itself a card in the hand.
    img.raycastTarget = false;
    mark->setSize({40, 40});
    img.setNativeSize();
    img.setColor(kWhite);
    mark->setLocalEulerAngles(Vec3(0, 0, 0));
    mark->setLocalScale(Vec3(1, 1, 0));
    mark->setLocalPosition(Vec3(ten ? -10.5f : -17.5f, 97.9f, 0));
}

void GameManager::FadeOutTaken(Node* slot) {
    // The slot is looked up again after two seconds, as it may be gone by then. Its first child is
    // the mark, destroyed after fading or at once if it has no picture.
    engine::NodeRef ref(slot);
    invoke("FadeOutTaken", 2.0, [ref] {
        Node* s = ref.get();
        if (!s) return;
        if (auto* img = s->get<Image>()) tween::fade(img, 0, 0.1);
        if (Node* mark = s->child(0)) {
            engine::NodeRef m(mark);
            if (auto* img = mark->get<Image>())
                tween::fade(img, 0, 0.1).onComplete([m] {
                    if (m) engine::Destroy(m.get());
                });
            else
                engine::Destroy(mark);
        }
    });
}

void GameManager::Glows_Off() {
    for (Image* g : Glows) fadeTo(g, 0, 0.1);
}

// Renews itself on completion, every 20 seconds, with targets alternating between 180 and 360.
// `isalive` is handed on by value, so clearing effectisAlive later does not end a running chain;
// killing the tween does.
void GameManager::InfiniteRotate(float angle, Node* tr, bool isalive) {
    if (!isalive || !tr) return;
    engine::NodeRef ref(tr);
    tween::rotate(tr, Vec3(0, 0, angle), 20.0, engine::RotateMode::FastBeyond360)
        .setEase(Ease::Flash)
        .onComplete([this, ref, angle, isalive] {
            if (!ref) return;
            InfiniteRotate(angle == 0.f || angle == 360.f ? 180.f : 360.f, ref.get(), isalive);
        });
}

// ---- referee ------------------------------------------------------------------------------

void GameManager::ChangeParentLogic(Node* tr) {
    // The card has to be the last child of the pile before GameLogic runs, because the rules read
    // the last card as the one just played.
    tr->setParent(throwedCards, true);
    tr->setAsLastSibling();
    GameLogic();
}

void GameManager::LateLogicChangeParent(Node* tr) {
    tr->setParent(throwedCards, true);
    tr->setAsLastSibling();
    // The pause gives cardFlip time to finish showing the back before the claim is put to the next
    // seat.
    invoke("LateLogicChangeParent", 0.5, [this] { GameLogic(); });
}

void GameManager::OfferBlofButton() {
    if (!blofButton) return;
    if (auto* img = imageOf(blofButton->child(0))) img->setColor(kWhite);
    Node* b = blofButton;
    // An earlier slide would compete with the new one. The button starts to react only once it has
    // arrived.
    tween::kill(b);
    tween::moveX(b, 650.f, 0.4).setEase(Ease::InOutBack).onComplete([b] {
        if (b->child(0))
            if (auto* btn = b->child(0)->get<engine::Button>()) btn->interactable = true;
    });
}

// Judges the pile after a card has landed, while currentPlayer is still the one who threw it. A
// claim waits for its answer, a capture sends the pile away and passes the turn after a pause, and
// any other card passes the turn at once.
void GameManager::GameLogic() {
    ++refereeRuns;
    const Mode m = mode();
    // A face-down claim goes to its answer and is never tested for a capture.
    if (isBlof && blofOn() && m != Mode::Dortlu) {
        claimAnswered_ = false;  // a new claim waits for its one answer
        // The seat after the claimer answers. The human gets the buttons when the claimer sits
        // just before them, at seat 3 or as the only opponent; a claim from seat 1 goes to the
        // computer at seat 2.
        if (m == Mode::Ikili) {
            if (currentPlayer == opponent) {
                ShowBlofButton();
            } else if (AIScript* ai = aiOf(opponent)) {
                ai->DesideBlof();
            }
        } else {
            if (currentPlayerNumber == 3)
                ShowBlofButton();
            else
                LatencyForAIDeside(currentPlayerNumber + 1);
        }
        return;
    }
    auto pile = pileCards();
    const auto pileNodes = cardsIn(throwedCards);
    // True when the human plays next. A bluff needs a lone card on the pile, so the button is
    // offered at this moment and withdrawn by throwCard.
    const bool beforeHuman = (m == Mode::Ikili && currentPlayer == opponent) ||
                             (m == Mode::Esli && currentPlayerNumber == 3);
    if (pile.size() == 1 && beforeHuman && blofOn() && !cardsIn(us).empty()) OfferBlofButton();

    throwedPoint = pilePoints(pile);
    setText(throwedText, throwedPoint);
    setText(throwedText2, throwedPoint);

    const bool capture = isCapture(pile);
    if (isZintuPair(pile)) {
        menus->PlayZintu();
        for (Node* c : pileNodes) {
            // The second tween waits for the first: the card grows to 1.5 in 0.1 seconds and then
            // shrinks back.
            tween::scale(c, 1.5f, 0.1);
            tween::scale(c, 1.f, 0.1).setDelay(0.1);
        }
    }
    if (capture) {
        const int seat = std::max(0, seatOf(currentPlayer));
        const int points = capturePoints(pile);
        for (Node* c : pileNodes) {
            c->setParent(garbage, true);
            engine::NodeRef ref(c);
            // Captured cards stay visible for half a second, then fly to the taker and are
            // destroyed on landing.
            flyTo(c, seat, 0.5, [this, ref] {
                if (ref) DestroyOnEndMove(ref.get());
            });
        }
        lastTaker = seatNode(seat);
        creditCapture(*this, m, seat, static_cast<int>(pile.size()), points);
        if (currentPlayer == us && BackTaken) {
            for (Node* c : pileNodes) {
                // Open cards were visible all along, so only those still lying face down are shown
                // to the human.
                if (!cardOf(c)->faceDown) continue;
                // The index is the card's place in garbage, where it has just been moved, so the
                // first card of a capture uses slot 0 when garbage was empty.
                Node* slot = BackTaken->child(static_cast<size_t>(c->siblingIndex()));
                if (slot) showTaken(c, slot);
            }
        }
        refreshScoreTexts();
        ClearCenterLatency();
        return;
    }
    refreshScoreTexts();
    // The turn has to pass first, because afterTurnPassed acts for the new currentPlayer.
    passTurn();
    afterTurnPassed();
}

// Fades the face in over half a second and then hands the slot to FadeOutTaken, which clears it
// two seconds later.
void GameManager::showTaken(Node* card, Node* slot) {
    auto* img = slot->get<Image>();
    if (!img) return;
    img->sprite = cardOf(card)->cardSprite;
    img->setAlpha(0);
    engine::NodeRef ref(slot);
    tween::fade(img, 1, 0.5).onComplete([this, ref] {
        if (ref) FadeOutTaken(ref.get());
    });
    BackTakenCardsWithMark(card, slot);
}

// Sends a card off the table towards its taker: down for the human, up for a single opponent, or
// to the seat's own position. `landed` runs after the delay plus 0.25 seconds, so 0.75 seconds
// after a capture.
void GameManager::flyTo(Node* card, int seat, double delay, std::function<void()> landed) {
    const float d = 800.f;
    auto fly = [&]() {
        if (!isDortlu) return tween::moveLocal(card, Vec3(0, seat == 1 ? d : -d, 0), 0.25);
        if (seat == 0 || !players[seat]) return tween::moveLocal(card, Vec3(0, -d, 0), 0.25);
        return tween::move(card, players[seat]->position(), 0.25);
    };
    fly().setDelay(delay).onComplete(std::move(landed));
}

void GameManager::passTurn() {
    if (!isDortlu) {
        if (currentPlayer == us) {
            currentPlayerNumber = 1;
            currentPlayer = opponent;
            fadeTo(usGlowImage, 0, 0.1);
            fadeTo(opponentGlowImage, 1, 0.1);
        } else {
            currentPlayerNumber = 0;
            currentPlayer = us;
            // passTurn opens the hand only when the turn reaches the human; OnCardClick closes it
            // again with the accepted tap.
            mayPlay = true;
            fadeTo(opponentGlowImage, 0, 0.1);
            fadeTo(usGlowImage, 1, 0.1);
        }
        return;
    }
    Glows_Off();
    currentPlayerNumber = (currentPlayerNumber + 1) % 4;
    currentPlayer = players[currentPlayerNumber];
    if (currentPlayerNumber == 0) mayPlay = true;
    fadeTo(Glows[currentPlayerNumber], 1, 0.1);
}

// Decides what follows a turn. Empty hands all round end the deal; otherwise a computer is asked
// to throw, while a human turn just waits for a tap.
void GameManager::afterTurnPassed() {
    bool anyCards = false;
    if (!isDortlu) {
        anyCards = !cardsIn(us).empty() || !cardsIn(opponent).empty();
    } else {
        for (Node* p : players) anyCards = anyCards || !cardsIn(p).empty();
    }
    if (!anyCards) {
        endOfDeal();
        return;
    }
    if (!isDortlu) {
        colourTotals();
        if (currentPlayer == opponent) LetAIThrow();
    } else if (currentPlayerNumber != 0) {
        Esli_LetAIThrow(currentPlayerNumber);
    }
}

// Holds the turn back for half a second after a capture or a settled claim. Until then
// currentPlayer is still the one who played.
void GameManager::ClearCenterLatency() {
    invoke("ClearCenterLatency", 0.5, [this] {
        throwedPoint = 0;
        setText(throwedText, 0);
        setText(throwedText2, 0);
        passTurn();
        afterTurnPassed();
    });
}

void GameManager::highlightsOff() {
    if (!isDortlu) {
        // A fade-in that is still running would work against the fade-out below, so it is stopped
        // first.
        if (usGlowImage) tween::kill(usGlowImage);
        if (opponentGlowImage) tween::kill(opponentGlowImage);
        fadeTo(usGlowImage, 0, 0.1);
        fadeTo(opponentGlowImage, 0, 0.1);
    } else {
        Glows_Off();
    }
}

void GameManager::endOfDeal() {
    // One full round of four cards per seat. After the four centre cards 48 remain, enough for six
    // rounds at two seats or three at four.
    const size_t full = isDortlu ? 16 : 8;
    if (deckList.size() >= full) {
        highlightsOff();
        // passTurn may just have opened the hand to the human, so it is closed again for the deal.
        mayPlay = false;
        CreateAndAnimateCards(currentPlayer);
        // GameLogic makes no offer while the human's hand is empty, so a lone card left from the
        // last round gets its offer here, along with the new cards.
        if (cardsIn(throwedCards).size() == 1 && currentPlayer == us && blofOn() &&
            mode() != Mode::Dortlu)
            OfferBlofButton();
        if (!isDortlu) colourTotals();
        return;
    }
    handEnd();
}

// Settles a finished hand. The bonus is given before the counts are cleared, and ClearCenter must
// run before gameEndTest because it adds the last pile and sets gameOver_.
void GameManager::handEnd() {
    highlightsOff();
    majorityBonus(*this, mode());
    clearCounts(*this, mode());
    refreshScoreTexts();
    if (isDortlu)
        for (Text* t : cardPointsText) setText(t, 0);
    ClearCenter();
    gameEndTest();
}

void GameManager::ClearCenter() {
    const auto cards = cardsIn(throwedCards);
    const int taker = std::max(0, seatOf(lastTaker));
    // Unlike a capture in play, the last pile is worth the plain sum of its cards' points.
    int points = 0;
    for (Node* c : cards) points += cardOf(c)->cardPoint;
    creditLastPile(*this, mode(), taker, points);
    refreshScoreTexts();
    // The game is decided here, once, on the totals after the last pile.
    gameOver_ = targetReached(*this, mode(), endingNumber);
    const float d = isTall() ? 1200.f : 800.f;
    for (size_t i = 0; i < cards.size(); ++i) {
        Node* c = cards[i];
        c->setParent(garbage, true);
        if (cardOf(c)->faceDown && BackTaken)
            if (Node* slot = BackTaken->child(static_cast<size_t>(c->siblingIndex())))
                showTaken(c, slot);
        engine::NodeRef ref(c);
        // Each card is destroyed on landing, but only the last one continues the game, so the
        // turn-end panel opens once.
        const bool last = i + 1 == cards.size();
        auto landed = [this, ref, last] {
            if (!ref) return;
            if (!last)
                DestroyOnEndMove(ref.get());
            else if (!gameOver_)
                TurnEndSlide(ref.get());
            else
                Second_ReplayWithCreate(ref.get());
        };
        engine::Tween t;
        if (!isDortlu)
            t = tween::moveLocal(c, Vec3(0, taker == 1 ? d : -d, 0), 0.25);
        else if (taker == 0 || !players[taker])
            t = tween::moveLocal(c, Vec3(0, -d, 0), 0.25);
        else
            t = tween::move(c, players[taker]->position(), 0.25);
        t.onComplete(landed);
    }
    if (cards.empty() && !gameOver_) TurnEndSlideNoCard();
    lastTaker = currentPlayer;
}

void GameManager::gameEndTest() {
    if (!gameOver_) return;
    // The pause lets cards still flying under garbage leave before the panel covers the table.
    const double delay = cardsIn(garbage).empty() ? 0.0 : 0.5;
    if (!isDortlu) {
        const int outcome = ikiliOutcome(*this);
        EndGamePanelAttiributes(outcome);
        if (outcome == 1)
            FirebaseManager::SendEventWhenSingleGameFinishedWithWin();
        else if (outcome == -1)
            FirebaseManager::SendEventWhenSingleGameFinishedWithLose();
        else
            FirebaseManager::SendEventWhenSingleGameFinished();
    } else {
        EndDortluGamePanelAttiributes(fourSeatHumanWins(*this, mode()));
    }
    menus->SlidePanel(popUpEnding, delay);
}

// ---- computer players ---------------------------------------------------------------------

void GameManager::LetAIThrow() {
    invoke("LetAIThrow", 0.5, [this] {
        if (AIScript* ai = aiOf(opponent)) ai->AIThrow();
    });
}

void GameManager::Esli_LetAIThrow(int player) {
    invoke("Esli_LetAIThrow", 0.5, [this, player] {
        // Seat 0 is the human, so the hand is opened to taps and no throw is made.
        if (player == 0) {
            mayPlay = true;
            return;
        }
        if (AIScript* ai = aiOf(players[player])) ai->AIThrow();
    });
}

void GameManager::LatencyForAIDeside(int i) {
    invoke("LatencyForAIDeside", 0.25, [this, i] {
        if (AIScript* ai = aiOf(players[i % 4])) ai->DesideBlof();
    });
}

// ---- bluff --------------------------------------------------------------------------------

void GameManager::BlofClicked() {
    // Arms or disarms the bluff and greys the button while it is armed. Nothing is claimed until
    // throwCard finds a lone card on the pile.
    isBlof = !isBlof;
    if (blofButton)
        if (auto* img = imageOf(blofButton->child(0)))
            img->setColor(isBlof ? Color(114 / 255.f, 114 / 255.f, 114 / 255.f, 1) : kWhite);
}

void GameManager::DisarmBlof() {
    isBlof = false;
    if (blofButton)
        if (auto* img = imageOf(blofButton->child(0))) img->setColor(kWhite);
}

void GameManager::ShowBlofButton() {
    if (!okButton || !showButton || !blofButton) return;
    for (Node* b : {okButton, showButton, blofButton}) tween::kill(b);  // no slide left over
    okButton->setPosition(okPos);
    // Takes over the current place of blofButton, so it has to be set before the next line moves
    // that button away.
    showButton->setPosition(blofButton->position());
    blofButton->setPosition(blofPos);
    const bool claimer = isDortlu ? currentPlayerNumber == 3 : currentPlayer == opponent;
    // The answers slide in only for a claim the human must judge: two cards on the pile and the
    // claimer sitting just before the human.
    if (cardsIn(throwedCards).size() != 2 || !isBlof || !claimer) return;
    for (Node* b : {showButton, okButton}) {
        tween::moveX(b, 650.f, 0.4).setEase(Ease::InOutBack).onComplete([b] {
            if (b->child(0))
                if (auto* btn = b->child(0)->get<engine::Button>()) btn->interactable = true;
        });
    }
}

bool GameManager::takeClaimAnswer() {
    const auto pile = cardsIn(throwedCards);
    // A claim is pending while the pile holds exactly two cards with the upper one face down. The
    // size test comes first and keeps pile[1] in range.
    const bool pending = !claimAnswered_ && pile.size() == 2 && cardOf(pile[1])->faceDown;
    isBlof = false;
    CloseBlofButtons();
    // One claim, one answer: a late second answer only closes the buttons.
    if (!pending) return false;
    claimAnswered_ = true;
    return true;
}

// Accepting a claim unseen passes 1 to TakeBlofZintu; a claim that was shown and proved true
// passes 2.
void GameManager::ContinueClicked() {
    if (takeClaimAnswer()) TakeBlofZintu(1);
}

void GameManager::ShowClicked() {
    if (!takeClaimAnswer()) return;
    // Index 1 exists, because takeClaimAnswer returns true only for a pile of two.
    Node* f = cardsIn(throwedCards)[1];
    const Vec3 e = f->localEulerAngles();
    engine::NodeRef ref(f);
    tween::rotate(f, Vec3(e.x, 270, e.z), 0.1).onComplete([this, ref] {
        if (ref) cardFlip2(ref.get());
    });
    ContinueWithLatency();
}

void GameManager::ContinueWithLatency() {
    // The wait outlasts the turn of the card, 0.1 seconds to edge-on plus 0.075 to flat, so the
    // face is visible before the points change.
    invoke("ContinueWithLatency", 0.25, [this] {
        const auto pile = cardsIn(throwedCards);
        if (pile.size() < 2) return;
        // Equal ranks prove the claim: a 7 on a 7 goes to TakeBlofZintu, while a 9 on a 7 is a
        // caught bluff, scored by the rank of the lone card.
        const int lone = cardOf(pile[0])->_cardnumber;
        if (cardOf(pile[1])->_cardnumber == lone) {
            TakeBlofZintu(2);
            return;
        }
        awardCaughtBluff(*this, mode(), std::max(0, seatOf(currentPlayer)), lone);
        refreshScoreTexts();
        ClearCenterLatency();
    });
}

void GameManager::TakeBlofZintu(int c) {
    if (mode() == Mode::Dortlu) return;
    const auto pile = cardsIn(throwedCards);
    if (pile.empty()) return;
    const int claimer = std::max(0, seatOf(currentPlayer));
    awardClaim(*this, mode(), claimer, cardOf(pile[0])->_cardnumber, c);
    refreshScoreTexts();
    menus->PlayZintu();
    for (Node* n : pile) {
        tween::scale(n, 1.5f, 0.1);
        tween::scale(n, 1.f, 0.1).setDelay(0.1);
    }
    for (Node* n : pile) {
        n->setParent(garbage, true);
        engine::NodeRef ref(n);
        // Pause and flight take 0.25 seconds each, so the cards land just as ClearCenterLatency
        // passes the turn.
        flyTo(n, claimer, 0.25, [this, ref] {
            if (ref) DestroyOnEndMove(ref.get());
        });
    }
    ClearCenterLatency();
}

void GameManager::CloseBlofButtons() {
    auto park = [](Node* b, Vec3 to) {
        if (!b) return;
        tween::kill(b);  // an offer still sliding in would make the button live again
        tween::move(b, to, 0.4);
        if (b->child(0))
            if (auto* btn = b->child(0)->get<engine::Button>()) btn->interactable = false;
    };
    park(blofButton, blofPos);
    park(okButton, okPos);
    // Shares the resting place of blofButton, which it replaces while a claim is answered.
    park(showButton, blofPos);
}

// ---- human play ---------------------------------------------------------------------------

bool GameManager::CheckRightMove(Node* tr) {
    // The result reads the opposite way to the name: OnCardClick treats true as a missed move.
    // `tapped` stays -1 when the card is not in the hand.
    const auto hand = cardsIn(us);
    std::vector<PlayCard> cards;
    int tapped = -1;
    for (size_t i = 0; i < hand.size(); ++i) {
        cards.push_back(cardOf(hand[i])->playCard());
        if (hand[i] == tr) tapped = static_cast<int>(i);
    }
    return checkRightMove(cards, tapped, pileCards());
}

void GameManager::OnCardClick() {
    Node* sel = context().input().selected();
    if (!sel) FirebaseManager::SendEventWhenOnClickedNull();
    // During the deal the human's cards sit under rotationParent, so the parent test refuses them
    // until the fan is complete.
    if (currentPlayer != us || !mayPlay || !sel || sel->parent() != us || !cardOf(sel)) return;
    // Closed before anything else, so a quick second tap cannot throw another card; passTurn opens
    // the hand again.
    mayPlay = false;
    const bool sdk = ads->IsInitialized();
    const bool ready = sdk && ads->IsRewardedReady();
    const bool missed = CheckRightMove(sel);
    auto& log = context().log();
    log.debug("OnCardClick: tap accepted");
    log.debug(std::string("OnCardClick: ads initialised ") + (sdk ? "true" : "false") +
              ", rewarded ready " + (ready ? "true" : "false"));
    log.debug(std::string("OnCardClick: isBlof ") + (isBlof ? "true" : "false") + ", gameHelp " +
              (gameHelp ? "true" : "false") + ", CheckRightMove " + (missed ? "true" : "false") +
              ", Json_Rewarded_WrongMove " + (Json_Rewarded_WrongMove ? "true" : "false"));
    // The card is held back only if no bluff is armed, help is on, the move was missed and a video
    // is ready. It then stays in the hand until RewardedFailed or AddRewarded settles the matter.
    if (!isBlof && gameHelp && missed && sdk && ready) {
        FirebaseManager::SendEventWhenWrongMoveClick();
        menus->PlayAAA();
        wrongMove = true;
        rewardedFailedCard = engine::NodeRef(sel);
        menus->SlidePanel(wrongMovePanel, 0);
        return;
    }
    throwCard(sel, true);
}

// Throws one of the human's cards. After a tap it travels under movingCardParent and joins the
// pile on landing; after the wrong-move panel it joins at once, so landing only has to call
// GameLogic. A held card that no longer exists arrives as null and is ignored.
void GameManager::throwCard(Node* card, bool fromTap) {
    if (!card) return;
    Card* c = cardOf(card);
    const int t = rng->intIn(-15, 14);
    const int x = rng->intIn(-25, 24);
    const int y = rng->intIn(-25, 24);
    // Taken before the card is moved, so it describes the pile being thrown onto, without the new
    // card.
    const auto pile = cardsIn(throwedCards);
    if (pile.size() == 1) CloseBlofButtons();
    // Face down only on a lone card with the bluff on; an armed bluff otherwise lapses.
    const bool faceDown = isBlof && blofOn() && pile.size() == 1;
    if (!faceDown && isBlof) DisarmBlof();
    if (fromTap && movingCardParent) {
        movingCardParent->setPosition(throwedCards->position());
        card->setParent(movingCardParent, true);
    } else {
        card->setParent(throwedCards, true);
        card->setAsLastSibling();
    }
    // Runs after the card has left us, so that the remaining cards close the gap.
    SortCards(us);
    engine::NodeRef ref(card);
    if (faceDown) {
        Node* lone = pile[0];
        if (card->childCount() > 0)
            if (auto* img = card->child(0)->get<Image>()) img->setAlpha(0);
        if (!isDortlu) {
            fadeTo(opponentGlowImage, 1, 0.1);
            fadeTo(usGlowImage, 0, 0.1);
        }
        c->faceDown = true;
        const Vec3 lp = lone->position();
        // Lands 75 units to the right of the lone card, which keeps both cards of a claim in view.
        tween::move(card, Vec3(lp.x + 75.f, lp.y, 0), 0.17).onComplete([this, ref] {
            if (ref) LateLogicChangeParent(ref.get());
        });
        const float z = fromTap ? lone->localEulerAngles().z : static_cast<float>(t);
        tween::rotate(card, Vec3(0, 270, z), 0.17).onComplete([this, ref] {
            if (ref) cardFlip(ref.get());
        });
    } else {
        tween::moveLocal(card, Vec3(static_cast<float>(x), static_cast<float>(y), 0), 0.17)
            .onComplete([this, ref, fromTap] {
                if (!ref) return;
                if (fromTap)
                    ChangeParentLogic(ref.get());
                else
                    GameLogic();
            });
        tween::rotate(card, Vec3(0, 0, static_cast<float>(t)), 0.17);
    }
    menus->PlayThrow();
    // Rank r is counted at index r - 2, so rank 2 uses entry 0 and rank 14 entry 12.
    if (c && c->_cardnumber >= 2 && c->_cardnumber <= 14) --cardRemain[c->_cardnumber - 2];
    card->remove<engine::Button>();
}

void GameManager::CloseMoveButton() {
    RewardedFailed();
}

void GameManager::RewardedFailed() {
    // One refusal or take-back per held card, whatever mix of button, back key and video.
    if (!wrongMove || wrongMoveResolving) return;
    // wrongMove stays set during the half second of the slide, so this second flag is what turns
    // away another refusal or a late reward.
    wrongMoveResolving = true;
    menus->SlideOutPanel(wrongMovePanel);
    invoke("RewardedFailed", 0.5, [this] {
        backButtonRewardedFailed = true;
        wrongMove = false;
        wrongMoveResolving = false;
        // rewardedFailedCard is unchanged on this path, so the card first tapped is played after
        // all.
        ThrowCardWithRewarded();
    });
}

void GameManager::AddRewarded() {
    if (ads->IsInitialized() && !ads->IsRewardedReady()) ads->RequestRewardedVideo();
    // One reward serves two purposes: with a card held back it pays for the take-back, and without
    // one it goes to the gold. A reward that arrives while a refusal or take-back is being
    // resolved gives neither.
    if (!wrongMove) {
        if (!wrongMoveResolving) menus->LateForGold();
        return;
    }
    if (wrongMoveResolving) return;
    wrongMove = false;
    wrongMoveResolving = true;
    menus->StopAAA();
    RewardedCezaSuccess();
}

void GameManager::RewardedCezaSuccess() {
    menus->SlideOutPanel(wrongMovePanel);
    FirebaseManager::SendEventWhenWrongMoveRewardedCompleted();
    invoke("RewardedCezaSuccess", 0.5, [this] {
        const auto pile = cardsIn(throwedCards);
        if (!pile.empty()) {
            // Swaps the held card for the first other card that matches the top rank. With a 9 on
            // top, a held 5 and a hand of 5, 9 and 12, the 9 is thrown; without a match the held
            // card goes.
            const int top = cardOf(pile.back())->_cardnumber;
            for (Node* c : cardsIn(us)) {
                if (c == rewardedFailedCard.get()) continue;
                if (cardOf(c)->_cardnumber == top) {
                    rewardedFailedCard = engine::NodeRef(c);
                    break;
                }
            }
        }
        wrongMoveResolving = false;
        ThrowCardWithRewarded();
    });
}

void GameManager::ThrowCardWithRewarded() {
    context().log().debug("ThrowCardWithRewarded");
    // Passing false puts the card on the pile at once, as described at throwCard.
    throwCard(rewardedFailedCard.get(), false);
}

}  // namespace zintu::offline
