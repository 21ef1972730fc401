#pragma once
// PlayScreen: the song in play. This holds the game logic of the screen:
// the fret state and the three judges, the passive checks the highway walk
// runs, scoring, Star Power and the rock meter, the performance loops, and
// the course of a song (start, intro, play, pause, restart, failing, song
// over). It never reads the wall clock: Update takes the frame time and reads
// the joystick it is given, so a song can be simulated frame by frame.
//
// The frame of the game is Update (state logic and judging) followed by the
// drawing pass, whose highway walk calls CheckNote for every visible note;
// WalkHighway runs that walk without drawing.

#include "gameplay/performance.h"
#include "gameplay/play_events.h"
#include "input/keyboard_state.h"
#include "input/mouse_state.h"
#include "song/song_chart.h"

#include <array>
#include <memory>
#include <string>

class CSettings;
class CJoystick;
class CKeyboardState;
class CMouseState;
class CRefManager;
class GameStateQueue;
namespace render {
class Device;
}

namespace gameplay {

class PlayView;

inline constexpr float kHitWindow = 0.15f;
inline constexpr int kChordSpreadTicks = 30;
inline constexpr float kSustainReleaseMargin = 0.2f;
inline constexpr float kFretGrace = 0.1f;
inline constexpr float kLookAhead = 3.0f;
inline constexpr float kHighwaySeconds = 2.0f;
inline constexpr float kSongOverSeconds = 3.0f;

// Notes chosen by a judge, at most one per lane.
using LaneNotes = std::array<song::ChartNote*, kLanes>;

struct LaneState {
  bool fretHeld = false;
  float fretGrace = 0.0f;
};

struct LoopSlot {
  float volume = 0.0f;
  int channel = -1;
};

class PlayScreen {
public:
  // `states` may be null (tests drive the state by hand through SetState);
  // `sounds` and `audio` may be null (silent play).
  PlayScreen(CSettings& settings, CJoystick& joystick, GameStateQueue* states);
  ~PlayScreen();
  PlayScreen(const PlayScreen&) = delete;
  PlayScreen& operator=(const PlayScreen&) = delete;

  void SetSounds(PlaySounds* sounds) { sounds_ = sounds; }
  void SetEvents(PlayEvents* events);
  void SetAudioSystem(audio::engine::System* audio) { audio_ = audio; }
  void SetKeyboard(CKeyboardState* keyboard) { keyboard_ = keyboard; }

  // Set by the set list and the difficulty menu.
  void SetChartPath(std::string path) { chartPath_ = std::move(path); }
  void SetDifficulty(int difficulty) { difficulty_ = difficulty; }
  const std::string& ChartPath() const { return chartPath_; }
  // Where relative chart and audio names are looked up (default: the
  // executable's directory).
  void SetProgramDirectory(std::string directory) { programDirectory_ = std::move(directory); }

  // --- Course of a song ---------------------------------------------
  // Game state 4: loads the chart and queues the intro. A chart that cannot
  // be played is refused: the reason is kept (LoadError) and the queue goes
  // back to the set list.
  bool StartSong();
  const std::string& LoadError() const { return loadError_; }
  // Adopts a chart built elsewhere (tests) as StartSong would after loading.
  void StartSongWith(std::unique_ptr<song::SongChart> chart);
  void Restart();
  void UnloadSong();
  void Update(float dt);
  // The gameplay part of the highway walk of a drawing pass.
  void WalkHighway();

  // --- Judging ------------------------------------------------------
  // Chart time as judging sees it: chart time now less the audio offset
  // (AUDIOOFFSET, milliseconds the player hears the song late), so a strum
  // made when the note is heard is judged on time.
  float JudgeNow() const;
  // Chart time the highway is drawn at: the judging time plus the video
  // offset (VIDEOOFFSET, milliseconds the picture reaches the player late),
  // so notes cross the strike line when they are heard and judged.
  float HighwayNow() const;
  // Reads the five frets; true when one was released this frame.
  bool UpdateFrets();
  void JudgeStrum();
  void JudgeFretChange();
  void JudgeSustains(float dt);
  // The passive checks for one note drawn on the highway.
  void CheckNote(song::ChartNote& note);
  // Clears the live-tail record at the start of a drawing pass.
  void BeginHighwayPass() { liveTailSeen_ = false; }
  bool IsFretActive(int lane) const;

