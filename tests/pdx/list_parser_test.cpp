// The list parser on lists held in memory, with a set of file names standing
// for the file system: the format's table of cases and every refusal.
#include "pdx/list_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pdx/list_writer.h"

namespace {

using voxkiln::pdx::ListDefinition;
using voxkiln::pdx::parse_list;
using voxkiln::pdx::ParsedList;

// The files that exist, as the parser asks for them.
const std::set<std::string> kFiles = {
    "lists/kick.pcm", "lists/snare.pcm", "lists/hat.pcm", "lists/my kick.pcm", "lists/kick#1.pcm",
    "lists/TOM.PCM",  "lists/both.pcm",  "lists/both.PCM", "lists/bare",       "lists/sub/clap.pcm",
    "/abs/ride.pcm",  "lists/kick.wav"};

// Parses as if the list lay in the folder "lists", which is why the expected paths start with it.
// File names are matched exactly, case included, and no folder listing is passed, so a name such
// as TOM is found only through the spellings the parser itself tries.
ParsedList Parse(const std::string& text) {
  return parse_list(text, "lists", [](const std::string& path) { return kFiles.count(path) > 0; });
}

// What is compared of each definition. index is the number in the whole table even in bank mode:
// note 95 after @85 is 85 * 96 + 95 = 8255. path is the file found, with its folder and any
// extension the parser added.
struct Defined {
  int line;
  int index;
  std::string path;
};

// A list's text with everything it must give. Both vectors are compared position by position, so
// they must stand in the order the parser reports.
struct ListCase {
  const char* name;
  std::string text;
  std::vector<Defined> defined;
  // For each problem: its line and words its text must hold.
  std::vector<std::pair<int, std::string>> problems;
};

// Line numbers count from 1, and blank and comment lines count too. CR LF ends one line and so
// does a lone CR, while the byte 0x1A ends the text. Literals are split after a hex escape because
// the escape would otherwise swallow the digits that follow it. The text with NUL bytes is given
// its length, 41, since a plain literal would stop at the first NUL.
std::vector<ListCase> Cases() {
  // In the long name's case, 56 bytes are kept at each end: 100000 - 112 = 99888 left out. The
  // path looked for is 10 bytes longer, with "lists/" and ".pcm", so 99898 are left out there, and
  // those additions take their share of the 56: 50 and 52 of the x's remain.
  return {
      {"both_forms", "36=kick.pcm\n37 snare.pcm\n38 = hat.pcm\n\t39\t=\that.pcm\n",
       {{1, 36, "lists/kick.pcm"}, {2, 37, "lists/snare.pcm"}, {3, 38, "lists/hat.pcm"}, {4, 39, "lists/hat.pcm"}},
       {}},
      {"comments",
       "* a drum kit\n# made by hand\n36=kick.pcm * the kick\n37=snare.pcm\t# the snare\n  * indented\n\n"
       "38=kick#1.pcm\n",
       {{3, 36, "lists/kick.pcm"}, {4, 37, "lists/snare.pcm"}, {7, 38, "lists/kick#1.pcm"}},
       {}},
      {"quoted_name", "36=\"my kick.pcm\" # spaced\n", {{1, 36, "lists/my kick.pcm"}}, {}},
      {"dos_text", "\xEF\xBB\xBF" "36=kick.pcm\r\n37=snare.pcm\r\n\x1A" "38=junk\n",
       {{1, 36, "lists/kick.pcm"}, {2, 37, "lists/snare.pcm"}}, {}},
      {"old_mac_text", "36=kick.pcm\r37=snare.pcm\r\r38=hat.pcm",
       {{1, 36, "lists/kick.pcm"}, {2, 37, "lists/snare.pcm"}, {4, 38, "lists/hat.pcm"}}, {}},
      // A long name is shown by its ends: once, never the whole of it.
      {"long_missing_name", "1=" + std::string(100000, 'x') + "\n",
       {},
       {{1, "sample file '" + std::string(56, 'x') + "[... 99888 bytes ...]" + std::string(56, 'x') +
                "' not found (looked for lists/" + std::string(50, 'x') + "[... 99898 bytes ...]" +
                std::string(52, 'x') + ".pcm, lists/"}}},
      {"direct_mode_range", "0=kick.pcm\n8255=snare.pcm\n8256=hat.pcm\n-1=hat.pcm\n",
       {{1, 0, "lists/kick.pcm"}, {2, 8255, "lists/snare.pcm"}},
       {{3, "note 8256 is out of range (0..8255 in direct mode)"}, {4, "note -1 is out of range"}}},
      {"ex_pdx_bank_mode", "#ex-pdx 1\n5=kick.pcm\n@1\n5=snare.pcm\n@85\n95=hat.pcm\n",
       {{2, 5, "lists/kick.pcm"}, {4, 101, "lists/snare.pcm"}, {6, 8255, "lists/hat.pcm"}}, {}},
      {"short_bank_mode", "#B\n@ 2 * bank two\n0=kick.pcm\n#d\n3=snare.pcm\n",
       {{3, 192, "lists/kick.pcm"}, {5, 3, "lists/snare.pcm"}}, {}},
      {"back_to_direct", "#b\n@3\n1=kick.pcm\n#ex-pdx 0\n1=snare.pcm\n",
       {{3, 289, "lists/kick.pcm"}, {5, 1, "lists/snare.pcm"}}, {}},
      {"bank_mode_range", "#b\n96=kick.pcm\n@86\n@-1\n@x\n",
       {},
       {{2, "bank 0 note 96 is out of range (0..95 in bank mode)"},
        {3, "bank 86 is out of range (0..85)"},
        {4, "bank -1 is out of range"},
        {5, "not a bank line: '@x'"}}},
      {"bank_line_in_direct_mode", "@1\n", {}, {{1, "needs bank mode"}}},
      {"bad_mode", "#ex-pdx 2\n#ex-pdx\n", {}, {{1, "not '2'"}, {2, "#ex-pdx needs 0"}}},
      {"extension_lookup", "1=TOM\n2=both\n3=bare\n4=sub/clap\n5=kick.wav\n",
       {{1, 1, "lists/TOM.PCM"}, {2, 2, "lists/both.pcm"}, {3, 3, "lists/bare"}, {4, 4, "lists/sub/clap.pcm"},
        {5, 5, "lists/kick.wav"}},
       {}},
      {"folders", "1=sub\\clap.pcm\n2=/abs/ride.pcm\n",
       {{1, 1, "lists/sub/clap.pcm"}, {2, 2, "/abs/ride.pcm"}}, {}},
      {"missing_file", "1=gone\n2=gone.wav\n",
       {},
       {{1, "sample file 'gone' not found (looked for lists/gone.pcm, lists/gone.PCM, lists/gone)"},
        {2, "'gone.wav' not found (looked for lists/gone.wav)"}}},
      {"defined_twice", "36=kick.pcm\n37=snare.pcm\n36=hat.pcm\n#b\n@0\n37=hat.pcm\n",
       {{1, 36, "lists/kick.pcm"}, {2, 37, "lists/snare.pcm"}},
       {{3, "note 36 is defined twice: first on line 1, again on line 3"},
        {6, "bank 0 note 37 is defined twice: first on line 2, again on line 6"}}},
      // The first definition's file is missing: the second is still a second.
      {"defined_twice_first_missing", "1=gone\n1=kick.pcm\n", {}, {{1, "not found"}, {2, "first on line 1"}}},
      {"not_definitions", "kick.pcm\n36kick.pcm\n36\n36=  # nothing\n36=\"open\n36=\"\"\n36=\"a\"b\n",
       {},
       {{1, "not a definition: 'kick.pcm'"},
        {2, "not a definition: '36kick.pcm'"},
        {3, "note 36 names no sample file"},
        {4, "note 36 names no sample file"},
        {5, "not closed"},
        {6, "empty"},
        {7, "right after the quoted"}}},
      {"huge_note", "99999999999999999999=kick.pcm\n", {}, {{1, "note 99999999999999999999 is out of range"}}},
      {"leading_zeros", "0005=kick.pcm\n00000000000036=snare.pcm\n0=hat.pcm\n#b\n@007\n00095=hat.pcm\n",
       {{1, 5, "lists/kick.pcm"}, {2, 36, "lists/snare.pcm"}, {3, 0, "lists/hat.pcm"}, {6, 767, "lists/hat.pcm"}},
       {}},
      // The name would be cut at the NUL: the line is refused whole, the
      // others still count.
      {"nul_in_name", std::string("1=kick.pcm\0.wav\n2=snare.pcm\n3=\"hat.pcm\0\"\n", 41),
       {{2, 2, "lists/snare.pcm"}},
       {{1, "a NUL byte at column 11"}, {3, "a NUL byte at column 11"}}},
  };
}

// googletest finds this through the namespace of its argument, so it must stay in the same
// namespace as ListCase.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListCaseTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListCaseTest, DefinesNotesAndReportsProblems) {
  const ListCase& c = GetParam();
  const ParsedList list = Parse(c.text);
  // The sizes are asserted before the loop because it indexes both lists by the same i. The same
  // holds for the problems below, where a surplus report on a line already refused also fails the
  // case.
  ASSERT_EQ(list.definitions.size(), c.defined.size());
  for (size_t i = 0; i < c.defined.size(); ++i) {
    EXPECT_EQ(list.definitions[i].line, c.defined[i].line);
    EXPECT_EQ(list.definitions[i].index, c.defined[i].index);
    EXPECT_EQ(list.definitions[i].path, c.defined[i].path);
  }
  ASSERT_EQ(list.problems.size(), c.problems.size());
  for (size_t i = 0; i < c.problems.size(); ++i) {
    EXPECT_EQ(list.problems[i].line, c.problems[i].first);
    // Cases quote only the words that matter, so the rest of a message can change without touching
    // the table.
    EXPECT_THAT(list.problems[i].text, testing::HasSubstr(c.problems[i].second));
  }
}

