// modal_runner: runs a windowed program to its end without anyone at the
// screen. Every message box the program shows is recorded (caption, text,
// buttons) and answered with OK; the program's exit status is recorded too.
//
//   modal_runner --report FILE [--no-stderr] [--timeout-ms N] PROGRAM [ARG...]
//       PROGRAM runs with this process's standard input, output and error
//       (--no-stderr: with no standard error handle at all) in the current
//       folder. FILE receives one line per box,
//         box <TAB> caption <TAB> text <TAB> id:label,id:label...
//       and then "exit <TAB> status", or "timeout" when PROGRAM was still
//       running after N ms (default 30000) and was ended.
//   modal_runner --report FILE --startup LIBRARY
//       loads LIBRARY and calls its DLLStartUp export; FILE receives
//       "startup <TAB> result", or "missing" when there is no such export.
//
// The report is UTF-8; backslash, tab, CR and LF are written in it as \\,
// \t, \r, \n. The command line is taken in UTF-16 and PROGRAM started with
// it so, so names outside the ANSI code page reach PROGRAM as they are.
// The exit status of modal_runner itself is 0 when the report was written,
// 2 for a usage error and 3 when PROGRAM or LIBRARY could not be started.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultTimeoutMs = 30000;
constexpr DWORD kPollMs = 20;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument quoted so that the system's parser gives it back as it is:
// backslashes are literal except before a quote, where they are doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// A window's text in UTF-8.
std::string WindowText(HWND window) {
  wchar_t text[4096];
  const int length = GetWindowTextW(window, text, 4096);
  return Utf8(std::wstring(text, length > 0 ? static_cast<size_t>(length) : 0));
}

std::string ClassOf(HWND window) {
  wchar_t name[256];
  const int length = GetClassNameW(window, name, 256);
  return Utf8(std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0));
}

// Window class names compare without regard to ASCII case.
bool SameClassName(const std::string& name, const char* lower_case) {
  if (name.size() != std::strlen(lower_case)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != lower_case[i]) return false;
  }
  return true;
}

struct BoxContents {
  std::string text;     // the visible static texts, joined by LF when several
  std::string buttons;  // id:label of each visible button
  HWND ok_button = nullptr;
};

BOOL CALLBACK CollectControl(HWND control, LPARAM context) {
  BoxContents& box = *reinterpret_cast<BoxContents*>(context);
  if (!IsWindowVisible(control)) return TRUE;
  const std::string kind = ClassOf(control);
  const std::string text = WindowText(control);
  if (SameClassName(kind, "button")) {
    const int id = GetDlgCtrlID(control);
    if (!box.buttons.empty()) box.buttons += ',';
    box.buttons += std::to_string(id) + ":" + text;
    if (id == IDOK) box.ok_button = control;
  } else if (SameClassName(kind, "static") && !text.empty()) {
    if (!box.text.empty()) box.text += '\n';
    box.text += text;
  }
  return TRUE;
}

struct BoxSearch {
  DWORD process_id;
  std::set<HWND>* answered;
  std::string* report;
};

// A visible dialog window of the program that is not yet answered: record
// it and press its OK button.
BOOL CALLBACK AnswerBox(HWND window, LPARAM context) {
  BoxSearch& search = *reinterpret_cast<BoxSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.process_id || !IsWindowVisible(window)) return TRUE;
  if (ClassOf(window) != "#32770" || search.answered->count(window) != 0) return TRUE;
  BoxContents box;
  EnumChildWindows(window, CollectControl, reinterpret_cast<LPARAM>(&box));
  *search.report += "box\t" + Escaped(WindowText(window)) + "\t" + Escaped(box.text) + "\t" +
                    Escaped(box.buttons) + "\n";
  search.answered->insert(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(box.ok_button));
  return TRUE;
}

HANDLE InheritableCopy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

bool WriteReport(const std::wstring& path, const std::string& report) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
  return std::fclose(file) == 0 && written;
}

int RunProgram(const std::vector<std::wstring>& command, bool no_stderr, DWORD timeout_ms,
               std::string& report) {
  std::wstring command_line;
  for (const std::wstring& argument : command) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
  startup.hStdOutput = InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
  startup.hStdError = no_stderr ? nullptr : InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "modal_runner: cannot start %s (error %lu)\n", Utf8(command[0]).c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 3;
  }
  CloseHandle(process.hThread);

  std::set<HWND> answered;
  BoxSearch search{process.dwProcessId, &answered, &report};
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  bool ended = false;
  while (!ended) {
    ended = WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0;
    if (!ended) EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&search));
    if (!ended && GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      report += "timeout\n";
      CloseHandle(process.hProcess);
      return 0;
    }
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  report += "exit\t" + std::to_string(status) + "\n";
  return 0;
}

int CallStartUp(const std::wstring& library_path, std::string& report) {
  const HMODULE library = LoadLibraryW(library_path.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "modal_runner: cannot load %s (error %lu)\n", Utf8(library_path).c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 3;
  }
  using StartUp = int32_t(__stdcall*)();
  const FARPROC address = GetProcAddress(library, "DLLStartUp");
  if (address == nullptr) {
    report += "missing\n";
  } else {
    const StartUp start_up = reinterpret_cast<StartUp>(reinterpret_cast<void*>(address));
    report += "startup\t" + std::to_string(start_up()) + "\n";
  }
  FreeLibrary(library);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** parts = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (parts == nullptr) return 2;
  const std::vector<std::wstring> argv(parts, parts + argc);
  LocalFree(parts);
  std::wstring report_path;
  std::wstring startup_library;
  bool no_stderr = false;
  DWORD timeout_ms = kDefaultTimeoutMs;
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring& option = argv[i];
    if (option == L"--report" && i + 1 < argc) {
      report_path = argv[++i];
    } else if (option == L"--startup" && i + 1 < argc) {
      startup_library = argv[++i];
    } else if (option == L"--no-stderr") {
      no_stderr = true;
    } else if (option == L"--timeout-ms" && i + 1 < argc) {
      timeout_ms = static_cast<DWORD>(std::wcstoul(argv[++i].c_str(), nullptr, 10));
    } else {
      break;
    }
  }
  if (report_path.empty() || (startup_library.empty() && i >= argc)) {
    std::fprintf(stderr, "usage: modal_runner --report FILE [--no-stderr] [--timeout-ms N] PROGRAM [ARG...]\n"
                         "       modal_runner --report FILE --startup LIBRARY\n");
    return 2;
  }
  std::string report;
  const int result = startup_library.empty()
                         ? RunProgram(std::vector<std::wstring>(argv.begin() + i, argv.end()), no_stderr, timeout_ms,
                                      report)
                         : CallStartUp(startup_library, report);
  if (result != 0) return result;
  return WriteReport(report_path, report) ? 0 : 3;
}
