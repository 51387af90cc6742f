// Long sources through the whole program: a 48000 Hz mono WAVE file of 1 to
// 60 minutes converted to 15625 Hz by voxkilnwin, run as a child process as a
// user runs it.
//
// Reported per size: the wall time, the child's peak resident memory as a
// multiple of the source file's size ("rss_per_source", which must stay at
// or below about 3), and the time per minute of sound. The fitted complexity
// over the sizes shows whether any step grows faster than the input. A run
// whose conversion fails, or whose memory exceeds the bound, is reported as an
// error.
//
// Not part of the test suite: a one-hour source is 346 MB and takes seconds.
// Run build/bench/long_input_bench; --benchmark_filter=/60 for the hour alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr uint32_t kSourceRate = 48000;
constexpr const char* kDestinationRate = "15625";
constexpr const char* kVolume = "256";
constexpr double kMaxRssPerSource = 3.0;

// Where the sources and results live while the program runs; removed at
// exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "voxkiln-long-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Scratch& scratch() {
  static Scratch folder;
  return folder;
}

void put16(std::ofstream& file, uint16_t value) {
  const char bytes[2] = {static_cast<char>(value), static_cast<char>(value >> 8)};
  file.write(bytes, 2);
}

void put32(std::ofstream& file, uint32_t value) {
  put16(file, static_cast<uint16_t>(value));
  put16(file, static_cast<uint16_t>(value >> 16));
}

// A WAVE file of `minutes` of a slow sweep with some noise, written a block
// at a time so that this program never holds it. Made once per size.
std::string long_source(int64_t minutes) {
  static std::map<int64_t, std::string> made;
  if (auto found = made.find(minutes); found != made.end()) return found->second;

  const std::string path = (scratch().path() / ("source-" + std::to_string(minutes) + ".wav")).string();
  const uint64_t samples = uint64_t{kSourceRate} * 60 * static_cast<uint64_t>(minutes);
  const uint32_t data_bytes = static_cast<uint32_t>(samples * 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write("RIFF", 4);
  put32(file, 36 + data_bytes);
  file.write("WAVEfmt ", 8);
  put32(file, 16);
  put16(file, 1);  // PCM
  put16(file, 1);  // mono
  put32(file, kSourceRate);
  put32(file, kSourceRate * 2);
  put16(file, 2);
  put16(file, 16);
  file.write("data", 4);
  put32(file, data_bytes);

  std::vector<char> block(1 << 16);
  uint32_t noise = 1;
  double phase = 0.0;
  for (uint64_t i = 0; i < samples;) {
    size_t filled = 0;
    for (; filled + 2 <= block.size() && i < samples; filled += 2, ++i) {
      const double hz = 200.0 + 3000.0 * (0.5 + 0.5 * std::sin(double(i) * 1e-6));
      phase += 2 * M_PI * hz / kSourceRate;
      noise = noise * 1664525u + 1013904223u;
      const auto sample = static_cast<int16_t>(
          std::lrint(20000 * std::sin(phase) + double(int32_t(noise >> 20) - 2048)));
      block[filled] = static_cast<char>(sample);
      block[filled + 1] = static_cast<char>(static_cast<uint16_t>(sample) >> 8);
    }
    file.write(block.data(), static_cast<std::streamsize>(filled));
  }
  if (!file) return {};
  made[minutes] = path;
  return path;
}

struct ChildRun {
  int exit_status = -1;
  double seconds = 0.0;
  int64_t peak_rss_bytes = 0;
};

// Runs the program with the arguments, its messages going to message_path.
ChildRun run_program(const std::vector<std::string>& arguments, const std::string& message_path) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, message_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) == child) {
      run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      run.peak_rss_bytes = int64_t{usage.ru_maxrss} * 1024;  // ru_maxrss is in KiB
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::string first_line(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

void BM_LongSource(benchmark::State& state) {
  const int64_t minutes = state.range(0);
  const std::string source = long_source(minutes);
  if (source.empty()) return state.SkipWithError("cannot write the source file");
  const auto source_bytes = static_cast<double>(std::filesystem::file_size(source));
  const std::string destination = (scratch().path() / "out.pcm").string();
  const std::string messages = (scratch().path() / "messages.txt").string();

  double peak_ratio = 0.0;
  double slowest = 0.0;
  for (auto _ : state) {
    const ChildRun run =
        run_program({VOXKILNWIN_PROGRAM, source, destination, kDestinationRate, kVolume}, messages);
    if (run.exit_status != 0) {
      state.SkipWithError(("conversion failed: " + first_line(messages)).c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
    slowest = std::max(slowest, run.seconds);
    peak_ratio = std::max(peak_ratio, static_cast<double>(run.peak_rss_bytes) / source_bytes);
  }
  state.SetComplexityN(minutes);
  state.counters["rss_per_source"] = peak_ratio;
  state.counters["source_MB"] = source_bytes / 1e6;
  // Flat across the sizes when every step is linear in the input.
  state.counters["ms_per_minute"] = slowest * 1000.0 / static_cast<double>(minutes);
  if (peak_ratio > kMaxRssPerSource) {
    state.SkipWithError("peak memory above three times the source file's size");
  }
}
BENCHMARK(BM_LongSource)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Arg(60)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
