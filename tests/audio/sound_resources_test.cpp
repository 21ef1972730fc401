// Sounds kept by the resource manager.

#include "audio/sound_resources.h"

#include <gtest/gtest.h>

#include "audio/engine/sound.h"
#include "audio/engine/system.h"
#include "audio/engine/wav_writer.h"
#include "render/ref_manager.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <vector>

namespace {

TEST(SoundResourcesTest, SoundsThatCannotBeMadeAreNotCached) {
  CRefManager resources(nullptr, "/game/");
  EXPECT_EQ(audio::GetSound(resources, "SOUNDS/missing.wav", false), nullptr); // no factory at all
  EXPECT_EQ(audio::SoundSystem(resources), nullptr);
  int attempts = 0;
  audio::SetSoundFactory(resources, [&](const std::string& path, bool) {
    ++attempts;
    EXPECT_EQ(path, resources.NormalizeKey("SOUNDS/missing.wav"));
    return render::NullResourcePtr<audio::engine::Sound>();
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(audio::GetSound(resources, "sounds\\missing.wav", true), nullptr);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(resources.Cache<audio::engine::Sound>().Size(), 0u);
}

// The installed system makes the sounds and outlives them: the manager
// empties its caches (releasing each sound to the system) before it lets
// the system go.
TEST(SoundResourcesTest, InstalledSystemLoadsSoundsAndOutlivesThem) {
  std::unique_ptr<audio::engine::System> system;
  ASSERT_EQ(audio::engine::System::Create(system), audio::engine::Result::Ok);
  audio::engine::InitOptions options;
  options.output = audio::engine::OutputType::Silent;
  ASSERT_EQ(system->Init(8, options), audio::engine::Result::Ok);
  audio::engine::System* raw = system.get();
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("SOUNDS"));
  ASSERT_TRUE(audio::engine::WriteWavFile(dir.File("SOUNDS/click.wav"), std::vector<float>(441, 0.25f), 1, 44100,
                                          audio::engine::WavSampleFormat::Pcm16));
  auto resources = std::make_unique<CRefManager>(nullptr, dir.Path());
  audio::InstallSoundSystem(*resources, std::move(system));
  EXPECT_EQ(audio::SoundSystem(*resources), raw);
  audio::engine::Sound* click = audio::GetSound(*resources, "sounds\\CLICK.wav", false);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(audio::GetSound(*resources, "SOUNDS/click.wav", false), click);
  EXPECT_EQ(resources->Cache<audio::engine::Sound>().RefCount(click), 2u);
  // A missing file gives nothing and is not cached.
  EXPECT_EQ(audio::GetSound(*resources, "SOUNDS/none.wav", false), nullptr);
  EXPECT_EQ(resources->Cache<audio::engine::Sound>().Size(), 1u);
  // Still held: the manager releases the sound to the system before the
  // system goes (AddressSanitizer reports the other order).
  resources.reset();
}

} // namespace
