/*
 * Turns app::Result failure codes into the text shown to the player and reports a failure at most
 * once. ErrorReporter keeps a show function and a reported_ flag. Report looks up the code's text,
 * appends kExitSuffix, shows it under the given caption, and hands the same code back so callers
 * can return it directly.
 */
#include "app/errors.h"

#include "platform/message_box.h"

namespace app {

// kFileNotFound and kMediaNotFound share one text; any code not listed here, including unknown
// values, gets the generic "Application Error".
const char* ErrorText(Result code) {
  switch (code) {
    case kFileNotFound:
    case kMediaNotFound:
      return "Could not load required media.";
    case kOutOfMemory:
      return "Not enough memory.";
    case kNoDirect3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
             "installed on your\nsystem.";
    case kNoCompatibleDevices:
      return "Could not find any compatible Direct3D\ndevices.";
    case kNoWindowableDevices:
      return "This game cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
             "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case kNoHardwareDevice:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case kHalNotCompatible:
      return "This game requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case kNoWindowedHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
             "see a\nlist of available devices and modes.";
    case kNoDesktopHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.\n";
    case kNoHalThisMode:
      return "This game requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
             "current desktop display\nsettings.\n";
    case kNonZeroRefCount:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case kResetFailed:
      return "Could not reset the Direct3D device.";
    case kNullRefDevice:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
             "only has a reduced-functionality reference device\ninstalled.  \n";
    case kOutOfVideoMemory:
      return "Not enough video memory.";
    case kDriverInternalError:
      return "A serious problem occured inside the display driver.";
    default:
      return "Application Error";
  }
}

ErrorReporter::ErrorReporter(Show show) : show_(std::move(show)) {
  // An empty show function falls back to an error message box, so Report always has something to
  // call.
  if (!show_) {
    show_ = [](const std::string& caption, const std::string& text) {
      platform::ShowMessageBox(caption, text, platform::MessageBoxIcon::Error);
    };
  }
}

Result ErrorReporter::Report(Result code, const std::string& caption) {
  // Only the first call shows anything; later calls return their own code silently, so a reset
  // failure after a media report shows no second box.
  if (reported_) return code;
  reported_ = true;
  show_(caption, std::string(ErrorText(code)) + kExitSuffix);
  return code;
}

} // namespace app
