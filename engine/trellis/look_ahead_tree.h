// Low efforts above 0: a look-ahead. Each code is chosen as the first code of
// the cheapest sequence of the next `depth` codes, trying from every state the
// `codes` codes nearest the target; its decision waits for the depth - 1
// targets after it, and at the end of the stream the depth shrinks to what is
// left.
//
// The tree of those sequences is kept from one sample to the next: levels 1
// to depth below the last decided state, level l holding codes^l nodes. The
// children of node i of a level of n nodes are nodes w * n + i of the next,
// so the first code of a node's sequence is its index modulo `codes`. After a
// decision the subtree of the chosen first code moves up a level and only
// the new deepest level is computed, codes^depth nodes per sample.
//
// The searcher is a template over the decoder model, the shaped error, the
// depth and the number of codes: sixteen variants per model's search rules,
// each model's compiled in a file of its own so that they compile in
// parallel (a model without one is compiled in look_ahead_search.cpp).
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "trellis/code_order.h"
#include "trellis/error_measure.h"
#include "trellis/extension.h"
#include "trellis/model_kernel.h"
#include "trellis/searcher.h"

namespace voxkiln::trellis {

namespace look_ahead {

// codes^level, the size of a level.
constexpr size_t level_size(int codes, int level) {
  size_t size = 1;
  for (int l = 0; l < level; ++l) size *= static_cast<size_t>(codes);
  return size;
}

// Depth and codes are compile-time constants: the levels are a few to a few
// hundred nodes, and loops of known length run without overhead.
template <SearchRules M, bool kShaped, int kDepth, int kCodes>
class LookAheadSearch final : public Searcher {
  using Kernel = ModelKernel<M>;
  static constexpr int depth_ = kDepth;
  static constexpr int codes_ = kCodes;

 public:
  explicit LookAheadSearch(const SearchOptions& options)
      : shape_(kShaped ? options.shape_strength : 1.0),
        range_{search_range(options).min, search_range(options).max, leans_on_clamp(options)} {
    levels_.resize(depth_ + 1);
    codes_at_.resize(depth_ + 1);
    for (int level = 0; level <= depth_; ++level) {
      level_size_[level] = level_size(codes_, level);
      levels_[level].resize(level_size_[level], kShaped);
      codes_at_[level].resize(level_size_[level]);
    }
    base_.resize(level_size_[depth_ - 1]);
    start_.resize(level_size_[depth_ - 1]);
    cand_cost_.resize(level_size_[depth_]);
    cand_accumulator_.resize(level_size_[depth_]);
    // The stream starts from the decoder's reset state.
    levels_[0].set_state(0, 0, 0);
    levels_[0].cost[0] = 0;
    if constexpr (kShaped) {
      for (auto& s : levels_[0].shape) s[0] = 0;
    }
  }

  void push(std::span<const float> targets, CodeSink& sink) override {
    for (float target : targets) {
      grow(target);
      if (filled_ == depth_) decide(sink);
    }
  }

  void finish(CodeSink& sink) override {
    if (filled_ == 0) return;
    // The cheapest node of the deepest level, and the codes on its way.
    const size_t best = first_cheapest(levels_[filled_].cost.data(), level_size_[filled_]);
    for (int level = 1; level <= filled_; ++level) {
      const size_t node = best % level_size_[level];
      sink.put(codes_at_[level][node], levels_[level].accumulator[node]);
    }
    filled_ = 0;
  }

 private:
  // Computes level filled_ + 1 from level filled_ for `target`; only the
  // stream's first depth - 1 samples grow a level other than the deepest.
  void grow(float target) {
    if (filled_ == depth_ - 1) {
      grow_level<depth_ - 1>(target);
    } else {
      grow_any(target);
    }
    ++filled_;
  }

  template <int kFrom>
  void grow_level(float target) {
    constexpr int n = static_cast<int>(level_size(kCodes, kFrom));
    const NodeFields& from = levels_[kFrom];
    NodeFields& into = levels_[kFrom + 1];
    const EdgeContact edge = extend_nodes<M, kShaped>(from, n, target, codes_, shape_, range_, base_.data(),
                                                      start_.data(), cand_cost_.data(), cand_accumulator_.data());
    complete_extensions<M, kShaped>(from, n, codes_, target, shape_, start_.data(), cand_cost_.data(),
                                 cand_accumulator_.data(), into, codes_at_[kFrom + 1].data());
    if (edge.some_out) keep_in_range(from, n, target, into, codes_at_[kFrom + 1].data());
  }

  void grow_any(float target) {
    const NodeFields& from = levels_[filled_];
    NodeFields& into = levels_[filled_ + 1];
    const int n = static_cast<int>(level_size_[filled_]);
    const EdgeContact edge = extend_nodes<M, kShaped>(from, n, target, codes_, shape_, range_, base_.data(),
                                                      start_.data(), cand_cost_.data(), cand_accumulator_.data());
    complete_extensions<M, kShaped>(from, n, codes_, target, shape_, start_.data(), cand_cost_.data(),
                                 cand_accumulator_.data(), into, codes_at_[filled_ + 1].data());
    if (edge.some_out) keep_in_range(from, n, target, into, codes_at_[filled_ + 1].data());
  }

