/*
 * Connects the front end's chart and difficulty choices to the play screen, if one is attached.
 * The choice is kept locally as well, so it survives before a screen is set.
 */
#include "app/play_link.h"

#include "gameplay/play_screen.h"

namespace app {

void PlayScreenLink::SetChartPath(const std::string& path) {
  chartPath_ = path;
  if (play_) play_->SetChartPath(path);
}

void PlayScreenLink::SetDifficulty(int difficulty) {
  difficulty_ = difficulty;
  if (play_) play_->SetDifficulty(difficulty);
}

frontend::SongResults PlayScreenLink::Results() const {
  frontend::SongResults results;
  results.difficulty = difficulty_;
  // Without a play screen, only the stored difficulty is filled in.
  if (!play_) return results;
  const gameplay::ResultsSnapshot& snapshot = play_->Results();
  results.score = snapshot.score;
  results.bestStreak = snapshot.bestStreak;
  results.percent = snapshot.percent;
  results.difficulty = snapshot.difficulty;
  results.stars = snapshot.stars;
  // The chart goes when the song is unloaded; its title is kept for a
  // results page shown later.
  if (const song::SongChart* chart = play_->Chart()) lastTitle_ = chart->Title();
  results.title = lastTitle_;
  return results;
}

std::string PlayScreenLink::LoadError(const std::string& path) const {
  // The error belongs to the play screen's current chart only. A different path, or no play
  // screen, gives an empty string.
  if (!play_ || play_->ChartPath() != path) return {};
  return play_->LoadError();
}

} // namespace app
