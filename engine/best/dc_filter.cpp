// Four cascaded moving averages and a matching delay.
#include "best/dc_filter.h"

#include <algorithm>
#include <cmath>

#include "best/best_options.h"

namespace voxkiln::best {

DcFilter::DcFilter(double rate_hz) {
  box_ = static_cast<size_t>(std::max(2.0, std::round(rate_hz * kDcBoxSeconds)));
  // Four boxes of box_ samples delay by 4 (box_ - 1) / 2 samples: a whole
  // number for odd lengths.
  if (box_ % 2 == 0) ++box_;
  delay_ = 2 * (box_ - 1);
  scale_ = 1.0 / static_cast<double>(box_);
  for (auto& h : history_) h.assign(box_, 0.0);
  delayed_.assign(delay_, 0.0);
  first_.reserve(box_);
  plateau_.assign(box_, 0);
  near_.assign(box_, 0);
  shares_.assign(box_ - 2, 1.0);
}

void DcFilter::prime(double x) {
  for (int stage = 0; stage < 4; ++stage) {
    history_[stage].assign(box_, x);
    sum_[stage] = x * static_cast<double>(box_);
  }
  delayed_.assign(delay_, x);
  // Before the start nothing held the rail.
  side_ = 0;
  pair_ = false;
  std::fill(plateau_.begin(), plateau_.end(), 0);
  std::fill(near_.begin(), near_.end(), 0);
  plateau_count_ = 0;
  near_count_ = 0;
  std::fill(shares_.begin(), shares_.end(), 1.0);
}

double DcFilter::mean_share(double x) {
  const int side = x >= 1.0 - kRailMargin ? 1 : (x <= kRailMargin - 1.0 ? -1 : 0);
  const bool pair = side != 0 && side == side_;
  // Whether the input before `x` is part of a plateau is known now.
  const unsigned char plateau = pair_ || pair ? 1 : 0;
  side_ = side;
  pair_ = pair;
  // Whether a plateau lies within half a box of the input (box_ + 1) / 2
  // back: any among the last box_ inputs before `x`...
  unsigned char& oldest_plateau = plateau_[at_];
  plateau_count_ = plateau_count_ - oldest_plateau + plateau;
  oldest_plateau = plateau;
  const unsigned char near = plateau_count_ > 0 ? 1 : 0;
  // ...and the share for the input box_ back: 1 less the part of the box
  // around it that lies near a plateau.
  unsigned char& oldest_near = near_[at_];
  near_count_ = near_count_ - oldest_near + near;
  oldest_near = near;
  const double share = 1.0 - static_cast<double>(near_count_) * scale_;
  // Delayed to the sample filter_one hands out, delay_ back (box_ - 2 more).
  if (shares_.empty()) return share;
  double& slot = shares_[share_at_];
  const double delayed = slot;
  slot = share;
  share_at_ = share_at_ + 1 == shares_.size() ? 0 : share_at_ + 1;
  return delayed;
}

double DcFilter::filter_one(double x) {
  // Each box: the running sum of its last box_ inputs, divided out.
  double v = x;
  for (int stage = 0; stage < 4; ++stage) {
    double& oldest = history_[stage][at_];
    sum_[stage] += v - oldest;
    oldest = v;
    v = sum_[stage] * scale_;
  }
  const double share = mean_share(x);
  at_ = at_ + 1 == box_ ? 0 : at_ + 1;
  double& slot = delayed_[delay_at_];
  const double centre = slot;
  slot = x;
  delay_at_ = delay_at_ + 1 == delay_ ? 0 : delay_at_ + 1;
  return centre - v * share;
}

void DcFilter::feed(double x, std::vector<double>& out) {
  const double y = filter_one(x);
  // The first delay_ outputs belong before the start of the input.
  if (taken_++ >= delay_) out.push_back(y);
}

void DcFilter::start(std::vector<double>& out) {
  double sum = 0;
  for (double x : first_) sum += x;
  prime(first_.empty() ? 0.0 : sum / static_cast<double>(first_.size()));
  started_ = true;
  for (double x : first_) feed(x, out);
  first_.clear();
}

void DcFilter::run(std::span<const double> in, std::vector<double>& out) {
  for (double x : in) {
    if (started_) {
      feed(x, out);
      continue;
    }
    first_.push_back(x);
    if (first_.size() == box_) start(out);
  }
}

void DcFilter::flush(std::vector<double>& out) {
  if (!started_) start(out);
  // The mean of the last box_ samples, held, pushes out the last delay_
  // samples; those that would lie before the start of a short input are
  // dropped.
  const double hold = sum_[0] * scale_;
  const size_t taken = taken_;
  for (size_t k = 0; k < delay_; ++k) {
    const double y = filter_one(hold);
    if (taken + k >= delay_) out.push_back(y);
  }
  taken_ = taken + delay_;
}

}  // namespace voxkiln::best
