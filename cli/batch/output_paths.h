// Which inputs a run converts, and where each input's output goes: -o for a single input, -d into a folder,
// else beside the input with its extension replaced. Also finds the outputs
// a run must not write: one that another input of the run also produces, or
// one that is another input of the run.
#pragma once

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

// One target per input, in order. output (-o) is used as it is for the one
// input; folder (-d) holds the outputs NAME + extension; with neither, each
// output is beside its input. extension is given with its dot (".pcm").
std::vector<OutputTarget> plan_outputs(const std::vector<std::string>& inputs, const std::string& output,
                                       const std::string& folder, std::string_view extension);

}  // namespace voxkiln::cli
