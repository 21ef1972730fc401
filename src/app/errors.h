#pragma once
// Result codes of the application framework and the start-up error report.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

using Result = std::uint32_t;

constexpr Result kOk = 0;
constexpr Result kFail = 0x80004005u;
constexpr Result kFileNotFound = 0x80070002u;
constexpr Result kOutOfMemory = 0x8007000Eu;
constexpr Result kNoDirect3D = 0x82000001u;
constexpr Result kNoCompatibleDevices = 0x82000003u;
constexpr Result kNoWindowableDevices = 0x82000004u;
constexpr Result kNoHardwareDevice = 0x82000005u;
constexpr Result kHalNotCompatible = 0x82000006u;
constexpr Result kNoWindowedHal = 0x82000007u;
constexpr Result kNoDesktopHal = 0x82000008u;
constexpr Result kNoHalThisMode = 0x82000009u;
constexpr Result kNonZeroRefCount = 0x8200000Au;
constexpr Result kMediaNotFound = 0x8200000Bu;
constexpr Result kResetFailed = 0x8200000Cu;
constexpr Result kNullRefDevice = 0x8200000Du;
constexpr Result kOutOfVideoMemory = 0x8876017Cu;
constexpr Result kDriverInternalError = 0x88760827u;

constexpr bool Failed(Result result) { return (result & 0x80000000u) != 0; }
constexpr bool Succeeded(Result result) { return !Failed(result); }

// The text shown for a code ("Application Error" for codes without their
// own text).
const char* ErrorText(Result code);

constexpr const char* kExitSuffix = "\n\nThis game will now exit.";

// Shows only the first error of a run: the code's text and kExitSuffix in an
// error box captioned with the window title. Later reports return the code
// without a message. The caller closes the window afterwards.
class ErrorReporter {
public:
  using Show = std::function<void(const std::string& caption, const std::string& text)>;

  // `show` defaults to an error message box.
  explicit ErrorReporter(Show show = {});

  Result Report(Result code, const std::string& caption);
  bool Reported() const { return reported_; }

private:
  Show show_;
  bool reported_ = false;
};

} // namespace app
