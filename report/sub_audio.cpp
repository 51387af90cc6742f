#include "sub_audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voxkiln::report {
namespace {

constexpr double kSettleSeconds = 0.5;

bool filters_at(double rate) { return rate > 2.0 * kSubAudioHz; }

// The bilinear transform of a second-order Butterworth high-pass.
SubAudioHighPass design(double corner_hz, double rate) {
  const double k = std::tan(std::numbers::pi * corner_hz / rate);
  const double q = std::numbers::sqrt2 / 2.0;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm};
}

// One step in transposed direct form II; the arithmetic is double, the
// stored samples float.
inline float step(const SubAudioHighPass& f, double in, double& z1, double& z2) {
  const double out = f.b0 * in + z1;
  z1 = f.b1 * in - f.a1 * out + z2;
  z2 = f.b2 * in - f.a2 * out;
  return static_cast<float>(out);
}

// The states where a constant input of x0 leaves them: the output is then 0
// (a high-pass passes no DC), and z2 = b2 x0, z1 = (b1 + b2) x0.
inline void settle_on(const SubAudioHighPass& f, double x0, double& z1, double& z2) {
  z2 = f.b2 * x0;
  z1 = f.b1 * x0 + z2;
}

// The backward pass over x[0 .. count), started as if x had held its last
// value ever after, writing the results of x[0 .. emit) only.
void backward_block(const SubAudioHighPass& f, const float* x, size_t count, size_t emit, float* out) {
  if (count == 0) return;
  double z1 = 0.0;
  double z2 = 0.0;
  settle_on(f, x[count - 1], z1, z2);
  for (size_t i = count; i-- > 0;) {
    const float y = step(f, x[i], z1, z2);
    if (i < emit) out[i] = y;
  }
}

}  // namespace

size_t sub_audio_settle(double rate) {
  return static_cast<size_t>(std::ceil(kSettleSeconds * std::max(rate, 1.0)));
}

// The stream filter over the signal a block at a time, its results written
// back behind the samples it has read.
void remove_sub_audio(std::span<float> signal, double rate) {
  if (!filters_at(rate)) return;
  SubAudioFilter filter(rate);
  std::vector<float> ready;
  size_t written = 0;
  const auto write_back = [&] {
    std::copy(ready.begin(), ready.end(), signal.begin() + static_cast<std::ptrdiff_t>(written));
    written += ready.size();
    ready.clear();
  };
  for (size_t at = 0; at < signal.size(); at += kSubAudioBlock) {
    filter.push(signal.subspan(at, std::min(kSubAudioBlock, signal.size() - at)), ready);
    write_back();
  }
  filter.finish(ready);
  write_back();
}

std::vector<float> without_sub_audio(std::span<const float> signal, double rate) {
  std::vector<float> result(signal.begin(), signal.end());
  remove_sub_audio(result, rate);
  return result;
}

SubAudioFilter::SubAudioFilter(double rate) : active_(filters_at(rate)), settle_(sub_audio_settle(rate)) {
  if (active_) filter_ = design(kSubAudioHz, rate);
}

// The forward pass runs over the input as it comes; each full block (with
// its look-ahead) then has its backward pass run alongside the forward pass
// over the next block's samples, one step of each at a time: two
// independent recurrences, which the processor overlaps, at the same
// arithmetic as one after the other. The backward pass writes its results
// over the samples it has read.
void SubAudioFilter::push(std::span<const float> in, std::vector<float>& out) {
  if (!active_) {
    out.insert(out.end(), in.begin(), in.end());
    return;
  }
  if (in.empty()) return;
  if (!started_) {
    settle_on(filter_, in[0], z1_, z2_);
    started_ = true;
  }
  const size_t full = kSubAudioBlock + settle_;
  double z1 = z1_;
  double z2 = z2_;
  for (size_t at = 0; at < in.size();) {
    const size_t held = pending_.size();
    const size_t take = std::min(full - held, in.size() - at);
    pending_.resize(held + take);
    float* forward = pending_.data() + held;
    const float* x = in.data() + at;
    const size_t both = std::min(take, behind_left_);
    if (both > 0) {
      float* back = behind_.data();
      size_t i_back = behind_left_;
      double b1 = back_z1_;
      double b2 = back_z2_;
      for (size_t i = 0; i < both; ++i) {
        forward[i] = step(filter_, x[i], z1, z2);
        --i_back;
        const float y = step(filter_, back[i_back], b1, b2);
        if (i_back < kSubAudioBlock) back[i_back] = y;
      }
      behind_left_ = i_back;
      back_z1_ = b1;
      back_z2_ = b2;
      if (behind_left_ == 0) emit_behind(out);
    }
    for (size_t i = both; i < take; ++i) forward[i] = step(filter_, x[i], z1, z2);
    at += take;
    if (pending_.size() == full) {
      finish_behind(out);
      // The block's backward pass starts from the end of its look-ahead,
      // which the next block keeps as its start.
      std::swap(behind_, pending_);
      pending_.assign(behind_.begin() + static_cast<std::ptrdiff_t>(kSubAudioBlock), behind_.end());
      settle_on(filter_, behind_[full - 1], back_z1_, back_z2_);
      behind_left_ = full;
    }
  }
  z1_ = z1;
  z2_ = z2;
}

// The rest of the running backward pass alone, its block then given out.
void SubAudioFilter::finish_behind(std::vector<float>& out) {
  if (behind_left_ == 0) return;
  float* back = behind_.data();
  for (size_t i = behind_left_; i-- > 0;) {
    const float y = step(filter_, back[i], back_z1_, back_z2_);
    if (i < kSubAudioBlock) back[i] = y;
  }
  behind_left_ = 0;
  emit_behind(out);
}

void SubAudioFilter::emit_behind(std::vector<float>& out) {
  out.insert(out.end(), behind_.begin(), behind_.begin() + static_cast<std::ptrdiff_t>(kSubAudioBlock));
}

void SubAudioFilter::finish(std::vector<float>& out) {
  finish_behind(out);
  behind_.clear();
  behind_.shrink_to_fit();
  // What is left is shorter than a block and its look-ahead: every block of
  // it runs from the signal's end, as remove_sub_audio's last blocks do.
  for (size_t begin = 0; begin < pending_.size(); begin += kSubAudioBlock) {
    const size_t emit = std::min(kSubAudioBlock, pending_.size() - begin);
    const size_t at = out.size();
    out.resize(at + emit);
    backward_block(filter_, pending_.data() + begin, pending_.size() - begin, emit, out.data() + at);
  }
  pending_.clear();
  pending_.shrink_to_fit();
}

}  // namespace voxkiln::report
