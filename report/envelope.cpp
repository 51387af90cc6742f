/*
 * Reduces signals to one figure per picture column as their blocks arrive. Each meter hands its
 * block to ColumnWalk::walk, which calls back with a column and the block-relative indices that
 * belong to it. The walk remembers its position, so blocks must come in signal order, and a meter
 * serves one signal only.
 */
#include "envelope.h"

#include <algorithm>

namespace voxkiln::report {

// Negative sizes become 0, so the meters' vectors get a valid size; with no columns walk() never
// reaches the division in stretch().
ColumnWalk::ColumnWalk(int64_t length, int columns) : length_(std::max<int64_t>(length, 0)), columns_(std::max(columns, 0)) {}

// The sample range of a column: at least the one sample under its centre.
ColumnWalk::Stretch ColumnWalk::stretch(int column) const {
  // Each end is the next column's begin, leaving no gaps: 10 samples over 4 columns split at 0, 2,
  // 5, 7 and 10.
  int64_t begin = length_ * column / columns_;
  int64_t end = length_ * (column + 1) / columns_;
  if (end <= begin) {
    // With 3 samples over 8 columns, column 4 has its centre at 1.69 and takes sample 1, as its
    // neighbour column 3 does.
    begin = std::min(length_ - 1, (2 * length_ * column + length_) / (2 * static_cast<int64_t>(columns_)));
    end = begin + 1;
  }
  return {begin, end};
}

ColumnRangeMeter::ColumnRangeMeter(int64_t length, int columns)
    : walk_(length, columns), ranges_(static_cast<size_t>(walk_.columns())) {}

void ColumnRangeMeter::add(std::span<const float> block) {
  walk_.walk(static_cast<int64_t>(block.size()), [&](int column, int64_t from, int64_t to) {
    ColumnRange& range = ranges_[static_cast<size_t>(column)];
    for (int64_t n = from; n < to; ++n) {
      const float value = block[static_cast<size_t>(n)];
      // The first sample sets both ends; starting from 0 would stretch an all-positive column down
      // to zero.
      if (range.empty) {
        range.low = range.high = value;
        range.empty = false;
      } else {
        range.low = std::min(range.low, value);
        range.high = std::max(range.high, value);
      }
    }
  });
}

ColumnHitMeter::ColumnHitMeter(int64_t length, int columns, int32_t low, int32_t high)
    : walk_(length, columns), low_(low), high_(high), hits_(static_cast<size_t>(walk_.columns())) {}

void ColumnHitMeter::add(std::span<const int32_t> block) {
  walk_.walk(static_cast<int64_t>(block.size()), [&](int column, int64_t from, int64_t to) {
    ColumnHits& hits = hits_[static_cast<size_t>(column)];
    for (int64_t n = from; n < to; ++n) {
      // Accumulated with |= because a column's stretch may span several blocks.
      hits.at_low |= block[static_cast<size_t>(n)] == low_;
      hits.at_high |= block[static_cast<size_t>(n)] == high_;
    }
  });
}

std::vector<ColumnRange> column_ranges(std::span<const float> signal, int64_t length, int columns) {
  ColumnRangeMeter meter(length, columns);
  meter.add(signal);
  return meter.ranges();
}

std::vector<ColumnHits> column_limit_hits(std::span<const int32_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high) {
  ColumnHitMeter meter(length, columns, low, high);
  meter.add(values);
  return meter.hits();
}

}  // namespace voxkiln::report
