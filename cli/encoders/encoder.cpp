/*
 * Runs a mode's encoding between the steps all modes share: the stream is set up first, and the
 * bytes are counted on their way to the sink.
 */
#include "cli/encoders/encoder.h"

#include <string>

#include "soundio/soundio_error.h"

namespace voxkiln::cli {

EncodeOutcome Encoder::encode(SampleStream& stream, const ByteSink& sink) const {
  stream.prepare(prepare_);
  stream.listen_for(rate_);
  size_t bytes = 0;
  run(stream, [&bytes, &sink](std::span<const uint8_t> piece) {
    bytes += piece.size();
    // Seed mode passes its buffer on without checking that it holds anything, so empty pieces are
    // dropped here.
    if (!piece.empty()) sink(piece);
  });
  const int64_t samples = stream.samples_read();
  if (bytes == 0) {
    // No file is better than an empty one: nothing could play it.
    throw soundio::FileError(stream.path(), "is too short to make one byte of ADPCM: " +
                                                std::to_string(samples) + (samples == 1 ? " sample" : " samples") +
                                                " at " + std::to_string(stream.rate()) +
                                                " Hz, and a byte holds two samples at " + std::to_string(rate_) +
                                                " Hz");
  }
  // Counts samples after preparation, so a trim shortens it: 22050 at 44100 Hz give 0.5.
  return {static_cast<double>(samples) / stream.rate(), stream.warnings()};
}

}  // namespace voxkiln::cli
