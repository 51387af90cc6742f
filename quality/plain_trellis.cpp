// The independent trellis (plain_trellis.h).
#include "quality/plain_trellis.h"

#include <algorithm>
#include <cmath>

#include "codec/adpcm.h"

namespace voxkiln::quality {

namespace {

struct Path {
  int32_t accumulator;
  int32_t step_index;
  double cost;
};

struct Candidate {
  double cost;
  int32_t parent;  // path index in the previous sample
  int32_t code;
  int32_t accumulator;
  int32_t step_index;
};

constexpr uint64_t kIndexMask = 0xFFFFFFFFu;

struct Back {
  uint16_t parent;
  uint8_t code;
};

}  // namespace

std::vector<uint8_t> plain_trellis(std::span<const float> targets, const PlainTrellisOptions& options) {
  const models::DecoderModel model = options.model;
  const models::ModelLimits limits = models::model_limits(model);
  const bool clamp = options.clamp && models::has_clamp(model);
  // Without the clamp, kept kStartMargin inside the limits, as best mode keeps
  // a file for decoders that start elsewhere.
  const int32_t margin = clamp ? 0 : models::kStartMargin;
  const CodeOutcomeTable& outcomes = models::outcomes(model);
  std::vector<std::vector<Back>> back(targets.size());
  std::vector<Path> paths = {{0, 0, 0.0}};
  std::vector<Candidate> candidates;
  // Per state, the stamp of the sample (upper half) and the index in
  // `unique` of the cheapest extension reaching it then.
  std::vector<uint64_t> best_at(static_cast<size_t>(limits.max - limits.min + 1) * kStepSizeCount, 0);
  std::vector<uint32_t> unique;  // candidates' indices
  for (size_t t = 0; t < targets.size(); ++t) {
    candidates.clear();
    for (size_t p = 0; p < paths.size(); ++p) {
      const int32_t base = models::delta_base(models::row(model).accumulator, paths[p].accumulator);
      for (int code = 0; code < kCodeCount; ++code) {
        const CodeOutcome& outcome = outcomes.at[paths[p].step_index][code];
        int32_t next = base + outcome.delta;
        if (next < limits.min + margin || next > limits.max - margin) {
          if (!clamp) continue;
          next = std::clamp(next, limits.min, limits.max);
        }
        const double error = targets[t] - static_cast<float>(next);
        candidates.push_back({paths[p].cost + error * error, static_cast<int32_t>(p), code, next,
                              outcome.next_step_index});
      }
    }
    // Of the extensions reaching one state the cheapest, the earlier on a
    // tie; then these in order of cost (on a tie, of position) until the
    // width is full.
    const uint64_t stamp = uint64_t{t + 1} << 32;
    unique.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      uint64_t& mark = best_at[static_cast<size_t>(c.accumulator - limits.min) * kStepSizeCount + c.step_index];
      if ((mark & ~kIndexMask) != stamp) {
        mark = stamp | unique.size();
        unique.push_back(static_cast<uint32_t>(i));
      } else if (c.cost < candidates[unique[mark & kIndexMask]].cost) {
        unique[mark & kIndexMask] = static_cast<uint32_t>(i);
      }
    }
    const auto in_order = [&](uint32_t a, uint32_t b) {
      return candidates[a].cost < candidates[b].cost || (candidates[a].cost == candidates[b].cost && a < b);
    };
    const size_t wanted = options.per_index > 0 ? unique.size() : std::min(unique.size(), size_t(options.width));
    std::partial_sort(unique.begin(), unique.begin() + static_cast<long>(wanted), unique.end(), in_order);
    std::vector<Path> next_paths;
    int at_index[kStepSizeCount] = {};
    for (size_t u = 0; u < wanted && static_cast<int>(next_paths.size()) < options.width; ++u) {
      const Candidate& c = candidates[unique[u]];
      if (options.per_index > 0 && at_index[c.step_index] == options.per_index) continue;
      ++at_index[c.step_index];
      next_paths.push_back({c.accumulator, c.step_index, c.cost});
      back[t].push_back({static_cast<uint16_t>(c.parent), static_cast<uint8_t>(c.code)});
    }
    const double cheapest = next_paths.front().cost;
    for (Path& p : next_paths) p.cost -= cheapest;
    paths = std::move(next_paths);
  }
  std::vector<uint8_t> bytes((targets.size() + 1) / 2, 0);
  size_t slot = 0;  // the cheapest: candidates were taken in order of cost
  for (size_t t = targets.size(); t-- > 0;) {
    bytes[t / 2] |= static_cast<uint8_t>(back[t][slot].code << (t % 2 ? 4 : 0));
    slot = back[t][slot].parent;
  }
  return bytes;
}

}  // namespace voxkiln::quality
