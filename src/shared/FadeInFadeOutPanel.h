#pragma once
// The Online scene's screen switcher: screens are shown and hidden by index with fades of their
// parts; the lobby's room tiles are dimmed and brought back. A switch is always a pair of calls
// (hide the old screen, show the new one); no current screen is kept.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Graphic;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu {

struct FadeInFadeOutPanelProperties {
    std::string panelName;  // for people only
    std::vector<WidgetRef<engine::Image>> imageChilds;
    std::vector<WidgetRef<engine::Text>> textChilds;
    std::vector<WidgetRef<engine::Graphic>> animations;  // animated graphics, faded like the rest
    engine::NodeRef belongsPanel;                        // the screen's root, shown and hidden
    float openingFadeTime = 0.5f;
    float closingFadeTime = 0.5f;
};

struct RoomPanelProperties {
    std::vector<WidgetRef<engine::Image>> imageChilds;
    std::vector<WidgetRef<engine::Text>> textChilds;
    std::vector<WidgetRef<engine::Image>> imagesToFadeToOne;
    std::vector<WidgetRef<engine::Text>> textsToFadeToOne;
    std::vector<WidgetRef<engine::Image>> imagesToZero;  // kept with the scene; nothing reads it
    WidgetRef<engine::Image> imageContainer;
};

class FadeInFadeOutPanel : public engine::Component {
  public:
    // Screen indices the rest of the game switches.
    static constexpr int kSignIn = 0;
    static constexpr int kLobby = 1;
    static constexpr int kWaitingForPlayers = 6;
    static constexpr int kPrizeWheel = 19;
    static constexpr int kChat = 23;
    static constexpr int kGameTable = 26;

    // Alpha of a tile's background when the tiles are brought back (40/255).
    static constexpr float kRoomContainerAlpha = 40.f / 255.f;

    static FadeInFadeOutPanel* instance();

    std::vector<FadeInFadeOutPanelProperties> fadePanelList;
    std::vector<RoomPanelProperties> roomPanels;

    void Awake() override;
    void OnDestroy() override;

    // Failures (an index outside the list, a missing part) are swallowed; fades already
    // started keep running.
    void OnEnableEvent(int index);
    void OnDisableEvent(int index);
    void OnPanelEnableEvent(float endValText, float endValImg);
    void OnPanelDisableEvent();
    // No guard: an index outside the list throws std::out_of_range to the caller.
    void KillAllInPanel(int index);
    void OnSequanceCompleteEvent(int index);
};

}  // namespace zintu
