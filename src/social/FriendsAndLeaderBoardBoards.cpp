// The leaderboard panel: the all-time, weekly and friends boards, their tabs, replies, fades and
// reloads, and the weekly rules.
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/FriendsAndLeaderBoardGuard.h"
#include "social/LeaderBoardLoader.h"
#include "social/SocialSlot.h"

namespace zintu::social {

using account::AccountDataScript;
using account::AccountRecord;
using account::UIManagerIhaleliIhalesizEsli;
using engine::Color;
using engine::Node;
using engine::Text;

namespace {

// Kept in the app context rather than in a static, so each context has its own controller.
struct ControllerSlot {
    FriendsAndLeaderBoard* instance = nullptr;
};

std::string L(std::string_view key) {
    return LocalizationManager::Text(key);
}

void setShown(const engine::NodeRef& n, bool shown) {
    if (Node* p = n.get()) p->setActive(shown);
}

// Row and slot texts are found by child position: 0 is the name, 1 the place, 4 the coins. A
// changed child order in the scene breaks these lookups. A missing node or text gives nullptr.
Text* textOf(Node* n, std::size_t child) {
    Node* c = n ? n->child(child) : nullptr;
    return c ? c->get<Text>() : nullptr;
}

// The picture sits one level deeper than the texts: the first child of the slot's third child.
engine::Image* pictureOf(Node* slot) {
    Node* frame = slot ? slot->child(2) : nullptr;
    Node* pic = frame ? frame->child(0) : nullptr;
    return pic ? pic->get<engine::Image>() : nullptr;
}

// Marks the player's own name on the friends board.
const Color kOwnName = Color::rgba8(255, 189, 35);

}  // namespace

BoardsHooks& BoardsHooks::current() {
    return engine::ctx().get<BoardsHooks>();
}

FriendsAndLeaderBoard* FriendsAndLeaderBoard::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<ControllerSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

void FriendsAndLeaderBoard::Awake() {
    // Here the latest controller to wake wins, while the social slot below keeps the first one.
    context().get<ControllerSlot>().instance = this;
    if (auto* s = socialSlot(); s && !s->friends) s->friends = this;
}

void FriendsAndLeaderBoard::OnDestroy() {
    auto& slot = context().get<ControllerSlot>();
    // Cleared just when it still points here, so destroying an old controller does not remove a
    // newer one.
    if (slot.instance == this) slot.instance = nullptr;
    if (auto* s = socialSlot(); s && s->friends == this) s->friends = nullptr;
}

FriendsAndLeaderBoard& FriendsAndLeaderBoardOn(Node& root) {
    Node* host = nullptr;
    for (std::size_t i = 0; i < root.childCount() && !host; ++i)
        if (root.child(i)->name() == "FriendsAndLeaderBoard") host = root.child(i);
    // Looks among the direct children first, so callers that pass the same root share one host and
    // one component, whichever comes first.
    if (!host) host = root.addChild("FriendsAndLeaderBoard");
    if (auto* f = host->get<FriendsAndLeaderBoard>()) return *f;
    return host->add<FriendsAndLeaderBoard>();
}

std::vector<engine::NodeRef>& FriendsAndLeaderBoard::SlotsOf(Board b) {
    switch (b) {
        case Board::AllTime:
            return leaderboardAllTopPlayers;
        case Board::Weekly:
            return leaderboardWeeklyTopPlayers;
        case Board::Friends:
            break;
    }
    return friendtop10;
}

void FriendsAndLeaderBoard::SetSpinner(bool shown) {
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        setShown(ui->handGlassLeaderboard, shown);
}

void FriendsAndLeaderBoard::SetTabsShown(bool shown) {
    // The three buttons go together: the fade-out of a reload hides them, and the fade-in, an
    // error or an unreadable reply brings them back.
    for (auto* b :
         {btnAllLeaderBoards.get(), btnWeeklyLeaderboards.get(), btnFriendsLeaderboard.get()})
        if (b) b->node().setActive(shown);
}

void FriendsAndLeaderBoard::SetTab(Board selected) {
    struct Tab {
        engine::Image* button;
        Text* caption;
        Board board;
    } tabs[] = {{btnAllLeaderBoards.get(), LBAllText.get(), Board::AllTime},
                {btnWeeklyLeaderboards.get(), LBWeeklyText.get(), Board::Weekly},
                {btnFriendsLeaderboard.get(), LBFriendsText.get(), Board::Friends}};
    // Changes looks alone; which board is visible is decided by ShowBoard, and loading is started
    // elsewhere.
    for (auto& t : tabs) {
        const bool on = t.board == selected;
        if (t.button) t.button->sprite = on ? activeTabSprite : disabledTabSprite;
        if (t.caption) t.caption->setColor(on ? activeTabColor : disabledTabColor);
    }
}

void FriendsAndLeaderBoard::ShowBoard(Board b) {
    // Each container gets its own comparison, so showing one board hides the other two.
    setShown(leaderboardsPanel, b == Board::AllTime);
    setShown(weeklyBoard, b == Board::Weekly);
    setShown(friendsParent, b == Board::Friends);
}

// ---- tabs ----

void FriendsAndLeaderBoard::LoadLeaderBoard() {
    // Without a login nothing opens, not even the empty panel.
    if (!account::LoginManager::run().isLogin) return;
    ShowBoard(Board::AllTime);
    SetAllButtonActive();
    setShown(leaderBoardPanel, true);
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    // Until a reply has been taken the list and the own row stay hidden behind the spinner; the
    // fade-in that follows the reply shows them.
    if (!l->isLeaderBoardLoaded) {
        setShown(allPlayersParent, false);
        setShown(playerParent, false);
        SetSpinner(true);
    }
    // The own balance comes from the account record, so it is written at once, without waiting for
    // the reply.
    if (Node* row = playerGoOnLeaderBoard.get())
        UIManagerIhaleliIhalesizEsli::FormatBCoin(AccountDataScript::record().BC_COIN,
                                                  textOf(row, 4));
    // A list already held is shown without a new request; ReloadLeaderBoard empties it first to
    // force one.
    if (!l->leaderBoardsPlayers.empty()) {
        Display(Board::AllTime);
    } else {
        RequestBoard(Board::AllTime);
    }
}

void FriendsAndLeaderBoard::LoadWeeklyLeaderBoard() {
    if (!account::LoginManager::run().isLogin) return;
    ShowBoard(Board::Weekly);
    SetWeeklyButtonActive();
    setShown(leaderBoardPanel, true);
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    // Every opening of the weekly tab asks again, through the reload.
    if (l->isWeeklyLeaderboardLoaded) {
        ReloadLeaderBoardWeekly();
        return;
    }
    setShown(weeklyPlayersParent, false);
    setShown(weeklyPlayerParent, false);
    SetSpinner(true);
    if (!l->weeklyLeaderBoardsPlayers.empty()) {
        Display(Board::Weekly);
    } else {
        RequestBoard(Board::Weekly);
    }
}

void FriendsAndLeaderBoard::LoadFriendLeaderboardFromCloud() {
    // The tab changes its look at once, but the friends container is shown only after the reply,
    // so the previous board stays visible while the request runs.
    SetFriendsButtonActive();
    RequestBoard(Board::Friends);
}

void FriendsAndLeaderBoard::ReloadLeaderBoard() {
    DofadeToZeroLeaderBoardPanel(Board::AllTime);
    // Flag and list must be cleared before LoadLeaderBoard runs: with entries left in the list it
    // would display those instead of asking the backend.
    if (auto* l = LeaderBoardLoader::instance()) {
        l->isLeaderBoardLoaded = false;
        l->leaderBoardsPlayers.clear();
    }
    LoadLeaderBoard();
}

void FriendsAndLeaderBoard::ReloadLeaderBoardWeekly() {
    DofadeToZeroLeaderBoardPanel(Board::Weekly);
    // Clearing the flag here is what ends the mutual call with LoadWeeklyLeaderBoard.
    if (auto* l = LeaderBoardLoader::instance()) {
        l->isWeeklyLeaderboardLoaded = false;
        l->weeklyLeaderBoardsPlayers.clear();
    }
    LoadWeeklyLeaderBoard();
}

void FriendsAndLeaderBoard::OnClickQuestionMark() {
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (Node* q = ui ? ui->questionMarkPanel.get() : nullptr) {
        q->setActive(true);
        q->setAsLastSibling();  // above the leaderboard panel
    }
    if (auto* loc = LocalizationManager::instance()) {
        // The panel is already open at this point; a failure while writing the rules is logged and
        // does not reach the click's caller.
        try {
            loc->LocalizeWeeklyQuestionTab();
        } catch (const std::exception& e) {
            context().log().error(std::string("weekly rules not written: ") + e.what());
        }
    }
}

// ---- requests and replies ----

void FriendsAndLeaderBoard::RequestBoard(Board b) {
    const std::size_t i = static_cast<std::size_t>(b);
    // Each board counts its own requests. If requests 4 and 5 are both under way, the reply to 4
    // is dropped when it arrives, whatever the order; a request for another board changes nothing
    // here.
    const std::uint64_t seq = ++boardSeq_[i];
    auto* l = LeaderBoardLoader::instance();
    // The board counts as not loaded from the request until a readable reply. The friends board
    // has no such flag.
    if (l && b == Board::AllTime) l->isLeaderBoardLoaded = false;
    if (l && b == Board::Weekly) l->isWeeklyLeaderboardLoaded = false;
    auto* backend = account::OnlineServices::current().backendInUse();
    // A missing backend takes the same road as a failed request, with the current number, so the
    // spinner does not stay on.
    if (!backend) {
        OnBoardError(b, seq);
        return;
    }
    const bool friends = b == Board::Friends;
    // All-time and weekly share the global function and differ in the statistic named; the friends
    // board has its own function and ranks by "BC_COIN". The callbacks carry seq by value, so each
    // is compared with the counter as it stands on arrival.
    backend->executeCloudFunction(
        std::string(friends ? backend::wire::fn::loadLeaderboardFriend
                            : backend::wire::fn::loadLeaderboardGlobal),
        b == Board::Weekly ? "BC_WEEKLY" : "BC_COIN",
        guarded<const nlohmann::json&>(
            [this, b, seq](const nlohmann::json& result) { OnBoardReply(b, seq, result); }),
        guarded<const backend::Error&>(
            [this, b, seq](const backend::Error&) { OnBoardError(b, seq); }));
}

void FriendsAndLeaderBoard::OnBoardError(Board b, std::uint64_t seq) {
    // An error of an older request must not hide the spinner of the one still running.
    if (seq != boardSeq_[static_cast<std::size_t>(b)]) return;
    // The player can try again: the spinner goes and the tabs come back.
    SetSpinner(false);
    SetTabsShown(true);
}

void FriendsAndLeaderBoard::FillOwnRow(Node* row, std::optional<int> place) {
    // Without a place the row is left as it is, name and picture included.
    if (!row || !place) return;
    const auto& r = AccountDataScript::record();
    auto* l = LeaderBoardLoader::instance();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (engine::Image* pic = pictureOf(row)) {
        // The lobby's picture is reused for a Facebook login; in other cases the row gets the
        // default icon.
        if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK && ui && ui->profilePictureInLobby)
            pic->sprite = ui->profilePictureInLobby->sprite;
        else if (l)
            pic->sprite = l->defaultLeaderBoardIcon;
    }
    if (Text* t = textOf(row, 0)) t->text = r.LABEL_DISPLAY_NAME.value_or("");
    // Place 7 is written as "7.".
    if (Text* t = textOf(row, 1)) t->text = std::to_string(*place) + ".";
}

