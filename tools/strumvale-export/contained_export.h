#pragma once
// Runs an export (reading INPUT and writing OUTPUT) in a child process: a
// crash inside the importer, on a file that breaks it, then ends the child
// only, and the tool reports it as a refusal of INPUT. The export's own
// output and exit code pass through unchanged.

#include <functional>
#include <string>

namespace export_tool {

// How far an export got, marked by the export as it goes: a crash before
// kStageImported is the importer's.
inline constexpr int kStageReading = 0;
inline constexpr int kStageImported = 1;

// Marks the stage of the running export (see platform::MarkChildStage).
void MarkStage(int stage);

// Runs `exportBody` (which returns the tool's exit code) in a child process
// and returns its exit code. When the child crashes, the temporary files it
// left beside OUTPUT are removed and the crash is reported as a refusal
// (kExitRefused). Without a child process the body runs here.
int RunContainedExport(const std::string& input, const std::string& output, const std::function<int()>& exportBody);

} // namespace export_tool
