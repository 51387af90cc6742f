/*
 * Drives the codec's C interface and compares what comes out, byte for byte or sample for sample,
 * with what the C++ engine gives for the same input. Small helpers make the options, the encoders
 * and a test signal; one helper runs the engine's seed pipeline directly, and another pushes the
 * same samples through the C interface in random pieces. An encoder goes through create, an
 * optional thread setting, writes, then finish until no output is left, and takes no samples after
 * that. The remaining tests cover refused settings and arguments, status names, and objects used
 * on several threads. The program's operator new is replaced as well, so that one test can count
 * allocations while a shared flag is set.
 */
#include "voxkiln_codec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <ostream>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "models/decoder_model.h"
#include "pipeline/pipeline.h"

namespace {

// Allocations through operator new while `counting` is set. The library's
// own calls of operator new bind to these too (the program's definitions
// take precedence over the C++ library's).
std::atomic<bool> counting{false};
// Atomic, like the flag, because operator new may run on any thread of the program. Only
// allocations made while the flag is set add to it, so a test zeroes it just before setting the
// flag.
std::atomic<long> allocations{0};

}  // namespace

// Not inlined, so that the compiler does not pair the malloc() and free()
// inside with the new and delete expressions it sees and warn of a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
  if (counting) ++allocations;
  // malloc(0) may return null, which would look like a failed allocation here, so an empty request
  // asks for one byte instead.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Replaced too, so that a nothrow allocation is counted like an ordinary one. It reports failure
// by returning null, since it may not throw.
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
// The blocks come from malloc(), so both forms of delete have to give them back with free(). The
// sized form has no use for the size.
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// Lets a unique_ptr release the encoder through the interface's own destroy call, also when an
// assertion leaves the test early.
struct EncoderDeleter {
  void operator()(voxkiln_encoder* encoder) const { voxkiln_encoder_destroy(encoder); }
};
using EncoderPtr = std::unique_ptr<voxkiln_encoder, EncoderDeleter>;

// The helpers below stop the test (GoogleTest reports the exception as its
// failure) when what they make cannot be made, rather than hand on
// something that is not there.
voxkiln_encoder_options options_for(int32_t mode, int32_t src_rate, int32_t dst_rate) {
  // The init call comes first because it fills the whole struct, size and version included. The
  // three settings are then laid over the defaults, and whatever a test does not change stays at
  // its default.
  voxkiln_encoder_options options;
  if (voxkiln_encoder_options_init(&options) != VOXKILN_OK) throw std::runtime_error("the options cannot be set up");
  options.mode = mode;
  options.src_rate = src_rate;
  options.dst_rate = dst_rate;
  return options;
}

// The returned pointer owns the encoder. Tests often pass make_encoder(...).get() straight into a
// call: the temporary lives until the end of that full expression, so the encoder outlasts the
// call that uses it.
EncoderPtr make_encoder(const voxkiln_encoder_options& options) {
  voxkiln_encoder* encoder = nullptr;
  const voxkiln_status status = voxkiln_encoder_create(&options, &encoder);
  if (status != VOXKILN_OK || !encoder) {
    throw std::runtime_error("the encoder cannot be made: status " + std::to_string(status));
  }
  return EncoderPtr(encoder);
}

// Loud tones, a sweep and noise, with full-scale peaks so the saturating
// paths are crossed.
std::vector<int16_t> test_signal(int32_t rate, double seconds) {
  // Seeded with the rate, so the same rate gives the same noise on each call, and two rates give
  // different noise. A test can therefore make its signal again and still compare exact bytes.
  std::mt19937 random(rate);
  std::uniform_real_distribution<double> noise(-0.2, 0.2);
  const size_t n = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> samples(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The sweep's phase is 2 pi (100 + 3000 t) t, so its frequency at time t is 100 + 6000 t Hz,
    // which is 9100 Hz after 1.5 seconds. The amplitudes 0.6, 0.5 and 0.2 add up to at most 1.3,
    // so peaks can pass full scale even outside the bursts.
    double value = 0.6 * std::sin(2 * M_PI * 440 * t) + 0.5 * std::sin(2 * M_PI * (100 + 3000 * t) * t) +
                   noise(random);
    if (i % 5000 < 300) value *= 3;  // bursts past full scale
    // The clamp has to come before the cast: converting a double that does not fit in int16_t is
    // undefined behaviour, and a burst can reach 3.9 times full scale.
    samples[i] = static_cast<int16_t>(std::clamp(value * 32767, -32768.0, 32767.0));
  }
  return samples;
}

std::vector<float> to_float(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  // Dividing by 32768, a power of two, is exact in a float for each 16-bit value: -32768 becomes
  // -1.0 and 16384 becomes 0.5. Tests rely on this when they expect the float and the 16-bit calls
  // to give the same bytes.
  for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
  return out;
}

// The engine's pipeline as the compatible program runs it: one call over
// everything, then the finish, with room to spare.
std::vector<uint8_t> engine_bytes(const std::vector<int16_t>& samples, int32_t src, int32_t dst, float gain) {
  auto engine = std::make_unique<voxkiln::EngineState>();
  voxkiln::engine_start_stream(*engine, src, dst, gain);
  // Two output samples share a byte, hence the division by 2. dst / src is an integer division
  // that rounds down, and the added 2 more than makes up for it: 8000 to 15625 gives 1 + 2 = 3, or
  // 1.5 bytes for each input sample where just under 1 is needed. The 4096 leaves room for what
  // the finish writes.
  std::vector<uint8_t> out(samples.size() * (dst / src + 2) / 2 + 4096);
  const int32_t n = voxkiln::engine_cvpcm(*engine, samples.data(), out.data(), static_cast<int32_t>(samples.size()));
  // The finish continues from the same engine state and writes directly behind the n bytes already
  // there. The vector is then cut to the bytes really written, so it can be compared as a whole.
  const int32_t f = voxkiln::engine_cvpcm_fin(*engine, out.data() + n);
  out.resize(static_cast<size_t>(n + f));
  return out;
}

