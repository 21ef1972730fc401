#pragma once
// Drawing one model or morph object lit and framed, as `render-test --model`
// does, for other commands (the contact sheet).

#include <string>

#include "model/render_mode.h"
#include "render/math.h"

namespace render {
class Device;
}

namespace tool {

struct Framing {
  render::Matrix view, projection;
};

// A camera in front of, right of and above the box that shows all of it in
// an 800 x 600 picture.
Framing FrameBox(const model::BoundingBox& box);
// Clears the picture and sets the projection, one white directional light,
// lighting and the default texture stages.
void SetUpScene(render::Device& device, const Framing& framing);

// Renders `modelFile` (.tmd, or .tam posed at `frame` of `animation` from
// `animationList` when given) into the picture `out`. False (with a message
// on stderr) when the model does not load or the picture cannot be written.
bool RenderModelPicture(const std::string& modelFile, const std::string& out, float frame = 0.0f, int animation = 0,
                        const std::string& animationList = "");

} // namespace tool
