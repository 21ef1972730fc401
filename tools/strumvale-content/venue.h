#pragma once
// The default venue: "STAGE/stage.tsn", the models its helper nodes place
// (STAGE/MODELS/), their pictures and the static environment cube map.

#include "content_output.h"

namespace content::venue {

void WriteVenueModels(Output& out);
void WriteVenueScene(Output& out);

} // namespace content::venue
