#pragma once
// The pull past the top of a list: while the list is dragged down beyond its top the hint fades
// in; letting go beyond the threshold reloads the board (or the friend list).
//
// The engine's lists stop at their ends, so the position beyond the top is measured from the
// pointer: p = 1 + (the pointer's travel downwards since the drag began at the top) / (the
// list's height).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class ScrollRect;
class Text;
}  // namespace zintu::engine

namespace zintu::social {

class ScrollViewPointerHandler : public engine::Component {
  public:
    WidgetRef<engine::ScrollRect> scrollrectLeaderBoard, scrollRectFriendList;
    WidgetRef<engine::Text> scrollForReloadTextLB;  // the pull hint of the board list
    bool isWeeklyLeaderboard = false;
    float minReloadThreshold = 1.4f;
    bool isThresholdPassedLeaderBoard = false, isThresholdPassedFriendList = false;
    int endDragIndex = -1;

    void Start() override;
    void Update() override;

    void OnScroll(float p);
    void OnScrollFriendList(float p);
    void OnEndDrag();

  private:
    struct Watch {
        bool dragging = false;
        bool atTop = false;
        float startY = 0;
        float lastP = -1;
    };
    Watch board_, friends_;
    void begin(Watch& w, engine::ScrollRect* list);
    float pulled(const Watch& w, engine::ScrollRect* list) const;
};

}  // namespace zintu::social
