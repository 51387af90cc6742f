// Which inputs a run converts, and where each input's output goes: -o for a single input, -d into a folder,
// else beside the input with its extension replaced. Also finds the outputs
// a run must not write: one that another input of the run also produces, or
// one that is another input of the run; a second output an input brings
// (encode --report's picture) is planned with the rest.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace voxkiln::cli {

// The inputs with each file once, in the order first named: a file named
// twice (by the same or another spelling, or a link to it) is converted once.
std::vector<std::string> distinct_inputs(const std::vector<std::string>& inputs);

struct OutputTarget {
  std::string output;
  // Why this input may not be converted (said of the input); empty when it
  // may.
  std::string conflict;
};

// The second output that comes with an output (its picture), from its name.
using CompanionOutput = std::function<std::string(const std::string& output)>;

// One target per input, in order. output (-o) is used as it is for the one
// input; folder (-d) holds the outputs NAME + extension; with neither, each
// output is beside its input. extension is given with its dot (".pcm").
// With companion, each output's companion is planned too: an input whose
// output or companion meets another's, or is another input, is refused.
std::vector<OutputTarget> plan_outputs(const std::vector<std::string>& inputs, const std::string& output,
                                       const std::string& folder, std::string_view extension,
                                       const CompanionOutput& companion = nullptr);

}  // namespace voxkiln::cli
