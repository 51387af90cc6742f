// Text from outside (file names) made safe for JSON and cairo, both of which
// need valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace voxkiln::report {

// `text` with each byte that does not start a valid UTF-8 sequence (overlong
// forms, surrogates and code points above U+10FFFF included) replaced by
// U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace voxkiln::report
