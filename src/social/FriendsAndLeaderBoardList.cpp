// The friend list: loading it from "loadFriendList", one row per friend in two containers
// (friends and blocked), newest login first, the play buttons of the friends who can be invited
// now, and the block tag.
#include <chrono>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "platform/engine/Tween.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/rooms/RoomService.h"
#include "social/FriendDetailsController.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialSlot.h"

namespace zintu::social {

using account::AccountDataScript;

// Each opening goes back to the friends tab and asks the backend for the list again, so rows from
// an earlier visit are not reused.
void FriendsAndLeaderBoard::OpenFriendsScreen() {
    if (auto* p = myFriendsPanel.get()) p->setActive(true);
    ChangeTabToFriends();
    LoadFriendList();
}

void FriendsAndLeaderBoard::CloseFriendsScreen() {
    if (auto* p = myFriendsPanel.get()) p->setActive(false);
}

// Only children tagged "Friend" are destroyed, because the pull hint shares the friends container
// and has to survive. activeFriend is an index into friendsList, so it goes back to -1 together
// with the emptied list.
void FriendsAndLeaderBoard::ClearFriends() {
    auto* d = FriendDetailsController::instance();
    if (d) {
        d->friendsList.clear();
        d->activeFriend = -1;
    }
    friendGoList.clear();
    for (auto* c : {myFriendsContent.get(), blockedFriendContent.get()}) {
        if (!c) continue;
        for (const auto& row : c->children())
            if (row->tag() == "Friend") engine::Destroy(row.get());
    }
}

void FriendsAndLeaderBoard::LoadFriendList() {
    ClearFriends();
    if (auto* t = listLoadingText.get()) t->text.clear();
    auto* backend = account::OnlineServices::current().backendInUse();
    if (!backend) return;
    if (auto* h = handGlass.get()) h->setActive(true);
    // Each request takes a number, and its callbacks compare it with the latest. If requests 1 and
    // 2 overlap, reply 1 finds loadSequence at 2 and returns, so it neither fills the list nor
    // hides the spinner while 2 is on its way.
    const int seq = ++loadSequence;
    auto alive = lifeToken();
    backend->executeCloudFunction(
        std::string(backend::wire::fn::loadFriendList), nullptr,
        [this, alive, seq](const nlohmann::json& result) {
            // alive is tested first, since loadSequence is a member and can be read only while the
            // screen exists.
            if (alive.expired() || seq != loadSequence) return;
            std::vector<std::string> entries;
            bool readable = result.is_object() && result.contains("returnLogValue") &&
                            result["returnLogValue"].is_array();
            if (readable)
                for (const auto& e : result["returnLogValue"]) {
                    // One entry that is not a string makes the whole reply unreadable: the entries
                    // gathered so far are dropped, and the result step runs with none, which still
                    // takes the spinner down.
                    if (!e.is_string()) {
                        readable = false;
                        break;
                    }
                    entries.push_back(e.get<std::string>());
                }
            if (!readable) entries.clear();
            LoadFriendListResult(entries);
        },
        [this, alive, seq](const backend::Error&) {
            // The list stays empty; the spinner does not stay up.
            if (alive.expired() || seq != loadSequence) return;
            if (auto* h = handGlass.get()) h->setActive(false);
        });
}

void FriendsAndLeaderBoard::LoadFriendListResult(const std::vector<std::string>& entries) {
    if (auto* h = handGlass.get()) h->setActive(false);
    auto* d = FriendDetailsController::instance();
    if (!d) return;
    // Cleared here as well, so that a call with entries that did not come through LoadFriendList
    // does not add to the rows already shown.
    ClearFriends();
    auto reply = ParseFriendList(entries);
    const auto n = reply ? reply->friends.size() : 0;
    // The list gets its full size before the first row is made, because a friend is known by
    // index: the row's taps, InitFriend and placeRow all take i.
    d->friendsList.assign(n, Friends{});
    for (std::size_t i = 0; i < n; ++i) {
        engine::Node* row = makeRow(static_cast<int>(i));
        friendGoList.emplace_back(row);
        // InitFriend has to come before placeRow, which reads the row and the blocked state from
        // the record at i.
        d->InitFriend(reply->friends[i], static_cast<int>(i), row);
        placeRow(static_cast<int>(i));
    }
    resizeContainers();
    if (!reply || !reply->complete || n == 0)
        if (auto* t = listLoadingText.get())
            t->text = Localized("ARKADAŞ LİSTENİZDE KİMSE BULUNMUYOR!");
    if (!reply) return;
    // Stored before FindOnlineFriends, which measures the time since each login against it.
    currentServerTime = reply->serverTime;
    // Needed here too: the sort below returns before its own hint step when there are fewer than
    // two friends.
    if (auto* hint = scrollReloadFriendsTextTransform.get()) hint->setAsFirstSibling();
    CompareLastLoginsAndReSortFriends();
    FindOnlineFriends();
    // The rows fade in.
    for (const auto& ref : friendGoList)
        if (auto* row = ref.get()) {
            auto* group = row->get<engine::CanvasGroup>();
            if (!group) group = &row->add<engine::CanvasGroup>();
            group->alpha = 0;
            engine::tween::fade(group, 1.f, 1.0);
        }
    // A friend already at this table cannot be invited to it.
    if (InRoomNow())
        if (auto* rooms = account::OnlineServices::current().roomsInUse())
            for (int seat = 0; seat < 4; ++seat) {
                // A seat whose property is absent or is not a string is skipped.
                const auto* v = rooms->roomProperty("SEAT" + std::to_string(seat) + "_PLAYFAB_ID");
                if (const auto* s = v ? std::get_if<std::string>(v) : nullptr)
                    d->CheckFriendsIfYouAreInSameGame(*s);
            }
}

// The controller must exist, which the callers check, and at() throws when i is out of range. A
// row already in the right container is left alone and keeps its place among its siblings.
void FriendsAndLeaderBoard::placeRow(int i) {
    auto* d = FriendDetailsController::instance();
    auto& f = d->friendsList.at(i);
    auto* row = f.row.get();
    auto* target = f.blocked() ? blockedFriendContent.get() : myFriendsContent.get();
    if (row && target && row->parent() != target) row->setParent(target, false);
}

void FriendsAndLeaderBoard::resizeContainers() {
    // A destroyed row can still be among the children for a while, so those waiting for
    // destruction are not counted; otherwise a reload would size the container for old and new
    // rows together.
    auto rowsIn = [](engine::Node* c) {
        int k = 0;
        if (c)
            for (const auto& r : c->children())
                if (r->tag() == "Friend" && !r->destroyPending()) ++k;
        return k;
    };
    // A row takes 150: its height of 140 and the spacing of 10. The 80 equals the top padding of
    // 10, the hint's 60 and one spacing. Three friends give 150 * 3 + 80 = 530.
    if (auto* c = myFriendsContent.get()) c->setSize({c->rectSize().x, 150.f * rowsIn(c) + 80.f});
    if (auto* c = blockedFriendContent.get())
        c->setSize({c->rectSize().x, 150.f * rowsIn(c) + 80.f});
}

void FriendsAndLeaderBoard::showTab(bool blocked) {
    if (auto* n = scrollviewFriendsRect.get()) n->setActive(!blocked);
    if (auto* n = scrollviewBlockedFriendsRect.get()) n->setActive(blocked);
    auto look = [](engine::Node* tab, bool on) {
        if (auto* img = tab ? tab->get<engine::Image>() : nullptr)
            img->sprite = on ? "tabActive" : "tabDisabled";
    };
    look(friendsTab.get(), !blocked);
    look(blockedTab.get(), blocked);
}

void FriendsAndLeaderBoard::ChangeTabToFriends() {
    showTab(false);
}

void FriendsAndLeaderBoard::ChangeTabToBlocked() {
    showTab(true);
}

// Only the sibling order of the rows changes. friendsList keeps its order, since the taps hold
// indexes into it.
void FriendsAndLeaderBoard::CompareLastLoginsAndReSortFriends() {
    auto* d = FriendDetailsController::instance();
    if (!d || d->friendsList.size() < 2) return;
    std::vector<FriendEntry> times;
    for (const auto& f : d->friendsList) {
        FriendEntry e;
        // A login time that cannot be read becomes the clock's epoch, so that friend sorts as the
        // oldest.
        e.login = ParseBackendTime(f.loginTime).value_or(std::chrono::system_clock::time_point{});
        times.push_back(e);
    }
    // Each row to the first place of its container, oldest first: newest ends on top.
    auto order = NewestLoginFirst(times);
    // With logins at 10:00, 12:00 and 11:00 for friends 0, 1 and 2 the order is {1, 2, 0}. Walked
    // backwards, 0, 2 and 1 each go first, leaving 1, 2, 0 from the top. First place is counted
    // within the row's own parent, so one pass sorts both containers.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto* row = d->friendsList[*it].row.get()) {
            row->setAsFirstSibling();
        }
    // The rows have just been put in front of the hint, so it goes back to the top last.
    if (auto* hint = scrollReloadFriendsTextTransform.get()) hint->setAsFirstSibling();
}

