/*
 * Finds the audio stems of a song folder, opens each one to check it decodes and to read its
 * format, and sorts them into one lead stem and a list of backing stems. It can also mix several
 * backing stems into one stereo WAV, or write a short silent WAV. PlanStems fills `plan.stems`
 * completely before it takes any pointers into it for `guitar` and `backing`, so the vector never
 * grows while those pointers exist. MixStems does not reuse PlanStems' decoders, which are
 * destroyed at the end of each loop step. It reopens every stem by path instead.
 */
#include "song/import/song_audio.h"

#include "audio/engine/decoder.h"
#include "audio/engine/limiter.h"
#include "audio/engine/wav_writer.h"
#include "base/text.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>

namespace song::import {
namespace {

// Stems mixed into the backing; "crowd" (cheering for other games' crowd
// meters) is left out.
constexpr std::array<std::string_view, 12> kBackingRoles = {"song",    "rhythm",  "bass",     "drums",
                                                            "drums_1", "drums_2", "drums_3",  "drums_4",
                                                            "keys",    "vocals",  "vocals_1", "vocals_2"};
// Checked before the other extensions. A matching name has this extension cut off to give its
// role.
constexpr std::string_view kPlayableExtensions[] = {".ogg", ".wav"};
// These are only reported as unplayable; any other file type is passed over without a note.
constexpr std::string_view kOtherAudioExtensions[] = {".mp3", ".opus", ".flac", ".m4a"};
// Frames asked of Decoder::Read per call while mixing.
constexpr std::size_t kMixBlockFrames = 8192;
// With 403 this gives 4410 mono samples, which is one tenth of a second.
constexpr int kSilenceRate = 44100;

// Callers pass lower-cased names, so "Song.OGG" matches ".ogg".
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A base name outside these roles, such as a preview, is dropped without a note.
bool IsStemRole(std::string_view role) {
  return role == "guitar" || role == "crowd" ||
         std::find(kBackingRoles.begin(), kBackingRoles.end(), role) != kBackingRoles.end();
}

// Leaves a short reason in `error` and returns false on either failure; callers put the file name
// in front of it.
bool OpenStem(const std::string& path, std::unique_ptr<audio::engine::Decoder>& decoder, std::string& error) {
  auto source = audio::engine::OpenFileSource(path);
  if (!source) {
    error = "cannot be read";
    return false;
  }
  const audio::engine::Result result = audio::engine::OpenDecoder(std::move(source), decoder);
  if (result != audio::engine::Result::Ok) {
    error = audio::engine::ErrorString(result);
    return false;
  }
  return true;
}

} // namespace

StemPlan PlanStems(const std::string& folder) {
  StemPlan plan;
  std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(folder);
  // Sorting by name decides which of two same-role files is kept. With "Song.ogg" and "song.ogg"
  // both giving role "song", the upper-case name sorts first and wins, and the other is reported
  // as a duplicate.
  std::sort(entries.begin(), entries.end(),
            [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) { return a.name < b.name; });
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.isDirectory) continue;
    const std::string lower = base::ToLower(entry.name);
    std::string_view extension;
    for (std::string_view e : kPlayableExtensions) {
      if (EndsWith(lower, e)) extension = e;
    }
    if (extension.empty()) {
      for (std::string_view e : kOtherAudioExtensions) {
        if (EndsWith(lower, e)) plan.skipped.push_back(entry.name + ": the game plays Ogg Vorbis and WAV only");
      }
      continue;
    }
    // Example: "Drums_1.OGG" lowers to "drums_1.ogg" and gives role "drums_1".
    const std::string role = lower.substr(0, lower.size() - extension.size());
    if (!IsStemRole(role)) continue; // previews and the like
    if (role == "crowd") {
      plan.skipped.push_back(entry.name + ": crowd noise is not mixed into the backing");
      continue;
    }
    bool duplicate = false;
    for (const Stem& other : plan.stems) duplicate = duplicate || other.role == role;
    if (duplicate) {
      plan.skipped.push_back(entry.name + ": another file already gives the " + role + " stem");
      continue;
    }
    Stem stem;
    stem.name = entry.name;
    stem.path = folder + "/" + entry.name;
    stem.role = role;
    std::unique_ptr<audio::engine::Decoder> decoder;
    std::string error;
    // One stem that will not open refuses the whole song, and `ok` stays false.
    if (!OpenStem(stem.path, decoder, error)) {
      plan.error = entry.name + " will not open: " + error;
      return plan;
    }
    stem.sampleRate = decoder->Format().sampleRate;
    stem.channels = decoder->Format().channels;
    // Example: 2,646,000 frames at 44100 Hz give 60.0 seconds.
    stem.seconds = static_cast<double>(decoder->Format().lengthFrames) / stem.sampleRate;
    plan.stems.push_back(stem);
  }
  // Runs only after the loop above has stopped pushing, so the pointers into `stems` stay valid. A
  // backing stem whose rate differs from the first backing stem accepted is skipped, so every
  // backing stem shares one rate.
  for (const Stem& stem : plan.stems) {
    if (stem.role == "guitar") {
      plan.guitar = &stem;
    } else if (!plan.backing.empty() && stem.sampleRate != plan.backing.front()->sampleRate) {
      plan.skipped.push_back(stem.name + ": its sample rate differs from " + plan.backing.front()->name);
    } else {
      plan.backing.push_back(&stem);
    }
  }
  // "song" first: it gives the sample rate of a mix.
  std::stable_sort(plan.backing.begin(), plan.backing.end(),
                   [](const Stem* a, const Stem* b) { return a->role == "song" && b->role != "song"; });
  // PlaceAudio writes the silent lead when `guitar` is null.
  if (plan.backing.empty()) {
    if (!plan.guitar) {
      plan.error = "no audio: the folder has neither song.ogg nor guitar.ogg";
      return plan;
    }
    // Only a guitar stem: it is the whole song, and the lead stays silent.
    plan.backing.push_back(plan.guitar);
    plan.guitar = nullptr;
    plan.skipped.push_back("no backing stem: " + plan.backing.front()->name + " plays as the backing");
  }
  // This is the only place that sets `ok`; every earlier return leaves it false with `error`
  // filled.
  plan.ok = true;
  return plan;
}

