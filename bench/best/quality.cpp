// Best mode's quality study: scores the encoders on a folder of sound files.
//
//   best_quality [--rates R,R,...] [--efforts E,E,...] [--plans W:C[:K],...] [--modes M,M,...]
//                [--unclipped-reference] [--model NAME] DIR
//
// Every file (any format libsndfile reads) is down-mixed to mono (mean of the
// channels) and taken at volume 100 % (a full-scale sample reaches the
// accumulator's full scale, 2048). The reference is the source converted to
// the destination rate with the high-quality converter (libsoxr, pass band
// to 0.95 of Nyquist), held to full scale (+-2048) as a sound file at that
// rate holds it (sox's output is held so even as floats). A clipped
// source's band-limited waveform overshoots full scale, by up to 3 dB on the
// loud set's speech, where no decoder's output can follow: unclipped, that
// overshoot is error no mode can avoid. --unclipped-reference keeps it, as
// this study did before; on ordinary recordings the two are the same. Each
// mode's bytes are decoded with the chip's model and scored against the
// reference (quality/scoring.h): the SNR over the whole band and in band, both above
// 20 Hz, after the best gain and delay, and the error's noise-to-mask ratio
// over the whole band (report/noise_to_mask.h) with the share of frames
// where it is heard in some band.
//
// Modes: seed (the compatible engine's whole pipeline on the 16-bit
// source), engine (the compatible encoder alone on the reference rounded to
// 16 bits), e0..e9 (the search at each effort on the reference), shape (the
// default effort with the shaped error at its default strength), tW:C (with
// --plans: a trellis of width W trying C codes per state, for studies of the
// effort ladder; tW:C:K keeps at most K paths per step index where every
// path tries all sixteen codes), best (the
// best-mode pipeline with its defaults, DC filter included), clamp (the same
// with use_clamp: leaning on the chip's clamp). eNc and tW:Cc are the
// searches leaning on the clamp, run only when --modes names them; --modes
// keeps only the modes named (e5 for effort 5). Printed per
// rate: a table of whole-band / in-band SNR per file and their means, and
// each mode's speed in multiples of real time on one core; then a table of
// the noise-to-mask ratio / disturbed frames.
//
// --model NAME (a decoder model's name: chip by default, adpcma for the
// YM2610's ADPCM-A) sets the decoder the searches and best mode encode for
// and the scores decode with; e0 is then the ideal greedy encoder of that
// chip (each code chosen alone against the ideally resampled source). The
// MSM6295 decodes as the chip model: its figures are the chip's at its rates.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "best/best_encoder.h"
#include "best/hq_best.h"
#include "bench_sources.h"
#include "best/hq_resampler.h"
#include "codec/adpcm.h"
#include "models/decoder_model.h"
#include "pipeline/engine_state.h"
#include "pipeline/pipeline.h"
#include "quality/scoring.h"
#include "trellis/search_encoder.h"

namespace {

using namespace voxkiln;
using quality::decode_chip;
using quality::score;
using quality::Score;

// The decoder model the study encodes for and decodes with (--model).
models::DecoderModel g_model = models::DecoderModel::kChip;

std::vector<int32_t> decode_model(const std::vector<uint8_t>& bytes) {
  if (g_model == models::DecoderModel::kChip) return decode_chip(bytes);
  models::ModelState state = models::start_state(g_model);
  std::vector<int32_t> out;
  models::decode_to_accumulators(g_model, bytes, state, out);
  return out;
}

// A full-scale sample's accumulator value (volume 100 %).
constexpr float kFullScale = 2048.0f;

using bench_sources::cpu_seconds;
using bench_sources::read_source;
using bench_sources::Source;

// ---------------------------------------------------------------------------
// Modes

struct Inputs {
  const Source& source;
  const std::vector<float>& reference;  // accumulator units at `rate`
  double rate;
};

using Mode = std::function<std::vector<uint8_t>(const Inputs&)>;

std::vector<uint8_t> search(const std::vector<float>& targets, int effort, double shape,
                            std::optional<trellis::SearchPlan> plan = std::nullopt, bool use_clamp = false) {
  trellis::SearchOptions options;
  options.effort = effort;
  options.shape_strength = shape;
  options.plan = plan;
  options.use_clamp = use_clamp;
  options.model = g_model;
  trellis::SearchEncoder encoder(options);
  std::vector<uint8_t> bytes;
  encoder.push(targets, bytes);
  encoder.finish(bytes);
  return bytes;
}

// The compatible encoder (16-bit prediction without the chip's clamp) on
// the reference rounded to 16 bits.
std::vector<uint8_t> engine_encoder(const Inputs& in) {
  std::vector<int16_t> samples(in.reference.size() / 2 * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::clamp(std::nearbyint(in.reference[i]), -32768.0f, 32767.0f));
  }
  AdpcmEncoderState state{};
  encoder_reset(state);
  std::vector<uint8_t> bytes(samples.size() / 2);
  encode_block(bytes.data(), samples.data(), static_cast<int32_t>(samples.size()), state);
  return bytes;
}

