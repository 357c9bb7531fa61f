// The quick-chat panel, the send with its cooldown and the balloons beside the seats.
#include "match/QuickChat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "account/Services.h"
#include "match/GameLogicIkiliManager.h"
#include "match/MatchProtocol.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::match {

namespace {
using engine::Color;
using engine::Node;
using engine::Vec2;

const Color kActive = Color::rgba8(255, 214, 110);
const Color kDisabled = Color::rgba8(90, 100, 130);
const Color kInk = Color::rgba8(40, 30, 20);
constexpr Vec2 kBalloons[2] = {{520, 345}, {520, 1140}};  // own seat, opponent
constexpr const char* kTabTitles[4] = {"textList_25", "textList_26", "textList_27", "textList_28"};

// Tab and sentence buttons carry their index as their node name, and this reads it back. The whole
// name must be a number: "3" gives 3, while "3a", an empty name, an overflowing one or a null node
// gives -1. Callers still check the range.
int numberOf(const Node* n) {
    if (!n) return -1;
    const std::string& s = n->name();
    int v = -1;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() ? v : -1;
}

// The account's service in use comes first, then the online one. A logic_error from the latter is
// taken as having no room service, so callers must handle null.
services::rooms::RoomService* roomsNow() {
    if (auto* r = account::OnlineServices::current().roomsInUse()) return r;
    try {
        return &services::online::Rooms();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}
}  // namespace

QuickChat& QuickChat::current() {
    return engine::ctx().get<QuickChat>();
}

// Tabs get 4, 5, 5 and 0 entries, the last staying empty. Since only indexes are sent, the order
// of these lists is part of the protocol: reordering them makes devices with different lists show
// different sentences.
QuickChat::QuickChat() {
    for (int k = 15; k <= 18; ++k) sendableSentences[0].push_back("textList_" + std::to_string(k));
    sendableSentences[1] = {":)", ":(", ":D", ";)", ":P"};
    for (int k = 19; k <= 23; ++k) sendableSentences[2].push_back("textList_" + std::to_string(k));
}

QuickChat::~QuickChat() {
    // The scheduled cooldown captures this, so it must be cancelled before the object goes.
    engine::ctx().scheduler().cancelOwner(this);
    // The stored pointer is used only if the lookup still returns that same service; otherwise it
    // is left alone, as the service may no longer exist.
    if (attached_ && roomsNow() == attached_) attached_->removeListener(this);
}

// Hides the panel at once, without the closing tween. A running cooldown is not reset, so it
// carries over into the next room.
void QuickChat::OnLeftRoom() {
    if (Node* p = chatPanel.get()) p->setActive(false);
    if (Node* n = cantSendMsjYetPanel.get()) n->setActive(false);
    ClearBalloons();
}

void QuickChat::ClearBalloons() {
    if (Node* t = table_.get())
        for (Node* b : t->findAllWithTag("ChatBalloon")) {
            // Destroy takes effect at the end of the frame, so the tag is removed first to keep a
            // search in the same frame from finding this balloon again.
            b->setTag("");
            engine::tween::kill(b);
            engine::Destroy(b);
        }
}

void QuickChat::bindTable(Node* table, bool ownButton) {
    if (!table) return;
    table_ = table;
    // The listener is moved only when the service has changed, so binding again with the same one
    // does not register twice.
    if (auto* r = roomsNow(); r != attached_) {
        if (attached_) attached_->removeListener(this);
        if (r) r->addListener(this);
        attached_ = r;
    }
    // The match checks incoming calls against these counts. They are copied here, so a later
    // change to sendableSentences needs another bind to be accepted.
    auto& match = GameLogicIkiliManager::current();
    for (std::size_t t = 0; t < 4; ++t)
        match.neighbours.sentencesPerTab[t] = static_cast<int>(sendableSentences[t].size());
    // Looks the chat up when a call arrives instead of capturing this, so the stored handler holds
    // no pointer to this object.
    match.neighbours.onChat = [](const MatchCall& c) {
        QuickChat::current().SendChat(c.seat, c.sentenceID, c.tab);
    };
    for (int i = 0; i < 2; ++i) {
        // Positions are numbered 0 for the own seat and 2 for the opponent, the same numbering
        // SendChat uses. Nodes already on the table win over the default places.
        const std::string name = "ChatBalloonPosition_" + std::to_string(i == 0 ? 0 : 2);
        Node* p = table->find(name);
        balloonPositions_[static_cast<std::size_t>(i)] =
            p ? p : build::place(table, name, kBalloons[i], {10, 10});
    }
    // A panel still standing is kept as it is, and ownButton has no effect then. Everything above
    // runs on each bind, because the service and the match may have changed.
    if (chatPanel) return;
    if (ownButton) {
        Node* button = build::image(table, "QuickChatButton", "button_green", {580, 60}, {110, 70},
                                    Color::white(), build::Slicing::ByName)
                           ->nodePtr();
        build::text(button, "Label", "...", {580, 60}, {100, 60}, 30);
        build::clickable(button, [this] { OpenCloseChatPanel(); });
        chatButton_ = button;
    }

    Node* panel = table->addChild("QuickChatPanel");
    panel->stretchToParent();
    build::image(panel, "Frame", "panel", {375, 560}, {640, 560}, Color::white(),
                 build::Slicing::ByName)
        ->raycastTarget = true;
    for (int t = 0; t < 4; ++t) {
        // The tabs stand at x 165, 305, 445 and 585, centred on the panel's 375.
        const Vec2 at{165.f + 140.f * static_cast<float>(t), 790};
        // The node is named with the bare tab number because ChangeChatTab reads it back through
        // numberOf.
        auto* tab = build::image(panel, std::to_string(t), "tabActive", at, {130, 64},
                                 Color::white(), build::Slicing::ByName);
        Node* tabNode = tab->nodePtr();
        build::image(tabNode, "Fill", "white", at, {118, 8}, kDisabled);
        build::fitOneLine(build::text(tabNode, "Label", localized(kTabTitles[t]), {at.x, at.y + 6},
                                      {120, 50}, 22, engine::TextAnchor::MiddleCenter, kInk));
        // A tab without sentences is not offered.
        tabNode->setActive(!sendableSentences[static_cast<std::size_t>(t)].empty());
        build::clickable(tabNode, [this, tabNode] { ChangeChatTab(tabNode); });
        chatTabButtons[static_cast<std::size_t>(t)] = tabNode;
        Node* content = panel->addChild("Tab_" + std::to_string(t));
        content->stretchToParent();
        const auto& list = sendableSentences[static_cast<std::size_t>(t)];
        for (int k = 0; k < static_cast<int>(list.size()); ++k) {
            // Rows step down by 82 from 700, so a fifth sentence lies at 372, still inside the
            // frame, which ends at 280.
            const Vec2 row{375, 700.f - 82.f * static_cast<float>(k)};
            auto* b = build::image(content, std::to_string(k), "button_green", row, {560, 70},
                                   Color::white(), build::Slicing::ByName);
            Node* bn = b->nodePtr();
            // Labels stay empty here; refreshLabels fills them each time the panel opens.
            build::fitOneLine(build::text(bn, "Label", "", row, {540, 60}, 28));
            build::clickable(bn, [this, bn] { SendChatSentenceToRoom(bn); });
        }
        chatTabs[static_cast<std::size_t>(t)] = content;
    }
    chatPanel = panel;
    panel->setLocalScale({0, 0, 1});
    panel->setActive(false);

    Node* notice = table->addChild("CantSendMsjYetPanel");
    // Above the panel, and never in the way of its buttons.
    build::image(notice, "Frame", "panel", {375, 920}, {520, 110}, Color::white(),
                 build::Slicing::ByName)
        ->raycastTarget = false;
    build::bestFit(build::text(notice, "Text", "", {375, 920}, {480, 80}, 30));
    notice->setActive(false);
    cantSendMsjYetPanel = notice;
    ChangeChatTabOnStart(0);
}

// Gives null for a tab outside 0 to 3, an unbuilt panel or an index without a button.
Node* QuickChat::sentenceButton(int tab, int index) const {
    if (tab < 0 || tab > 3) return nullptr;
    Node* c = chatTabs[static_cast<std::size_t>(tab)].get();
    return c ? c->find(std::to_string(index)) : nullptr;
}

// Tab 0, sentence 2 is the key "textList_17" and goes through localized, while tab 1, sentence 2
// is ":D" and is returned as it stands. An index out of range gives an empty string, which
// SendChat takes as nothing to show.
std::string QuickChat::sentenceText(int tab, int sentenceID) const {
    if (tab < 0 || tab > 3) return {};
    const auto& list = sendableSentences[static_cast<std::size_t>(tab)];
    if (sentenceID < 0 || sentenceID >= static_cast<int>(list.size())) return {};
    const std::string& entry = list[static_cast<std::size_t>(sentenceID)];
    return tab == 1 ? entry : localized(entry);
}

// Runs on each opening, so a language changed since the panel was built shows up the next time it
// opens.
void QuickChat::refreshLabels() {
    for (std::size_t t = 0; t < 4; ++t)
        if (Node* b = chatTabButtons[t].get())
            if (Node* l = b->find("Label"))
                if (auto* text = l->get<engine::Text>()) text->text = localized(kTabTitles[t]);
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < static_cast<int>(sendableSentences[static_cast<std::size_t>(t)].size());
             ++k)
            if (Node* b = sentenceButton(t, k))
                if (Node* l = b->find("Label"))
                    if (auto* text = l->get<engine::Text>()) text->text = sentenceText(t, k);
}

