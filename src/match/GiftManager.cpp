// The in-match gifts: the panel, the purchase and the picture's flight on every device.
#include "match/GiftManager.h"

#include <charconv>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/Backend.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::match {

namespace {
using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

// The gold of the price and balance texts; FindSendableGifts rebuilds it with a lower alpha to dim
// a price.
const Color kGold = Color::rgba8(255, 189, 35);
constexpr int kGiftKinds = 8;
// Coins by gift id, so position is meaning: id 3 costs 1000. The constructor copies them into
// giftPrices, which the rest of the class reads.
constexpr int kDefaultPrices[kGiftKinds] = {100, 250, 500, 1000, 2500, 5000, 10000, 25000};
// Table slots 0 (own) and 2 (opponent) by index 0 and 1.
constexpr Vec2 kSpots[2] = {{330, 330}, {330, 1130}};
// Each button sits 115 to the left of its spot and 55 higher in y, so the landed picture and the
// button stay apart.
constexpr Vec2 kButtons[2] = {{215, 385}, {215, 1185}};

// Slot 2 gives 1 and any other slot gives 0, which keeps lookups in the two-element arrays in
// range. Slots 1 and 3 would therefore read the own player's entry.
int index2(int slot) {
    return slot == 2 ? 1 : 0;
}

// The tag, not the node's name, ties a flying or landed picture to its slot; ClearTag and
// shownGift search by it.
std::string tagOf(int slot) {
    return "GiftPrefab_" + std::to_string(slot);
}

void tint(engine::Graphic* g, Color c) {
    if (g) g->setColor(c);
}
}  // namespace

// The whole name has to be a decimal number: "7" gives 7, while "7a", "-1" and an empty name give
// -1. from_chars stops at the first foreign character without an error, hence the comparison with
// the end of the string.
int giftIdOf(const Node* item) {
    if (!item) return -1;
    const std::string& s = item->name();
    int v = -1;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) return -1;
    return v;
}

// The instance belongs to the active app context, so a callback that runs later has to enter its
// own context before calling this.
GiftManager& GiftManager::current() {
    return engine::ctx().get<GiftManager>();
}

// Both lists are indexed by the same gift id and must keep equal length; bindTable reads
// giftSprites for each index of giftPrices.
GiftManager::GiftManager() {
    for (int i = 0; i < kGiftKinds; ++i) {
        giftSprites.push_back("gift_" + std::to_string(i));
        giftPrices.push_back(kDefaultPrices[i]);
    }
}

GiftManager::~GiftManager() {
    *alive_ = false;
    // The listener is taken off only when the service in use is still the one it was added to;
    // otherwise attached_ is not dereferenced.
    if (attached_ && rooms() == attached_) attached_->removeListener(this);
}

