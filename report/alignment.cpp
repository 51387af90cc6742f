#include "alignment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <vector>

#include "fft.h"

namespace voxkiln::report {
namespace {

// At most this many blocks of the decoded signal take part in the coarse,
// FFT-based search: the delay is one figure for the whole file, and the
// loudest stretches of the reference pin it down as well as all of them do.
// The exact search around the coarse peak then uses every sample.
constexpr size_t kMaxCoarseBlocks = 96;
// Lags either side of the coarse peak that the exact search tries: the
// coarse correlation is summed in single precision, enough to find the peak
// to within a sample or two but not to tell close neighbours apart.
constexpr int64_t kRefineRadius = 2;
// Steps of a sample at which the coarse search also evaluates the
// correlation between whole lags.
constexpr int kSubLagSteps = 8;
// Lags that leave at most this much more error than the best one count as
// equally good: 0.05 dB of SNR.
constexpr double kTieTolerance = 0.011579;  // 10^(0.05 / 10) - 1

int64_t signed_size(std::span<const float> s) { return static_cast<int64_t>(s.size()); }

// Energy of the reference that lines up with decoded[0 .. decoded_size) at
// lag `lag`: reference[-lag .. decoded_size - lag) within its bounds.
double overlap_energy(const std::vector<double>& prefix, int64_t decoded_size, int64_t lag) {
  const int64_t reference_size = static_cast<int64_t>(prefix.size()) - 1;
  const int64_t begin = std::clamp<int64_t>(-lag, 0, reference_size);
  const int64_t end = std::clamp<int64_t>(decoded_size - lag, 0, reference_size);
  if (end <= begin) return 0.0;
  return prefix[static_cast<size_t>(end)] - prefix[static_cast<size_t>(begin)];
}

// Exact correlations sum(decoded[n] * reference[n - lag]) in double for the
// lags low..high (at most kRefineLags of them), into sums[lag - low], over
// one pass of the decoded signal. Each lag's terms are added in ascending
// n, as a loop of its own would add them, but the stretch where every lag
// lies within the reference is walked once for all of them.
constexpr int64_t kRefineLags = 2 * kRefineRadius + 1;
void exact_correlations(std::span<const float> reference, const SignalPass& decoded, int64_t decoded_size,
                        int64_t low, int64_t high, double* sums) {
  const int64_t count = high - low + 1;
  const int64_t reference_size = signed_size(reference);
  const auto begin_of = [](int64_t lag) { return std::max<int64_t>(0, lag); };
  const auto end_of = [&](int64_t lag) { return std::min(decoded_size, reference_size + lag); };
  std::fill(sums, sums + count, 0.0);
  // Every lag's range holds [common_begin, common_end).
  const int64_t common_begin = begin_of(high);
  const int64_t common_end = end_of(low);
  int64_t at = 0;
  decoded([&](std::span<const float> chunk) {
    const int64_t chunk_begin = at;
    const int64_t chunk_end = at + signed_size(chunk);
    at = chunk_end;
    const auto value = [&](int64_t n) { return double{chunk[static_cast<size_t>(n - chunk_begin)]}; };
    // Lag by lag over [from, to) of the chunk, within each lag's range.
    const auto add = [&](int64_t from, int64_t to) {
      for (int64_t lag = low; lag <= high; ++lag) {
        double sum = sums[lag - low];
        const int64_t end = std::min(to, end_of(lag));
        for (int64_t n = std::max(from, begin_of(lag)); n < end; ++n) {
          sum += value(n) * double{reference[static_cast<size_t>(n - lag)]};
        }
        sums[lag - low] = sum;
      }
    };
    const int64_t together_begin = std::clamp(common_begin, chunk_begin, chunk_end);
    const int64_t together_end = std::clamp(common_end, together_begin, chunk_end);
    add(chunk_begin, together_begin);
    double together[kRefineLags] = {};
    for (int64_t k = 0; k < count; ++k) together[k] = sums[k];
    for (int64_t n = together_begin; n < together_end; ++n) {
      const double d = value(n);
      const float* r = reference.data() + (n - low);
      for (int64_t k = 0; k < count; ++k) together[k] += d * double{*(r - k)};
    }
    for (int64_t k = 0; k < count; ++k) sums[k] = together[k];
    add(together_end, chunk_end);
  });
}

// Correlation and overlapping reference energy per lag, summed over the
// blocks of the decoded signal that take part in the coarse search, and the
// energy of those blocks.
struct CoarseSums {
  std::vector<double> correlation;  // index lag + max_lag
  std::vector<double> energy;       // index lag + max_lag
  double decoded_energy = 0.0;
  // between[k][lag + max_lag]: the correlation at lag + (k + 1) /
  // kSubLagSteps - 1/2, k < kSubLagSteps, the whole lag left out: the
  // cross-spectrum evaluated between the samples.
  std::vector<std::vector<double>> between;
};

// A block of the decoded signal and its energy.
struct LoudBlock {
  double energy = 0.0;
  int64_t index = 0;
  std::vector<float> samples;
};

// The kMaxCoarseBlocks blocks of `block` samples with the most energy, ties
// to the earlier block, in that order (loudest first): one pass over the
// decoded signal, keeping only those blocks' samples.
std::vector<LoudBlock> loudest_blocks(const SignalPass& decoded, int64_t block) {
  std::vector<LoudBlock> kept;
  LoudBlock current;
  const auto offer = [&] {
    if (current.samples.empty()) return;
    if (kept.size() < kMaxCoarseBlocks) {
      kept.push_back(current);
    } else {
      // The quietest kept block, the later of equals: a new block (later
      // than all of them) replaces it only when it is louder.
      auto quietest = kept.begin();
      for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->energy < quietest->energy || (it->energy == quietest->energy && it->index > quietest->index)) {
          quietest = it;
        }
      }
      if (current.energy > quietest->energy) {
        quietest->energy = current.energy;
        quietest->index = current.index;
        std::swap(quietest->samples, current.samples);
      }
    }
    current.samples.clear();
    current.energy = 0.0;
    ++current.index;
  };
  decoded([&](std::span<const float> chunk) {
    // As much of the chunk at a time as fills the current block.
    while (!chunk.empty()) {
      const size_t take = std::min(chunk.size(), static_cast<size_t>(block) - current.samples.size());
      for (const float sample : chunk.first(take)) current.energy += double{sample} * double{sample};
      current.samples.insert(current.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      chunk = chunk.subspan(take);
      if (static_cast<int64_t>(current.samples.size()) == block) offer();
    }
  });
  offer();
  std::sort(kept.begin(), kept.end(), [](const LoudBlock& a, const LoudBlock& b) {
    return a.energy != b.energy ? a.energy > b.energy : a.index < b.index;
  });
  return kept;
}

// For a block starting at s, the reference stretch [s - max_lag, s + block +
// max_lag) is correlated with it by FFT; the spectra of all blocks are summed
// before one inverse transform.
CoarseSums coarse_sums(std::span<const float> reference, const SignalPass& decoded,
                       const std::vector<double>& prefix, int64_t max_lag) {
  const int64_t span = 2 * max_lag;
  const int fft_size = static_cast<int>(
      std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(4 * max_lag, 1024))));
  const int64_t block = fft_size - span;
  // The loudest stretches of the decoded signal take part.
  const std::vector<LoudBlock> blocks = loudest_blocks(decoded, block);

  RealFft fft(fft_size);
  std::vector<float> decoded_frame(static_cast<size_t>(fft_size));
  std::vector<float> reference_frame(static_cast<size_t>(fft_size));
  std::vector<std::complex<float>> decoded_spectrum(static_cast<size_t>(fft.bins()));
  std::vector<std::complex<float>> reference_spectrum(static_cast<size_t>(fft.bins()));
  std::vector<std::complex<double>> sum(static_cast<size_t>(fft.bins()));
  CoarseSums sums;
  sums.energy.assign(static_cast<size_t>(span + 1), 0.0);
  const int64_t reference_size = signed_size(reference);

  for (const LoudBlock& loud : blocks) {
    const int64_t start = loud.index * block;
    const int64_t length = signed_size(loud.samples);
    sums.decoded_energy += loud.energy;
    std::fill(decoded_frame.begin(), decoded_frame.end(), 0.0f);
    std::copy(loud.samples.begin(), loud.samples.end(), decoded_frame.begin());
    for (int64_t j = 0; j < fft_size; ++j) {
      const int64_t index = start - max_lag + j;
      reference_frame[static_cast<size_t>(j)] =
          index >= 0 && index < reference_size ? reference[static_cast<size_t>(index)] : 0.0f;
    }
    fft.forward(decoded_frame.data(), decoded_spectrum.data());
    fft.forward(reference_frame.data(), reference_spectrum.data());
    for (size_t k = 0; k < sum.size(); ++k) {
      const std::complex<float> product = std::conj(decoded_spectrum[k]) * reference_spectrum[k];
      sum[k] += std::complex<double>(product.real(), product.imag());
    }
    // The reference under this block at each lag: [start - lag, start +
    // length - lag) within the reference.
    for (int64_t lag = -max_lag; lag <= max_lag; ++lag) {
      const int64_t begin = std::clamp<int64_t>(start - lag, 0, reference_size);
      const int64_t end = std::clamp<int64_t>(start + length - lag, 0, reference_size);
      sums.energy[static_cast<size_t>(lag + max_lag)] +=
          prefix[static_cast<size_t>(end)] - prefix[static_cast<size_t>(begin)];
    }
  }

  // The correlation at every lag + fraction (the fraction 0, then the
  // steps between samples): circular[m] / fft_size = sum_i decoded[s + i] *
  // reference[s - max_lag + i + m - fraction] (the inverse transform is
  // unscaled), at lag max_lag - m + fraction. In the signals' own scale the
  // removed energy compares with the decoded energy, as the tie tolerance
  // needs.
  std::vector<std::complex<float>> total(sum.size());
  std::vector<float> circular(static_cast<size_t>(fft_size));
  const auto correlation_at = [&](double fraction) {
    for (size_t k = 0; k < sum.size(); ++k) {
      std::complex<double> bin = sum[k];
      if (fraction != 0.0) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) * fraction / fft_size;
        // The Nyquist bin is real: its half of the shift is a cosine.
        bin *= 2 * k == static_cast<size_t>(fft_size) ? std::complex<double>(std::cos(std::numbers::pi * fraction), 0.0)
                                                   : std::polar(1.0, angle);
      }
      total[k] = std::complex<float>(static_cast<float>(bin.real()), static_cast<float>(bin.imag()));
    }
    fft.inverse(total.data(), circular.data());
    std::vector<double> by_lag(static_cast<size_t>(span + 1));
    for (int64_t m = 0; m <= span; ++m) {
      by_lag[static_cast<size_t>(span - m)] = double{circular[static_cast<size_t>(m)]} / fft_size;
    }
    return by_lag;
  };
  sums.correlation = correlation_at(0.0);
  for (int k = 0; k < kSubLagSteps; ++k) {
    sums.between.push_back(correlation_at(static_cast<double>(k + 1) / kSubLagSteps - 0.5));
  }
  return sums;
}

