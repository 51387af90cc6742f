// voxkiln encode in best mode, its default: the bytes are the engine's
// best-mode pipeline's for every option the command line maps onto it,
// whether the file streams through or is read whole (--report); and a loud
// drum at 100 % volume plays back without a wrap and closer to its source
// than the greedy encoder gets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "best/hq_resampler.h"
#include "codec/adpcm.h"
#include "models/decoder_model.h"
#include "run_voxkiln.h"
#include "sound_fixtures.h"

namespace {

using namespace voxkiln;
using test_files::TempFolder;

constexpr int kRate = 48000;

// Two seconds of stereo: a tone on the left, a tone and noise on the right,
// with a DC offset. 96000 frames: the program reads it in several pieces.
std::vector<float> stereo_source() {
  std::mt19937 engine(3);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  const std::vector<float> left = sound_fixtures::tone(2 * kRate, kRate, 440, 0.5);
  std::vector<float> right = sound_fixtures::tone(2 * kRate, kRate, 1250, 0.3);
  for (float& v : right) v += noise(engine) + 0.05f;
  return sound_fixtures::interleave({left, right});
}

std::vector<float> down_mix(const std::vector<float>& interleaved) {
  std::vector<float> mono(interleaved.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) {
    mono[i] = static_cast<float>((double{interleaved[2 * i]} + interleaved[2 * i + 1]) / 2.0);
  }
  return mono;
}

double peak_of(const std::vector<float>& samples) {
  double peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(double{v}));
  return peak;
}

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  best::BestOptions options;  // src_rate and gain are filled in by the test, except normalize
  bool normalize = false;
};

best::BestOptions with(int effort, models::DecoderModel model = models::DecoderModel::kChip) {
  best::BestOptions options;
  options.effort = effort;
  options.model = model;
  return options;
}

std::vector<OptionCase> option_cases() {
  std::vector<OptionCase> cases;
  cases.push_back({"defaults", {}, with(trellis::kDefaultEffort)});
  cases.push_back({"greedy_leaky", {"--effort", "0", "--model", "leaky"}, with(0, models::DecoderModel::kLeaky)});
  OptionCase shaped{"shaped_clamp10", {"--effort", "3", "--model", "clamp10", "--shape"},
                    with(3, models::DecoderModel::kClamp10)};
  shaped.options.shape_strength = trellis::kDefaultShapeStrength;
  cases.push_back(shaped);
  OptionCase strong{"shape_strength", {"--effort", "2", "--shape=0.9"}, with(2)};
  strong.options.shape_strength = 0.9;
  cases.push_back(strong);
  OptionCase level{"headroom_volume_gain", {"--effort", "1", "--headroom", "6", "--volume", "128", "--gain", "3"},
                   with(1)};
  level.options.headroom_db = 6;
  level.options.gain = 0.5 * std::pow(10.0, 3.0 / 20.0);
  cases.push_back(level);
  OptionCase plain{"no_dc_filter_bandwidth_rate", {"--effort", "4", "--no-dc-filter", "--bandwidth", "0.8", "-r", "7813"},
                   with(4)};
  plain.options.dc_filter = false;
  plain.options.bandwidth = 0.8;
  plain.options.dst_rate = 7813;
  cases.push_back(plain);
  OptionCase pair{"two_models_worst", {"--model", "chip,mdx", "--fit", "worst"}, with(trellis::kDefaultEffort)};
  pair.options.models = {models::DecoderModel::kChip, models::DecoderModel::kMdx};
  pair.options.fit = trellis::Fit::kWorst;
  cases.push_back(pair);
  OptionCase all{"every_model", {"--effort", "3", "--model", "mdx,all"}, with(3, models::DecoderModel::kMdx)};
  all.options.models = {models::DecoderModel::kMdx,     models::DecoderModel::kChip,     models::DecoderModel::kClamp10,
                        models::DecoderModel::kLeaky,   models::DecoderModel::kUnclamped, models::DecoderModel::kX68Sound};
  cases.push_back(all);
  OptionCase normalized{"normalize", {"--effort", "2", "--normalize"}, with(2)};
  normalized.normalize = true;
  cases.push_back(normalized);
  return cases;
}