// Prefers the service held by OnlineServices and falls back to the global one. A logic_error from
// the fallback is turned into null, so callers test the result instead of catching.
services::rooms::RoomService* GiftManager::rooms() const {
    if (auto* r = account::OnlineServices::current().roomsInUse()) return r;
    try {
        return &services::online::Rooms();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

// Moves the registration when the room service has changed. The early return for the same service
// keeps repeated bindTable calls from adding the listener twice.
void GiftManager::attachRooms() {
    auto* r = rooms();
    if (r == attached_) return;
    if (attached_) attached_->removeListener(this);
    if (r) r->addListener(this);
    attached_ = r;
}

// Spots and buttons are looked up by name before they are built, so binding the same table again
// reuses them. The panel is filled only while inGameGiftPanel is unset. A null table changes
// nothing.
void GiftManager::bindTable(Node* table, Node* panelBody) {
    if (!table) return;
    table_ = table;
    attachRooms();
    auto& match = GameLogicIkiliManager::current();
    // The count is taken at this moment; if giftPrices grows later, the boundary learns of it only
    // through another bindTable.
    match.neighbours.giftCount = static_cast<int>(giftPrices.size());
    // Finds the manager through the context when a call arrives instead of capturing this, so the
    // stored handler holds no pointer to this object. The call's seat is the giver and its flag
    // becomes decreaseCoin.
    match.neighbours.onGift = [](const MatchCall& c) {
        GiftManager::current().SendGift(c.seat, c.toPlayer, c.giftID, c.flag);
    };
    for (int i = 0; i < 2; ++i) {
        const int slot = i == 0 ? 0 : 2;
        Node* spot = table->find("GiftSpot_" + std::to_string(slot));
        if (!spot)
            spot = build::place(table, "GiftSpot_" + std::to_string(slot), kSpots[i], {90, 90});
        spots_[i] = spot;
        const std::string name = "GiftButton_" + std::to_string(slot);
        Node* b = table->find(name);
        // Only a button built here is given the click handler; one found under that name is kept
        // as it is.
        if (!b) {
            b = build::image(table, name, "giftIcon", kButtons[i], {56, 56})->nodePtr();
            build::clickable(b, [this, b] { SelectPlayerToGift(b); });
        }
        buttons_[i] = b;
    }
    // With a panel already set, a second pass would add its items, texts and handlers again.
    if (inGameGiftPanel) return;
    // A body passed in gets no backdrop, frame, title or close button from here, but the balance
    // text, the items and the send button are added in both cases.
    Node* panel = panelBody;
    if (!panel) {
        panel = table->addChild("InGameGiftPanel");
        panel->stretchToParent();
        build::paint(panel, "white", Color(0, 0, 0, 0.55f))->raycastTarget = true;
        build::image(panel, "Frame", "panel", {375, 667}, {660, 700}, Color::white(),
                     build::Slicing::ByName);
        build::text(panel, "Title", localized("textList_127"), {375, 960}, {560, 60}, 34);
        Node* close = build::image(panel, "Close", "button_red", {665, 977}, {56, 56},
                                   Color::white(), build::Slicing::ByName)
                          ->nodePtr();
        build::clickable(close, [this] {
            if (Node* p = inGameGiftPanel.get()) p->setActive(false);
        });
        build::text(close, "Label", "X", {665, 977}, {50, 50}, 28);
    }
    inGameGiftPanel = panel;
    totalGoldText = build::text(panel, "TotalGold", "", {375, 895}, {400, 50}, 33,
                                engine::TextAnchor::MiddleCenter, kGold);
    gifts.clear();
    // Four items to a row, 140 apart, with rows 190 apart going down. Id 5 has column 1 and row 1,
    // so it lands at x 165 + 140 = 305 and y 780 - 190 = 590.
    for (int id = 0; id < static_cast<int>(giftPrices.size()); ++id) {
        const Vec2 at{165.f + 140.f * static_cast<float>(id % 4),
                      780.f - 190.f * static_cast<float>(id / 4)};
        GiftProperties g;
        g.index = id;
        // The node is named with the bare id because giftIdOf reads the gift back from that name;
        // renaming it would make the item unsellable.
        g.bg = build::image(panel, std::to_string(id), "panelLight", at, {124, 170}, Color::white(),
                            build::Slicing::ByName);
        Node* item = g.bg->nodePtr();
        g.node = item;
        g.giftImg = build::image(item, "Gift", giftSprites[static_cast<std::size_t>(id)],
                                 {at.x, at.y + 25}, {96, 96});
        g.priceContainer = build::image(item, "PriceBox", "panel", {at.x, at.y - 55}, {112, 40},
                                        Color::white(), build::Slicing::ByName);
        g.goldImg = build::image(item, "Coin", "coin", {at.x - 38, at.y - 55}, {28, 28});
        g.price = build::text(
            item, "Price", std::to_string(giftPrices[static_cast<std::size_t>(id)]),
            {at.x + 12, at.y - 55}, {76, 36}, 22, engine::TextAnchor::MiddleCenter, kGold);
        build::clickable(item, [this, item] { SelectGift(item); });
        gifts.push_back(g);
    }
    Node* send = build::image(panel, "SendGiftButton", "button_green", {375, 420}, {260, 80},
                              Color::white(), build::Slicing::ByName)
                     ->nodePtr();
    build::text(send, "Label", localized("textList_101"), {375, 420}, {240, 64}, 30);
    build::clickable(send, [this] { SendGiftToPlayer(); });
    sendButton_ = send;
    // Stays hidden until SelectPlayerToGift has found a receiver.
    panel->setActive(false);
}

Node* GiftManager::giftButton(int slot) const {
    return buttons_[static_cast<std::size_t>(index2(slot))].get();
}

// Skips nodes already waiting for destruction, so a caller is not handed a picture that is about
// to go.
Node* GiftManager::shownGift(int slot) const {
    Node* t = table_.get();
    if (!t) return nullptr;
    for (Node* n : t->findAllWithTag(tagOf(slot)))
        if (!n->destroyPending()) return n;
    return nullptr;
}

// Turns the tapped control into a seat and opens the panel. Colours and balance are refreshed
// first, so the panel appears with current values. Without an own seat, or with a name that yields
// no valid slot, selectedPlayer keeps its old value and the panel is not opened.
void GiftManager::SelectPlayerToGift(Node* control) {
    auto& match = GameLogicIkiliManager::current();
    const int own = match.common.PlayerSeatNumber;
    if (own < 0 || !control) return;
    FindSendableGifts();
    SetTotalGoldText();
    // The slot is the number after the first "_" of the control's name.
    const std::string& name = control->name();
    const auto first = name.find('_');
    if (first == std::string::npos) return;
    // The part ends at a second underscore if there is one: "GiftButton_2" and "GiftButton_2_x"
    // both give "2".
    const auto next = name.find('_', first + 1);
    const std::string part =
        name.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
    int slot = -1;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), slot);
    if (ec != std::errc() || p != part.data() + part.size()) return;
    // The opponent sits at table slot 2, but the seat map is asked with 1 in this mode. In other
    // modes slot 2 is refused by the next test.
    if (match.common.gameMode == GameMode::Ikili && slot == 2) slot = 1;
    if (slot != 0 && slot != 1) return;
    selectedPlayer = PhotonCommonGame::getSeatPlanMap(own, slot);
    if (Node* panel = inGameGiftPanel.get()) {
        panel->setAsLastSibling();  // above the cards laid on the table since it was built
        panel->setActive(true);
    }
}

