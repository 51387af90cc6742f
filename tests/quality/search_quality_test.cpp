// Best mode's search against the independent plain trellis
// (quality/plain_trellis.h) on a small corpus made from the shipped examples
// (a second each of speech, a drum loop, the speech 18 dB louder and clipped,
// and a square wave): under every decoder model at effort 5, the
// search's SNR on its targets keeps a floor, and the plain trellis's SNR
// (64 paths, every code, exact states) lies at most a given gap above it. A
// search that keeps fewer paths or merges states too coarsely loses a tenth
// of a dB or more here.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "best/hq_resampler.h"
#include "models/decoder_model.h"
#include "quality/plain_trellis.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;
using models::DecoderModel;

constexpr double kChipRate = 15625;

// The floors and gaps, in dB: each about 0.04 dB short of what the search
// reaches today. A better search raises them here. Both searches keep the
// accumulator 2 inside each limit (models::kStartMargin), which costs clamp10's
// clipped speech 0.09 dB.
struct Expected {
  DecoderModel model;
  const char* sound;
  double floor_db;        // the search's SNR is at least this
  double largest_gap_db;  // the plain trellis's SNR minus the search's is at most this
};

constexpr Expected kExpected[] = {
    {DecoderModel::kChip, "speech", 25.32, 0.03},
    {DecoderModel::kChip, "drums", 33.99, 0.09},
    {DecoderModel::kChip, "clipped speech", 19.24, -0.26},
    {DecoderModel::kChip, "square", 10.10, -0.13},
    {DecoderModel::kClamp10, "speech", 25.29, 0.14},
    {DecoderModel::kClamp10, "drums", 32.13, 0.36},
    {DecoderModel::kClamp10, "clipped speech", 19.18, 0.26},
    {DecoderModel::kClamp10, "square", 10.16, 0.09},
    {DecoderModel::kLeaky, "speech", 25.38, 0.02},
    {DecoderModel::kLeaky, "drums", 33.83, 0.11},
    {DecoderModel::kLeaky, "clipped speech", 19.68, -0.12},
    {DecoderModel::kLeaky, "square", 10.48, -0.37},
    // Searched within the chip's range with no clamp acting, as the chip is.
    {DecoderModel::kUnclamped, "speech", 25.32, 0.03},
    {DecoderModel::kUnclamped, "drums", 33.99, 0.09},
    {DecoderModel::kUnclamped, "clipped speech", 19.24, -0.26},
    {DecoderModel::kUnclamped, "square", 10.10, -0.13},
    // The MDX players' deltas and 11-bit clamp; the sound-emulation library's
    // symmetric clamp (searched on its accumulator, before its output stage).
    {DecoderModel::kMdx, "speech", 25.47, 0.08},
    {DecoderModel::kMdx, "drums", 33.63, 0.08},
    {DecoderModel::kMdx, "clipped speech", 19.21, 0.06},
    {DecoderModel::kMdx, "square", 10.19, -0.22},
    {DecoderModel::kX68Sound, "speech", 25.34, 0.01},
    {DecoderModel::kX68Sound, "drums", 33.96, 0.09},
    {DecoderModel::kX68Sound, "clipped speech", 19.24, -0.32},
    {DecoderModel::kX68Sound, "square", 10.10, -0.13},
};

// A second of a recording from `from` seconds on, `gain` times louder and
// clipped at full scale, at the chip rate and held to full scale there as a
// sound file holds it; +-1 full scale. Empty if the file cannot be read.
std::vector<float> second_of(const char* path, double from, float gain) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) return {};
  std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  const size_t first = static_cast<size_t>(from * info.samplerate);
  const size_t count = static_cast<size_t>(info.samplerate);
  if (static_cast<size_t>(got) < first + count) return {};
  std::vector<float> piece(count);
  for (size_t i = 0; i < count; ++i) {
    piece[i] = std::clamp(frames[(first + i) * static_cast<size_t>(info.channels)] * gain, -1.0f, 1.0f);
  }
  std::vector<float> out = best::resample_hq(piece, info.samplerate, kChipRate);
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
  out.resize(out.size() / 2 * 2);  // whole bytes
  return out;
}

struct Sound {
  std::string name;
  std::vector<float> samples;  // +-1 full scale, at the chip rate
};

std::vector<Sound> corpus() {
  std::vector<float> square(static_cast<size_t>(kChipRate) / 2 * 2);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 16) % 2 ? 0.5f : -0.5f;
  return {{"speech", second_of(VOXKILN_EXAMPLE_VOICE, 0.5, 1.0f)},
          {"drums", second_of(VOXKILN_EXAMPLE_DRUMS, 0.0, 1.0f)},
          {"clipped speech", second_of(VOXKILN_EXAMPLE_VOICE, 0.5, 8.0f)},
          {"square", square}};
}

// The SNR of `bytes` decoded under `model` against `targets`.
double snr_db(const std::vector<float>& targets, const std::vector<uint8_t>& bytes, DecoderModel model) {
  models::ModelState state;
  std::vector<int32_t> decoded;
  models::decode_to_accumulators(model, bytes, state, decoded);
  double power = 0, error = 0;
  for (size_t i = 0; i < targets.size(); ++i) {
    const double e = double{targets[i]} - decoded[i];
    power += double{targets[i]} * targets[i];
    error += e * e;
  }
  return 10 * std::log10(power / std::max(error, 1e-30));
}

TEST(SearchQuality, EffortFiveKeepsItsFloorsNearThePlainTrellis) {
  const std::vector<Sound> sounds = corpus();
  for (const Expected& expected : kExpected) {
    const auto sound = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == expected.sound; });
    ASSERT_NE(sound, sounds.end()) << expected.sound;
    ASSERT_FALSE(sound->samples.empty()) << expected.sound << ": its example file cannot be read";
    SCOPED_TRACE(std::string(models::model_name(expected.model)) + " " + expected.sound);
    std::vector<float> targets(sound->samples);
    for (float& t : targets) t *= static_cast<float>(models::full_scale(expected.model));

    trellis::SearchOptions options;
    options.effort = 5;
    options.model = expected.model;
    trellis::SearchEncoder encoder(options);
    std::vector<uint8_t> bytes;
    encoder.push(targets, bytes);
    encoder.finish(bytes);
    const double search = snr_db(targets, bytes, expected.model);
    const double plain = snr_db(targets, quality::plain_trellis(targets, {.model = expected.model}), expected.model);
    EXPECT_GE(search, expected.floor_db);
    EXPECT_LE(plain - search, expected.largest_gap_db) << "search " << search << " dB, plain trellis " << plain << " dB";
  }
}

}  // namespace
