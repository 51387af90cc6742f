// The operating-system services the front end needs: the command line, a
// message box, files, loading a library at run time, and the main form's
// window. Each platform supplies them in a back end of its own (posix_*.cpp,
// win32_*.cpp); everything above this header is the same on every platform.
//
// Text is UTF-8 on Windows: the command line is taken in UTF-16 and every
// name goes back to the system through its wide-character calls, so names
// outside the ANSI code page work. On POSIX names are the system's bytes.
#ifndef VOXKILNWIN_PLATFORM_PLATFORM_H
#define VOXKILNWIN_PLATFORM_PLATFORM_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The calling convention of functions exported by a library that the program
// loads: the platform's standard one (__stdcall on Windows, the C convention
// elsewhere).
#if defined(_WIN32)
#define VOXKILNWIN_STDCALL __stdcall
#else
#define VOXKILNWIN_STDCALL
#endif

namespace voxkilnwin::platform {

// A failed operating-system call. what() is the system's own reason, such as
// "No such file or directory"; the caller names the file it concerns.
class EPlatformError : public std::runtime_error {
 public:
  explicit EPlatformError(const std::string& reason) : std::runtime_error(reason) {}
};

// The program's name and its arguments. POSIX: argv as given. Windows: the
// process's UTF-16 command line split by the system's rules (which the C
// runtime's splitting follows), each part in UTF-8; argc and argv, which the
// C runtime made in the ANSI code page, are not used.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Shows text to the user and returns once it has been seen. Lines are joined
// by CR LF. POSIX: written to standard error, each line ended by LF. Windows:
// a modal message box with one OK button, titled with the program's name;
// the text, ended by CR LF, also goes to standard error when the process has
// one (redirected, or a pipe: in UTF-8), else to the console the program was
// started from, if any.
void ShowMessageBox(const std::string& text);

// A note that is no failure: one line on standard error alone, never in a
// message box, so that the run goes on unattended. Windows: as
// ShowMessageBox copies its text.
void WriteNote(const std::string& text);

// Whether a file of that name exists (anything but a directory).
bool FileExists(const std::string& path);

// Whether path names an existing folder (through a link, its target's kind).
bool IsFolder(const std::string& path);

// Whether both names reach one and the same existing file (the same name
// written two ways, a hard link, a symbolic link). False when either cannot
// be looked at.
bool SameFile(const std::string& first, const std::string& second);

// A file opened for reading, shared with any other opener. Closed when the
// object goes, or by Close.
class TFileStream {
 public:
  TFileStream() = default;
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Opens path for reading. False when it cannot be opened; ErrorText() then
  // says why. Opening never waits (a pipe without a writer opens at once).
  bool Open(const std::string& path);
  const std::string& ErrorText() const { return error_text_; }
  void Close();

  // Size in bytes; 0 for anything that is not a regular file (pipes, devices),
  // whose content is never read.
  int64_t Size() const { return size_; }

  // Reads up to count bytes from offset into buffer and returns how many were
  // read: fewer than count only at the end of the file, 0 for count <= 0 or an
  // offset at or past the end. Throws EPlatformError on a read error.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);

 private:
  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE; -1 for none
  int64_t size_ = 0;
  std::string error_text_;
};

// Makes path a file that holds exactly the count bytes at bytes, creating it
// or replacing an existing one (through a symbolic link, its target). The
// bytes go to a temporary file in the same folder, which is renamed into place
// once it is complete, so a reader sees the old file or the new one and never
// a part. An existing file keeps its permission bits; a new one gets the
// process's default. Throws EPlatformError when any step fails; the temporary
// is then removed and path left as it was. POSIX: a path that names a device
// or a named pipe (/dev/null, /dev/full) is written into, never replaced; a
// pipe without a reader, or a device that refuses the bytes ("No space left
// on device"), throws. Windows: likewise for a device (NUL, COM1) or a pipe.
// A path that names a folder throws with the reason kIsAFolderReason on
// every platform, nothing written.
void WriteFileReplacing(const std::string& path, const void* bytes, int64_t count);

// The reason given for a folder where a file is wanted, in POSIX's words
// (the text of EISDIR), on Windows too.
constexpr const char* kIsAFolderReason = "Is a directory";

// Handle of a library loaded at run time; nullptr for none.
using LibraryHandle = void*;

// Loads a library known by its Windows file name ("voxkiln.dll") by full
// path, never through the system's search of its folders (which would reach
// the working folder and the system's own libraries). POSIX: the name
// becomes "libvoxkiln.so", looked for beside the program, then in the
// installed tree's library folder beside bin/. Windows: the name beside the
// program. Returns nullptr on failure and puts the reason in reason.
LibraryHandle OpenLibrary(const std::string& name, std::string& reason);

// Address of the export called name in library, or nullptr (with the loader's
// reason in reason) when it has none.
void* FindExport(LibraryHandle library, const char* name, std::string& reason);

// Releases a library from OpenLibrary; nullptr is ignored.
void CloseLibrary(LibraryHandle library);

// What the main form's window is made from.
struct FormWindow {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption;  // UTF-8
  // 0x00BBGGRR, or a system colour: high byte 0xFF, low byte its index.
  uint32_t color = 0;
};

// Shows the main form's window, at the form's position and size, with its
// caption and colour, and runs the message loop. The program's work is done
// by the main form's creation event, which always requests termination, so
// the loop ends at once and the window goes with it. POSIX: there is no
// window and nothing to run.
void ShowFormWindow(const FormWindow& form);

// The width and height a form's window frame and caption bar add to its
// inside (the client area). POSIX: 0 and 0, there being no window.
void FormFrameSize(int& width, int& height);

}  // namespace voxkilnwin::platform

#endif  // VOXKILNWIN_PLATFORM_PLATFORM_H
