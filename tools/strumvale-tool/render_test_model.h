#pragma once
// Drawing one model or morph object lit and framed, as `render-test --model`
// does, for other commands (the contact sheet).

#include <string>

namespace tool {

// Renders `modelFile` (.tmd, or .tam posed at `frame` of `animation` from
// `animationList` when given) into the picture `out`. False (with a message
// on stderr) when the model does not load or the picture cannot be written.
bool RenderModelPicture(const std::string& modelFile, const std::string& out, float frame = 0.0f, int animation = 0,
                        const std::string& animationList = "");

} // namespace tool