void FriendsAndLeaderBoard::OnBoardReply(Board b, std::uint64_t seq, const nlohmann::json& result) {
    // Only the reply to the latest request of a board is shown.
    if (seq != boardSeq_[static_cast<std::size_t>(b)]) return;
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    // A result that cannot be parsed becomes an empty record set, so the readers below handle it
    // like any other reply.
    const Records records = backend::wire::parseRecords(result).value_or(Records{});
    if (b == Board::Friends) {
        SetFriendsButtonActive();
        FriendBoardReply reply = ReadFriendBoardReply(records);
        // With nothing usable in the reply, the list and slots shown before stay untouched.
        if (!reply.readable && reply.entries.empty()) return;
        friendLeaderboardCount = reply.count;
        // The first three slots stay visible even when empty. With a count of 5, indexes 0 to 4
        // are shown and the rest hidden; with a count of 1, indexes 0 to 2 are shown.
        for (std::size_t i = 0; i < friendtop10.size(); ++i)
            setShown(friendtop10[i], !(static_cast<int>(i) >= friendLeaderboardCount && i >= 3));
        l->friendsLeaderBoardList = std::move(reply.entries);
        const std::uint64_t shown = seq;
        // The number is compared again after the delay, because a newer request may have started
        // in that 0.1 seconds; its own reply then does the showing.
        invoke("showFriendsBoard", 0.1, [this, shown] {
            if (shown != boardSeq_[static_cast<std::size_t>(Board::Friends)]) return;
            ShowBoard(Board::Friends);
            Display(Board::Friends);
        });
        return;
    }
    const bool weekly = b == Board::Weekly;
    BoardReply reply = ReadBoardReply(records, weekly);
    // Each reply replaces its list.
    l->ListOf(b) = std::move(reply.entries);
    // The loaded flag stays false here and no fade-in is scheduled, so the spinner and the tabs
    // are put right by hand.
    if (!reply.readable) {
        if (weekly) FirebaseManager::setFirebaseCustomEvent("error_weeklyLeaderboard");
        SetSpinner(false);
        SetTabsShown(true);
        return;
    }
    if (weekly) {
        Node* row = playerGoOnLeaderBoardWeekly.get();
        // Stored before the label is written, since the label below reads the gain back from the
        // account record.
        if (reply.weeklyGain) AccountDataScript::record().BC_WEEKLY = *reply.weeklyGain;
        if (row && reply.place)
            UIManagerIhaleliIhalesizEsli::FormatBCoin(AccountDataScript::record().BC_WEEKLY,
                                                      textOf(row, 4));
        if (row && !reply.place) {
            // No gain yet this week: last week's place and gain are not this week's.
            AccountDataScript::record().BC_WEEKLY = 0;
            if (Text* t = textOf(row, 1)) t->text = "";
            UIManagerIhaleliIhalesizEsli::FormatBCoin(0, textOf(row, 4));
        }
        // With no place this call returns at once, so the place text emptied above stays empty.
        FillOwnRow(row, reply.place);
        l->isWeeklyLeaderboardLoaded = true;
    } else {
        FillOwnRow(playerGoOnLeaderBoard.get(), reply.place);
        l->isLeaderBoardLoaded = true;
    }
    // The fade-in is only scheduled here and runs after kFadeDelay; Display fills the slots right
    // away, so the names are in place before the containers appear.
    DofadeLeaderBoardPanel(b);
    Display(b);
}

