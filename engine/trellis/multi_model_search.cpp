// A search for several decoders at once: one file that plays right on each.
//
// Every player's decoder model (models::kAllModels) shares the step-index
// rule, so along a path of codes all decoders have the same step index; they differ in their deltas (four
// terms or computed once) and in how the accumulator takes them (the leak).
// Decoders whose delta and accumulator rules agree follow the same
// accumulator wherever no clamp acts, which is everywhere here: they share
// one track, held to the narrowest of their ranges and weighed once per
// decoder. A path's state is then its step index and one accumulator per
// track; its cost per track the sum of that track's squared errors, and its
// cost in all the weighted sum of them (Fit::kSum) or the worst (Fit::kWorst).
//
// Per sample every kept path tries the `codes` codes nearest the target for
// its tracks' mean accumulator (all sixteen where none of them keeps every
// track inside its range); the extensions are taken cheapest first, of those
// that reach nearly the same state (the same step index, every track's
// accumulator in the same bin of about 4 * step / width) only the cheapest,
// until `width` paths are kept. Codes are decided as the trellis search
// decides them: at every kCommitBlock samples the cheapest path's ancestor at
// the previous checkpoint. Ties go to the earlier path, then the lower code
// position in delta order, so the same targets always give the same codes.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "trellis/code_order.h"
#include "trellis/model_kernel.h"
#include "trellis/path_ring.h"
#include "trellis/searcher.h"

namespace voxkiln::trellis {

namespace {

static_assert([] {
  for (const models::DecoderModel m : models::kAllModels) {
    if (models::row(m).index_change != models::kChipIndexChange || (!models::saturates(m) && models::has_clamp(m))) {
      return false;
    }
  }
  return true;
}(), "the search for several decoders relies on the players' models sharing the step-index rule and saturating");

// The paths kept, against the plan's width for one decoder: each path here
// costs several times one there (no vector units, several accumulators), and
// a quarter of them keeps every decoder's SNR within about 0.5 dB of a file
// made for it alone at about the same time (chip with mdx at effort 5, on the
// quality corpus: bench/best/multi_model.cpp; a half gains 0.17 dB for 2.4
// times the time, a whole 0.11 dB more for twice that again).
constexpr int kWidthDivisor = 4;
// Tracks differ in the delta rule or the leak: at most 2 x 2 of them.
constexpr size_t kMaxTracks = 4;

// The decoders that follow one accumulator.
struct Track {
  const CodeOutcomeTable* outcomes;
  bool leaks;
  models::ModelLimits range;  // the accumulator values the track may take
  double weight;              // how many listed decoders follow it
};

// The range a decoder's accumulator keeps to: kStartMargin inside its own
// limits, and within the caller's range if one is given.
models::ModelLimits track_range(const SearchOptions& options, models::DecoderModel model) {
  const models::ModelLimits own = models::model_limits(model);
  models::ModelLimits range{own.min + kStartMargin, own.max - kStartMargin};
  if (options.range) range = {std::max(range.min, options.range->min), std::min(range.max, options.range->max)};
  return range;
}

// The decoders of `options` grouped into tracks, in the table's order
// whatever the list's (so that a list's order changes no byte); `primary`
// the track of options.model.
std::vector<Track> make_tracks(const SearchOptions& options, size_t& primary) {
  std::vector<Track> tracks;
  std::vector<SearchRules> rules;
  for (const models::DecoderModel model : models::kAllModels) {
    if (std::find(options.models.begin(), options.models.end(), model) == options.models.end()) continue;
    const SearchRules r = search_rules(model);
    const models::ModelLimits range = track_range(options, model);
    size_t t = 0;
    while (t < rules.size() && !(rules[t].delta == r.delta && rules[t].accumulator == r.accumulator)) ++t;
    if (t == rules.size()) {
      rules.push_back(r);
      tracks.push_back({&models::outcomes(model), r.accumulator == models::AccumulatorRule::kLeak, range, 0});
    }
    Track& track = tracks[t];
    track.range = {std::max(track.range.min, range.min), std::min(track.range.max, range.max)};
    track.weight += 1;
    if (model == options.model) primary = t;
  }
  return tracks;
}

template <size_t N>
class MultiModelSearch final : public Searcher {
  struct Path {
    std::array<int32_t, N> accumulator{};
    std::array<double, N> cost{};
    double total = 0;
    int32_t step_index = 0;
    uint16_t ancestor = 0;  // slot at the last checkpoint
  };