class BestModeOptions : public ::testing::TestWithParam<OptionCase> {};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// The program's bytes, streamed and read whole, equal the engine's on the
// down-mixed samples with the options the command line stands for.
TEST_P(BestModeOptions, GiveTheEnginesBytesStreamedOrWhole) {
  const OptionCase& c = GetParam();
  TempFolder folder;
  const std::vector<float> interleaved = stereo_source();
  sound_fixtures::write_sound(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, interleaved);
  const std::vector<float> mono = down_mix(interleaved);

  best::BestOptions options = c.options;
  options.src_rate = kRate;
  if (c.normalize) options.gain = std::pow(10.0, -1.0 / 20.0) / peak_of(mono);
  const std::vector<uint8_t> expected = best::encode_best(mono, options);

  std::vector<std::string> streamed{"encode", "in.wav", "-o", "streamed.pcm", "-q"};
  streamed.insert(streamed.end(), c.arguments.begin(), c.arguments.end());
  const run_voxkiln::Run run = run_voxkiln::voxkiln(streamed, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(test_files::ReadBytes(folder / "streamed.pcm"), expected);

  // --report reads the source whole (the picture needs it) and takes the
  // other path through the encoder.
  std::vector<std::string> whole{"encode", "in.wav", "-o", "whole.pcm", "-q", "--report"};
  whole.insert(whole.end(), c.arguments.begin(), c.arguments.end());
  const run_voxkiln::Run report_run = run_voxkiln::voxkiln(whole, folder.path());
  ASSERT_EQ(report_run.exit_code, 0) << report_run.err;
  EXPECT_EQ(test_files::ReadBytes(folder / "whole.pcm"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BestModeOptions, ::testing::ValuesIn(option_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

double snr_db(const std::vector<float>& reference, const std::vector<int32_t>& decoded) {
  double power = 0, error = 0;
  for (size_t i = 0; i < reference.size() && i < decoded.size(); ++i) {
    power += double{reference[i]} * reference[i];
    const float difference = reference[i] - static_cast<float>(decoded[i]);
    error += difference * difference;
  }
  return 10 * std::log10(power / error);
}

std::vector<int32_t> decode_chip(const std::vector<uint8_t>& bytes) {
  models::ModelState state;
  std::vector<int32_t> out;
  models::decode_to_accumulators(models::DecoderModel::kChip, bytes, state, out);
  return out;
}

// A drum loop at 0 dBFS: kicks whose peaks reach full scale and noisy
// snares, 44100 Hz, 16-bit.
std::vector<float> loud_drums() {
  std::mt19937 engine(8);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const int rate = 44100;
  std::vector<float> v(2 * rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double beat = std::fmod(t, 0.5);
    const double kick = std::exp(-beat * 8) * std::sin(2 * std::numbers::pi * (45 + 90 * std::exp(-beat * 25)) * beat);
    const double snare = std::fmod(t + 0.25, 0.5) < 0.12 ? 0.6 * std::exp(-std::fmod(t + 0.25, 0.5) * 30) * noise(engine) : 0;
    v[i] = static_cast<float>(kick + snare);
  }
  const double peak = peak_of(v);
  for (float& x : v) x = static_cast<float>(x / peak);
  return v;
}

// The chip's accumulator saturates at 12 bits; a 16-bit wrap anywhere on the
// way would throw a sample to the other side. Best mode follows the source
// into the limits and out, so the decoded loop tracks the reference with no
// sample far on the wrong side, and beats the compatible greedy encoder on
// the same resampled input.
TEST(BestMode, LoudDrumAtFullVolumeHasNoWrapAndBeatsGreedy) {
  TempFolder folder;
  const std::vector<float> drums = loud_drums();
  sound_fixtures::write_sound(folder / "drums.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, drums);
  const run_voxkiln::Run run = run_voxkiln::voxkiln({"encode", "drums.wav", "-q", "--volume", "256"}, folder.path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<int32_t> decoded = decode_chip(test_files::ReadBytes(folder / "drums.pcm"));

  const sound_fixtures::SoundData stored = sound_fixtures::read_sound(folder / "drums.wav");
  std::vector<float> scaled(stored.interleaved.size());
  for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = stored.interleaved[i] * 2048.0f;
  const std::vector<float> reference = best::resample_hq(scaled, 44100, 15625);
  ASSERT_GE(decoded.size(), reference.size());

  int wrong_side = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    if (std::fabs(reference[i]) > 1024 && (reference[i] > 0) != (decoded[i] > 0)) ++wrong_side;
  }
  EXPECT_EQ(wrong_side, 0);

  // The compatible encoder on the reference rounded to 16 bits.
  std::vector<int16_t> rounded(reference.size() / 2 * 2);
  for (size_t i = 0; i < rounded.size(); ++i) rounded[i] = static_cast<int16_t>(std::lrint(reference[i]));
  AdpcmEncoderState state{};
  encoder_reset(state);
  std::vector<uint8_t> greedy(rounded.size() / 2);
  encode_block(greedy.data(), rounded.data(), static_cast<int32_t>(rounded.size()), state);
  const double best_snr = snr_db(reference, decoded);
  const double greedy_snr = snr_db(reference, decode_chip(greedy));
  EXPECT_GT(best_snr, greedy_snr) << "best " << best_snr << " dB, greedy " << greedy_snr << " dB";
}

// An ADPCM source re-encoded in best mode: decoded as seed mode decodes it,
// so a file converted twice stays recognisably itself.
TEST(BestMode, ReencodesAnAdpcmSource) {
  TempFolder folder;
  sound_fixtures::write_sound(folder / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 15625, 1,
                              sound_fixtures::tone(15625, 15625, 500, 0.5));
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "tone.wav", "-q"}, folder.path()).exit_code, 0);
  std::filesystem::rename(folder / "tone.pcm", folder / "once.pcm");
  ASSERT_EQ(run_voxkiln::voxkiln({"encode", "once.pcm", "-o", "twice.pcm", "-q"}, folder.path()).exit_code, 0);
  const std::vector<int32_t> once = decode_chip(test_files::ReadBytes(folder / "once.pcm"));
  const std::vector<int32_t> twice = decode_chip(test_files::ReadBytes(folder / "twice.pcm"));
  ASSERT_EQ(once.size(), twice.size());
  std::vector<float> reference(once.begin(), once.end());
  // Twice through: the level changes a little (the decoded scale), the shape does not.
  double cross = 0, energy = 0;
  for (size_t i = 0; i < once.size(); ++i) {
    cross += static_cast<double>(reference[i]) * twice[i];
    energy += static_cast<double>(twice[i]) * twice[i];
  }
  std::vector<int32_t> scaled(twice.size());
  for (size_t i = 0; i < twice.size(); ++i) scaled[i] = static_cast<int32_t>(std::lrint(twice[i] * cross / energy));
  EXPECT_GT(snr_db(reference, scaled), 20.0);
}

}  // namespace
