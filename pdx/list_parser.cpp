#include "pdx/list_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

bool starts_comment(char c) { return c == '*' || c == '#'; }

// Case-insensitive equality of ASCII words.
bool same_word(std::string_view a, std::string_view b) {
  // The casts to unsigned char are needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A cursor over one line.
struct Cursor {
  std::string_view text;
  size_t at = 0;

  bool done() const { return at >= text.size(); }
  // Does not check for the end, so callers test done() first.
  char peek() const { return text[at]; }
  void skip_spaces() {
    while (!done() && is_space(peek())) ++at;
  }
  // Whether only whitespace and perhaps a comment are left.
  bool at_end_of_definition() {
    // Moves the cursor even when the answer is false, so the next word() starts on a character
    // that is not a space. The loop that collects options relies on this to advance.
    skip_spaces();
    return done() || starts_comment(peek());
  }
  // Stops at whitespace only, so a '*' or '#' inside a word belongs to it: "a#b" is one word,
  // while "a #b" is a word and a comment.
  std::string_view word() {
    const size_t start = at;
    while (!done() && !is_space(peek())) ++at;
    return text.substr(start, at - start);
  }
};

// A number as written: digits with an optional sign. Values too large for
// any note are held as such (and refused as out of range), never wrapped.
std::optional<long long> number(Cursor& cursor) {
  const size_t start = cursor.at;
  if (!cursor.done() && (cursor.peek() == '-' || cursor.peek() == '+')) ++cursor.at;
  const size_t first_digit = cursor.at;
  // Leading zeros say nothing about the value: "0005" is 5.
  while (!cursor.done() && cursor.peek() == '0') ++cursor.at;
  const size_t digits = cursor.at;
  while (!cursor.done() && std::isdigit(static_cast<unsigned char>(cursor.peek()))) ++cursor.at;
  if (cursor.at == first_digit) {
    cursor.at = start;
    return std::nullopt;
  }
  constexpr long long kTooLarge = 1'000'000'000;
  if (cursor.at - digits > 9) return cursor.text[start] == '-' ? -kTooLarge : kTooLarge;
  long long value = 0;
  std::from_chars(cursor.text.data() + digits, cursor.text.data() + cursor.at, value);
  return cursor.text[start] == '-' ? -value : value;
}

// A name as a message shows it: whole up to 120 bytes, else its first and
// last 56 (cut between UTF-8 characters) around the count of bytes left out,
// so that a name of a megabyte makes a message of a line.
std::string shortened(std::string_view name) {
  constexpr size_t kWhole = 120;
  constexpr size_t kEnds = 56;
  if (name.size() <= kWhole) return std::string(name);
  auto continuation = [&](size_t at) { return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80; };
  size_t head = kEnds;
  while (head > 0 && continuation(head)) --head;
  size_t tail = name.size() - kEnds;
  while (tail < name.size() && continuation(tail)) ++tail;
  return std::string(name.substr(0, head)) + "[... " + std::to_string(tail - head) + " bytes ...]" +
         std::string(name.substr(tail));
}

std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result.append(shortened(text)).push_back('\'');
  return result;
}

// The sample file's name: a word, or the text between double quotes.
// Nothing on a problem, which is then set.
std::optional<std::string> file_name(Cursor& cursor, std::string& problem) {
  // The caller must have made sure that a character is left. An unquoted name is then never empty,
  // and an empty quoted one is refused below, so find_file can look at the first character freely.
  if (cursor.peek() != '"') return std::string(cursor.word());
  const size_t close = cursor.text.find('"', cursor.at + 1);
  if (close == std::string_view::npos) {
    problem = "the quoted file name is not closed";
    return std::nullopt;
  }
  std::string name(cursor.text.substr(cursor.at + 1, close - cursor.at - 1));
  cursor.at = close + 1;
  // Requires a space or the end after the closing quote, so "a.pcm"x is refused instead of being
  // read as a name and an option x.
  if (!cursor.done() && !is_space(cursor.peek())) {
    problem = "text right after the quoted file name";
    return std::nullopt;
  }
  if (name.empty()) {
    problem = "the quoted file name is empty";
    return std::nullopt;
  }
  return name;
}

class ListParser {
 public:
  ListParser(const std::string& folder, const FileExists& exists, const FolderNames& names)
      : folder_(folder), exists_(exists), names_(names) {
    first_line_.assign(kMaxNotes, 0);
  }

