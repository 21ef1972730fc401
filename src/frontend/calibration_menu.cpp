/*
 * Runs the calibration screen as a three-phase state machine. Start encodes the click track as an
 * in-memory 16-bit WAV, plays it and resets the clock. Update advances the clock from the channel
 * position or from frame time, hands taps to AudioCalibration, and calls Finish once the track's
 * length has passed. Finish writes the median offset into settings and saves the config.
 * StopClicks tears down the sound and channel when the screen is left or destroyed, on back, and
 * before each new run.
 */
#include "frontend/calibration_menu.h"

#include "audio/engine/decoder.h"
#include "audio/engine/wav_writer.h"
#include "audio/sound_resources.h"
#include "frontend/menu_art.h"
#include "frontend/menu_sounds.h"
#include "frontend/menu_system.h"
#include "input/actions.h"
#include "render/ref_manager.h"
#include "settings/settings.h"

namespace frontend {

namespace {
// One rate is used both to synthesize the samples and to label the WAV, so the two must match.
constexpr int kClickRate = 44100;
}

CCalibrationMenu::~CCalibrationMenu() { StopClicks(); }

void CCalibrationMenu::LoadAssets() {
  // With no device no font is loaded, and BuildLabels then returns without adding labels.
  if (!context_.device) return;
  font_ = Font(art::kFontImage, art::kFontAlpha, art::kFontMetrics);
  AddLegends(Legend::kEnterKey, Legend::kEscapeKey, false);
}

void CCalibrationMenu::OnEnter() {
  CMenu::OnEnter();
  phase_ = Phase::kReady;
  result_.clear();
  BuildLabels();
}

void CCalibrationMenu::OnExit() { StopClicks(); }

void CCalibrationMenu::BuildLabels() {
  labels_.clear();
  if (!context_.device || !font_.font) return;
  auto add = [&](const std::string& text, float y, float size) {
    AddLabel(font_, text, 512, y, size, CTextLabel::kCentre);
  };
  // When settings are missing, both offsets read as 0.
  const int audioMs = context_.settings ? context_.settings->GetInt(SettingId::AUDIOOFFSET) : 0;
  const int videoMs = context_.settings ? context_.settings->GetInt(SettingId::VIDEOOFFSET) : 0;
  add("AUDIO CALIBRATION", 150, 1.0f);
  switch (phase_) {
    case Phase::kReady:
      add("Press Enter, then strum on every click", 300, 0.6f);
      add("(Enter or Space work too)", 340, 0.5f);
      break;
    case Phase::kRunning:
      add("Strum on every click", 300, 0.6f);
      add("Taps measured: " + std::to_string(calibration_.MeasuredTaps()), 340, 0.5f);
      break;
    case Phase::kDone:
      add(result_, 300, 0.6f);
      add("Press Enter to run it again", 340, 0.5f);
      break;
  }
  add("Audio offset: " + std::to_string(audioMs) + " ms", 460, 0.5f);
  add("Video offset: " + std::to_string(videoMs) + " ms (VIDEOOFFSET in config.dat)", 500, 0.5f);
}

void CCalibrationMenu::Start() {
  calibration_.Reset();
  clock_ = 0.0;
  phase_ = Phase::kRunning;
  // Releases any track left from an earlier run, so a restart from the done phase holds only one
  // sound.
  StopClicks();
  audio::engine::System* system = context_.resources ? audio::SoundSystem(*context_.resources) : nullptr;
  if (system) {
    const std::vector<std::uint8_t> wav = audio::engine::EncodeWav(AudioCalibration::ClickTrack(kClickRate), 1,
                                                                   kClickRate, audio::engine::WavSampleFormat::Pcm16);
    std::unique_ptr<audio::engine::Decoder> decoder;
    if (audio::engine::OpenWavDecoder(audio::engine::MemorySource(wav), decoder) != audio::engine::Result::Ok ||
        system->CreateSoundFromDecoder(std::move(decoder), audio::engine::kModeOneShot, &clicks_) !=
            audio::engine::Result::Ok) {
      // If decoding or sound creation fails, clicks_ is cleared and the run goes on without sound,
      // timed by frame time alone.
      clicks_ = nullptr;
    }
  }
  // channelPlaying_ is true only when playback actually started. Update reads it to choose the
  // channel clock, and StopClicks reads it to decide whether to stop the channel.
  if (system && clicks_) channelPlaying_ = system->PlaySound(clicks_, false, &channel_) == audio::engine::Result::Ok;
  BuildLabels();
}

void CCalibrationMenu::StopClicks() {
  if (channelPlaying_) channel_.Stop();
  channelPlaying_ = false;
  // Release is followed by nulling, so later calls from OnExit, Abandon or the destructor do not
  // release the same sound twice.
  if (clicks_) clicks_->Release();
  clicks_ = nullptr;
}

void CCalibrationMenu::Finish() {
  StopClicks();
  phase_ = Phase::kDone;
  if (const std::optional<int> offset = calibration_.OffsetMilliseconds()) {
    if (context_.settings) {
      context_.settings->SetInt(SettingId::AUDIOOFFSET, *offset);
      context_.settings->SaveConfig();
    }
    result_ = "Audio offset set to " + std::to_string(*offset) + " ms";
  } else {
    result_ = "Too few taps on the beat: nothing changed";
  }
  BuildLabels();
}

void CCalibrationMenu::Update(float dt) {
  if (phase_ == Phase::kRunning) {
    unsigned ms = 0;
    // The channel position is preferred because it tracks the audio being heard. Summed frame time
    // is the fallback when nothing plays or the position cannot be read.
    if (channelPlaying_ && channel_.GetPosition(ms) == audio::engine::Result::Ok) {
      clock_ = ms / 1000.0;
    } else {
      clock_ += dt;
    }
  }
  HandleInput();
  ClearFrameInput();
  // The end is checked after input, so a tap in the final frame is still measured before Finish.
  if (phase_ == Phase::kRunning && clock_ >= AudioCalibration::Length()) Finish();
}

int CCalibrationMenu::HandleInput() {
  const int clicked = CMenu::HandleInput();
  const MenuCommand command = ReadCommand(clicked);
  // A Confirm, Up or Down command, or a fresh Space press, each counts as one tap.
  const bool tap =
      tapKey_ || command == MenuCommand::kConfirm || command == MenuCommand::kDown || command == MenuCommand::kUp;
  tapKey_ = false;
  // Back works in every phase and discards a run in progress without saving.
  if (command == MenuCommand::kBack) {
    StopClicks();
    phase_ = Phase::kReady;
    PlaySound(static_cast<int>(MenuSound::kBack));
    Leave(kMainMenu);
  } else if (phase_ == Phase::kRunning) {
    if (tap) {
      const int before = calibration_.MeasuredTaps();
      calibration_.Tap(clock_);
      // Labels are rebuilt only when the count changed, that is, when the tap fell within half a
      // beat of a measured click.
      if (calibration_.MeasuredTaps() != before) BuildLabels();
    }
  } else if (command == MenuCommand::kConfirm) {
    Start();
  }
  return clicked;
}

void CCalibrationMenu::OnKey(platform::MessageKind message, std::uint32_t key) {
  // Held state is read before CMenu::OnKey, so an autorepeat KeyDown for a Space already held is
  // not taken as a new tap.
  const bool repeat = keyboard_.IsKeyHeld(static_cast<int>(key));
  CMenu::OnKey(message, key);
  if (message == platform::MessageKind::KeyDown && !repeat && static_cast<int>(key) == platform::vk::kSpace) {
    tapKey_ = true;
  }
}

} // namespace frontend
