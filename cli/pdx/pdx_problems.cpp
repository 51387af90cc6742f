/*
 * Decides whether a file read as a bank really is one, and prints what is wrong with a bank's
 * table. Both functions write to standard error through the Console, with the bank's name in
 * front.
 */
#include "cli/pdx/pdx_problems.h"

#include "cli/batch/console.h"
#include "pdx/bank_identity.h"
#include "soundio/file_kind.h"

namespace voxkiln::cli {

bool check_is_bank(const std::string& bank, std::span<const uint8_t> head, uint64_t file_bytes,
                   const pdx::BankReading& reading) {
  const pdx::FileIdentity identity = pdx::identify_bank(head, file_bytes, reading);
  std::string text;
  switch (identity.kind) {
    case pdx::FileKind::kBank:
      return true;
    case pdx::FileKind::kBankList:
      text = "is a bank list: build it with `voxkiln pdx build`";
      break;
    case pdx::FileKind::kMdxSong:
      text = "is an MDX song, not a PDX bank";
      break;
    case pdx::FileKind::kOther:
      // Some descriptions already begin with "not ", and adding ", not a PDX bank" to those would
      // say it twice. The others fall through to the general wording.
      if (identity.what.rfind("not ", 0) == 0) {
        text = "is " + identity.what;
        if (soundio::input_kind(bank) == soundio::InputKind::kAdpcm) {
          text += " (by its name an ADPCM file, which `voxkiln decode` and `voxkiln info` read)";
        }
        break;
      }
      [[fallthrough]];
    default:
      text = "is " + identity.what + ", not a PDX bank";
  }
  Console::get().error(file_message(bank, text));
  return false;
}

// With 45 problems this prints 40 lines and then "and 5 more problems (45 in all)".
void print_bank_problems(const std::string& bank, const pdx::BankReading& reading) {
  Console& console = Console::get();
  const size_t count = reading.problems.size();
  for (size_t i = 0; i < count && i < kShownBankProblems; ++i) {
    console.error(file_message(bank, reading.problems[i].text));
  }
  if (count > kShownBankProblems) {
    console.error(file_message(bank, "and " + std::to_string(count - kShownBankProblems) + " more problems (" +
                                         std::to_string(count) + " in all)"));
  }
}

}  // namespace voxkiln::cli