// The energy a lag removes from the decoded signal with its least-squares
// gain: correlation^2 / energy, counted only for a positive gain (a decoder
// does not invert its output, and an inverted match of a periodic signal
// half a period away is no alignment).
double removed_energy(double correlation, double energy) {
  return correlation > 0.0 && energy > 0.0 ? correlation * correlation / energy : 0.0;
}

// The most energy the lag at index i removes once the decoded signal may
// sit up to half a sample off it, over the largest overlapping energy of the
// lags either side (where the overlap shrinks fast, near the ends of the
// search, a smaller one would promise more than any lag gives).
double sub_lag_peak(const CoarseSums& sums, size_t i) {
  const size_t last = sums.energy.size() - 1;
  const double energy = std::max({sums.energy[i], sums.energy[i > 0 ? i - 1 : i], sums.energy[std::min(i + 1, last)]});
  double peak = 0.0;
  for (const std::vector<double>& between : sums.between) peak = std::max(peak, removed_energy(between[i], energy));
  return peak;
}

// The coarse lag: of the lags whose remaining error is within
// kTieTolerance of the least, the one nearest 0. A periodic signal fits
// about equally well a whole period away; the nearest such lag is the
// plausible one. When the period is no whole number of samples, the lag a
// few periods away that happens to fall nearest a whole sample fits better
// by a margin that says nothing about the delay: so a lag also counts as
// equally good when its peak between samples is within the tolerance of
// the best lag's peak between samples.
struct CoarseLags {
  int64_t nearest = 0;  // the plausible delay
  int64_t best = 0;     // the lag that fits best
};

