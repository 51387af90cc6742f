// The work every search beyond greedy repeats for each sample: extending a
// set of paths (or tree nodes) by the few codes nearest the target.
//
// Nodes are stored field by field so that the extension runs on the
// compiler's vector units; extension w of node i goes to index w * n + i.
#pragma once

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "trellis/code_order.h"
#include "trellis/error_measure.h"
#include "trellis/model_kernel.h"

namespace voxkiln::trellis {

// Per step index: the step and 8 / step, the scale on which the deltas of
// magnitudes 0..7 lie near 1, 3, 5, ..., 15.
struct StepConstants {
  int32_t step[kStepSizeCount];
  float eighths[kStepSizeCount];
};

constexpr StepConstants make_step_constants() {
  StepConstants c{};
  for (int i = 0; i < kStepSizeCount; ++i) {
    c.step[i] = StepSizeTable[i];
    c.eighths[i] = 8.0f / static_cast<float>(StepSizeTable[i]);
  }
  return c;
}

inline constexpr StepConstants kSteps = make_step_constants();

// Decoder states, costs and shaped-error states of a set of nodes.
struct NodeFields {
  std::vector<int32_t> accumulator;
  std::vector<int32_t> step_index;
  std::vector<int32_t> step;      // StepSizeTable[step_index]
  std::vector<float> eighths;     // kSteps.eighths[step_index]
  std::vector<float> cost;
  std::vector<float> shape[4];    // the shaped error's low-pass state, when shaped

  void resize(size_t n, bool shaped) {
    accumulator.resize(n);
    step_index.resize(n);
    step.resize(n);
    eighths.resize(n);
    cost.resize(n);
    if (shaped) {
      for (auto& s : shape) s.resize(n);
    }
  }

  void set_state(size_t i, int32_t new_accumulator, int32_t new_step_index) {
    accumulator[i] = new_accumulator;
    step_index[i] = new_step_index;
    step[i] = kSteps.step[new_step_index];
    eighths[i] = kSteps.eighths[new_step_index];
  }

  // Node `to` becomes a copy of node `i` of `from`.
  template <bool kShaped>
  void copy_from(size_t to, const NodeFields& from, size_t i) {
    accumulator[to] = from.accumulator[i];
    step_index[to] = from.step_index[i];
    step[to] = from.step[i];
    eighths[to] = from.eighths[i];
    cost[to] = from.cost[i];
    if constexpr (kShaped) {
      for (int q = 0; q < 4; ++q) shape[q][to] = from.shape[q][i];
    }
  }

  // The shaped-error state of node i after `error`, stored at node `to` of `into`.
  void advance_shape(const ErrorShape& measure, size_t i, float error, NodeFields& into, size_t to) const {
    ShapeState s{{shape[0][i], shape[1][i], shape[2][i], shape[3][i]}};
    measure.advance(s, error);
    for (int q = 0; q < 4; ++q) into.shape[q][to] = s.s[q];
  }
};

// The cost of `error` for node i (its parent cost not included).
template <bool kShaped>
inline float error_cost(const NodeFields& nodes, const ErrorShape& measure, int i, float error) {
  if constexpr (kShaped) {
    const float y1 = measure.section(0).b0 * error + nodes.shape[0][i];
    const float y2 = measure.section(1).b0 * y1 + nodes.shape[2][i];
    return y2 * y2 + measure.lambda() * (error * error);
  } else {
    return error * error;
  }
}

// The cost of an extension that leaves the search's range: never kept.
inline constexpr float kOutOfRange = std::numeric_limits<float>::infinity();
inline constexpr int32_t kOutOfRangeBits = std::bit_cast<int32_t>(kOutOfRange);

// The accumulator range an extension must keep to, and whether the model's
// clamp may bring it there (else the sum of base and delta itself must lie
// inside).
struct ExtensionRange {
  int32_t min;
  int32_t max;
  bool use_clamp;
};

// The delta of the code at `position` in delta order (code_order.h) for step
// size `step` under the rules R.
template <SearchRules R>
constexpr int32_t delta_at(int32_t step, int32_t position) {
  const int32_t negative = -static_cast<int32_t>(position < 8);  // all bits set or none
  const int32_t magnitude = ((7 - position) & negative) | ((position - 8) & ~negative);
  const int32_t delta = ModelKernel<R>::magnitude_delta(step, magnitude);
  return (delta ^ negative) - negative;
}

// What extend_nodes met at the range's edge.
struct EdgeContact {
  // Some extension's sum of base and delta reached beyond the range: with
  // the clamp allowed, several codes may reach the limit there with different
  // next step sizes, which the window does not choose between.
  bool some_beyond = false;
  // Some extension left the range (its cost is kOutOfRange).
  bool some_out = false;
};

// Extends nodes 0..n-1 of `from` toward `target` by `codes` codes each: the
// run in delta order centred on the code whose delta is about nearest the
// wanted one, moved inward at the ends, and, where the clamp may not act,
// moved inward from the range's edge so that it holds the codes nearest the
// target among those that stay inside. Writes per node its window's first
// position (`start`) and the accumulator its deltas are added to (`base`),
// and per extension w * n + i its cost (parent's included; kOutOfRange for a
// code that leaves `range`) and accumulator.
template <SearchRules M, bool kShaped>
[[gnu::always_inline]] inline EdgeContact extend_nodes(const NodeFields& from, int n, float target, int codes,
                                                       const ErrorShape& measure, ExtensionRange range,
                                                       int32_t* __restrict base, int32_t* __restrict start,
                                                       float* __restrict cost_out,
                                                       int32_t* __restrict accumulator_out) {
  using Kernel = ModelKernel<M>;
  const int half = (codes - 1) / 2;
  const int last_start = kCodeCount - codes;
  const int32_t* __restrict accumulator = from.accumulator.data();
  const int32_t* __restrict step = from.step.data();
  const float* __restrict eighths = from.eighths.data();
  const float* __restrict parent_cost = from.cost.data();
  for (int i = 0; i < n; ++i) {
    const int32_t b = Kernel::base(accumulator[i]);
    const float wanted = target - static_cast<float>(b);
    // The magnitude whose delta is about nearest: the delta of magnitude m
    // lies near (2 m + 1) / 8 of the step.
    const int magnitude = std::min(7, static_cast<int>(std::fabs(wanted) * eighths[i] * 0.5f));
    const int position = wanted >= 0 ? 8 + magnitude : 7 - magnitude;
    int first = std::clamp(position - half, 0, last_start);
    // No delta reaches 2 steps: far from the edge nothing is checked.
    if (!range.use_clamp && (b + 2 * step[i] > range.max || b - 2 * step[i] < range.min)) [[unlikely]] {
      while (first > 0 && b + delta_at<M>(step[i], first + codes - 1) > range.max) --first;
      while (first < last_start && b + delta_at<M>(step[i], first) < range.min) ++first;
    }
    base[i] = b;
    start[i] = first;
  }
  // With the clamp allowed, a clamped value is checked against the range;
  // without, the sum itself (which then equals the value kept).
  const int32_t use_clamp = range.use_clamp ? -1 : 0;
  int32_t some_out = 0;
  int32_t some_beyond = 0;
  for (int w = 0; w < codes; ++w) {
    float* costs = cost_out + static_cast<size_t>(w) * n;
    int32_t* accumulators = accumulator_out + static_cast<size_t>(w) * n;
    // Written without branches so that the compiler runs it on vectors.
    for (int i = 0; i < n; ++i) {
      const int32_t sum = base[i] + delta_at<M>(step[i], start[i] + w);
      const int32_t next = std::min(std::max(sum, Kernel::kLimits.min), Kernel::kLimits.max);
      const int32_t checked = (next & use_clamp) | (sum & ~use_clamp);
      const int32_t out = -(static_cast<int32_t>(checked < range.min) | static_cast<int32_t>(checked > range.max));
      some_out |= out;
      some_beyond |= static_cast<int32_t>(sum < range.min) | static_cast<int32_t>(sum > range.max);
      const float error = target - static_cast<float>(next);
      const float cost = parent_cost[i] + error_cost<kShaped>(from, measure, i, error);
      // kOutOfRange where out is all ones, as bits: a select the vectoriser takes.
      costs[i] = std::bit_cast<float>((std::bit_cast<int32_t>(cost) & ~out) | (kOutOfRangeBits & out));
      accumulators[i] = next;
    }
  }
  return {some_beyond != 0, some_out != 0};
}

}  // namespace voxkiln::trellis

