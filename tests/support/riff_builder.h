// RIFF WAVE files built byte by byte for the tests of the source loader and
// the programs, including the malformed ones.
#ifndef VOXKILN_TESTS_SUPPORT_RIFF_BUILDER_H
#define VOXKILN_TESTS_SUPPORT_RIFF_BUILDER_H

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace riff_builder {

using Bytes = std::vector<uint8_t>;

inline void Append16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Append32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

inline void AppendCode(Bytes& bytes, const std::string& code) {
  for (size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(i < code.size() ? code[i] : ' '));
}

// The data of a "fmt " chunk of length bytes: the standard fields, then, from
// 18 bytes on, cbSize = length - 18 and that many bytes 0xEE.
inline Bytes FormatData(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                        size_t length = 16) {
  Bytes bytes;
  Append16(bytes, tag);
  Append16(bytes, channels);
  Append32(bytes, rate);
  Append32(bytes, rate * channels * (bits / 8));
  Append16(bytes, static_cast<uint16_t>(channels * (bits / 8)));
  Append16(bytes, bits);
  if (length >= 18) Append16(bytes, static_cast<uint16_t>(length - 18));
  bytes.resize(length, 0xEE);
  return bytes;
}

// Format tags of the layouts the tests make.
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagImaAdpcm = 0x11;
constexpr uint16_t kTagExtensible = 0xFFFE;

// The data of a 40-byte extensible "fmt " chunk: the standard fields with
// tag 0xFFFE and cbSize 22, valid bits = bits, a channel mask, and the
// sub-format {sub_tag-0000-0010-8000-00AA00389B71} (1 is PCM, 3 float).
inline Bytes ExtensibleFormatData(uint16_t sub_tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes bytes = FormatData(kTagExtensible, channels, rate, bits, 18);
  bytes[16] = 22;
  Append16(bytes, bits);
  Append32(bytes, channels == 1 ? 0x4u : 0x3u);
  Append16(bytes, sub_tag);
  const uint8_t rest[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  bytes.insert(bytes.end(), std::begin(rest), std::end(rest));
  return bytes;
}

inline Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes bytes;
  for (int16_t sample : samples) Append16(bytes, static_cast<uint16_t>(sample));
  return bytes;
}

// Chunks in the order added, each with its header; the result of Wave() or
// Form() is a whole file.
class RiffBuilder {
 public:
  // A chunk declaring data.size() bytes, padded to an even length.
  RiffBuilder& Chunk(const std::string& code, const Bytes& data) {
    return Declaring(code, static_cast<uint32_t>(data.size()), data, true);
  }

  // A chunk whose header declares declared bytes, followed by data as given
  // (longer or shorter than declared), padded only when pad is set and the
  // data's length is odd.
  RiffBuilder& Declaring(const std::string& code, uint32_t declared, const Bytes& data,
                         bool pad = false) {
    AppendCode(body_, code);
    Append32(body_, declared);
    body_.insert(body_.end(), data.begin(), data.end());
    if (pad && data.size() % 2 == 1) body_.push_back(0);
    return *this;
  }

  // Bytes appended as they are.
  RiffBuilder& Raw(const Bytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // The chunks inside a "RIFF" form of type form_type, the RIFF size being
  // declared_size or, when not given, the true one.
  Bytes Form(const std::string& form_type, std::optional<uint32_t> declared_size = {}) const {
    Bytes file;
    AppendCode(file, "RIFF");
    Append32(file, declared_size.value_or(static_cast<uint32_t>(body_.size() + 4)));
    AppendCode(file, form_type);
    file.insert(file.end(), body_.begin(), body_.end());
    return file;
  }

  Bytes Wave(std::optional<uint32_t> declared_size = {}) const { return Form("WAVE", declared_size); }

  // The chunks alone, without a form around them.
  const Bytes& Body() const { return body_; }

 private:
  Bytes body_;
};

// A well-formed mono 16-bit WAVE file at rate holding samples.
inline Bytes SimpleWave(uint32_t rate, const std::vector<int16_t>& samples, uint16_t channels = 1,
                        uint16_t bits = 16) {
  return RiffBuilder()
      .Chunk("fmt ", FormatData(kTagPcm, channels, rate, bits))
      .Chunk("data", Pcm16(samples))
      .Wave();
}

// A WAVE file with the "fmt " chunk data format and the samples as data.
inline Bytes WaveWithFormat(const Bytes& format, const std::vector<int16_t>& samples) {
  return RiffBuilder().Chunk("fmt ", format).Chunk("data", Pcm16(samples)).Wave();
}

}  // namespace riff_builder

#endif  // VOXKILN_TESTS_SUPPORT_RIFF_BUILDER_H
