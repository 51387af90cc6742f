// An independent check on best mode's search: a plain trellis over the
// chip's states, written for clarity rather than speed.
//
//   plain_trellis [--paths N] [--per-index K] [--clamp] [--reference REF] [--score ADPCM] [-o OUT] TARGET
//
// TARGET is a sound file already at the chip rate; its first channel, a
// full-scale sample onto the accumulator's 2048, is what the search follows.
// For the loud set's clipped speech, as sox's best resampling makes it (a
// sox output file, held to full scale even as floats):
//
//   sox speech_clipped.wav -r 15625 -e float -b 32 target.wav rate -v
//
// Each sample every kept path tries all sixteen codes (the chip's deltas and
// step adaptation from codec/adpcm.h); the cost is the plain squared error;
// of extensions reaching the same (accumulator, step index) only the
// cheapest stays, and of the rest the N cheapest (64 by default). With
// --per-index K at most K of them (the cheapest) per next step index: a study
// of how much a search gains from keeping paths that differ in step size.
// Without --clamp a code whose sum leaves -2048..2047 is never taken; with it
// the chip's clamp holds the accumulator at its limit. The cheapest path at
// the end is the answer: no decision is taken earlier. -o writes its codes
// (two a byte, the earlier in the low half).
//
// --score scores an existing ADPCM stream (say, `voxkiln encode`'s) instead
// of searching. The decoded stream is scored against REF (by default TARGET,
// at the same rate) with best_quality's scorer (scoring.h), and the
// whole-band / in-band SNR printed.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "codec/adpcm.h"
#include "scoring.h"

namespace {

using namespace voxkiln;

struct Sound {
  double rate = 0;
  std::vector<float> samples;  // accumulator units
};

bool read_sound(const char* path, Sound& sound) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) return false;
  std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  sound.rate = info.samplerate;
  sound.samples.resize(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) sound.samples[i] = frames[static_cast<size_t>(i) * info.channels] * 2048.0f;
  return true;
}

struct Path {
  int32_t accumulator;
  int32_t step_index;
  double cost;
};

struct Candidate {
  double cost;
  int32_t parent;  // path index in the previous sample
  int32_t code;
  int32_t accumulator;
  int32_t step_index;
};

// The codes of the cheapest path, one per target; `per_index` 0: no cap.
std::vector<uint8_t> search(const std::vector<float>& targets, int width, int per_index, bool clamp) {
  struct Back {
    uint16_t parent;
    uint8_t code;
  };
  std::vector<std::vector<Back>> back(targets.size());
  std::vector<Path> paths = {{0, 0, 0.0}};
  std::vector<Candidate> candidates;
  std::vector<uint32_t> seen((kAccumulatorMax - kAccumulatorMin + 1) * kStepSizeCount, 0);
  for (size_t t = 0; t < targets.size(); ++t) {
    candidates.clear();
    for (size_t p = 0; p < paths.size(); ++p) {
      for (int code = 0; code < kCodeCount; ++code) {
        const CodeOutcome& outcome = kCodeOutcomes.at[paths[p].step_index][code];
        int32_t next = paths[p].accumulator + outcome.delta;
        if (next < kAccumulatorMin || next > kAccumulatorMax) {
          if (!clamp) continue;
          next = std::clamp(next, kAccumulatorMin, kAccumulatorMax);
        }
        const double error = targets[t] - static_cast<float>(next);
        candidates.push_back({paths[p].cost + error * error, static_cast<int32_t>(p), code, next,
                              outcome.next_step_index});
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    const uint32_t stamp = static_cast<uint32_t>(t + 1);
    std::vector<Path> next_paths;
    int at_index[kStepSizeCount] = {};
    for (const Candidate& c : candidates) {
      if (static_cast<int>(next_paths.size()) == width) break;
      uint32_t& mark = seen[(c.accumulator - kAccumulatorMin) * kStepSizeCount + c.step_index];
      if (mark == stamp) continue;  // a cheaper extension reached this state
      if (per_index > 0 && at_index[c.step_index] == per_index) continue;
      ++at_index[c.step_index];
      mark = stamp;
      next_paths.push_back({c.accumulator, c.step_index, c.cost});
      back[t].push_back({static_cast<uint16_t>(c.parent), static_cast<uint8_t>(c.code)});
    }
    const double cheapest = next_paths.front().cost;
    for (Path& p : next_paths) p.cost -= cheapest;
    paths = std::move(next_paths);
  }
  std::vector<uint8_t> codes(targets.size());
  size_t slot = 0;  // the cheapest: candidates were taken in order of cost
  for (size_t t = targets.size(); t-- > 0;) {
    codes[t] = back[t][slot].code;
    slot = back[t][slot].parent;
  }
  return codes;
}

std::vector<uint8_t> packed(const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> bytes((codes.size() + 1) / 2, 0);
  for (size_t i = 0; i < codes.size(); ++i) bytes[i / 2] |= static_cast<uint8_t>(codes[i] << (i % 2 ? 4 : 0));
  return bytes;
}

int usage() {
  std::fprintf(stderr,
               "usage: plain_trellis [--paths N] [--per-index K] [--clamp] [--reference REF] [--score ADPCM] [-o OUT] "
               "TARGET\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 64;
  int per_index = 0;
  bool clamp = false;
  const char* reference_path = nullptr;
  const char* score_path = nullptr;
  const char* out_path = nullptr;
  const char* target_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--paths" && i + 1 < argc) {
      width = std::atoi(argv[++i]);
      if (width < 1 || width > 65535) return usage();
    } else if (arg == "--per-index" && i + 1 < argc) {
      per_index = std::atoi(argv[++i]);
      if (per_index < 1) return usage();
    } else if (arg == "--clamp") {
      clamp = true;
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
  Sound target, reference;
  if (!read_sound(target_path, target) || target.samples.empty()) {
    std::fprintf(stderr, "plain_trellis: %s: not a sound file libsndfile reads\n", target_path);
    return 1;
  }
  if (reference_path && (!read_sound(reference_path, reference) || reference.rate != target.rate)) {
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
    bytes = packed(search(target.samples, width, per_index, clamp));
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
  std::vector<int32_t> decoded = bench::decode_chip(bytes);
  decoded.resize(reference.samples.size(), decoded.empty() ? 0 : decoded.back());
  const bench::Score s = bench::score(reference.samples, decoded, reference.rate);
  std::printf("%.2f / %.2f\n", s.whole_db, s.in_band_db);
  return 0;
}
