// Higher efforts: a trellis search over the decoder's states.
//
// Each path is a code sequence from the start of the stream; what matters of
// it for the future is its state (accumulator, step index) and its cost so
// far. Per sample every kept path tries the `codes` codes nearest the target;
// of all these extensions about the `width` cheapest are kept, and of
// extensions that reach nearly the same state only the cheapest. Nearly the
// same: the same step index, and accumulators in the same bin of about
// 4 * step / width (MergeBins; at the default width a sixteenth of the step,
// half the smallest delta, and single values for the small steps and the
// widest searches). From one state on two paths would be the same; from
// nearly one they differ by less than the next code can tell apart, and
// kept both, such near twins crowd out the paths that differ (in step size,
// or by a step or more), which the stream often needs a few samples on. At
// effort 5 the merge gains about 0.15 dB on ordinary recordings and 0.4 dB
// on clipped speech (bench/best/quality.sh), for a few per cent more time. Where
// the clamp may not act, each path's codes are the nearest inside the range.
// Where it may, and some path's codes reach beyond the limit (loud and
// clipped material), every path tries all sixteen codes in that sample:
// several codes reach the limit there with different next step sizes, which
// the window would not choose between. (With the shaped error the low-pass's
// memory is part of a path too; paths in one state still merge, the dearer
// one dropped.)
//
// In those samples the sixteen codes of every path flood the selection with
// paths held at the limit that differ in their step size alone, and costs
// that differ by little: the cheapest few step sizes crowd out the others,
// though the next edge of a square or a clipped peak needs a large step
// (more paths made this worse: effort 9 fell below effort 5 on a square at
// full scale). With a cap per step index (the plan's per_index) such a sample
// merges about twice the width of extensions, keeps per step index only the
// per_index cheapest, and of those at most the capacity, the cheapest.
//
// Decisions: every kCommitBlock samples (a checkpoint) each path is labelled
// with its ancestor at that checkpoint. At the next checkpoint the cheapest
// path's ancestor at the previous one is taken as decided: the codes up to
// there are committed and the paths descending from another ancestor, by then
// rarely any, are dropped. So a code is committed between kCommitBlock and
// 2 * kCommitBlock samples after its own, memory is bounded by width (with
// a cap, the pool merged before it) times 2 * kCommitBlock nodes on any
// length, and the end of the stream commits the cheapest path whole.
//
// The work per sample is laid out for the compiler's vector units: the
// paths' fields side by side, the extensions written code position by code
// position, the cut-off found by counting. Ties are broken by position (the
// earlier path, the nearer code), never by anything that depends on the
// library or on the pieces the input came in, so the same targets always
// give the same codes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "trellis/code_order.h"
#include "trellis/error_measure.h"
#include "trellis/extension.h"
#include "trellis/model_kernel.h"
#include "trellis/path_ring.h"
#include "trellis/searcher.h"

namespace voxkiln::trellis {

namespace {


// The paths a search of `width` keeps at most: some room above the width, so
// that the cost limit need not be exact.
constexpr int capacity_for(int width) { return width + width / 4; }
// With a cap per step index, the extensions merged before the cap: enough
// that about `width` paths stay after it.
constexpr int gather_for(int width) { return 2 * width; }

// A select without a branch: `a` where `mask` is all ones, `b` where it is 0.
// Where the condition is close to a coin toss (whether a state was seen,
// where paths merge often) a branch would be mispredicted half the time.
constexpr int pick(int mask, int a, int b) { return b + ((a - b) & mask); }
// All ones where `condition` holds, else 0.
constexpr int mask_of(bool condition) { return -static_cast<int>(condition); }

// An extension under the cost limit, as the selection lists it: its code
// position in the upper bits, its parent's slot in the lower kParentBits.
constexpr int kParentBits = 16;
static_assert(capacity_for(gather_for(kMaxTrellisWidth)) <= (1 << kParentBits),
              "an extension's parent slot must fit below its code position");
static_assert(kCodeCount <= (std::numeric_limits<int32_t>::max() >> kParentBits),
              "an extension's code position must fit above its parent slot");
constexpr int32_t pack_extension(int w, int parent) { return (w << kParentBits) | parent; }

// The states (accumulator bin, step index) reached in one sample, each with
// the slot of the path that reached it. Direct-mapped: a state whose entry
// another state took over since is not recognised, and the two paths simply
// both stay. Each entry holds the sample's stamp in the upper 32 bits, then
// the state (18 bits), then the slot (14 bits: up to 16384 paths); when the
// stamps come round, the table is cleared.
class StateTable {
 public:
  static constexpr uint32_t kSlotBits = 14;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;

