// A waveform decimated to a picture's width: per pixel column, the lowest
// and highest sample in its stretch of the signal, so a ten-minute file is
// drawn as one envelope instead of millions of line segments.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace voxkiln::report {

struct ColumnRange {
  float low = 0.0f;
  float high = 0.0f;
  bool empty = true;  // no sample of the signal falls in the column
};

// Column c covers samples [c * length / columns, (c + 1) * length / columns)
// of a time axis `length` samples long; a column narrower than a sample takes
// the sample under its centre. Samples beyond the signal's end are absent.
std::vector<ColumnRange> column_ranges(std::span<const float> signal, int64_t length, int columns);

// Per column, whether any of `values` in its stretch equals `low` (first) or
// `high` (second): where the decoder sat at its limits. The 16-bit form is
// for the accumulators a report keeps (ModelSignals).
struct ColumnHits {
  bool at_low = false;
  bool at_high = false;
};
std::vector<ColumnHits> column_limit_hits(std::span<const int32_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high);
std::vector<ColumnHits> column_limit_hits(std::span<const int16_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high);

}  // namespace voxkiln::report
