// The trellis searches' memory of their paths: per sample, each kept path's
// last node (its parent's slot, its code and the accumulator it reached),
// over the 2 * kCommitBlock samples between the checkpoints at which codes
// are decided, and the committing of a decided path's codes from it.
#pragma once

#include <cstdint>
#include <vector>

#include "trellis/code_sink.h"

namespace voxkiln::trellis {

inline constexpr int kCommitBlock = 64;

// One extension of a path, as the search remembers it until its commit.
struct Node {
  uint16_t parent;  // the path's slot one sample earlier
  uint8_t code;
  int16_t accumulator;
};

class PathRing {
 public:
  // Room for `slots` paths a sample.
  void resize(int slots) {
    slots_ = static_cast<size_t>(slots);
    nodes_.resize(kRows * slots_);
  }

  Node* row(uint64_t time) { return &nodes_[(time % kRows) * slots_]; }

  // Samples whose codes the sink has.
  uint64_t committed() const { return committed_; }

  // Hands the sink the codes of samples committed()..last on the path
  // through `slot` at sample `last`.
  void commit(uint64_t last, int slot, CodeSink& sink) {
    const size_t count = static_cast<size_t>(last + 1 - committed_);
    trace_.resize(count);
    for (size_t i = count; i-- > 0;) {
      const Node& node = row(committed_ + i)[slot];
      trace_[i] = node;
      slot = node.parent;
    }
    for (const Node& node : trace_) sink.put(node.code, node.accumulator);
    committed_ = last + 1;
  }

 private:
  static constexpr size_t kRows = 2 * kCommitBlock;
  size_t slots_ = 0;
  std::vector<Node> nodes_;
  std::vector<Node> trace_;
  uint64_t committed_ = 0;
};

}  // namespace voxkiln::trellis
