// Fuzz target: any sequence of libvoxkiln-codec calls with any arguments.
//
// Each input is a script (call_script.h): an operation byte, then its
// arguments. Two encoder and two decoder slots live for one input; the
// objects are made, used and destroyed in whatever order the script says,
// with null pointers, counts beyond memory and options out of range among the
// arguments. Every buffer is a heap block of exactly the size the call is
// told, so that AddressSanitizer reports the first byte read or written
// outside it; a result outside the header's contract stops the run as a
// finding too.
//
// Operations (operation byte modulo 10), each followed by a slot byte:
//   0 voxkiln_encoder_create (options from the script, or a null pointer)
//   1 voxkiln_encoder_destroy
//   2 voxkiln_encoder_write_s16 over count samples made by a sample pattern
//   3 voxkiln_encoder_write_float likewise, not-a-number and infinities included
//   4 voxkiln_encoder_finish
//   5 voxkiln_decoder_create (a model, or any 32-bit value)
//   6 voxkiln_decoder_decode over count bytes made by a byte pattern
//   7 voxkiln_decoder_reset
//   8 voxkiln_decoder_destroy
//   9 voxkiln_status_name of any value, and voxkiln_codec_version
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "call_script.h"
#include "voxkiln_codec.h"

namespace voxkiln::fuzz {
namespace {

// Work per input in seed-mode samples (about 25 ns each without sanitizers):
// keeps one execution short whatever the script asks for.
constexpr double kWorkBudget = 1 << 20;
// A best-mode encoder's making (libsoxr designs its filter), in those units.
constexpr double kBestCreateWork = 1 << 14;

// The decoder's output range under every model: all of 16 bits (each
// model's full scale spans it).
constexpr int16_t kDecodedMin = -32768;
constexpr int16_t kDecodedMax = 32767;

[[noreturn]] void finding(const char* what, long long value, long long limit) {
  std::fprintf(stderr, "codec contract broken: %s (%lld, limit %lld)\n", what, value, limit);
  std::abort();
}

bool is_status(int status) { return status >= VOXKILN_ERROR_BROKEN && status <= VOXKILN_MORE_OUTPUT; }

void check_status(int status, const char* call) {
  if (!is_status(status)) finding(call, status, 0);
  const char* name = voxkiln_status_name(status);
  if (name == nullptr || std::strcmp(name, "unknown status") == 0) finding("status without a name", status, 0);
}

// What an encoder was made with, for the work estimate.
struct EncoderSlot {
  voxkiln_encoder* encoder = nullptr;
  double cost_per_sample = 1.0;
};

struct Objects {
  EncoderSlot encoders[2];
  voxkiln_decoder* decoders[2] = {nullptr, nullptr};