namespace voxkiln::trellis {

// Completes the extensions that extend_nodes wrote as nodes of `into`
// (extension j becomes node j): step index, step, cost and shaped-error
// state from the parent, and the code of each (`code_out`).
template <SearchRules M, bool kShaped>
[[gnu::always_inline]] inline void complete_extensions(const NodeFields& from, int n, int codes, float target, const ErrorShape& measure,
                         const int32_t* __restrict start, const float* __restrict cost_in,
                         const int32_t* __restrict accumulator_in, NodeFields& into,
                         uint8_t* __restrict code_out) {
  // Plain pointers, so that the compiler sees the arrays do not overlap.
  const int32_t* __restrict parent_index = from.step_index.data();
  int32_t* __restrict accumulator = into.accumulator.data();
  int32_t* __restrict step_index = into.step_index.data();
  int32_t* __restrict step = into.step.data();
  float* __restrict eighths = into.eighths.data();
  float* __restrict cost = into.cost.data();
  for (int w = 0; w < codes; ++w) {
    const size_t first = static_cast<size_t>(w) * n;
    for (int i = 0; i < n; ++i) {
      const size_t j = first + i;
      const int32_t position = start[i] + w;
      const int32_t negative = -static_cast<int32_t>(position < 8);
      const int32_t magnitude = ((7 - position) & negative) | ((position - 8) & ~negative);
      const int32_t adjust = ModelKernel<M>::index_change(magnitude);
      const int32_t index = std::min(std::max(parent_index[i] + adjust, 0), int32_t{kMaxStepIndex});
      accumulator[j] = accumulator_in[j];
      step_index[j] = index;
      step[j] = kSteps.step[index];
      eighths[j] = kSteps.eighths[index];
      cost[j] = cost_in[j];
      code_out[j] = static_cast<uint8_t>(magnitude | (negative & 8));
    }
  }
  if constexpr (kShaped) {
    for (int w = 0; w < codes; ++w) {
      for (int i = 0; i < n; ++i) {
        const size_t j = static_cast<size_t>(w) * n + i;
        from.advance_shape(measure, i, target - static_cast<float>(into.accumulator[j]), into, j);
      }
    }
  }
}

// The first index of the smallest of `count` costs, none negative or NaN:
// their bit patterns order as they do, and integers let the compiler use
// vectors for the minimum.
inline size_t first_cheapest(const float* costs, size_t count) {
  int32_t least = std::numeric_limits<int32_t>::max();
  for (size_t i = 0; i < count; ++i) least = std::min(least, std::bit_cast<int32_t>(costs[i]));
  size_t i = 0;
  while (std::bit_cast<int32_t>(costs[i]) != least) ++i;
  return i;
}

}  // namespace voxkiln::trellis
