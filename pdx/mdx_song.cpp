/*
 * Reads a song in two stages: read_mdx checks the header and finds the track offsets, then a
 * TrackWalk follows each ADPCM track command by command. The walks share one map of played notes
 * and the song's list of reasons for the 8-channel driver, while rate, pan, bank and repeat
 * counters belong to a single walk. The first error ends the reading, and the notes gathered so
 * far are then not copied into the song. Sizes are checked before bytes are read, so new commands
 * must keep to the order of length, bounds, then step.
 */
#include "pdx/mdx_song.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "pdx/bank_format.h"

namespace voxkiln::pdx {

namespace {

// A track that has not ended after this many commands (with repeats walked
// at most twice) is taken for one that never ends.
constexpr int64_t kMaxCommands = int64_t{1} << 20;

// Does no bounds check: the caller must know that at + 1 lies inside the bytes.
uint16_t load_be16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

int16_t load_signed16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int16_t>(load_be16(bytes, at));
}

// The walk of one ADPCM track.
class TrackWalk {
 public:
  // Made anew for each track, so no rate, pan, bank or counter carries over from the track before.
  // The map and the song are held by reference and must outlive the walk.
  TrackWalk(std::span<const uint8_t> bytes, int track, std::map<int, PlayedNote>& played, MdxSong& song)
      : bytes_(bytes), track_(track), played_(played), song_(song) {}

  // Empty, or what is wrong with the track.
  std::string walk(size_t start) {
    size_t at = start;
    for (int64_t commands = 0; commands < kMaxCommands; ++commands) {
      if (at >= bytes_.size()) return where(at) + "runs past the end of the file";
      const uint8_t command = bytes_[at];
      const size_t length = command_length(at);
      if (length == 0) return where(at) + "unknown command 0x" + hex(command);
      // step reads parameters without checking for the end of the file; this test is what allows
      // it.
      if (at + length > bytes_.size()) return where(at) + "command 0x" + hex(command) + " runs past the end of the file";
      std::string problem;
      const std::optional<size_t> next = step(at, length, problem);
      if (!problem.empty()) return problem;
      // No next position and no problem is the normal end of a track.
      if (!next) return {};
      at = *next;
    }
    return "track " + std::to_string(track_) + " does not end within " + std::to_string(kMaxCommands) +
           " commands (a repeat or loop without end)";
  }

 private:
  std::string where(size_t at) const {
    return "track " + std::to_string(track_) + " at byte " + std::to_string(at) + ": ";
  }

