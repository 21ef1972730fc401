#pragma once
// Modal message boxes. With a display the box is a window of its own; with
// no display (headless runs) the caption and text go to stderr.

#include <string>

namespace platform {

enum class MessageBoxIcon {
  Error,
  Warning,
  Information
};

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon);

// When set, message boxes are written to stderr instead of being shown.
void SetMessageBoxesHeadless(bool headless);
bool MessageBoxesHeadless();

} // namespace platform
