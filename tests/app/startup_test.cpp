// Start-up of the application framework with scripted platform steps: the
// order of the checks, what each failure reports (only the first message of
// a run is shown), the choice between windowed and full screen, and the
// device resets behind resizing and FSAA.

#include "app/display_checks.h"
#include "app/dx8_app.h"
#include "render/null/null_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::Result;
using platform::DisplaySize;
using platform::InstanceLock;

// What one scripted start-up should do at each step.
struct Script {
  InstanceLock::Outcome instance = InstanceLock::Outcome::Acquired;
  bool video = true;
  int depth = 32;
  // Both default modes are at least 320 x 240, so a full-screen wish finds a usable mode.
  std::vector<DisplaySize> modes = {{640, 480}, {1024, 768}};
  bool window = true;
  // AdapterAllowsFullScreen accepts this name, so by default only the wish decides full screen.
  std::string adapter = "LLVMPIPE";
};

// Every platform start-up step is replaced by a lambda that records its name in steps_ and returns
// the scripted value. The device-object hooks record their names too, so steps_ holds the exact
// call order. Message boxes are collected into messages_ instead of being shown.
class ScriptedApp : public CDX8App {
public:
  explicit ScriptedApp(const Script& script) {
    StartupSteps steps;
    // The lambdas copy script by value because the caller may pass a temporary, such as Script{},
    // that is gone before Create runs the steps. They capture this to reach steps_.
    steps.acquireInstance = [this, script] {
      steps_.push_back("instance");
      return script.instance;
    };
    steps.startVideo = [this, script](std::string*) {
      steps_.push_back("video");
      return script.video;
    };
    steps.desktopBitsPerPixel = [this, script] {
      steps_.push_back("depth");
      return script.depth;
    };
    steps.displayModes = [this, script] {
      steps_.push_back("modes");
      return script.modes;
    };
    steps.createWindow = [this, script](std::string*) {
      steps_.push_back("window");
      return script.window;
    };
    steps.adapterName = [this, script] {
      steps_.push_back("adapter");
      return script.adapter;
    };
    SetStartupSteps(steps);
    SetShowMessage([this](const std::string&, const std::string& text) { messages_.push_back(text); });
    auto device = std::make_unique<render::NullDevice>(640, 480);
    // The raw pointer is taken before std::move, because device is empty afterwards. It lets the
    // tests inspect the device that the app now owns.
    device_ptr = device.get();
    UseDevice(std::move(device));
  }
  Result InitOnce() override {
    steps_.push_back("InitOnce");
    return app::kOk;
  }
  Result CreateDeviceObjects() override {
    steps_.push_back("CreateDeviceObjects");
    return app::kOk;
  }
  Result InvalidateDeviceObjects() override {
    steps_.push_back("InvalidateDeviceObjects");
    return app::kOk;
  }
  Result RestoreDeviceObjects() override {
    steps_.push_back("RestoreDeviceObjects");
    return app::kOk;
  }
  // Keeps the current client size and only sets the wish. Create still decides between windowed
  // and full screen from the adapter and the modes.
  void WishFullScreen() {
    AppConfig config = Config();
    config.clientWidth = ClientWidth();
    config.clientHeight = ClientHeight();
    config.startFullScreen = true;
    Configure(config);
  }
  // These wrappers make the protected reporting, resize and multisampling members callable from
  // the tests.
  Result Report(Result code) { return DisplayErrorMsg(code); }
  Result Resize(int width, int height) { return ResizeDevice(width, height); }
  Result Multisample(bool on) { return ApplyMultisampling(on); }

  std::vector<std::string> steps_;
  std::vector<std::string> messages_;
  render::NullDevice* device_ptr = nullptr;
};

// The full sequence of a successful Create: the platform checks in order, then InitOnce,
// CreateDeviceObjects and RestoreDeviceObjects. Each case's stepsRun counts a prefix of this list.
const std::vector<std::string> kAllSteps = {"instance",
                                            "video",
                                            "depth",
                                            "modes",
                                            "window",
                                            "adapter",
                                            "InitOnce",
                                            "CreateDeviceObjects",
                                            "RestoreDeviceObjects"};

