// The cost of drawing a play frame: the highway with every HUD model and
// 2,000 visible notes (half of them sustains with tails), and the 2D layer.
// On the recording device it measures the CPU side; on the OpenGL device
// (Mesa's software renderer in CI) the whole frame at 1024 x 768 beside an
// empty frame. Steady frames must allocate nothing: the GL benchmark counts
// the allocations of its timed frames and fails when there are any.
// Models are one-triangle files written in code.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/game_state_queue.h"
#include "common/counting_allocator.h"
#include "formats/tmd.h"
#include "gameplay/highway.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_view.h"
#include "input/joystick.h"
#include "model/model_fixtures.h"
#include "platform/gl_context.h"
#include "render/gl/gl_device.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/screen_overlays.h"
#include "settings/settings.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

namespace {

class NoJoystick final : public platform::JoystickSource {
public:
  bool Open() override { return false; }
  bool IsOpen() const override { return false; }
  bool HasForceFeedback() const override { return false; }
  bool Read(platform::JoystickRawState&) override { return false; }
  void Close() override {}
};

// 2,000 notes within the two visible seconds after t = 10 s: 400 a lane,
// every other one a sustain of half a second.
test::ChartBuilder CrowdedChart() {
  test::ChartBuilder chart;
  chart.clicks = 4800; // 9,600 ticks a second
  const int start = 96000;
  for (int lane = 0; lane < 5; ++lane) {
    for (int i = 0; i < 400; ++i) chart.Note(start + i * 40 + lane, lane, i % 2 == 0 ? 2400 : 0);
  }
  return chart;
}

struct PlayFrame {
  explicit PlayFrame(render::Device& device)
      : settings(nullptr, dir.Path(), dir.Path()),
        resources(&settings, dir.Path()),
        joystick(std::make_unique<NoJoystick>()),
        screen(settings, joystick, &states) {
    formats::TmdFile triangle;
    triangle.materials.push_back(test::MaterialWith("m"));
    triangle.meshes.push_back(test::TriangleAt(0.0f, 0));
    const std::vector<std::uint8_t> bytes = formats::WriteTmd(triangle);
    const char* names[] = {"fretboard",        "fretboardframe", "scenebackground", "sideglow", "scoredigits",
                           "multiplierdigits", "starbar",        "needle",          "rocktext", "rocktextglow",
                           "majorbar",         "minorbar",       "minorminorbar",   "tab",      "tablit"};
    for (const char* name : names) dir.Write(std::string("MODELS/") + name + ".tmd", bytes);
    for (int i = 1; i <= 10; ++i) {
      dir.Write("MODELS/streaknode" + std::to_string(i) + ".tmd", bytes);
      if (i <= 6) dir.Write("MODELS/sdigit" + std::to_string(i) + ".tmd", bytes);
      if (i <= 5) dir.Write("MODELS/lightning" + std::to_string(i) + ".tmd", bytes);
      if (i <= 3) dir.Write("MODELS/rockglow" + std::to_string(i) + ".tmd", bytes);
      if (i <= 2) dir.Write("MODELS/multidigit" + std::to_string(i) + ".tmd", bytes);
    }
    for (int family = 0; family < 4; ++family)
      for (int i = 0; i < 6; ++i) dir.Write(gameplay::NoteModelFile(family, i), bytes);
    screen.Load(device, resources);
    song::ChartSource source;
    song::ParseChartSource(CrowdedChart().Text(), source);
    auto chart = std::make_unique<song::SongChart>();
    chart->Build(source, 3, 60.0f);
    screen.StartSongWith(std::move(chart));
    states.SetNow(STATE_PLAYING);
    screen.Chart()->StartPlayback();
    gameplay::Performance& perf = screen.MutablePerf();
    perf.score = 123456.0f;
    perf.multiplier = 4;
    perf.multiplierStep = 10;
    perf.starPower = 0.6f;
    // Half the sustains are being held.
    for (int lane = 0; lane < 5; ++lane) {
      auto notes = screen.Chart()->Notes(3, lane);
      for (std::size_t i = 0; i < notes.size(); i += 4) notes[i].hit = true;
    }
  }

  void Draw(render::Device& device) {
    screen.Chart()->SetSongTimeForTest(10.0f);
    screen.Render(device);
    render::BeginOverlayPass(device);
    screen.Render2D(device);
    render::EndOverlayPass(device);
  }

  test::TempDir dir;
  CSettings settings;
  CRefManager resources;
  CJoystick joystick;
  GameStateQueue states;
  gameplay::PlayScreen screen;
};

void BM_PlayFrameRecording(benchmark::State& state) {
  render::NullDevice device(1024, 768);
  PlayFrame frame(device);
  for (auto _ : state) {
    device.ClearRecords();
    frame.Draw(device);
  }
  state.counters["draws"] = static_cast<double>(device.Draws().size());
  int visible = 0;
  for (int lane = 0; lane < 5; ++lane) {
    auto notes = frame.screen.Chart()->Notes(3, lane);
    for (std::size_t i = frame.screen.Chart()->FirstNoteFrom(lane); i < notes.size() && notes[i].time < 12.0f; ++i)
      ++visible;
  }
  state.counters["notes"] = visible;
}
BENCHMARK(BM_PlayFrameRecording)->Unit(benchmark::kMillisecond);

platform::GlContext* Context() {
  static std::string error;
  // Kept for the process: tearing Mesa down upsets the leak checker.
  static platform::GlContext* context = platform::GlContext::Create(1024, 768, &error).release();
  return context;
}

void GlFrame(benchmark::State& state, bool withPlay) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!Context()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  std::string error;
  render::GlDeviceOptions options;
  auto device = render::CreateGlDevice(options, &error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  render::PixelImage pixels;
  std::unique_ptr<PlayFrame> frame;
  if (withPlay) frame = std::make_unique<PlayFrame>(*device);
  auto one = [&] {
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    if (frame) frame->Draw(*device);
    device->EndScene();
    device->Present();
    // The read-back makes the renderer finish the frame.
    device->ReadBackBuffer(pixels);
  };
  for (int i = 0; i < 3; ++i) one(); // warm-up: programs, rings
  std::uint64_t allocated = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::Allocations();
    one();
    allocated += bench::Allocations() - before;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
  if (allocated != 0) state.SkipWithError("a steady frame allocated");
}

void BM_PlayFrameGl(benchmark::State& state) { GlFrame(state, true); }
void BM_EmptyFrameGl(benchmark::State& state) { GlFrame(state, false); }
BENCHMARK(BM_EmptyFrameGl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayFrameGl)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
