// The report's measurements against signals whose answers are known: SNR of
// a sine with added noise of known power, the delay and gain of a scaled
// copy, the limit hits and DC offset of streams built for them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>
#include <ostream>

#include <gtest/gtest.h>

#include "report/alignment.h"
#include "report/analysis.h"
#include "report/error_measures.h"
#include "report/level_measures.h"
#include "report/sub_audio.h"

namespace voxkiln::report {
namespace {

constexpr double kRate = 15625.0;

std::vector<float> sine(size_t count, double hz, double amplitude) {
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    out[n] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / kRate));
  }
  return out;
}

// White noise of exactly the given RMS over its length.
std::vector<float> noise(size_t count, double rms, uint32_t seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> raw(count);
  double energy = 0.0;
  for (double& v : raw) {
    v = normal(generator);
    energy += v * v;
  }
  const double scale = rms / std::sqrt(energy / static_cast<double>(count));
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) out[n] = static_cast<float>(raw[n] * scale);
  return out;
}

ErrorFigures measure(const std::vector<float>& reference, const std::vector<float>& decoded) {
  const Alignment alignment = find_alignment(reference, decoded, 2000);
  const int64_t segment = 312;
  return measure_error(reference, decoded, alignment, segment, 15625.0);
}

struct SnrCase {
  double snr_db;
  double tone_hz;
};

// Printed readably in test lists and failures.
inline void PrintTo(const SnrCase& c, std::ostream* os) { *os << c.snr_db << " dB at " << c.tone_hz << " Hz"; }

class KnownSnr : public ::testing::TestWithParam<SnrCase> {};

// A sine of power 0.5 * A^2 plus white noise of power N gives 10 log10(0.5 A^2
// / N) over the whole band; white noise puts 0.48 of its power below 0.48 of
// half the rate, so the kept band gains 10 log10(1 / 0.48) = 3.19 dB.
TEST_P(KnownSnr, WholeAndKeptBandWithinATenthOfADecibel) {
  const SnrCase c = GetParam();
  const size_t count = 1 << 17;
  const double amplitude = 0.5;
  const std::vector<float> clean = sine(count, c.tone_hz, amplitude);
  const double noise_rms = std::sqrt(0.5 * amplitude * amplitude / std::pow(10.0, c.snr_db / 10.0));
  const std::vector<float> added = noise(count, noise_rms, 7);
  std::vector<float> decoded(count);
  for (size_t n = 0; n < count; ++n) decoded[n] = clean[n] + added[n];

  const ErrorFigures figures = measure(clean, decoded);
  EXPECT_NEAR(figures.snr_db, c.snr_db, 0.1);
  EXPECT_NEAR(figures.snr_kept_band_db, c.snr_db + 10.0 * std::log10(1.0 / kKeptBandFraction), 0.1);
  // Stationary noise on a steady tone: every segment near the same ratio.
  EXPECT_NEAR(figures.segmental_snr_db, c.snr_db, 0.3);
  EXPECT_EQ(figures.segments_used, figures.segments_total);
}

INSTANTIATE_TEST_SUITE_P(Ratios, KnownSnr,
                         ::testing::Values(SnrCase{6.0, 440.0}, SnrCase{20.0, 1000.0},
                                           SnrCase{31.5, 2500.0}, SnrCase{45.0, 300.0}));

// Noise confined above the kept band leaves the kept band clean: its SNR is
// far above the whole band's.
TEST(KnownSnrBands, NoiseAboveTheKeptBandSparesIt) {
  const size_t count = 1 << 16;
  const std::vector<float> clean = sine(count, 500.0, 0.5);
  // A tone at 6 kHz, well above 0.48 * 7812.5 = 3750 Hz, as the "noise".
  const std::vector<float> high = sine(count, 6000.0, 0.05);
  std::vector<float> decoded(count);
  for (size_t n = 0; n < count; ++n) decoded[n] = clean[n] + high[n];
  const ErrorFigures figures = measure(clean, decoded);
  EXPECT_NEAR(figures.snr_db, 20.0, 0.1);
  EXPECT_GT(figures.snr_kept_band_db, 60.0);
}

struct ShiftCase {
  int64_t delay;
  double gain;
};

// Printed readably in test lists and failures.
inline void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "delay " << c.delay << ", gain " << c.gain; }

class ScaledCopy : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ScaledCopy, FoundAtItsDelayAndGain) {
  const ShiftCase c = GetParam();
  const size_t count = 40000;
  const std::vector<float> reference = noise(count, 0.2, 3);
  const std::vector<float> extra = noise(count, 0.002, 4);
  std::vector<float> decoded(count);
  for (size_t n = 0; n < count; ++n) {
    const int64_t from = static_cast<int64_t>(n) - c.delay;
    const double shifted = from >= 0 && from < static_cast<int64_t>(count) ? reference[static_cast<size_t>(from)] : 0.0;
    decoded[n] = static_cast<float>(c.gain * shifted) + extra[n];
  }
  const Alignment alignment = find_alignment(reference, decoded, 3906);
  EXPECT_EQ(alignment.delay, c.delay);
  EXPECT_NEAR(alignment.gain, c.gain, 0.01 * c.gain);
}

