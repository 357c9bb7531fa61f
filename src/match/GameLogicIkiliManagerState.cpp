// The match's slot in the app, its queries, the seat coin labels and the table's nodes.
#include <charconv>
#include <stdexcept>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "offline/AllCardsHolder.h"
#include "offline/Card.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/wire.h"
#include "platform/services/pictures/PictureLoader.h"
#include "shared/SceneBuild.h"
#include "shop/AdManager.h"

namespace zintu::match {

using services::rooms::RoomService;
using services::rooms::Value;

namespace {

// The context's random source as the rules' draws see it.
class ContextDraws : public offline::RandomSource {
  public:
    // The bound hi is itself a possible result, which is why one is added: intIn(0, 3) asks the
    // context for range(0, 4).
    int intIn(int lo, int hi) override { return engine::ctx().random().range(lo, hi + 1); }
    // The bounds are narrowed to float for the context, so the result has float precision although
    // it is returned as a double.
    double realIn(double a, double b) override {
        return engine::ctx().random().range(static_cast<float>(a), static_cast<float>(b));
    }
};

// The whole text has to be a number that fits an int. "12" gives 12, while "", "12a", " 12", "+5"
// and "3000000000" give no value, so callers can tell bad text from a real zero.
std::optional<int> parseInt(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

}  // namespace

int PhotonCommonGame::getSeatPlanMap(int seatNumber, int index) {
    // Both indexes are checked before the table is read, and -1 means there is no relative seat. A
    // device without a seat passes -1 as seatNumber and gets -1 back, so callers must test the
    // result before they index with it.
    if (seatNumber < 0 || seatNumber > 3 || index < 0 || index > 3) return -1;
    return RelativeSeatPlanMapIkili[seatNumber][index];
}

GameLogicIkiliManager& GameLogicIkiliManager::current() {
    return engine::ctx().get<GameLogicIkiliManager>();
}

void SetNewRoom() {
    GameLogicIkiliManager::current().SetNewRoom();
}
void InGameScriptStartNewGame() {
    GameLogicIkiliManager::current().InGameScriptStartNewGame();
}

GameLogicIkiliManager::GameLogicIkiliManager() {
    // One draw from the context seeds the visual source. After that, draws for looks no longer
    // advance the context's own sequence.
    visualRandom.seed(engine::ctx().random().range(1, 1 << 30));
    // The points are copied only when the holder has exactly kDeckSize entries. A shorter list
    // would be read past its end, so in other cases rules.points keeps the values it had.
    if (auto* cards = offline::AllCardsHolder::instance();
        cards && cards->cardPointsHolder.size() == static_cast<std::size_t>(kDeckSize)) {
        for (int i = 0; i < kDeckSize; ++i) rules.points[i] = cards->cardPointsHolder[i];
    }
    // The account record asks the match for the seat, the table kind and the coin labels.
    auto& n = account::AccountNeighbours::current();
    // These hooks capture nothing and look the manager up when they are called, so the account
    // record never holds a pointer to one particular instance.
    n.playerSeatNumber = [] { return GameLogicIkiliManager::current().common.PlayerSeatNumber; };
    n.gameMode = [] { return static_cast<int>(GameLogicIkiliManager::current().common.gameMode); };
    n.updateLabels = [](int seat, int coin) {
        GameLogicIkiliManager::current().UpdateLabels(seat, coin);
    };
}

GameLogicIkiliManager::~GameLogicIkiliManager() {
    // The scheduled steps capture this, so all of this owner's steps must be gone before the
    // object is.
    engine::ctx().scheduler().cancelOwner(this);
    // The listener is taken off only when the service in use is still the attached one. Otherwise
    // attached_ may point to a service that no longer exists, so it is compared but not followed.
    if (attached_ && rooms() == attached_) attached_->removeListener(this);
}

offline::RandomSource& GameLogicIkiliManager::rulesDraws() {
    static thread_local ContextDraws fallback;
    // A source placed in rulesRandom takes precedence, which lets the rules run on a chosen
    // sequence of draws. The fallback is one object per thread, so the returned reference outlives
    // the call.
    return rulesRandom ? *rulesRandom : fallback;
}

RoomService* GameLogicIkiliManager::rooms() const {
    // The account's endpoint comes first. The answer can change between calls and can be null, so
    // methods here ask again each time and test the result rather than keep it.
    if (auto* r = account::OnlineServices::current().roomsInUse()) return r;
    // An installed room client without an attached endpoint (the fakes) is used as it is.
    try {
        return &services::online::Rooms();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

void GameLogicIkiliManager::attachRooms() {
    auto* r = rooms();
    // Calling this again with the same service does nothing, which keeps the match from being
    // registered twice and hearing each room event twice.
    if (r == attached_) return;
    if (r) r->addListener(this);
    attached_ = r;
}

bool GameLogicIkiliManager::atTable() const {
    // The hook decides alone when it is set. Without it, being in a room counts as being at the
    // table.
    return neighbours.isInGameScreen ? neighbours.isInGameScreen() : (rooms() && rooms()->inRoom());
}

bool GameLogicIkiliManager::isMaster() const {
    auto* r = rooms();
    return r && r->isMasterClient();
}

// Text is returned as it is and a 32-bit number as decimal text, so 2500 and "2500" read alike. No
// service, no such key and a value of another type all give an empty text, which the seat checks
// treat as an unoccupied seat.
std::string GameLogicIkiliManager::roomText(const std::string& key) const {
    auto* r = rooms();
    if (!r) return {};
    const Value* v = r->roomProperty(key);
    if (!v) return {};
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int32_t>(v)) return std::to_string(*i);
    return {};
}

int GameLogicIkiliManager::seatOf(const std::string& userId) const {
    // An unset seat property also reads as empty text, so without this test an empty id would
    // match the first unset seat.
    if (userId.empty()) return -1;
    for (int i = 0; i < 2; ++i)
        if (roomText("SEAT" + std::to_string(i)) == userId) return i;
    return -1;
}

void GameLogicIkiliManager::markSeat(int seat, const std::string& value) {
    // This goes through setLocalRoomProperty, not the setRoomProperties that lowerSeatCoins uses.
    // Without a room service the call has no effect.
    if (auto* r = rooms()) r->setLocalRoomProperty("SEAT" + std::to_string(seat), value);
}

int GameLogicIkiliManager::getReconnectedPlayerSeatID(const std::string& player_name) const {
    for (int i = 0; i < 4; ++i) {
        auto* r = rooms();
        if (!r) return -1;
        // The match is made on the FIRST_ID_SEAT keys, not on the SEAT keys that seatOf reads, so
        // a player can be found here whose SEAT entry has since changed. The lowest matching seat
        // wins, and values that are not text are passed over.
        const Value* v = r->roomProperty("FIRST_ID_SEAT" + std::to_string(i));
        if (v && std::holds_alternative<std::string>(*v) &&
            std::get<std::string>(*v) == player_name)
            return i;
    }
    return -1;
}

std::string GameLogicIkiliManager::getMasterName() const {
    auto* r = rooms();
    if (r) {
        // The master is looked for among the other players only. If none of them has the master's
        // actor number, or there is no room service, this player's own id is returned, or an empty
        // text when there is none.
        for (const auto& p : r->otherPlayers())
            if (p.actorNumber == r->masterActor()) return p.userId;
    }
    return account::AccountDataScript::record().PLAYFAB_ID.value_or("");
}

bool GameLogicIkiliManager::areAllPlayersBot() const {
    const std::string own = account::AccountDataScript::record().PLAYFAB_ID.value_or("");
    for (int n = 0; n < 4; ++n) {
        const std::string s = roomText("SEAT" + std::to_string(n));
        // One seat holding a text other than the own id is enough for false. With SEAT0 as the own
        // id and SEAT1 at "-1" the answer is true; with another id in SEAT1 it is false. Without a
        // room service all seats read as empty, so the answer is true.
        if (!s.empty() && s != "-1" && s != own) return false;
    }
    return true;
}

void GameLogicIkiliManager::UpdateLabels(int seat, int coin) {
    const int r = PhotonCommonGame::getSeatPlanMap(common.PlayerSeatNumber, seat);
    // The slots on screen are addressed as 0 for the own side and 2 for the opponent, so relative
    // seat 1 becomes 2. An unknown seat stays -1 and is turned away below.
    const int slotIndex = r == 1 ? 2 : r;
    const std::string occupant = roomText("SEAT" + std::to_string(seat));
    if (occupant.empty() || occupant == "-1" || slotIndex < 0) return;
    // The label shows the published coins plus the coin argument. A missing or unreadable amount
    // counts as 0.
    const int coins = parseInt(roomText("SEAT" + std::to_string(seat) + "_BC_COIN")).value_or(0);
    // The sum is made in 64 bits and then cut to the int range, because an int addition could
    // overflow. 2147483647 plus 1 is shown as 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(coins) + coin;
    const int clamped = static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    if (engine::Text* t = slot(slotIndex).coin) {
        account::UIManagerIhaleliIhalesizEsli::FormatBCoin(clamped, t);
    } else {
        engine::ctx().log().info("label error");
    }
}

bool GameLogicIkiliManager::send(const char* method, services::rooms::Target target,
                                 const Args& args) {
    auto* r = rooms();
    if (!r || !r->inRoom()) return false;
    // The count goes up before the call is made, so it also includes calls for which rpc returns
    // false. Calls refused above, outside a room, are not counted.
    ++sentCalls;
    return r->rpc(names::kMatchChannel, method, target, args);
}

void GameLogicIkiliManager::drop(const MatchCall* call, const std::string& method,
                                 const std::string& why) {
    // The kind of a decoded call names the entry. When call is null, the raw method name is used
    // instead, so method matters only in that case.
    const std::string what = call ? nameOf(call->kind) : method;
    dropped.push_back(what + ": " + why);
    engine::ctx().log().warning("match call dropped: " + what + " (" + why + ")");
}

void GameLogicIkiliManager::applied() {
    // The hash is taken from the rules as they stand now, so this has to run after a call has
    // changed them. The list then holds one entry for each applied call, in order.
    appliedHashes.push_back(hashOf(rules));
    // The cards each side has taken this pass, own first.
    const int own = common.PlayerSeatNumber;
    if (own == 0 || own == 1) {
        // The own count goes to the first label and 1 - own picks the other seat. For seat 1, the
        // first label shows count[1] and the second shows count[0]. Without a seat only the hash
        // is recorded.
        setText(widgets_.collected[0], std::to_string(rules.playersCollectedCardCount[own]));
        setText(widgets_.collected[1], std::to_string(rules.playersCollectedCardCount[1 - own]));
    }
}

void GameLogicIkiliManager::deactiveAllGameModeObjects() {
    for (auto* n : {&IKILI_GAME_MANAGER, &DORTLU_GAME_MANAGER, &ESLI_GAME_MANAGER})
        if (*n) (*n)->setActive(false);
}

void GameLogicIkiliManager::activeGameObjectForGameMod() {
    // Everything is switched off first, so at most one manager object is active afterwards. In a
    // mode other than Ikili they all stay off.
    deactiveAllGameModeObjects();
    if (common.gameMode == GameMode::Ikili && IKILI_GAME_MANAGER)
        IKILI_GAME_MANAGER->setActive(true);
}

bool GameLogicIkiliManager::isPhotonPlayerPropertiesSaved() const {
    auto* r = rooms();
    if (!r) return false;
    const auto props = r->localPlayer().customProperties;
    // Only the presence of the three keys is checked. An empty name or zero coins still counts as
    // saved.
    return props.count("DisplayName") && props.count("PLAYFAB_ID") && props.count("BC_COIN");
}

void GameLogicIkiliManager::LoadOfflineLevel() {
    auto& app = engine::ctx();
    app.prefs().deleteKey("LastPlayedRoomName");
    // Consent runs again in the offline scene.
    if (auto* ads = shop::AdManager::instance()) ads->isCMPInit = false;
    // The flag is set before the disconnect, so code that runs because of the disconnect already
    // sees that the move offline is intended.
    common.changingToOfflineLevel = true;
    if (auto* r = rooms()) r->disconnect();
    auto& sch = app.scheduler();
    sch.cancelInvoke(this, "toOffline");
    // The disconnect may take a while, so this step repeats without a pause until the service is
    // no longer connected. It then cancels itself before loading the scene, so the load is asked
    // for once. With no room service the first run loads at once.
    sch.invokeRepeating(this, "toOffline", 0, 0, [this] {
        auto* r = rooms();
        if (r && r->connected()) return;
        engine::ctx().scheduler().cancelInvoke(this, "toOffline");
        engine::ctx().scenes().load("Offline");
    });
}

// ---- the table view ------------------------------------------------------------------------

void GameLogicIkiliManager::bindTable(engine::Node* tableRoot) {
    if (!tableRoot) {
        // A table made here is kept in ownTable_ and used again on the next call without a root,
        // so table_ and the slots do not point into a node that has been released.
        if (!ownTable_) ownTable_ = engine::Node::create("OnlineTable");
        tableRoot = ownTable_.get();
    }
    table_ = tableRoot;
    const engine::Vec2 pics[2] = {{90, 330}, {90, 1130}};
    for (int i = 0; i < 2; ++i) {
        SeatSlot& s = slots_[i];
        // Nodes are looked up by name first and built only when missing, so a prepared scene keeps
        // its own layout and a second binding does not add doubles.
        engine::Node* n = tableRoot->find("Seat" + std::to_string(i));
        if (!n) {
            n = build::image(tableRoot, "Seat" + std::to_string(i), "defaultPlayerIcon", pics[i],
                             {110, 110})
                    ->nodePtr();
        }
        s.root = n;
        s.picture = n->get<engine::Image>();
        auto textOf = [&](const char* name, engine::Vec2 at) {
            engine::Node* t = n->find(name);
            // A child with the right name but without a Text is not enough; a new text node is
            // then built under the same name.
            if (t && t->get<engine::Text>()) return t->get<engine::Text>();
            return build::bestFit(
                build::text(n, name, "", at, {150, 36}, 24, engine::TextAnchor::MiddleLeft));
        };
        // The labels are placed relative to the picture. For seat 0, with its picture at 90, 330,
        // the name lands at 240, 355 and the coins at 250, 305.
        s.name = textOf("Name", {pics[i].x + 150, pics[i].y + 25});
        s.coin = textOf("Gold", {pics[i].x + 160, pics[i].y - 25});
        s.level = textOf("Level", {pics[i].x, pics[i].y - 75});
        s.stake = textOf("StakeLabel", {pics[i].x + 160, pics[i].y + 75});
    }
    auto holder = [&](const char* name, engine::Vec2 at) {
        engine::Node* h = tableRoot->find(name);
        return h ? h : build::place(tableRoot, name, at, {600, 200});
    };
    pile_ = holder("throwedCards", {375, 700});
    // The back key asks the match whether a match runs and whether the pass summary is up.
    if (auto* ui = account::UIManagerIhaleliIhalesizEsli::instance()) {
        // The hooks go through current() at call time, so the screen manager does not keep a
        // pointer to this match.
        ui->neighbours.isGameStarted = [] { return current().rules.isGameStarted; };
        ui->neighbours.isHandFinishScreen = [] { return current().common.isHandFinishScreen; };
    }
    ownHand_ = holder("us", {375, 220});
    opponentHand_ = holder("opponent", {375, 1000});
    bindWidgets();
}

void GameLogicIkiliManager::resetSlot(int index) {
    SeatSlot& s = slot(index);
    if (s.name) s.name->text = "";
    if (s.coin) s.coin->text = "";
    if (s.level) s.level->text = "";
    // Only the opponent's picture goes back to the default. The own picture stays, since the same
    // player still sits there.
    if (index == 2 && s.picture) s.picture->sprite = "defaultPlayerIcon";
}

void GameLogicIkiliManager::showBotSlot(int index, int seat) {
    SeatSlot& s = slot(index);
    if (s.name) s.name->text = "Bot" + std::to_string(seat);
    // The coins shown for a bot are a fixed text and are not read from the room's seat properties.
    if (s.coin) s.coin->text = "100";
    if (s.level) s.level->text = "";
    if (s.picture) s.picture->sprite = "defaultPlayerIcon";
    if (s.root) s.root->setActive(true);
}

void GameLogicIkiliManager::showPhoto(int index, const std::string& facebookId) {
    SeatSlot& s = slot(index);
    // An empty text, "null" and "?" all stand for no photo. The opponent then gets the default
    // picture, while the own slot keeps what it shows.
    if (facebookId.empty() || facebookId == "null" || facebookId == "?") {
        if (index == 2 && s.picture) s.picture->sprite = "defaultPlayerIcon";
        return;
    }
    engine::NodeRef root = s.root;
    std::weak_ptr<bool> alive = alive_;
    auto show = [this, index, root, alive](std::string sprite) {
        // The photo can arrive long after the request. The weak pointer is tested first, because
        // this must not be touched once the manager is gone.
        if (alive.expired() || !root) return;  // the table went away meanwhile
        // The slot is looked up again on arrival instead of keeping a picture pointer from the
        // time of the request. An empty sprite name means the fetch failed and gives the
        // leaderboard icon.
        if (auto* pic = slot(index).picture)
            pic->sprite = sprite.empty() ? "defaultLeaderBoardIcon" : sprite;
    };
    // A fetchProfilePhoto hook takes over the whole fetch, so fetchSocialPhoto runs only without
    // one. Both report through the same callback.
    if (neighbours.fetchProfilePhoto) return neighbours.fetchProfilePhoto(facebookId, show);
    fetchSocialPhoto(facebookId, show);
}

// The photo takes two requests: the graph reply, asked for with redirect=false, carries the
// picture's address, and that address is then fetched. Every failure on the way ends in done(""),
// so the caller is answered and can show its fallback icon.
void GameLogicIkiliManager::fetchSocialPhoto(const std::string& facebookId,
                                             std::function<void(std::string)> done) {
    // A seat property is a peer's text: only a plain id may reach the graph path.
    if (!backend::wire::isSocialId(facebookId)) return done("");
    backend::IStandIns* standIns = nullptr;
    try {
        standIns = &services::online::StandIns();
    } catch (const std::logic_error&) {
        return done("");
    }
    const std::string token = account::AccountDataScript::record().FBOOK_ACCESS_TOKEN.value_or("");
    standIns->graphGet(
        "/" + facebookId + "/picture?g&width=128&height=128&redirect=false", token,
        [done](const nlohmann::json& reply) {
            const auto data = reply.find("data");
            // The shape is checked from the outside in before the text is taken, because
            // get<std::string>() throws when the value is not a string.
            if (data == reply.end() || !data->is_object() || !data->contains("url") ||
                !(*data)["url"].is_string())
                return done("");
            services::pictures::Pictures().Fetch(
                (*data)["url"].get<std::string>(),
                [done](std::optional<services::pictures::Picture> pic) {
                    if (!pic) return done("");
                    // A cut of 128 by 128 is preferred. If it cannot be made, the whole picture's
                    // sprite is used.
                    auto cut = services::pictures::CutFromLowerLeft(engine::ctx(), *pic, 128, 128);
                    done(cut ? cut->sprite : pic->sprite);
                });
        },
        [done](const backend::Error&) { done(""); });
}

engine::Node* GameLogicIkiliManager::makeCard(engine::Node* parent, int id, bool faceDown) {
    engine::Node* n = parent->addChild("Card_" + std::to_string(id));
    auto& card = n->add<offline::Card>();
    card.id = id;
    card.faceDown = faceDown;
    auto* holder = offline::AllCardsHolder::instance();
    // An id outside the sprite sheet, or a missing holder, falls back to the picture name worked
    // out from the id, so the sheet is never indexed out of range.
    card.cardSprite = holder && id >= 0 && id < static_cast<int>(holder->cards_spriteSheet.size())
                          ? holder->cards_spriteSheet[id]
                          : offline::pictureNameOf(id);
    card.ValuesWithName();
    auto& img = n->add<engine::Image>();
    // Only the shown image hides the face. The card component keeps its real sprite and id even
    // when it lies face down.
    img.sprite = faceDown ? "cardBG" : card.cardSprite;
    n->setSize({90, 130});
    return n;
}

void GameLogicIkiliManager::layPileCard(int id, bool faceDown) {
    if (!pile_) return;
    // The new node is added as the pile's last child, so the children stay in the order in which
    // the cards were laid.
    engine::Node* c = makeCard(pile_.get(), id, faceDown);
    // Looks only: the tilt comes from the visual random source.
    c->setLocalEulerAngles({0, 0, static_cast<float>(visualRandom.range(-15, 15))});
}

void GameLogicIkiliManager::clearPile() {
    if (!pile_) return;
    destroyChildren(pile_.get());
}

void GameLogicIkiliManager::clearTableObjects() {
    clearPile();
    destroyChildren(ownHand_.get());
    destroyChildren(opponentHand_.get());
}

}  // namespace zintu::match