CoarseLags coarse_lags(const CoarseSums& sums, int64_t max_lag) {
  const size_t count = sums.correlation.size();
  std::vector<double> removed(count);
  size_t best_at = 0;
  for (size_t i = 0; i < count; ++i) {
    removed[i] = removed_energy(sums.correlation[i], sums.energy[i]);
    if (removed[i] > removed[best_at]) best_at = i;
  }
  const double best = removed[best_at];
  if (best <= 0.0) return {};
  const int64_t best_lag = static_cast<int64_t>(best_at) - max_lag;
  const auto within = [&](double value, double of) {
    return value >= of - kTieTolerance * std::max(0.0, sums.decoded_energy - of);
  };
  const auto peak_between = [&](size_t i) { return std::max(removed[i], sub_lag_peak(sums, i)); };
  const double best_between = peak_between(best_at);
  for (int64_t distance = 0; distance <= max_lag; ++distance) {
    for (const int64_t lag : {-distance, distance}) {
      const size_t i = static_cast<size_t>(lag + max_lag);
      if (within(removed[i], best) || (removed[i] > 0.0 && within(peak_between(i), best_between))) {
        return {lag, best_lag};
      }
    }
  }
  return {0, best_lag};
}

}  // namespace

// Prefix sums of the reference's squares, so that the energy of any stretch
// of it is one subtraction.
AlignmentReference::AlignmentReference(std::span<const float> samples)
    : samples_(samples), prefix_(samples.size() + 1, 0.0) {
  for (size_t i = 0; i < samples.size(); ++i) {
    prefix_[i + 1] = prefix_[i] + double{samples[i]} * double{samples[i]};
  }
}

