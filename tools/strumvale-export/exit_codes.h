#pragma once
// The exit codes every subcommand of strumvale-export ends with (the --help
// text lists them).

namespace export_tool {

inline constexpr int kExitOk = 0;
// OUTPUT (or a texture) cannot be written; matprops: a warning, nothing
// changed.
inline constexpr int kExitCannotWrite = 1;
// INPUT cannot be read, or bad usage.
inline constexpr int kExitCannotRead = 2;
inline constexpr int kExitNothingToExport = 3;
// INPUT holds what the game cannot load, or reading it crashed the
// importer; nothing is written.
inline constexpr int kExitRefused = 4;

} // namespace export_tool
