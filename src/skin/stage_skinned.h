#pragma once
// Skinned characters on the stage: the factory CStage uses for placements
// that name a .tsm file.

#include "scene/animated_object.h"

// Makes a CSkinnedObject for each .tsm placement, playing animation
// `loopIndex` of its list in a loop (animation 0 when the list has fewer).
StageSkinnedFactory MakeStageSkinnedFactory(int loopIndex = 1);
