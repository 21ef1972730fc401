#pragma once
// The front end's link to the play screen: the chosen chart and difficulty
// go to it, the results and the reason a chart was refused come from it.
// Without a play screen the link keeps the choice itself.

#include "frontend/play_link.h"

namespace gameplay {
class PlayScreen;
}

namespace app {

class PlayScreenLink : public frontend::PlayLink {
public:
  explicit PlayScreenLink(gameplay::PlayScreen* play = nullptr) : play_(play) {}
  void SetPlayScreen(gameplay::PlayScreen* play) { play_ = play; }

  void SetChartPath(const std::string& path) override;
  void SetDifficulty(int difficulty) override;
  frontend::SongResults Results() const override;
  std::string LoadError(const std::string& path) const override;

  const std::string& ChartPath() const { return chartPath_; }
  int Difficulty() const { return difficulty_; }

private:
  gameplay::PlayScreen* play_;
  std::string chartPath_;
  int difficulty_ = 3;
  mutable std::string lastTitle_;
};

} // namespace app