// Dims what the balance can't pay for. With 600 coins, ids 0 to 2 (100, 250, 500) stay bright and
// id 3 (1000) and up drop to alpha 0.3. This is display only: a dimmed item can still be tapped,
// and SendGiftToPlayer does the real balance test.
void GiftManager::FindSendableGifts() {
    const int coins = account::AccountDataScript::record().BC_COIN;
    for (std::size_t id = 0; id < gifts.size(); ++id) {
        auto& g = gifts[id];
        const float a = giftPrices[id] > coins ? 0.3f : 1.f;
        for (engine::Graphic* x :
             {static_cast<engine::Graphic*>(g.bg), static_cast<engine::Graphic*>(g.giftImg),
              static_cast<engine::Graphic*>(g.goldImg),
              static_cast<engine::Graphic*>(g.priceContainer)})
            tint(x, Color(1, 1, 1, a));
        tint(g.price, Color(kGold.r, kGold.g, kGold.b, a));
        // The chosen item stands out by its warmer card.
        if (g.bg && g.node.get() == ownSelection_.get()) g.bg->setColor(Color(1, 0.85f, 0.45f, a));
    }
}

void GiftManager::SetTotalGoldText() {
    if (!totalGoldText) return;
    const int coins = account::AccountDataScript::record().BC_COIN;
    // Balances of seven digits or more get the smaller font.
    totalGoldText->fontSize = coins < 1000000 ? 33 : 28;
    totalGoldText->text = engine::formatNumber(coins, "n0", Venkor::Localization::Language());
}

// Keeps the item here and also passes it to the outside selection if one is wired, then redraws so
// that the highlight moves to it.
void GiftManager::SelectGift(Node* item) {
    ownSelection_ = item;
    if (selectItem) selectItem(item);
    FindSendableGifts();
}

// A computer player counts as seated without a look at the room. Otherwise the "SEAT0" or "SEAT1"
// property must be a non-empty string that is neither "-1" nor the quit marker; no service or no
// property means an empty seat.
bool GiftManager::targetSeated(int seat) const {
    if (seat != 0 && seat != 1) return false;
    auto& match = GameLogicIkiliManager::current();
    if (match.common.isBot[static_cast<std::size_t>(seat)]) return true;
    auto* r = rooms();
    if (!r) return false;
    const auto* v = r->roomProperty("SEAT" + std::to_string(seat));
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s && !s->empty() && *s != "-1" && *s != names::kPlayerQuit;
}

