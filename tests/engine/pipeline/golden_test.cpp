// Golden outputs of the whole pipeline: checksums of complete conversions
// (every cvpcm call's byte count and bytes, then the flush) of generated
// signals at several rate pairs, volumes, pre-filter settings and splits of
// the input into calls. The values were taken from the straightforward
// pipeline (one push at a time, drain before every push); every code path
// must reproduce them to the bit, on one thread and on several, and each is
// run here.
//
// The signals are built from integer and basic double arithmetic only, so
// they are the same on every platform; the checksums also depend on the
// filter designs, which use the math library.
#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <ostream>

#include "support/batch_paths.h"

namespace voxkiln {
namespace {

// FNV-1a, 64 bits.
class Checksum {
 public:
  void add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
    }
  }
  void add_count(int32_t count) {
    const auto u = static_cast<uint32_t>(count);
    const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    add(bytes, 4);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
  return text;
}

constexpr size_t kSignalLength = 24000;

enum class Signal { kSine, kNoise, kChirp, kSteps, kSilence };

const char* signal_name(Signal s) {
  switch (s) {
    case Signal::kSine: return "sine";
    case Signal::kNoise: return "noise";
    case Signal::kChirp: return "chirp";
    case Signal::kSteps: return "steps";
    case Signal::kSilence: return "silence";
  }
  return "?";
}

struct Lcg {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

int16_t clamp_to_int16(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int16_t>(v < 0 ? -static_cast<int32_t>(-v) : static_cast<int32_t>(v));
}

// An oscillator by the "magic circle" recurrence: x -= e*y; y += e*x, with e
// about 2*pi*f/rate. Only multiplications and additions, so every platform
// builds the same samples; `e_end` sweeps e linearly for a chirp.
std::vector<int16_t> oscillator(size_t count, double amplitude, double e_start, double e_end) {
  std::vector<int16_t> samples(count);
  double x = amplitude;
  double y = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double e = e_start + (e_end - e_start) * (static_cast<double>(i) / static_cast<double>(count));
    x = x - e * y;
    y = y + e * x;
    samples[i] = clamp_to_int16(y);
  }
  return samples;
}

std::vector<int16_t> make_signal(Signal kind, int32_t rate, size_t count = kSignalLength) {
  constexpr double kTwoPi = 6.283185307179586;
  switch (kind) {
    case Signal::kSine:
      return oscillator(count, 30000.0, kTwoPi * 997.0 / rate, kTwoPi * 997.0 / rate);
    case Signal::kChirp:
      // 40 Hz up to 0.3 x the rate, near full scale.
      return oscillator(count, 31000.0, kTwoPi * 40.0 / rate, kTwoPi * 0.3);
    case Signal::kNoise: {
      std::vector<int16_t> samples(count);
      Lcg lcg{0x2545F491u};
      for (auto& s : samples) s = static_cast<int16_t>(lcg.next() >> 16);
      return samples;
    }
    case Signal::kSteps: {
      // Levels at and near full scale, held for 1 to 97 samples each.
      static constexpr int16_t kLevels[] = {32767, -32768, 32000, -31000, 0, 32767, 100, -32768};
      std::vector<int16_t> samples(count);
      Lcg lcg{77u};
      size_t i = 0;
      for (size_t level = 0; i < count; ++level) {
        const size_t hold = 1 + (lcg.next() >> 16) % 97;
        for (size_t k = 0; k < hold && i < count; ++k) samples[i++] = kLevels[level % std::size(kLevels)];
      }
      return samples;
    }
    case Signal::kSilence:
      return std::vector<int16_t>(count, 0);
  }
  return {};
}

struct FilterSetting {
  int32_t hp_sections;
  float hp_cut;
  int32_t lp_sections;
  float lp_cut;
};

// The front end's pre-filters: a 4th-order low-pass at 0.48, no high-pass.
constexpr FilterSetting kFrontEndFilters{kStreamHighpassSections, kStreamHighpassCut, kStreamLowpassSections,
                                         kStreamLowpassCut};

// Splits of the input into cvpcm calls, lengths cycled: the whole input at
// once, single samples, and an irregular mix that straddles any internal
// block size.
const std::vector<std::vector<int32_t>>& splits() {
  static const std::vector<std::vector<int32_t>> all = {
      {std::numeric_limits<int32_t>::max()}, {1}, {1, 2, 7, 64, 3, 500, 13, 1031, 8, 4099}};
  return all;
}

// Runs one encode on `engine` in calls of the lengths `pieces` (cycled) and
// folds every call's count and bytes, then the flush's, into `sum`. Returns
// the bytes.
std::vector<uint8_t> convert(EngineState& engine, const std::vector<int16_t>& input, int32_t src,
                             int32_t dst, float volume, const FilterSetting& filters,
                             const std::vector<int32_t>& pieces, Checksum& sum) {
  engine_set_freq(engine, src, dst);
  engine_set_vol(engine, volume);
  engine_set_filter(engine, filters.hp_sections, filters.hp_cut, filters.lp_sections, filters.lp_cut);
  engine_init_m6258(engine);
  std::vector<uint8_t> out(size_t(double(input.size()) * dst / src) + 4096);
  size_t used = 0;
  size_t pos = 0;
  for (size_t k = 0; pos < input.size(); ++k) {
    const auto n = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(pieces[k % pieces.size()]), input.size() - pos));
    const int32_t written = engine_cvpcm(engine, input.data() + pos, out.data() + used, n);
    sum.add_count(written);
    sum.add(out.data() + used, static_cast<size_t>(written));
    used += static_cast<size_t>(written);
    pos += static_cast<size_t>(n);
  }
  const int32_t tail = engine_cvpcm_fin(engine, out.data() + used);
  sum.add_count(tail);
  sum.add(out.data() + used, static_cast<size_t>(tail));
  used += static_cast<size_t>(tail);
  out.resize(used);
  return out;
}

