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
}

void DcFilter::prime(double x) {
  for (int stage = 0; stage < 4; ++stage) {
    history_[stage].assign(box_, x);
    sum_[stage] = x * static_cast<double>(box_);
  }
  delayed_.assign(delay_, x);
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
  at_ = at_ + 1 == box_ ? 0 : at_ + 1;
  double& slot = delayed_[delay_at_];
  const double centre = slot;
  slot = x;
  delay_at_ = delay_at_ + 1 == delay_ ? 0 : delay_at_ + 1;
  return centre - v;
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
