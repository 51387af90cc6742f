// A cancel request that long reads and writes look at between pieces, so
// that an interrupt stops them promptly without leaving half a file.
#pragma once

#include <atomic>

#include "soundio/soundio_error.h"

namespace soundio {

struct Cancel {
  const std::atomic<bool>* flag = nullptr;  // no flag: never cancelled

  bool requested() const { return flag != nullptr && flag->load(std::memory_order_relaxed); }
  // Throws Cancelled once the request is set.
  void check() const {
    if (requested()) throw Cancelled();
  }
};

}  // namespace soundio