// A code path and the threads of a cvpcm call on it.
struct Route {
  BatchPath path;
  int32_t threads;  // EngineState::pipeline_threads
};

std::string route_name(const Route& route) {
  return std::string(batch_path_name(route.path)) + " on " + std::to_string(route.threads) + " thread(s)";
}

// Every path on one thread, then every batched path on 2, 3 and 4 threads:
// the pipeline's layouts (the last splits the low-pass cascade's two
// sections between threads).
std::vector<Route> routes() {
  std::vector<Route> all;
  for (BatchPath path : runnable_batch_paths()) all.push_back({path, 1});
  for (int32_t threads = 2; threads <= kMaxPipelineThreads; ++threads) {
    for (BatchPath path : runnable_batched_paths()) all.push_back({path, threads});
  }
  return all;
}

// A fresh record on `route`. Threaded routes run every call of two samples
// or more on their threads, so that the hand-overs meet the calls' ends
// wherever they fall; single samples stay on one thread, as starting threads
// for each of tens of thousands of calls would take minutes (the paths test
// runs single-sample calls threaded).
std::unique_ptr<EngineState> engine_on(const Route& route) {
  auto engine = std::make_unique<EngineState>();
  engine->batch_path = route.path;
  engine->pipeline_threads = route.threads;
  if (route.threads > 1) engine->threaded_min_samples = 2;
  return engine;
}

// The checksum of one setting over every split, each on a fresh record
// running `route`. The bytes must not depend on the split; the counts per
// call do, and are folded in.
uint64_t checksum_over_splits(const std::vector<int16_t>& input, int32_t src, int32_t dst, float volume,
                              const FilterSetting& filters, const Route& route) {
  Checksum sum;
  std::optional<std::vector<uint8_t>> whole;
  for (const auto& pieces : splits()) {
    auto engine = engine_on(route);
    auto bytes = convert(*engine, input, src, dst, volume, filters, pieces, sum);
    if (!whole) {
      whole = std::move(bytes);
    } else {
      EXPECT_EQ(bytes, *whole) << "split starting with " << pieces[0] << " changes the bytes";
    }
  }
  return sum.value();
}

