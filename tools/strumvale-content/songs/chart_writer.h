#pragma once
// The charts of the demo songs: Expert is the lead part as composed; Hard,
// Medium and Easy are reduced from it (fewer notes, fewer lanes, smaller
// chords, no hammer-ons below Hard), all sharing Expert's Star Power phrases.

#include "score.h"

#include <string>
#include <vector>

namespace content::songs {

// The notes of one difficulty (0 Easy .. 3 Expert), sorted by tick.
std::vector<GuitarNote> NotesForDifficulty(const SongScore& score, int difficulty);

// The .sng chart text for all four difficulties, naming the two stems.
std::string ChartText(const SongScore& score, const std::string& backingFile, const std::string& guitarFile);

} // namespace content::songs
