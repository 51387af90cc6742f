// The best-mode pipeline: any split gives the same bytes, the length, a tone
// kept, DC removed, headroom kept, loud sources without wrap-around, noise
// shaping's gain in the kept band, and the option checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "best/hq_resampler.h"
#include "models/decoder_model.h"

namespace {

using namespace voxkiln;
using best::BestOptions;

std::vector<float> tone(size_t n, double rate, double hz, double amplitude, double offset = 0) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i] = static_cast<float>(offset + amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  }
  return v;
}

std::vector<int32_t> decode(models::DecoderModel model, const std::vector<uint8_t>& bytes) {
  models::ModelState state;
  std::vector<int32_t> out;
  models::decode_to_accumulators(model, bytes, state, out);
  return out;
}

BestOptions options_at(double src_rate, double dst_rate) {
  BestOptions options;
  options.src_rate = src_rate;
  options.dst_rate = dst_rate;
  return options;
}

// The bytes of `input` pushed in random pieces (from `engine`).
std::vector<uint8_t> pushed_in_pieces(best::BestEncoder& encoder, const std::vector<float>& input,
                                      std::mt19937& engine) {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  while (at < input.size()) {
    const size_t n = std::min<size_t>(engine() % 20000, input.size() - at);
    encoder.push(std::span<const float>(input.data() + at, n), bytes);
    at += n;
  }
  encoder.finish(bytes);
  return bytes;
}

// With libsoxr's converter (the command line) and with none (the page, whose
// samples are at the destination rate already).
TEST(BestEncoder, AnySplitGivesTheSameBytes) {
  std::mt19937 engine(21);
  std::vector<float> input = tone(60000, 44100, 330, 0.4);
  for (float& v : input) v += static_cast<float>(engine() % 1001) / 5000.0f - 0.1f;
  for (int effort : {0, 2, 5}) {
    BestOptions options = options_at(44100, 10417);
    options.effort = effort;
    options.shape_strength = effort == 2 ? 0.5 : 0.0;
    best::BestEncoder converting(options, best::hq_converter(options));
    EXPECT_EQ(pushed_in_pieces(converting, input, engine), best::encode_best(input, options)) << "effort " << effort;

    best::BestEncoder whole(options, nullptr);
    std::vector<uint8_t> expected;
    whole.push(input, expected);
    whole.finish(expected);
    EXPECT_EQ(expected.size(), (input.size() + 1) / 2);
    best::BestEncoder in_pieces(options, nullptr);
    EXPECT_EQ(pushed_in_pieces(in_pieces, input, engine), expected) << "effort " << effort << ", no converter";
  }
}

TEST(BestEncoder, HoldsHalfTheConvertedSamplesRoundedUp) {
  for (size_t n : {0u, 1u, 3u, 44100u, 44101u}) {
    const size_t converted = static_cast<size_t>(std::llround(static_cast<double>(n) * 15625.0 / 44100.0));
    EXPECT_EQ(best::encode_best(tone(n, 44100, 100, 0.1), options_at(44100, 15625)).size(), (converted + 1) / 2)
        << n;
  }
}

// A -6 dBFS tone comes out as the same tone on the accumulator's scale: half
// of 2048 at volume 100 %.
TEST(BestEncoder, KeepsATone) {
  const std::vector<uint8_t> bytes = best::encode_best(tone(44100, 44100, 440, 0.5), options_at(44100, 15625));
  const std::vector<int32_t> decoded = decode(models::DecoderModel::kChip, bytes);
  const std::vector<float> ideal = tone(decoded.size(), 15625, 440, 1024);
  double error = 0, power = 0;
  for (size_t i = 2000; i < 14000; ++i) {
    const float difference = static_cast<float>(decoded[i]) - ideal[i];
    error += difference * difference;
    power += ideal[i] * ideal[i];
  }
  EXPECT_GT(10 * std::log10(power / error), 25.0);
}

