/*
 * Reads PCM container files: PcmFile gives reads at any offset, form_chunks lists the chunks, and
 * read_frames turns the sample bytes into down-mixed floats. form_chunks takes the stated sizes as
 * they are; read_frames holds them against the file's real length before it reads a sample.
 */
#include "wasm/pcm_file.h"

#include <algorithm>

#include "wasm/sound.h"

namespace voxkiln::web {
namespace {

// Bytes read per call, whole frames of them (at least one).
constexpr int64_t kPieceBytes = int64_t{1} << 20;
// Chunks walked at most: no real file has more before its samples.
constexpr int kMostChunks = 4096;

std::string percent_text(double part, double whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

}  // namespace

PcmFile::PcmFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
  if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) throw InputError("cannot be opened");
  // ftell answers -1 on failure, which becomes a size of 0, and read then returns nothing.
  size_ = std::max<int64_t>(0, std::ftell(file_.get()));
}

size_t PcmFile::read(int64_t offset, uint8_t* into, size_t count) {
  // The size came from ftell as a long, so an offset below it fits the cast. The count returned
  // may be less than asked for near the end of the file.
  if (offset < 0 || offset >= size_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return std::fread(into, 1, count, file_.get());
}

std::vector<Chunk> form_chunks(PcmFile& file, bool little_endian) {
  std::vector<Chunk> chunks;
  // Starts past the 12 bytes of the form's own id, size and type.
  for (int64_t at = 12; at + 8 <= file.size() && chunks.size() < kMostChunks;) {
    uint8_t header[8];
    if (!file.read_all(at, header, sizeof header)) break;
    const uint8_t* s = header + 4;
    const uint32_t size = little_endian ? uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16 | uint32_t{s[3]} << 24
                                        : uint32_t{s[0]} << 24 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 8 | uint32_t{s[3]};
    chunks.push_back({std::string(reinterpret_cast<const char*>(header), 4), at + 8, int64_t{size}});
    // Chunks are padded to an even length: one of 7 bytes at 12 puts the next at 12 + 8 + 7 + 1 =
    // 28. In 64 bits a size near 2^32 runs past the end and stops the walk instead of wrapping.
    at += 8 + int64_t{size} + (size & 1);
  }
  return chunks;
}

std::vector<float> read_frames(PcmFile& file, const SampleData& data, const SampleDecoder& decode) {
  const int64_t frame_bytes = int64_t{data.sample_bytes} * data.channels;
  if (frame_bytes <= 0) throw InputError("holds no samples");
  const int64_t present = std::max<int64_t>(0, file.size() - data.offset);
  if (!is_placeholder(data.bytes) && present < data.bytes) {
    throw InputError("is truncated: its " + std::string(data.chunk) + " states " + std::to_string(data.bytes) +
                     " bytes of samples, but the file ends after " + std::to_string(present) + " (" +
                     percent_text(static_cast<double>(present), static_cast<double>(data.bytes)) + ")");
  }
  // A partial frame at the end is dropped: 1000 bytes of 6-byte frames make 166. More frames than
  // the header states are accepted, and the bytes decide.
  const int64_t frames = (is_placeholder(data.bytes) ? present : data.bytes) / frame_bytes;
  if (!is_placeholder(data.frames) && frames < data.frames) {
    throw InputError("is truncated: its " + std::string(data.frames_by) + " states " + std::to_string(data.frames) +
                     " frames, but the file holds " + std::to_string(frames) + " (" +
                     percent_text(static_cast<double>(frames), static_cast<double>(data.frames)) + ")");
  }
  // Comes before the reserve, so a length refused here costs no allocation.
  check_length(frames);

  std::vector<float> samples;
  samples.reserve(static_cast<size_t>(frames));
  // 6-byte frames give pieces of 174762. A frame larger than a piece is still read whole, and the
  // inner max keeps the upper bound from falling below 1, which std::clamp requires.
  const int64_t piece_frames = std::clamp<int64_t>(kPieceBytes / frame_bytes, 1, std::max<int64_t>(1, frames));
  std::vector<uint8_t> piece(static_cast<size_t>(piece_frames * frame_bytes));
  std::vector<float> values;
  for (int64_t done = 0; done < frames;) {
    const int64_t want = std::min(piece_frames, frames - done);
    // Only whole frames count; as done advances by those alone, a frame cut by a short read is
    // read again from its start.
    const int64_t got =
        static_cast<int64_t>(file.read(data.offset + done * frame_bytes, piece.data(), static_cast<size_t>(want * frame_bytes))) /
        frame_bytes;
    if (got <= 0) break;
    values.resize(static_cast<size_t>(got * data.channels));
    // Channels are interleaved, so value i lies i sample widths into the piece.
    for (size_t i = 0; i < values.size(); ++i) values[i] = decode(piece.data() + i * static_cast<size_t>(data.sample_bytes));
    append_down_mix(values, data.channels, samples);
    done += got;
  }
  if (samples.empty()) throw InputError("holds no samples");
  return samples;
}

}  // namespace voxkiln::web