// Encodes `samples` through the interface in pieces of random size (1 to
// max_piece samples) into output buffers of random size (1 to max_room
// bytes); max_piece 0: all at once into ample room.
template <typename Sample>
std::vector<uint8_t> api_bytes(voxkiln_encoder* encoder, const std::vector<Sample>& samples, size_t max_piece,
                               size_t max_room, uint32_t seed) {
  // A generator of its own, so a given seed always cuts the samples and the output in the same way
  // and a failure can be repeated. pick() starts at 1, so no piece and no output buffer drawn from
  // it is empty.
  std::mt19937 random(seed);
  auto pick = [&](size_t most) { return std::uniform_int_distribution<size_t>(1, most)(random); };
  std::vector<uint8_t> bytes;
  // With max_room 0 the buffer holds 40 bytes for each input sample. The steepest ratio used here,
  // 1000 to 64000, makes 64 samples or 32 bytes from each one, so there is room left over.
  std::vector<uint8_t> room(max_room == 0 ? samples.size() * 40 + 8192 : max_room);
  size_t at = 0;
  while (at < samples.size()) {
    const size_t piece = max_piece == 0 ? samples.size() - at : std::min(pick(max_piece), samples.size() - at);
    size_t done = 0;
    // A write may take only part of the piece when the output room runs out. The loop offers the
    // rest again, with a newly drawn capacity, until the whole piece is taken.
    while (done < piece) {
      const size_t capacity = max_room == 0 ? room.size() : pick(max_room);
      size_t used = 0, written = 0;
      voxkiln_status status;
      if constexpr (std::is_same_v<Sample, int16_t>) {
        status = voxkiln_encoder_write_s16(encoder, samples.data() + at + done, piece - done, &used, room.data(),
                                           capacity, &written);
      } else {
        status = voxkiln_encoder_write_float(encoder, samples.data() + at + done, piece - done, &used, room.data(),
                                             capacity, &written);
      }
      EXPECT_EQ(status, VOXKILN_OK);
      if (status != VOXKILN_OK) return bytes;
      // Without progress on either side the loop would never end, so this counts as a failure and
      // returns what has been collected so far.
      if (used == 0 && written == 0) {
        ADD_FAILURE() << "a write took no sample and wrote no byte";
        return bytes;
      }
      // Taking no sample is acceptable only when the output buffer was filled to its last byte; an
      // encoder with room left must accept something.
      EXPECT_TRUE(used > 0 || written == capacity);
      bytes.insert(bytes.end(), room.begin(), room.begin() + static_cast<ptrdiff_t>(written));
      done += used;
    }
    at += piece;
  }
  for (;;) {
    const size_t capacity = max_room == 0 ? room.size() : pick(max_room);
    size_t written = 0;
    const voxkiln_status status = voxkiln_encoder_finish(encoder, room.data(), capacity, &written);
    // The bytes are kept before the status is looked at, because the last call, the one that
    // returns VOXKILN_OK, can still deliver output.
    bytes.insert(bytes.end(), room.begin(), room.begin() + static_cast<ptrdiff_t>(written));
    if (status != VOXKILN_MORE_OUTPUT) {
      EXPECT_EQ(status, VOXKILN_OK);
      break;
    }
    // A request for more room with nothing written would repeat for ever, as the capacity is at
    // least 1 on each call.
    if (written == 0) {
      ADD_FAILURE() << "the finish asked for more room and wrote nothing";
      break;
    }
  }
  return bytes;
}

// One run of the seed-mode comparison: the two rates and the gain. The name becomes part of the
// test's name, so it keeps to letters, digits and underscores, as GoogleTest requires.
struct SeedCase {
  const char* name;
  int32_t src;
  int32_t dst;
  double gain;
};

// Printed as its name in test lists and failures.
inline void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

// Empty because the tests need no set-up; it only carries the parameter type for TEST_P.
class SeedMode : public testing::TestWithParam<SeedCase> {};

// Seed mode writes the engine pipeline's bytes for any division of the
// samples and of the output, from 16-bit and from float samples.
TEST_P(SeedMode, WritesTheEnginePipelinesBytes) {
  const SeedCase& c = GetParam();
  const std::vector<int16_t> samples = test_signal(c.src, 1.5);
  const std::vector<uint8_t> expected = engine_bytes(samples, c.src, c.dst, static_cast<float>(c.gain));
  // Two empty or nearly empty results could match without proving anything, so the engine must
  // first have produced a real amount of output.
  ASSERT_GT(expected.size(), 100u);
  voxkiln_encoder_options options = options_for(VOXKILN_MODE_SEED, c.src, c.dst);
  options.gain = c.gain;
  // Each comparison makes a new encoder, because api_bytes() finishes the one it is given and a
  // finished encoder takes no more samples.
  EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 0, 0, 1), expected) << "at once";
  EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 1000, 300, 2), expected) << "pieces";
  // With max_room 1 each output buffer holds exactly one byte, while the pieces are 1 to 7 samples
  // long. The encoder is thus stopped for lack of room again and again and has to resume without
  // losing or repeating a byte.
  EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 7, 1, 3), expected) << "tiny pieces, tiny room";
  EXPECT_EQ(api_bytes(make_encoder(options).get(), to_float(samples), 777, 5000, 4), expected) << "float";
  // On the engine's threads: pieces long enough for its threaded pipeline.
  for (const int32_t threads : {0, 3}) {
    // The thread count is set on a fresh encoder before its first write, so the whole stream runs
    // with it. The bytes must not depend on it: both counts are compared with the same expected
    // output as the runs above.
    const EncoderPtr encoder = make_encoder(options);
    ASSERT_EQ(voxkiln_encoder_set_threads(encoder.get(), threads), VOXKILN_OK);
    EXPECT_EQ(api_bytes(encoder.get(), samples, 0, 0, 5), expected) << threads << " threads, at once";
    const EncoderPtr floats = make_encoder(options);
    ASSERT_EQ(voxkiln_encoder_set_threads(floats.get(), threads), VOXKILN_OK);
    EXPECT_EQ(api_bytes(floats.get(), to_float(samples), 70000, 3000, 6), expected) << threads << " threads, float";
  }
}