// The failing step is always the last one to run. Without video, instance and video run, that is 2
// steps, and Create returns kNoDirect3D. A second copy stops after the first step with kFail and
// shows no message. An Unavailable lock goes on unguarded to kOk. 24-bit and 8-bit desktops stop
// at the depth check, the third step, while 16-bit passes. A missing window stops at the fifth
// step.
TEST(Startup, ChecksRunInOrderAndTheFirstFailureEndsStartUp) {
  struct Case {
    const char* name;
    Script script;
    Result result;
    std::size_t stepsRun; // how many of kAllSteps ran
    std::string message;  // start of the one message shown ("" for none)
  };
  Script secondCopy;
  secondCopy.instance = InstanceLock::Outcome::HeldElsewhere;
  Script noLockPlace;
  noLockPlace.instance = InstanceLock::Outcome::Unavailable;
  Script noVideo;
  noVideo.video = false;
  Script depth24;
  depth24.depth = 24;
  Script depth16;
  depth16.depth = 16;
  Script depth8;
  depth8.depth = 8;
  Script noWindow;
  noWindow.window = false;
  const Case cases[] = {
      {"all pass", Script{}, app::kOk, kAllSteps.size(), ""},
      {"second copy ends quietly", secondCopy, app::kFail, 1, ""},
      {"no lock file runs unguarded", noLockPlace, app::kOk, kAllSteps.size(), ""},
      {"no video system", noVideo, app::kNoDirect3D, 2, "Could not initialize Direct3D."},
      {"24-bit desktop", depth24, app::kFail, 3, "This game must be run in 16- or 32-bit color mode."},
      {"8-bit desktop", depth8, app::kFail, 3, "This game must be run in 16- or 32-bit color mode."},
      {"16-bit desktop", depth16, app::kOk, kAllSteps.size(), ""},
      {"no window", noWindow, app::kNoDirect3D, 5, "Could not initialize Direct3D."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedApp application(c.script);
    EXPECT_EQ(application.Create(), c.result);
    // A failure closes the window, whose tear-down invalidates the device
    // objects: only the start-up steps are compared.
    std::vector<std::string> startup;
    for (const std::string& step : application.steps_)
      if (step != "InvalidateDeviceObjects") startup.push_back(step);
    EXPECT_EQ(startup, std::vector<std::string>(kAllSteps.begin(), kAllSteps.begin() + c.stepsRun));
    if (c.message.empty()) {
      EXPECT_TRUE(application.messages_.empty());
    } else {
      ASSERT_EQ(application.messages_.size(), 1u);
      // Only the start of the message is compared, because text may follow it, as the exit suffix
      // in the next test shows.
      EXPECT_EQ(application.messages_[0].rfind(c.message, 0), 0u) << application.messages_[0];
    }
    // Ready is true exactly when Create returned kOk, including the unguarded run with no lock.
    EXPECT_EQ(application.Ready(), c.result == app::kOk);
  }
}

// Once the first message of a run has been shown, Report still returns each later code unchanged
// but shows nothing more. The one message is the start-up error's text followed by kExitSuffix,
// and a failed Create leaves the app closing.
TEST(Startup, OnlyTheFirstErrorOfARunIsShown) {
  Script noVideo;
  noVideo.video = false;
  ScriptedApp application(noVideo);
  EXPECT_EQ(application.Create(), app::kNoDirect3D);
  EXPECT_EQ(application.Report(app::kResetFailed), app::kResetFailed);
  EXPECT_EQ(application.Report(app::kOutOfVideoMemory), app::kOutOfVideoMemory);
  ASSERT_EQ(application.messages_.size(), 1u);
  EXPECT_EQ(application.messages_[0], std::string(app::ErrorText(app::kNoDirect3D)) + app::kExitSuffix);
  EXPECT_TRUE(application.Closing());
}

// Full screen needs all three: the wish, an adapter whose name is not refused, and a usable mode.
// 320 x 200 fails on height and 300 x 240 on width, so that list counts as having no usable mode.
TEST(Startup, FullScreenOnlyWhenWishedAllowedAndAModeExists) {
  struct Case {
    bool wish;
    std::string adapter;
    std::vector<DisplaySize> modes;
    bool windowed;
  };
  const Case cases[] = {
      {false, "LLVMPIPE", {{1024, 768}}, true},
      {true, "LLVMPIPE", {{1024, 768}}, false},
      {true, "3DFX VOODOO3 3000", {{1024, 768}}, true},
      {true, "Matrox Millennium G400", {{1024, 768}}, true},
      {true, "LLVMPIPE", {}, true},
      {true, "LLVMPIPE", {{320, 200}, {300, 240}}, true}, // nothing of at least 320 x 240
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter + (c.wish ? " wished" : ""));
    Script script;
    script.adapter = c.adapter;
    script.modes = c.modes;
    ScriptedApp application(script);
    if (c.wish) application.WishFullScreen();
    ASSERT_EQ(application.Create(), app::kOk);
    EXPECT_EQ(application.Windowed(), c.windowed);
  }
}

