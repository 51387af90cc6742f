#include "soundio/mpeg_notes.h"

// libmpg123 is linked statically: the program is linked with
// --wrap=mpg123_new, which sends libsndfile's call here and names
// libmpg123's own function __real_mpg123_new.
extern "C" {
mpg123_handle_struct* __real_mpg123_new(const char* decoder, int* error);
int mpg123_param2(mpg123_handle_struct* handle, int key, long value, double fvalue);

mpg123_handle_struct* __wrap_mpg123_new(const char* decoder, int* error) {
  mpg123_handle_struct* handle = __real_mpg123_new(decoder, error);
  if (handle != nullptr && !voxkiln::soundio::decoder_diagnostics_shown()) {
    mpg123_param2(handle, voxkiln::soundio::mpg123::kAddFlags, voxkiln::soundio::mpg123::kQuiet, 0.0);
  }
  return handle;
}
}
