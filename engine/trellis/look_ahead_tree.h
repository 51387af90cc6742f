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
// depth and the number of codes. Depth and codes are compile-time constants
// for the plans an effort uses (3 codes 2 and 3 deep); every other plan, for
// benchmarks and studies, runs one variant that takes them from the plan:
// per model's search rules and error measure three variants. Each model's
// are compiled in a file of their own, so that they compile in parallel (a
// model without one is compiled in look_ahead_search.cpp).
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

// The deepest plan validate() accepts.
constexpr int kMaxDepth = 5;

// With depth and codes as compile-time constants (kDepth > 0) the levels are
// a few to a few hundred nodes, and loops of known length run without
// overhead; kDepth == 0 takes them from the plan.
template <SearchRules M, bool kShaped, int kDepth, int kCodes>
class LookAheadSearch final : public Searcher {
  using Kernel = ModelKernel<M>;
  static constexpr bool kFixed = kDepth > 0;

 public:
  LookAheadSearch(const SearchOptions& options, const SearchPlan& plan)
      : depth_(plan.depth),
        codes_(plan.codes),
        shape_(kShaped ? options.shape_strength : 1.0),
        range_{search_range(options).min, search_range(options).max, leans_on_clamp(options)} {
    levels_.resize(depth() + 1);
    codes_at_.resize(depth() + 1);
    for (int level = 0; level <= depth(); ++level) {
      level_size_[level] = level_size(codes(), level);
      levels_[level].resize(level_size_[level], kShaped);
      codes_at_[level].resize(level_size_[level]);
    }
    base_.resize(level_size_[depth() - 1]);
    start_.resize(level_size_[depth() - 1]);
    cand_cost_.resize(level_size_[depth()]);
    cand_accumulator_.resize(level_size_[depth()]);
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
      if (filled_ == depth()) decide(sink);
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
    if constexpr (kFixed) {
      if (filled_ == kDepth - 1) {
        grow_level<kDepth - 1>(target);
        ++filled_;
        return;
      }
    }
    grow_any(target);
    ++filled_;
  }

  template <int kFrom>
  void grow_level(float target) {
    constexpr int n = static_cast<int>(level_size(kCodes, kFrom));
    const NodeFields& from = levels_[kFrom];
    NodeFields& into = levels_[kFrom + 1];
    const EdgeContact edge = extend_nodes<M, kShaped>(from, n, target, codes(), shape_, range_, base_.data(),
                                                      start_.data(), cand_cost_.data(), cand_accumulator_.data());
    complete_extensions<M, kShaped>(from, n, codes(), target, shape_, start_.data(), cand_cost_.data(),
                                 cand_accumulator_.data(), into, codes_at_[kFrom + 1].data());
    if (edge.some_out) keep_in_range(from, n, target, into, codes_at_[kFrom + 1].data());
  }

  void grow_any(float target) {
    const NodeFields& from = levels_[filled_];
    NodeFields& into = levels_[filled_ + 1];
    const int n = static_cast<int>(level_size_[filled_]);
    const EdgeContact edge = extend_nodes<M, kShaped>(from, n, target, codes(), shape_, range_, base_.data(),
                                                      start_.data(), cand_cost_.data(), cand_accumulator_.data());
    complete_extensions<M, kShaped>(from, n, codes(), target, shape_, start_.data(), cand_cost_.data(),
                                 cand_accumulator_.data(), into, codes_at_[filled_ + 1].data());
    if (edge.some_out) keep_in_range(from, n, target, into, codes_at_[filled_ + 1].data());
  }

  // At the range's edge: every node whose code leaves the range is replaced
  // by the cheapest of the sixteen codes that stays inside (one always does).
  void keep_in_range(const NodeFields& from, int n, float target, NodeFields& into, uint8_t* code_at) {
    const size_t count = static_cast<size_t>(n) * codes();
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
        code_at[j] = static_cast<uint8_t>(code);
        if constexpr (kShaped) from.advance_shape(shape_, i, error, into, j);
      }
    }
  }

  // Commits the first code of the cheapest full-depth sequence and moves its
  // subtree up a level.
  void decide(CodeSink& sink) {
    const size_t deepest = kFixed ? level_size(kCodes, kDepth) : level_size_[depth()];
    const size_t best = first_cheapest(levels_[depth()].cost.data(), deepest);
    const size_t first = best % static_cast<size_t>(codes());
    sink.put(codes_at_[1][first], levels_[1].accumulator[first]);

    // Level l + 1's nodes k * codes + first become level l's nodes k.
    levels_[0].template copy_from<kShaped>(0, levels_[1], first);
    // Costs relative to the decided state keep their precision on any length.
    const float decided = levels_[0].cost[0];
    levels_[0].cost[0] = 0;
    if constexpr (kFixed) {
      shift_up<1>(first, decided);
    } else {
      for (int level = 1; level < depth(); ++level) shift_level_up(level, level_size_[level], first, decided);
    }
    filled_ = depth() - 1;
  }

  // Levels kLevel.. take their places one level up, costs less `decided`.
  template <int kLevel>
  void shift_up(size_t first, float decided) {
    if constexpr (kLevel < kDepth) {
      shift_level_up(kLevel, level_size(kCodes, kLevel), first, decided);
      shift_up<kLevel + 1>(first, decided);
    }
  }

  // Level `level` + 1's nodes k * codes + first become level `level`'s
  // `size` nodes k.
  [[gnu::always_inline]] void shift_level_up(int level, size_t size, size_t first, float decided) {
    NodeFields& to = levels_[level];
    const NodeFields& from = levels_[level + 1];
    for (size_t k = 0; k < size; ++k) {
      const size_t j = k * codes() + first;
      to.template copy_from<kShaped>(k, from, j);
      to.cost[k] -= decided;
      codes_at_[level][k] = codes_at_[level + 1][j];
    }
  }

  // The plan's depth and codes; fixed variants use their constants instead.
  int depth() const {
    if constexpr (kFixed) return kDepth;
    return depth_;
  }
  int codes() const {
    if constexpr (kFixed) return kCodes;
    return codes_;
  }

  const int depth_;
  const int codes_;
  ErrorShape shape_;
  ExtensionRange range_;
  size_t level_size_[(kFixed ? kDepth : kMaxDepth) + 1];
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
  // Efforts 1 and 2: three codes 2 and 3 deep.
  if (plan.codes == 3 && plan.depth == 2) return std::make_unique<LookAheadSearch<M, kShaped, 2, 3>>(options, plan);
  if (plan.codes == 3 && plan.depth == 3) return std::make_unique<LookAheadSearch<M, kShaped, 3, 3>>(options, plan);
  return std::make_unique<LookAheadSearch<M, kShaped, 0, 0>>(options, plan);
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