// 319 x 240 and 320 x 239 each miss one bound and are dropped. The second 1024 x 768 is dropped as
// a repeat. The rest keep the order they were first seen in: 1024, 320, 800.
TEST(Startup, ModeEnumerationKeepsSizesOfAtLeast320x240Once) {
  std::vector<DisplaySize> modes = {{1024, 768}, {320, 240}, {319, 240}, {320, 239}, {1024, 768}, {800, 600}};
  std::vector<DisplaySize> usable = app::UsableModes(modes);
  ASSERT_EQ(usable.size(), 3u);
  EXPECT_EQ(usable[0].width, 1024);
  EXPECT_EQ(usable[1].width, 320);
  EXPECT_EQ(usable[2].width, 800);
}

// A resize invalidates and then restores the device objects, and the back buffer and viewport take
// the new size of 800 x 600. With maxMultisamples at 0, turning FSAA on does nothing. Turning it
// off while it is already off does nothing. With maxMultisamples at 8, turning it on resets the
// device once with 4 samples and keeps the 800-pixel width from the resize. No message is shown at
// any point.
TEST(Startup, ResizeAndFsaaResetTheDeviceWithTheNewBackBuffer) {
  ScriptedApp application{Script{}};
  ASSERT_EQ(application.Create(), app::kOk);
  application.steps_.clear();
  ASSERT_EQ(application.Resize(800, 600), app::kOk);
  EXPECT_EQ(application.steps_, (std::vector<std::string>{"InvalidateDeviceObjects", "RestoreDeviceObjects"}));
  EXPECT_EQ(application.device_ptr->BackBufferWidth(), 800u);
  EXPECT_EQ(application.device_ptr->BackBufferHeight(), 600u);
  EXPECT_EQ(application.device_ptr->GetViewport().width, 800u);

  // FSAA: one reset when the device can multisample, none when it cannot or
  // nothing changes.
  application.device_ptr->MutableCaps().maxMultisamples = 0;
  application.steps_.clear();
  ASSERT_EQ(application.Multisample(true), app::kOk);
  EXPECT_TRUE(application.steps_.empty());
  ASSERT_EQ(application.Multisample(false), app::kOk);
  application.device_ptr->MutableCaps().maxMultisamples = 8;
  ASSERT_EQ(application.Multisample(false), app::kOk);
  EXPECT_TRUE(application.steps_.empty());
  ASSERT_EQ(application.Multisample(true), app::kOk);
  EXPECT_EQ(application.steps_, (std::vector<std::string>{"InvalidateDeviceObjects", "RestoreDeviceObjects"}));
  EXPECT_EQ(application.device_ptr->GetPresentParameters().samples, 4u);
  EXPECT_EQ(application.device_ptr->BackBufferWidth(), 800u);
  EXPECT_TRUE(application.messages_.empty());
}

} // namespace