// Any running scale tween is stopped first so that opening and closing do not fight over the same
// node. The panel stays active until the closing tween ends, so a press during closing starts the
// close again instead of reopening.
void QuickChat::OpenCloseChatPanel() {
    Node* p = chatPanel.get();
    if (!p) return;
    engine::tween::kill(p);
    if (p->activeSelf()) {
        // Held as a NodeRef because the table, and the panel with it, may be destroyed before the
        // tween completes.
        engine::NodeRef ref = p;
        engine::tween::scale(p, 0.f, fadetime).onComplete([ref] {
            if (Node* n = ref.get()) n->setActive(false);
        });
    } else {
        refreshLabels();
        p->setAsLastSibling();  // above the cards laid on the table since it was built
        p->setActive(true);
        // Sending a sentence hides the panel at full size, so the scale has to go back to zero for
        // the panel to grow in again.
        p->setLocalScale({0, 0, 1});
        engine::tween::scale(p, 1.f, fadetime);
    }
}

// Records the tab as well as showing it: SendChatSentenceToRoom sends activeTabIndex along with
// the sentence number, so the two must agree.
void QuickChat::ChangeChatTab(Node* tabButton) {
    const int t = numberOf(tabButton);
    if (t < 0 || t > 3) return;
    activeTabIndex = t;
    ChangeChatTabOnStart(t);
}