INSTANTIATE_TEST_SUITE_P(Shifts, ScaledCopy,
                         ::testing::Values(ShiftCase{0, 1.0}, ShiftCase{1, 0.98}, ShiftCase{37, 0.5},
                                           ShiftCase{-120, 1.7}, ShiftCase{3000, 0.25},
                                           ShiftCase{-3900, 1.0}));

// A tone fits as well a whole period away; the nearest lag is the one
// reported, not one a period off or an inverted match half a period off.
TEST(ScaledCopyPeriodic, ToneAlignsAtTheNearestLag) {
  const size_t count = 20000;
  const std::vector<float> reference = sine(count, 15625.0 / 50.0, 0.5);  // period 50 samples
  std::vector<float> decoded(count, 0.0f);
  for (size_t n = 3; n < count; ++n) decoded[n] = 0.9f * reference[n - 3];
  const Alignment alignment = find_alignment(reference, decoded, 3906);
  EXPECT_EQ(alignment.delay, 3);
  EXPECT_NEAR(alignment.gain, 0.9, 0.01);
}

// A square of 1 kHz, its period 15.625 samples: a copy a fraction of a
// sample late fits a little better a few periods away, where a whole lag
// happens to fall nearer the fraction. The delay reported is the nearest
// whole one all the same (the encoder adds none), and a true delay is still
// found.
std::vector<float> square_1khz(size_t count, double delay, double amplitude) {
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    double sum = 0.0;
    for (int k = 1; k * 1000.0 < kRate / 2; k += 2) {
      sum += std::sin(2.0 * std::numbers::pi * k * 1000.0 * (static_cast<double>(n) - delay) / kRate) / k;
    }
    out[n] = static_cast<float>(amplitude * sum);
  }
  return out;
}

TEST(ScaledCopyPeriodic, ASquareLateByAFractionAlignsAtTheNearestWholeLag) {
  const struct {
    double delay;
    int64_t expected;
  } kCases[] = {{0.0, 0}, {0.12, 0}, {-0.3, 0}, {0.4, 0}, {5.1, 5}, {-6.2, -6}};
  const size_t count = 15625;
  const std::vector<float> reference = square_1khz(count, 0.0, 0.5);
  const std::vector<float> extra = noise(count, 0.03, 5);
  // The energy a whole lag leaves, at its least-squares gain (a positive
  // one: half a period off, the square is its own negative).
  const auto left_at = [&](const std::vector<float>& decoded, int64_t lag) {
    double dr = 0.0, rr = 0.0, dd = 0.0;
    for (size_t n = 0; n < count; ++n) {
      const int64_t from = static_cast<int64_t>(n) - lag;
      const double r = from >= 0 && from < static_cast<int64_t>(count) ? reference[static_cast<size_t>(from)] : 0.0;
      dr += decoded[n] * r, rr += r * r, dd += double{decoded[n]} * decoded[n];
    }
    return dr > 0.0 ? dd - dr * dr / rr : dd;
  };
  for (const auto& c : kCases) {
    std::vector<float> decoded = square_1khz(count, c.delay, 0.5);
    for (size_t n = 0; n < count; ++n) decoded[n] += extra[n];
    const Alignment alignment = find_alignment(reference, decoded, 3906);
    EXPECT_EQ(alignment.delay, c.expected) << c.delay;
    // The figures are measured where the square fits best, a few periods
    // away if need be: no whole lag nearby leaves less error.
    double least = left_at(decoded, 0);
    for (int64_t lag = -64; lag <= 64; ++lag) least = std::min(least, left_at(decoded, lag));
    EXPECT_NEAR(left_at(decoded, alignment.fit_delay), least, 1e-9 * least) << c.delay;
  }
}

// One second at 0, then half a second at +300, three samples at -512, five
// at 511 (the 10-bit clamp's limits), then a second at -100.
constexpr int64_t kKnownSecond = 1000;
std::vector<int32_t> known_levels_stream() {
  std::vector<int32_t> values(static_cast<size_t>(kKnownSecond), 0);
  values.insert(values.end(), static_cast<size_t>(kKnownSecond / 2), 300);
  values.insert(values.end(), 3, -512);
  values.insert(values.end(), 5, 511);
  values.insert(values.end(), static_cast<size_t>(kKnownSecond), -100);
  return values;
}

