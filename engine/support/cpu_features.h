// What the processor offers beyond the build's baseline, asked once per
// process: the answers cannot change while it runs.
#pragma once

namespace voxkiln {

// Whether AVX2 instructions can run here (the processor has them and the
// operating system saves the wide registers). False on builds without x86
// SIMD code.
bool cpu_has_avx2();

}  // namespace voxkiln
