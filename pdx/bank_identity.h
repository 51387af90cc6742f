// Whether a file given as a PDX bank is one. A bank has no signature, so a
// sound file, a list or a song read as one gives a table of nonsense (a
// WAVE file's "RIFF" is an offset of 1.4 GB); the commands that read banks
// ask here first and name what the file really is instead.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pdx/bank_reader.h"

namespace voxkiln::pdx {

enum class FileKind {
  kBank,       // a bank, whole or damaged: its table is worth reading
  kEmpty,      // no bytes at all
  kSoundFile,  // a sound file a signature names (WAVE, AIFF, FLAC, ...)
  kBankList,   // the text list pdx build reads
  kMdxSong,    // an MDX song: a title ended by CR LF 0x1A, then binary
  kText,       // other text
  kOther,      // binary whose table no bank would have
};

struct FileIdentity {
  FileKind kind = FileKind::kBank;
  // What the file is, to follow "NAME is ": "a WAVE sound file", "a bank
  // list", "empty"; for kOther why its table is no bank's. "" for a bank.
  std::string what;
};

// What the file's first bytes (at least its first 4096, or all of a shorter
// file) say it is, from signatures and text alone; kBank when they say
// nothing against a bank.
FileIdentity identify_by_contents(std::span<const uint8_t> head);

// identify_by_contents, then the table as read_bank read it from the same
// bytes: a table is no bank's when none of its used notes can be read, when
// most of them start inside the table or past the end of the file, or when
// it has no used notes but is not all zeros.
FileIdentity identify_bank(std::span<const uint8_t> head, uint64_t file_bytes, const BankReading& reading);

}  // namespace voxkiln::pdx
