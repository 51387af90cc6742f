/*
 * Gathers playback figures from an ADPCM stream in one pass, without holding the decoded stream.
 * Each add feeds the clamp counters and then decodes the same bytes, carrying state_ on, so pieces
 * must come in stream order. stats() builds its result from a copy, so it can be called between
 * pieces.
 */
#include "cli/encoders/adpcm_stats.h"

#include "codec/chip_rates.h"

#include <algorithm>
#include <cstdlib>

namespace voxkiln::cli {
namespace {

constexpr size_t kPieceBytes = size_t{1} << 16;

}  // namespace

std::vector<models::ClampCounter> AdpcmStatsCounter::make_clamp_counters() {
  std::vector<models::ClampCounter> counters;
  for (const models::DecoderModel model : models::kAllModels) counters.emplace_back(model, models::row(model).start);
  return counters;
}

void AdpcmStatsCounter::add(std::span<const uint8_t> bytes) {
  for (models::ClampCounter& counter : clamps_) counter.add(bytes);
  const models::ModelLimits limits = models::model_limits(model_);
  // Decoding at most 65536 bytes, or 131072 samples, at a time bounds the accumulator buffer
  // however large the input is.
  for (size_t done = 0; done < bytes.size(); done += kPieceBytes) {
    accumulators_.clear();
    const size_t piece = std::min(kPieceBytes, bytes.size() - done);
    models::decode_to_accumulators(model_, bytes.subspan(done, piece), state_, accumulators_);
    for (const int32_t value : accumulators_) {
      stats_.peak = std::max(stats_.peak, std::abs(value));
      if (value == limits.min || value == limits.max) ++stats_.limit_hits;
      sum_ += value;
    }
  }
  stats_.samples += 2 * static_cast<int64_t>(bytes.size());
}

AdpcmStats AdpcmStatsCounter::stats() const {
  AdpcmStats stats = stats_;
  for (const models::ClampCounter& counter : clamps_) stats.clamps.push_back(counter.use());
  // An empty stream keeps an offset of 0.0 instead of dividing by zero.
  if (stats.samples > 0) stats.dc_offset = static_cast<double>(sum_) / static_cast<double>(stats.samples);
  return stats;
}

void write_chip_lengths(report::JsonWriter& json, int64_t samples) {
  json.key("lengths");
  json.begin_array();
  for (const int32_t rate : kChipRates) {
    json.begin_object();
    json.key("rate_hz");
    json.integer(rate);
    json.key("seconds");
    json.number(static_cast<double>(samples) / rate);
    json.end_object();
  }
  json.end_array();
}

}  // namespace voxkiln::cli