// No presence is asked for: whether a friend can be invited is worked out from the last login, the
// push quota and two switches of the account record.
void FriendsAndLeaderBoard::FindOnlineFriends() {
    auto* d = FriendDetailsController::instance();
    if (!d) return;
    const auto& r = AccountDataScript::record();
    auto& n = SocialNeighbours::current();
    for (auto& f : d->friendsList) {
        AvailabilityFacts facts;
        facts.canSendPush = n.canSendPushNotification ? n.canSendPushNotification() : true;
        facts.pushForInvite = r.FIREBASE_CLOUD_MESSAGING_FOR_INVITE;
        facts.chatForInvite = r.PHOTON_CHAT_MESSAGING_FOR_INVITE;
        facts.checkAroundMinutes = checkAroundMinutes;
        auto login = ParseBackendTime(f.loginTime);
        // Minutes with fractions: a login at 11:45 and a server time of 12:00 give 15. An
        // unreadable login counts as 1e9 minutes ago.
        facts.minutesSinceLogin =
            login
                ? std::chrono::duration<double, std::ratio<60>>(
                      currentServerTime.value_or(std::chrono::system_clock::time_point{}) - *login)
                      .count()
                : 1e9;
        const bool on = FriendAvailable(facts);
        if (!facts.canSendPush) context().log().info("Cannot send push notification");
        if (auto* b = f.playButton.get()) {
            b->interactable = on;
            if (auto* img = b->node().get<engine::Image>())
                img->setColor(on ? engine::Color::white() : engine::Color(1, 1, 1, 0.35f));
        }
        if (auto* s = f.statusImg.get())
            s->setColor(on ? engine::Color::rgba8(90, 210, 110)
                           : engine::Color::rgba8(130, 130, 130));
    }
}