Alignment find_alignment(const AlignmentReference& aligned_with, const SignalPass& decoded, int64_t decoded_size,
                         int64_t max_lag) {
  const std::span<const float> reference = aligned_with.samples();
  const std::vector<double>& prefix = aligned_with.prefix();
  if (reference.empty() || decoded_size <= 0) return {};
  max_lag = std::clamp<int64_t>(max_lag, 0, signed_size(reference) + decoded_size);

  const CoarseLags coarse = max_lag > 0 ? coarse_lags(coarse_sums(reference, decoded, prefix, max_lag), max_lag)
                                         : CoarseLags{};
  // The best whole lag near a coarse one, with the energy it removes.
  struct Refined {
    int64_t lag = 0;
    double gain = 0.0;
    double removed = 0.0;
  };
  const auto refine = [&](int64_t around) {
    Refined refined;
    const int64_t low = std::max(-max_lag, around - kRefineRadius);
    const int64_t high = std::min(max_lag, around + kRefineRadius);
    double correlations[kRefineLags];
    exact_correlations(reference, decoded, decoded_size, low, high, correlations);
    for (int64_t lag = low; lag <= high; ++lag) {
      const double correlation = correlations[lag - low];
      const double energy = overlap_energy(prefix, decoded_size, lag);
      const double removed = removed_energy(correlation, energy);
      if (removed > refined.removed) refined = {lag, correlation / energy, removed};
    }
    return refined;
  };
  const Refined nearest = refine(coarse.nearest);
  // A periodic sound may fit better a whole number of periods away, where a
  // whole lag falls nearer the sound's fraction of a sample: its figures are
  // measured there, its delay is the nearest.
  Refined fit = nearest;
  if (std::llabs(coarse.best - coarse.nearest) > 2 * kRefineRadius) {
    const Refined best = refine(coarse.best);
    if (best.removed > nearest.removed) fit = best;
  }
  return {nearest.lag, fit.gain, fit.lag};
}

}  // namespace voxkiln::report
