// The measures that take a long signal a block at a time (so that the report
// never holds a decoded signal whole) against the same measures on the whole
// signal at once: the same figures to the bit, whatever the blocks, across
// the boundaries of the sub-audio filter's own blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "report/alignment.h"
#include "report/analysis.h"
#include "report/envelope.h"
#include "report/error_measures.h"
#include "report/model_figures.h"
#include "report/picture.h"
#include "report/spectrogram.h"
#include "report/sub_audio.h"

namespace voxkiln::report {
namespace {

constexpr double kRate = 15625.0;

// A tone with a slow drift and some noise: sub-audio for the high-pass, an
// error for the measures.
std::vector<float> test_signal(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / kRate;
    out[n] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 440.0 * t) +
                                0.1 * std::sin(2.0 * std::numbers::pi * 0.3 * t) + noise(generator));
  }
  return out;
}

// `signal` given to `sink` in blocks of `block` samples (the last shorter).
void in_blocks(std::span<const float> signal, size_t block, const SignalSink& sink) {
  for (size_t at = 0; at < signal.size(); at += block) sink(signal.subspan(at, std::min(block, signal.size() - at)));
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Longer than two of the high-pass's blocks and their look-ahead, and a
// whole number of neither.
const size_t kLong = 2 * kSubAudioBlock + sub_audio_settle(kRate) + 12345;

class InBlocks : public ::testing::TestWithParam<size_t> {};

TEST_P(InBlocks, SubAudioFilterGivesTheWholeSignalsBytes) {
  const std::vector<float> in = test_signal(kLong, 1);
  const std::vector<float> whole = without_sub_audio(in, kRate);
  SubAudioFilter filter(kRate);
  std::vector<float> streamed;
  in_blocks(in, GetParam(), [&](std::span<const float> block) { filter.push(block, streamed); });
  filter.finish(streamed);
  ASSERT_EQ(streamed.size(), whole.size());
  EXPECT_EQ(std::memcmp(streamed.data(), whole.data(), whole.size() * sizeof(float)), 0);
}

TEST_P(InBlocks, AlignmentAndErrorFiguresAsOnTheWholeSignal) {
  const std::vector<float> reference = test_signal(kLong, 2);
  // The decoded signal: the reference 37 samples late, scaled, with noise.
  std::vector<float> decoded(reference.size() - 1000);
  const std::vector<float> noise = test_signal(decoded.size(), 3);
  for (size_t n = 0; n < decoded.size(); ++n) {
    decoded[n] = (n >= 37 ? 0.9f * reference[n - 37] : 0.0f) + 0.05f * noise[n];
  }
  const int64_t segment = 312;
  const Alignment whole = find_alignment(reference, decoded, 3906);
  EXPECT_EQ(whole.delay, 37);
  const SignalPass pass = [&](const SignalSink& sink) { in_blocks(decoded, GetParam(), sink); };
  const Alignment streamed =
      find_alignment(AlignmentReference(reference), pass, static_cast<int64_t>(decoded.size()), 3906);
  EXPECT_EQ(streamed.delay, whole.delay);
  EXPECT_TRUE(same_bits(streamed.gain, whole.gain));

  const ErrorFigures expected = measure_error(reference, decoded, whole, segment, 15625.0);
  ErrorMeter meter(reference, whole, segment, 15625.0, true);
  pass([&](std::span<const float> block) { meter.add(block); });
  const ErrorFigures figures = meter.figures();
  EXPECT_TRUE(same_bits(figures.snr_db, expected.snr_db));
  EXPECT_TRUE(same_bits(figures.snr_kept_band_db, expected.snr_kept_band_db));
  EXPECT_TRUE(same_bits(figures.segmental_snr_db, expected.segmental_snr_db));
  EXPECT_TRUE(same_bits(figures.noise_to_mask.nmr_db, expected.noise_to_mask.nmr_db));
  EXPECT_TRUE(same_bits(figures.noise_to_mask.disturbed_share, expected.noise_to_mask.disturbed_share));
  EXPECT_EQ(figures.segments_used, expected.segments_used);
  EXPECT_EQ(figures.segments_total, expected.segments_total);
  EXPECT_EQ(meter.take_segments().size(), static_cast<size_t>(expected.segments_total));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, InBlocks, ::testing::Values(1, 1000, 65536, kSubAudioBlock, kLong));

// The picture's summaries taken a block at a time, on time axes longer and
// shorter than the picture is wide (columns narrower than a sample share
// samples), and on a signal that stops short of its axis.
struct SummaryCase {
  size_t length;     // samples on the time axis
  size_t available;  // of them, the signal's
  int columns;
  size_t block;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
  *os << c.available << " of " << c.length << " samples, " << c.columns << " columns, blocks of " << c.block;
}

class SummaryInBlocks : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryInBlocks, AsOnTheWholeSignal) {
  const SummaryCase c = GetParam();
  const std::vector<float> signal = test_signal(c.available, 4);
  ColumnRangeMeter ranges(static_cast<int64_t>(c.length), c.columns);
  in_blocks(signal, c.block, [&](std::span<const float> block) { ranges.add(block); });
  const std::vector<ColumnRange> expected = column_ranges(signal, static_cast<int64_t>(c.length), c.columns);
  ASSERT_EQ(ranges.ranges().size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(ranges.ranges()[k].empty, expected[k].empty) << k;
    EXPECT_EQ(ranges.ranges()[k].low, expected[k].low) << k;
    EXPECT_EQ(ranges.ranges()[k].high, expected[k].high) << k;
  }
  // Limit hits: every column's stretch holds at most a value or two at the
  // "limits" (1 and -1), so a column given another's samples shows.
  std::vector<int32_t> values(c.available, 0);
  for (size_t n = 0; n < values.size(); n += 97) values[n] = n % 2 == 0 ? 1 : -1;
  ColumnHitMeter hits(static_cast<int64_t>(c.length), c.columns, -1, 1);
  for (size_t at = 0; at < values.size(); at += c.block) {
    hits.add(std::span<const int32_t>(values).subspan(at, std::min(c.block, values.size() - at)));
  }
  const std::vector<ColumnHits> expected_hits = column_limit_hits(values, static_cast<int64_t>(c.length), c.columns, -1, 1);
  for (size_t k = 0; k < expected_hits.size(); ++k) {
    EXPECT_EQ(hits.hits()[k].at_low, expected_hits[k].at_low) << k;
    EXPECT_EQ(hits.hits()[k].at_high, expected_hits[k].at_high) << k;
  }