  void line(int number, std::string_view text) {
    line_ = number;
    // No file name can hold a NUL byte, and one would cut the name short
    // both where the file is looked up and where it is shown.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
      problem("a NUL byte at column " + std::to_string(nul + 1) + " (a list is text; no name can hold one)");
      return;
    }
    Cursor cursor{text};
    cursor.skip_spaces();
    if (cursor.done()) return;
    if (cursor.peek() == '#') return mode_line(cursor);
    if (cursor.peek() == '*') return;
    if (cursor.peek() == '@') return bank_line(cursor);
    definition(cursor);
  }

  // Moves the result out, so it is called once, after the last line.
  ParsedList take() { return std::move(list_); }

 private:
  void problem(std::string text) { list_.problems.push_back({line_, std::move(text)}); }

  // "#ex-pdx 0|1", "#b", "#d"; any other line starting with '#' is a comment.
  void mode_line(Cursor& cursor) {
    const std::string_view word = cursor.word();
    // The whole word must match, so "#bank" stays a comment. What follows #b or #d on the line is
    // ignored.
    if (same_word(word, "#b") || same_word(word, "#d")) {
      set_bank_mode(same_word(word, "#b"));
      return;
    }
    if (!same_word(word, "#ex-pdx")) return;
    cursor.skip_spaces();
    const std::string_view value = cursor.word();
    if (value == "0" || value == "1") {
      set_bank_mode(value == "1");
    } else if (value.empty() || starts_comment(value.front())) {
      problem("#ex-pdx needs 0 (direct mode) or 1 (bank mode)");
    } else {
      problem("#ex-pdx takes 0 (direct mode) or 1 (bank mode), not " + quoted(value));
    }
  }

  void set_bank_mode(bool on) {
    bank_mode_ = on;
    // Any mode line returns to bank 0, even one that repeats the current mode: after #b, @3 and #b
    // again, definitions go to bank 0.
    bank_ = 0;
  }

  void bank_line(Cursor& cursor) {
    const size_t start = cursor.at;
    ++cursor.at;
    cursor.skip_spaces();
    const size_t bank_start = cursor.at;
    const std::optional<long long> bank = number(cursor);
    const std::string bank_text(cursor.text.substr(bank_start, cursor.at - bank_start));
    // number stops at the first character that is not a digit, so "@3x" fails here, while "@ 3"
    // and "@3 * drums" pass.
    if (!bank || !cursor.at_end_of_definition()) {
      problem("not a bank line: " + quoted(cursor.text.substr(start)) + " (a bank is selected by @0..@" +
              std::to_string(kMaxBanks - 1) + ")");
      return;
    }
    if (!bank_mode_) {
      problem("@" + bank_text + " selects a bank, which needs bank mode (#ex-pdx 1 or #b first)");
      return;
    }
    if (*bank < 0 || *bank >= kMaxBanks) {
      problem("bank " + bank_text + " is out of range (0.." + std::to_string(kMaxBanks - 1) + ")");
      return;
    }
    // Reached only when every check passed. After a refused bank line the earlier bank stays
    // selected, and definitions that follow go there.
    bank_ = static_cast<int>(*bank);
  }

  void definition(Cursor& cursor) {
    const size_t start = cursor.at;
    const std::optional<long long> note = number(cursor);
    // Keeps "12abc" from being read as note 12 with file abc. A bare "12" passes and gets the more
    // exact message about the absent file below.
    const bool separated = cursor.done() || is_space(cursor.peek()) || cursor.peek() == '=';
    if (!note || !separated) {
      problem("not a definition: " + quoted(cursor.text.substr(start)) + " (a definition is N=FILE or N FILE)");
      return;
    }
    const std::string note_text = note_name(cursor.text.substr(start, cursor.at - start));
    cursor.skip_spaces();
    if (!cursor.done() && cursor.peek() == '=') {
      ++cursor.at;
      cursor.skip_spaces();
    }
    // A comment sign counts only after whitespace: "5 #x" names no file, but "5=#x.pcm" names the
    // file #x.pcm. Looking one character back is valid since at least one digit was read.
    if (cursor.done() || (starts_comment(cursor.peek()) && is_space(cursor.text[cursor.at - 1]))) {
      problem(note_text + " names no sample file");
      return;
    }
    const int limit = bank_mode_ ? kNotesPerBank : kMaxNotes;
    if (*note < 0 || *note >= limit) {
      problem(note_text + " is out of range (0.." + std::to_string(limit - 1) +
              (bank_mode_ ? " in bank mode)" : " in direct mode)"));
      return;
    }
    ListDefinition result;
    result.line = line_;
    // Note 5 of bank 2 becomes 96 * 2 + 5 = 197. The range check above makes the casts lossless
    // and the index valid for first_line_.
    result.index = bank_mode_ ? note_index(bank_, static_cast<int>(*note)) : static_cast<int>(*note);
    std::string file_problem;
    std::optional<std::string> name = file_name(cursor, file_problem);
    if (!name) {
      problem(note_text + ": " + file_problem);
      return;
    }
    result.written = std::move(*name);
    while (!cursor.at_end_of_definition()) result.options.emplace_back(cursor.word());

    // Keyed by the final index, so definitions made in different modes also clash: note 5 of bank
    // 1 and note 101 in direct mode are the same entry. The first one is kept.
    int& first = first_line_[static_cast<size_t>(result.index)];
    if (first != 0) {
      problem(note_text + " is defined twice: first on line " + std::to_string(first) + ", again on line " +
              std::to_string(line_));
      return;
    }
    // The note counts as defined even when its file is missing, so that a
    // second definition is reported at once, not after the file is found.
    first = line_;
    if (!find_file(result)) return;
    list_.definitions.push_back(std::move(result));
  }

  // The note as the line writes it, with its bank in bank mode.
  std::string note_name(std::string_view written) const {
    return (bank_mode_ ? "bank " + std::to_string(bank_) + " note " : "note ") + std::string(written);
  }

  void note(std::string text) { list_.notes.push_back({line_, std::move(text)}); }

  static std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
  }

  // The paths under `base` whose every component matches `relative`'s,
  // exactly or else whatever its case: one; none; or, at the first
  // component that two or more match, those.
  std::vector<std::string> case_matches(const std::string& base, std::string_view relative) const {
    std::string at = base;
    for (size_t start = 0; start <= relative.size();) {
      const size_t end = std::min(relative.find('/', start), relative.size());
      const std::string_view component = relative.substr(start, end - start);
      start = end + 1;
      if (component.empty()) continue;
      if (component == "." || component == "..") {
        at = join(at, component);
        continue;
      }
      const std::vector<FolderName> entries = names_(at.empty() ? "" : at);
      const auto exact = std::find_if(entries.begin(), entries.end(), [&](const FolderName& entry) {
        return entry.name == component || entry.text == component;
      });
      if (exact != entries.end()) {
        at = join(at, exact->name);
        continue;
      }
      std::vector<std::string> matches;
      for (const FolderName& entry : entries) {
        if (same_word(entry.text, component) || same_word(entry.name, component)) matches.push_back(join(at, entry.name));
      }
      if (matches.size() != 1) return matches;
      at = matches.front();
    }
    return {at};
  }

  bool find_file(ListDefinition& definition) {
    std::string path = definition.written;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A drive names a disk of the machine the list was written on: what
    // follows it is taken from the list's folder.
    if (path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
      const std::string drive = path.substr(0, 2);
      path.erase(0, std::min(path.find_first_not_of('/', 2), path.size()));
      if (path.empty()) {
        problem("sample file " + quoted(definition.written) + " names only a drive");
        return false;
      }
      note(quoted(definition.written) + ": the drive " + drive + " is dropped; looked for as " + path +
           " from the list's folder");
    }
    const bool absolute = path.front() == '/';
    const std::string base = absolute ? "/" : folder_;
    const std::string relative = absolute ? path.substr(1) : path;

    const size_t name_start = relative.find_last_of('/') == std::string::npos ? 0 : relative.find_last_of('/') + 1;
    std::vector<std::string> candidates;
    if (relative.find('.', name_start) == std::string::npos) {
      candidates = {relative + ".pcm", relative + ".PCM", relative};
    } else {
      candidates = {relative};
    }
    for (const std::string& candidate : candidates) {
      if (exists_(join(base, candidate))) {
        definition.path = join(base, candidate);
        return true;
      }
    }
    if (names_) {
      for (size_t i = 0; i < candidates.size(); ++i) {
        // FILE.pcm and FILE.PCM are one name whatever the case.
        if (i > 0 && same_word(candidates[i], candidates[i - 1])) continue;
        const std::vector<std::string> matches = case_matches(base, candidates[i]);
        if (matches.size() > 1) {
          std::string named;
          for (size_t m = 0; m < matches.size(); ++m) {
            named += (m == 0 ? "" : m + 1 == matches.size() ? " and " : ", ") + matches[m];
          }
          problem("sample file " + quoted(definition.written) + " matches " + std::to_string(matches.size()) +
                  " files whatever their case: " + named + " (name one as it is written on disk)");
          return false;
        }
        if (matches.size() == 1 && exists_(matches.front())) {
          definition.path = matches.front();
          return true;
        }
      }
    }
    std::string tried;
    for (const std::string& candidate : candidates) {
      tried += (tried.empty() ? "" : ", ") + shortened(join(base, candidate));
    }
    problem("sample file " + quoted(definition.written) + " not found (looked for " + tried +
            (names_ ? ", whatever their case)" : ")"));
    return false;
  }

  const std::string& folder_;
  const FileExists& exists_;
  const FolderNames& names_;
  ParsedList list_;
  std::vector<int> first_line_;  // per note index: the line defining it, 0 for none yet
  int line_ = 0;
  bool bank_mode_ = false;
  int bank_ = 0;
};

}  // namespace

ParsedList parse_list(std::string_view text, const std::string& folder, const FileExists& exists,
                      const FolderNames& names) {
  // A byte-order mark before the first line, and a DOS end-of-file mark
  // (Ctrl-Z) after which nothing counts.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = text.substr(0, text.find('\x1A'));

  ListParser parser(folder, exists, names);
  int number = 1;
  // Lines end in LF, CR LF, or CR alone (as old Macintosh editors wrote).
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    parser.line(number, text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return parser.take();
}

std::string describe(const std::string& list_name, const ListProblem& problem) {
  return list_name + ":" + std::to_string(problem.line) + ": " + problem.text;
}

}  // namespace voxkiln::pdx