// The new tag shows at once, before the backend answers, and is taken back if the request fails or
// there is no backend.
void FriendsAndLeaderBoard::BlockOrUnBlockActiveFriend() {
    auto* d = FriendDetailsController::instance();
    auto* f = d ? d->active() : nullptr;
    if (!f) return;
    const std::string before = f->friendTag;
    const std::string after(before == kTagBlock ? kTagNone : kTagBlock);
    const int index = d->activeFriend;
    const std::string id = f->PlayFabID;
    // This also runs from the late failure callback, when a reload may have replaced the records.
    // It therefore holds the index and the id instead of f, and does nothing unless both still
    // match.
    auto apply = [this, index, id](const std::string& tag) {
        auto* dc = FriendDetailsController::instance();
        if (!dc || index >= static_cast<int>(dc->friendsList.size())) return;
        auto& rec = dc->friendsList[index];
        if (rec.PlayFabID != id) return;  // the list was loaded again meanwhile
        rec.friendTag = tag;
        placeRow(index);
        resizeContainers();
        CompareLastLoginsAndReSortFriends();
        // The text names what the next tap will do: block for an untagged friend, unblock
        // otherwise.
        if (auto* t = friendStatusText.get())
            t->text = Localized(tag == kTagNone ? "ENGELLE" : "ENGELİ KALDIR");
    };
    apply(after);
    auto* backend = account::OnlineServices::current().backendInUse();
    if (!backend) {
        apply(before);
        return;
    }
    auto alive = lifeToken();
    // Success needs no step, as the screen already shows the new tag.
    backend->setFriendTags(
        id, {after}, [] {},
        [this, alive, apply, before, index, id](const backend::Error&) {
            if (alive.expired()) return;
            apply(before);
            auto* dc = FriendDetailsController::instance();
            // apply returns silently when the record has changed, so index and id are checked
            // again before the record is read for the notice.
            if (dc && index < static_cast<int>(dc->friendsList.size()) &&
                dc->friendsList[index].PlayFabID == id && dc->friendsList[index].isFaceBookFriend)
                if (auto* p = youCantRemoveFaceFriendsPanel.get()) p->setActive(true);
        });
}

}  // namespace zintu::social
