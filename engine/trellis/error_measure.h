// The error a search minimises for each sample.
//
// Plain: the squared difference between target and accumulator. Shaped: the
// difference through a fourth-order Butterworth low-pass at 0.48 of half the
// rate, squared, plus lambda times the plain squared error. Weighing the
// error in the band below the cut-off more pushes the coding noise above it,
// where the chip's output filter and the listener care less; the plain share
// lambda keeps the noise above the cut-off bounded.
//
// The low-pass is two biquad sections in transposed direct form II; each
// path of a search carries their four state values (ShapeState).
#pragma once

#include <array>

namespace voxkiln::trellis {

struct ShapeState {
  float s[4] = {0, 0, 0, 0};  // section 1: s[0], s[1]; section 2: s[2], s[3]
};

struct Biquad {
  float b0, b1, b2, a1, a2;
};

class ErrorShape {
 public:
  // strength in (0, kMaxShapeStrength]: lambda = 10^-strength.
  explicit ErrorShape(double strength);

  // The cost of `error` for a path in `state`, which is left unchanged.
  float cost(const ShapeState& state, float error) const {
    const float y1 = sections_[0].b0 * error + state.s[0];
    const float y2 = sections_[1].b0 * y1 + state.s[2];
    return y2 * y2 + lambda_ * (error * error);
  }

  // `state` after `error` has passed through the low-pass.
  void advance(ShapeState& state, float error) const {
    const Biquad& p = sections_[0];
    const Biquad& q = sections_[1];
    const float y1 = p.b0 * error + state.s[0];
    state.s[0] = p.b1 * error - p.a1 * y1 + state.s[1];
    state.s[1] = p.b2 * error - p.a2 * y1;
    const float y2 = q.b0 * y1 + state.s[2];
    state.s[2] = q.b1 * y1 - q.a1 * y2 + state.s[3];
    state.s[3] = q.b2 * y1 - q.a2 * y2;
  }

  float lambda() const { return lambda_; }
  const Biquad& section(int i) const { return sections_[i]; }

 private:
  std::array<Biquad, 2> sections_;
  float lambda_;
};

// The plain measure, with the same interface so that the searches take
// either as a template parameter; it has no state to carry.
struct PlainError {
  float cost(const ShapeState&, float error) const { return error * error; }
  void advance(ShapeState&, float) const {}
};

}  // namespace voxkiln::trellis