// Changes only what is visible, the tab contents and the colour strips, and leaves activeTabIndex
// alone.
void QuickChat::ChangeChatTabOnStart(int index) {
    for (std::size_t t = 0; t < 4; ++t) {
        if (Node* c = chatTabs[t].get()) c->setActive(static_cast<int>(t) == index);
        if (Node* b = chatTabButtons[t].get())
            if (Node* fill = b->find("Fill"))
                if (auto* img = fill->get<engine::Image>())
                    img->setColor(static_cast<int>(t) == index ? kActive : kDisabled);
    }
}

// Refusals come before any state changes, so a press that sends nothing starts no cooldown. Only a
// press during the cooldown shows the notice; the other refusals are silent.
bool QuickChat::SendChatSentenceToRoom(Node* sentenceButton) {
    if (!enabled()) return false;
    if (!canSendSentence) {
        if (Node* n = cantSendMsjYetPanel.get()) {
            // The seconds left of the cooldown.
            const double left = cooldownEnds_ - engine::ctx().clock().time();
            // Rounded up, so 3.2 seconds left reads 4. The floor of 1 covers the moment when the
            // clock has reached the end but the scheduled reset has not yet run.
            const int secs = std::max(1, static_cast<int>(std::ceil(left)));
            if (Node* t = n->find("Text"))
                if (auto* text = t->get<engine::Text>())
                    text->text = std::to_string(secs) + " " + localized("saniye");
            n->setActive(true);
            engine::NodeRef ref = n;
            engine::ctx().scheduler().invoke(this, "notice", 2, [ref] {
                if (Node* m = ref.get()) m->setActive(false);
            });
        }
        return false;
    }
    const int id = numberOf(sentenceButton);
    auto& match = GameLogicIkiliManager::current();
    auto* r = roomsNow();
    if (id < 0 || match.common.PlayerSeatNumber < 0 || !r || !r->inRoom()) return false;
    // Stays false until SendChat has drawn a balloon.
    isSentenceSuccesfullySend = false;
    canSendSentence = false;
    engine::ctx().log().info("Sentence ID:" + std::to_string(id));
    if (Node* p = chatPanel.get()) p->setActive(false);
    // Goes to all players, the sender included, so the own balloon also comes through SendChat and
    // is not drawn here. The order seat, sentence, tab is the one the receiver expects.
    r->rpc(names::kChatChannel, names::kSendChat, services::rooms::Target::All,
           {match.common.PlayerSeatNumber, id, activeTabIndex});
    // The cooldown runs from the send, so a balloon that never arrives cannot lock the chat.
    cooldownEnds_ = engine::ctx().clock().time() + chatResetTime;
    engine::ctx().scheduler().invoke(this, "cooldown", chatResetTime,
                                     [this] { canSendSentence = true; });
    return true;
}

