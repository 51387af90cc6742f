// Fuzz target: any sequence of engine calls with any arguments.
//
// Each input is a script (call_script.h): an operation byte, then its
// arguments. The calls run on a fresh engine record per input, the state the
// library has when it is loaded, so every finding replays on its own. Buffers
// are heap blocks of exactly the size the caller contract asks for, so that
// AddressSanitizer reports the first byte the engine reads or writes outside
// them; a result outside the contract stops the run as a finding too.
//
// Operations (operation byte modulo 7):
//   0 set_freq(rate, rate)
//   1 set_vol(real)
//   2 set_filter(sections, real, sections, real)
//   3 initM6258()
//   4 cvpcm over count samples made by a sample pattern (see make_samples)
//   5 cvpcmFin()
//   6 adpcm2pcm over count bytes made by a byte pattern
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "call_script.h"
#include "pipeline/engine_state.h"
#include "pipeline/pipeline.h"

namespace voxkiln::fuzz {
namespace {

// Samples pushed (weighted by the outputs they make) per input: keeps one
// execution short whatever the script asks for.
constexpr double kWorkBudget = 1 << 16;

// The room cvpcmFin is given: the most it may write by the caller contract.
constexpr int64_t kFlushRoom = 65;
// Beyond count x ratio / 2 bytes, the room every cvpcm call is given.
constexpr int64_t kEncodeSlack = 66;

// The decoder's output range (the accumulator -2048..2047 scaled by 64 / 9).
constexpr int16_t kDecodedMin = -14563;
constexpr int16_t kDecodedMax = 14556;

[[noreturn]] void finding(const char* what, long long value, long long limit) {
  std::fprintf(stderr, "engine contract broken: %s (%lld, limit %lld)\n", what, value, limit);
  std::abort();
}

// Output samples per input sample for the rates the engine holds; 0 when
// its converter is inert (a rate of 0 or below, or a ratio beyond 64).
double rate_ratio(const EngineState& engine) {
  const int64_t src = engine.src_rate;
  const int64_t dst = engine.dst_rate;
  if (!settings::ratio_allowed(src, dst)) return 0.0;
  return static_cast<double>(dst) / static_cast<double>(src);
}

// The bytes one cvpcm call over count samples may write: count x ratio / 2
// plus the slack the contract allows.
int64_t encode_room(int32_t count, double ratio) {
  if (count <= 0) return kEncodeSlack;
  return static_cast<int64_t>(count * ratio / 2.0) + kEncodeSlack;
}

// Fills bytes by pattern: 0 the script's own bytes, 1 all 0x77 (the largest
// positive codes, driving the accumulator to its clamp), 2 all 0xFF, 3 noise.
void make_bytes(CallScript& script, std::vector<uint8_t>& bytes) {
  const uint8_t pattern = script.byte() % 4;
  uint32_t seed = script.u32();
  for (uint8_t& b : bytes) {
    switch (pattern) {
      case 0: b = script.byte(); break;
      case 1: b = 0x77; break;
      case 2: b = 0xFF; break;
      default:
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
  }
}

void run_cvpcm(EngineState& engine, CallScript& script, double& work) {
  const int32_t count = script.count();
  const double ratio = rate_ratio(engine);
  std::vector<int16_t> samples(count > 0 ? static_cast<size_t>(count) : 0);
  make_samples(script, samples);
  work += static_cast<double>(samples.size()) * (1.0 + ratio);
  if (work > kWorkBudget) return;
  const int64_t room = encode_room(count, ratio);
  std::vector<uint8_t> out(static_cast<size_t>(room));
  const int32_t written = engine_cvpcm(engine, samples.data(), out.data(), count);
  if (written < 0 || written > room) finding("cvpcm bytes written", written, room);
  if (count <= 0 && written != 0) finding("cvpcm with no samples wrote", written, 0);
}

void run_cvpcm_fin(EngineState& engine) {
  std::vector<uint8_t> out(kFlushRoom);
  const int32_t written = engine_cvpcm_fin(engine, out.data());
  if (written < 0 || written > kFlushRoom) finding("cvpcmFin bytes written", written, kFlushRoom);
  // Everything pending has been encoded: a second flush has nothing to do.
  const int32_t again = engine_cvpcm_fin(engine, out.data());
  if (again != 0) finding("second cvpcmFin wrote", again, 0);
}

void run_adpcm2pcm(EngineState& engine, CallScript& script, double& work) {
  const int32_t count = script.count();
  std::vector<uint8_t> bytes(count > 0 ? static_cast<size_t>(count) : 0);
  make_bytes(script, bytes);
  work += 2.0 * static_cast<double>(bytes.size());
  if (work > kWorkBudget) return;
  std::vector<int16_t> samples(2 * bytes.size());
  const int32_t result = engine_adpcm2pcm(engine, bytes.data(), samples.data(), count);
  const int64_t expected = count > 0 ? int64_t{count} * 4 : 0;
  if (result != expected) finding("adpcm2pcm result", result, expected);
  for (int16_t s : samples) {
    if (s < kDecodedMin || s > kDecodedMax) finding("decoded sample", s, kDecodedMax);
  }
}

}  // namespace

void run_script(std::span<const uint8_t> input) {
  static EngineState engine;
  engine = EngineState{};
  CallScript script(input);
  double work = 0.0;
  while (!script.done() && work <= kWorkBudget) {
    switch (script.byte() % 7) {
      case 0: {
        const int32_t src = script.rate();
        engine_set_freq(engine, src, script.rate());
        break;
      }
      case 1: engine_set_vol(engine, script.real()); break;
      case 2: {
        const int32_t hp_sections = script.sections();
        const float hp_cut = script.real();
        const int32_t lp_sections = script.sections();
        engine_set_filter(engine, hp_sections, hp_cut, lp_sections, script.real());
        break;
      }
      case 3: engine_init_m6258(engine); break;
      case 4: run_cvpcm(engine, script, work); break;
      case 5: run_cvpcm_fin(engine); break;
      default: run_adpcm2pcm(engine, script, work); break;
    }
  }
}

}  // namespace voxkiln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  voxkiln::fuzz::run_script({data, size});
  return 0;
}
