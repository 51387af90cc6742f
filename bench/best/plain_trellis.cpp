// An independent check on best mode's search: the plain trellis of
// quality/plain_trellis.h on a sound file.
//
//   plain_trellis [--model M] [--paths N] [--per-index K] [--clamp] [--reference REF] [--score ADPCM] [-o OUT]
//                 TARGET
//
// TARGET is a sound file already at the chip rate; its first channel, a
// full-scale sample onto the model's full scale (the chip's 2048 unless
// --model names another), is what the search follows.
// For the loud set's clipped speech, as sox's best resampling makes it (a
// sox output file, held to full scale even as floats):
//
//   sox speech_clipped.wav -r 15625 -e float -b 32 target.wav rate -v
//
// The search keeps N paths (64 by default), at most K per next step index
// with --per-index, and leans on the model's clamp with --clamp. -o writes
// its codes (two a byte, the earlier in the low half).
//
// --score scores an existing ADPCM stream (say, `voxkiln encode`'s) instead
// of searching. The stream, decoded with the model, is scored against REF
// (by default TARGET, at the same rate) with best_quality's scorer
// (quality/scoring.h), and the whole-band / in-band SNR printed.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "models/decoder_model.h"
#include "quality/plain_trellis.h"
#include "quality/scoring.h"

namespace {

using namespace voxkiln;

struct Sound {
  double rate = 0;
  std::vector<float> samples;  // accumulator units
};

bool read_sound(const char* path, double full_scale, Sound& sound) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) return false;
  std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  sound.rate = info.samplerate;
  sound.samples.resize(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) {
    sound.samples[i] = frames[static_cast<size_t>(i) * info.channels] * static_cast<float>(full_scale);
  }
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: plain_trellis [--model M] [--paths N] [--per-index K] [--clamp] [--reference REF] [--score ADPCM] [-o OUT] "
               "TARGET\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  quality::PlainTrellisOptions options;
  const char* reference_path = nullptr;
  const char* score_path = nullptr;
  const char* out_path = nullptr;
  const char* target_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--model" && i + 1 < argc) {
      const std::optional<models::DecoderModel> model = models::parse_model(argv[++i]);
      if (!model) return usage();
      options.model = *model;
    } else if (arg == "--paths" && i + 1 < argc) {
      options.width = std::atoi(argv[++i]);
      if (options.width < 1 || options.width > 65535) return usage();
    } else if (arg == "--per-index" && i + 1 < argc) {
      options.per_index = std::atoi(argv[++i]);
      if (options.per_index < 1) return usage();
    } else if (arg == "--clamp") {
      options.clamp = true;
    } else if (arg == "--reference" && i + 1 < argc) {
      reference_path = argv[++i];
    } else if (arg == "--score" && i + 1 < argc) {
      score_path = argv[++i];
    } else if (arg == "-o" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (!target_path && arg[0] != '-') {
      target_path = argv[i];
    } else {
      return usage();
    }
  }
  if (!target_path) return usage();
  const double full_scale = models::full_scale(options.model);
  Sound target, reference;
  if (!read_sound(target_path, full_scale, target) || target.samples.empty()) {
    std::fprintf(stderr, "plain_trellis: %s: not a sound file libsndfile reads\n", target_path);
    return 1;
  }
  if (reference_path && (!read_sound(reference_path, full_scale, reference) || reference.rate != target.rate)) {
    std::fprintf(stderr, "plain_trellis: %s: not a sound file at %g Hz\n", reference_path, target.rate);
    return 1;
  }
  if (!reference_path) reference = target;

  std::vector<uint8_t> bytes;
  if (score_path) {
    std::ifstream in(score_path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "plain_trellis: %s: cannot read\n", score_path);
      return 1;
    }
  } else {
    bytes = quality::plain_trellis(target.samples, options);
  }
  if (out_path) {
    // Written beside it and renamed into place: a failed run leaves no part.
    const std::string partial = std::string(out_path) + ".partial";
    std::ofstream out(partial, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code error;
    if (!out || (std::filesystem::rename(partial, out_path, error), error)) {
      std::filesystem::remove(partial, error);
      std::fprintf(stderr, "plain_trellis: %s: cannot write\n", out_path);
      return 1;
    }
  }
  std::vector<int32_t> decoded;
  models::ModelState state;
  models::decode_to_accumulators(options.model, bytes, state, decoded);
  decoded.resize(reference.samples.size(), decoded.empty() ? 0 : decoded.back());
  const quality::Score s = quality::score(reference.samples, decoded, reference.rate);
  std::printf("%.2f / %.2f\n", s.whole_db, s.in_band_db);
  return 0;
}