  static std::string hex(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 15]};
  }

  // The bytes of the command at `at`, its parameters included; 0 for a
  // command that does not exist. Needs the byte after some commands, which
  // is then checked to be there.
  size_t command_length(size_t at) const {
    const uint8_t command = bytes_[at];
    if (command < 0x80) return 1;
    if (command <= 0xDF) return 2;
    // Past the end this gives 0, which makes 0xF1 two bytes long and 0xEC six. Either length then
    // overruns the file, so walk reports the command as cut short.
    const auto next = [&] { return at + 1 < bytes_.size() ? bytes_[at + 1] : 0; };
    switch (command) {
      case 0xFF: case 0xFD: case 0xFC: case 0xFB: case 0xF8: case 0xF0: case 0xEF: case 0xED: case 0xE9:
        return 2;
      case 0xFE: case 0xF6: case 0xF5: case 0xF4: case 0xF3: case 0xF2: case 0xE7:
        return 3;
      case 0xFA: case 0xF9: case 0xF7: case 0xEE: case 0xE8:
        return 1;
      case 0xF1:
        return next() == 0 ? 2 : 3;
      case 0xEC: case 0xEB: case 0xEA:
        return next() == 0x80 || next() == 0x81 ? 2 : 6;
      default:
        return 0;
    }
  }

  // The repeat start (0xF6) that the repeat end at `end` goes back to; none
  // when it goes anywhere else.
  std::optional<size_t> repeat_start_of(size_t end) const {
    if (end + 3 > bytes_.size() || bytes_[end] != 0xF5) return std::nullopt;
    // The offset counts from the byte after the repeat end. With 0xF6 at 10 and 0xF5 at 20, an
    // offset of -10 gives 20 + 3 - 10 = 13, the first byte of the body, and 13 - 3 is the start
    // again.
    const int64_t body = static_cast<int64_t>(end) + 3 + load_signed16(bytes_, end + 1);
    // The lower bound keeps the index from going negative, and the upper one admits only jumps
    // backwards.
    if (body < 3 || body > static_cast<int64_t>(end) || bytes_[static_cast<size_t>(body) - 3] != 0xF6) {
      return std::nullopt;
    }
    return static_cast<size_t>(body) - 3;
  }

  // Carries out the command; returns where the walk goes on, or none when
  // the track ends (or `problem` is set).
  std::optional<size_t> step(size_t at, size_t length, std::string& problem) {
    const uint8_t command = bytes_[at];
    const size_t after = at + length;
    if (command >= 0x80 && command <= 0xDF) {
      play(note_index(bank_, command - 0x80), problem, at);
      return after;
    }
    switch (command) {
      case 0xFD:
        bank_ = bytes_[at + 1];
        return after;
      case 0xFC:
        pan_ = bytes_[at + 1] & 3;
        return after;
      case 0xED:
        // Keeps rate_ within 0..6, so that play can use it as a bit number in an eight-bit mask.
        if (bytes_[at + 1] >= kMdxRateCount) {
          problem = where(at) + "rate F" + std::to_string(bytes_[at + 1]) + " is none the drivers play (F0..F6)";
          return std::nullopt;
        }
        rate_ = bytes_[at + 1];
        return after;
      case 0xF6: {
        // Counts above two meet no state two do not.
        const int count = bytes_[at + 1] == 0 ? 256 : bytes_[at + 1];
        // Kept under the position of the start, so nested repeats count separately. Meeting the
        // start again, as in an outer repeat's second pass, sets the count afresh.
        counters_[at] = std::min(count, 2);
        return after;
      }
      case 0xF5: {
        const std::optional<size_t> start = repeat_start_of(at);
        if (!start) {
          problem = where(at) + "the repeat end goes back to no repeat start";
          return std::nullopt;
        }
        int& left = counters_[*start];
        if (left > 1) {
          --left;
          // Goes on after the start command, not at it, since running it again would refill the
          // counter and the repeat would not end. A count of 2 drops to 1 here, and the second
          // arrival falls through.
          return *start + 3;
        }
        left = 0;
        return after;
      }
      case 0xF4: {
        // The escape skips to just after its repeat's end on the last pass.
        const int64_t target = static_cast<int64_t>(after) + load_signed16(bytes_, at + 1);
        // The target is the byte after a repeat end, so the end itself lies three bytes before it.
        // The range is tested first because the subtraction is made on an unsigned size.
        const std::optional<size_t> start =
            target >= 3 && target <= static_cast<int64_t>(bytes_.size()) ? repeat_start_of(static_cast<size_t>(target) - 3)
                                                                         : std::nullopt;
        if (!start) {
          problem = where(at) + "the repeat escape goes to no repeat end";
          return std::nullopt;
        }
        // One pass left means this is the last. With a count of 2 the first pass goes on into the
        // rest of the body and the second leaves here; with a count of 1 the first pass already
        // leaves.
        return counters_[*start] <= 1 ? static_cast<size_t>(target) : after;
      }
      case 0xF1: {
        if (length == 2) return std::nullopt;
        // The song's loop: walked once more from its start, then the end.
        const int64_t target = static_cast<int64_t>(after) + load_signed16(bytes_, at + 1);
        if (target < 0 || target >= static_cast<int64_t>(bytes_.size())) {
          problem = where(at) + "the loop goes to byte " + std::to_string(target) + ", outside the file";
          return std::nullopt;
        }
        // The second pass begins with the rate, pan and bank that the first one left, so notes
        // near the loop's start are also recorded as they sound when the song comes round.
        if (looped_) return std::nullopt;
        looped_ = true;
        return static_cast<size_t>(target);
      }
      default:
        return after;
    }
  }

  void play(int index, std::string& problem, size_t at) {
    // Tested before the map is touched, so a refused note leaves no entry.
    if (index >= kMaxNotes) {
      problem = where(at) + "plays bank " + std::to_string(bank_) + ", beyond the " + std::to_string(kMaxBanks) +
                " banks a PDX bank holds";
      return;
    }
    PlayedNote& note = played_[index];
    // Each play sets a rate bit, so no bits means the entry was only just created. Tracks are
    // walked in ascending order, which makes this track the first to play the note.
    if (note.rates == 0) {
      note.index = index;
      note.first_track = track_;
    }
    // Rate F4 sets bit 0x10 and pan 3 sets bit 0x08; later plays only add bits.
    note.rates = static_cast<uint8_t>(note.rates | 1 << rate_);
    note.pans = static_cast<uint8_t>(note.pans | 1 << pan_);
    if (rate_ >= 5) need("F" + std::to_string(rate_) + " on track " + std::to_string(track_));
    if (bank_ > 0) need("bank " + std::to_string(bank_) + " on track " + std::to_string(track_));
  }

  // Adds a reason once, however many notes give rise to it, and keeps the order in which reasons
  // were first met.
  void need(const std::string& why) {
    auto& reasons = song_.needs_pcm8;
    if (std::find(reasons.begin(), reasons.end(), why) == reasons.end()) reasons.push_back(why);
  }

  std::span<const uint8_t> bytes_;
  int track_;
  std::map<int, PlayedNote>& played_;
  MdxSong& song_;
  int rate_ = kMdxDefaultRate;
  int pan_ = kMdxDefaultPan;
  int bank_ = 0;
  bool looped_ = false;
  std::map<size_t, int> counters_;  // passes left, by repeat start
};

}  // namespace

