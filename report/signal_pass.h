// A signal given as a pass over it rather than as an array: each call hands
// the whole signal, from its start, to the sink a block at a time. The
// report's measures read a long decoded signal this way, as often as they
// need it, instead of holding it whole.
#pragma once

#include <functional>
#include <span>

namespace voxkiln::report {

using SignalSink = std::function<void(std::span<const float>)>;
using SignalPass = std::function<void(const SignalSink&)>;

// An array as a pass: the whole of it as one block.
inline SignalPass pass_over(std::span<const float> signal) {
  return [signal](const SignalSink& sink) { sink(signal); };
}

}  // namespace voxkiln::report