  if (c.available != c.length) return;  // a spectrogram's signal is its whole axis
  const int rows = 37;
  SpectrogramMeter spectrogram(static_cast<int64_t>(c.length), kRate, c.columns, rows);
  in_blocks(signal, c.block, [&](std::span<const float> block) { spectrogram.add(block); });
  const Spectrogram streamed = spectrogram.finish();
  const Spectrogram whole = compute_spectrogram(signal, kRate, c.columns, rows);
  ASSERT_EQ(streamed.dbfs.size(), whole.dbfs.size());
  EXPECT_EQ(std::memcmp(streamed.dbfs.data(), whole.dbfs.data(), whole.dbfs.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Axes, SummaryInBlocks,
                         ::testing::Values(SummaryCase{300000, 300000, 1219, 4096},
                                           SummaryCase{300000, 300000, 1219, 1},
                                           SummaryCase{300000, 180000, 1219, 70000},
                                           SummaryCase{1000, 1000, 1219, 7},
                                           SummaryCase{50, 50, 1219, 3},
                                           SummaryCase{2000000, 2000000, 64, 131072}));

// The decoded signal as the measures' passes read it is the whole decoded
// signal without its sub-audio; the picture's summaries of a stream longer
// than the decoder's and the filter's blocks are those of the whole signals.
TEST(StreamedReport, PassesAndPictureAsOnTheWholeSignals) {
  std::mt19937 random(11);
  std::vector<uint8_t> adpcm(kLong / 2);
  for (uint8_t& byte : adpcm) byte = static_cast<uint8_t>(random() & 0x9B);
  const models::DecoderModel model = models::DecoderModel::kChip;
  const std::vector<float> whole = without_sub_audio(decoded_levels(model, adpcm), kRate);
  std::vector<float> passed;
  decode_without_sub_audio(model, adpcm, kRate,
                           [&](std::span<const float> block) { passed.insert(passed.end(), block.begin(), block.end()); });
  ASSERT_EQ(passed.size(), whole.size());
  EXPECT_EQ(std::memcmp(passed.data(), whole.data(), whole.size() * sizeof(float)), 0);

  const std::vector<float> source = decoded_levels(model, adpcm);
  ReportInput input;
  input.source = source;
  input.source_rate = kRate;
  input.adpcm = adpcm;
  input.adpcm_rate = kRate;
  const PictureShape shape = picture_shape({});
  input.picture = shape;
  const Analysis analysis = analyse(input);
  ASSERT_TRUE(analysis.picture);
  const PictureSignals& picture = *analysis.picture;
  const int64_t length = static_cast<int64_t>(whole.size());
  EXPECT_EQ(picture.length, length);
  EXPECT_TRUE(picture.decoded.empty());
  const std::vector<ColumnRange> ranges = column_ranges(whole, length, shape.columns);
  ASSERT_EQ(picture.decoded_ranges.size(), ranges.size());
  for (size_t k = 0; k < ranges.size(); ++k) {
    EXPECT_EQ(picture.decoded_ranges[k].low, ranges[k].low) << k;
    EXPECT_EQ(picture.decoded_ranges[k].high, ranges[k].high) << k;
  }
  const Spectrogram spectrogram = compute_spectrogram(whole, kRate, shape.columns, shape.spectrogram_rows);
  EXPECT_EQ(picture.decoded_spectrogram.dbfs, spectrogram.dbfs);
  const ModelFigures& chip = analysis.report.figures(model);
  EXPECT_EQ(picture.segments.size(), static_cast<size_t>(chip.error.segments_total));
  // The source is the decoded signal itself: aligned at 0 with gain 1.
  EXPECT_EQ(chip.alignment.delay, 0);
  EXPECT_NEAR(chip.alignment.gain, 1.0, 1e-6);
}

// measure_model keeping the decoded signal between its passes, and decoding
// it again for each: both give the figures of the measures on the whole
// signals, to the bit, and hand the watchers the same streams; at the limit
// and one sample past it, with and without a delay search.
struct KeptCase {
  models::DecoderModel model;
  int64_t max_kept_less;  // max_kept is the stream's length less this
  double max_delay;       // seconds
};

void PrintTo(const KeptCase& c, std::ostream* os) {
  *os << models::model_name(c.model) << ", kept up to length - " << c.max_kept_less << ", delay within "
      << c.max_delay << " s";
}

class KeptOrStreamed : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptOrStreamed, AsTheMeasuresOnTheWholeSignals) {
  const KeptCase c = GetParam();
  std::mt19937 random(12);
  std::vector<uint8_t> adpcm(kLong / 2);
  for (uint8_t& byte : adpcm) byte = static_cast<uint8_t>(random() & 0x9B);
  const int64_t length = 2 * static_cast<int64_t>(adpcm.size());
  // The reference: the decoded signal 29 samples early (the decoded signal
  // late), with noise.
  const std::vector<float> levels = decoded_levels(c.model, adpcm);
  const std::vector<float> noise = test_signal(levels.size(), 13);
  std::vector<float> reference(levels.size());
  for (size_t n = 0; n < reference.size(); ++n) {
    reference[n] = (n + 29 < levels.size() ? levels[n + 29] : 0.0f) + 0.02f * noise[n];
  }
  remove_sub_audio(reference, kRate);

