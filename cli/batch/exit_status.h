// The program's exit statuses, as its --help documents them.
#pragma once

namespace voxkiln::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputFailed = 1;  // some input could not be converted
inline constexpr int kExitUsage = 2;        // the command line is wrong
// Ended by a signal (Ctrl-C): 128 + its number, as a shell reports it.
inline constexpr int kExitSignalBase = 128;

}  // namespace voxkiln::cli