// The compatible program's pipeline, in the order its conversion calls it,
// on the source rounded to 16 bits, volume 256.
std::vector<uint8_t> seed(const Inputs& in) {
  std::vector<int16_t> samples(in.source.samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::clamp(std::nearbyint(in.source.samples[i] * 32768.0f), -32768.0f, 32767.0f));
  }
  auto engine = std::make_unique<EngineState>();
  engine_set_freq(*engine, static_cast<int32_t>(in.source.rate), static_cast<int32_t>(in.rate));
  engine_set_vol(*engine, 1.0f);
  engine_set_filter(*engine, 0, 0.0625f, 2, 0.48f);
  engine_init_m6258(*engine);
  const double out_samples = static_cast<double>(samples.size()) * in.rate / in.source.rate;
  std::vector<uint8_t> bytes(static_cast<size_t>(out_samples) + 8192);
  const int32_t n = engine_cvpcm(*engine, samples.data(), bytes.data(), static_cast<int32_t>(samples.size()));
  const int32_t f = engine_cvpcm_fin(*engine, bytes.data() + n);
  bytes.resize(static_cast<size_t>(n + f));
  return bytes;
}

std::vector<uint8_t> best_mode(const Inputs& in, bool use_clamp) {
  best::BestOptions options;
  options.src_rate = in.source.rate;
  options.dst_rate = in.rate;
  options.use_clamp = use_clamp;
  options.model = g_model;
  return best::encode_best(in.source.samples, options);
}

