// The MDX players' model against a decoder written from the players'
// published C source (the PDX reader of the 1999 Unix MDX player, kept in
// mdxmini): the same samples, sample for sample, on loud and ordinary bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/decoder_model.h"

namespace {

using namespace voxkiln;

// As the players decode: a step level and the last value, each code's delta
// ((2 * (code & 7) + 1) * step) >> 3 computed once and negated for codes
// 8..15, the level moved by the change table and held to 0..48, the value
// held to -1024..1023 and returned times 32. The low half of a byte first.
struct PlayerDecoder {
  int level = 0;
  int last = 0;

  int decode(unsigned code) {
    static const int kScale[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,
                                   55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157,  173,
                                   190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,  598,
                                   658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
    static const int kChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    int delta = (static_cast<int>((code & 7) * 2 + 1) * kScale[level]) >> 3;
    if (code > 7) delta = -delta;
    level += kChange[code & 7];
    if (level < 0) level = 0;
    if (level > 48) level = 48;
    last += delta;
    if (last > 1023) last = 1023;
    if (last < -1024) last = -1024;
    return last * 32;
  }
};

struct BytesCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<BytesCase> cases() {
  std::mt19937 random(5);
  std::vector<BytesCase> out;
  std::vector<uint8_t> noise(20000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  out.push_back({"random bytes", noise});
  // Runs of the largest codes, both signs, hold the value at either limit.
  std::vector<uint8_t> loud;
  for (int run = 0; run < 40; ++run) loud.insert(loud.end(), 200, run % 2 ? 0xFF : 0x77);
  out.push_back({"runs at the limits", loud});
  // Small codes only: the step stays low, where the two delta rules part.
  std::vector<uint8_t> quiet(20000);
  for (uint8_t& b : quiet) b = static_cast<uint8_t>(random() & 0xBB);
  out.push_back({"small codes", quiet});
  return out;
}

TEST(MdxModel, PlaysAsThePlayersDecoder) {
  for (const BytesCase& c : cases()) {
    SCOPED_TRACE(c.name);
    PlayerDecoder player;
    std::vector<int16_t> expected;
    for (uint8_t byte : c.bytes) {
      expected.push_back(static_cast<int16_t>(player.decode(byte & 0x0F)));
      expected.push_back(static_cast<int16_t>(player.decode(byte >> 4)));
    }
    models::ModelState state = models::start_state(models::DecoderModel::kMdx);
    std::vector<int16_t> samples;
    models::decode_to_samples(models::DecoderModel::kMdx, c.bytes, state, samples);
    ASSERT_EQ(samples.size(), expected.size());
    for (size_t n = 0; n < samples.size(); ++n) ASSERT_EQ(samples[n], expected[n]) << "sample " << n;
  }
}

}  // namespace