void expect_known_levels(const LevelFigures& levels, size_t size) {
  EXPECT_EQ(levels.at_min, 3);
  EXPECT_EQ(levels.at_max, 5);
  EXPECT_EQ(levels.peak, 512);
  const double total = 300.0 * 500 - 512.0 * 3 + 511.0 * 5 - 100.0 * 1000;
  EXPECT_DOUBLE_EQ(levels.dc_whole, total / static_cast<double>(size));
  // The worst window ends right after the last 511: it holds 492 zeros, the
  // +300 stretch, the -512s and the 511s (mean 151.019), more in magnitude
  // than a window of the -100s alone.
  const double best_window = (300.0 * 500 - 512.0 * 3 + 511.0 * 5) / 1000.0;
  EXPECT_DOUBLE_EQ(levels.dc_worst_window, best_window);
  EXPECT_EQ(levels.worst_window_start, 1508 - kKnownSecond);
}

TEST(Levels, LimitHitsPeakAndDcOfAKnownStream) {
  const std::vector<int32_t> values = known_levels_stream();
  expect_known_levels(measure_levels(values, {-512, 511}, kKnownSecond), values.size());
}

// The same stream given a block at a time, blocks shorter and longer than
// the window and ending on either side of its edges.
class LevelsInBlocks : public ::testing::TestWithParam<size_t> {};

TEST_P(LevelsInBlocks, SameAsTheWholeStream) {
  const std::vector<int32_t> values = known_levels_stream();
  LevelMeter meter({-512, 511}, kKnownSecond, static_cast<int64_t>(values.size()));
  for (size_t begin = 0; begin < values.size(); begin += GetParam()) {
    meter.add(std::span<const int32_t>(values).subspan(begin, std::min(GetParam(), values.size() - begin)));
  }
  expect_known_levels(meter.figures(), values.size());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, LevelsInBlocks, ::testing::Values(1, 7, 999, 1000, 1001, 1507, 4096));

TEST(Levels, StreamShorterThanTheWindowIsOneWindow) {
  const std::vector<int32_t> values = {10, 20, 30};
  const LevelFigures levels = measure_levels(values, {-2048, 2047}, 15625);
  EXPECT_DOUBLE_EQ(levels.dc_worst_window, 20.0);
  EXPECT_DOUBLE_EQ(levels.dc_whole, 20.0);
}

// A stream longer than the blocks it is decoded in: the levels and the
// clamp-free decoder's difference carry their state across the blocks, and
// come out as on the whole stream decoded at once.
TEST(Levels, LongStreamMeasuredAsAWhole) {
  std::mt19937 random(7);
  std::vector<uint8_t> adpcm(300000);
  for (uint8_t& byte : adpcm) byte = static_cast<uint8_t>(random());
  const auto whole = [&](models::DecoderModel model) {
    std::vector<int32_t> accumulators;
    models::ModelState state = models::start_state(model);
    models::decode_to_accumulators(model, adpcm, state, accumulators);
    return accumulators;
  };
  const std::vector<float> source = sine(adpcm.size() * 2, 440.0, 0.5);
  ReportInput input;
  input.source = source;
  input.source_rate = kRate;
  input.adpcm = adpcm;
  input.adpcm_rate = kRate;
  const Report report = analyse(input).report;
  for (const ModelFigures& figures : report.models) {
    const LevelFigures expected = measure_levels(whole(figures.model), figures.limits, measure_lengths(kRate).dc_window);
    EXPECT_EQ(figures.levels.peak, expected.peak);
    EXPECT_EQ(figures.levels.at_min, expected.at_min);
    EXPECT_EQ(figures.levels.at_max, expected.at_max);
    EXPECT_EQ(figures.levels.dc_whole, expected.dc_whole);
    EXPECT_EQ(figures.levels.dc_worst_window, expected.dc_worst_window);
    EXPECT_EQ(figures.levels.worst_window_start, expected.worst_window_start);
  }
  const std::vector<int32_t> chip = whole(models::DecoderModel::kChip);
  const std::vector<int32_t> unclamped = whole(models::DecoderModel::kUnclamped);
  int64_t differ = 0;
  // The clamp-free decoder starts 2 lower than the chip (pdx2wav's start).
  for (size_t n = 0; n < chip.size(); ++n) differ += chip[n] - 2 != unclamped[n];
  EXPECT_GT(differ, 0);
  EXPECT_EQ(report.unclamped.count, differ);
}

