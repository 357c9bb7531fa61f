/*
 * Keeps the lobby, seat and stats pictures, the switch's label and its click handler in step with
 * one flag in the account record. A click goes to HideMyFacebookPhoto or OpenMyFacebookPhoto,
 * which stores the choice in the preferences and passes on to the matching event function; that
 * one sets the flag, repaints and installs the opposite handler. LoadFacebookImgInLobby applies
 * the recorded state before it requests the picture, whose reply then fills facebookImageHolder.
 * Widgets are reached through the per-app ProfilePhoto slot, and an unset one is skipped.
 */
#include "account/ProfilePhoto.h"

#include "account/AccountDataScript.h"
#include "account/FacebookHelperClass.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/pictures/PictureLoader.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::account {

using engine::Image;

namespace {

void show(Image* img, const std::string& sprite) {
    if (img) img->sprite = sprite;
}

void setSwitch(bool interactable) {
    if (auto* b = ProfilePhoto::current().changeFacebookPhotoStateButton.get())
        b->interactable = interactable;
}

// The old handler goes first: with both attached, one click would hide the picture and show it
// again.
void relisten(void (*fn)()) {
    if (auto* b = ProfilePhoto::current().changeFacebookPhotoStateButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([fn] { fn(); });
    }
}

void label(const char* key) {
    if (auto* t = ProfilePhoto::current().changeFacebookPhotoStateText.get())
        t->text = LocalizationManager::Text(key);
}

// The seat and stats pictures are looked up at each repaint, through functions that may be unset
// or return null.
void everyPicture(const std::string& sprite) {
    auto& p = ProfilePhoto::current();
    show(p.profilePictureInLobby.get(), sprite);
    if (p.ownSeatPicture) show(p.ownSeatPicture(), sprite);
    if (p.statsCardPicture) show(p.statsCardPicture(), sprite);
}

}  // namespace

ProfilePhoto& ProfilePhoto::current() {
    return engine::ctx().get<ProfilePhoto>();
}

Image* FindProfileImage(engine::Node* card) {
    if (!card) return nullptr;
    // The card handed in may be the mask itself.
    engine::Node* mask = card->name() == "Mask" ? card : card->findDeep("Mask");
    if (!mask) return nullptr;
    engine::Node* img = mask->findDeep("ProfileImage");
    return img ? img->get<Image>() : nullptr;
}

engine::Node* BuildPhotoSwitch(engine::Node* parent, engine::Vec2 pos) {
    engine::Node* c = build::place(parent, "FacebookPhotoState", pos, {240, 60});
    Image* img = build::image(c, "ChangeFacebookPhotoStateButton", "button_blue", pos, {240, 60},
                              engine::Color::white(), build::Slicing::ByName);
    auto* button = build::clickable(&img->node(), [] { HideMyFacebookPhoto(); });
    engine::Text* t = build::text(&img->node(), "Text", "", pos, {220, 50}, 22);
    t->node().stretchToParent();
    build::fitOneLine(t);
    auto& p = ProfilePhoto::current();
    p.changeFacebookPhotoStateButton = button;
    p.changeFacebookPhotoStateText = t;
    p.changeFacebookPhotoStateContainer = c;
    // Stays inactive until ApplySignedInPhotoState decides whether the player may use it.
    c->setActive(false);
    return c;
}

void LoadFacebookImgInLobby() {
    auto& r = AccountDataScript::record();
    ApplySignedInPhotoState(LoginManager::run().photoSwitchHidden);
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        if (auto* s = ui->profileSection.get()) s->setActive(true);
    engine::AppContext* app = &engine::ctx();
    auto start = FacebookHelperClass::GetFriendProfilePhoto(
        r.FBOOK_ID.value_or(""), FacebookHelperClass::FetchWebAsset(),
        [app](std::optional<services::pictures::Picture> picture) {
            // The reply may come when another context is current, so the captured app is made
            // current before ProfilePhoto::current() looks up its slot.
            engine::ContextScope use(*app);
            auto& p = ProfilePhoto::current();
            std::optional<services::pictures::Picture> cut;
            if (picture) cut = services::pictures::CutFromLowerLeft(*app, *picture, 128, 128);
            // A missing picture and a failed cut end alike, with the default sprite both kept and
            // shown.
            if (!cut) {
                p.facebookImageHolder = ProfilePhoto::kDefaultPicture;
                show(p.profilePictureInLobby.get(), ProfilePhoto::kDefaultPicture);
                return;
            }
            // Stored even while hidden, so that OnOpenFacebookPhotoEvent can show it without
            // another download; the flag is read now, not at the request, since the player may
            // have clicked meanwhile.
            p.facebookImageHolder = cut->sprite;
            if (!AccountDataScript::record().IS_FBOOK_PHOTO_BAN)
                show(p.profilePictureInLobby.get(), cut->sprite);
        });
    start();
}

void ShowLinkWithFbButton() {
    auto& p = ProfilePhoto::current();
    p.facebookImageHolder = ProfilePhoto::kDefaultPicture;
    show(p.profilePictureInLobby.get(), ProfilePhoto::kDefaultPicture);
    if (auto* c = p.changeFacebookPhotoStateContainer.get()) c->setActive(false);
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        if (auto* s = ui->profileSection.get()) s->setActive(false);
}

void HideMyFacebookPhoto() {
    // Blocks further clicks until the event function turns the button on again.
    setSwitch(false);
    engine::ctx().prefs().setInt("IS_FBOOK_PHOTO_BAN", 2);
    OnHideFacebookPhotoEvent();
}

void OpenMyFacebookPhoto() {
    setSwitch(false);
    engine::ctx().prefs().setInt("IS_FBOOK_PHOTO_BAN", 0);
    OnOpenFacebookPhotoEvent();
}

void OnHideFacebookPhotoEvent() {
    setSwitch(true);
    AccountDataScript::record().IS_FBOOK_PHOTO_BAN = true;
    AccountDataScript::UpdatePhotonCustomProperties();
    everyPicture(ProfilePhoto::kDefaultPicture);
    label("FBOOKPHOTOSTATE_2");
    relisten(&OpenMyFacebookPhoto);
}

void OnOpenFacebookPhotoEvent() {
    setSwitch(true);
    AccountDataScript::record().IS_FBOOK_PHOTO_BAN = false;
    AccountDataScript::UpdatePhotonCustomProperties();
    everyPicture(ProfilePhoto::current().facebookImageHolder);
    label("FBOOKPHOTOSTATE_0");
    relisten(&HideMyFacebookPhoto);
}

void ApplySignedInPhotoState(bool operatorHidden) {
    auto& p = ProfilePhoto::current();
    if (AccountDataScript::record().IS_FBOOK_PHOTO_BAN)
        OnHideFacebookPhotoEvent();
    else
        OnOpenFacebookPhotoEvent();
    // Set last and apart from the photo state: with operatorHidden true the label and handler are
    // still prepared, but the container stays off.
    if (auto* c = p.changeFacebookPhotoStateContainer.get()) c->setActive(!operatorHidden);
}

}  // namespace zintu::account