// Not a number, infinities and a huge value in a float source (as a damaged
// float WAVE holds them) spoil neither the DC filter's running sums nor the
// converter: a second later the tone plays as if they had never been there.
TEST(BestEncoder, RecoversFromNonFiniteAndHugeSamples) {
  const std::vector<float> clean = tone(2 * 44100, 44100, 440, 0.5);
  std::vector<float> damaged = clean;
  damaged[1000] = std::numeric_limits<float>::quiet_NaN();
  damaged[2000] = std::numeric_limits<float>::infinity();
  damaged[2500] = -std::numeric_limits<float>::infinity();
  damaged[3000] = 1e30f;
  for (bool filter : {true, false}) {
    BestOptions options = options_at(44100, 15625);
    options.dc_filter = filter;
    const std::vector<int32_t> expected = decode(models::DecoderModel::kChip, best::encode_best(clean, options));
    const std::vector<int32_t> decoded = decode(models::DecoderModel::kChip, best::encode_best(damaged, options));
    ASSERT_EQ(decoded.size(), expected.size());
    double error = 0, power = 0;
    for (size_t i = 20000; i < expected.size(); ++i) {
      error += static_cast<double>(decoded[i] - expected[i]) * (decoded[i] - expected[i]);
      power += static_cast<double>(expected[i]) * expected[i];
    }
    EXPECT_GT(10 * std::log10(power / std::max(error, 1.0)), 30.0) << "DC filter " << filter;
  }
}

TEST(BestEncoder, RemovesDcUnlessAskedNotTo) {
  const std::vector<float> input = tone(3 * 44100, 44100, 200, 0.2, 0.25);
  for (bool filter : {true, false}) {
    BestOptions options = options_at(44100, 15625);
    options.dc_filter = filter;
    const std::vector<int32_t> decoded = decode(models::DecoderModel::kChip, best::encode_best(input, options));
    double mean = 0;
    for (size_t i = decoded.size() / 2; i < decoded.size(); ++i) mean += decoded[i];
    mean /= static_cast<double>(decoded.size() - decoded.size() / 2);
    // The offset is 0.25 * 2048 = 512 accumulator units.
    if (filter) {
      EXPECT_NEAR(mean, 0.0, 5.0);
    } else {
      EXPECT_NEAR(mean, 512.0, 5.0);
    }
  }
}

// A square wave at twice full scale: the search sits at the limits (no
// 16-bit wrap-around) and, with 12 dB of headroom, within a quarter of them.
TEST(BestEncoder, HandlesLoudSourcesWithinTheHeadroom) {
  std::vector<float> square(44100);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 441) % 2 ? 2.0f : -2.0f;
  struct Limit {
    double headroom;
    models::ModelLimits range;
  };
  // The chip's accumulator, -2048..2047; 12 dB down is a factor 10^(-12/20)
  // = 0.2512: -2048 x 0.2512 = -514.4 and 2047 x 0.2512 = 514.2, each taken
  // inward to a whole value.
  for (const Limit& limit : {Limit{0.0, {-2048, 2047}}, Limit{12.0, {-514, 514}}}) {
    const double headroom = limit.headroom;
    BestOptions options = options_at(44100, 15625);
    options.headroom_db = headroom;
    const std::vector<int32_t> decoded = decode(models::DecoderModel::kChip, best::encode_best(square, options));
    const models::ModelLimits range = limit.range;
    const int32_t low = *std::min_element(decoded.begin(), decoded.end());
    const int32_t high = *std::max_element(decoded.begin(), decoded.end());
    EXPECT_GE(low, range.min);
    EXPECT_LE(high, range.max);
    EXPECT_LT(low, range.min * 9 / 10) << headroom;
    EXPECT_GT(high, range.max * 9 / 10) << headroom;
    // Each half period (156 samples) spends most of its time beyond half its
    // own limit: the swing between the limits and the converter's ringing
    // take some 15 samples; a wrap-around would put whole stretches on the
    // wrong side.
    size_t wrong_side = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
      const double t = static_cast<double>(i) / 15625.0 * 44100.0;
      const bool positive = (static_cast<size_t>(t) / 441) % 2;
      if (positive ? decoded[i] < range.max / 2 : decoded[i] > range.min / 2) ++wrong_side;
    }
    EXPECT_LT(wrong_side, decoded.size() / 5) << headroom;
  }
  BestOptions options = options_at(44100, 15625);
  options.model = models::DecoderModel::kClamp10;
  options.headroom_db = 12;
  EXPECT_NE(best::validate(options).find("at most 8.3 dB"), std::string::npos) << best::validate(options);
}