 public:
  MultiModelSearch(const SearchOptions& options, const SearchPlan& plan, std::vector<Track> tracks, size_t primary)
      : fit_(options.fit), primary_(primary) {
    std::copy(tracks.begin(), tracks.end(), tracks_.begin());
    for (const Track& track : tracks_) weights_ += track.weight;
    switch (plan.kind) {
      case SearchKind::kGreedy:
        width_ = 1;
        break;
      case SearchKind::kLookAhead:
        width_ = 1 << plan.depth;
        break;
      case SearchKind::kTrellis:
        width_ = std::max(1, plan.width / kWidthDivisor);
        break;
    }
    codes_ = plan.codes;
    const int divisor_bits = std::max(0, static_cast<int>(std::bit_width(static_cast<unsigned>(width_))) - 3);
    for (int k = 0; k < kStepSizeCount; ++k) {
      const unsigned bin = std::max(1u, static_cast<unsigned>(StepSizeTable[k]) >> divisor_bits);
      bin_shift_[k] = static_cast<uint32_t>(std::bit_width(bin) - 1);
    }
    paths_.reserve(width_);
    next_.reserve(width_);
    candidates_.reserve(static_cast<size_t>(width_) * kCodeCount);
    const size_t table = std::bit_ceil(static_cast<size_t>(width_) * 4);
    table_.assign(table, Entry{0, 0});
    table_mask_ = table - 1;
    ring_.resize(width_);
    paths_.push_back(Path{});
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

  int cheapest_slot() const {
    int best = 0;
    for (int i = 1; i < static_cast<int>(paths_.size()); ++i) {
      if (paths_[i].total < paths_[best].total) best = i;
    }
    return best;
  }

  // The extension of `from` by the code at `position` in delta order into
  // `next`, if every track stays inside its range (or, with `hold`, held to
  // it).
  bool extend(const Path& from, int position, float target, Path& next, bool hold = false) const {
    const uint8_t code = kCodesByDelta[position];
    double worst = 0;
    double sum = 0;
    for (size_t t = 0; t < N; ++t) {
      const Track& track = tracks_[t];
      const int32_t base = track.leaks ? models::leak(from.accumulator[t]) : from.accumulator[t];
      int32_t value = base + track.outcomes->at[from.step_index][code].delta;
      if (value < track.range.min || value > track.range.max) {
        if (!hold) return false;
        value = models::clamp_to(value, track.range);
      }
      const double error = static_cast<double>(target) - value;
      next.accumulator[t] = value;
      next.cost[t] = from.cost[t] + error * error;
      sum += track.weight * next.cost[t];
      worst = std::max(worst, next.cost[t]);
    }
    next.total = fit_ == Fit::kWorst ? worst : sum;
    next.step_index = tracks_[0].outcomes->at[from.step_index][code].next_step_index;
    next.ancestor = from.ancestor;
    return true;
  }

  // A candidate as the selection sorts it: its cost's bits (never negative,
  // so they order as the costs), then its parent and code position, so that
  // ties go to the earlier path and the lower position.
  void add_candidate(int parent, int position, float target) {
    Path next;
    if (!extend(paths_[parent], position, target, next)) return;
    const auto cost = static_cast<float>(next.total);
    candidates_.push_back((uint64_t{std::bit_cast<uint32_t>(cost)} << 32) |
                          (static_cast<uint32_t>(parent) << 4) | static_cast<uint32_t>(position));
  }

  void step(float target) {
    candidates_.clear();
    const int half = (codes_ - 1) / 2;
    for (int i = 0; i < static_cast<int>(paths_.size()); ++i) {
      const Path& path = paths_[i];
      double base = 0;
      for (size_t t = 0; t < N; ++t) {
        base += tracks_[t].leaks ? models::leak(path.accumulator[t]) : path.accumulator[t];
      }
      const double wanted = target - base / static_cast<double>(N);
      const int32_t step = StepSizeTable[path.step_index];
      const int magnitude = std::min(7, static_cast<int>(std::fabs(wanted) * 4.0 / step));
      const int position = wanted >= 0 ? 8 + magnitude : 7 - magnitude;
      const int first = std::clamp(position - half, 0, kCodeCount - codes_);
      const size_t before = candidates_.size();
      for (int w = 0; w < codes_; ++w) add_candidate(i, first + w, target);
      if (candidates_.size() == before) {
        for (int p = 0; p < kCodeCount; ++p) {
          if (p < first || p >= first + codes_) add_candidate(i, p, target);
        }
      }
    }
    select(target);
    std::swap(paths_, next_);
    ++time_;
  }

  // The extensions cheapest first, merged by state, at most width_ of them,
  // as next_; their nodes recorded for time_.
  void select(float target) {
    ++stamp_;
    next_.clear();
    Node* row = ring_.row(time_);
    const auto take = [&](int parent, int position, bool hold) {
      Path next;
      extend(paths_[parent], position, target, next, hold);
      if (seen(next)) return;
      row[next_.size()] = {static_cast<uint16_t>(parent), kCodesByDelta[position],
                            static_cast<int16_t>(next.accumulator[primary_])};
      next_.push_back(next);
    };
    // Tracks far apart on either side of 0 might leave no code that keeps
    // them all inside; rather than lose the stream, the nearest code is held.
    if (candidates_.empty()) take(0, 8, true);
    // Merging drops some: the cheapest width and a quarter, sorted, mostly
    // fill it; the rest are sorted only when they do not.
    size_t sorted = std::min(candidates_.size(), static_cast<size_t>(width_ + width_ / 4));
    const auto begin = candidates_.begin();
    std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(sorted) - (sorted > 0 ? 1 : 0), candidates_.end());
    std::sort(begin, begin + static_cast<std::ptrdiff_t>(sorted));
    for (size_t k = 0; k < candidates_.size() && static_cast<int>(next_.size()) < width_; ++k) {
      if (k == sorted) {
        std::sort(begin + static_cast<std::ptrdiff_t>(k), candidates_.end());
        sorted = candidates_.size();
      }
      const auto id = static_cast<uint32_t>(candidates_[k]);
      take(static_cast<int>(id >> 4), static_cast<int>(id & 15), false);
    }
    // Costs relative to the cheapest keep their precision on any length.
    double least = std::numeric_limits<double>::max();
    for (const Path& p : next_) {
      for (size_t t = 0; t < N; ++t) least = std::min(least, p.cost[t]);
    }
    for (Path& p : next_) {
      for (size_t t = 0; t < N; ++t) p.cost[t] -= least;
      p.total -= fit_ == Fit::kWorst ? least : least * weights_;
    }
  }

