#pragma once
// CCalibrationMenu: the audio calibration screen, reached from the main menu
// with the C key. Enter starts a click track; the player strums (or presses
// Enter or Space) on every click; the median lag of the taps becomes the
// audio offset, saved in config.dat. Escape goes back. The video offset is
// shown and edited in config.dat (VIDEOOFFSET).

#include "audio/engine/system.h"
#include "frontend/audio_calibration.h"
#include "frontend/menu.h"

namespace frontend {

class CCalibrationMenu : public CMenu {
public:
  enum class Phase {
    kReady,   // instructions; Enter starts
    kRunning, // the click track plays, taps are measured
    kDone     // the result is shown; Enter runs it again
  };

  explicit CCalibrationMenu(const MenuContext& context) : CMenu(context) {}
  ~CCalibrationMenu() override;
  void LoadAssets() override;
  void OnEnter() override;
  void OnExit() override;
  void Update(float dt) override;
  int HandleInput() override;
  void OnKey(platform::MessageKind message, std::uint32_t key) override;
  // The click track is stopped and released whenever the screen is left.
  void Abandon() override { StopClicks(); }

  Phase CurrentPhase() const { return phase_; }
  // The click track's clock: the playing channel's position, or the time
  // run since the start when there is no sound.
  double Clock() const { return clock_; }
  const AudioCalibration& Calibration() const { return calibration_; }
  // The last result line shown ("" before a run ended).
  const std::string& ResultText() const { return result_; }

private:
  void Start();
  void Finish();
  void StopClicks();
  void BuildLabels();

  AudioCalibration calibration_;
  Phase phase_ = Phase::kReady;
  double clock_ = 0.0;
  bool tapKey_ = false; // Space or Enter went down since the last frame
  std::string result_;
  MenuFont font_;
  audio::engine::Sound* clicks_ = nullptr;
  audio::engine::Channel channel_;
  bool channelPlaying_ = false;
};

} // namespace frontend
