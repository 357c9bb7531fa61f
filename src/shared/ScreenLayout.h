#pragma once
// What the shared panels read of the Online screen controller: the tall-screen layout flag and
// the waiting indicator. The screen controller fills it when the Online scene starts.
#include "platform/engine/Node.h"

namespace zintu {

struct ScreenLayout {
    bool isIphoneX_UI_Active = false;
    engine::NodeRef handGlassLeaderboard;

    // The current app's layout.
    static ScreenLayout& current();
};

}  // namespace zintu
