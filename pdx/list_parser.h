// Reads a PDX list (".pdl"): the text that says which sample file each note
// of a bank plays.
//
// One definition per line, "N=FILE" or "N FILE" (spaces around '=' allowed).
// A '*' or '#' at the start of a line or after whitespace starts a comment
// that runs to the end of the line, except for the mode lines:
//   #ex-pdx 0, #d   direct mode (the default): notes 0..8255 run straight
//                   through the banks, 96 to a bank
//   #ex-pdx 1, #b   bank mode: "@B" selects bank B (0..85, bank 0 until
//                   one is selected) and notes are 0..95 within it
// FILE is a word, or any text in double quotes (for names with spaces,
// '*' or '#'). Further words before a comment are the definition's options,
// passed on to the caller as they are. A FILE without an extension is looked
// up as FILE.pcm, FILE.PCM, then FILE itself. '\' separates folders as '/'
// does, and relative names are taken from the list's folder. Note and bank
// numbers may have leading zeros. A line holding a NUL byte is refused.
//
// Lists come from X68000 disks, whose file system ignores case: a name found
// nowhere as written is looked for whatever its case (and whatever its
// folders' case), and found when exactly one file matches it (two are a
// problem naming both). A drive ("A:\PCM\BD.PCM") is dropped with a note,
// and the rest taken from the list's folder.
//
// The text is UTF-8 (or any encoding whose characters of several bytes hold
// no ASCII byte): a Shift-JIS list, whose second bytes may be '\', must be
// converted first.
//
// The parser touches no file system: whether a file exists is asked through
// a callback, so that lists can be read from memory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace voxkiln::pdx {

struct ListDefinition {
  int line = 0;   // 1-based
  int index = 0;  // 96 * bank + note
  std::string written;  // the sample file as the line names it
  std::string path;     // the file found for it
  std::vector<std::string> options;
};

struct ListProblem {
  int line = 0;
  std::string text;  // what is wrong with the line
};

struct ParsedList {
  std::vector<ListDefinition> definitions;  // in the order of their lines
  std::vector<ListProblem> problems;        // in the order of their lines
  // What was done to a line that still defines its note (a drive dropped),
  // in the order of their lines.
  std::vector<ListProblem> notes;
};

// Whether a file (not a folder) exists at `path`.
using FileExists = std::function<bool(const std::string& path)>;

// A name in a folder: as it is on disk, and as UTF-8 text to compare with a
// list's names (a Shift-JIS name converted; the same bytes otherwise).
struct FolderName {
  std::string name;
  std::string text;
};

// The names in `folder` ("" for the current folder; files and folders), none
// when it cannot be read.
using FolderNames = std::function<std::vector<FolderName>(const std::string& folder)>;

// Parses the list `text`, whose relative names are taken from `folder` (""
// for the current folder). A line with a problem defines nothing; a note
// defined again keeps its first definition. Without `names`, only names
// that exist as written are found.
ParsedList parse_list(std::string_view text, const std::string& folder, const FileExists& exists,
                      const FolderNames& names = {});

// "LIST:LINE: text", the way messages name a problem.
std::string describe(const std::string& list_name, const ListProblem& problem);

}  // namespace voxkiln::pdx
