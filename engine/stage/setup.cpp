// Set-up of a stage filter: decodes the type once into the routine and the
// parameters that the routine reads.
#include <cmath>

#include "stage/stage.h"
#include "math/portable_math.h"
#include "stage/stage_numeric.h"

namespace voxkiln {
namespace {

using namespace stage_numeric;

// Types 7..21 come in three runs of five, lengths 3..7.
constexpr int32_t kFirstRingType = 7;
constexpr int32_t kRingTypesPerSlot = 5;
constexpr int32_t kFirstRingSlot = 7;
constexpr int32_t kShortestRing = 3;
constexpr int32_t kFirstWeightedType = 17;
constexpr int32_t kLastRingType = 21;
constexpr int32_t kResidualType = 22;
constexpr int32_t kResidualSlot = 10;
constexpr int32_t kCascadeType = 29;
constexpr int32_t kShaperType = 30;
constexpr int32_t kFirstOrderSlot = 19;
constexpr int32_t kFirstFirstOrderType = 31;
constexpr int32_t kResidualLength2 = 5;

// The weights of the weighted ring sum, by length 3..7.
const float* weights_of_length(int32_t length) {
  switch (length) {
    case 3: return stage_weights3.data();
    case 4: return stage_weights4.data();
    case 5: return stage_weights5.data();
    case 6: return stage_weights6.data();
    default: return stage_weights7.data();
  }
}

// The shaper's scale and amplitude, single precision.
constexpr float kShaperScale = 25361.658f;
constexpr float kShaperAmplitude = 17939.703f;

// The three parameter sets of slot 19: b = gain * k, c = exp(-k), e.
struct FirstOrderSet {
  double gain;  // b / k
  double k;
  double e;
};

constexpr FirstOrderSet kFirstOrderSets[] = {
    {4096.0, 0.0013652429012182207, 0.16},   // type 31: k = 89 pi / 204800
    {1.0, 0.031415926535897934, 0.95},       // type 32: k = pi / 100
    {4096.0, 0.0014726215563702154, 0.145},  // type 33: k = 3 pi / 6400
};

int32_t bound_type(int32_t type) {
  if (type > kStageMaxType) return kStageMaxType;
  if (type < 0) return 0;
  return type;
}

void set_parameters(StageFilter& f, int32_t type, int32_t slot) {
  if (type >= kFirstRingType && type <= kLastRingType) {
    f.length = kShortestRing + (type - kFirstRingType) % kRingTypesPerSlot;
    if (type >= kFirstWeightedType) f.weights = weights_of_length(f.length);
  } else if (type == kResidualType) {
    f.length = kShortestRing;
    f.weights = stage_weights3.data();
    f.length2 = kResidualLength2;
    f.weights2 = stage_residual_weights.data();
  } else if (type == kCascadeType) {
    // The state of the four sections run; their coefficients are left alone.
    for (int k = 0; k < kStageCascadeSectionsRun; ++k) {
      store_int(f.cells[kStageCascadeW + k], 0);
      store_int(f.cells[kStageCascadeW1 + k], 0);
      store_int(f.cells[kStageCascadeW2 + k], 0);
    }
  } else if (type == kShaperType) {
    store_float(f.cells2[kStageShaperScale], kShaperScale);
    store_float(f.cells2[kStageShaperAmplitude], kShaperAmplitude);
  } else if (slot == kFirstOrderSlot) {
    const FirstOrderSet& set = kFirstOrderSets[type - kFirstFirstOrderType];
    store_double(f.cells, kStageSectionB, set.gain * set.k);
    store_double(f.cells, kStageSectionC, portable_exp(-set.k));
    store_double(f.cells, kStageSectionE, set.e);
  }
}

}  // namespace

int32_t stage_slot_of_type(int32_t type) {
  type = bound_type(type);
  if (type < kFirstRingType) return type;
  if (type <= kLastRingType) return kFirstRingSlot + (type - kFirstRingType) / kRingTypesPerSlot;
  if (type <= kShaperType) return kResidualSlot + (type - kResidualType);
  return kFirstOrderSlot;
}

void stage_filter_setup(StageFilter& filter, int32_t initial, int32_t type, int32_t use_float) {
  type = bound_type(type);
  const int32_t slot = stage_slot_of_type(type);
  for (int i = 0; i < kStageRingCells; ++i) {
    store_int(filter.cells[i], initial);
    store_int(filter.cells2[i], initial);
  }
  filter.length = 0;
  filter.ring_index = 0;
  filter.length2 = 0;
  filter.ring_index2 = 0;
  filter.type = type;
  filter.process = use_float != 0 ? StageProcess{nullptr, stage_float_routines[slot]}
                                  : StageProcess{stage_int_routines[slot], nullptr};
  set_parameters(filter, type, slot);
}

}  // namespace voxkiln
