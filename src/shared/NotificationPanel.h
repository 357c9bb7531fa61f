#pragma once
// A toast: showing its object slides the body in (0.75 s); `waitTime` seconds after it was shown
// it slides back (0.75 s) and hides itself.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu {

class NotificationPanel : public engine::Component {
  public:
    static constexpr double kSlideTime = 0.75;

    int waitTime = 10;
    engine::NodeRef child;
    engine::NodeRef referanceToNotifications;         // target on a standard screen
    engine::NodeRef referanceToNotificationsIphoneX;  // target on a tall screen
    engine::NodeRef standartBG;
    engine::NodeRef iPhoneX_Ratio_BG;
    engine::Vec3 firstPos;  // world position of the body when the toast was shown

    void OnEnable() override;
    void OnDisable() override;
    void SendItBackToFirstPos();
};

}  // namespace zintu