// The rows cover a lower, a higher and an equal output rate, and gains below, at and above 1. The
// last row has a ratio of exactly 64, the steepest that create accepts; the options table further
// down shows 1000 to 64001 being refused.
INSTANTIATE_TEST_SUITE_P(Rates, SeedMode,
                         testing::Values(SeedCase{"down_44100_to_15625", 44100, 15625, 1.0},
                                         SeedCase{"up_8000_to_15625", 8000, 15625, 1.0},
                                         SeedCase{"down_48000_to_3906_loud", 48000, 3906, 4.0},
                                         SeedCase{"equal_15625_quiet", 15625, 15625, 0.25},
                                         SeedCase{"most_ratio_1000_to_64000", 1000, 64000, 32.0}),
                         [](const testing::TestParamInfo<SeedCase>& test) { return std::string(test.param.name); });

// Seed mode and the decoder allocate nothing after they are made, as the
// header promises.
TEST(Memory, SeedModeAndDecoderAllocateNothingAfterCreation) {
  const std::vector<int16_t> samples = test_signal(44100, 0.5);
  const std::vector<float> floats = to_float(samples);
  EncoderPtr encoder = make_encoder(options_for(VOXKILN_MODE_SEED, 44100, 15625));
  voxkiln_decoder* decoder = nullptr;
  ASSERT_EQ(voxkiln_decoder_create(VOXKILN_MODEL_LEAKY, &decoder), VOXKILN_OK);
  // The buffers are made before the counting starts, since their own allocations would be counted.
  // They are small on purpose, so that the encoder runs out of room many times; 128 samples are
  // just what 64 bytes decode to.
  std::vector<uint8_t> out(64);
  std::vector<int16_t> decoded(128);
  allocations = 0;
  counting = true;
  for (size_t at = 0; at < samples.size();) {
    size_t used = 0, written = 0;
    // The parity of the position chooses between the float and the 16-bit call, so both kinds of
    // write can continue one and the same stream inside the counted stretch.
    if (at % 2) {
      voxkiln_encoder_write_float(encoder.get(), floats.data() + at, samples.size() - at, &used, out.data(), out.size(),
                                  &written);
    } else {
      voxkiln_encoder_write_s16(encoder.get(), samples.data() + at, samples.size() - at, &used, out.data(), out.size(),
                                &written);
    }
    // This check must stand before the decode call, which overwrites written with its own count of
    // samples.
    if (used == 0 && written == 0) {
      ADD_FAILURE() << "a write at sample " << at << " took no sample and wrote no byte";
      break;
    }
    // written goes in by value as the number of bytes to decode, and by address to receive the
    // number of samples. The value is read before the call begins, so the two uses do not disturb
    // each other.
    voxkiln_decoder_decode(decoder, out.data(), written, decoded.data(), decoded.size(), &written);
    at += used;
  }
  size_t written = 0;
  while (voxkiln_encoder_finish(encoder.get(), out.data(), out.size(), &written) == VOXKILN_MORE_OUTPUT) {
    if (written == 0) {
      ADD_FAILURE() << "the finish asked for more room and wrote nothing";
      break;
    }
  }
  // Counting stops before the assertion and the destroy call, so whatever GoogleTest allocates for
  // itself is left out of the sum.
  counting = false;
  EXPECT_EQ(allocations, 0);
  voxkiln_decoder_destroy(decoder);
}

// Float samples are rounded to 16 bits as the command line rounds sound
// files: to nearest, ties to even, saturated, not-a-number as 0.
TEST(SeedModeFloat, RoundsTiesToEvenAndSaturates) {
  // Scaled by 32768 the first three values are 0.5, 1.5 and -2.5, each halfway between two
  // integers. Ties to even gives 0, 2 and -2, where rounding away from zero would give 1, 2 and
  // -3.
  const std::vector<float> awkward = {0.5f / 32768, 1.5f / 32768, -2.5f / 32768, 2.0f, -2.0f, NAN, INFINITY, -INFINITY};
  const std::vector<int16_t> rounded = {0, 2, -2, 32767, -32768, 0, 32767, -32768};
  std::vector<float> floats;
  std::vector<int16_t> ints;
  // The eight values are repeated 400 times to make 3200 samples, 0.4 seconds at 8000 Hz, so that
  // a sample rounded differently has a stream to show up in.
  for (int repeat = 0; repeat < 400; ++repeat) {
    floats.insert(floats.end(), awkward.begin(), awkward.end());
    ints.insert(ints.end(), rounded.begin(), rounded.end());
  }
  const voxkiln_encoder_options options = options_for(VOXKILN_MODE_SEED, 8000, 15625);
  // The rounded values cannot be seen from outside, so the test compares streams: the floats must
  // encode to the same bytes as the integers they should have become.
  EXPECT_EQ(api_bytes(make_encoder(options).get(), floats, 0, 0, 1),
            api_bytes(make_encoder(options).get(), ints, 0, 0, 1));
}

