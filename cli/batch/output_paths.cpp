#include "cli/batch/output_paths.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "soundio/file_identity.h"
#include "soundio/utf8_path.h"

namespace voxkiln::cli {
namespace {

std::string default_output(const std::string& input, const std::string& folder, std::string_view extension) {
  std::filesystem::path name = soundio::utf8_path(input).filename();
  name.replace_extension(soundio::utf8_path(extension));
  if (folder.empty()) return soundio::utf8_name(soundio::utf8_path(input).parent_path() / name);
  return soundio::utf8_name(soundio::utf8_path(folder) / name);
}

}  // namespace

std::vector<std::string> distinct_inputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> distinct;
  std::set<soundio::FileId> ids;
  std::set<std::string> spellings;  // of names no file answers to (yet)
  for (const std::string& input : inputs) {
    const std::optional<soundio::FileId> id = soundio::file_id(input);
    const bool fresh = id ? ids.insert(*id).second
                          : spellings.insert(soundio::utf8_name(soundio::utf8_path(input).lexically_normal())).second;
    if (fresh) distinct.push_back(input);
  }
  return distinct;
}

std::vector<OutputTarget> plan_outputs(const std::vector<std::string>& inputs, const std::string& output,
                                       const std::string& folder, std::string_view extension,
                                       const CompanionOutput& companion) {
  std::vector<OutputTarget> targets;
  targets.reserve(inputs.size());
  std::map<soundio::FileId, size_t> input_ids;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (const std::optional<soundio::FileId> id = soundio::file_id(inputs[i])) input_ids.emplace(*id, i);
  }
  // Outputs by their spelling with "." and ".." resolved: two inputs of the
  // same name in different folders still meet in one -d folder.
  std::map<std::string, size_t> claimed;
  for (size_t i = 0; i < inputs.size(); ++i) {
    OutputTarget target;
    target.output = output.empty() ? default_output(inputs[i], folder, extension) : output;
    std::vector<std::string> written{target.output};
    if (companion) written.push_back(companion(target.output));
    for (const std::string& path : written) {
      if (!target.conflict.empty()) break;
      // Standard output is no file: any number may write there.
      if (path == "-") continue;
      const std::string key = soundio::utf8_name(soundio::utf8_path(path).lexically_normal());
      const auto [earlier, fresh] = claimed.emplace(key, i);
      if (!fresh) {
        target.conflict = "its output " + path + " is also the output of " + inputs[earlier->second] +
                          "; use -o for each, or rename one";
      } else if (const std::optional<soundio::FileId> id = soundio::file_id(path)) {
        // Its own source is refused when the output is opened, by the same
        // comparison; another input of the run is refused here.
        const auto other = input_ids.find(*id);
        if (other != input_ids.end() && other->second != i) {
          target.conflict = "its output " + path + " is " + inputs[other->second] + ", another input of this run";
        }
      }
    }
    targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace voxkiln::cli