std::vector<int> parse_list(const char* text) {
  std::vector<int> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> rates = {15625, 10417, 7813, 5208, 3906};
  std::vector<int> efforts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<trellis::SearchPlan> plans;
  std::vector<std::string> only;  // --modes
  bool clip_reference = true;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rates" && i + 1 < argc) {
      rates = parse_list(argv[++i]);
    } else if (arg == "--efforts" && i + 1 < argc) {
      efforts = parse_list(argv[++i]);
    } else if (arg == "--modes" && i + 1 < argc) {
      std::stringstream ss(argv[++i]);
      for (std::string item; std::getline(ss, item, ',');) only.push_back(item);
    } else if (arg == "--model" && i + 1 < argc) {
      const std::optional<models::DecoderModel> model = models::parse_model(argv[++i]);
      if (!model) {
        std::fprintf(stderr, "best_quality: --model: no decoder model %s\n", argv[i]);
        return 2;
      }
      g_model = *model;
    } else if (arg == "--unclipped-reference") {
      clip_reference = false;
    } else if (arg == "--plans" && i + 1 < argc) {
      std::stringstream ss(argv[++i]);
      std::string item;
      while (std::getline(ss, item, ',')) {
        int width = 0, codes = 0, per_index = 0;
        if (std::sscanf(item.c_str(), "%d:%d:%d", &width, &codes, &per_index) < 2) {
          std::fprintf(stderr, "best_quality: --plans takes WIDTH:CODES[:PER_INDEX],...; not %s\n", item.c_str());
          return 2;
        }
        plans.push_back({trellis::SearchKind::kTrellis, 1, width, codes, per_index});
      }
    } else {
      dir = argv[i];
    }
  }
  if (!dir) {
    std::fprintf(stderr,
                 "usage: best_quality [--rates R,R,...] [--efforts E,E,...] [--plans W:C[:K],...] [--modes M,M,...] "
                 "[--unclipped-reference] [--model NAME] DIR\n");
    return 2;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Source> sources;
  for (const auto& path : paths) {
    Source s;
    if (read_source(path, s) && !s.samples.empty()) sources.push_back(std::move(s));
    else std::fprintf(stderr, "best_quality: %s: not a sound file libsndfile reads, skipped\n", path.string().c_str());
  }
  if (sources.empty()) {
    std::fprintf(stderr, "best_quality: %s: no sound files\n", dir);
    return 1;
  }

  std::vector<std::pair<std::string, Mode>> modes;
  modes.emplace_back("seed", seed);
  modes.emplace_back("engine", engine_encoder);
  for (int e : efforts) {
    std::string name = "e";
    name += std::to_string(e);
    modes.emplace_back(name, [e](const Inputs& in) { return search(in.reference, e, 0.0); });
    modes.emplace_back(name + "c", [e](const Inputs& in) { return search(in.reference, e, 0.0, std::nullopt, true); });
  }
  for (const trellis::SearchPlan& plan : plans) {
    std::string name = "t";
    name += std::to_string(plan.width);
    name += ':';
    name += std::to_string(plan.codes);
    if (plan.per_index > 0) name += ':' + std::to_string(plan.per_index);
    modes.emplace_back(name, [plan](const Inputs& in) { return search(in.reference, trellis::kDefaultEffort, 0.0, plan); });
    modes.emplace_back(name + "c", [plan](const Inputs& in) {
      return search(in.reference, trellis::kDefaultEffort, 0.0, plan, true);
    });
  }
  modes.emplace_back("shape", [](const Inputs& in) {
    return search(in.reference, trellis::kDefaultEffort, trellis::kDefaultShapeStrength);
  });
  modes.emplace_back("best", [](const Inputs& in) { return best_mode(in, false); });
  modes.emplace_back("clamp", [](const Inputs& in) { return best_mode(in, true); });
  // Without --modes every mode but the searches leaning on the clamp.
  std::erase_if(modes, [&](const auto& mode) {
    if (!only.empty()) return std::find(only.begin(), only.end(), mode.first) == only.end();
    return mode.first != "clamp" && mode.first.back() == 'c';
  });

  for (int rate : rates) {
    std::printf("\n## %d Hz: whole-band / in-band SNR (dB)\n\n| file |", rate);
    for (const auto& m : modes) std::printf(" %s |", m.first.c_str());
    std::printf("\n|---|");
    for (size_t m = 0; m < modes.size(); ++m) std::printf("---|");
    std::printf("\n");
    std::vector<Score> mean(modes.size());
    std::string nmr_rows;  // the noise-to-mask table's rows, printed after the SNRs
    std::vector<double> seconds(modes.size(), 0.0);
    double audio_seconds = 0;
    for (const Source& source : sources) {
      std::vector<float> scaled(source.samples.size());
      for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = source.samples[i] * kFullScale;
      std::vector<float> reference = best::resample_hq(scaled, source.rate, rate);
      if (clip_reference) {
        for (float& r : reference) r = std::clamp(r, -kFullScale, kFullScale);
      }
      audio_seconds += static_cast<double>(source.samples.size()) / source.rate;
      std::printf("| %s |", source.name.c_str());
      nmr_rows += "| " + source.name + " |";
      for (size_t m = 0; m < modes.size(); ++m) {
        const double start = cpu_seconds();
        const std::vector<uint8_t> bytes = modes[m].second(Inputs{source, reference, static_cast<double>(rate)});
        seconds[m] += cpu_seconds() - start;
        const Score s = score(reference, decode_model(bytes), rate);
        mean[m].whole_db += s.whole_db / static_cast<double>(sources.size());
        mean[m].in_band_db += s.in_band_db / static_cast<double>(sources.size());
        mean[m].nmr_db += s.nmr_db / static_cast<double>(sources.size());
        mean[m].disturbed_share += s.disturbed_share / static_cast<double>(sources.size());
        std::printf(" %.2f / %.2f |", s.whole_db, s.in_band_db);
        char cell[64];
        std::snprintf(cell, sizeof cell, " %.2f / %.0f %% |", s.nmr_db, 100 * s.disturbed_share);
        nmr_rows += cell;
      }
      std::printf("\n");
      nmr_rows += "\n";
      std::fflush(stdout);
    }
    std::printf("| **mean** |");
    for (const Score& s : mean) std::printf(" **%.2f / %.2f** |", s.whole_db, s.in_band_db);
    std::printf("\n| x real time |");
    for (double s : seconds) std::printf(" %.0f |", audio_seconds / std::max(s, 1e-9));
    std::printf("\n\n### %d Hz: noise-to-mask ratio (dB) / disturbed frames\n\n| file |", rate);
    for (const auto& m : modes) std::printf(" %s |", m.first.c_str());
    std::printf("\n|---|");
    for (size_t m = 0; m < modes.size(); ++m) std::printf("---|");
    std::printf("\n%s| **mean** |", nmr_rows.c_str());
    for (const Score& s : mean) std::printf(" **%.2f / %.0f %%** |", s.nmr_db, 100 * s.disturbed_share);
    std::printf("\n");
  }
  return 0;
}