  ~Objects() {
    for (EncoderSlot& slot : encoders) voxkiln_encoder_destroy(slot.encoder);
    for (voxkiln_decoder* decoder : decoders) voxkiln_decoder_destroy(decoder);
  }
};

// A count for a call: a small count the buffers are made for, or (for a
// negative script count) one whose byte size no memory holds, which every
// call must refuse before touching its buffers.
struct Count {
  size_t value;
  bool beyond_memory;
};

Count count_of(CallScript& script, size_t element_size) {
  const int32_t count = script.count();
  if (count >= 0) return {static_cast<size_t>(count), false};
  const size_t huge[] = {SIZE_MAX, SIZE_MAX / element_size, PTRDIFF_MAX / element_size + 1};
  return {huge[static_cast<uint32_t>(-(count + 1)) % 3], true};
}

// Float samples: the 16-bit patterns scaled to +-1.0, or the script's own
// floats (not-a-number, infinities, huge values among them).
void make_floats(CallScript& script, std::vector<float>& samples) {
  if (script.byte() % 2) {
    for (float& sample : samples) sample = script.real();
    return;
  }
  std::vector<int16_t> ints(samples.size());
  make_samples(script, ints);
  const float scale = script.real();
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(ints[i]) / 32768.0f * scale;
}

void make_bytes(CallScript& script, std::vector<uint8_t>& bytes) {
  const uint8_t pattern = script.byte() % 3;
  uint32_t seed = script.u32();
  for (uint8_t& b : bytes) {
    if (pattern == 0) {
      b = script.byte();
    } else if (pattern == 1) {
      b = 0x77;  // the largest positive codes: the accumulator to its clamp
    } else {
      seed = seed * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(seed >> 24);
    }
  }
}

int32_t small_int(CallScript& script) {
  const uint8_t selector = script.byte();
  if (selector < 12) return static_cast<int32_t>(selector);
  if (selector < 16) return -static_cast<int32_t>(selector - 11);
  return script.i32();
}

void run_encoder_create(Objects& objects, EncoderSlot& slot, CallScript& script, double& work) {
  voxkiln_encoder_destroy(slot.encoder);
  slot = {};
  voxkiln_encoder_options options;
  check_status(voxkiln_encoder_options_init(&options), "options_init");
  const uint8_t flags = script.byte();
  if (flags & 1) options.size = static_cast<size_t>(script.i32());
  options.mode = small_int(script);
  options.src_rate = script.rate();
  options.dst_rate = script.rate();
  if (flags & 2) options.model = small_int(script);
  if (flags & 4) options.effort = small_int(script);
  if (flags & 8) options.gain = script.real();
  if (flags & 16) options.headroom_db = script.real();
  if (flags & 32) options.bandwidth = script.real();
  if (flags & 64) options.shape_strength = script.real();
  if (flags & 128) options.dc_filter = small_int(script);
  const bool null_options = script.byte() == 1;
  voxkiln_encoder* made = reinterpret_cast<voxkiln_encoder*>(&objects);  // must be overwritten
  const int status = voxkiln_encoder_create(null_options ? nullptr : &options, &made);
  check_status(status, "encoder_create");
  if ((status == VOXKILN_OK) != (made != nullptr)) finding("encoder_create's object and status disagree", status, 0);
  if (status == VOXKILN_OK && null_options) finding("encoder_create took no options", status, 0);
  slot.encoder = made;
  if (made) {
    const double ratio = static_cast<double>(options.dst_rate) / options.src_rate;
    // Best mode's search costs about 3 x 2^effort seed-mode samples per
    // output sample (measured: 0.08 us at effort 0, 34 us at effort 9).
    const bool best = options.mode == VOXKILN_MODE_BEST;
    slot.cost_per_sample = 1.0 + ratio * (best ? 3.0 * std::ldexp(1.0, options.effort) : 1.0);
    if (best) work += kBestCreateWork;
  }
}

template <typename Sample>
void run_write(EncoderSlot& slot, CallScript& script, double& work) {
  const uint8_t nulls = script.byte();
  const Count count = count_of(script, sizeof(Sample));
  const Count capacity = count_of(script, 1);
  // A count beyond memory comes with a block of one element: the call must
  // refuse the count, not stop at a null pointer.
  std::vector<Sample> samples(count.beyond_memory ? 1 : count.value);
  if constexpr (std::is_same_v<Sample, int16_t>) {
    make_samples(script, samples);
  } else {
    make_floats(script, samples);
  }
  if (slot.encoder && !count.beyond_memory) {
    work += static_cast<double>(count.value) * slot.cost_per_sample;
    if (work > kWorkBudget) return;
  }
  std::vector<uint8_t> out(capacity.beyond_memory ? 1 : capacity.value);
  const Sample* in = (nulls & 1) || samples.empty() ? nullptr : samples.data();
  uint8_t* to = (nulls & 2) || out.empty() ? nullptr : out.data();
  size_t used = 99, written = 99;
  int status;
  if constexpr (std::is_same_v<Sample, int16_t>) {
    status = voxkiln_encoder_write_s16(slot.encoder, in, count.value, (nulls & 4) ? nullptr : &used, to,
                                       capacity.value, (nulls & 8) ? nullptr : &written);
  } else {
    status = voxkiln_encoder_write_float(slot.encoder, in, count.value, (nulls & 4) ? nullptr : &used, to,
                                         capacity.value, (nulls & 8) ? nullptr : &written);
  }
  check_status(status, "encoder_write");
  if (count.beyond_memory || capacity.beyond_memory) {
    if (status != VOXKILN_ERROR_NULL_POINTER && status != VOXKILN_ERROR_COUNT_OVERFLOW) {
      finding("a count beyond memory was taken", status, 0);
    }
  }
  if (status == VOXKILN_MORE_OUTPUT) finding("write answered as finish does", status, 0);
  if (!(nulls & 4) && used > count.value) finding("samples used", static_cast<long long>(used), 0);
  if (!(nulls & 8) && written > capacity.value) finding("bytes written", static_cast<long long>(written), 0);
  if (status == VOXKILN_OK && used < count.value && written < capacity.value) {
    finding("write stopped with room and samples left", static_cast<long long>(used), 0);
  }
}

void run_finish(EncoderSlot& slot, CallScript& script) {
  const uint8_t nulls = script.byte();
  const Count capacity = count_of(script, 1);
  std::vector<uint8_t> out(capacity.beyond_memory ? 1 : capacity.value);
  size_t written = 99;
  const int status = voxkiln_encoder_finish(slot.encoder, (nulls & 1) || out.empty() ? nullptr : out.data(),
                                            capacity.value, (nulls & 2) ? nullptr : &written);
  check_status(status, "encoder_finish");
  if (capacity.beyond_memory && status >= 0) finding("finish took a capacity beyond memory", status, 0);
  if (!(nulls & 2) && written > capacity.value) finding("finish bytes written", static_cast<long long>(written), 0);
  if (status == VOXKILN_MORE_OUTPUT && written < capacity.value) {
    finding("finish held bytes back with room left", static_cast<long long>(written), 0);
  }
}

void run_decoder_create(voxkiln_decoder*& decoder, CallScript& script) {
  voxkiln_decoder_destroy(decoder);
  decoder = nullptr;
  const int32_t model = small_int(script);
  const bool null_out = script.byte() == 1;
  const int status = voxkiln_decoder_create(model, null_out ? nullptr : &decoder);
  check_status(status, "decoder_create");
  if ((status == VOXKILN_OK) != (decoder != nullptr)) finding("decoder_create's object and status disagree", status, 0);
}

void run_decode(voxkiln_decoder* decoder, CallScript& script, double& work) {
  const uint8_t nulls = script.byte();
  const Count count = count_of(script, 1);
  const Count capacity = count_of(script, sizeof(int16_t));
  std::vector<uint8_t> bytes(count.beyond_memory ? 1 : count.value);
  make_bytes(script, bytes);
  if (!count.beyond_memory) work += 2.0 * static_cast<double>(count.value);
  if (work > kWorkBudget) return;
  std::vector<int16_t> samples(capacity.beyond_memory ? 1 : capacity.value);
  size_t written = 99;
  const int status = voxkiln_decoder_decode(decoder, (nulls & 1) || bytes.empty() ? nullptr : bytes.data(),
                                            count.value, (nulls & 2) || samples.empty() ? nullptr : samples.data(),
                                            capacity.value, (nulls & 4) ? nullptr : &written);
  check_status(status, "decoder_decode");
  if ((count.beyond_memory || capacity.beyond_memory) && status == VOXKILN_OK) {
    finding("decode took a count beyond memory", status, 0);
  }
  if (status == VOXKILN_OK) {
    if (written != 2 * count.value) finding("decoded samples", static_cast<long long>(written), 0);
    for (size_t i = 0; i < written; ++i) {
      if (samples[i] < kDecodedMin || samples[i] > kDecodedMax) finding("decoded sample", samples[i], kDecodedMax);
    }
  } else if (!(nulls & 4) && written != 0) {
    finding("a refused decode reported samples", static_cast<long long>(written), 0);
  }
}

}  // namespace

void run_script(std::span<const uint8_t> input) {
  Objects objects;
  CallScript script(input);
  double work = 0.0;
  while (!script.done() && work <= kWorkBudget) {
    const uint8_t operation = script.byte() % 10;
    const uint8_t slot = script.byte();
    EncoderSlot& encoder = objects.encoders[slot % 2];
    voxkiln_decoder*& decoder = objects.decoders[slot % 2];
    // A slot byte of 2 or more (mod 4) passes a null object instead.
    const bool null_object = slot % 4 >= 2;
    EncoderSlot none;
    switch (operation) {
      case 0: run_encoder_create(objects, encoder, script, work); break;
      case 1:
        voxkiln_encoder_destroy(encoder.encoder);
        encoder = {};
        break;
      case 2: run_write<int16_t>(null_object ? none : encoder, script, work); break;
      case 3: run_write<float>(null_object ? none : encoder, script, work); break;
      case 4: run_finish(null_object ? none : encoder, script); break;
      case 5: run_decoder_create(decoder, script); break;
      case 6: run_decode(null_object ? nullptr : decoder, script, work); break;
      case 7: {
        const int status = voxkiln_decoder_reset(null_object ? nullptr : decoder);
        check_status(status, "decoder_reset");
        break;
      }
      case 8:
        voxkiln_decoder_destroy(decoder);
        decoder = nullptr;
        break;
      default: {
        const char* name = voxkiln_status_name(script.i32());
        if (name == nullptr || std::strlen(name) == 0) finding("status_name gave no text", 0, 0);
        if (std::strcmp(voxkiln_codec_version(), VOXKILN_CODEC_VERSION) != 0) finding("version", 0, 0);
      }
    }
  }
}

}  // namespace voxkiln::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  voxkiln::fuzz::run_script({data, size});
  return 0;
}
