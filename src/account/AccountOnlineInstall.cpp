/*
 * Installs the online account parts into a scene: it adds their components, builds their widgets
 * into nodes the UI already holds, and fills the hook table through which other code reaches them.
 * The offer component is created before the badge and panel because their builders receive its
 * widgets struct to fill. The hooks look up the running component when they are called instead of
 * capturing one, so they stay usable across scene entries. The localization binding comes last,
 * after the cross-promotion tile it takes its text from has been reset and built.
 */
#include "account/AccountOnlineInstall.h"

#include <nlohmann/json.hpp>

#include "account/CrashlyticsInit.h"
#include "account/DailySpecialOffer.h"
#include "account/FacebookBlockedTransfer.h"
#include "account/LocalNotificationManager.h"
#include "account/OtherGameAdProperties.h"
#include "account/ProfilePhoto.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"

namespace zintu::account {

using engine::Node;

void InstallAccountOnline(Node& root, UIManagerIhaleliIhalesizEsli& ui) {
    Node* services = root.addChild("AccountOnline");
    services->add<CrashlyticsInit>();
    services->add<LocalNotificationManager>();
    auto& offer = services->add<DailySpecialOffer>();

    // The badge takes the place of the one the lobby holds.
    if (Node* old = ui.discountWarning.get()) {
        // Position and parent are read before the assignment below replaces the reference the old
        // badge was found through. The old node is only hidden, and its z is not carried over.
        const engine::Vec3 at = old->position();
        Node* parent = old->parent();
        old->setActive(false);
        ui.discountWarning = BuildDiscountBadge(parent, {at.x, at.y}, offer.widgets);
    }
    if (Node* panel = ui.discountPanel.get()) {
        offer.widgets.discountPanel = panel;
        // The panel's first child serves as the body; a panel without children is its own body.
        Node* body = panel->child(0) ? panel->child(0) : panel;
        // The buy callback captures nothing and looks the offer up on each click, so a click with
        // no running offer or no buy hook does nothing.
        BuildDiscountPanelContent(body, {375, 640}, offer.widgets, [] {
            if (auto* o = DailySpecialOffer::instance(); o && o->hooks.buyDiscountPack)
                o->hooks.buyDiscountPack();
        });
        // Where the store has laid its discount pack into the panel (the pack, its prices and
        // its buy button), this content only adds the countdown, below the pack's button.
        if (Node* content = body->findDeep("DiscountContent");
            content && body->findDeep("DiscountPack")) {
            for (std::size_t i = 0; i < content->childCount(); ++i) {
                Node* part = content->child(i);
                // A search starting at position 0 can only match there, which makes this a prefix
                // test: "special_offer_remaining_seconds_2" passes, while a name with that text
                // further in does not.
                const bool countdown =
                    part->name().rfind("special_offer_remaining_seconds", 0) == 0;
                part->setActive(countdown);
            }
            // Both countdown texts stay on the column x = 375 used for the content, 50 units
            // apart.
            if (Node* n = content->findDeep("special_offer_remaining_seconds_2"))
                n->setPosition(engine::Vec3(375, 480, 0));
            if (Node* n = content->findDeep("special_offer_remaining_seconds_3"))
                n->setPosition(engine::Vec3(375, 430, 0));
        }
        if (Node* close = body->findDeep("CloseButton"))
            if (auto* b = close->get<engine::Button>())
                b->onClick.addListener([] {
                    if (auto* u = UIManagerIhaleliIhalesizEsli::instance())
                        u->AnimateDiscountParent();
                });
    }

    auto& photo = ProfilePhoto::current();
    // A fresh record drops whatever an earlier scene entry had bound, before this lobby's picture
    // is put in.
    photo = ProfilePhoto{};
    photo.profilePictureInLobby = ui.profilePictureInLobby.get();
    if (engine::Image* img = ui.profilePictureInLobby.get()) {
        // Climbs from the picture to its nearest ancestor named "PlayerCard". Without one the loop
        // ends at the topmost node, so card is never null.
        Node* card = &img->node();
        while (card->parent() && card->name() != "PlayerCard") card = card->parent();
        // The switch is built beside the card, under the card's parent, or inside the card when
        // that is the top node.
        BuildPhotoSwitch(card->parent() ? card->parent() : card, {220, 1160});
    }
    // Reset even when there is no game-mode list, so the localization binding further down cannot
    // pick up a tile from an earlier scene.
    CrossPromotionTile::current() = CrossPromotionTile{};
    if (auto* layout = ui.gameModesScrollViewLayout.get())
        BuildCrossPromotionTile(&layout->node(), {300, 400});
    BuildFacebookBlockedPanel(&root);

    // Hooks another part (or a test) already set are left as they are; ours reach the
    // components of whichever scene entry is running.
    auto& n = AccountNeighbours::current();
    // Generic because the hooks differ in signature. Running the installer again keeps the lambdas
    // of the first run, which is fine because they capture nothing tied to a scene.
    auto fill = [](auto& hook, auto fn) {
        if (!hook) hook = std::move(fn);
    };
    fill(n.pushKey, [](const std::string& token) {
        if (auto* c = CrashlyticsInit::instance()) c->PushKey(token);
    });
    fill(n.checkPendingGameInvitation, [] {
        if (auto* c = CrashlyticsInit::instance()) c->CheckPendingGameInvitation();
    });
    fill(n.readSpecialOfferTitleData, [](const std::map<std::string, std::string>& td) {
        if (auto* o = DailySpecialOffer::instance()) o->ReadSpecialOfferTitleData(td);
    });
    fill(n.initializeSpecialOffer, [] {
        if (auto* o = DailySpecialOffer::instance()) o->InitializeSpecialOffer();
    });
    fill(n.checkDailyOffer, [] {
        if (auto* o = DailySpecialOffer::instance()) o->CheckDailyOffer();
    });
    fill(n.cancelDecreaseTimeAndWriteOnText, [] {
        if (auto* o = DailySpecialOffer::instance()) o->CancelDecreaseTimeAndWriteOnText();
    });
    fill(n.closeDiscountWarningPanel, [] {
        if (auto* o = DailySpecialOffer::instance()) o->CloseDiscountWarningPanel();
    });
    fill(n.loadFacebookImgInLobby, [] { LoadFacebookImgInLobby(); });
    fill(n.showLinkWithFbButton, [] { ShowLinkWithFbButton(); });
    fill(n.loadInGamePlayerResultFacebookBlocked,
         [](const nlohmann::json& reply) { LoadInGamePlayerResultFacebookBlocked(reply); });
    fill(n.loadPlayerInfoOnErrorFacebookBlocked, [] { LoadPlayerInfoOnErrorFacebookBlocked(); });
    fill(n.sendItDownFacebookBlockedInfoPanel, [] { SendItDownFacebookBlockedInfoPanel(); });
    fill(n.openFacebookBlockedInfoPanel, [](bool link) { OpenFacebookBlockedPanel(link); });
    fill(n.initializeOtherGameAd,
         [](const nlohmann::json& record) { InitializeOtherGameAd(record); });

    // A scene without a "Services" node, or with one that has no LocalizationManager, skips the
    // binding.
    if (auto* loc = root.findDeep("Services")
                        ? root.findDeep("Services")->get<LocalizationManager>()
                        : nullptr) {
        loc->shell.otherGameDescriptionText =
            CrossPromotionTile::current().otherGameDescriptionText;
        // Evaluated on each call, so properties that arrive after installation are picked up;
        // until then the result is nullopt.
        loc->shell.crossPromo = []() -> std::optional<CrossPromoDescriptions> {
            const auto& p = CrossPromotionTile::current().otherGameAdProperties;
            if (!p) return std::nullopt;
            return CrossPromoDescriptions{p->DESCRIPTION, p->DESCRIPTION_EN, p->DESCRIPTION_DE,
                                          p->DESCRIPTION_FR};
        };
    }
}

}  // namespace zintu::account
