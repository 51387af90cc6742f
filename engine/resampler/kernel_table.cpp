// The converter's kernel table: the one place where the sixteen kernels meet.
#include "resampler/bank_kernel.h"
#include "resampler/kernel_contract.h"

namespace voxkiln {

// Rows by bits 2-3 of the index, columns by family (bits 0-1).
const ResamplerPush kernel_table[kKernelCount] = {
    // linear                        Lagrange                    cubic spline              filter bank
    push_linear_int16,               push_lagrange_int16,        push_spline_int16,        push_bank_int16,  // 0..3
    push_linear_int16_limited_stage, push_lagrange_int16_stage,  push_spline_int16_stage,  push_bank_int16,  // 4..7
    push_linear_float,               push_lagrange_float,        push_spline_float,        push_bank_float,  // 8..11
    push_linear_float,               push_lagrange_float_stage,  push_spline_float_stage,  push_bank_float,  // 12..15
};

}  // namespace voxkiln