  // --- Scoring ------------------------------------------------------
  void RegisterHit(const LaneNotes& notes, bool byTap);
  void RegisterMiss(song::ChartNote* note, bool silent);
  void AddRock(float delta);
  void AddStarPower(float amount);
  void ActivateStarPower();
  void UpdateStarPower(float dt);
  void UpdateWhammy(float dt);
  void AccrueSustain(float dt, const LaneNotes& sounding);
  void UpdatePerformanceLoops(float dt);
  void RefreshResults();

  // --- Presentation (play_render.cpp) -------------------------------
  // Once, behind the loading screen: effects, highway models, HUD, the
  // stage capture. Installs the presentation as the screen's events.
  void Load(render::Device& device, CRefManager& resources);
  // At the start of a song: the HUD, keyboard and mouse cleared.
  void Reset();
  void RenderOffscreen(render::Device& device);
  void Render(render::Device& device);
  void Render2D(render::Device& device);
  void RestoreDeviceObjects(render::Device& device);
  PlayView* View() const { return view_.get(); }
  // The keyboard and mouse the window's messages feed; Load makes the
  // keyboard the one the rules read.
  CKeyboardState& Keyboard() { return ownKeyboard_; }
  CMouseState& Mouse() { return mouse_; }
  // Animation clocks of the highway.
  float Spin() const { return spin_; }
  float Pulse() const { return pulse_; }
  float RenderDelta() const { return renderDelta_; }
  void ClearRenderDelta() { renderDelta_ = 0.0f; }

  // --- State --------------------------------------------------------
  const Performance& Perf() const { return perf_; }
  // Test seam: the scoring and judging tests start from a given performance
  // (a multiplier, a full meter, Star Power on) without playing a song there.
  Performance& MutablePerf() { return perf_; }
  const ResultsSnapshot& Results() const { return results_; }
  const LaneState& Lane(int lane) const { return lanes_[lane]; }
  song::SongChart* Chart() { return chart_.get(); }
  const song::SongChart* Chart() const { return chart_.get(); }
  float IntroProgress() const { return introProgress_; }
  float FailTime() const { return failTime_; }
  bool BoardExploded() const { return boardExploded_; }
  bool LiveTailSeen() const { return liveTailSeen_; }
  float OverTimer() const { return overTimer_; }
  int PauseSelection() const { return pauseSelection_; }
  const std::array<LoopSlot, 4>& Loops() const { return loops_; }
  // The state the screen runs in: the queue's, or the one set by hand.
  int State() const;
  void SetState(int state);
  int PlayedDifficulty() const { return chart_ ? chart_->Difficulty() : difficulty_; }

private:
  void ResetPerformance();
  void ClearLanes();
  void StopLoops();
  void UpdateIntro(float dt);
  void UpdatePlaying(float dt);
  void UpdatePaused(float dt);
  void UpdateSongOver(float dt);
  void UpdateLaneTimers(float dt);
  // Input and judging of a playing frame; false when the frame paused.
  bool RunInput(float dt);
  void Pause();
  void Resume();
  void ShowSongOver(bool completed);
  void ShowIntro();
  void QueueState(int state, float delay = 0.0f);
  void PlaySound(int set, int volume = 1);
  bool KeyPressed(int key) const;
  bool ActionPressed(int action) const;
  bool ActionDown(int action) const;
  float Now() const { return JudgeNow(); }

  CSettings& settings_;
  CJoystick& joystick_;
  GameStateQueue* states_;
  int manualState_ = 0;
  PlaySounds* sounds_ = nullptr;
  PlayEvents* events_ = nullptr;
  std::unique_ptr<PlayEvents> noEvents_;
  audio::engine::System* audio_ = nullptr;
  CKeyboardState* keyboard_ = nullptr;

  std::string chartPath_;
  std::string programDirectory_;
  int difficulty_ = 3;
  std::string loadError_;
  std::unique_ptr<song::SongChart> chart_;

  Performance perf_;
  ResultsSnapshot results_;
  std::array<LaneState, kLanes> lanes_{};
  std::array<LoopSlot, 4> loops_{};
  float introProgress_ = 0.0f;
  float failTime_ = 0.0f;
  bool boardExploded_ = false;
  bool liveTailSeen_ = false;
  bool songOverShown_ = false;
  bool leaveQueued_ = false;
  float overTimer_ = 0.0f;
  int pauseSelection_ = 0;
  float spin_ = 0.0f;
  float pulse_ = 0.0f;
  float renderDelta_ = 0.0f;
  std::unique_ptr<PlayView> view_;
  CKeyboardState ownKeyboard_;
  CMouseState mouse_;
};

} // namespace gameplay