constexpr float kVolumes[] = {1.0f, 0.3f, 1.7f, -1.0f};

struct GoldenRow {
  int32_t src, dst;
  Signal signal;
  uint64_t by_volume[std::size(kVolumes)];
};

// Printed readably in test lists and failures.
inline void PrintTo(const GoldenRow& c, std::ostream* os) {
  *os << signal_name(c.signal) << " " << c.src << " -> " << c.dst << " Hz";
}

// clang-format off
const GoldenRow kGolden[] = {
    {44100, 15625, Signal::kSine,    {0x209eeb952981ed51ull, 0x563481eba0d7652dull, 0x675bc3db6f04a17aull, 0x0299bef23b0a322cull}},
    {44100, 15625, Signal::kNoise,   {0x1d5ac16853d56aaaull, 0xa354b7726efd7041ull, 0xb30c8c9e91ba65beull, 0x226466f6f696bd49ull}},
    {44100, 15625, Signal::kChirp,   {0x437d1662cf99335dull, 0x36c8673f330db1c4ull, 0xc21823a19e18b2f4ull, 0x0ed15a2d54703982ull}},
    {44100, 15625, Signal::kSteps,   {0xc4354c9f6f7b76f2ull, 0xdbaf1860e7e4b12aull, 0x0a89d9b623215472ull, 0xb3b5c2ea53fab367ull}},
    {44100, 15625, Signal::kSilence, {0xaf9d12b940381a6cull, 0xaf9d12b940381a6cull, 0xaf9d12b940381a6cull, 0xaf9d12b940381a6cull}},
    {48000, 15625, Signal::kSine,    {0xe9de4ee31d22315cull, 0x2566cd67e94fd2ecull, 0xf422b34880ef6b59ull, 0xd2d2cbd9b47bd9ecull}},
    {48000, 15625, Signal::kNoise,   {0xe37b105d2becf8deull, 0x0d6778571c6c74fdull, 0x63426c47ec177c1eull, 0xb0d084b00439cea0ull}},
    {48000, 15625, Signal::kChirp,   {0x3b99e2ce62b7d65dull, 0x324f8bf21c16e6d2ull, 0x3c39b573b04884d0ull, 0x89b0eef7e09bebb6ull}},
    {48000, 15625, Signal::kSteps,   {0x5d42502e773336d1ull, 0x403e1ba1fe54b150ull, 0x4309b075fb791efeull, 0x304f7cceccec5d99ull}},
    {48000, 15625, Signal::kSilence, {0x56fc8f96f716aabaull, 0x56fc8f96f716aabaull, 0x56fc8f96f716aabaull, 0x56fc8f96f716aabaull}},
    {22050, 15625, Signal::kSine,    {0xc073b49a88bb9cc5ull, 0x0b892b3c09d912f0ull, 0xbc7aed55cb374d42ull, 0x83dfe9d876d185b1ull}},
    {22050, 15625, Signal::kNoise,   {0xe3b56367f7dba213ull, 0x8e5e1916271e9d8aull, 0x5aebb4a8dd638e93ull, 0xdaa01a1b5f50f20aull}},
    {22050, 15625, Signal::kChirp,   {0x63fd1da94414ba22ull, 0xd1de2aacad12cb35ull, 0x6f87d0b1b58e347bull, 0x7019e4e1412d3046ull}},
    {22050, 15625, Signal::kSteps,   {0xc7d8ad608a3381c7ull, 0xa79a3bd7c051cea9ull, 0x79939ff5d1d12fb7ull, 0xbcf8364c19acfe24ull}},
    {22050, 15625, Signal::kSilence, {0x54eeef525d40b517ull, 0x54eeef525d40b517ull, 0x54eeef525d40b517ull, 0x54eeef525d40b517ull}},
    {15625, 15625, Signal::kSine,    {0x80536668d7b25bd7ull, 0xba043bfd609ed136ull, 0x2ffd85299fcd1133ull, 0x9c0ba9baeffa5347ull}},
    {15625, 15625, Signal::kNoise,   {0x10731bb87b5fc209ull, 0x4608f3591fe1484dull, 0x165a1bd14f180d1full, 0x04a620579d3bb7aeull}},
    {15625, 15625, Signal::kChirp,   {0xa93999d9016b2517ull, 0x5537b745d277cf2aull, 0x62e610690b50b7abull, 0xd6dbc39d747934e9ull}},
    {15625, 15625, Signal::kSteps,   {0x106b0d2cf015b446ull, 0xa7fc76b1744f9391ull, 0x5509eb432060ad64ull, 0xeaeb8bdac621f9deull}},
    {15625, 15625, Signal::kSilence, {0xa98f8dd576db85e4ull, 0xa98f8dd576db85e4ull, 0xa98f8dd576db85e4ull, 0xa98f8dd576db85e4ull}},
    {8000, 15625, Signal::kSine,    {0x60be41922568dc67ull, 0xa079f853c5724391ull, 0x519bc68d9e81faf8ull, 0x57919a484b5fd425ull}},
    {8000, 15625, Signal::kNoise,   {0xa751ee7eefb0f342ull, 0x65ed38012a88e766ull, 0x5baff8bba0eaa377ull, 0xf8ab7e199b609f07ull}},
    {8000, 15625, Signal::kChirp,   {0x63f1653db0c0518aull, 0x81869369f8658d79ull, 0x4fdf051dff734072ull, 0x7c2abf994b8ef3c6ull}},
    {8000, 15625, Signal::kSteps,   {0xf33d91e391c3295dull, 0x533fc26121b9ca76ull, 0x23be95f6dc24454bull, 0x9e9e97b2afeb58adull}},
    {8000, 15625, Signal::kSilence, {0xa8943c40e0c94fe3ull, 0xa8943c40e0c94fe3ull, 0xa8943c40e0c94fe3ull, 0xa8943c40e0c94fe3ull}},
    {11025, 7813, Signal::kSine,    {0x3af75a44276a404aull, 0x1551b6967c7cbb2bull, 0x276c6d6c115ec3d3ull, 0xc1ad9c8a71614e5aull}},
    {11025, 7813, Signal::kNoise,   {0xb50d22a4f51a8a7cull, 0x5f016eb6027bdaa5ull, 0x3729011c00f9712cull, 0xdd470c9595aae5ddull}},
    {11025, 7813, Signal::kChirp,   {0x08f1b0d33bcb83d1ull, 0x6447d5989d23cde8ull, 0xe8b392a18df6bc57ull, 0xe9d149831e193041ull}},
    {11025, 7813, Signal::kSteps,   {0x333bc1822f4bfb3full, 0xeecd96f7ea8e917bull, 0xfeb3047222496099ull, 0xa09d637d66132fa4ull}},
    {11025, 7813, Signal::kSilence, {0x405a0f2709b0ab72ull, 0x405a0f2709b0ab72ull, 0x405a0f2709b0ab72ull, 0x405a0f2709b0ab72ull}},
    {96000, 3906, Signal::kSine,    {0x9c00bf1d66232f9cull, 0x02bc39f61c5557d3ull, 0x5462a4ff6814de3full, 0xad364a74ea02e1f2ull}},
    {96000, 3906, Signal::kNoise,   {0xfbe3d9bb03da7dd4ull, 0xceeb1dc365091a68ull, 0x274c791c1d5b9f26ull, 0x97dd4242320474cdull}},
    {96000, 3906, Signal::kChirp,   {0x9b9a886fe7f59ee6ull, 0x2b58a4d46a3f899full, 0xf517159026678cd8ull, 0xd75d616808f47e51ull}},
    {96000, 3906, Signal::kSteps,   {0xda9b1d127173edc8ull, 0x6dda0cefb7dc0f2eull, 0x4783a01207bca099ull, 0xb229a05c16af1ff5ull}},
    {96000, 3906, Signal::kSilence, {0x2e5cb620b4afaa17ull, 0x2e5cb620b4afaa17ull, 0x2e5cb620b4afaa17ull, 0x2e5cb620b4afaa17ull}},
};
// clang-format on

