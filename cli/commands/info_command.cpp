// voxkiln info FILE...: what a sound file or an ADPCM file holds.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/encoders/adpcm_stats.h"
#include "cli/batch/batch.h"
#include "cli/encoders/chip_rates.h"
#include "cli/commands.h"
#include "cli/batch/input_weight.h"
#include "codec/adpcm.h"
#include "soundio/adpcm_file.h"
#include "soundio/file_kind.h"
#include "soundio/sound_reader.h"

namespace voxkiln::cli {
namespace {

constexpr const char* kName = "info";
// The accumulator's full scale, for levels in dBFS.
constexpr double kAccumulatorFullScale = -double{kAccumulatorMin};

struct InfoCommandOptions {
  std::vector<std::string> inputs;
  int jobs = 0;
};

std::string printf_text(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string dbfs(double level) {
  if (!(level > 0)) return "silent";
  return printf_text("%.1f dBFS", 20 * std::log10(level));
}

std::string line(const char* label, const std::string& value) {
  char head[32];
  std::snprintf(head, sizeof head, "  %-11s", label);
  return head + value + "\n";
}

std::string sound_info(const std::string& path) {
  const soundio::MonoSound sound = soundio::read_sound(path);
  const soundio::SoundFileInfo& info = sound.info;
  std::string text = path + "\n";
  text += line("format", info.container + ", " + info.encoding);
  text += line("rate", std::to_string(info.rate) + " Hz");
  text += line("channels", std::to_string(info.channels));
  text += line("length", printf_text("%.3f s", static_cast<double>(info.frames) / info.rate) + " (" +
                             std::to_string(info.frames) + " frames)");
  text += line("peak", dbfs(sound.peak));
  return text;
}

std::string adpcm_info(const std::string& path) {
  const std::vector<uint8_t> bytes = soundio::read_adpcm(path);
  const AdpcmStats stats = adpcm_stats(bytes);
  std::string text = path + "\n";
  text += line("format", "MSM6258 ADPCM, " + std::to_string(bytes.size()) + " bytes (" +
                             std::to_string(stats.samples) + " samples)");
  for (size_t i = 0; i < kChipRates.size(); ++i) {
    const double seconds = static_cast<double>(stats.samples) / kChipRates[i];
    text += line(i == 0 ? "length" : "", printf_text("%.3f s", seconds) + " at " + std::to_string(kChipRates[i]) + " Hz");
  }
  text += line("peak", std::to_string(stats.peak) + " of 2048 (" + dbfs(stats.peak / kAccumulatorFullScale) + ")");
  const double share = stats.samples > 0 ? 100.0 * static_cast<double>(stats.limit_hits) / stats.samples : 0.0;
  text += line("at limits", std::to_string(stats.limit_hits) + " samples at -2048 or 2047 (" +
                                printf_text("%.2f %%", share) + ")");
  text += line("DC offset", printf_text("%+.1f", stats.dc_offset) + " (" +
                                printf_text("%+.2f %% of full scale", 100.0 * stats.dc_offset / kAccumulatorFullScale) + ")");
  return text;
}

int run_info(const InfoCommandOptions& options) {
  std::vector<BatchJob> jobs;
  for (const std::string& input : options.inputs) {
    jobs.push_back({input, input_weight(input), [&input] {
                      const bool adpcm = soundio::input_kind(input) == soundio::InputKind::kAdpcm;
                      return JobOutcome{0.0, adpcm ? adpcm_info(input) : sound_info(input)};
                    }});
  }
  return run_batch(std::move(jobs), {options.jobs, true, "read"}).exit_status();
}

}  // namespace

Command add_info_command(CLI::App& program) {
  auto options = std::make_shared<InfoCommandOptions>();
  options->jobs = default_job_count();
  CLI::App* command = program.add_subcommand(kName, "Show what sound files and ADPCM files hold");
  command->add_option("files", options->inputs, "Sound files, or .pcm/.adp/.adpcm ADPCM files")->type_name("FILE")->required();
  command->footer(
      "For a sound file: its format, rate, channels, length and peak level.\n"
      "For an ADPCM file: its length at each of the chip's rates, the peak the chip's\n"
      "accumulator reaches, how often it sits at its limits, and its DC offset.");
  return {command, [options] { return run_info(*options); }};
}

}  // namespace voxkiln::cli
