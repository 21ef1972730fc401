/*
 * Stands in for the exporters' host UI in tests: message boxes, progress texts and debug prints
 * are appended to public vectors for the test to inspect afterwards. Dialogs are not shown;
 * RunDialog returns a preset answer, after an optional test hook has edited the controls.
 */
#pragma once
// A host UI that records what the plug-ins show, and answers dialogs with a
// scripted button.

#include "exporters/common/host.h"

#include <string>
#include <utility>
#include <vector>

namespace test {

class RecordingUI : public exporters::HostUI {
public:
  struct Box {
    std::string text;
    std::string caption;
  };

  void MessageBox(const std::string& text, const std::string& caption) override { boxes.push_back({text, caption}); }
  void ProgressCreate(const std::string& caption, const std::string& text) override {
    progressOpen = true;
    progressCaption = caption;
    // The opening text goes into the same list as later ProgressText calls, so `progress` holds
    // every text in call order.
    progress.push_back(text);
  }
  void ProgressText(const std::string& text) override { progress.push_back(text); }
  void ProgressDestroy() override { progressOpen = false; }
  void DebugPrint(const std::string& text) override { debug.push_back(text); }
  int RunDialog(const std::string& caption, exporters::DialogControls& controls,
                const std::function<void(int, exporters::DialogControls&)>& onToggle) override {
    dialogCaption = caption;
    // With the hook, a test can change controls or call onToggle before the answer is returned;
    // the answer is `dialogAnswer` either way.
    if (editDialog) editDialog(controls, onToggle);
    return dialogAnswer;
  }

  std::vector<Box> boxes;
  std::vector<std::string> progress;
  std::vector<std::string> debug;
  bool progressOpen = false;
  std::string progressCaption;
  std::string dialogCaption;
  int dialogAnswer = 1008; // "Export Now"
  std::function<void(exporters::DialogControls&, const std::function<void(int, exporters::DialogControls&)>&)>
      editDialog;
};

} // namespace test