class Golden : public testing::TestWithParam<GoldenRow> {};

TEST_P(Golden, ConversionsMatchTheirChecksums) {
  const GoldenRow& row = GetParam();
  const auto input = make_signal(row.signal, row.src);
  for (const Route& route : routes()) {
    for (size_t v = 0; v < std::size(kVolumes); ++v) {
      const uint64_t sum = checksum_over_splits(input, row.src, row.dst, kVolumes[v], kFrontEndFilters, route);
      EXPECT_EQ(hex(sum), hex(row.by_volume[v])) << signal_name(row.signal) << " " << row.src << " -> " << row.dst
                                                 << " at volume " << kVolumes[v] << ", " << route_name(route);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RatesSignalsVolumes, Golden, testing::ValuesIn(kGolden),
                         [](const testing::TestParamInfo<GoldenRow>& test) {
                           return std::string(signal_name(test.param.signal)) + "_" +
                                  std::to_string(test.param.src) + "_" + std::to_string(test.param.dst);
                         });

// Pre-filter settings beyond the front end's, and volumes that saturate the
// 16-bit rounding or turn samples infinite or undefined.
struct SettingRow {
  const char* name;
  int32_t src, dst;
  Signal signal;
  float volume;
  FilterSetting filters;
  uint64_t checksum;
};

// clang-format off
const SettingRow kSettings[] = {
    {"highpass_and_five_lowpass_sections", 44100, 15625, Signal::kNoise, 1.0f, {1, 0.2f, 5, 0.3f}, 0xcb4abe97ffb0504bull},
    {"highpass_only", 48000, 15625, Signal::kChirp, 1.0f, {2, 0.05f, 0, 0.5f}, 0xcafaa5f1d37d15b4ull},
    {"no_prefilters", 22050, 15625, Signal::kSteps, 1.0f, {0, 0.0f, 0, 0.0f}, 0xa6688e84922d18efull},
    {"cascades_without_sections", 44100, 15625, Signal::kNoise, 0.3f, {-1, 0.5f, -1, 0.5f}, 0x938bc51d6ddda696ull},
    {"extreme_cuts", 44100, 15625, Signal::kChirp, 1.0f, {5, 0.0001f, 5, 0.9999f}, 0x15aed10e431897c2ull},
    {"upsampling_with_highpass", 8000, 15625, Signal::kNoise, 1.7f, {2, 0.1f, 2, 0.48f}, 0x3f6dc18e647cdd80ull},
    {"saturating_volume_steps", 44100, 15625, Signal::kSteps, 24.0f, kFrontEndFilters, 0x22a9a59c6f3db5dbull},
    {"saturating_volume_chirp", 8000, 15625, Signal::kChirp, -24.0f, kFrontEndFilters, 0xc2b644afadedcc4dull},
    {"infinite_products", 44100, 15625, Signal::kNoise, 1e38f, kFrontEndFilters, 0xaf9d12b940381a6cull},
    {"undefined_volume", 22050, 15625, Signal::kSine, std::numeric_limits<float>::quiet_NaN(), kFrontEndFilters, 0x54eeef525d40b517ull},
    {"zero_volume", 44100, 15625, Signal::kNoise, 0.0f, kFrontEndFilters, 0xaf9d12b940381a6cull},
    {"subnormal_volume", 44100, 15625, Signal::kNoise, 1e-41f, kFrontEndFilters, 0xaf9d12b940381a6cull},
    {"largest_ratio", 1000, 64000, Signal::kNoise, 1.0f, kFrontEndFilters, 0xcf655ae309b06203ull},
    {"beyond_largest_ratio", 1000, 64001, Signal::kNoise, 1.0f, kFrontEndFilters, 0x8e21e92fa7219f65ull},
    {"largest_source_rate", 2147483647, 1, Signal::kNoise, 1.0f, kFrontEndFilters, 0xafb01bc37db19f59ull},
    {"near_equal_rates", 15625, 15624, Signal::kChirp, 0.3f, kFrontEndFilters, 0x03b6710e423b14caull},
};
// clang-format on

TEST(Golden, SettingsMatchTheirChecksums) {
  for (const Route& route : routes()) {
    for (const SettingRow& row : kSettings) {
      const auto input = make_signal(row.signal, row.src);
      const uint64_t sum = checksum_over_splits(input, row.src, row.dst, row.volume, row.filters, route);
      EXPECT_EQ(hex(sum), hex(row.checksum)) << row.name << ", " << route_name(route);
    }
  }
}

// The pre-filters' delay values carry over from one stream to the next on
// the same record, so a second stream depends on the first.
TEST(Golden, ConsecutiveStreamsOnOneRecord) {
  for (const Route& route : routes()) {
    auto engine = engine_on(route);
    Checksum sum;
    convert(*engine, make_signal(Signal::kNoise, 44100), 44100, 15625, 1.0f, kFrontEndFilters, {4000, 1, 77}, sum);
    convert(*engine, make_signal(Signal::kSteps, 22050), 22050, 15625, 0.3f, {2, 0.1f, 3, 0.4f}, {333}, sum);
    convert(*engine, make_signal(Signal::kChirp, 48000), 48000, 7813, 1.7f, kFrontEndFilters,
            {std::numeric_limits<int32_t>::max()}, sum);
    EXPECT_EQ(hex(sum.value()), hex(0xc71905d0fd95499aull)) << route_name(route);
  }
}

// 16-bit mono samples and the rate of a RIFF WAVE file, or nothing if the
// file is not one.
struct WaveSamples {
  int32_t rate = 0;
  std::vector<int16_t> samples;
};

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
  return v;
}

std::optional<WaveSamples> read_wave(const std::vector<uint8_t>& file) {
  if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "RIFF" ||
      std::string(file.begin() + 8, file.begin() + 12) != "WAVE") {
    return std::nullopt;
  }
  WaveSamples wave;
  bool format_ok = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string id(file.begin() + long(at), file.begin() + long(at) + 4);
    const size_t size = little_endian(file, at + 4, 4);
    const size_t body = at + 8;
    if (size > file.size() - body) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      format_ok = little_endian(file, body, 2) == 1 && little_endian(file, body + 2, 2) == 1 &&
                  little_endian(file, body + 14, 2) == 16;
      wave.rate = int32_t(little_endian(file, body + 4, 4));
    } else if (id == "data" && format_ok) {
      for (size_t i = 0; i + 1 < size; i += 2) wave.samples.push_back(int16_t(little_endian(file, body + i, 2)));
      return wave;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example files, each identified by the checksum of its bytes, and the
// checksum of its conversion as the front end runs it (15625 Hz, volume 256).
struct ExampleRow {
  const char* name;
  uint64_t file_checksum;
  uint64_t conversion_checksum;
};

const ExampleRow kExamples[] = {
    {"voice.wav", 0x5696f65795109db9ull, 0x5572d5016a7e741bull},
};

TEST(Golden, ExampleFilesMatchTheirChecksums) {
  const auto folder = std::filesystem::path(VOXKILN_EXAMPLES);
  for (const ExampleRow& row : kExamples) {
    const auto path = folder / row.name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const auto file = read_file(path);
    Checksum file_sum;
    file_sum.add(file.data(), file.size());
    if (file_sum.value() != row.file_checksum) {
      ADD_FAILURE() << row.name << " has changed (checksum " << hex(file_sum.value())
                    << "); pin its conversion anew from the one-push-at-a-time path";
      continue;
    }
    const auto wave = read_wave(file);
    ASSERT_TRUE(wave.has_value()) << row.name;
    for (const Route& route : routes()) {
      const uint64_t sum = checksum_over_splits(wave->samples, wave->rate, 15625, 1.0f, kFrontEndFilters, route);
      EXPECT_EQ(hex(sum), hex(row.conversion_checksum)) << row.name << ", " << route_name(route);
    }
  }
}

}  // namespace
}  // namespace voxkiln
