#pragma once
// The listed friends: one record per entry of the last friend-list reply, in reply order (the
// row named i shows record i), and the friend the other screens act on.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"
#include "shared/WidgetRef.h"
#include "social/FriendRules.h"

namespace zintu::social {

struct Friends {
    std::string PlayFabID, facebookID = "undefined", userName, loginTime, friendTag;
    bool isFaceBookFriend = false;
    long long coins = 0;
    engine::NodeRef row;
    WidgetRef<engine::Text> DisplayName, gold, playTogetherText;
    WidgetRef<engine::Image> ProfilePhoto, statusImg;
    WidgetRef<engine::Button> playButton;
    bool blocked() const { return friendTag == kTagBlock; }
};

class FriendDetailsController : public engine::Component {
  public:
    static FriendDetailsController* instance();

    std::vector<Friends> friendsList;
    int activeFriend = -1;  // index into friendsList, -1 for none

    void Awake() override;
    void OnDestroy() override;

    // The record with that backend id (the last such), or nullptr.
    Friends* find(const std::string& playFabId);
    Friends* active();
    // Fills record i from one reply entry and its row.
    void InitFriend(const FriendEntry& entry, int i, engine::Node* row);
    // Hides the play button of that friend's row (the friend sits at this table).
    void CheckFriendsIfYouAreInSameGame(const std::string& playFabId);
};

}  // namespace zintu::social
