/*
 * Keeps one record per listed friend and ties each to the widgets of its row. The component enters
 * itself in the shared social slot on Awake, where instance() finds it, and leaves it on
 * OnDestroy. InitFriend fills a record that must already exist; find and active then hand out
 * pointers into friendsList, which stop being valid once that vector reallocates or is cleared.
 */
#include "social/FriendDetailsController.h"

#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "social/SocialSlot.h"

namespace zintu::social {

FriendDetailsController* FriendDetailsController::instance() {
    auto* s = socialSlot();
    return s ? s->details : nullptr;
}

void FriendDetailsController::Awake() {
    // The first component to wake keeps the slot; a later one does not replace it, and OnDestroy
    // clears the slot just for its holder.
    if (auto* s = socialSlot(); s && !s->details) s->details = this;
}

void FriendDetailsController::OnDestroy() {
    if (auto* s = socialSlot(); s && s->details == this) s->details = nullptr;
}

Friends* FriendDetailsController::find(const std::string& playFabId) {
    if (playFabId.empty()) return nullptr;
    for (auto it = friendsList.rbegin(); it != friendsList.rend(); ++it)
        if (it->PlayFabID == playFabId) return &*it;
    return nullptr;
}

Friends* FriendDetailsController::active() {
    if (activeFriend < 0 || activeFriend >= static_cast<int>(friendsList.size())) return nullptr;
    return &friendsList[activeFriend];
}

void FriendDetailsController::InitFriend(const FriendEntry& e, int i, engine::Node* row) {
    // at() throws for an index outside the list, so friendsList must be sized before the rows are
    // filled.
    auto& f = friendsList.at(i);
    f.loginTime = e.loginTime;
    f.PlayFabID = f.userName = e.playFabId;
    f.friendTag = e.tag;
    f.coins = e.coins;
    f.row = row;
    if (!row) return;
    auto text = [row](const char* name) -> engine::Text* {
        auto* n = row->find(name);
        return n ? n->get<engine::Text>() : nullptr;
    };
    f.DisplayName = text("Name");
    f.gold = text("GoldText");
    f.playTogetherText = text("PlayTogetherText");
    if (auto* n = row->find("Picture")) f.ProfilePhoto = n->get<engine::Image>();
    if (auto* n = row->find("StatusImg")) f.statusImg = n->get<engine::Image>();
    if (auto* n = row->find("PlayTogether")) f.playButton = n->get<engine::Button>();
    // The label takes an int: 3,000,000,000 coins are shown as 2,000,000,000, while f.coins keeps
    // the full amount.
    if (auto* t = f.gold.get())
        account::UIManagerIhaleliIhalesizEsli::FormatBCoin(
            static_cast<int>(std::min<long long>(e.coins, 2'000'000'000)), t);
    f.facebookID = e.facebookId;
    f.isFaceBookFriend = e.facebookId != "undefined";
    if (auto* t = f.DisplayName.get()) t->text = FriendRowName(e, Localized("Misafir"));
}

void FriendDetailsController::CheckFriendsIfYouAreInSameGame(const std::string& playFabId) {
    if (auto* f = find(playFabId))
        if (auto* b = f->playButton.get()) b->node().setActive(false);
}

}  // namespace zintu::social