  // A table for the states of up to `capacity` paths of 16 codes each.
  void resize(int capacity) {
    const int table_bits = std::bit_width(static_cast<unsigned>(capacity) * 16u - 1u);
    entries_.assign(size_t{1} << table_bits, 0);
    shift_ = 32 - table_bits;
  }

  // Forgets every state: the next sample's begin.
  void next_sample() {
    if (++stamp_ == kStampLimit) {
      std::fill(entries_.begin(), entries_.end(), 0);
      stamp_ = 1;
    }
  }

  // What the table holds of `state` this sample.
  struct Lookup {
    uint64_t* entry;
    uint64_t tag;   // the entry's stamp and state, without the slot
    int seen_mask;  // all ones if the state was reached earlier this sample
    int slot;       // its slot then, else `absent`
  };

  Lookup find(uint32_t state, int absent) {
    uint64_t& entry = entries_[(state * 2654435761u) >> shift_];
    const uint64_t tag = (uint64_t{stamp_} << 32) | (uint64_t{state} << kSlotBits);
    const int seen_mask = mask_of((entry & ~uint64_t{kSlotMask}) == tag);
    return {&entry, tag, seen_mask, pick(seen_mask, static_cast<int>(entry & kSlotMask), absent)};
  }

  // The state of `lookup` is now at `slot`.
  static void record(const Lookup& lookup, int slot) { *lookup.entry = lookup.tag | static_cast<uint32_t>(slot); }

 private:
  static constexpr uint32_t kStampLimit = 0xFFFFFFFFu;
  std::vector<uint64_t> entries_;
  int shift_ = 0;
  uint32_t stamp_ = 0;
};

// Every slot of the widest search, 0..capacity - 1, goes in the entries'
// slot field.
static_assert(capacity_for(gather_for(kMaxTrellisWidth)) <= (1 << StateTable::kSlotBits),
              "the state table's slot field cannot hold every path of the widest trellis");

// Per step index, the shift that takes an accumulator (from the model's
// minimum) to its merge bin. A bin is a power of two: at width 64 the one at
// or below step / 16, half as wide for each doubling of the width and twice
// as wide for each halving, and never below 1.
struct MergeBins {
  uint32_t shift[kStepSizeCount];

  explicit MergeBins(int width) {
    const int divisor_bits = std::max(0, static_cast<int>(std::bit_width(static_cast<unsigned>(width))) - 3);
    for (int k = 0; k < kStepSizeCount; ++k) {
      const unsigned bin = std::max(1u, static_cast<unsigned>(StepSizeTable[k]) >> divisor_bits);
      shift[k] = static_cast<uint32_t>(std::bit_width(bin) - 1);
    }
  }

  // The state table's key of a step index and an accumulator, the latter
  // counted from the model's minimum.
  uint32_t state(int32_t above_minimum, int32_t step_index) const {
    return (static_cast<uint32_t>(above_minimum) >> shift[step_index]) * kStepSizeCount +
           static_cast<uint32_t>(step_index);
  }
};

// The kept paths of one sample: decoder states, costs, ancestors.
struct Paths : NodeFields {
  std::vector<uint16_t> ancestor;  // slot at the last checkpoint
  int count = 0;

  void resize(size_t n, bool shaped) {
    NodeFields::resize(n, shaped);
    ancestor.resize(n);
  }
};

// How many of `costs` lie at or below `limit`.
inline int count_at_or_below(const float* costs, int count, float limit) {
  int at_or_below = 0;
  for (int j = 0; j < count; ++j) at_or_below += costs[j] <= limit ? 1 : 0;
  return at_or_below;
}

// A cost limit under which from `enough` to `most` of `costs` lie, where the
// costs allow: found by halving and doubling from `guess`, then bisection.
// `least`, the least cost, keeps at least one.
inline float limit_between(const float* costs, int count, int enough, int most, float least, float guess) {
  float below = least;
  float above = -1;  // a limit known to keep more than `most`, or -1
  float limit = std::max(guess, below);
  for (int round = 0; round < 24; ++round) {
    const int at_or_below = count_at_or_below(costs, count, limit);
    if (at_or_below > most) {
      above = limit;
    } else if (at_or_below < enough) {
      below = limit;
    } else {
      return limit;
    }
    limit = above >= 0 ? below + (above - below) * 0.5f : below * 2.0f + 1.0f;
  }
  // No limit in between (many equal costs): the one that keeps fewer.
  return below;
}

template <SearchRules M, bool kShaped>
class TrellisSearch final : public Searcher {
  using Kernel = ModelKernel<M>;

