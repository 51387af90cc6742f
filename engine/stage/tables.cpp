// The constant tables of the stage filters: the weights of the weighted ring
// sums, the 65-tap FIR and the seven-tap low-pass of type 26.
#include <cstddef>

#include "support/numeric.h"
#include "stage/stage.h"

namespace voxkiln {
namespace {

// Weights are single precision: each fraction is formed in double and stored
// once as a float (to_single).

// Taps 0..32 of the 65-tap FIR; taps 33..64 mirror them (tap i = tap 64 - i).
constexpr std::array<float, (kStageFir65TapCount + 1) / 2> kFir65FirstHalf = {
    0.0f,         0.00052266f,  -0.00120398f, 0.00198982f,  -0.00279434f, 0.00350487f,  -0.00399142f,
    0.00412044f,  -0.00377177f, 0.00285714f,  -0.00133817f, -0.00075829f, 0.00332971f,  -0.00619420f,
    0.00909493f,  -0.01171316f, 0.01368959f,  -0.01465263f, 0.01425151f,  -0.01219125f, 0.00826618f,
    -0.00238858f, -0.00539088f, 0.01487334f,  -0.02571444f, 0.03743997f,  -0.04947373f, 0.06117584f,
    -0.07188821f, 0.08098360f,  -0.08791378f, 0.09225255f,  0.90605336f};

constexpr std::array<float, kStageFir65TapCount> mirror_fir65() {
  std::array<float, kStageFir65TapCount> taps{};
  for (std::size_t i = 0; i < kFir65FirstHalf.size(); ++i) {
    taps[i] = kFir65FirstHalf[i];
    taps[kStageFir65TapCount - 1 - i] = kFir65FirstHalf[i];
  }
  return taps;
}

}  // namespace

const std::array<float, 3> stage_weights3 = {0.25f, 0.5f, 0.25f};
const std::array<float, 4> stage_weights4 = {0.25f, 0.2f, 0.3f, 0.25f};
const std::array<float, 5> stage_weights5 = {to_single(1.0 / 9.0), to_single(2.0 / 9.0), to_single(3.0 / 9.0),
                                             to_single(2.0 / 9.0), to_single(1.0 / 9.0)};
const std::array<float, 6> stage_weights6 = {0.1f, to_single(1.0 / 6.0), 0.25f, 0.25f, to_single(1.0 / 6.0), 0.1f};
const std::array<float, 7> stage_weights7 = {to_single(1.0 / 16.0), to_single(2.0 / 16.0), to_single(3.0 / 16.0),
                                             to_single(4.0 / 16.0), to_single(3.0 / 16.0), to_single(2.0 / 16.0),
                                             to_single(1.0 / 16.0)};
const std::array<float, 5> stage_residual_weights = {1.68f, 1.13f, -0.35f, -0.75f, -2.3f};

const std::array<float, kStageFir65TapCount> stage_fir65_taps = mirror_fir65();

const std::array<double, kStageSevenTapCount> stage_seven_taps = {
    -0.0118672, 0.03635345, 0.26335283, 0.42432183, 0.26335283, 0.03635345, -0.0118672};

}  // namespace voxkiln
