#pragma once
// What the menus need from the play screen: the chosen chart and difficulty
// go to it, the results of the last song and the reason a chart was refused
// come from it. The game implements this over its play screen; tests use a
// plain fake.

#include <string>

namespace frontend {

struct SongResults {
  std::string title;
  int score = 0;
  int bestStreak = 0;
  int percent = 0;
  int difficulty = 0;
  int stars = 0;
};

class PlayLink {
public:
  virtual ~PlayLink() = default;
  virtual void SetChartPath(const std::string& path) = 0;
  virtual void SetDifficulty(int difficulty) = 0;
  virtual SongResults Results() const = 0;
  // Why the chart at `path` was refused when it was last started ("" when
  // it was not refused or never started).
  virtual std::string LoadError(const std::string& path) const = 0;
};

} // namespace frontend
