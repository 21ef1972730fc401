#pragma once
// What hardware detection needs to know of the render device: its caps and
// three trial stage set-ups (a cube-map stage, and the two two-stage
// combinations of the reflection and specular-map passes) validated by the
// device.

#include "settings/hardware_info.h"

namespace render {
class Device;
}

namespace app {

// The device's stage states are left as they were.
AdapterFacts ReadAdapterFacts(render::Device& device);

} // namespace app
