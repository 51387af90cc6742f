#include "wasm/aiff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "settings/rates.h"
#include "wasm/wave_reader.h"

namespace voxkiln::web {
namespace {

// Bytes read per call, whole frames of them (at least one).
constexpr int64_t kPieceBytes = int64_t{1} << 20;

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The 80-bit extended float of the COMM chunk's rate, or 0 where it is not
// a finite positive number.
double extended(const uint8_t* p) {
  const int exponent = (p[0] & 0x7F) << 8 | p[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | p[i];
  if ((p[0] & 0x80) != 0 || exponent == 0x7FFF || mantissa == 0) return 0;
  return std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

enum class Coding { kBigInteger, kLittleInteger, kFloat };

struct Format {
  Coding coding = Coding::kBigInteger;
  int bytes = 0;  // per sample
  int32_t channels = 0;
  int32_t rate = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Format parse_comm(const std::vector<uint8_t>& comm, bool aifc) {
  if (comm.size() < (aifc ? 22u : 18u)) throw InputError("damaged AIFF header: the common chunk is too short");
  Format format;
  format.channels = be16(&comm[0]);
  const int bits = be16(&comm[6]);
  const double rate = extended(&comm[8]);
  if (format.channels < 1) throw InputError("damaged AIFF header: 0 channels");
  if (!(rate >= settings::kMinSoundRate && rate <= settings::kMaxSoundRate) || rate != std::floor(rate)) {
    throw InputError("damaged AIFF header: a rate of " + std::to_string(rate) + " Hz");
  }
  format.rate = static_cast<int32_t>(rate);
  std::string type = aifc ? std::string(reinterpret_cast<const char*>(&comm[18]), 4) : "NONE";
  if (type == "NONE" || type == "twos") {
    if (bits < 1 || bits > 32) throw InputError(std::to_string(bits) + "-bit AIFF samples are not read here");
    format.bytes = (bits + 7) / 8;
  } else if (type == "sowt" && bits > 8 && bits <= 32) {
    format.coding = Coding::kLittleInteger;
    format.bytes = (bits + 7) / 8;
  } else if (type == "fl32" || type == "FL32") {
    format.coding = Coding::kFloat;
    format.bytes = 4;
  } else if (type == "fl64" || type == "FL64") {
    format.coding = Coding::kFloat;
    format.bytes = 8;
  } else {
    throw InputError("AIFF-C compression \"" + type +
                     "\" is not read here (uncompressed, sowt and float only); convert it to PCM first");
  }
  return format;
}

float sample_at(const uint8_t* p, const Format& format) {
  if (format.coding == Coding::kFloat) {
    if (format.bytes == 4) {
      const uint32_t bits = be32(p);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    const uint64_t bits = uint64_t{be32(p)} << 32 | be32(p + 4);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<float>(value);
  }
  // The sample left-justified in 32 bits, as both byte orders store it.
  uint32_t word = 0;
  for (int i = 0; i < format.bytes; ++i) {
    const uint8_t byte = format.coding == Coding::kBigInteger ? p[i] : p[format.bytes - 1 - i];
    word |= uint32_t{byte} << (24 - 8 * i);
  }
  const int32_t value = static_cast<int32_t>(word);
  if (format.bytes == 4) return static_cast<float>(static_cast<double>(value) / 2147483648.0);
  const int shift = 32 - 8 * format.bytes;
  return static_cast<float>(value >> shift) / static_cast<float>(1 << (8 * format.bytes - 1));
}

std::string encoding_name(const Format& format, bool aifc) {
  return std::to_string(format.bytes * 8) + "-bit " + (format.coding == Coding::kFloat ? "float" : "integer") +
         (aifc ? " (AIFF-C)" : " (AIFF)");
}

}  // namespace

Sound read_aiff(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw InputError("cannot be opened");
  uint8_t head[12];
  if (std::fread(head, 1, 12, file.get()) != 12 || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)) {
    throw InputError("is not an AIFF file (no FORM AIFF or AIFC)");
  }
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  std::fseek(file.get(), 0, SEEK_END);
  const int64_t file_size = std::ftell(file.get());

  // The chunks in order: COMM and SSND may come either way round.
  std::vector<uint8_t> comm;
  int64_t data_offset = -1;
  int64_t data_bytes = 0;
  for (int64_t at = 12; at + 8 <= file_size;) {
    uint8_t header[8];
    std::fseek(file.get(), static_cast<long>(at), SEEK_SET);
    if (std::fread(header, 1, 8, file.get()) != 8) break;
    const int64_t size = be32(header + 4);
    if (std::memcmp(header, "COMM", 4) == 0 && comm.empty()) {
      comm.resize(static_cast<size_t>(std::min<int64_t>(size, 64)));
      if (std::fread(comm.data(), 1, comm.size(), file.get()) != comm.size()) {
        throw InputError("damaged AIFF file: the common chunk is cut short");
      }
    } else if (std::memcmp(header, "SSND", 4) == 0 && data_offset < 0) {
      uint8_t offsets[8];
      if (size < 8 || std::fread(offsets, 1, 8, file.get()) != 8) {
        throw InputError("damaged AIFF file: the sound data chunk is cut short");
      }
      const int64_t skip = be32(offsets);
      data_offset = at + 16 + skip;
      data_bytes = std::max<int64_t>(0, size - 8 - skip);
    }
    at += 8 + size + (size & 1);
  }
  if (comm.empty()) throw InputError("damaged AIFF file: no common chunk");
  const Format format = parse_comm(comm, aifc);
  if (data_offset < 0) throw InputError("damaged AIFF file: no sound data chunk");

  const int64_t frame_bytes = int64_t{format.bytes} * format.channels;
  // Declared sizes are not trusted: the data ends at the file's end.
  const int64_t present = std::max<int64_t>(0, file_size - data_offset);
  const int64_t frames_present = std::min(data_bytes, present) / frame_bytes;
  if (frames_present > kMaxFrames) {
    throw InputError("is too long: " + std::to_string(frames_present) + " frames, more than the page takes (" +
                     std::to_string(kMaxFrames) + ", about 23 minutes at 48 kHz); cut it into parts");
  }
  Sound sound;
  sound.rate = format.rate;
  sound.channels = format.channels;
  sound.encoding = encoding_name(format, aifc);
  sound.samples.reserve(static_cast<size_t>(frames_present));
  std::fseek(file.get(), static_cast<long>(data_offset), SEEK_SET);
  const int64_t piece_frames = std::max<int64_t>(1, kPieceBytes / frame_bytes);
  std::vector<uint8_t> piece(static_cast<size_t>(piece_frames * frame_bytes));
  std::vector<float> values;
  for (int64_t frames = 0; frames < frames_present;) {
    const int64_t want = std::min(piece_frames, frames_present - frames);
    const int64_t got =
        static_cast<int64_t>(std::fread(piece.data(), 1, static_cast<size_t>(want * frame_bytes), file.get())) /
        frame_bytes;
    if (got <= 0) break;
    values.resize(static_cast<size_t>(got * format.channels));
    for (int64_t i = 0; i < got * format.channels; ++i) {
      values[static_cast<size_t>(i)] = sample_at(piece.data() + i * format.bytes, format);
    }
    append_down_mix(values, format.channels, sound.samples);
    frames += got;
  }
  if (sound.samples.empty()) throw InputError("holds no samples");
  return sound;
}

Sound read_sound_file(const std::string& path) {
  uint8_t head[12] = {};
  {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) throw InputError("cannot be opened");
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) head[0] = 0;
  }
  if (std::memcmp(head, "FORM", 4) == 0) return read_aiff(path);
  return read_wave(path);
}

}  // namespace voxkiln::web