// Best mode writes engine/best's bytes for any division, for every model,
// with and without the clamp.
TEST(BestMode, WritesTheBestEncodersBytesForEveryModel) {
  const std::vector<int16_t> samples = test_signal(22050, 1.0);
  const std::vector<float> floats = to_float(samples);
  for (const int32_t model : {VOXKILN_MODEL_CHIP, VOXKILN_MODEL_CLAMP10, VOXKILN_MODEL_LEAKY,
                              VOXKILN_MODEL_UNCLAMPED, VOXKILN_MODEL_MDX, VOXKILN_MODEL_X68SOUND, VOXKILN_MODEL_ADPCMA}) {
    for (const int32_t use_clamp : {0, 1}) {
      voxkiln_encoder_options options = options_for(VOXKILN_MODE_BEST, 22050, 15625);
      options.model = model;
      options.effort = 3;
      options.gain = 1.6;
      options.use_clamp = use_clamp;
      voxkiln::best::BestOptions best;
      best.src_rate = 22050;
      best.dst_rate = 15625;
      // The cast relies on the interface's model numbers being the same as the values of the
      // engine's enum. Wherever the two differ in effect, the bytes compared below would differ
      // too.
      best.model = static_cast<voxkiln::models::DecoderModel>(model);
      best.effort = 3;
      best.gain = 1.6;
      best.use_clamp = use_clamp != 0;
      const std::vector<uint8_t> expected = voxkiln::best::encode_best(floats, best);
      // The length follows from the rates: 22050 samples at 22050 Hz become 15625 at 15625 Hz, and
      // (15625 + 1) / 2 = 7813 bytes. The added 1 gives an odd last sample a byte of its own.
      EXPECT_EQ(expected.size(), (static_cast<size_t>(std::lround(static_cast<double>(samples.size()) * 15625.0 / 22050)) + 1) / 2);
      const std::string what = std::to_string(model) + (use_clamp ? " clamp" : "");
      EXPECT_EQ(api_bytes(make_encoder(options).get(), floats, 0, 0, 1), expected) << what;
      EXPECT_EQ(api_bytes(make_encoder(options).get(), floats, 3000, 700, 2), expected) << what;
      // The expected bytes were made from the float samples, yet the 16-bit call must match them,
      // because to_float() changes no value.
      EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 100, 33, 3), expected) << what << " 16-bit";
    }
  }
}

// A set of models gives the bytes of best mode's search for all of them at
// once, the fit as asked, in any division.
TEST(BestMode, WritesTheBestEncodersBytesForASetOfModels) {
  using voxkiln::models::DecoderModel;
  const std::vector<int16_t> samples = test_signal(22050, 1.0);
  const std::vector<float> floats = to_float(samples);
  for (const bool worst : {false, true}) {
    voxkiln_encoder_options options = options_for(VOXKILN_MODE_BEST, 22050, 15625);
    // A set is a mask with bit 1 << model for each member, wrapped by VOXKILN_MODEL_SET, and the
    // fit flag is added with a bitwise or. Without the flag the engine's counterpart is Fit::kSum.
    options.model = VOXKILN_MODEL_SET((1 << VOXKILN_MODEL_CHIP) | (1 << VOXKILN_MODEL_MDX)) | (worst ? VOXKILN_FIT_WORST : 0);
    options.effort = 3;
    voxkiln::best::BestOptions best;
    best.src_rate = 22050;
    best.dst_rate = 15625;
    best.effort = 3;
    best.model = DecoderModel::kChip;
    best.models = {DecoderModel::kChip, DecoderModel::kMdx};
    best.fit = worst ? voxkiln::trellis::Fit::kWorst : voxkiln::trellis::Fit::kSum;
    const std::vector<uint8_t> expected = voxkiln::best::encode_best(floats, best);
    EXPECT_EQ(api_bytes(make_encoder(options).get(), floats, 0, 0, 1), expected) << worst;
    EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 100, 33, 3), expected) << worst << " 16-bit";
  }
}

// A program that sets only the source rate gets best mode at its defaults,
// as `voxkiln encode` does; the compatible bytes are asked for by name.
TEST(Options, DefaultToBestMode) {
  const std::vector<int16_t> samples = test_signal(22050, 0.5);
  voxkiln_encoder_options options;
  ASSERT_EQ(voxkiln_encoder_options_init(&options), VOXKILN_OK);
  EXPECT_EQ(options.mode, VOXKILN_MODE_BEST);
  options.src_rate = 22050;
  // Only the source rate is set on either side. The bytes can match only if the interface's
  // defaults and those of BestOptions lead to the same encoding, so a default changed on one side
  // has to be changed on the other.
  voxkiln::best::BestOptions best;
  best.src_rate = 22050;
  EXPECT_EQ(api_bytes(make_encoder(options).get(), samples, 0, 0, 1), voxkiln::best::encode_best(to_float(samples), best));
}

// This header's layout is known by its size and version together, and
// use_clamp is read from it; the sized init writes nothing for a size no
// layout had. (Callers of the layout before use_clamp: old_caller_test.cpp.)
TEST(Options, LayoutKnownBySizeAndVersion) {
  const std::vector<int16_t> samples = test_signal(22050, 0.5);
  voxkiln_encoder_options options = options_for(VOXKILN_MODE_BEST, 22050, 15625);
  EXPECT_EQ(options.size, sizeof options);
  EXPECT_EQ(options.version, VOXKILN_ENCODER_OPTIONS_VERSION);
  options.gain = 1.6;
  const std::vector<uint8_t> expected = api_bytes(make_encoder(options).get(), samples, 0, 0, 1);
  options.use_clamp = 1;
  // The two runs differ in use_clamp alone, so different bytes prove that the field is read.
  // Should it be ignored, the streams would come out equal.
  EXPECT_NE(api_bytes(make_encoder(options).get(), samples, 0, 0, 1), expected);

  voxkiln_encoder_options untouched;
  // A pattern that is neither zero nor a likely default, so that a write by the refused init call
  // shows up in the comparison.
  std::memset(&untouched, 0xAB, sizeof untouched);
  const voxkiln_encoder_options before = untouched;
  // No size at all, one byte too few and eight bytes too many: each has to be refused without
  // touching the struct.
  for (const size_t size : {size_t{0}, sizeof options - 1, sizeof options + 8}) {
    EXPECT_EQ(voxkiln_encoder_options_init_sized(&untouched, size), VOXKILN_ERROR_OPTIONS_SIZE) << size;
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof untouched), 0) << size;
  }
}