// Needs at least one stem, since the output rate comes from `stems.front()`. The mix is as long as
// the longest stem, and shorter stems simply add nothing past their end.
bool MixStems(const std::vector<const Stem*>& stems, const std::string& path, std::string& error) {
  std::vector<std::unique_ptr<audio::engine::Decoder>> decoders;
  std::uint64_t frames = 0;
  for (const Stem* stem : stems) {
    std::unique_ptr<audio::engine::Decoder> decoder;
    if (!OpenStem(stem->path, decoder, error)) {
      error = stem->name + " will not open: " + error;
      return false;
    }
    frames = std::max(frames, decoder->Format().lengthFrames);
    decoders.push_back(std::move(decoder));
  }
  // Interleaved stereo that starts at zero: frame f sits at mix[2f] (left) and mix[2f+1] (right).
  std::vector<float> mix(static_cast<std::size_t>(frames) * 2, 0.0f);
  std::vector<float> block(kMixBlockFrames * 2);
  for (auto& decoder : decoders) {
    const int channels = decoder->Format().channels;
    std::size_t at = 0;
    while (at < frames) {
      const std::size_t want = std::min<std::size_t>(kMixBlockFrames, static_cast<std::size_t>(frames) - at);
      const std::size_t got = decoder->Read(block.data(), want);
      // A decoder that returns nothing ends that stem early; the rest of its span keeps what the
      // other stems added.
      if (got == 0) break;
      for (std::size_t f = 0; f < got; ++f) {
        const float left = block[f * static_cast<std::size_t>(channels)];
        // A mono stem goes to both sides; past two channels, only the first two are taken.
        const float right = channels > 1 ? block[f * static_cast<std::size_t>(channels) + 1] : left;
        mix[(at + f) * 2] += left;
        mix[(at + f) * 2 + 1] += right;
      }
      at += got;
    }
  }
  // Summed stems can go beyond ±1, so the mix passes through SoftLimit before the 16-bit write.
  audio::engine::SoftLimit(mix.data(), mix.size());
  if (!audio::engine::WriteWavFile(path, mix, 2, stems.front()->sampleRate, audio::engine::WavSampleFormat::Pcm16)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteSilence(const std::string& path) {
  const std::vector<float> silence(kSilenceRate / 10, 0.0f);
  return audio::engine::WriteWavFile(path, silence, 1, kSilenceRate, audio::engine::WavSampleFormat::Pcm16);
}

} // namespace song::import
