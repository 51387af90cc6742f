// What the page's WAVE and AIFF readers share: the file read at offsets,
// the chunks of its RIFF or IFF form, and its sample frames read into one
// down-mixed channel and judged against what the header states, as voxkiln
// judges them: a file that ends before the size its header states is
// truncated, unless that size is a placeholder a writer that could not seek
// back left (then the data runs to the file's end).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voxkiln::web {

class PcmFile {
 public:
  // InputError "cannot be opened" when it cannot.
  explicit PcmFile(const std::string& path);

  int64_t size() const { return size_; }
  // Up to `count` bytes at `offset` into `into`; how many there were.
  size_t read(int64_t offset, uint8_t* into, size_t count);
  // All `count` of them, or false.
  bool read_all(int64_t offset, uint8_t* into, size_t count) { return read(offset, into, count) == count; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  int64_t size_ = 0;
};

// One chunk of a form: its four-letter id, where its data starts and the
// size its header states (which may reach beyond the file's end).
struct Chunk {
  std::string id;
  int64_t data_offset = 0;
  int64_t size = 0;
};

// The chunks after a form's 12-byte header, in order, up to the file's end
// (at most 4096 of them): sizes little-endian in a RIFF form, big-endian in
// an IFF one. A chunk's data is followed by a pad byte when its size is odd.
std::vector<Chunk> form_chunks(PcmFile& file, bool little_endian);

// Sizes a writer that cannot seek back leaves in a header: 0, or near the
// largest 31- or 32-bit count (0x7FFFF000, 0x7F000000, 0xFFFFFFFF).
constexpr bool is_placeholder(int64_t count) { return count == 0 || count >= 0x7F000000; }

// A file's sample frames as its header states them.
struct SampleData {
  int64_t offset = 0;          // of the first frame in the file
  int64_t bytes = 0;           // as its chunk states them; a placeholder: to the file's end
  const char* chunk = "";      // that chunk, for a message ("data chunk")
  int64_t frames = 0;          // a frame count the header states besides (at most); 0 for none
  const char* frames_by = "";  // where ("common chunk")
  int sample_bytes = 0;
  int32_t channels = 0;
};

// Turns one stored sample into a value, full scale 1.0.
using SampleDecoder = std::function<float(const uint8_t*)>;

// The frames of `data`, down-mixed to one channel (sound.h). InputError for
// data that ends before a size or frame count the header states, for more
// than kMaxFrames frames (before anything is allocated), and for no frames.
std::vector<float> read_frames(PcmFile& file, const SampleData& data, const SampleDecoder& decode);

}  // namespace voxkiln::web