  MeasureLengths lengths = measure_lengths(kRate);
  lengths.max_lag = std::llround(c.max_delay * kRate);
  lengths.max_kept = length - c.max_kept_less;
  std::vector<int32_t> accumulators;
  std::vector<float> watched;
  ModelSignals signals;
  signals.keep_segments = true;
  signals.watch_accumulators = [&](std::span<const int32_t> block) {
    accumulators.insert(accumulators.end(), block.begin(), block.end());
  };
  signals.watch_decoded = [&](std::span<const float> block) { watched.insert(watched.end(), block.begin(), block.end()); };
  const ModelFigures figures = measure_model(c.model, AlignmentReference(reference), adpcm, lengths, signals);

  const std::vector<float> whole = without_sub_audio(levels, kRate);
  ASSERT_EQ(watched.size(), whole.size());
  EXPECT_EQ(std::memcmp(watched.data(), whole.data(), whole.size() * sizeof(float)), 0);
  const Alignment alignment = find_alignment(reference, whole, lengths.max_lag);
  EXPECT_EQ(figures.alignment.delay, lengths.max_lag > 0 ? 29 : 0);
  EXPECT_EQ(figures.alignment.delay, alignment.delay);
  EXPECT_TRUE(same_bits(figures.alignment.gain, alignment.gain));
  const ErrorFigures error = measure_error(reference, whole, alignment, lengths.segment, kRate);
  EXPECT_TRUE(same_bits(figures.error.snr_db, error.snr_db));
  EXPECT_TRUE(same_bits(figures.error.snr_kept_band_db, error.snr_kept_band_db));
  EXPECT_TRUE(same_bits(figures.error.segmental_snr_db, error.segmental_snr_db));
  EXPECT_TRUE(same_bits(figures.error.noise_to_mask.nmr_db, error.noise_to_mask.nmr_db));
  EXPECT_EQ(figures.error.segments_used, error.segments_used);
  EXPECT_EQ(signals.segments.size(), static_cast<size_t>(error.segments_total));

