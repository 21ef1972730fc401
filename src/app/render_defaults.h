#pragma once
// The render state the game's 3D drawing starts from, set whenever the
// device objects are restored.

namespace render {
class Device;
}
class CSettings;

namespace app {

// Identity world, view and projection; linear minification and
// magnification with the MIPFILTER mip filter on every texture stage the
// device has; opaque blending (one, zero); lighting on; alpha test off;
// specular on when SPECULAR is set; counter-clockwise culling.
void ApplyRenderDefaults(render::Device& device, const CSettings& settings);

} // namespace app