// All tests come before the first thing sent, so false means that no coins were touched. The
// picture is not drawn here: it appears when the call comes back through the server and reaches
// SendGift, as on the other device.
bool GiftManager::SendGiftToPlayer() {
    // Only an item of this panel counts (the store's selection may be a coin pack).
    Node* item = lastSelectedItem ? lastSelectedItem() : nullptr;
    bool ours = false;
    for (auto& g : gifts) ours = ours || (item && g.node.get() == item);
    // A selection made outside this panel is ignored in favour of the item last tapped here.
    if (!ours) item = ownSelection_.get();
    const int giftID = giftIdOf(item);
    if (giftID < 0 || giftID >= static_cast<int>(giftPrices.size())) return false;
    const int price = giftPrices[static_cast<std::size_t>(giftID)];
    auto& record = account::AccountDataScript::record();
    auto& match = GameLogicIkiliManager::current();
    const int own = match.common.PlayerSeatNumber;
    auto* r = rooms();
    // Only a seated player in a room, for an occupied seat, with no debit still on its way
    // (the balance is not lowered until the backend answers).
    if (own < 0 || !r || !r->inRoom() || !targetSeated(selectedPlayer)) return false;
    // With 600 coins and a 500 gift the record still reads 600 after the first send, so the
    // balance test alone would let a second gift through.
    if (debitPending_ || record.BC_COIN < price) return false;
    auto* backend = account::OnlineServices::current().backendInUse();
    if (!backend) return false;
    // Argument order is giver, receiver, gift id, flag, as decode reads them. The flag must be
    // true, since senderRefusal turns down a gift without it.
    if (!r->rpc(names::kGiftChannel, names::kSendGift, services::rooms::Target::AllViaServer,
                {own, selectedPlayer, giftID, true}))
        return false;
    const int after = record.BC_COIN - price;
    // Must follow the call: the receiving device takes the price off the property it finds.
    // Published first, 600 would already read 100 there and a 500 gift would show -400.
    r->setRoomProperties({{"SEAT" + std::to_string(own) + "_BC_COIN", std::to_string(after)}});
    // Set before the request goes out, so that an answer delivered inside the call can still clear
    // it.
    debitPending_ = true;
    engine::AppContext* app = &engine::ctx();
    // The answer may come after this manager is gone or while another context is active. The
    // callbacks therefore test this pointer before they touch app, then enter the context they
    // started from.
    std::weak_ptr<bool> alive = alive_;
    const auto owner = record.PLAYFAB_ID;
    backend->subtractVirtualCurrency(
        price,
        [app, alive, owner](const backend::CurrencyResult& result) {
            if (alive.expired()) return;
            engine::ContextScope use(*app);
            auto& self = GiftManager::current();
            self.debitPending_ = false;
            // The result belongs to the account that paid; if another one is loaded by now, its
            // record is left alone.
            if (account::AccountDataScript::record().PLAYFAB_ID == owner)
                account::AccountDataScript::VirtualCurrencyUpdated(result);
            self.SetTotalGoldText();
            self.FindSendableGifts();
        },
        [app, alive](const backend::Error& e) {
            if (alive.expired()) return;
            engine::ContextScope use(*app);
            // Without this, one failed debit would block each later gift, as SendGiftToPlayer
            // refuses while the flag is set.
            GiftManager::current().debitPending_ = false;
            engine::ctx().log().info("gift debit failed: " + e.name);
        });
    // Shows the lowered balance at once, while the record waits for the backend's answer.
    if (auto& coin = match.slot(0).coin)
        account::UIManagerIhaleliIhalesizEsli::FormatBCoin(after, coin);
    return true;
}

// Where a flight starts: the slot's root node, or a fixed place when that slot has none.
Vec3 GiftManager::picturePosition(int slot) const {
    auto& s = GameLogicIkiliManager::current().slot(slot);
    if (s.root) return s.root->position();
    const Vec2 p = slot == 2 ? Vec2{90, 1130} : Vec2{90, 330};
    return {p.x, p.y, 0};
}

// Where a flight ends; with the gift spot gone, the picture lands at the player's place instead.
Vec3 GiftManager::spotPosition(int slot) const {
    if (Node* n = spots_[static_cast<std::size_t>(index2(slot))].get()) return n->position();
    return picturePosition(slot);
}