std::string mdx_rate_name(int f) {
  static constexpr const char* kNames[kMdxRateCount] = {"F0 3906 Hz",  "F1 5208 Hz",  "F2 7813 Hz",
                                                        "F3 10417 Hz", "F4 15625 Hz", "F5 16-bit linear PCM",
                                                        "F6 8-bit linear PCM"};
  // A number outside the table gets the name of the nearest entry.
  return kNames[std::clamp(f, 0, kMdxRateCount - 1)];
}

std::string mdx_pan_name(int pan) {
  static constexpr const char* kNames[] = {"off", "left", "right", "centre"};
  return kNames[pan & 3];
}

MdxSong read_mdx(std::span<const uint8_t> bytes) {
  MdxSong song;
  static constexpr uint8_t kTitleEnd[] = {'\r', '\n', 0x1A};
  const auto title_end = std::search(bytes.begin(), bytes.end(), std::begin(kTitleEnd), std::end(kTitleEnd));
  if (title_end == bytes.end()) {
    song.error = "no end to the title (CR LF 0x1A): not an MDX song, or one cut short";
    return song;
  }
  song.title.assign(bytes.begin(), title_end);
  const auto name_start = title_end + 3;
  const auto name_end = std::find(name_start, bytes.end(), uint8_t{0});
  if (name_end == bytes.end()) {
    song.error = "no end to the bank's name (a NUL byte) after the title";
    return song;
  }
  song.bank_name.assign(name_start, name_end);
  const size_t base = static_cast<size_t>(name_end - bytes.begin()) + 1;
  // Word 0 is the voice offset and word t that of track t, so offset_at(10) is also the first byte
  // after track 9's word.
  const auto offset_at = [&](int word) { return base + 2 * static_cast<size_t>(word); };
  // The voice data's offset and 9 tracks' at least.
  if (offset_at(10) > bytes.size()) {
    song.error = "the file ends inside its header (at byte " + std::to_string(bytes.size()) + ")";
    return song;
  }
  // The header ends where the first of the data it points at starts (a
  // voice offset of 0 points at no voices).
  const uint16_t voices = load_be16(bytes, offset_at(0));
  const uint16_t first_track = load_be16(bytes, offset_at(1));
  // Without the case for 0, a song without voices would have its data start at 0 and be refused
  // below.
  const size_t first_data = voices == 0 ? first_track : std::min(voices, first_track);
  // 16 tracks need 17 words, 34 bytes: data starting at 34 or later means 16 tracks, data starting
  // at 20 means 9.
  song.tracks = first_data >= 2 * 17 && offset_at(17) <= bytes.size() ? 16 : 9;
  if (first_data < 2 * 10) {
    song.error = "the header's offsets (the first is " + std::to_string(first_data) +
                 ") leave no room for the offsets of 9 tracks";
    return song;
  }
  if (song.tracks == 16) song.needs_pcm8.push_back("16 tracks");

  std::map<int, PlayedNote> played;
  const int first_adpcm = 9;
  const int last_adpcm = song.tracks == 16 ? 16 : 9;
  for (int track = first_adpcm; track <= last_adpcm; ++track) {
    const size_t start = base + load_be16(bytes, offset_at(track));
    // Offsets are at most 65535, but the file may be shorter than they say.
    if (start >= bytes.size()) {
      song.error = "track " + std::to_string(track) + " starts at byte " + std::to_string(start) +
                   ", past the end of the file (" + std::to_string(bytes.size()) + " bytes)";
      return song;
    }
    TrackWalk walk(bytes, track, played, song);
    if (std::string problem = walk.walk(start); !problem.empty()) {
      song.error = std::move(problem);
      return song;
    }
  }
  // The map runs in key order, which puts the notes in order of index.
  for (auto& [index, note] : played) song.played.push_back(note);
  return song;
}

}  // namespace voxkiln::pdx