 public:
  TrellisSearch(const SearchOptions& options, const SearchPlan& plan)
      : shape_(kShaped ? options.shape_strength : 1.0),
        range_{search_range(options).min, search_range(options).max, leans_on_clamp(options)},
        width_(plan.width),
        capacity_(capacity_for(plan.width)),
        per_index_(plan.per_index),
        gather_(per_index_ > 0 ? gather_for(plan.width) : width_),
        pool_(per_index_ > 0 ? capacity_for(gather_) : capacity_),
        codes_(plan.codes),
        bins_(plan.width),
        least_(static_cast<size_t>(kStepSizeCount) * std::max(per_index_, 1)) {
    // One slot more than the pool: the merge's write-only slot.
    paths_.resize(pool_ + 1, kShaped);
    next_.resize(pool_ + 1, kShaped);
    base_.resize(pool_);
    start_.resize(pool_);
    const size_t candidates = static_cast<size_t>(pool_) * kCodeCount;
    cand_cost_.resize(candidates);
    cand_accumulator_.resize(candidates);
    kept_.resize(candidates);
    table_.resize(pool_);
    ring_.resize(pool_ + 1);
    // The stream starts from the decoder's reset state.
    paths_.count = 1;
    paths_.set_state(0, 0, 0);
    paths_.cost[0] = 0;
    paths_.ancestor[0] = 0;
    if constexpr (kShaped) {
      for (auto& s : paths_.shape) s[0] = 0;
    }
  }

  void push(std::span<const float> targets, CodeSink& sink) override {
    for (float target : targets) {
      step(target);
      if (time_ % kCommitBlock == 0) checkpoint(sink);
    }
  }

  void finish(CodeSink& sink) override {
    if (time_ > ring_.committed()) ring_.commit(time_ - 1, cheapest_slot(), sink);
  }

 private:
  Node* ring_row(uint64_t time) { return ring_.row(time); }

  int cheapest_slot() const {
    int best = 0;
    for (int i = 1; i < paths_.count; ++i) {
      if (paths_.cost[i] < paths_.cost[best]) best = i;
    }
    return best;
  }

  void step(float target) {
    const EdgeContact edge = extend(target, codes_);
    if (range_.use_clamp && edge.some_beyond && codes_ < kCodeCount) extend(target, kCodeCount);
    int kept = select(target);
    // Only at the range's edge can every path's codes all leave it; from any
    // state one of the sixteen stays inside (kMinRangeHalfWidth).
    if (kept == 0) {
      extend(target, kCodeCount);
      kept = select(target);
    }
    next_.count = kept;
    std::swap(paths_, next_);
    ++time_;
  }

  // Every path's `codes` extensions toward `target`, extension w of path i
  // at index w * n + i.
  EdgeContact extend(float target, int codes) {
    const int n = paths_.count;
    extensions_ = codes * n;
    codes_now_ = codes;
    return extend_nodes<M, kShaped>(paths_, n, target, codes, shape_, range_, base_.data(), start_.data(),
                                    cand_cost_.data(), cand_accumulator_.data());
  }

  // A cost limit that keeps from `enough` to `most` extensions where the
  // costs allow. Merging then leaves about `enough` paths.
  float find_limit(int enough, int most) {
    const float all = std::numeric_limits<float>::max();
    if (extensions_ <= most) return all;
    // At the edge many extensions may leave the range: when the rest fit,
    // they are all kept.
    if (codes_now_ == kCodeCount && count_at_or_below(cand_cost_.data(), extensions_, all) <= most) return all;
    // The cheapest extension's cost keeps at least one (and, when many tie
    // there, the pool's cap takes the earliest of them).
    const float least = cand_cost_[first_cheapest(cand_cost_.data(), static_cast<size_t>(extensions_))];
    if (!(least < kOutOfRange)) return -1.0f;  // every extension left the range: none is kept
    return limit_between(cand_cost_.data(), extensions_, enough, most, least, limit_guess_);
  }

