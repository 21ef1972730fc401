#pragma once
// The parts of the default content. Each writes its files through the output
// and reports failures there; every part is deterministic (fixed seeds, no
// clock, no locale), so two runs give byte-identical files.

#include "content_output.h"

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

// Every generator, in the order they run.
std::span<const Generator> AllGenerators();

} // namespace content
