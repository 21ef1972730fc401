// Reads arbitrary bytes as both effect files, then runs every definition:
// a few spawns, updates and draws (with and without a camera) on the
// recording device. Whatever the numbers say, nothing may crash or hit
// undefined behaviour.

#include "fuzz_file.h"

#include <cstdlib>

#include "effects/particle_system.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "scene/camera.h"
#include "settings/data_file.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CSettings settings(nullptr, "", "");
  static render::NullDevice device;
  static CMaterial material;
  const std::string path = fuzz::WriteScratch("effects.dat", data, size);
  ParticleTable particles = LoadParticleTable(path);
  GlowTable glows = LoadGlowTable(path);
  for (const ParticleDefinition& d : particles.definitions)
    if (d.maximumParticles < 0 || d.maximumParticles > kMaxParticlesPerEmitter) std::abort();

  settings.SetInt(SettingId::ALPHAFADE, size % 2);
  settings.SetInt(SettingId::PARTICLEDETAIL, static_cast<int>(size % 5) - 1);
  CParticleSystem system(settings);
  system.Load(device, nullptr, std::move(particles), std::move(glows));
  const int effects = system.ParticleDefinitionCount() + system.Glows().DefinitionCount();
  for (int i = 0; i < system.ParticleDefinitionCount(); ++i) system.Emitter(i)->SetMaterial(&material);
  for (int i = 0; i < system.Glows().DefinitionCount(); ++i) system.Glows().Emitter(i)->SetMaterial(&material);
  CCamera camera(settings);
  camera.eye = {0, 10, -30};
  camera.Update();
  for (int step = 0; step < 3; ++step) {
    for (int effect = -1; effect <= effects; ++effect) system.Spawn(effect, {0, 0, 0}, {1, 2, 3}, 1.5f, 2.0f);
    system.Update(step == 1 ? 0.5f : 1.0f / 60.0f);
    system.Draw(device, camera.View(), step == 2 ? nullptr : &camera);
    device.ClearRecords();
  }
  system.Clear();
  if (system.LiveParticles() != 0) std::abort();
  return 0;
}