// Both seats index the relative seat table directly, so fromPlayer must already be range-checked,
// as the match does before calling. Nothing is drawn when this device has no seat, chat is off, or
// the sentence is unknown.
void QuickChat::SendChat(int fromPlayer, int sentenceID, int tab) {
    auto& match = GameLogicIkiliManager::current();
    const int own = match.common.PlayerSeatNumber;
    Node* table = table_.get();
    if (own < 0 || !enabled() || !table) return;
    const std::string text = sentenceText(tab, sentenceID);
    if (text.empty()) return;
    const int rel = PhotonCommonGame::RelativeSeatPlanMapIkili[own][fromPlayer];
    // In a match of two, the other player may come out as relative seat 1; it is treated as 2, the
    // place opposite. Any other seat is dropped.
    const int p = rel == 1 ? 2 : rel;
    if (p != 0 && p != 2) return;
    Node* at = balloonPositions_[p == 2 ? 1 : 0].get();
    const Vec2 pos = p == 2 ? kBalloons[1] : kBalloons[0];
    auto* img = build::image(table, "ChatBalloon", p == 2 ? "panelLight" : "panel", pos, {300, 76},
                             Color(1, 1, 1, 0), build::Slicing::ByName);
    Node* balloon = img->nodePtr();
    // ClearBalloons finds balloons by this tag alone.
    balloon->setTag("ChatBalloon");
    if (at) balloon->setPosition(at->position());  // the label moves with its balloon
    auto* label = build::fitOneLine(build::text(balloon, "Label", text, pos, {280, 60}, 26,
                                                engine::TextAnchor::MiddleCenter,
                                                p == 2 ? kInk : Color::rgba8(250, 246, 236)));
    // The picture was made transparent above; the label must start the same way so both fade in
    // together over one second.
    label->setAlpha(0);
    engine::tween::fade(img, 1, 1);
    engine::tween::fade(label, 1, 1);
    isSentenceSuccesfullySend = true;
}

}  // namespace zintu::match
