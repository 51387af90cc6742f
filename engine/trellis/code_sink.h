// Where a search puts the codes it has decided: packed two to a byte, the
// earlier code in the low half, and optionally the accumulator the search
// itself computed for each code (the reconstruction the tests compare with
// the decoder's).
#pragma once

#include <cstdint>
#include <vector>

namespace voxkiln::trellis {

class CodeSink {
 public:
  void put(uint8_t code, int32_t accumulator) {
    if (reconstruction_) reconstruction_->push_back(accumulator);
    ++count_;
    if (!have_low_) {
      low_ = code;
      have_low_ = true;
      return;
    }
    bytes_->push_back(static_cast<uint8_t>((code << 4) | low_));
    have_low_ = false;
  }

  // The vectors the next codes go to; a code waiting for its byte's high
  // half stays waiting.
  void bind(std::vector<uint8_t>* bytes, std::vector<int32_t>* reconstruction) {
    bytes_ = bytes;
    reconstruction_ = reconstruction;
  }

  uint64_t count() const { return count_; }

 private:
  std::vector<uint8_t>* bytes_ = nullptr;
  std::vector<int32_t>* reconstruction_ = nullptr;
  uint64_t count_ = 0;
  uint8_t low_ = 0;
  bool have_low_ = false;
};

}  // namespace voxkiln::trellis
