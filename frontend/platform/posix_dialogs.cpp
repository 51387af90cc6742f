// POSIX back end of the message box and the form window: the program runs
// without a window, and what the box would show goes to standard error.
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace voxkilnwin::platform {

void ShowMessageBox(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  lines += '\n';
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

void WriteNote(const std::string& text) { ShowMessageBox(text); }

void ShowFormWindow(const FormWindow&) {}

void FormFrameSize(int& width, int& height) {
  width = 0;
  height = 0;
}

}  // namespace voxkilnwin::platform