  // Keeps the extensions at or below the cost limit, at most capacity_,
  // merged by state, as next_; records their nodes for the sample time_.
  // Where the cap per step index acts (every path tried all sixteen codes),
  // at most pool_ of them are merged, then capped. Returns how many paths it
  // keeps.
  int select(float target) {
    const bool cap = per_index_ > 0 && codes_now_ == kCodeCount;
    const float limit = cap ? find_limit(gather_, pool_) : find_limit(width_, capacity_);
    const int kept = list_at_or_below(limit, cap ? pool_ : capacity_);
    table_.next_sample();
    int slots = merge_by_state(kept, target);
    if (slots == 0) return 0;
    if (cap) {
      slots = keep_cheapest_per_index(slots);
      if (slots > capacity_) slots = keep_cheapest(slots);
    }
    rebase_costs(limit, slots);
    return slots;
  }

  // Lists the extensions at or below `limit` in kept_, in order (code
  // position, then parent), at most `most` of them; returns how many.
  int list_at_or_below(float limit, int most) {
    const int n = paths_.count;
    int kept = 0;
    for (int w = 0; w < codes_now_; ++w) {
      const float* cost = &cand_cost_[static_cast<size_t>(w) * n];
      for (int i = 0; i < n; ++i) {
        kept_[kept] = pack_extension(w, i);
        kept += cost[i] <= limit ? 1 : 0;
      }
    }
    return std::min(kept, most);
  }

  // Writes the `kept` listed extensions into next_, one slot per state in the
  // order they first reach it; returns the slots used. The same state reached
  // again is replaced only by a strictly cheaper extension. A write that is
  // not wanted goes to the trash slot, a slot no path uses, rather than
  // behind a branch.
  int merge_by_state(int kept, float target) {
    const int n = paths_.count;
    Node* row = ring_row(time_);
    const int trash = pool_;
    int slots = 0;
    for (int t = 0; t < kept; ++t) {
      const int w = kept_[t] >> kParentBits;
      const int parent = kept_[t] & ((1 << kParentBits) - 1);
      const size_t j = static_cast<size_t>(w) * n + parent;
      const uint8_t code = kCodesByDelta[start_[parent] + w];
      const int32_t next_index = Kernel::kOutcomes.at[paths_.step_index[parent]][code].next_step_index;
      const int32_t accumulator = cand_accumulator_[j];
      const float cost = cand_cost_[j];
      const StateTable::Lookup found = table_.find(bins_.state(accumulator - Kernel::kLimits.min, next_index), trash);
      // A state not seen yet takes the next free slot, a seen one its own.
      const int slot = pick(found.seen_mask, found.slot, slots);
      slots += 1 + found.seen_mask;
      StateTable::record(found, slot);
      const int to = pick(~found.seen_mask | mask_of(cost < next_.cost[found.slot]), slot, trash);
      next_.set_state(to, accumulator, next_index);
      next_.cost[to] = cost;
      next_.ancestor[to] = paths_.ancestor[parent];
      if constexpr (kShaped) {
        paths_.advance_shape(shape_, parent, target - static_cast<float>(accumulator), next_, to);
      }
      row[to] = Node{static_cast<uint16_t>(parent), code, static_cast<int16_t>(accumulator)};
    }
    return slots;
  }

  // Of the `slots` paths in next_, keeps per step index the per_index_
  // cheapest (the earlier of equal costs), in their order: paths that reach
  // other step sizes stay beside near-identical cheaper ones, which would
  // otherwise crowd them out. Returns how many it keeps.
  int keep_cheapest_per_index(int slots) {
    const int k = per_index_;
    std::fill(least_.begin(), least_.end(), kOutOfRange);
    for (int s = 0; s < slots; ++s) {
      // The k least costs of each index, in order.
      float* least = &least_[static_cast<size_t>(next_.step_index[s]) * k];
      const float cost = next_.cost[s];
      if (!(cost < least[k - 1])) continue;
      int r = k - 1;
      for (; r > 0 && least[r - 1] > cost; --r) least[r] = least[r - 1];
      least[r] = cost;
    }
    int taken[kStepSizeCount] = {};
    int kept = 0;
    for (int s = 0; s < slots; ++s) {
      const int index = next_.step_index[s];
      if (next_.cost[s] > least_[static_cast<size_t>(index) * k + k - 1] || taken[index] == k) continue;
      ++taken[index];
      move_path(s, kept++);
    }
    return kept;
  }