  // At the range's edge: every node whose code leaves the range is replaced
  // by the cheapest of the sixteen codes that stays inside (one always does).
  void keep_in_range(const NodeFields& from, int n, float target, NodeFields& into, uint8_t* codes) {
    const size_t count = static_cast<size_t>(n) * codes_;
    for (size_t j = 0; j < count; ++j) {
      if (into.cost[j] != kOutOfRange) continue;
      const int i = static_cast<int>(j % n);
      const int32_t base = Kernel::base(from.accumulator[i]);
      float best = std::numeric_limits<float>::infinity();
      for (int code = 0; code < kCodeCount; ++code) {
        const CodeOutcome& effect = Kernel::kOutcomes.at[from.step_index[i]][code];
        const int32_t sum = base + effect.delta;
        const int32_t next = Kernel::settle(sum);
        const int32_t checked = range_.use_clamp ? next : sum;
        if (checked < range_.min || checked > range_.max) continue;
        const float error = target - static_cast<float>(next);
        const float cost = from.cost[i] + error_cost<kShaped>(from, shape_, i, error);
        if (!(cost < best)) continue;
        best = cost;
        into.set_state(j, next, effect.next_step_index);
        into.cost[j] = cost;
        codes[j] = static_cast<uint8_t>(code);
        if constexpr (kShaped) from.advance_shape(shape_, i, error, into, j);
      }
    }
  }

  // Commits the first code of the cheapest full-depth sequence and moves its
  // subtree up a level.
  void decide(CodeSink& sink) {
    const size_t best = first_cheapest(levels_[depth_].cost.data(), level_size(kCodes, kDepth));
    const size_t first = best % static_cast<size_t>(codes_);
    sink.put(codes_at_[1][first], levels_[1].accumulator[first]);

    // Level l + 1's nodes k * codes + first become level l's nodes k.
    levels_[0].template copy_from<kShaped>(0, levels_[1], first);
    // Costs relative to the decided state keep their precision on any length.
    const float decided = levels_[0].cost[0];
    levels_[0].cost[0] = 0;
    shift_up<1>(first, decided);
    filled_ = depth_ - 1;
  }

  // Levels kLevel.. take their places one level up, costs less `decided`.
  template <int kLevel>
  void shift_up(size_t first, float decided) {
    if constexpr (kLevel < kDepth) {
      constexpr size_t size = level_size(kCodes, kLevel);
      NodeFields& to = levels_[kLevel];
      const NodeFields& from = levels_[kLevel + 1];
      for (size_t k = 0; k < size; ++k) {
        const size_t j = k * codes_ + first;
        to.template copy_from<kShaped>(k, from, j);
        to.cost[k] -= decided;
        codes_at_[kLevel][k] = codes_at_[kLevel + 1][j];
      }
      shift_up<kLevel + 1>(first, decided);
    }
  }

  ErrorShape shape_;
  ExtensionRange range_;
  size_t level_size_[kDepth + 1];
  std::vector<NodeFields> levels_;
  std::vector<std::vector<uint8_t>> codes_at_;  // per level and node: the code that led there
  std::vector<int32_t> base_;
  std::vector<int32_t> start_;
  std::vector<float> cand_cost_;
  std::vector<int32_t> cand_accumulator_;
  int filled_ = 0;  // the deepest level computed
};

template <SearchRules M, bool kShaped>
std::unique_ptr<Searcher> make_for_plan(const SearchOptions& options, const SearchPlan& plan) {
  // The look-ahead plans validate() accepts: three codes 1 to 5 deep, five
  // codes 1 to 3 deep.
  if (plan.codes == 5) {
    switch (plan.depth) {
      case 1:
        return std::make_unique<LookAheadSearch<M, kShaped, 1, 5>>(options);
      case 2:
        return std::make_unique<LookAheadSearch<M, kShaped, 2, 5>>(options);
      default:
        return std::make_unique<LookAheadSearch<M, kShaped, 3, 5>>(options);
    }
  }
  switch (plan.depth) {
    case 1:
      return std::make_unique<LookAheadSearch<M, kShaped, 1, 3>>(options);
    case 2:
      return std::make_unique<LookAheadSearch<M, kShaped, 2, 3>>(options);
    case 3:
      return std::make_unique<LookAheadSearch<M, kShaped, 3, 3>>(options);
    case 4:
      return std::make_unique<LookAheadSearch<M, kShaped, 4, 3>>(options);
    default:
      return std::make_unique<LookAheadSearch<M, kShaped, 5, 3>>(options);
  }
}

}  // namespace look_ahead

// The look-ahead search for model M that `plan` asks for.
template <SearchRules M>
std::unique_ptr<Searcher> make_look_ahead_search_for(const SearchOptions& options, const SearchPlan& plan) {
  if (options.shape_strength > 0) return look_ahead::make_for_plan<M, true>(options, plan);
  return look_ahead::make_for_plan<M, false>(options, plan);
}

// Each instantiated in a file of its own: look_ahead_chip.cpp (also the
// clamp-free model's), look_ahead_clamp10.cpp, look_ahead_leaky.cpp,
// look_ahead_mdx.cpp, look_ahead_x68sound.cpp.
extern template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kChip)>(
    const SearchOptions&, const SearchPlan&);
extern template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kClamp10)>(
    const SearchOptions&, const SearchPlan&);
extern template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kLeaky)>(
    const SearchOptions&, const SearchPlan&);
extern template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kMdx)>(
    const SearchOptions&, const SearchPlan&);
extern template std::unique_ptr<Searcher> make_look_ahead_search_for<search_rules(models::DecoderModel::kX68Sound)>(
    const SearchOptions&, const SearchPlan&);

}  // namespace voxkiln::trellis
