// The searches behind SearchEncoder. Each takes targets (the accumulator
// value wanted after each code) in pieces and hands its decided codes to a
// CodeSink in order; none depends on how the targets are divided.
#pragma once

#include <memory>
#include <span>

#include "models/decoder_model.h"
#include "trellis/code_sink.h"
#include "trellis/search_options.h"

namespace voxkiln::trellis {

class Searcher {
 public:
  virtual ~Searcher() = default;
  // `targets` are finite.
  virtual void push(std::span<const float> targets, CodeSink& sink) = 0;
  // Decides every code still open. Nothing is pushed after it.
  virtual void finish(CodeSink& sink) = 0;
};

// The search that `options` (already validated) ask for.
std::unique_ptr<Searcher> make_searcher(const SearchOptions& options);

std::unique_ptr<Searcher> make_greedy_search(const SearchOptions& options);
std::unique_ptr<Searcher> make_look_ahead_search(const SearchOptions& options, const SearchPlan& plan);
std::unique_ptr<Searcher> make_trellis_search(const SearchOptions& options, const SearchPlan& plan);
// For several decoders at once (several_models(options)), at any plan.
std::unique_ptr<Searcher> make_multi_model_search(const SearchOptions& options, const SearchPlan& plan);

}  // namespace voxkiln::trellis
