/*
 * Converts the whole text with a single iconv call into a buffer sized for the worst case, then
 * cuts the buffer to what was written.
 */
#include "cli/pdx/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace voxkiln::cli {

ShiftJisResult convert_shift_jis(const std::string& bytes, std::string& utf8, size_t& at) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return ShiftJisResult::kNoConverter;
  // Closes the converter on every return below.
  const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);
  // A Shift-JIS character of one or two bytes is at most three in UTF-8.
  utf8.assign(3 * bytes.size() + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* put = utf8.data();
  size_t out_left = utf8.size();
  if (iconv(converter, &in, &in_left, &put, &out_left) == static_cast<size_t>(-1)) {
    at = static_cast<size_t>(in - bytes.data());
    // iconv stops with `in` at the start of the sequence it could not convert; EINVAL means that
    // the input ended inside a character.
    return errno == EINVAL ? ShiftJisResult::kCutShort : ShiftJisResult::kBadByte;
  }
  utf8.resize(utf8.size() - out_left);
  return ShiftJisResult::kConverted;
}

}  // namespace voxkiln::cli
