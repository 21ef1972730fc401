#pragma once
// The parts of the default content. Each writes its files through the output
// and reports failures there; every part is deterministic (fixed seeds, no
// clock, no locale), so two runs give byte-identical files.

#include "content_output.h"

#include <span>

namespace content {

// One part of the data set.
struct Generator {
  const char* name;
  void (*run)(Output& out);
};

// default_config.dat and the other plain configuration files.
void WriteConfiguration(Output& out);
// PARTICLES/: the particle and glow definition files and their pictures.
void WriteParticles(Output& out);

// The bitmap fonts: FONT/font, arial, newsprint and handwriting.
void WriteFonts(Output& out);

// The front end's pictures: MENUS/ backgrounds, item strips, legends,
// pause panel, loading picture and pointer.
void WriteMenuArt(Output& out);

// The set list sheets and the results newspaper page.
void WritePaperArt(Output& out);

// The play screen's completion sprite and highway strip textures (IMAGES/).
void WriteHudArt(Output& out);

// Sound effects (SOUNDS/*.wav) and the crowd loops (SOUNDS/song*.ogg of
// the performance levels).
void WriteSounds(Output& out);
// The demo songs (charts, stems, set list) and the menu and intro music.
void WriteSongs(Output& out);
void WriteMusic(Output& out);

// The highway's models and their images: fretboard, frame, side glow, beat
// lines, fret buttons, notes, lane lightning, board explosion.
void WriteHighwayModels(Output& out);
// The HUD models beside the highway and their images.
void WriteHudModels(Output& out);
// The menus' backdrop plane and page transition.
void WriteMenuModels(Output& out);

// The venue: STAGE/stage.tsn, the models it places, their pictures and
// CUBEMAPS/envmap.dds.
void WriteVenue(Output& out);
// STAGE/VIDEO/screen.avi, the looping clip of the stage's video screen.
void WriteStageVideo(Output& out);
// The venue's guitarist (STAGE/CHARACTERS/): skinned mesh, image,
// animations and their list.
void WriteCharacter(Output& out);

// Every generator, in the order they run.
std::span<const Generator> AllGenerators();

} // namespace content
