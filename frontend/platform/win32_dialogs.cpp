// Windows back end of the message box and the main form's window.
//
// forms.h comes before <windows.h>: it declares constants under the names
// that <windows.h> defines as macros (SHIFTJIS_CHARSET).
#include "forms.h"
#include "platform.h"

#include <windows.h>

#include <string>

#include "win32_system.h"

namespace voxkilnwin::platform {
namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFormExStyle = 0;
constexpr wchar_t kFormClassName[] = L"TForm";
constexpr const char* kFallbackTitle = "voxkilnwin";

// Text in UTF-8 (as the form keeps it) for the wide-character window calls.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The application's title, as a message box is captioned with it: the
// program's file name without folder and extension ("voxkilnwin").
std::string ProgramTitle() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kFallbackTitle;
  std::string title(path, length);
  const size_t separator = title.find_last_of("\\/:");
  if (separator != std::string::npos) title.erase(0, separator + 1);
  const size_t dot = title.find_last_of('.');
  if (dot != std::string::npos && dot > 0) title.erase(dot);
  return title.empty() ? kFallbackTitle : title;
}

void WriteAll(HANDLE handle, const std::string& bytes) {
  const char* next = bytes.data();
  int64_t left = static_cast<int64_t>(bytes.size());
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(left > kMaxTransferBytes ? kMaxTransferBytes : left);
    if (!WriteFile(handle, next, chunk, &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

// Copies text, ended by CR LF, to the process's standard error: the handle it
// was given (a redirection, a pipe of the script that started it), else the
// console of the process that started it. A windowed program is given no
// console handles of its own, so without this a message would show in the
// box alone even when the program was started from a command prompt.
void CopyToStandardError(const std::string& text) {
  const std::string line = text + "\r\n";
  const HANDLE given = GetStdHandle(STD_ERROR_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE) {
    WriteAll(given, line);
    return;
  }
  // ERROR_ACCESS_DENIED: the process already has a console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  WriteAll(console, line);
  CloseHandle(console);
}

// The brush a colour paints with: a system colour's shared brush (not to be
// deleted), or a new solid brush, which *owned is set for.
HBRUSH BrushFor(TColor color, bool* owned) {
  constexpr TColor kSystemColorFlag = 0xFF000000;
  if ((color & kSystemColorFlag) == kSystemColorFlag) {
    *owned = false;
    return GetSysColorBrush(static_cast<int>(color & 0xFF));
  }
  *owned = true;
  return CreateSolidBrush(color & 0x00FFFFFF);
}

}  // namespace

void ShowMessageBox(const std::string& text) {
  CopyToStandardError(text);
  MessageBoxA(nullptr, text.c_str(), ProgramTitle().c_str(), MB_OK);
}

void FormFrameSize(int& width, int& height) {
  RECT frame{0, 0, 0, 0};
  if (!AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle)) {
    width = 0;
    height = 0;
    return;
  }
  width = frame.right - frame.left;
  height = frame.bottom - frame.top;
}

// The form has no controls, so nothing is ever drawn with its font: the font
// stays a property of the form object and is not made a system font here.
void ShowFormWindow(const TForm& form) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  bool brush_owned = false;
  const HBRUSH background = BrushFor(form.Color, &brush_owned);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = background;
  window_class.lpszClassName = kFormClassName;
  const bool registered = RegisterClassExW(&window_class) != 0;

  const std::wstring caption = Wide(form.Caption);
  const HWND window =
      registered ? CreateWindowExW(kFormExStyle, kFormClassName, caption.c_str(), kFormStyle, form.Left,
                                   form.Top, form.Width, form.Height, nullptr, nullptr, instance, nullptr)
                 : nullptr;
  if (window != nullptr) {
    // Shown without taking the focus from whatever the user is typing in: the
    // window is off the screen and gone a moment later.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Termination is already requested: the loop handles what is queued up to
    // the quit message and ends.
    PostQuitMessage(0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    DestroyWindow(window);
  }
  if (registered) UnregisterClassW(kFormClassName, instance);
  if (brush_owned && background != nullptr) DeleteObject(background);
}

}  // namespace voxkilnwin::platform
