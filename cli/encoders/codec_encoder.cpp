/*
 * Drives the C library's encoder handle and carries its output through one fixed buffer into the
 * caller's vector. Samples go in through any number of writes, and finish then drains what the
 * library still holds. Output is appended, so one vector can gather a whole stream; after a
 * CodecError it still holds the bytes of the calls that succeeded.
 */
#include "cli/encoders/codec_encoder.h"

#include <type_traits>

namespace voxkiln::cli {
namespace {

// Bytes taken from the library per call.
constexpr size_t kRoomBytes = 1 << 16;

}  // namespace

CodecError::CodecError(int status) : std::runtime_error(voxkiln_status_name(status)), status_(status) {}

CodecEncoder::CodecEncoder(const voxkiln_encoder_options& options) : room_(kRoomBytes) {
  const voxkiln_status status = voxkiln_encoder_create(&options, &encoder_);
  if (status != VOXKILN_OK) throw CodecError(status);
}

CodecEncoder::~CodecEncoder() { voxkiln_encoder_destroy(encoder_); }

void CodecEncoder::set_threads(int32_t threads) {
  const voxkiln_status status = voxkiln_encoder_set_threads(encoder_, threads);
  if (status != VOXKILN_OK) throw CodecError(status);
}

template <typename Sample>
void CodecEncoder::write_samples(std::span<const Sample> samples, std::vector<uint8_t>& bytes) {
  // One call may take just part of the samples, so the loop drops the `used` ones and calls again
  // with the rest. An empty span makes no call at all.
  while (!samples.empty()) {
    size_t used = 0;
    size_t written = 0;
    voxkiln_status status;
    if constexpr (std::is_same_v<Sample, int16_t>) {
      status = voxkiln_encoder_write_s16(encoder_, samples.data(), samples.size(), &used, room_.data(), room_.size(),
                                         &written);
    } else {
      status = voxkiln_encoder_write_float(encoder_, samples.data(), samples.size(), &used, room_.data(),
                                           room_.size(), &written);
    }
    if (status != VOXKILN_OK) throw CodecError(status);
    bytes.insert(bytes.end(), room_.begin(), room_.begin() + static_cast<std::ptrdiff_t>(written));
    samples = samples.subspan(used);
  }
}

void CodecEncoder::write(std::span<const int16_t> samples, std::vector<uint8_t>& bytes) {
  write_samples(samples, bytes);
}

void CodecEncoder::write(std::span<const float> samples, std::vector<uint8_t>& bytes) {
  write_samples(samples, bytes);
}

void CodecEncoder::finish(std::vector<uint8_t>& bytes) {
  for (;;) {
    size_t written = 0;
    const voxkiln_status status = voxkiln_encoder_finish(encoder_, room_.data(), room_.size(), &written);
    // Unlike in the writes, a positive status is no failure here: it means more bytes are to come,
    // so they are appended and the library is asked again until VOXKILN_OK.
    if (status < 0) throw CodecError(status);
    bytes.insert(bytes.end(), room_.begin(), room_.begin() + static_cast<std::ptrdiff_t>(written));
    if (status == VOXKILN_OK) return;
  }
}

}  // namespace voxkiln::cli