// Code 7 again and again: the accumulator climbs by the code's whole delta
// at indices 0, 8, 16, 24, 32, 40: 30, 93, 229, 522, 1153, then 2510 which
// the chip holds at 2047 (the 10-bit clamp reaches 511 at the fourth code).
// The leaky model loses a little each time but also ends at the limit.
TEST(Levels, RepeatedMaximalCodeSitsAtEachModelsUpperLimit) {
  const std::vector<uint8_t> adpcm(500, 0x77);
  const std::vector<float> source(2 * adpcm.size(), 0.5f);
  ReportInput input;
  input.source = source;
  input.source_rate = kRate;
  input.adpcm = adpcm;
  input.adpcm_rate = kRate;
  const Analysis analysis = analyse(input);
  const int64_t samples = 2 * static_cast<int64_t>(adpcm.size());
  const ModelFigures& chip = analysis.report.figures(models::DecoderModel::kChip);
  const ModelFigures& clamp10 = analysis.report.figures(models::DecoderModel::kClamp10);
  EXPECT_EQ(chip.levels.at_max, samples - 5);
  EXPECT_EQ(chip.levels.at_min, 0);
  EXPECT_EQ(chip.levels.peak, 2047);
  EXPECT_EQ(clamp10.levels.at_max, samples - 3);
  EXPECT_EQ(clamp10.levels.peak, 511);
  EXPECT_GT(analysis.report.figures(models::DecoderModel::kLeaky).levels.at_max, samples - 20);
  // DC of the chip's stream: the climb, then 2047 to the end.
  const double climb = 30 + 93 + 229 + 522 + 1153;
  EXPECT_NEAR(chip.levels.dc_whole, (climb + 2047.0 * static_cast<double>(samples - 5)) / static_cast<double>(samples), 1e-9);
}


// The sub-audio high-pass on sines: the gain over the middle of the signal
// (away from the ends) and, above the band it removes, no phase shift.
struct SubAudioCase {
  double hz;
  double min_gain_db;
  double max_gain_db;
};

void PrintTo(const SubAudioCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class SubAudio : public ::testing::TestWithParam<SubAudioCase> {};

TEST_P(SubAudio, GainWithoutPhaseShift) {
  const SubAudioCase& c = GetParam();
  const size_t count = static_cast<size_t>(8 * kRate);
  const std::vector<float> in = c.hz == 0.0 ? std::vector<float>(count, 0.25f) : sine(count, c.hz, 0.5);
  const std::vector<float> out = without_sub_audio(in, kRate);
  ASSERT_EQ(out.size(), in.size());
  double in_energy = 0.0;
  double out_energy = 0.0;
  double difference = 0.0;
  for (size_t n = count / 4; n < 3 * count / 4; ++n) {
    in_energy += double{in[n]} * in[n];
    out_energy += double{out[n]} * out[n];
    difference = std::max(difference, std::abs(double{out[n]} - in[n]));
  }
  const double gain_db = 10.0 * std::log10(std::max(out_energy, 1e-300) / in_energy);
  EXPECT_GE(gain_db, c.min_gain_db);
  EXPECT_LE(gain_db, c.max_gain_db);
  if (c.min_gain_db > -0.01) {
    EXPECT_LT(difference, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SubAudio,
                         ::testing::Values(SubAudioCase{0.0, -4000.0, -100.0},  // a DC offset, from the first sample
                                           SubAudioCase{5.0, -50.0, -46.0},
                                           SubAudioCase{20.0, -6.2, -5.8},
                                           SubAudioCase{40.0, -0.6, -0.45},
                                           SubAudioCase{1000.0, -0.01, 0.01},
                                           SubAudioCase{7000.0, -0.01, 0.01}));

// The report's SNR leaves sub-audio out: a DC offset in the source that the
// ADPCM lacks costs nothing, and leaves an audible error's figure as it was.
TEST(SubAudioInReport, DcOffsetIsNoError) {
  std::mt19937 generator(7);
  std::vector<uint8_t> adpcm(16000);
  for (uint8_t& byte : adpcm) byte = static_cast<uint8_t>(generator() & 0xBB);
  models::ModelState state;
  std::vector<int32_t> accumulators;
  models::decode_to_accumulators(models::DecoderModel::kChip, adpcm, state, accumulators);
  const std::vector<float> tone = sine(accumulators.size(), 1000.0, 0.01);
  auto snr = [&](double dc, bool with_tone) {
    std::vector<float> source(accumulators.size());
    for (size_t n = 0; n < source.size(); ++n) {
      source[n] = static_cast<float>(accumulators[n] / models::full_scale(models::DecoderModel::kChip) + dc + (with_tone ? tone[n] : 0.0f));
    }
    ReportInput input;
    input.source = source;
    input.source_rate = kRate;
    input.adpcm = adpcm;
    input.adpcm_rate = kRate;
    return analyse(input).report.figures(models::DecoderModel::kChip).error.snr_db;
  };
  EXPECT_GT(snr(0.05, false), 60.0);
  EXPECT_NEAR(snr(0.05, true), snr(0.0, true), 0.05);
  EXPECT_LT(snr(0.0, true), 40.0);
}

}  // namespace
}  // namespace voxkiln::report