// The decoder gives the model's samples, its state carrying across calls.
TEST(Decoder, DecodesUnderEachModelAcrossCalls) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(5000);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  for (const int32_t model : {VOXKILN_MODEL_CHIP, VOXKILN_MODEL_CLAMP10, VOXKILN_MODEL_LEAKY,
                              VOXKILN_MODEL_UNCLAMPED, VOXKILN_MODEL_MDX, VOXKILN_MODEL_X68SOUND, VOXKILN_MODEL_ADPCMA}) {
    voxkiln::models::ModelState state = voxkiln::models::start_state(static_cast<voxkiln::models::DecoderModel>(model));
    std::vector<int16_t> expected;
    // The reference decodes all the bytes in one call, so it contains no joins; the pieces below
    // must reproduce it across theirs.
    voxkiln::models::decode_to_samples(static_cast<voxkiln::models::DecoderModel>(model), bytes, state, expected);
    voxkiln_decoder* decoder = nullptr;
    ASSERT_EQ(voxkiln_decoder_create(model, &decoder), VOXKILN_OK);
    // The second pass starts after a reset and must give the same samples again, which it would
    // not do if anything of the first pass stayed in the decoder.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int16_t> got(expected.size());
      size_t at = 0;
      // The pieces grow as 1, 4, 13, 40, 121, 364, 1093 and 3280 bytes, 4916 in all, and the last
      // one is cut to the 84 bytes left of the 5000. The state thus has to carry over joins at odd
      // and even positions alike.
      for (size_t piece = 1; at < bytes.size(); piece = piece * 3 + 1) {
        const size_t n = std::min(piece, bytes.size() - at);
        size_t written = 0;
        // Each byte gives two samples, so the output for byte at starts at sample 2 * at, and the
        // capacity of 2 * n leaves no sample to spare.
        ASSERT_EQ(voxkiln_decoder_decode(decoder, bytes.data() + at, n, got.data() + 2 * at, 2 * n, &written),
                  VOXKILN_OK);
        EXPECT_EQ(written, 2 * n);
        at += n;
      }
      EXPECT_EQ(got, expected) << model << " pass " << pass;
      ASSERT_EQ(voxkiln_decoder_reset(decoder), VOXKILN_OK);
    }
    voxkiln_decoder_destroy(decoder);
  }
}

// The chip model decodes the seed encoder's bytes as the codec does.
TEST(Decoder, ChipModelIsTheCodecsDecoder) {
  const std::vector<uint8_t> bytes = engine_bytes(test_signal(15625, 0.5), 15625, 15625, 1.0f);
  std::vector<int16_t> expected(2 * bytes.size());
  voxkiln::AdpcmDecoderState state{};
  voxkiln::decoder_reset(state);
  voxkiln::decode_bytes(bytes.data(), static_cast<int32_t>(bytes.size()), expected.data(), state);
  voxkiln_decoder* decoder = nullptr;
  ASSERT_EQ(voxkiln_decoder_create(VOXKILN_MODEL_CHIP, &decoder), VOXKILN_OK);
  std::vector<int16_t> got(expected.size());
  size_t written = 0;
  ASSERT_EQ(voxkiln_decoder_decode(decoder, bytes.data(), bytes.size(), got.data(), got.size(), &written), VOXKILN_OK);
  // The same accumulators at full level: times 16 where the codec's are 64/9.
  for (size_t i = 0; i < got.size(); ++i) {
    // Checked before the division below, which would otherwise drop a remainder and could hide a
    // wrong low bit.
    ASSERT_EQ(got[i] % 16, 0) << "sample " << i;
    ASSERT_EQ(voxkiln::accumulator_to_sample(got[i] / 16), expected[i]) << "sample " << i;
  }
  voxkiln_decoder_destroy(decoder);
}

// One row of the options table: a change made to valid seed-mode options, and the status that
// create must then return.
struct OptionCase {
  const char* name;
  std::function<void(voxkiln_encoder_options&)> change;
  voxkiln_status expected;
};

// Printed as its name in test lists and failures.
inline void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class EncoderOptions : public testing::TestWithParam<OptionCase> {};

// Each bad setting is refused with its own status and no encoder.
TEST_P(EncoderOptions, AreCheckedOneByOne) {
  voxkiln_encoder_options options = options_for(VOXKILN_MODE_SEED, 44100, 15625);
  GetParam().change(options);
  // Starts out as a non-null pointer, so a refused create that leaves it alone is noticed. It
  // points at the options and not at an encoder; where a refusal is expected, the destroy call
  // below is given null instead of it.
  voxkiln_encoder* encoder = reinterpret_cast<voxkiln_encoder*>(&options);  // must be cleared
  EXPECT_EQ(voxkiln_encoder_create(&options, &encoder), GetParam().expected);
  EXPECT_EQ(encoder == nullptr, GetParam().expected != VOXKILN_OK);
  voxkiln_encoder_destroy(GetParam().expected == VOXKILN_OK ? encoder : nullptr);
}

// Rows that need best mode call this before their own change; rows that do not are checked in seed
// mode.
void best(voxkiln_encoder_options& o) { o.mode = VOXKILN_MODE_BEST; }

