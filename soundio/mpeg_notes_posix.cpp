/*
 * Takes the place of mpg123_new, has the next definition in the link order make the decoder, and
 * quiets it before handing it back.
 */
#include <dlfcn.h>

#include "soundio/mpeg_notes.h"

// Binds ahead of libmpg123's definition, which it calls as the next one.
extern "C" mpg123_handle_struct* mpg123_new(const char* decoder, int* error) {
  using MakeDecoder = mpg123_handle_struct* (*)(const char*, int*);
  using SetParameter = int (*)(mpg123_handle_struct*, int, long, double);
  // Looked up once, on the first call; later calls reuse the pointers.
  static const auto make = reinterpret_cast<MakeDecoder>(dlsym(RTLD_NEXT, "mpg123_new"));
  static const auto set = reinterpret_cast<SetParameter>(dlsym(RTLD_NEXT, "mpg123_param2"));
  if (make == nullptr) {
    if (error != nullptr) *error = voxkiln::soundio::mpg123::kError;
    return nullptr;
  }
  mpg123_handle_struct* handle = make(decoder, error);
  // Without mpg123_param2 the decoder is still returned, with its flags untouched.
  if (handle != nullptr && set != nullptr && !voxkiln::soundio::decoder_diagnostics_shown()) {
    set(handle, voxkiln::soundio::mpg123::kAddFlags, voxkiln::soundio::mpg123::kQuiet, 0.0);
  }
  return handle;
}