// ---- display and fades ----

void FriendsAndLeaderBoard::Display(Board b) {
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    const auto& list = l->ListOf(b);
    auto& slots = SlotsOf(b);
    const auto& r = AccountDataScript::record();
    std::size_t count = list.size();
    // The friends board shows no more entries than the reply's count. A negative count is raised
    // to 0 before the cast, as it would otherwise become a huge unsigned number.
    if (b == Board::Friends)
        count = std::min(count, static_cast<std::size_t>(std::max(friendLeaderboardCount, 0)));
    // A slot without an entry is emptied, so a shorter board (a new week) shows no old names.
    if (b != Board::Friends)
        for (std::size_t i = count; i < slots.size(); ++i) {
            // Place and picture frame are kept; name, coins and picture are reset. On the friends
            // board, surplus slots are hidden by OnBoardReply instead.
            Node* slot = slots[i].get();
            if (Text* t = textOf(slot, 0)) t->text = "";
            if (Text* t = textOf(slot, 4)) t->text = "";
            if (engine::Image* pic = pictureOf(slot)) pic->sprite = l->defaultLeaderBoardIcon;
        }
    for (std::size_t i = 0; i < count && i < slots.size(); ++i) {
        Node* slot = slots[i].get();
        // A slot whose node is gone is skipped, and the entries after it keep their own positions.
        if (!slot) continue;
        const LeaderBoardsProperties& e = list[i];
        auto coins = ReadInt(e.playerGold);
        // An unreadable amount ends the filling, so this slot and the later ones are not written
        // in this pass.
        if (!coins) break;  // the slots before it stay filled
        if (auto* img = slot->get<engine::Image>()) img->setColor(Color::white());
        Text* name = textOf(slot, 0);
        // Reset for each entry, or a slot that once showed the player would keep the own-name
        // colour for someone else.
        if (name) name->setColor(Color::white());
        UIManagerIhaleliIhalesizEsli::FormatBCoin(*coins, textOf(slot, 4));
        if (name) {
            name->text = BoardEntryName(e, L("Misafir"));
            if (b == Board::Friends && r.PLAYFAB_ID && e.playerPlayfabID == *r.PLAYFAB_ID)
                name->setColor(kOwnName);
        }
        engine::Image* pic = pictureOf(slot);
        // Set before the picture is asked for, so the former player's photo does not stay while
        // the answer is under way, or for good when there is no social id.
        if (pic) pic->sprite = l->defaultLeaderBoardIcon;
        auto& hooks = BoardsHooks::current();
        if (pic && hooks.socialPicture && e.playerFaceBookID != "undefined" &&
            !e.playerFaceBookID.empty()) {
            // The answer can come much later, so the callback holds a node reference it can test
            // and a copy of the player's id, not pointers into the slot or the list.
            engine::NodeRef target(&pic->node());
            std::string id = e.playerPlayfabID;
            hooks.socialPicture(e.playerFaceBookID,
                                guarded<std::optional<std::string>>(
                                    [target, b, i, id](std::optional<std::string> s) {
                                        auto* loader = LeaderBoardLoader::instance();
                                        Node* n = target.get();
                                        if (!loader || !n) return;
                                        // The slot may show another player by now.
                                        const auto& now = loader->ListOf(b);
                                        // Entry i is looked up again in the current list: if place
                                        // 3 has passed from one player to another since the
                                        // request, the late photo is dropped.
                                        if (i >= now.size() || now[i].playerPlayfabID != id) return;
                                        if (auto* img = n->get<engine::Image>())
                                            img->sprite = s ? *s : loader->defaultLeaderBoardIcon;
                                    }));
        }
    }
}

