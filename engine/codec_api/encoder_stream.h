// The encoders behind voxkiln_encoder: each turns pieces of at most
// kPieceSamples samples into bytes. The C functions (encoder_api.cpp) feed
// them piece by piece and hand the bytes on as the caller's buffer allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "best/best_options.h"
#include "voxkiln_codec.h"

namespace voxkiln::codec_api {

// Samples encoded per piece: small enough that seed mode's worst-case output
// for one piece fits a buffer allocated up front.
inline constexpr size_t kPieceSamples = 1024;

class EncoderStream {
 public:
  virtual ~EncoderStream() = default;
  // The most samples one encode call takes: kPieceSamples, or more once
  // set_threads has allowed a seed stream longer pieces.
  virtual size_t piece_samples() const { return kPieceSamples; }
  // The threads one piece may run on (voxkiln_encoder_set_threads); a
  // stream that works on one thread ignores it. May throw std::bad_alloc.
  virtual void set_threads(int32_t threads) { (void)threads; }
  // The bytes of up to piece_samples() more samples; they stay valid until
  // the next call. May throw (std::bad_alloc in best mode).
  virtual std::span<const uint8_t> encode(std::span<const int16_t> samples) = 0;
  virtual std::span<const uint8_t> encode(std::span<const float> samples) = 0;
  // The stream's last bytes. Nothing is encoded after it.
  virtual std::span<const uint8_t> finish() = 0;
};

// The status of `options` for a new encoder: VOXKILN_OK or what is wrong.
voxkiln_status check_options(const voxkiln_encoder_options& options);

// An encoder for valid options (check_options gave VOXKILN_OK). Throws
// std::bad_alloc.
std::unique_ptr<EncoderStream> make_seed_stream(const voxkiln_encoder_options& options);
std::unique_ptr<EncoderStream> make_best_stream(const voxkiln_encoder_options& options);

}  // namespace voxkiln::codec_api
