#pragma once
// The Online scene's side of the remote info file: the run-wide ad manager and holder when this
// scene is the run's first, and the announcement panel the holder fills and pops up.
#include <functional>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::shop {

// Makes the run's ad manager and remote-info holder under `parent`, unless an earlier scene made
// them (they move to the kept root and outlive the scene).
void EnsureRunWideAds(engine::Node& parent);

struct InfoPanelWidgets {
    engine::NodeRef InfoPanel;
    WidgetRef<engine::Text> info_TitleText, info_DescriptionText, okText;
    WidgetRef<engine::Button> okButton;
};

// The announcement panel under `parent`, hidden. While its scene runs it is the holder's info
// panel, its OK label is the Online localisation's duplicated entry 28, and the file's
// social-login switches go to `socialSwitches`.
InfoPanelWidgets BuildOnlineInfoPanel(
    engine::Node& parent, std::function<void(bool fbApiBlocked, bool fbLink)> socialSwitches);

}  // namespace zintu::shop