namespace {
// What a board's fades touch: the pictures of the container's first three children and every
// direct child of each slot (its picture, else its text).
std::vector<engine::Graphic*> fadeTargets(Node* parent, const std::vector<engine::NodeRef>& slots) {
    std::vector<engine::Graphic*> out;
    // A missing container ends the loop at once; a missing child or one without a picture is
    // passed over.
    for (std::size_t k = 0; parent && k < 3; ++k)
        if (Node* c = parent->child(k))
            if (auto* img = c->get<engine::Image>()) out.push_back(img);
    for (const auto& s : slots) {
        Node* slot = s.get();
        if (!slot) continue;
        for (const auto& c : slot->children()) {
            // A child with both widgets adds just its picture, so no child is listed twice.
            if (auto* img = c->get<engine::Image>())
                out.push_back(img);
            else if (auto* t = c->get<Text>())
                out.push_back(t);
        }
    }
    return out;
}
}  // namespace

void FriendsAndLeaderBoard::DofadeLeaderBoardPanel(Board b) {
    // Two boards fade, and every value other than Weekly is handled as all-time. The friends board
    // never gets here, because OnBoardReply returns before the fade for it.
    const bool weekly = b == Board::Weekly;
    const std::string name = weekly ? "fadeInWeekly" : "fadeInAllTime";
    // One fade-in per board is pending at a time; a second reply starts the wait anew.
    cancelInvoke(name);
    invoke(name, kFadeDelay, [this, weekly] {
        SetSpinner(false);
        SetTabsShown(true);
        // The container is read when the delay is over, not when the fade was scheduled.
        engine::NodeRef parent = weekly ? weeklyPlayersParent : allPlayersParent;
        setShown(parent, true);
        setShown(weekly ? weeklyPlayerParent : playerParent, true);
        for (auto* g : fadeTargets(
                 parent.get(), weekly ? leaderboardWeeklyTopPlayers : leaderboardAllTopPlayers)) {
            // A fade-out may still hold this graphic; without the kill two tweens would pull its
            // alpha in opposite directions.
            engine::tween::manager().kill(g);
            engine::tween::fade(g, 1.0f, 1.0);
        }
    });
}

void FriendsAndLeaderBoard::DofadeToZeroLeaderBoardPanel(Board b) {
    const bool weekly = b == Board::Weekly;
    // A fade-in still waiting from an earlier reply would otherwise show the containers again in
    // the middle of the reload.
    cancelInvoke(weekly ? "fadeInWeekly" : "fadeInAllTime");
    SetTabsShown(false);
    engine::NodeRef parent = weekly ? weeklyPlayersParent : allPlayersParent;
    // The containers vanish at once; the fade below takes their graphics to 0, from where the next
    // fade-in raises them to 1.
    setShown(parent, false);
    setShown(weekly ? weeklyPlayerParent : playerParent, false);
    for (auto* g : fadeTargets(parent.get(),
                               weekly ? leaderboardWeeklyTopPlayers : leaderboardAllTopPlayers)) {
        engine::tween::manager().kill(g);
        engine::tween::fade(g, 0.0f, 1.0);
    }
}

}  // namespace zintu::social