// Loud fixtures at 44100 Hz, about half a second each: a 0 dBFS drum-like
// burst (decaying noise and a falling tone), a speech-like signal clipped
// by +18 dB, full-scale squares at 100 Hz and 1 kHz.
struct LoudFixture {
  const char* name;
  std::vector<float> samples;
};

std::vector<LoudFixture> loud_fixtures() {
  constexpr size_t kLength = 22050;
  std::mt19937 engine(5);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> drum(kLength), speech(kLength), low(kLength), high(kLength);
  for (size_t i = 0; i < kLength; ++i) {
    const double t = static_cast<double>(i) / 44100;
    const double beat = std::fmod(t, 0.25);
    const double body = std::sin(2 * std::numbers::pi * (60 + 200 * std::exp(-beat * 30)) * beat);
    drum[i] = static_cast<float>(std::exp(-beat * 12) * (0.7 * body + 0.3 * noise(engine)));
    const double voiced = std::sin(2 * std::numbers::pi * 140 * t) + 0.6 * std::sin(2 * std::numbers::pi * 700 * t) +
                          0.3 * std::sin(2 * std::numbers::pi * 2300 * t);
    speech[i] = std::clamp(static_cast<float>(8.0 * voiced * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t))),
                           -1.0f, 1.0f);
    low[i] = (i / 220) % 2 ? 1.0f : -1.0f;
    high[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * t) >= 0 ? 1.0 : -1.0);
  }
  // The drum normalised to 0 dBFS.
  float peak = 0;
  for (float v : drum) peak = std::max(peak, std::abs(v));
  for (float& v : drum) v /= peak;
  return {{"drum_0dBFS", drum}, {"speech_clipped_18dB", speech}, {"square_100Hz", low}, {"square_1kHz", high}};
}

// By default no clamp acts: every model's file decodes to the same samples
// under its own model, on the chip and with no clamp at all (the leaky model,
// a different decoder, keeps the sum of leak and delta within its limits).
// With --use-clamp the search leans on the clamp where that helps, and its
// own reconstruction is what the model decodes.
TEST(BestEncoder, LoudSourcesNeedNoClampUnlessAllowed) {
  using models::DecoderModel;
  for (const LoudFixture& fixture : loud_fixtures()) {
    for (const DecoderModel model : {DecoderModel::kChip, DecoderModel::kClamp10, DecoderModel::kLeaky}) {
      SCOPED_TRACE(std::string(fixture.name) + " for " + std::string(models::model_name(model)));
      BestOptions options = options_at(44100, 15625);
      options.model = model;
      const std::vector<uint8_t> bytes = best::encode_best(fixture.samples, options);
      EXPECT_EQ(models::find_clamp_use(model, bytes).count, 0);
      const std::vector<int32_t> own = decode(model, bytes);
      const models::ModelLimits limits = models::model_limits(model);
      // It uses its range: it comes within a tenth of the highest value the
      // converted source reaches, or of the limit where the source goes beyond.
      std::vector<float> scaled = fixture.samples;
      for (float& v : scaled) v *= static_cast<float>(models::full_scale(model));
      const std::vector<float> converted = best::resample_hq(scaled, 44100, 15625);
      const double reach = std::min<double>(limits.max, *std::max_element(converted.begin(), converted.end()));
      EXPECT_GE(*std::max_element(own.begin(), own.end()), reach * 9 / 10) << "uses its range";
      if (model != DecoderModel::kLeaky) {
        EXPECT_EQ(decode(DecoderModel::kChip, bytes), own);
        EXPECT_EQ(decode(DecoderModel::kUnclamped, bytes), own);
      }

      options.use_clamp = true;
      best::BestEncoder encoder(options, best::hq_converter(options));
      std::vector<int32_t> meant;
      encoder.set_reconstruction(&meant);
      std::vector<uint8_t> clamped;
      encoder.push(fixture.samples, clamped);
      encoder.finish(clamped);
      meant.resize(2 * clamped.size(), meant.empty() ? 0 : meant.back());
      EXPECT_EQ(decode(model, clamped), meant);
      if (model == DecoderModel::kChip && std::string(fixture.name) != "drum_0dBFS") {
        EXPECT_GT(models::find_clamp_use(model, clamped).count, 0) << "the clamp helps at the rail";
      }
    }
  }
}

