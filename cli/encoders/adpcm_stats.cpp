#include "cli/encoders/adpcm_stats.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "models/decoder_model.h"

namespace voxkiln::cli {
namespace {

constexpr size_t kPieceBytes = size_t{1} << 16;

}  // namespace

AdpcmStats adpcm_stats(std::span<const uint8_t> bytes) {
  using models::DecoderModel;
  constexpr models::ModelLimits limits = models::model_limits(DecoderModel::kChip);
  AdpcmStats stats;
  models::ModelState state;
  std::vector<int32_t> accumulators;
  int64_t sum = 0;  // at most 2^29 samples of magnitude 2^11: fits easily
  for (size_t done = 0; done < bytes.size(); done += kPieceBytes) {
    accumulators.clear();
    const size_t piece = std::min(kPieceBytes, bytes.size() - done);
    models::decode_to_accumulators(DecoderModel::kChip, bytes.subspan(done, piece), state, accumulators);
    for (const int32_t value : accumulators) {
      stats.peak = std::max(stats.peak, std::abs(value));
      if (value == limits.min || value == limits.max) ++stats.limit_hits;
      sum += value;
    }
  }
  stats.samples = 2 * static_cast<int64_t>(bytes.size());
  if (stats.samples > 0) stats.dc_offset = static_cast<double>(sum) / static_cast<double>(stats.samples);
  return stats;
}

}  // namespace voxkiln::cli
