#include "cli/pdx/pdx_problems.h"

#include "cli/batch/console.h"

namespace voxkiln::cli {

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
