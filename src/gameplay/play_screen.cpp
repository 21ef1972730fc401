// The course of a song on the play screen: start, intro, the playing frame,
// pause and its menu, restart, failing and song over.

#include "gameplay/play_screen.h"
#include "base/text.h"

#include "gameplay/play_view.h"

#include "base/game_state_queue.h"
#include "input/actions.h"
#include "input/joystick.h"
#include "input/keyboard_state.h"
#include "settings/settings.h"
#include "song/chart_xml.h"

#include <algorithm>
#include <cmath>

namespace gameplay {
namespace {

constexpr float kIntroFrameCap = 0.03f;
// The pause selection stays in 0..2: 0 resumes, 1 restarts, 2 leaves.
constexpr int kPauseItems = 3;

} // namespace

// events_ starts at a PlayEvents with empty hooks, so it is never null and calls need no check.
PlayScreen::PlayScreen(CSettings& settings, CJoystick& joystick, GameStateQueue* states)
    : settings_(settings), joystick_(joystick), states_(states), noEvents_(std::make_unique<PlayEvents>()) {
  events_ = noEvents_.get();
}

// No events from here: whoever listens may already be gone.
PlayScreen::~PlayScreen() {
  // Unlike UnloadSong, the chart is dropped without OnStageUnload.
  StopLoops();
  chart_.reset();
}

// Null falls back to the empty hooks, keeping events_ non-null.
void PlayScreen::SetEvents(PlayEvents* events) { events_ = events ? events : noEvents_.get(); }

int PlayScreen::State() const { return states_ ? states_->State() : manualState_; }

void PlayScreen::SetState(int state) {
  if (states_) {
    states_->SetNow(state);
  } else {
    manualState_ = state;
  }
}

// Without a queue, the delay is ignored and the state takes effect at once.
void PlayScreen::QueueState(int state, float delay) {
  if (states_) {
    states_->Queue(state, delay);
  } else {
    manualState_ = state;
  }
}

// OnSound fires even with no sound bank, so a silent simulation still sees every sound.
void PlayScreen::PlaySound(int set, int volume) {
  events_->OnSound(set);
  if (sounds_) sounds_->PlayRandom(set, volume);
}

bool PlayScreen::KeyPressed(int key) const { return keyboard_ && keyboard_->IsKeyPressed(key); }
bool PlayScreen::ActionPressed(int action) const {
  return input::IsActionPressed(joystick_, keyboard_, settings_, action);
}
bool PlayScreen::ActionDown(int action) const { return input::IsActionDown(joystick_, keyboard_, settings_, action); }

// Called after chart_ is set, so the results record the chart's own difficulty.
void PlayScreen::ResetPerformance() {
  perf_ = Performance{};
  results_ = ResultsSnapshot{};
  results_.difficulty = PlayedDifficulty();
}

void PlayScreen::ClearLanes() {
  lanes_ = {};
  perf_.phraseGlow = {};
  perf_.hitGlow = {};
  perf_.flameTimer = {};
}

// Each slot returns to channel -1 and volume 0 even with no sound bank, so the loops restart from
// silence.
void PlayScreen::StopLoops() {
  for (LoopSlot& loop : loops_) {
    if (loop.channel >= 0 && sounds_) sounds_->Stop(loop.channel);
    loop = LoopSlot{};
  }
}

void PlayScreen::UnloadSong() {
  StopLoops();
  // Matches the OnStageLoad made in StartSongWith. A second call sends nothing, because chart_ is
  // null by then.
  if (chart_) events_->OnStageUnload();
  chart_.reset();
}

bool PlayScreen::StartSong() {
  // Unloads first, so a failed load leaves no chart. The frontend is then queued with parameter 2
  // and no delay.
  UnloadSong();
  auto chart = std::make_unique<song::SongChart>();
  song::ChartLoadResult result = chart->Load(chartPath_, difficulty_, audio_, programDirectory_);
  if (!result) {
    loadError_ = result.error;
    // Back to the set list, which shows the reason.
    if (states_) {
      states_->Queue(STATE_RETURN_TO_FRONTEND, 2, 0.0f);
    } else {
      manualState_ = STATE_RETURN_TO_FRONTEND;
    }
    return false;
  }
  loadError_.clear();
  StartSongWith(std::move(chart));
  return true;
}

// Order matters here. The chart is set before OnStageLoad and ResetPerformance (which reads its
// difficulty) and before ShowIntro, which needs it; the intro state is queued last.
void PlayScreen::StartSongWith(std::unique_ptr<song::SongChart> chart) {
  UnloadSong();
  chart_ = std::move(chart);
  events_->OnStageLoad();
  ResetPerformance();
  introProgress_ = 0.0f;
  boardExploded_ = false;
  failTime_ = 0.0f;
  overTimer_ = 0.0f;
  songOverShown_ = false;
  leaveQueued_ = false;
  liveTailSeen_ = false;
  ShowIntro();
  ClearLanes();
  PlaySound(SOUND_INTRO, 1);
  if (chart_) chart_->SetSpeed(1.0f);
  QueueState(STATE_SONG_INTRO);
}

void PlayScreen::ShowIntro() {
  if (chart_) events_->OnIntro(base::ToUpper(chart_->Title()), "AS MADE FAMOUS BY", base::ToUpper(chart_->Artist()));
}

// Keeps the chart and the stage, and neither resets introProgress_ nor queues a state;
// UpdatePaused queues STATE_PLAYING after calling this.
void PlayScreen::Restart() {
  ResetPerformance();
  ShowIntro();
  ClearLanes();
  StopLoops();
  failTime_ = 0.0f;
  boardExploded_ = false;
  overTimer_ = 0.0f;
  songOverShown_ = false;
  leaveQueued_ = false;
  liveTailSeen_ = false;
  if (chart_) {
    chart_->SetFailed(false);
    chart_->Restart();
  }
  PlaySound(SOUND_INTRO, 1);
  if (chart_) chart_->SetSpeed(1.0f);
}

// State logic runs first, then the view, and pressed flags are cleared last, so every reader in
// the frame sees this frame's presses.
void PlayScreen::Update(float dt) {
  switch (State()) {
    case STATE_SONG_INTRO:
      UpdateIntro(dt);
      break;
    case STATE_PLAYING:
      UpdatePlaying(dt);
      break;
    case STATE_PAUSED:
      UpdatePaused(dt);
      break;
    case STATE_SONG_OVER:
      UpdateSongOver(dt);
      break;
    default:
      break;
  }
  if (view_) view_->Update(dt);
  if (keyboard_) keyboard_->ClearPressed();
  mouse_.ClearPressed();
}

// Progress counts capped seconds. The frame that pushes it past 1 clamps it and queues
// STATE_PLAYING; later intro frames only run the lane timers.
void PlayScreen::UpdateIntro(float dt) {
  const float step = std::min(dt, kIntroFrameCap);
  joystick_.Poll();
  UpdateLaneTimers(step);
  if (introProgress_ >= 1.0f) return;
  introProgress_ += step;
  if (introProgress_ > 1.0f) {
    introProgress_ = 1.0f;
    QueueState(STATE_PLAYING);
  }
}

void PlayScreen::UpdatePlaying(float dt) {
  if (!chart_) return;
  // 1. Results, input poll, animation clocks.
  RefreshResults();
  joystick_.Poll();
  // spin_ turns 60 degrees a second and wraps at 360. pulse_ climbs 3 a second and wraps at 1.5,
  // so it repeats every 0.5 s.
  spin_ = std::fmod(spin_ + 60.0f * dt, 360.0f);
  pulse_ = std::fmod(pulse_ + 3.0f * dt, 1.5f);
  // Accumulates until the drawing side calls ClearRenderDelta.
  renderDelta_ += dt;

  // 2. Performance loops.
  UpdatePerformanceLoops(dt);

  // 3. Failing, once.
  if (perf_.rock <= 0.0f && !chart_->Failed() && !chart_->Ended()) {
    // Runs once, since the chart is then Failed. ShowSongOver sets STATE_SONG_OVER at once, so the
    // next frames run UpdateSongOver.
    chart_->StopPlayback();
    chart_->SetFailed(true);
    failTime_ = 0.0f;
    ShowSongOver(false);
  }

  // After failing or ending, Star Power, whammy and input stop, but the song clock keeps running.
  const bool over = chart_->Failed() || chart_->Ended();
  // 4. Star Power, whammy, input and judging.
  if (!over) {
    UpdateStarPower(dt);
    UpdateWhammy(dt);
    // A frame that paused returns here, so the chart clock and the lane timers do not advance.
    if (!RunInput(dt)) return;
  }

  // 5. Song clock.
  chart_->UpdateClock(dt);
  for (LaneState& lane : lanes_) {
    if (lane.fretGrace > 0.0f) lane.fretGrace -= dt;
  }

  // 6. The end of the song, once.
  if (chart_->Ended() && !chart_->Failed() && !boardExploded_) {
    // boardExploded_ makes this run once, and a failed song never explodes.
    boardExploded_ = true;
    PlaySound(SOUND_EXPLOSION);
    chart_->StopPlayback();
    events_->OnBoardExplosion();
    ShowSongOver(true);
  }

  // 7. Playback begins on the first playing frame.
  if (!chart_->Playing() && !chart_->Ended() && !chart_->Failed()) chart_->StartPlayback();

  // 8. Lane timers, keys.
  UpdateLaneTimers(dt);
  if (chart_->Failed()) failTime_ += dt;
  // The state is checked again because earlier steps this frame may have moved it to song over.
  if (KeyPressed(input::kKeyEscape) && State() == STATE_PLAYING) Pause();
  if (KeyPressed(input::kKeyDown)) {
    // Exports every difficulty. Difficulties without notes are not reported; the others report
    // whether a file was written.
    for (int d = 0; d < song::kDifficultyCount; ++d) {
      song::XmlExportResult written = song::ExportChartXml(*chart_, d);
      if (written != song::XmlExportResult::NoNotes)
        events_->OnChartExported(d, written == song::XmlExportResult::Written);
    }
  }
}

bool PlayScreen::RunInput(float dt) {
  // The keyboard plays as well as a guitar, with or without one.
  if (joystick_.Ready() || keyboard_) {
    // Fret changes are judged before strums, so a strum sees this frame's frets. Star Power is
    // tried before the Start check. A Start press returns before sustains are judged.
    const bool released = UpdateFrets();
    bool newlyPressed = false;
    for (int lane = 0; lane < kLanes; ++lane) newlyPressed = newlyPressed || ActionPressed(ACTION_GREEN + lane);
    if (released || newlyPressed) JudgeFretChange();
    if (ActionPressed(ACTION_STRUM_UP) || ActionPressed(ACTION_STRUM_DOWN)) JudgeStrum();
    if (ActionPressed(ACTION_STAR_POWER) || ActionPressed(ACTION_SELECT)) ActivateStarPower();
    if (ActionPressed(ACTION_START)) {
      Pause();
      return false;
    }
  }
  // Sustains are judged even with no joystick and no keyboard.
  JudgeSustains(dt);
  return true;
}

void PlayScreen::UpdateLaneTimers(float dt) {
  for (int lane = 0; lane < kLanes; ++lane) {
    // flameTimer counts down. A hitGlow above 0 rises 20 per second and drops to 0 once past 1: a
    // glow started at 0.01 lasts about 0.05 s.
    if (perf_.flameTimer[lane] > 0.0f) perf_.flameTimer[lane] -= dt;
    if (perf_.hitGlow[lane] > 0.0f) {
      perf_.hitGlow[lane] += 20.0f * dt;
      if (perf_.hitGlow[lane] > 1.0f) perf_.hitGlow[lane] = 0.0f;
    }
  }
}

void PlayScreen::Pause() {
  // Refused without a chart or after failing or ending, so the menu never opens over song over.
  // The state changes immediately, not through the queue.
  if (!chart_ || chart_->Failed() || chart_->Ended()) return;
  SetState(STATE_PAUSED);
  chart_->PausePlayback();
  events_->OnPause();
}

// Leaves the state alone: callers queue STATE_PLAYING or leave.
void PlayScreen::Resume() {
  if (chart_) chart_->ResumePlayback();
  events_->OnResume();
}

// The else-if chain handles only one input per frame. Start always resumes; Enter or green acts on
// the selection (leaving passes parameter 0). At either end a move keeps the selection but still
// plays the sound and sends the event.
void PlayScreen::UpdatePaused(float dt) {
  joystick_.Poll();
  if (ActionPressed(ACTION_START)) {
    events_->OnPauseSound(PAUSE_SOUND_FORWARD);
    Resume();
    QueueState(STATE_PLAYING);
  } else if (KeyPressed(input::kKeyEnter) || ActionPressed(ACTION_GREEN)) {
    events_->OnPauseSound(PAUSE_SOUND_FORWARD);
    Resume();
    if (pauseSelection_ == 0) {
      QueueState(STATE_PLAYING);
    } else if (pauseSelection_ == 1) {
      Restart();
      QueueState(STATE_PLAYING);
    } else if (states_) {
      states_->Leave(0, 0.0f);
    } else {
      manualState_ = STATE_RETURN_TO_FRONTEND;
    }
  } else if (KeyPressed(input::kKeyEscape) || ActionPressed(ACTION_RED)) {
    events_->OnPauseSound(PAUSE_SOUND_BACK);
    Resume();
    QueueState(STATE_PLAYING);
  } else if (KeyPressed(input::kKeyDown) || ActionPressed(ACTION_STRUM_DOWN)) {
    events_->OnPauseSound(PAUSE_SOUND_MOVE);
    pauseSelection_ = std::min(pauseSelection_ + 1, kPauseItems - 1);
    events_->OnPauseSelection(pauseSelection_);
  } else if (KeyPressed(input::kKeyUp) || ActionPressed(ACTION_STRUM_UP)) {
    events_->OnPauseSound(PAUSE_SOUND_MOVE);
    pauseSelection_ = std::max(pauseSelection_ - 1, 0);
    events_->OnPauseSelection(pauseSelection_);
  }
}

void PlayScreen::ShowSongOver(bool completed) {
  // Runs once per song, since songOverShown_ is cleared only by StartSongWith and Restart.
  if (songOverShown_) return;
  songOverShown_ = true;
  overTimer_ = 0.0f;
  // The results carry this last frame's hits too.
  RefreshResults();
  SetState(STATE_SONG_OVER);
  events_->OnSongOver(completed);
}

void PlayScreen::UpdateSongOver(float dt) {
  UpdateLaneTimers(dt);
  if (chart_ && chart_->Failed()) failTime_ += dt;
  overTimer_ += dt;
  // After 3 s the leave is queued once: about the 181st frame at 60 fps. The parameter is 2 after
  // failing and 4 after completing.
  if (overTimer_ > kSongOverSeconds && !leaveQueued_) {
    leaveQueued_ = true;
    const int param = chart_ && chart_->Failed() ? 2 : 4;
    if (states_) {
      states_->Leave(param, 0.0f);
    } else {
      manualState_ = STATE_RETURN_TO_FRONTEND;
    }
  }
}

} // namespace gameplay