// Many rows come in pairs on the two sides of a limit: from 1 Hz, 64 is accepted and 65 refused;
// headroom 20.42 is accepted and 20.43 refused. The ratio is limited only upwards, as the highest
// source rate down to 1 Hz is accepted. A set needs at least two models, may not include
// VOXKILN_MODEL_ADPCMA, and excludes both seed mode and use_clamp. Apart from the change under
// test a row must stay valid, since another bad setting could be reported in its place.
INSTANTIATE_TEST_SUITE_P(
    Table, EncoderOptions,
    testing::Values(
        OptionCase{"defaults", [](auto&) {}, VOXKILN_OK},
        OptionCase{"best_defaults", best, VOXKILN_OK},
        OptionCase{"size", [](auto& o) { o.size -= 1; }, VOXKILN_ERROR_OPTIONS_SIZE},
        OptionCase{"version", [](auto& o) { o.version += 1; }, VOXKILN_ERROR_OPTIONS_SIZE},
        OptionCase{"no_source_rate", [](auto& o) { o.src_rate = 0; }, VOXKILN_ERROR_BAD_RATE},
        OptionCase{"negative_rate", [](auto& o) { o.dst_rate = -15625; }, VOXKILN_ERROR_BAD_RATE},
        OptionCase{"rate_too_high", [](auto& o) { o.src_rate = VOXKILN_MAX_RATE + 1; }, VOXKILN_ERROR_BAD_RATE},
        OptionCase{"rate_too_low", [](auto& o) { o.dst_rate = VOXKILN_MIN_RATE - 1; }, VOXKILN_ERROR_BAD_RATE},
        OptionCase{"lowest_rates", [](auto& o) { o.src_rate = 1; o.dst_rate = 64; }, VOXKILN_OK},
        OptionCase{"best_highest_rate_down", [](auto& o) { best(o); o.src_rate = VOXKILN_MAX_RATE; o.dst_rate = 1; },
                   VOXKILN_OK},
        OptionCase{"seed_ratio_beyond_64", [](auto& o) { o.src_rate = 1000; o.dst_rate = 64001; },
                   VOXKILN_ERROR_BAD_RATE},
        OptionCase{"best_ratio_beyond_64", [](auto& o) { best(o); o.src_rate = 1; o.dst_rate = 65; },
                   VOXKILN_ERROR_BAD_RATE},
        OptionCase{"mode", [](auto& o) { o.mode = 2; }, VOXKILN_ERROR_BAD_MODE},
        OptionCase{"gain_nan", [](auto& o) { o.gain = NAN; }, VOXKILN_ERROR_BAD_GAIN},
        OptionCase{"gain_negative", [](auto& o) { o.gain = -1; }, VOXKILN_ERROR_BAD_GAIN},
        OptionCase{"gain_infinite", [](auto& o) { best(o); o.gain = INFINITY; }, VOXKILN_ERROR_BAD_GAIN},
        OptionCase{"gain_largest", [](auto& o) { best(o); o.gain = VOXKILN_MAX_GAIN; }, VOXKILN_OK},
        OptionCase{"gain_beyond_largest", [](auto& o) { o.gain = VOXKILN_MAX_GAIN * 2; }, VOXKILN_ERROR_BAD_GAIN},
        OptionCase{"model", [](auto& o) { best(o); o.model = VOXKILN_MODEL_ADPCMA + 1; }, VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"seed_not_chip", [](auto& o) { o.model = VOXKILN_MODEL_LEAKY; }, VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"model_set", [](auto& o) { best(o); o.model = VOXKILN_MODEL_SET(63) | VOXKILN_FIT_WORST; }, VOXKILN_OK},
        OptionCase{"model_set_of_one", [](auto& o) { best(o); o.model = VOXKILN_MODEL_SET(1 << VOXKILN_MODEL_MDX); },
                   VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"model_set_beyond_the_players",
                   [](auto& o) { best(o); o.model = VOXKILN_MODEL_SET(1 | (1 << VOXKILN_MODEL_ADPCMA)); },
                   VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"model_set_unknown_bit", [](auto& o) { best(o); o.model = VOXKILN_MODEL_SET(3) | 0x40000; },
                   VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"model_set_in_seed_mode", [](auto& o) { o.model = VOXKILN_MODEL_SET(3); }, VOXKILN_ERROR_BAD_MODEL},
        OptionCase{"model_set_leaning_on_the_clamp",
                   [](auto& o) { best(o); o.model = VOXKILN_MODEL_SET(3); o.use_clamp = 1; }, VOXKILN_ERROR_BAD_OPTION},
        OptionCase{"effort_high", [](auto& o) { best(o); o.effort = 10; }, VOXKILN_ERROR_BAD_EFFORT},
        OptionCase{"effort_low", [](auto& o) { o.effort = -1; }, VOXKILN_ERROR_BAD_EFFORT},
        OptionCase{"headroom", [](auto& o) { best(o); o.headroom_db = 41; }, VOXKILN_ERROR_BAD_OPTION},
        // The limits the header states, per model; seed mode ignores the headroom within 0..40.
        OptionCase{"headroom_chip_most", [](auto& o) { best(o); o.headroom_db = 20.42; }, VOXKILN_OK},
        OptionCase{"headroom_chip_beyond", [](auto& o) { best(o); o.headroom_db = 20.43; }, VOXKILN_ERROR_BAD_OPTION},
        OptionCase{"headroom_leaky_most", [](auto& o) { best(o); o.model = VOXKILN_MODEL_LEAKY; o.headroom_db = 20.42; },
                   VOXKILN_OK},
        OptionCase{"headroom_clamp10_most",
                   [](auto& o) { best(o); o.model = VOXKILN_MODEL_CLAMP10; o.headroom_db = 8.36; }, VOXKILN_OK},
        OptionCase{"headroom_clamp10_beyond",
                   [](auto& o) { best(o); o.model = VOXKILN_MODEL_CLAMP10; o.headroom_db = 8.37; },
                   VOXKILN_ERROR_BAD_OPTION},
        OptionCase{"headroom_ignored_in_seed_mode", [](auto& o) { o.headroom_db = 40; }, VOXKILN_OK},
        OptionCase{"headroom_seed_out_of_range", [](auto& o) { o.headroom_db = -1; }, VOXKILN_ERROR_BAD_OPTION},
        OptionCase{"bandwidth", [](auto& o) { best(o); o.bandwidth = NAN; }, VOXKILN_ERROR_BAD_OPTION},
        OptionCase{"shape", [](auto& o) { o.shape_strength = 2; }, VOXKILN_ERROR_BAD_OPTION}),
    [](const testing::TestParamInfo<OptionCase>& test) { return std::string(test.param.name); });

