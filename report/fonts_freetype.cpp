/*
 * Loads the two typefaces from font files in the running program's folder and hands them to cairo
 * through FreeType. The first selection of either face loads both, under a once flag; later
 * selections only pick one of the two cairo faces held in static storage.
 */
#include "fonts.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "analysis.h"

namespace voxkiln::report {
namespace {

// The folder of the running program, with its trailing separator.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer's size means the path was cut short, so the buffer doubles and
    // the call is repeated: 260 characters, then 520. Zero is failure and gives an empty folder,
    // which leaves the font names relative to the current directory.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// UTF-8 form of a path, used for the error messages; the file itself is opened by its wide name.
// The first conversion call only measures, the second fills the string.
std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// One typeface read whole from its file: FreeType reads the bytes in place
// for as long as the face lives, which is the life of the process.
struct LoadedFace {
  // Must not grow or move once face is open, since FreeType keeps a pointer into it.
  std::vector<unsigned char> bytes;
  FT_Face face = nullptr;
  cairo_font_face_t* cairo_face = nullptr;
};

struct Fonts {
  FT_Library library = nullptr;
  LoadedFace regular, bold;
};

void load(FT_Library library, const std::wstring& path, LoadedFace& loaded) {
  const std::string shown = narrow(path);
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) throw ReportError("cannot open the font " + shown);
  unsigned char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    loaded.bytes.insert(loaded.bytes.end(), buffer, buffer + got);
  }
  // fread returns 0 both at the end of the file and on an error, so the stream is asked which it
  // was before it is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw ReportError("cannot read the font " + shown);
  if (FT_New_Memory_Face(library, loaded.bytes.data(), static_cast<FT_Long>(loaded.bytes.size()), 0,
                         &loaded.face) != 0) {
    throw ReportError("not a font FreeType can read: " + shown);
  }
  loaded.cairo_face = cairo_ft_font_face_create_for_ft_face(loaded.face, 0);
  if (cairo_font_face_status(loaded.cairo_face) != CAIRO_STATUS_SUCCESS) {
    throw ReportError("cairo cannot use the font " + shown);
  }
}

const Fonts& fonts() {
  static Fonts fonts;
  static std::once_flag loaded;
  // An exception leaves the flag unset, so the next call runs this again; the null test on the
  // library then avoids starting FreeType a second time.
  std::call_once(loaded, [] {
    if (!fonts.library && FT_Init_FreeType(&fonts.library) != 0) {
      throw ReportError("FreeType cannot start");
    }
    const std::wstring folder = program_folder();
    if (!fonts.regular.cairo_face) load(fonts.library, folder + L"DejaVuSans.ttf", fonts.regular);
    if (!fonts.bold.cairo_face) load(fonts.library, folder + L"DejaVuSans-Bold.ttf", fonts.bold);
  });
  return fonts;
}

}  // namespace

void select_dejavu_sans(cairo_t* cr, bool bold) {
  const Fonts& loaded = fonts();
  cairo_set_font_face(cr, bold ? loaded.bold.cairo_face : loaded.regular.cairo_face);
}

// The faces live as long as the process, which the system reclaims at exit.
void release_font_caches_at_exit() {}

}  // namespace voxkiln::report
