// The study of files made for several decoders at once: per sound file and
// decoder, the SNR of a file made for that decoder alone and of one made for
// each listed combination, both at the combination's level (its narrowest
// model's full scale), each decoded under that decoder; and the search's time
// for the combination against the one for its first model alone.
//
//   best_multi_model [--rate HZ] [--effort E] [--fit sum|worst] DIR COMBO...
//
// A COMBO is a comma-separated list of model names (chip,mdx) or "all". The
// scores are those of best_quality (quality/scoring.h), on the accumulator
// values (a model's output stage, such as a DC blocker, left out).
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_sources.h"
#include "best/hq_resampler.h"
#include "models/decoder_model.h"
#include "quality/scoring.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;

using bench_sources::cpu_seconds;
using bench_sources::read_source;
using bench_sources::Source;

std::vector<models::DecoderModel> parse_combo(const std::string& text) {
  if (text == "all") return {models::kAllModels.begin(), models::kAllModels.end()};
  std::vector<models::DecoderModel> list;
  std::stringstream ss(text);
  std::string name;
  while (std::getline(ss, name, ',')) {
    const auto model = models::parse_model(name);
    if (!model) {
      std::fprintf(stderr, "best_multi_model: no model %s\n", name.c_str());
      std::exit(2);
    }
    list.push_back(*model);
  }
  return list;
}

std::vector<uint8_t> encode(const std::vector<float>& targets, trellis::SearchOptions options, double& seconds) {
  const double start = cpu_seconds();
  trellis::SearchEncoder encoder(options);
  std::vector<uint8_t> bytes;
  encoder.push(targets, bytes);
  encoder.finish(bytes);
  seconds += cpu_seconds() - start;
  return bytes;
}

double snr(const std::vector<float>& reference, const std::vector<uint8_t>& bytes, models::DecoderModel model,
           double rate) {
  models::ModelState state;
  std::vector<int32_t> decoded;
  models::decode_to_accumulators(model, bytes, state, decoded);
  return quality::score(reference, decoded, rate).whole_db;
}

}  // namespace

int main(int argc, char** argv) {
  int rate = 15625;
  int effort = trellis::kDefaultEffort;
  trellis::Fit fit = trellis::Fit::kSum;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rate" && i + 1 < argc) {
      rate = std::atoi(argv[++i]);
    } else if (arg == "--effort" && i + 1 < argc) {
      effort = std::atoi(argv[++i]);
    } else if (arg == "--fit" && i + 1 < argc) {
      fit = std::string(argv[++i]) == "worst" ? trellis::Fit::kWorst : trellis::Fit::kSum;
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.size() < 2) {
    std::fprintf(stderr, "usage: best_multi_model [--rate HZ] [--effort E] [--fit sum|worst] DIR COMBO...\n");
    return 2;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(rest[0])) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Source> sources;
  for (const auto& path : paths) {
    Source s;
    if (read_source(path, s) && !s.samples.empty()) sources.push_back(std::move(s));
  }
  for (size_t c = 1; c < rest.size(); ++c) {
    const std::vector<models::DecoderModel> combo = parse_combo(rest[c]);
    const models::DecoderModel level = trellis::narrowest_model(combo.front(), combo);
    std::printf("\n## %s (%s), %d Hz, effort %d: SNR alone / together (dB)\n\n| file |", rest[c].c_str(),
                fit == trellis::Fit::kWorst ? "worst" : "sum", rate, effort);
    for (const auto m : combo) std::printf(" %s |", std::string(models::model_name(m)).c_str());
    std::printf("\n|---|");
    for (size_t m = 0; m < combo.size(); ++m) std::printf("---|");
    std::printf("\n");
    std::vector<double> alone_mean(combo.size()), together_mean(combo.size());
    double one_seconds = 0;
    double all_seconds = 0;
    for (const Source& source : sources) {
      std::vector<float> scaled(source.samples.size());
      const auto full = static_cast<float>(models::full_scale(level));
      for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = source.samples[i] * full;
      std::vector<float> reference = best::resample_hq(scaled, source.rate, rate);
      for (float& r : reference) r = std::clamp(r, -full, full);
      trellis::SearchOptions options;
      options.effort = effort;
      options.model = combo.front();
      options.models = combo;
      options.fit = fit;
      const std::vector<uint8_t> together = encode(reference, options, all_seconds);
      std::printf("| %s |", source.name.c_str());
      for (size_t m = 0; m < combo.size(); ++m) {
        trellis::SearchOptions single;
        single.effort = effort;
        single.model = combo[m];
        double seconds = 0;
        const std::vector<uint8_t> alone = encode(reference, single, seconds);
        if (m == 0) one_seconds += seconds;
        const double a = snr(reference, alone, combo[m], rate);
        const double t = snr(reference, together, combo[m], rate);
        alone_mean[m] += a / static_cast<double>(sources.size());
        together_mean[m] += t / static_cast<double>(sources.size());
        std::printf(" %.2f / %.2f |", a, t);
      }
      std::printf("\n");
    }
    std::printf("| **mean** |");
    for (size_t m = 0; m < combo.size(); ++m) std::printf(" **%.2f / %.2f** |", alone_mean[m], together_mean[m]);
    std::printf("\n\nsearch time: %.2f s together, %.2f s for %s alone (%.2fx)\n", all_seconds, one_seconds,
                std::string(models::model_name(combo.front())).c_str(), all_seconds / one_seconds);
  }
  return 0;
}
