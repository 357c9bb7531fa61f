#pragma once
// The player's own social photo in the lobby and the switch that hides it from the other
// players ("IS_FBOOK_PHOTO_BAN": 0 shown, 1 hidden by the operator, 2 hidden by the player).
// While hidden, the room service publishes "?" in place of the social id, so no other client
// can fetch the picture; the operator's 1 removes the switch and no client write lifts it.
#include <functional>
#include <string>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

struct ProfilePhoto {
    static constexpr const char* kDefaultPicture = "defaultLeaderBoardIcon";

    // The lobby's picture: the image "ProfileImage" under "Mask" of the player card.
    WidgetRef<engine::Image> profilePictureInLobby;
    // The last own picture (a sprite name), kept while hidden.
    std::string facebookImageHolder = kDefaultPicture;
    WidgetRef<engine::Button> changeFacebookPhotoStateButton;
    WidgetRef<engine::Text> changeFacebookPhotoStateText;
    engine::NodeRef changeFacebookPhotoStateContainer;
    // The table's own seat picture and the stats card's picture (later screens; may be empty).
    std::function<engine::Image*()> ownSeatPicture;
    std::function<engine::Image*()> statsCardPicture;

    static ProfilePhoto& current();
};

// The switch, built into `parent` at `pos` (scene frame): "FacebookPhotoState" holding the
// button "ChangeFacebookPhotoStateButton" with its text "Text".
engine::Node* BuildPhotoSwitch(engine::Node* parent, engine::Vec2 pos);

// The photo's image in a player card: the child "ProfileImage" under "Mask" (searched deep).
engine::Image* FindProfileImage(engine::Node* card);

void LoadFacebookImgInLobby();
void ShowLinkWithFbButton();
void HideMyFacebookPhoto();
void OpenMyFacebookPhoto();
void OnHideFacebookPhotoEvent();
void OnOpenFacebookPhotoEvent();
// After the sign-in's reconciliation: the switch shows the state the record holds.
void ApplySignedInPhotoState(bool operatorHidden);

}  // namespace zintu::account
