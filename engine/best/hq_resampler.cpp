// libsoxr behind the high-quality converter's interface.
#include "best/hq_resampler.h"

#include <soxr.h>

#include <cmath>
#include <string>

namespace voxkiln::best {

namespace {

// libsoxr is always fed blocks of this many samples (the last one shorter),
// so that the calls it sees depend on the input alone and not on how the
// caller divides it.
constexpr size_t kBlockSamples = 4096;

void check_rates(double in_rate, double out_rate, double passband_end) {
  if (!std::isfinite(in_rate) || !std::isfinite(out_rate) || in_rate <= 0 || out_rate <= 0) {
    throw ResamplerError("sample rates must be finite and positive");
  }
  if (!(passband_end >= kMinPassbandEnd && passband_end <= kMaxPassbandEnd)) {
    throw ResamplerError("pass band must end between " + std::to_string(kMinPassbandEnd) +
                         " and " + std::to_string(kMaxPassbandEnd) + " of the Nyquist frequency");
  }
}

}  // namespace

struct HqResampler::Impl {
  soxr_t soxr = nullptr;
  double in_rate = 0;
  double out_rate = 0;
  std::vector<float> block;       // input waiting for a whole block
  std::vector<float> scratch;     // libsoxr's output area for one call
  uint64_t samples_in = 0;        // input samples taken so far
  uint64_t samples_out = 0;       // output samples handed out so far
  bool flushed = false;

  ~Impl() {
    if (soxr) soxr_delete(soxr);
  }

  // Hands libsoxr `count` samples at `in` (nullptr: the end of the input)
  // and appends its output to `out`, repeating while it has more to give.
  void process(const float* in, size_t count, std::vector<float>& out) {
    size_t offset = 0;
    for (;;) {
      size_t used = 0;
      size_t made = 0;
      const float* piece = in ? in + offset : nullptr;
      soxr_error_t error = soxr_process(soxr, piece, count - offset, &used, scratch.data(),
                                        scratch.size(), &made);
      if (error) throw ResamplerError(std::string("libsoxr: ") + error);
      out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(made));
      samples_out += made;
      offset += used;
      // More input to give, or a full output area that may have more behind it.
      if (in ? offset < count || made == scratch.size() : made != 0) continue;
      return;
    }
  }
};

HqResampler::HqResampler(double in_rate, double out_rate, double passband_end)
    : impl_(std::make_unique<Impl>()) {
  check_rates(in_rate, out_rate, passband_end);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
  quality.passband_end = passband_end;
  quality.stopband_begin = 1.0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  impl_->soxr = soxr_create(in_rate, out_rate, 1, &error, &io, &quality, &runtime);
  if (error || !impl_->soxr) {
    throw ResamplerError(std::string("libsoxr: ") + (error ? error : "cannot create a resampler"));
  }
  impl_->in_rate = in_rate;
  impl_->out_rate = out_rate;
  impl_->block.reserve(kBlockSamples);
  const double ratio = out_rate / in_rate;
  impl_->scratch.resize(static_cast<size_t>(std::ceil(kBlockSamples * ratio)) + kBlockSamples);
}

HqResampler::~HqResampler() = default;
HqResampler::HqResampler(HqResampler&&) noexcept = default;
HqResampler& HqResampler::operator=(HqResampler&&) noexcept = default;

void HqResampler::push(std::span<const float> in, std::vector<float>& out) {
  Impl& s = *impl_;
  if (s.flushed) throw ResamplerError("input pushed after the end of the stream");
  s.samples_in += in.size();
  while (!in.empty()) {
    const size_t take = std::min(in.size(), kBlockSamples - s.block.size());
    s.block.insert(s.block.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(take));
    in = in.subspan(take);
    if (s.block.size() == kBlockSamples) {
      s.process(s.block.data(), s.block.size(), out);
      s.block.clear();
    }
  }
}

void HqResampler::flush(std::vector<float>& out) {
  Impl& s = *impl_;
  if (s.flushed) return;
  s.flushed = true;
  const uint64_t before = s.samples_out;
  if (!s.block.empty()) s.process(s.block.data(), s.block.size(), out);
  s.block.clear();
  s.process(nullptr, 0, out);
  // The whole stream holds exactly round(samples_in * ratio) samples: libsoxr
  // may end a sample or two either side of that.
  const auto wanted = static_cast<uint64_t>(
      std::llround(static_cast<double>(s.samples_in) * s.out_rate / s.in_rate));
  if (s.samples_out > wanted) {
    const uint64_t extra = std::min<uint64_t>(s.samples_out - wanted, s.samples_out - before);
    out.resize(out.size() - static_cast<size_t>(extra));
    s.samples_out -= extra;
  }
  if (s.samples_out < wanted) {
    out.resize(out.size() + static_cast<size_t>(wanted - s.samples_out), 0.0f);
    s.samples_out = wanted;
  }
}

std::vector<float> resample_hq(std::span<const float> in, double in_rate, double out_rate,
                               double passband_end) {
  HqResampler resampler(in_rate, out_rate, passband_end);
  std::vector<float> out;
  out.reserve(static_cast<size_t>(static_cast<double>(in.size()) * out_rate / in_rate) + 16);
  resampler.push(in, out);
  resampler.flush(out);
  return out;
}

}  // namespace voxkiln::best
