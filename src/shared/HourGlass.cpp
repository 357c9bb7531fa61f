/*
 * Advances the z angle from a repeating timer named "Turn", which OnEnable starts and OnDisable
 * cancels by that same name.
 */
#include "shared/HourGlass.h"

#include <cmath>

#include "platform/engine/Node.h"

namespace zintu {

void HourGlass::OnEnable() {
    invokeRepeating("Turn", 0.01, 0.05, [this] {
        engine::Vec3 e = node().localEulerAngles();
        e.z = std::fmod(e.z + speedMultiplier * turnSpeed, 360.f);
        // fmod keeps the sign of its input: 5 degrees turned by -15 gives -10, stored as 350.
        if (e.z < 0) e.z += 360.f;
        node().setLocalEulerAngles(e);
    });
}

void HourGlass::OnDisable() {
    cancelInvoke("Turn");
}

}  // namespace zintu
