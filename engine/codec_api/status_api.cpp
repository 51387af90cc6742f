// The status names and the version.
#include "voxkiln_codec.h"

extern "C" {

// Maps status numbers to fixed English texts and reports the library's version. Both functions
// return string literals, which last as long as the library is loaded and must not be freed or
// changed. A new status needs its own case here, or it gets the fallback text.
const char* voxkiln_status_name(int status) {
  switch (status) {
    case VOXKILN_OK: return "success";
    case VOXKILN_MORE_OUTPUT: return "more output is waiting";
    case VOXKILN_ERROR_NULL_POINTER: return "a required pointer is null";
    case VOXKILN_ERROR_OPTIONS_SIZE: return "the options' size is not this library's";
    case VOXKILN_ERROR_BAD_RATE: return "a rate is out of range";
    case VOXKILN_ERROR_BAD_MODE: return "unknown encoder mode";
    case VOXKILN_ERROR_BAD_GAIN: return "the gain is out of range";
    case VOXKILN_ERROR_BAD_MODEL: return "unknown decoder model, or not one the mode encodes for";
    case VOXKILN_ERROR_BAD_EFFORT: return "the effort is out of range";
    case VOXKILN_ERROR_BAD_OPTION: return "a best-mode setting is out of range";
    case VOXKILN_ERROR_COUNT_OVERFLOW: return "a count is too large";
    case VOXKILN_ERROR_FINISHED: return "the stream is finished";
    case VOXKILN_ERROR_OUTPUT_TOO_SMALL: return "the output buffer is too small";
    case VOXKILN_ERROR_OUT_OF_MEMORY: return "out of memory";
    case VOXKILN_ERROR_BROKEN: return "an earlier call failed; the object can only be destroyed";
  }
  // Reached for numbers without a case, such as 2 or -14, so the result is never null.
  return "unknown status";
}

// The text is fixed when the library is built, so a program can compare it with the macro in the
// header it was compiled with.
const char* voxkiln_codec_version(void) { return VOXKILN_CODEC_VERSION; }

}  // extern "C"