  // Of the `slots` paths in next_, keeps from width_ to capacity_ of the
  // cheapest where the costs allow, in their order; returns how many.
  int keep_cheapest(int slots) {
    const float* cost = next_.cost.data();
    const float least = cost[first_cheapest(cost, static_cast<size_t>(slots))];
    const float limit = limit_between(cost, slots, width_, capacity_, least, least + limit_guess_);
    int kept = 0;
    for (int s = 0; s < slots && kept < capacity_; ++s) {
      if (cost[s] <= limit) move_path(s, kept++);
    }
    return kept;
  }

  // Path `from` of next_ and its node of this sample move to slot `to`, at
  // or before it.
  void move_path(int from, int to) {
    if (from == to) return;
    next_.template copy_from<kShaped>(to, next_, from);
    next_.ancestor[to] = next_.ancestor[from];
    Node* row = ring_row(time_);
    row[to] = row[from];
  }

  // Costs relative to the cheapest path keep their precision on any length;
  // the next sample's limit starts from this one's, so rebased too.
  void rebase_costs(float limit, int slots) {
    float cheapest = next_.cost[0];
    for (int i = 1; i < slots; ++i) cheapest = std::min(cheapest, next_.cost[i]);
    for (int i = 0; i < slots; ++i) next_.cost[i] -= cheapest;
    limit_guess_ = std::max(limit == std::numeric_limits<float>::max() ? 1.0f : limit - cheapest, 1.0f);
  }

  // At a checkpoint: commits up to the previous checkpoint, then labels every
  // path with itself.
  void checkpoint(CodeSink& sink) {
    if (time_ >= 2 * kCommitBlock) {
      const int decided = paths_.ancestor[cheapest_slot()];
      drop_paths_not_from(decided);
      ring_.commit(time_ - kCommitBlock - 1, decided, sink);
    }
    for (int i = 0; i < paths_.count; ++i) paths_.ancestor[i] = static_cast<uint16_t>(i);
  }

  // Keeps only the paths whose ancestor at the last checkpoint is `decided`,
  // in their order, with their nodes of the last sample.
  void drop_paths_not_from(int decided) {
    Node* row = ring_row(time_ - 1);
    int n = 0;
    for (int i = 0; i < paths_.count; ++i) {
      if (paths_.ancestor[i] != decided) continue;
      paths_.template copy_from<kShaped>(n, paths_, i);
      paths_.ancestor[n] = paths_.ancestor[i];
      row[n] = row[i];
      ++n;
    }
    paths_.count = n;
  }

  ErrorShape shape_;
  ExtensionRange range_;
  int width_;     // paths kept, about
  int capacity_;  // paths kept at most
  int per_index_;  // paths kept per step index at most, 0: no cap
  int gather_;     // extensions merged, about
  int pool_;       // extensions merged at most
  int codes_;
  MergeBins bins_;
  std::vector<float> least_;  // per step index, the per_index_ least costs
  Paths paths_;
  Paths next_;
  std::vector<int32_t> base_;   // per path: the accumulator its deltas are added to
  std::vector<int32_t> start_;  // per path: its window's first position in delta order
  std::vector<float> cand_cost_;
  std::vector<int32_t> cand_accumulator_;
  std::vector<int32_t> kept_;
  int extensions_ = 0;
  int codes_now_ = 0;      // extensions per path this sample
  float limit_guess_ = 1.0f;
  StateTable table_;
  PathRing ring_;
  uint64_t time_ = 0;       // samples searched
};

}  // namespace

std::unique_ptr<Searcher> make_trellis_search(const SearchOptions& options, const SearchPlan& plan) {
  return with_model(options.model, [&]<SearchRules M>() -> std::unique_ptr<Searcher> {
    if (options.shape_strength > 0) return std::make_unique<TrellisSearch<M, true>>(options, plan);
    return std::make_unique<TrellisSearch<M, false>>(options, plan);
  });
}

}  // namespace voxkiln::trellis
