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
// In the report, backslash, tab, CR and LF are written as \\, \t, \r, \n.
// The exit status of modal_runner itself is 0 when the report was written,
// 2 for a usage error and 3 when PROGRAM or LIBRARY could not be started.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultTimeoutMs = 30000;
constexpr DWORD kPollMs = 20;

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

// One argument quoted so that the C runtime's parser gives it back as it is:
// backslashes are literal except before a quote, where they are doubled.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string WindowText(HWND window) {
  char text[4096];
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string ClassOf(HWND window) {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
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
  if (lstrcmpiA(kind.c_str(), "Button") == 0) {
    const int id = GetDlgCtrlID(control);
    if (!box.buttons.empty()) box.buttons += ',';
    box.buttons += std::to_string(id) + ":" + text;
    if (id == IDOK) box.ok_button = control;
  } else if (lstrcmpiA(kind.c_str(), "Static") == 0 && !text.empty()) {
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

bool WriteReport(const std::string& path, const std::string& report) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
  return std::fclose(file) == 0 && written;
}

int RunProgram(const std::vector<std::string>& command, bool no_stderr, DWORD timeout_ms,
               std::string& report) {
  std::string command_line;
  for (const std::string& argument : command) {
    if (!command_line.empty()) command_line += ' ';
    command_line += Quoted(argument);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE));
  startup.hStdOutput = InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
  startup.hStdError = no_stderr ? nullptr : InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION process{};
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');
  if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "modal_runner: cannot start %s (error %lu)\n", command[0].c_str(),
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

int CallStartUp(const std::string& library_path, std::string& report) {
  const HMODULE library = LoadLibraryA(library_path.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "modal_runner: cannot load %s (error %lu)\n", library_path.c_str(),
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

int main(int argc, char** argv) {
  std::string report_path;
  std::string startup_library;
  bool no_stderr = false;
  DWORD timeout_ms = kDefaultTimeoutMs;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--report" && i + 1 < argc) {
      report_path = argv[++i];
    } else if (option == "--startup" && i + 1 < argc) {
      startup_library = argv[++i];
    } else if (option == "--no-stderr") {
      no_stderr = true;
    } else if (option == "--timeout-ms" && i + 1 < argc) {
      timeout_ms = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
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
                         ? RunProgram(std::vector<std::string>(argv + i, argv + argc), no_stderr, timeout_ms, report)
                         : CallStartUp(startup_library, report);
  if (result != 0) return result;
  return WriteReport(report_path, report) ? 0 : 3;
}
