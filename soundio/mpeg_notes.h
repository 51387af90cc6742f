// libsndfile makes each MPEG decoder with libmpg123's mpg123_new and sets
// none of its printing flags, so the decoder writes notes about damaged
// frames straight to standard error. Every program that reads sound files
// links a mpg123_new of its own that libsndfile's call reaches
// (mpeg_notes_posix.cpp through the dynamic linker, mpeg_notes_windows.cpp
// through the static linker's wrapping): it makes the decoder with
// libmpg123's own function and, unless diagnostics are shown, adds
// MPG123_QUIET to its flags.
#pragma once

namespace voxkiln::soundio {

// Whether show_decoder_diagnostics turned the decoder's notes on.
bool decoder_diagnostics_shown();

}  // namespace voxkiln::soundio

// The few names and values of libmpg123's stable interface (mpg123.h, API
// version 47) the replacement uses, declared here so that neither its header
// nor the library is needed to build.
extern "C" {
struct mpg123_handle_struct;
}

namespace voxkiln::soundio::mpg123 {
inline constexpr int kError = -1;     // MPG123_ERR
inline constexpr int kAddFlags = 2;   // MPG123_ADD_FLAGS
inline constexpr long kQuiet = 0x20;  // MPG123_QUIET
}  // namespace voxkiln::soundio::mpg123
