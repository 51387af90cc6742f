/*
 * Finds the format and data chunks of a RIFF WAVE form, checks the format, and has read_frames
 * pull the stored samples through sample_at into one channel. parse_format must succeed before any
 * sample is read, because sample_at picks its decoding from the checked Format alone. Whatever
 * cannot be used ends in an InputError, so a returned Sound is complete.
 */
#include "wasm/wave_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/rates.h"
#include "wasm/pcm_file.h"

namespace voxkiln::web {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The channels a WAVE header may declare: more is taken for a damaged header
// (libsndfile's limit too). Frames are then at most 8 KiB.
constexpr int32_t kMaxChannels = 1024;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more shifted
// by 24 would not fit.
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct Format {
  bool is_float = false;
  int bytes = 0;  // per sample
  int32_t channels = 0;
  int32_t rate = 0;
};

// Returns only formats that sample_at can decode: integers of 1 to 4 bytes, floats of 4 or 8.
Format parse_format(const std::vector<uint8_t>& fmt) {
  if (fmt.size() < 16) throw InputError("damaged WAVE header: the format chunk is too short");
  uint16_t tag = le16(&fmt[0]);
  Format format;
  format.channels = le16(&fmt[2]);
  const uint32_t rate = le32(&fmt[4]);
  const uint16_t block_align = le16(&fmt[12]);
  const uint16_t bits = le16(&fmt[14]);
  // An extensible header keeps the real encoding in its sub-format, so the tag is replaced before
  // it is judged and before is_float is set from it.
  if (tag == kFormatExtensible) {
    if (fmt.size() < 40) throw InputError("damaged WAVE header: the extensible format chunk is too short");
    tag = le16(&fmt[24]);  // the first two bytes of the sub-format GUID
  }
  if (tag != kFormatPcm && tag != kFormatFloat) {
    throw InputError("WAVE encoding " + std::to_string(tag) +
                     " is not read here (integer PCM and float only); convert it to PCM first");
  }
  if (format.channels < 1) throw InputError("damaged WAVE header: 0 channels");
  if (format.channels > kMaxChannels) {
    throw InputError("damaged WAVE header: " + std::to_string(format.channels) + " channels, more than " +
                     std::to_string(kMaxChannels));
  }
  if (!settings::sound_rate_in_range(rate)) {
    throw InputError("damaged WAVE header: a rate of " + std::to_string(rate) + " Hz");
  }
  format.rate = static_cast<int32_t>(rate);
  format.is_float = tag == kFormatFloat;
  const bool known = format.is_float ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!known) {
    throw InputError(std::to_string(bits) + "-bit " + (format.is_float ? "float" : "integer") +
                     " samples are not read here");
  }
  format.bytes = bits / 8;
  // The frame size must follow from the other two fields: 2 channels of 24 bits need 6 bytes.
  // Frames are later stepped through by sample size and channels, so a header with padded frames
  // is refused here.
  if (block_align != format.bytes * format.channels) {
    throw InputError("damaged WAVE header: " + std::to_string(block_align) + " bytes per frame for " +
                     std::to_string(format.channels) + " channels of " + std::to_string(bits) + " bits");
  }
  return format;
}

float sample_at(const uint8_t* p, const Format& format) {
  switch (format.bytes) {
    case 1:
      // 0 gives -1.0, 128 gives 0.0 and 255 gives 127/128.
      return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case 2:
      return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
    case 3: {
      // The three bytes go into the top of the word so that the shift back down copies the sign:
      // FF FF FF becomes 0xFFFFFF00, then -1.
      const uint32_t bits = uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24;
      const int32_t value = static_cast<int32_t>(bits) >> 8;  // the sign from bit 23
      return static_cast<float>(value) / 8388608.0f;
    }
    case 4:
      if (format.is_float) {
        float value;
        const uint32_t bits = le32(p);
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
      return static_cast<float>(static_cast<double>(static_cast<int32_t>(le32(p))) / 2147483648.0);
    // Only 8 bytes are left here, which parse_format allows for float alone.
    default: {
      const uint64_t bits = uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return static_cast<float>(value);
    }
  }
}

std::string encoding_name(const Format& format) {
  return std::to_string(format.bytes * 8) + "-bit " + (format.is_float ? "float" : "integer");
}

}  // namespace

Sound read_wave(const std::string& path) {
  PcmFile file(path);
  uint8_t head[12];
  // The read is tested first, so head is never compared unfilled and a file under 12 bytes is
  // refused.
  if (!file.read_all(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    throw InputError("is not a WAVE file (no RIFF WAVE form)");
  }
  // The data chunk may come before or after the format chunk.
  const std::vector<Chunk> chunks = form_chunks(file, true);
  // Gives the first chunk with that id; later duplicates are ignored.
  const auto find = [&chunks](const char* id) {
    return std::find_if(chunks.begin(), chunks.end(), [id](const Chunk& c) { return c.id == id; });
  };
  const auto fmt_chunk = find("fmt ");
  if (fmt_chunk == chunks.end()) throw InputError("damaged WAVE file: no format chunk");
  // The cap keeps a huge stated size from being allocated; 64 bytes cover all that parse_format
  // looks at. An empty chunk passes the read and is refused there as too short.
  std::vector<uint8_t> fmt(static_cast<size_t>(std::min<int64_t>(fmt_chunk->size, 64)));
  if (!file.read_all(fmt_chunk->data_offset, fmt.data(), fmt.size())) {
    throw InputError("damaged WAVE file: the format chunk is cut short");
  }
  const Format format = parse_format(fmt);
  const auto data_chunk = find("data");
  if (data_chunk == chunks.end()) throw InputError("damaged WAVE file: no data chunk");

  SampleData data;
  data.offset = data_chunk->data_offset;
  // Passed on as stated, since read_frames judges it against the file's end. data.frames stays 0,
  // as no separate frame count is taken from the file.
  data.bytes = data_chunk->size;
  data.chunk = "data chunk";
  data.sample_bytes = format.bytes;
  data.channels = format.channels;
  Sound sound;
  sound.rate = format.rate;
  sound.channels = format.channels;
  sound.encoding = encoding_name(format);
  sound.samples = read_frames(file, data, [&format](const uint8_t* p) { return sample_at(p, format); });
  return sound;
}

}  // namespace voxkiln::web