  // Whether a cheaper extension reached nearly the state of `c` this sample;
  // records it if not. A state is only recognised while its entry holds it:
  // where two states share one, both paths simply stay.
  bool seen(const Path& c) {
    const uint32_t shift = bin_shift_[c.step_index];
    uint64_t key = static_cast<uint64_t>(c.step_index);
    for (size_t t = 0; t < N; ++t) {
      const uint32_t bin = static_cast<uint32_t>(c.accumulator[t] - tracks_[t].range.min) >> shift;
      key = key * 0x9E3779B97F4A7C15ull + bin + 1;
    }
    key = (key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull;
    Entry& entry = table_[(key >> 40) & table_mask_];
    if (entry.stamp == stamp_ && entry.key == key) return true;
    entry = {key, stamp_};
    return false;
  }

  void checkpoint(CodeSink& sink) {
    if (time_ >= 2 * kCommitBlock) {
      const int decided = paths_[cheapest_slot()].ancestor;
      Node* row = ring_.row(time_ - 1);
      size_t n = 0;
      for (size_t i = 0; i < paths_.size(); ++i) {
        if (paths_[i].ancestor != decided) continue;
        paths_[n] = paths_[i];
        row[n] = row[i];
        ++n;
      }
      paths_.resize(n);
      ring_.commit(time_ - kCommitBlock - 1, decided, sink);
    }
    for (size_t i = 0; i < paths_.size(); ++i) paths_[i].ancestor = static_cast<uint16_t>(i);
  }

  struct Entry {
    uint64_t key;
    uint64_t stamp;
  };

  Fit fit_;
  std::array<Track, N> tracks_{};
  size_t primary_;  // the track of the first listed decoder
  double weights_ = 0;
  int width_ = 1;
  int codes_ = kCodeCount;
  uint32_t bin_shift_[kStepSizeCount];
  std::vector<Path> paths_;
  std::vector<Path> next_;
  std::vector<uint64_t> candidates_;
  std::vector<Entry> table_;
  uint64_t table_mask_ = 0;
  uint64_t stamp_ = 0;
  PathRing ring_;
  uint64_t time_ = 0;
};

template <size_t N>
std::unique_ptr<Searcher> make_for(const SearchOptions& options, const SearchPlan& plan, std::vector<Track> tracks,
                                   size_t primary) {
  if constexpr (N < kMaxTracks) {
    if (tracks.size() > N) return make_for<N + 1>(options, plan, std::move(tracks), primary);
  }
  return std::make_unique<MultiModelSearch<N>>(options, plan, std::move(tracks), primary);
}

}  // namespace

std::unique_ptr<Searcher> make_multi_model_search(const SearchOptions& options, const SearchPlan& plan) {
  size_t primary = 0;
  std::vector<Track> tracks = make_tracks(options, primary);
  return make_for<1>(options, plan, std::move(tracks), primary);
}

}  // namespace voxkiln::trellis
