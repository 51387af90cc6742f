// libvoxkiln-codec as a program built against its first interface sees it:
// this file declares the options as they were laid out then (before
// use_clamp and the version) and the functions with them, and includes no
// header of the library. On x86-64 that struct is as large as the later
// layout with use_clamp, its last four bytes padding; the library must
// neither read that padding nor write past the struct.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {

typedef struct voxkiln_encoder_options {
  size_t size;
  int32_t src_rate;
  int32_t dst_rate;
  int32_t mode;
  int32_t model;
  int32_t effort;
  double gain;
  double headroom_db;
  double bandwidth;
  double shape_strength;
  int32_t dc_filter;
} voxkiln_encoder_options;

typedef struct voxkiln_encoder voxkiln_encoder;

int voxkiln_encoder_options_init(voxkiln_encoder_options* options);
int voxkiln_encoder_create(const voxkiln_encoder_options* options, voxkiln_encoder** encoder);
void voxkiln_encoder_destroy(voxkiln_encoder* encoder);
int voxkiln_encoder_write_s16(voxkiln_encoder* encoder, const int16_t* samples, size_t count, size_t* used,
                              uint8_t* out, size_t capacity, size_t* written);
int voxkiln_encoder_finish(voxkiln_encoder* encoder, uint8_t* out, size_t capacity, size_t* written);

}  // extern "C"

namespace {

constexpr int kOk = 0;
constexpr int kMoreOutput = 1;
constexpr int32_t kModeSeed = 0;
constexpr int32_t kModeBest = 1;

// A loud tone and sweep, driven past full scale by the gain below, so that
// a search allowed to lean on the clamp writes other bytes.
std::vector<int16_t> loud_signal(int32_t rate) {
  std::vector<int16_t> samples(static_cast<size_t>(rate / 2));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double value = 0.6 * std::sin(2 * M_PI * 440 * t) + 0.5 * std::sin(2 * M_PI * (100 + 3000 * t) * t);
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
  }
  return samples;
}

// Every byte of the struct that belongs to no field.
void fill_padding(voxkiln_encoder_options& options, uint8_t value) {
  auto* bytes = reinterpret_cast<uint8_t*>(&options);
  const size_t after_effort = offsetof(voxkiln_encoder_options, effort) + sizeof options.effort;
  std::memset(bytes + after_effort, value, offsetof(voxkiln_encoder_options, gain) - after_effort);
  const size_t after_dc = offsetof(voxkiln_encoder_options, dc_filter) + sizeof options.dc_filter;
  std::memset(bytes + after_dc, value, sizeof options - after_dc);
}

std::vector<uint8_t> encode(const voxkiln_encoder_options& options, const std::vector<int16_t>& samples) {
  voxkiln_encoder* encoder = nullptr;
  EXPECT_EQ(voxkiln_encoder_create(&options, &encoder), kOk);
  if (encoder == nullptr) return {};
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> room(4096);
  size_t at = 0;
  while (at < samples.size()) {
    size_t used = 0;
    size_t written = 0;
    EXPECT_EQ(voxkiln_encoder_write_s16(encoder, samples.data() + at, samples.size() - at, &used, room.data(),
                                        room.size(), &written),
              kOk);
    if (used == 0 && written == 0) break;  // no progress: the test fails above
    bytes.insert(bytes.end(), room.begin(), room.begin() + static_cast<ptrdiff_t>(written));
    at += used;
  }
  int status = kMoreOutput;
  while (status == kMoreOutput) {
    size_t written = 0;
    status = voxkiln_encoder_finish(encoder, room.data(), room.size(), &written);
    bytes.insert(bytes.end(), room.begin(), room.begin() + static_cast<ptrdiff_t>(written));
  }
  EXPECT_EQ(status, kOk);
  voxkiln_encoder_destroy(encoder);
  return bytes;
}

// The first interface's init fills that interface's struct and not a byte
// beyond it, with that interface's defaults (seed mode among them).
TEST(OldCaller, InitWritesTheOldLayoutOnly) {
  struct {
    voxkiln_encoder_options options;
    uint8_t after[64];
  } guarded;
  std::memset(&guarded, 0xAB, sizeof guarded);
  ASSERT_EQ(voxkiln_encoder_options_init(&guarded.options), kOk);
  EXPECT_EQ(guarded.options.size, sizeof(voxkiln_encoder_options));
  EXPECT_EQ(guarded.options.mode, kModeSeed);
  EXPECT_EQ(guarded.options.dst_rate, 15625);
  EXPECT_EQ(guarded.options.gain, 1.0);
  for (const uint8_t byte : guarded.after) ASSERT_EQ(byte, 0xAB);
}

// Whatever the old caller's padding holds (0, the 1 a misread use_clamp
// would take for "on", or 0xFF), best mode writes the same bytes.
TEST(OldCaller, PaddingNeverChangesTheBytes) {
  const std::vector<int16_t> samples = loud_signal(22050);
  std::vector<uint8_t> first;
  for (const uint8_t padding : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0xFF}}) {
    voxkiln_encoder_options options;
    std::memset(&options, padding, sizeof options);
    ASSERT_EQ(voxkiln_encoder_options_init(&options), kOk);
    options.src_rate = 22050;
    options.mode = kModeBest;
    options.effort = 3;
    options.gain = 1.6;
    fill_padding(options, padding);
    const std::vector<uint8_t> bytes = encode(options, samples);
    ASSERT_FALSE(bytes.empty());
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << "padding " << int{padding};
  }
}

}  // namespace