  std::vector<int32_t> decoded;
  models::ModelState state = models::start_state(c.model);
  models::decode_to_accumulators(c.model, adpcm, state, decoded);
  EXPECT_EQ(accumulators, decoded);
  const LevelFigures level = measure_levels(decoded, figures.limits, lengths.dc_window);
  EXPECT_EQ(figures.levels.peak, level.peak);
  EXPECT_EQ(figures.levels.at_min, level.at_min);
  EXPECT_EQ(figures.levels.at_max, level.at_max);
  EXPECT_TRUE(same_bits(figures.levels.dc_whole, level.dc_whole));
  EXPECT_TRUE(same_bits(figures.levels.dc_worst_window, level.dc_worst_window));
  EXPECT_EQ(figures.levels.worst_window_start, level.worst_window_start);
}

INSTANTIATE_TEST_SUITE_P(Limits, KeptOrStreamed,
                         ::testing::Values(KeptCase{models::DecoderModel::kChip, 0, kMaxDelaySeconds},
                                           KeptCase{models::DecoderModel::kChip, 1, kMaxDelaySeconds},
                                           KeptCase{models::DecoderModel::kLeaky, 0, kMaxDelaySeconds},
                                           KeptCase{models::DecoderModel::kLeaky, 1, kMaxDelaySeconds},
                                           KeptCase{models::DecoderModel::kClamp10, 0, 0.0},
                                           KeptCase{models::DecoderModel::kClamp10, 1, 0.0}));

// A time axis shorter than the picture is wide keeps both signals whole, to
// be drawn sample by sample.
TEST(StreamedReport, ShortStreamKeepsItsSignalsForTheLines) {
  const std::vector<uint8_t> adpcm(300, 0x17);
  const std::vector<float> source = decoded_levels(models::DecoderModel::kChip, adpcm);
  ReportInput input;
  input.source = source;
  input.source_rate = kRate;
  input.adpcm = adpcm;
  input.adpcm_rate = kRate;
  input.picture = picture_shape({});
  const Analysis analysis = analyse(input);
  ASSERT_TRUE(analysis.picture);
  EXPECT_TRUE(analysis.picture->line_mode());
  EXPECT_EQ(analysis.picture->decoded.size(), 2 * adpcm.size());
  EXPECT_EQ(analysis.picture->source.size(), 2 * adpcm.size());
}

}  // namespace
}  // namespace voxkiln::report
