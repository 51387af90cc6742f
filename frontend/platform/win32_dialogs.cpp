// Windows back end of the message box and the main form's window.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32_system.h"

namespace voxkilnwin::platform {
namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFormExStyle = 0;
constexpr wchar_t kFormClassName[] = L"TForm";
constexpr const char* kFallbackTitle = "voxkilnwin";

// The application's title, as a message box is captioned with it: the
// program's file name without folder and extension ("voxkilnwin").
std::string ProgramTitle() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kFallbackTitle;
  std::string title = Utf8(path, length);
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

// Writes text to a console in its own characters, or, to anything else (a
// file, a pipe), as UTF-8 bytes.
void WriteText(HANDLE handle, const std::string& text) {
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return WriteAll(handle, text);
  const std::wstring wide = Wide(text);
  DWORD written = 0;
  WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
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
    WriteText(given, line);
    return;
  }
  // ERROR_ACCESS_DENIED: the process already has a console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  WriteText(console, line);
  CloseHandle(console);
}

// The brush a colour paints with: a system colour's shared brush (not to be
// deleted), or a new solid brush, which *owned is set for.
HBRUSH BrushFor(uint32_t color, bool* owned) {
  constexpr uint32_t kSystemColorFlag = 0xFF000000;
  if ((color & kSystemColorFlag) == kSystemColorFlag) {
    *owned = false;
    return GetSysColorBrush(static_cast<int>(color & 0xFF));
  }
  *owned = true;
  return CreateSolidBrush(color & 0x00FFFFFF);
}

}  // namespace

void WriteNote(const std::string& text) { CopyToStandardError(text); }

void ShowMessageBox(const std::string& text) {
  CopyToStandardError(text);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(ProgramTitle()).c_str(), MB_OK);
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
void ShowFormWindow(const FormWindow& form) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  bool brush_owned = false;
  const HBRUSH background = BrushFor(form.color, &brush_owned);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = background;
  window_class.lpszClassName = kFormClassName;
  const bool registered = RegisterClassExW(&window_class) != 0;

  const std::wstring caption = Wide(form.caption);
  const HWND window =
      registered ? CreateWindowExW(kFormExStyle, kFormClassName, caption.c_str(), kFormStyle, form.left,
                                   form.top, form.width, form.height, nullptr, nullptr, instance, nullptr)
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
