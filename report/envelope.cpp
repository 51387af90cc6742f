#include "envelope.h"

#include <algorithm>

namespace voxkiln::report {
namespace {

// The sample range of a column: at least the one sample under its centre.
std::pair<int64_t, int64_t> column_span(int64_t length, int columns, int column) {
  int64_t begin = length * column / columns;
  int64_t end = length * (column + 1) / columns;
  if (end <= begin) {
    begin = std::min(length - 1, (2 * length * column + length) / (2 * static_cast<int64_t>(columns)));
    end = begin + 1;
  }
  return {begin, end};
}

}  // namespace

std::vector<ColumnRange> column_ranges(std::span<const float> signal, int64_t length, int columns) {
  std::vector<ColumnRange> ranges(static_cast<size_t>(std::max(columns, 0)));
  if (length <= 0) return ranges;
  const int64_t available = static_cast<int64_t>(signal.size());
  for (int c = 0; c < columns; ++c) {
    const auto [begin, end] = column_span(length, columns, c);
    ColumnRange& range = ranges[static_cast<size_t>(c)];
    for (int64_t n = begin; n < std::min(end, available); ++n) {
      const float value = signal[static_cast<size_t>(n)];
      if (range.empty) {
        range.low = range.high = value;
        range.empty = false;
      } else {
        range.low = std::min(range.low, value);
        range.high = std::max(range.high, value);
      }
    }
  }
  return ranges;
}

namespace {

template <typename Value>
std::vector<ColumnHits> limit_hits(std::span<const Value> values, int64_t length, int columns, int32_t low,
                                   int32_t high) {
  std::vector<ColumnHits> hits(static_cast<size_t>(std::max(columns, 0)));
  if (length <= 0) return hits;
  const int64_t available = static_cast<int64_t>(values.size());
  for (int c = 0; c < columns; ++c) {
    const auto [begin, end] = column_span(length, columns, c);
    for (int64_t n = begin; n < std::min(end, available); ++n) {
      hits[static_cast<size_t>(c)].at_low |= values[static_cast<size_t>(n)] == low;
      hits[static_cast<size_t>(c)].at_high |= values[static_cast<size_t>(n)] == high;
    }
  }
  return hits;
}

}  // namespace

std::vector<ColumnHits> column_limit_hits(std::span<const int32_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high) {
  return limit_hits(values, length, columns, low, high);
}

std::vector<ColumnHits> column_limit_hits(std::span<const int16_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high) {
  return limit_hits(values, length, columns, low, high);
}

}  // namespace voxkiln::report
