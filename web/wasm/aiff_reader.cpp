/*
 * Turns an AIFF or AIFF-C file into a Sound at the file's own rate. read_sound_file looks at the
 * first four bytes and hands the path to read_aiff or read_wave. read_aiff finds the two chunks it
 * needs, has parse_comm turn the common chunk into a Format, and passes sample_at with that Format
 * to read_frames, which does the reading in pieces and the checks for truncation. Whatever cannot
 * be used leaves as an InputError, so a Format that parse_comm returns has a sample width
 * sample_at can decode.
 */
#include "wasm/aiff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "settings/rates.h"
#include "wasm/pcm_file.h"
#include "wasm/wave_reader.h"

namespace voxkiln::web {
namespace {

uint32_t be32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a first byte of 0x80 or
  // more would be shifted into the sign bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The 80-bit extended float of the COMM chunk's rate; not a number for the
// infinities and not-a-numbers of that format.
double extended(const uint8_t* p) {
  // The top bit of the first byte is the sign, the next 15 bits are the exponent.
  const int exponent = (p[0] & 0x7F) << 8 | p[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | p[i];
  if (exponent == 0x7FFF) return std::numeric_limits<double>::quiet_NaN();
  // The mantissa carries its leading one explicitly at bit 63, hence the 63 taken off besides the
  // bias of 16383. For 44100 Hz the exponent is 0x400E and the mantissa 0xAC44 followed by zeros,
  // that is 44100 * 2^48; the power is 16398 - 16383 - 63 = -48, which gives 44100 back.
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (p[0] & 0x80) != 0 ? -magnitude : magnitude;
}

// A rate no file can have, for the refusal: ten significant digits at most.
std::string rate_text(double rate) {
  if (!std::isfinite(rate)) return "a rate that is not a finite number";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", rate);
  return std::string("a rate of ") + text + " Hz";
}

enum class Coding { kBigInteger, kLittleInteger, kFloat };

struct Format {
  Coding coding = Coding::kBigInteger;
  int bytes = 0;  // per sample
  int32_t channels = 0;
  int32_t rate = 0;
};

Format parse_comm(const std::vector<uint8_t>& comm, bool aifc) {
  // AIFF-C adds a four-byte compression type at offset 18, so 22 bytes must be there before it is
  // read.
  if (comm.size() < (aifc ? 22u : 18u)) throw InputError("damaged AIFF header: the common chunk is too short");
  Format format;
  format.channels = be16(&comm[0]);
  const int bits = be16(&comm[6]);
  const double rate = extended(&comm[8]);
  if (format.channels < 1) throw InputError("damaged AIFF header: 0 channels");
  // Written as a negated range so that a NaN rate, for which both comparisons are false, is
  // refused too. The cast to int32_t below relies on this check having passed.
  if (!(rate >= settings::kMinSoundRate && rate <= settings::kMaxSoundRate) || rate != std::floor(rate)) {
    throw InputError("damaged AIFF header: " + rate_text(rate));
  }
  format.rate = static_cast<int32_t>(rate);
  std::string type = aifc ? std::string(reinterpret_cast<const char*>(&comm[18]), 4) : "NONE";
  if (type == "NONE" || type == "twos") {
    if (bits < 1 || bits > 32) throw InputError(std::to_string(bits) + "-bit AIFF samples are not read here");
    // Odd widths take up whole bytes: 12-bit samples give (12 + 7) / 8 = 2.
    format.bytes = (bits + 7) / 8;
  } else if (type == "sowt" && bits > 8 && bits <= 32) {
    format.coding = Coding::kLittleInteger;
    format.bytes = (bits + 7) / 8;
  } else if (type == "fl32" || type == "FL32") {
    // For the float types the width comes from the type alone; the chunk's bit count is not
    // consulted.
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

// Decodes one sample of one channel at p, reading format.bytes bytes. Floats are reassembled from
// big-endian bytes and pass through unscaled. Integers are divided by their full scale: the 16-bit
// bytes 80 00 give -32768 / 32768 = -1.0, and 7F FF gives 32767 / 32768.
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
    // Takes the most significant byte first in either order, so the sign bit always lands in bit
    // 31.
    const uint8_t byte = format.coding == Coding::kBigInteger ? p[i] : p[format.bytes - 1 - i];
    word |= uint32_t{byte} << (24 - 8 * i);
  }
  const int32_t value = static_cast<int32_t>(word);
  // 32-bit samples go their own way, since 1 << 31 below does not fit an int; the division is done
  // in double and rounded to float once.
  if (format.bytes == 4) return static_cast<float>(static_cast<double>(value) / 2147483648.0);
  const int shift = 32 - 8 * format.bytes;
  // The right shift of a signed value copies the sign down, so negative samples stay negative.
  return static_cast<float>(value >> shift) / static_cast<float>(1 << (8 * format.bytes - 1));
}

std::string encoding_name(const Format& format, bool aifc) {
  return std::to_string(format.bytes * 8) + "-bit " + (format.coding == Coding::kFloat ? "float" : "integer") +
         (aifc ? " (AIFF-C)" : " (AIFF)");
}

}  // namespace

Sound read_aiff(const std::string& path) {
  PcmFile file(path);
  uint8_t head[12];
  // The read is tested first, so the comparisons never see a head that was not filled.
  if (!file.read_all(0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)) {
    throw InputError("is not an AIFF file (no FORM AIFF or AIFC)");
  }
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;

  // COMM and SSND may come either way round; the first of each counts.
  const std::vector<Chunk> chunks = form_chunks(file, false);
  const auto find = [&chunks](const char* id) {
    return std::find_if(chunks.begin(), chunks.end(), [id](const Chunk& c) { return c.id == id; });
  };
  const auto comm_chunk = find("COMM");
  if (comm_chunk == chunks.end()) throw InputError("damaged AIFF file: no common chunk");
  // The size is the file's own claim; the cap of 64 keeps a huge one from being allocated, and
  // parse_comm needs no more than 22 bytes.
  std::vector<uint8_t> comm(static_cast<size_t>(std::min<int64_t>(comm_chunk->size, 64)));
  if (!file.read_all(comm_chunk->data_offset, comm.data(), comm.size())) {
    throw InputError("damaged AIFF file: the common chunk is cut short");
  }
  const Format format = parse_comm(comm, aifc);
  const auto ssnd = find("SSND");
  if (ssnd == chunks.end()) throw InputError("damaged AIFF file: no sound data chunk");
  // Its data opens with the samples' offset and block size.
  uint8_t offsets[8];
  if ((!is_placeholder(ssnd->size) && ssnd->size < 8) || !file.read_all(ssnd->data_offset, offsets, sizeof offsets)) {
    throw InputError("damaged AIFF file: the sound data chunk is cut short");
  }
  // Held in 64 bits, so an offset near 2^32 cannot turn negative or wrap in the sums below.
  const int64_t skip = be32(offsets);
  if (!is_placeholder(ssnd->size) && skip > ssnd->size - 8) {
    throw InputError("damaged AIFF file: the sound data chunk's offset lies beyond it");
  }

  SampleData data;
  // With a chunk size of 4016 and an offset of 8, the samples begin 16 bytes into the chunk's data
  // and take up 4000 bytes.
  data.offset = ssnd->data_offset + 8 + skip;
  data.bytes = is_placeholder(ssnd->size) ? 0 : ssnd->size - 8 - skip;
  data.chunk = "sound data chunk";
  // In bounds because parse_comm has already refused a chunk of fewer than 18 bytes.
  data.frames = be32(&comm[2]);
  data.frames_by = "common chunk";
  data.sample_bytes = format.bytes;
  data.channels = format.channels;
  Sound sound;
  sound.rate = format.rate;
  sound.channels = format.channels;
  sound.encoding = encoding_name(format, aifc);
  sound.samples = read_frames(file, data, [&format](const uint8_t* p) { return sample_at(p, format); });
  return sound;
}

Sound read_sound_file(const std::string& path) {
  uint8_t head[4] = {};
  // If four bytes cannot be read, the cleared first byte makes the FORM test fail and the path
  // goes to read_wave. A file that cannot be opened throws here already.
  if (!PcmFile(path).read_all(0, head, sizeof head)) head[0] = 0;
  if (std::memcmp(head, "FORM", 4) == 0) return read_aiff(path);
  return read_wave(path);
}

}  // namespace voxkiln::web