// Null pointers, impossible counts and calls out of order are refused with a
// status, leaving the encoder usable.
TEST(EncoderCalls, RefuseBadArgumentsAndCallsOutOfOrder) {
  voxkiln_encoder* none = nullptr;
  EXPECT_EQ(voxkiln_encoder_options_init_sized(nullptr, sizeof(voxkiln_encoder_options)), VOXKILN_ERROR_NULL_POINTER);
  // The parentheses around the name keep a function-like macro from being expanded, so this calls
  // the function itself.
  EXPECT_EQ((voxkiln_encoder_options_init)(nullptr), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_create(nullptr, &none), VOXKILN_ERROR_NULL_POINTER);
  const voxkiln_encoder_options options = options_for(VOXKILN_MODE_SEED, 44100, 15625);
  EXPECT_EQ(voxkiln_encoder_create(&options, nullptr), VOXKILN_ERROR_NULL_POINTER);
  voxkiln_encoder_destroy(nullptr);

  EncoderPtr encoder = make_encoder(options);
  int16_t samples[64] = {1000, -1000};
  uint8_t out[64];
  // Both counts start at 99, so the zeros expected after the refused call show that it clears
  // them, even when the encoder pointer is null.
  size_t used = 99, written = 99;
  EXPECT_EQ(voxkiln_encoder_write_s16(nullptr, samples, 64, &used, out, 64, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), nullptr, 1, &used, out, 64, &written),
            VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, nullptr, out, 64, &written),
            VOXKILN_ERROR_NULL_POINTER);
  // Null samples with a count of 0 are allowed, so what is refused here is the null output
  // together with a capacity of 1.
  EXPECT_EQ(voxkiln_encoder_write_float(encoder.get(), nullptr, 0, &used, nullptr, 1, &written),
            VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, out, 64, nullptr),
            VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, SIZE_MAX, &used, out, 64, &written),
            VOXKILN_ERROR_COUNT_OVERFLOW);
  // SIZE_MAX / 4 + 1 floats of 4 bytes make a byte count that wraps round to exactly 0. The count
  // has to be checked before it is multiplied, and before a sample is read, since the array is far
  // smaller.
  EXPECT_EQ(voxkiln_encoder_write_float(encoder.get(), reinterpret_cast<const float*>(samples), SIZE_MAX / 4 + 1,
                                        &used, out, 64, &written),
            VOXKILN_ERROR_COUNT_OVERFLOW);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, out, SIZE_MAX, &written),
            VOXKILN_ERROR_COUNT_OVERFLOW);
  // Empty calls are fine; no room takes no samples.
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), nullptr, 0, &used, nullptr, 0, &written), VOXKILN_OK);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, nullptr, 0, &written), VOXKILN_OK);
  EXPECT_EQ(used, 0u);
  // After all the refusals the same encoder still works. 64 samples at 44100 Hz come to about 23
  // at 15625 Hz, or some 12 bytes, so 64 bytes of room let the call take them all.
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, out, 64, &written), VOXKILN_OK);
  EXPECT_EQ(used, 64u);

  EXPECT_EQ(voxkiln_encoder_set_threads(nullptr, 2), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_set_threads(encoder.get(), -1), VOXKILN_ERROR_BAD_OPTION);
  // Between writes: the pieces grow, the stream goes on.
  EXPECT_EQ(voxkiln_encoder_set_threads(encoder.get(), 2), VOXKILN_OK);
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, out, 64, &written), VOXKILN_OK);

  EXPECT_EQ(voxkiln_encoder_finish(nullptr, out, 64, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_finish(encoder.get(), out, 64, nullptr), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_finish(encoder.get(), nullptr, 64, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_encoder_finish(encoder.get(), out, 64, &written), VOXKILN_OK);
  // A finished encoder refuses samples and a new thread count, while another finish is harmless:
  // it returns VOXKILN_OK and writes nothing.
  EXPECT_EQ(voxkiln_encoder_write_s16(encoder.get(), samples, 64, &used, out, 64, &written), VOXKILN_ERROR_FINISHED);
  EXPECT_EQ(voxkiln_encoder_set_threads(encoder.get(), 2), VOXKILN_ERROR_FINISHED);
  EXPECT_EQ(voxkiln_encoder_finish(encoder.get(), out, 64, &written), VOXKILN_OK);
  EXPECT_EQ(written, 0u);
}

TEST(DecoderCalls, RefuseBadArguments) {
  voxkiln_decoder* decoder = nullptr;
  EXPECT_EQ(voxkiln_decoder_create(VOXKILN_MODEL_CHIP, nullptr), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_decoder_create(-1, &decoder), VOXKILN_ERROR_BAD_MODEL);
  EXPECT_EQ(decoder, nullptr);
  EXPECT_EQ(voxkiln_decoder_reset(nullptr), VOXKILN_ERROR_NULL_POINTER);
  ASSERT_EQ(voxkiln_decoder_create(VOXKILN_MODEL_LEAKY, &decoder), VOXKILN_OK);
  const uint8_t bytes[4] = {0x17, 0x7f, 0x08, 0x88};
  int16_t samples[8];
  size_t written = 99;
  EXPECT_EQ(voxkiln_decoder_decode(nullptr, bytes, 4, samples, 8, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_decoder_decode(decoder, nullptr, 4, samples, 8, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_decoder_decode(decoder, bytes, 4, nullptr, 8, &written), VOXKILN_ERROR_NULL_POINTER);
  EXPECT_EQ(voxkiln_decoder_decode(decoder, bytes, 4, samples, 8, nullptr), VOXKILN_ERROR_NULL_POINTER);
  // Capacity is counted in samples: four bytes need 8, so 7 is one short and the call is refused.
  EXPECT_EQ(voxkiln_decoder_decode(decoder, bytes, 4, samples, 7, &written), VOXKILN_ERROR_OUTPUT_TOO_SMALL);
  // Twice SIZE_MAX / 2 + 1 wraps round to 0, which would seem to fit into any output. The expected
  // status is the overflow one, so the byte count has to be checked before it is doubled.
  EXPECT_EQ(voxkiln_decoder_decode(decoder, bytes, SIZE_MAX / 2 + 1, samples, SIZE_MAX / 4, &written),
            VOXKILN_ERROR_COUNT_OVERFLOW);
  EXPECT_EQ(voxkiln_decoder_decode(decoder, bytes, 4, samples, SIZE_MAX, &written), VOXKILN_ERROR_COUNT_OVERFLOW);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(voxkiln_decoder_decode(decoder, nullptr, 0, nullptr, 0, &written), VOXKILN_OK);
  voxkiln_decoder_destroy(decoder);
  voxkiln_decoder_destroy(nullptr);
}

TEST(Status, EveryStatusHasItsOwnName) {
  std::set<std::string> names;
  // Walks the whole range, which works only while the status values follow one another without a
  // gap; a number without a name would return "unknown status" and fail the check below.
  for (int status = VOXKILN_ERROR_BROKEN; status <= VOXKILN_MORE_OUTPUT; ++status) {
    names.insert(voxkiln_status_name(status));
  }
  // A set keeps equal strings once, so two statuses sharing a name would make it smaller than the
  // range.
  EXPECT_EQ(names.size(), static_cast<size_t>(VOXKILN_MORE_OUTPUT - VOXKILN_ERROR_BROKEN + 1));
  EXPECT_EQ(names.count("unknown status"), 0u);
  EXPECT_STREQ(voxkiln_status_name(-14), "unknown status");
  EXPECT_STREQ(voxkiln_status_name(2), "unknown status");
  EXPECT_STREQ(voxkiln_codec_version(), VOXKILN_PROJECT_VERSION);
}

// Encoders and decoders on several threads at once give what each gives
// alone: no state is shared.
TEST(Threads, ObjectsOnManyThreadsAtOnceAreIndependent) {
  // Holds one encoding with its results from both runs. Each thread writes only to its own Job, so
  // the results need no lock.
  struct Job {
    int32_t mode;
    int32_t src;
    int32_t dst;
    std::vector<int16_t> samples;
    std::vector<uint8_t> alone;
    std::vector<uint8_t> together;
    std::vector<int16_t> decoded_alone;
    std::vector<int16_t> decoded_together;
  };
  // Returns nothing because the ASSERT macros need a void function; a failed one leaves this
  // lambda, not the test around it. The seed only changes how the stream is cut, which must not
  // affect the bytes.
  auto run = [](Job& job, std::vector<uint8_t>& bytes, std::vector<int16_t>& decoded, uint32_t seed) {
    voxkiln_encoder_options options = options_for(job.mode, job.src, job.dst);
    options.effort = 2;
    bytes = api_bytes(make_encoder(options).get(), job.samples, 500, 200, seed);
    voxkiln_decoder* decoder = nullptr;
    ASSERT_EQ(voxkiln_decoder_create(VOXKILN_MODEL_CLAMP10, &decoder), VOXKILN_OK);
    decoded.resize(2 * bytes.size());
    size_t written = 0;
    ASSERT_EQ(voxkiln_decoder_decode(decoder, bytes.data(), bytes.size(), decoded.data(), decoded.size(), &written),
              VOXKILN_OK);
    voxkiln_decoder_destroy(decoder);
  };
  std::vector<Job> jobs;
  const int32_t rates[] = {44100, 8000, 48000, 22050};
  for (int i = 0; i < 8; ++i) {
    const int32_t src = rates[i % 4];
    // Even jobs use seed mode and odd ones best mode; the first four go to 15625 Hz and the rest
    // to 7812. Job 5, for example, is best mode from 8000 to 7812. Adding i to the signal's rate
    // gives each job its own noise, so jobs 0 and 4, which share a source rate, still have
    // different samples.
    jobs.push_back({i % 2 ? VOXKILN_MODE_BEST : VOXKILN_MODE_SEED, src, i < 4 ? 15625 : 7812,
                    test_signal(src + i, 0.7), {}, {}, {}, {}});
  }
  for (size_t i = 0; i < jobs.size(); ++i) run(jobs[i], jobs[i].alone, jobs[i].decoded_alone, 1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // i is captured by value, since the loop changes it while the threads run. The jobs are
    // captured by reference, which holds because the vector no longer grows once the first thread
    // has started.
    threads.emplace_back([&, i] { run(jobs[i], jobs[i].together, jobs[i].decoded_together, static_cast<uint32_t>(i + 2)); });
  }
  // The results may be read only after all the threads have been joined.
  for (std::thread& thread : threads) thread.join();
  for (const Job& job : jobs) {
    // Guards against a pair of empty results, which would compare equal below.
    EXPECT_FALSE(job.alone.empty());
    EXPECT_EQ(job.together, job.alone);
    EXPECT_EQ(job.decoded_together, job.decoded_alone);
  }
}

}  // namespace