// Runs on the giver's and the receiver's device alike and works out the slots from its own seat.
// The gift index is stored before the table test, so it is remembered even with no table to draw
// on. Ids or seats out of range change nothing.
void GiftManager::SendGift(int fromPlayer, int toPlayer, int giftID, bool decreaseCoin) {
    if (giftID < 0 || giftID >= static_cast<int>(giftPrices.size()) || toPlayer < 0 ||
        toPlayer > 3 || fromPlayer < 0 || fromPlayer > 3)
        return;
    Node* table = table_.get();
    auto& match = GameLogicIkiliManager::current();
    const int own = match.common.PlayerSeatNumber;
    match.common.playerGiftIndex[static_cast<std::size_t>(toPlayer)] = giftID;
    if (!table) return;
    const bool ownGiver = fromPlayer == own;
    int tagSlot = 0, from = 0;
    // A bought gift flies from the giver to the receiver: with own seat 1, a gift from 0 to 1
    // starts at slot 2 and lands at slot 0. With the flag off it lands at fromPlayer's slot and
    // comes from the other side.
    if (decreaseCoin) {
        tagSlot = toPlayer == own ? 0 : 2;
        from = ownGiver ? 0 : 2;
    } else {
        tagSlot = ownGiver ? 0 : 2;
        from = ownGiver ? 2 : 0;
    }
    // Comes before the new picture gets the same tag, or the new one would be removed too. This
    // leaves one gift per slot.
    ClearTag(tagOf(tagSlot));
    Node* g =
        build::image(table, "Gift", giftSprites[static_cast<std::size_t>(giftID)], {0, 0}, {90, 90})
            ->nodePtr();
    g->setTag(tagOf(tagSlot));
    g->setPosition(picturePosition(from));
    // The flight lasts a second and either node may be destroyed meanwhile, so the callback holds
    // references that it checks again.
    engine::NodeRef ref = g;
    engine::NodeRef bluff = match.widgets().blofButton;
    engine::tween::move(g, spotPosition(tagSlot), 1.0).onComplete([ref, bluff] {
        Node* n = ref.get();
        Node* b = bluff.get();
        // Sibling indexes compare only under one parent; there the landed picture is placed
        // directly after the button in drawing order.
        if (n && b && b->parent() == n->parent()) n->setSiblingIndex(b->siblingIndex() + 1);
    });
    // Only an opponent's paid gift changes the opponent's label; the giver's own label was already
    // set in SendGiftToPlayer.
    if (own >= 0 && !ownGiver && decreaseCoin) {
        auto* r = rooms();
        const auto* v =
            r ? r->roomProperty("SEAT" + std::to_string(fromPlayer) + "_BC_COIN") : nullptr;
        int held = 0;
        // The property may hold text or a number. Text has to be a number to its last character:
        // "600" counts, "600x" is read as 0.
        if (auto* s = v ? std::get_if<std::string>(v) : nullptr) {
            auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), held);
            if (ec != std::errc() || p != s->data() + s->size()) held = 0;
        } else if (auto* i = v ? std::get_if<std::int32_t>(v) : nullptr) {
            held = *i;
        }
        // The giver publishes its lowered balance after the call; the price is taken off what
        // the property held when the call arrived.
        const int shown = held - giftPrices[static_cast<std::size_t>(giftID)];
        if (auto& coin = match.slot(2).coin)
            account::UIManagerIhaleliIhalesizEsli::FormatBCoin(shown, coin);
    }
}

// The tag is blanked before the destruction, so a search for the same tag no longer meets the old
// node.
void GiftManager::ClearTag(const std::string& tag) {
    Node* t = table_.get();
    if (!t) return;
    for (Node* n : t->findAllWithTag(tag)) {
        n->setTag("");
        engine::Destroy(n);
    }
}

// Unlike ClearTag, this also stops a picture in mid-flight. The kill comes before the fade starts,
// or it would end the fade as well. A node without an image can't fade and is destroyed directly.
void GiftManager::ClearTagImmediately(const std::string& tag, bool fade) {
    Node* t = table_.get();
    if (!t) return;
    for (Node* n : t->findAllWithTag(tag)) {
        n->setTag("");
        engine::tween::kill(n);
        auto* img = n->get<engine::Image>();
        if (!fade || !img) {
            engine::Destroy(n);
            continue;
        }
        engine::NodeRef ref = n;
        engine::tween::fade(img, 0, 0.3).onComplete([ref] {
            if (Node* m = ref.get()) engine::Destroy(m);
        });
    }
}

// Goes through all four slot numbers, though SendGift tags only 0 and 2; a tag nobody carries is
// simply not found.
void GiftManager::OnJoinedRoom() {
    for (int slot = 0; slot < 4; ++slot) ClearTagImmediately(tagOf(slot), false);
}

void GiftManager::OnLeftRoom() {
    if (Node* p = inGameGiftPanel.get()) p->setActive(false);
    // With -1, targetSeated refuses, so nothing can be bought until a seat button is tapped again.
    // A debit still on its way is not reset here and keeps blocking purchases until it is
    // answered.
    selectedPlayer = -1;
    for (int slot = 0; slot < 4; ++slot) ClearTagImmediately(tagOf(slot), true);
}

}  // namespace zintu::match