// Energy of `x` below `fraction` of half the rate, by a discrete Fourier
// transform under a Hann window.
double energy_below(const std::vector<double>& x, double fraction) {
  const size_t n = x.size();
  const double length = static_cast<double>(n);
  std::vector<double> windowed(n);
  for (size_t i = 0; i < n; ++i) {
    windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / length));
  }
  double energy = 0;
  for (size_t k = 1; k < static_cast<size_t>(fraction * length / 2); ++k) {
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / length);
    std::complex<double> phase = 1.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i, phase *= turn) sum += windowed[i] * phase;
    energy += std::norm(sum);
  }
  return energy;
}

// Three tones well inside the band the shaped error weighs (below 0.48 of
// half the rate): with shaping the coding noise moves above it, so the kept
// band's SNR rises at the price of the whole band's.
TEST(BestEncoder, NoiseShapingRaisesTheKeptBandSnr) {
  const double hz[] = {250, 610, 1330};
  std::vector<float> input(2 * 44100, 0.0f);
  std::vector<double> ideal(4096, 0.0);
  for (double f : hz) {
    const std::vector<float> t = tone(input.size(), 44100, f, 0.25);
    for (size_t i = 0; i < input.size(); ++i) input[i] += t[i];
  }
  const size_t start = 8000;  // well past the DC filter's settling
  for (size_t i = 0; i < ideal.size(); ++i) {
    for (double f : hz) ideal[i] += 512.0 * std::sin(2 * std::numbers::pi * f * static_cast<double>(start + i) / 15625);
  }
  const double band = 0.48;
  std::vector<double> snr;
  for (double shape : {0.0, trellis::kDefaultShapeStrength}) {
    BestOptions options = options_at(44100, 15625);
    options.shape_strength = shape;
    const std::vector<int32_t> decoded = decode(models::DecoderModel::kChip, best::encode_best(input, options));
    std::vector<double> error(ideal.size());
    for (size_t i = 0; i < error.size(); ++i) error[i] = decoded[start + i] - ideal[i];
    snr.push_back(10 * std::log10(energy_below(ideal, band) / energy_below(error, band)));
  }
  // Measured: 34.3 dB plain, 36.9 dB shaped.
  EXPECT_GT(snr[1], snr[0] + 1.5) << "kept-band SNR " << snr[0] << " dB plain, " << snr[1] << " dB shaped";
}

TEST(BestEncoder, RefusesBadOptions) {
  std::vector<BestOptions> bad(8, options_at(44100, 15625));
  bad[0].src_rate = 0;
  bad[1].dst_rate = std::nan("");
  bad[2].gain = -1;
  bad[3].bandwidth = 0.2;
  bad[4].headroom_db = -3;
  bad[5].headroom_db = 30;
  bad[6].effort = 12;
  bad[7].shape_strength = 2;
  for (const BestOptions& options : bad) {
    EXPECT_FALSE(best::validate(options).empty());
    EXPECT_THROW(best::hq_converter(options), std::invalid_argument);
    EXPECT_THROW((best::BestEncoder{options, nullptr}), std::invalid_argument);
  }
  EXPECT_TRUE(best::validate(options_at(44100, 15625)).empty());
}

}  // namespace