TEST(ListParserTest, ALongNameMakesAMessageOfALine) {
  // The name is 1 MiB long. A message for a missing file repeats the name in each path looked for,
  // so the bound holds only if every one of them is shortened.
  const ParsedList list = Parse("1=" + std::string(1 << 20, 'x') + "\n");
  ASSERT_EQ(list.problems.size(), 1u);
  EXPECT_LT(list.problems[0].text.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListCaseTest, testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A disk as an X68000 user's folder holds it: names in any case, a folder
// PCM, a name in Shift-JIS bytes ("\x83\x68\x83\x89\x83\x80" is ドラム).
const std::set<std::string> kDisk = {"kit/sd.pcm",     "kit/SD.PCM",   "kit/PCM/bd.pcm", "kit/bass.Pcm",
                                     "kit/HH.pcm",     "kit/hh.PCM",   "/abs/ride.pcm",  "kit/PCM/Tom.wav",
                                     "kit/\x83\x68\x83\x89\x83\x80.pcm"};

// The names in a folder of kDisk, files and folders, each as UTF-8 too.
std::vector<voxkiln::pdx::FolderName> DiskNames(const std::string& folder) {
  // A set, because several files can share a folder: for "kit", both kit/PCM/bd.pcm and
  // kit/PCM/Tom.wav give PCM, which must be listed once as on a real disk.
  std::set<std::string> names;
  // The prefix ends in exactly one slash, so "kit" cannot match a folder whose name merely begins
  // with kit, and "/" is not doubled. An empty folder gives an empty prefix.
  const std::string prefix = folder.empty() ? "" : folder.back() == '/' ? folder : folder + "/";
  for (const std::string& path : kDisk) {
    // Searching backwards from position 0 can match only at the start of the path, which makes
    // this a prefix test.
    if (path.rfind(prefix, 0) != 0) continue;
    const std::string rest = path.substr(prefix.size());
    // Cuts a deeper path down to its first part. A file directly in the folder has no further
    // slash, so find gives npos and substr keeps the whole name.
    names.insert(rest.substr(0, rest.find('/')));
  }
  std::vector<voxkiln::pdx::FolderName> result;
  for (const std::string& name : names) {
    // The first member is the name as its bytes on disk, the second its text in UTF-8. They differ
    // only for the Shift-JIS name, as the others are plain ASCII.
    result.push_back({name, name == "\x83\x68\x83\x89\x83\x80.pcm" ? "ドラム.pcm" : name});
  }
  return result;
}

// The fields choose the outcome together. An empty path expects one problem holding message; a
// path with a message expects the file and one note; a path alone expects the file and no note.
struct DiskCase {
  const char* name;
  std::string line;
  std::string path;     // the file found; "" for none
  std::string message;  // words of the line's problem, or of its note
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskCaseTest : public testing::TestWithParam<DiskCase> {};

// Lines from X68000 disks: a name is found as written first, else whatever
// the case of it and its folders when one file matches; a Shift-JIS name on
// disk is found by its text; a drive is dropped with a note.
TEST_P(DiskCaseTest, FindsNamesAsTheX68000Would) {
  const DiskCase& c = GetParam();
  // The exists check is exact, so spellings that differ in case can be found only through
  // DiskNames. For pcm\BD.PCM, kit/pcm/BD.PCM is not on the disk, and the listings of kit and
  // kit/PCM lead to kit/PCM/bd.pcm.
  const ParsedList list = parse_list(
      "1=" + c.line + "\n", "kit", [](const std::string& path) { return kDisk.count(path) > 0; }, DiskNames);
  if (c.path.empty()) {
    EXPECT_THAT(list.definitions, testing::IsEmpty());
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_THAT(list.problems[0].text, testing::HasSubstr(c.message));
    // Nothing was defined, so the checks below, which read definitions[0], must not run.
    return;
  }
  // The streamed text is evaluated only when the check fails, so problems[0] is read only when
  // there is a problem.
  EXPECT_THAT(list.problems, testing::IsEmpty()) << list.problems[0].text;
  ASSERT_EQ(list.definitions.size(), 1u);
  EXPECT_EQ(list.definitions[0].path, c.path);
  if (c.message.empty()) {
    // A match in another case is silent: only a dropped drive earns a note in these cases.
    EXPECT_THAT(list.notes, testing::IsEmpty());
  } else {
    ASSERT_EQ(list.notes.size(), 1u);
    EXPECT_THAT(list.notes[0].text, testing::HasSubstr(c.message));
  }
}

// SD.PCM also has a twin in another case, sd.pcm, but the exact name wins and nothing is
// ambiguous. Hh.pcm is on the disk in neither spelling, so its two matches are a problem and no
// file is picked.
INSTANTIATE_TEST_SUITE_P(
    Lines, DiskCaseTest,
    testing::Values(DiskCase{"exact_name_first", "SD.PCM", "kit/SD.PCM", ""},
                    DiskCase{"folder_and_name_in_other_case", "pcm\\BD.PCM", "kit/PCM/bd.pcm", ""},
                    DiskCase{"without_extension_in_other_case", "BASS", "kit/bass.Pcm", ""},
                    DiskCase{"absolute_in_other_case", "/ABS/Ride.PCM", "/abs/ride.pcm", ""},
                    DiskCase{"two_candidates", "Hh.pcm", "", "matches 2 files whatever their case: kit/HH.pcm and kit/hh.PCM"},
                    DiskCase{"none_in_any_case", "cym.pcm", "", "not found (looked for kit/cym.pcm, whatever their case)"},
                    DiskCase{"shift_jis_name_on_disk", "ドラム.pcm", "kit/\x83\x68\x83\x89\x83\x80.pcm", ""},
                    DiskCase{"drive_dropped", "A:\\PCM\\BD.PCM", "kit/PCM/bd.pcm",
                             "'A:\\PCM\\BD.PCM': the drive A: is dropped; looked for as PCM/BD.PCM from the list's folder"},
                    DiskCase{"drive_relative", "b:pcm\\tom.wav", "kit/PCM/Tom.wav", "the drive b: is dropped"},
                    DiskCase{"drive_alone", "A:\\", "", "names only a drive"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ListParserTest, WordsAfterTheFileAreItsOptionsUpToAComment) {
  // The two spaces between options must not yield an empty one. A # after a space starts the
  // comment, while the * inside x*y has no space before it and stays part of the word.
  const ParsedList list = Parse("36=kick.wav rate=10417  gain=-3 # comment\n37 \"my kick.pcm\" x*y\n");
  ASSERT_EQ(list.definitions.size(), 2u);
  EXPECT_THAT(list.definitions[0].options, testing::ElementsAre("rate=10417", "gain=-3"));
  EXPECT_THAT(list.definitions[1].options, testing::ElementsAre("x*y"));
}

TEST(ListParserTest, ProblemsAreDescribedWithTheListAndLine) {
  const ParsedList list = Parse("\n\nnonsense\n");
  ASSERT_EQ(list.problems.size(), 1u);
  EXPECT_EQ(voxkiln::pdx::describe("kit.pdl", list.problems[0]),
            "kit.pdl:3: not a definition: 'nonsense' (a definition is N=FILE or N FILE)");
}

// What the writer writes, the parser reads back to the same notes and files,
// across banks and with names that need quotes.
TEST(ListWriterTest, WrittenListsParseBackToTheSameNotes) {
  using Entries = std::vector<voxkiln::pdx::ListEntry>;
  // The names hold what the list format would read otherwise: a space, a # and a leading *. All
  // indices are below 96 here, while the second set reaches other banks, such as 300 = 3 * 96 +
  // 12.
  const Entries one_bank = {{36, "a b.pcm"}, {0, "c#1.pcm"}, {95, "*x.pcm"}};
  const Entries banks = {{300, "d_312.pcm"}, {0, "a b.pcm"}, {96, "c#1.pcm"}, {8255, "e\\f.pcm"}};
  for (const Entries& given : {one_bank, banks}) {
    std::string error;
    // The title has a line break on purpose. Its second line must come out as a comment too, or
    // the parser would report it as not a definition.
    const std::string text = voxkiln::pdx::write_list(given, "kit.pdx\nby voxkiln", error);
    ASSERT_EQ(error, "");
    // Every file is said to exist, so only the text of the list can make this fail.
    const ParsedList list = parse_list(text, "", [](const std::string&) { return true; });
    EXPECT_THAT(list.problems, testing::IsEmpty()) << text;
    std::vector<std::pair<int, std::string>> read;
    // Compares the name as written in the list, not the path, because the parser turns backslashes
    // into slashes when it builds a path and e\f.pcm would not compare equal.
    for (const ListDefinition& d : list.definitions) read.emplace_back(d.index, d.written);
    std::vector<std::pair<int, std::string>> want;
    for (const auto& e : given) want.emplace_back(e.index, e.file);
    // Only the expected side is sorted. The definitions read back must already be in index order,
    // so the writer has to sort entries given in any order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(read, want) << text;
  }
}

// The refusals are a quote, a line break and a NUL in the name, an empty name, an index past 8255
// and an index given twice. The NUL name is built with its length, 7, or it would end after the a.
TEST(ListWriterTest, RefusesWhatAListCannotHold) {
  for (const auto& entries : std::vector<std::vector<voxkiln::pdx::ListEntry>>{
           {{1, "a\"b.pcm"}}, {{1, "a\nb.pcm"}}, {{1, std::string("a\0b.pcm", 7)}}, {{1, ""}}, {{8256, "a.pcm"}}, {{2, "a.pcm"}, {2, "b.pcm"}}}) {
    // Declared inside the loop so that a message left by one refusal cannot satisfy the check for
    // the next.
    std::string error;
    EXPECT_EQ(voxkiln::pdx::write_list(entries, "", error), "");
    EXPECT_NE(error, "") << entries[0].file;
  }
}

}  // namespace
