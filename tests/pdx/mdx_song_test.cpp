// The MDX reader on songs written in the tests: what each ADPCM track
// plays, at which rates and pans, whether the 8-channel driver is needed;
// and hostile songs refused with what is wrong, in bounded time.
#include "pdx/mdx_song.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/mdx_fixture.h"

namespace {

using namespace mdx_test;

struct Played {
  int index;
  uint8_t rates;  // bits F
  uint8_t pans;   // bits pan
};

struct SongCase {
  const char* name;
  Bytes song;
  std::vector<Played> played;
  bool needs_pcm8;
  std::string error;  // words of the error; "" for none
};

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

constexpr uint8_t F(int f) { return static_cast<uint8_t>(1 << f); }
constexpr uint8_t kCentre = 1 << 3;

std::vector<SongCase> Cases() {
  Bytes deep = Note(1);
  for (int i = 0; i < 25; ++i) deep = Repeat(2, deep);
  return {
      {"nine_tracks_rate_and_pan_changes",
       Song("Drums", "KIT", {Note(36) + Pan(1) + Note(36) + Rate(2) + Note(38) + End()}),
       {{36, F(4), kCentre | 1 << 1}, {38, F(2), 1 << 1}}, false, ""},
      // The second pass starts at the rate the first set.
      {"repeat_meets_the_state_its_body_leaves",
       Song("", "KIT", {Repeat(4, Note(32) + Rate(2)) + End()}), {{32, F(4) | F(2), kCentre}}, false, ""},
      // Repeats in a repeat, one with an escape: note 34 is skipped on its
      // repeat's last pass; the outer second pass starts at F1.
      {"nested_repeats_with_an_escape",
       Song("", "KIT",
            {Repeat(2, Repeat(2, Note(33)) + RepeatWithEscape(2, Note(40), Rate(1) + Note(34))) + Note(35) + End()}),
       {{33, F(4) | F(1), kCentre}, {34, F(1), kCentre}, {35, F(1), kCentre}, {40, F(4) | F(1), kCentre}}, false, ""},
      {"escape_on_a_single_pass_skips", Song("", "KIT", {RepeatWithEscape(1, Note(40), Note(41)) + End()}),
       {{40, F(4), kCentre}}, false, ""},
      // The loop back is walked once more, in the state the track left.
      {"loop_back_walked_once_more", Song("", "KIT", {LoopForever(Note(5) + Rate(0))}), {{5, F(4) | F(0), kCentre}},
       false, ""},
      {"sixteen_tracks_banks_and_linear_pcm",
       Song("", "KIT",
            {Note(0) + End(), Bank(1) + Note(2) + End(), End(), Rate(5) + Note(3) + End(), End(), End(), End(), End()}),
       {{0, F(4), kCentre}, {3, F(5), kCentre}, {98, F(4), kCentre}}, true, ""},
      // A voice offset of 0 points at no voices; the header is still 9 tracks.
      {"no_voices",
       [] {
         Bytes song = Song("", "KIT", {Note(7) + End()});
         song[7] = song[8] = 0;  // after "\r\n\x1A" "KIT" NUL
         return song;
       }(),
       {{7, F(4), kCentre}}, false, ""},
      {"never_ending_nest_of_repeats", Song("", "KIT", {deep + End()}), {}, false, "does not end within"},
      {"no_title_end", Bytes{'a', 'b', '\r', '\n', 0}, {}, false, "no end to the title"},
      {"no_bank_name_end", Bytes{'a', '\r', '\n', 0x1A, 'K', 'I', 'T'}, {}, false, "no end to the bank's name"},
      {"truncated_header", Bytes{'a', '\r', '\n', 0x1A, 0, 0, 20, 0, 20}, {}, false, "ends inside its header"},
      {"track_offset_out_of_range",
       [] {
         Bytes song = Song("", "", {End()});
         song[4 + 2 * 9] = 0x7F;  // track 9's offset, high byte
         return song;
       }(),
       {}, false, "track 9 starts at byte"},
      {"track_cut_short",
       [] {
         // Without its voices, the end and the note's duration.
         const Bytes song = Song("", "", {Note(1) + End()});
         return Bytes(song.begin(), song.end() - 27 - 3);
       }(),
       {}, false, "runs past the end of the file"},
      {"unknown_command", Song("", "", {Bytes{0xE3} + End()}), {}, false, "unknown command 0xE3"},
      {"repeat_end_without_start", Song("", "", {Note(1) + Bytes{0xF5} + Word(-5) + End()}), {}, false,
       "goes back to no repeat start"},
      {"rate_beyond_f6", Song("", "", {Rate(9) + End()}), {}, false, "rate F9"},
  };
}

class SongCaseTest : public testing::TestWithParam<SongCase> {};

TEST_P(SongCaseTest, ListsWhatTheAdpcmTracksPlayOrSaysWhatIsWrong) {
  const SongCase& c = GetParam();
  const voxkiln::pdx::MdxSong song = voxkiln::pdx::read_mdx(c.song);
  if (!c.error.empty()) {
    EXPECT_THAT(song.error, testing::HasSubstr(c.error));
    return;
  }
  ASSERT_EQ(song.error, "");
  ASSERT_EQ(song.played.size(), c.played.size());
  for (size_t i = 0; i < c.played.size(); ++i) {
    EXPECT_EQ(song.played[i].index, c.played[i].index);
    EXPECT_EQ(song.played[i].rates, c.played[i].rates) << "note " << c.played[i].index;
    EXPECT_EQ(song.played[i].pans, c.played[i].pans) << "note " << c.played[i].index;
  }
  EXPECT_EQ(!song.needs_pcm8.empty(), c.needs_pcm8);
}

INSTANTIATE_TEST_SUITE_P(Songs, SongCaseTest, testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MdxSongTest, HeaderFieldsAndTheReasonsForTheEightChannelDriver) {
  const auto song = voxkiln::pdx::read_mdx(
      Song("\x83\x68\x83\x89\x83\x80", "drums", {End(), Bank(2) + Note(1) + End(), End(), End(), End(), End(), End(),
                                                 Rate(6) + Note(4) + End()}));
  ASSERT_EQ(song.error, "");
  EXPECT_EQ(song.title, "\x83\x68\x83\x89\x83\x80");
  EXPECT_EQ(song.bank_name, "drums");
  EXPECT_EQ(song.tracks, 16);
  EXPECT_THAT(song.needs_pcm8, testing::ElementsAre("16 tracks", "bank 2 on track 10", "F6 on track 16"));
  EXPECT_EQ(song.played[0].first_track, 16);
  EXPECT_EQ(song.played[1].index, 193);
}

}  // namespace
