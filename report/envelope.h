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

// Whether any value in a column's stretch equals the decoder's lower limit
// (at_low) or its upper one (at_high): where it sat at its limits.
struct ColumnHits {
  bool at_low = false;
  bool at_high = false;
};

// Column c covers samples [c * length / columns, (c + 1) * length / columns)
// of a time axis `length` samples long; a column narrower than a sample takes
// the sample under its centre. Both ends of the stretches grow with c, so a
// signal given a block at a time, in order, meets every column's samples in
// turn: the meters below keep only the columns' figures.
class ColumnWalk {
 public:
  ColumnWalk(int64_t length, int columns);
  int columns() const { return columns_; }
  // Calls visit(column, from, to) for every column whose stretch meets the
  // next `count` samples of the signal, with the part of it among them.
  template <typename Visit>
  void walk(int64_t count, Visit&& visit);

 private:
  struct Stretch {
    int64_t begin;
    int64_t end;
  };
  Stretch stretch(int column) const;
  int64_t length_;
  int columns_;
  int64_t at_ = 0;  // samples walked
  int first_ = 0;   // the first column whose stretch ends beyond them
};

// The envelope of a signal given a block at a time; samples beyond the
// time axis's length are left out, columns beyond the signal's end stay
// empty.
class ColumnRangeMeter {
 public:
  ColumnRangeMeter(int64_t length, int columns);
  void add(std::span<const float> block);
  const std::vector<ColumnRange>& ranges() const { return ranges_; }

 private:
  ColumnWalk walk_;
  std::vector<ColumnRange> ranges_;
};

// The limit hits of a decoder's accumulators given a block at a time.
class ColumnHitMeter {
 public:
  ColumnHitMeter(int64_t length, int columns, int32_t low, int32_t high);
  void add(std::span<const int32_t> block);
  const std::vector<ColumnHits>& hits() const { return hits_; }

 private:
  ColumnWalk walk_;
  int32_t low_;
  int32_t high_;
  std::vector<ColumnHits> hits_;
};

// The same on a whole signal.
std::vector<ColumnRange> column_ranges(std::span<const float> signal, int64_t length, int columns);
std::vector<ColumnHits> column_limit_hits(std::span<const int32_t> values, int64_t length,
                                          int columns, int32_t low, int32_t high);

template <typename Visit>
void ColumnWalk::walk(int64_t count, Visit&& visit) {
  const int64_t from = at_;
  const int64_t to = std::min(length_, at_ + count);
  at_ += count;
  if (to <= from) return;
  for (int c = first_; c < columns_; ++c) {
    const Stretch s = stretch(c);
    if (s.begin >= to) break;
    const int64_t begin = s.begin > from ? s.begin : from;
    const int64_t end = s.end < to ? s.end : to;
    if (begin < end) visit(c, begin - from, end - from);
  }
  while (first_ < columns_ && stretch(first_).end <= to) ++first_;
}

}  // namespace voxkiln::report
