// The search encoder of best mode: MSM6258 ADPCM codes chosen by searching
// ahead against a decoder model, instead of one sample at a time.
//
// Targets are the accumulator values wanted after each code, in the
// accumulator's own units (the chip's range is -2048..2047). Targets beyond
// the range are allowed: the search then comes as near as codes that stay
// inside allow, or, with use_clamp, lets the model's clamp hold the limit. Targets come in pieces of any size; the bytes out are the same
// for any division of the same targets, and the same on every run. Memory is
// bounded on any length: codes are committed within a bounded delay.
//
//   SearchEncoder encoder(options);       // throws std::invalid_argument
//   encoder.push(piece, bytes);           // appends the bytes decided so far
//   ...
//   encoder.finish(bytes);                // appends the rest
//
// Bytes hold two codes, the earlier in the low half. An odd number of
// targets is completed with one more sample that holds the last target.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "trellis/code_sink.h"
#include "trellis/search_options.h"

namespace voxkiln::trellis {

class Searcher;

class SearchEncoder {
 public:
  explicit SearchEncoder(const SearchOptions& options);
  ~SearchEncoder();
  SearchEncoder(SearchEncoder&&) noexcept;
  SearchEncoder& operator=(SearchEncoder&&) noexcept;

  // Appends to `bytes` the bytes whose codes are decided. A target that is
  // not finite counts as 0; targets are held to +-65536, far beyond any model.
  void push(std::span<const float> targets, std::vector<uint8_t>& bytes);
  // Ends the stream and appends the remaining bytes. Nothing may be pushed after it.
  void finish(std::vector<uint8_t>& bytes);

  // Where to append the accumulator value the search itself computed for
  // each committed code, in order (nullptr: nowhere). Decoding the bytes
  // under the options' model gives exactly these values.
  void set_reconstruction(std::vector<int32_t>* accumulators);

 private:
  std::unique_ptr<Searcher> searcher_;
  CodeSink sink_;
  std::vector<int32_t>* reconstruction_ = nullptr;
  std::vector<float> clean_;
  uint64_t samples_in_ = 0;  // targets taken so far
  float last_target_ = 0;
  bool finished_ = false;
};

}  // namespace voxkiln::trellis
