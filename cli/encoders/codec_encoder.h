// libvoxkiln-codec's encoder object for the program's encoders: made from
// the library's options, fed pieces of samples, its bytes appended to a
// vector. Every mode of `voxkiln encode` runs through it, so the program
// exercises the library that other programs link.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "voxkiln_codec.h"

namespace voxkiln::cli {

// A status the library returned, in its words (voxkiln_status_name).
class CodecError : public std::runtime_error {
 public:
  explicit CodecError(int status);
  int status() const { return status_; }

 private:
  int status_;
};

class CodecEncoder {
 public:
  // Throws CodecError when the library refuses the options.
  explicit CodecEncoder(const voxkiln_encoder_options& options);
  ~CodecEncoder();
  CodecEncoder(const CodecEncoder&) = delete;
  CodecEncoder& operator=(const CodecEncoder&) = delete;

  // The threads each write may use (voxkiln_encoder_set_threads). Throws
  // CodecError.
  void set_threads(int32_t threads);
  // Encodes the samples and appends the bytes decided so far. Throws
  // CodecError.
  void write(std::span<const int16_t> samples, std::vector<uint8_t>& bytes);
  void write(std::span<const float> samples, std::vector<uint8_t>& bytes);
  // Appends the stream's last bytes. Throws CodecError.
  void finish(std::vector<uint8_t>& bytes);

 private:
  template <typename Sample>
  void write_samples(std::span<const Sample> samples, std::vector<uint8_t>& bytes);

  voxkiln_encoder* encoder_ = nullptr;
  std::vector<uint8_t> room_;  // the library's output, before it is appended
};

}  // namespace voxkiln::cli
