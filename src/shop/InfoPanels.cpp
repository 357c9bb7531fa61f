/*
 * Builds the Online scene's announcement panel and lends it to HouseAds, which lives longer than
 * the scene. A small link component carries the panel, its two texts and an opening function to
 * the holder in Awake, and withdraws them in OnDestroy. The panel begins hidden with its body
 * parked below the screen; its OK button sends it down through PanelAnimator. EnsureRunWideAds has
 * to run before the link's Awake, because the link connects nothing when there is no holder.
 */
#include "shop/InfoPanels.h"

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

namespace zintu::shop {

using namespace zintu::engine;

namespace {

constexpr std::size_t kOkEntry = 28;  // the Online duplicated label the holder writes

// Hands the scene's panel to the run's holder while the scene runs, and takes it back after.
class InfoPanelLink : public Component {
  public:
    NodeRef panel, title, description;
    std::function<void(bool, bool)> socialSwitches;

    void Awake() override {
        HouseAds* house = HouseAds::instance();
        if (!house) return;
        house->infoPanel.panel = panel;
        house->infoPanel.title = title;
        house->infoPanel.description = description;
        // Captures the node reference by value, so the function doesn't depend on this component
        // and does nothing once the panel is gone.
        house->infoPanel.open = [p = panel] {
            if (Node* n = p.get()) n->setActive(true);
        };
        if (socialSwitches) house->onSocialSwitches = socialSwitches;
    }
    void OnDestroy() override {
        HouseAds* house = HouseAds::instance();
        // Resets the holder only while it still shows this panel, so a later scene that has
        // already connected its own keeps it.
        if (house && house->infoPanel.panel.get() == panel.get()) house->infoPanel = {};
    }
};

}  // namespace

void EnsureRunWideAds(Node& parent) {
    // The tree is searched as well as the instance pointer, so a manager that sits in the tree but
    // hasn't registered itself isn't made twice.
    if (!AdManager::instance() && !parent.root()->getInChildren<AdManager>(true))
        parent.addChild("AdManager")->add<AdManager>();
    if (!HouseAds::instance() && !parent.root()->getInChildren<HouseAds>(true))
        parent.addChild("HouseAds")->add<HouseAds>();
}

InfoPanelWidgets BuildOnlineInfoPanel(Node& parent,
                                      std::function<void(bool, bool)> socialSwitches) {
    const Color ink = build::kInk;
    const Color gold = build::kGold;
    InfoPanelWidgets w;
    Node* p = parent.addChild("InfoPanel");
    p->stretchToParent();
    auto& dim = p->add<Image>();
    dim.sprite = "white";
    dim.setColor(Color(0, 0, 0, 0));
    Node* body = p->addChild("Body");
    body->stretchToParent();
    build::image(body, "Frame", "panel", {375, 667}, {640, 620}, Color::white(),
                 build::Slicing::ByName)
        ->raycastTarget = true;
    Text* title = build::fitOneLine(
        build::text(body, "Title", "", {375, 905}, {560, 70}, 40, TextAnchor::MiddleCenter, gold));
    title->fontStyle = FontStyle::Bold;
    Text* description = build::bestFit(build::text(body, "Description", "", {375, 690}, {560, 330},
                                                   30, TextAnchor::MiddleCenter, ink));
    NodeRef panel = p;
    Image* okImage = build::image(body, "OkButton", "button_green", {375, 455}, {280, 90},
                                  Color::white(), build::Slicing::ByName);
    Button* ok = build::clickable(&okImage->node(), [panel] {
        // The animator is looked up at the click because it is added to the panel only further
        // down.
        if (Node* n = panel.get())
            if (auto* a = n->get<PanelAnimator>()) a->SendItDown();
    });
    Text* okText = build::fitOneLine(build::text(&okImage->node(), "Text", "", {375, 455},
                                                 {250, 70}, 32, TextAnchor::MiddleCenter, ink));
    okText->node().stretchToParent();
    okText->fontStyle = FontStyle::Bold;

    auto& anim = p->add<PanelAnimator>();
    anim.child = body;
    anim.referancePos = {0, 0, 0};
    anim.firstPos = {0, -1334, 0};
    anim.sendDownPosition = {0, -1334, 0};
    anim.panelAnimationTime = 0.5f;
    // The body starts where the animator also sends it on closing, 1334 units below its resting
    // place at zero.
    body->setLocalPosition(anim.firstPos);

    // On a node of its own: the panel stays hidden, and a hidden node's components sleep.
    auto& link = parent.addChild("InfoPanelLink")->add<InfoPanelLink>();
    // Awake reads these four fields, so they have to be filled before it runs.
    link.panel = p;
    link.title = title->nodePtr();
    link.description = description->nodePtr();
    link.socialSwitches = std::move(socialSwitches);
    p->setActive(false);

    if (auto* loc = parent.root()->getInChildren<LocalizationManager>(true)) {
        // Entry 28 needs a list of at least 29; growing it keeps the entries already there, and a
        // longer list is left as it is.
        if (loc->duplicatedTextList.size() <= kOkEntry)
            loc->duplicatedTextList.resize(kOkEntry + 1);
        loc->duplicatedTextList[kOkEntry] = okText;
    }
    w.InfoPanel = p;
    w.info_TitleText = title;
    w.info_DescriptionText = description;
    w.okText = okText;
    w.okButton = ok;
    return w;
}

}  // namespace zintu::shop
