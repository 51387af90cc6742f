// A reader of RIFF files, chunk by chunk: find the RIFF form, find a chunk
// inside it, read its data, step out of it. Plain byte parsing over a
// TFileStream, the same on every platform.
//
// A chunk is an 8-byte header (a four-character code and a 32-bit
// little-endian size) followed by size bytes of data and, when size is odd,
// one pad byte. A "RIFF" chunk's data starts with its form type ("WAVE") and
// holds further chunks. Declared sizes are not trusted: searches stop at the
// end of the file, and no read goes past it.
#ifndef VOXKILNWIN_RIFF_RIFF_H
#define VOXKILNWIN_RIFF_RIFF_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace voxkilnwin::riff {

// A chunk as a descent found it.
struct RiffChunkInfo {
  uint32_t ckid = 0;          // four-character code, first character in the lowest byte
  uint32_t cksize = 0;        // declared data size in bytes, pad byte not counted
  uint32_t fccType = 0;       // form type of a "RIFF" chunk, else 0
  int64_t data_offset = 0;    // file offset of the data (of the form type, for "RIFF")
};

class RiffFile {
 public:
  // Opens path for reading. False when it cannot be opened.
  bool Open(const std::string& path);
  void Close();

  // Searches the file's top level from its start for a "RIFF" chunk of the
  // given form type, passing over other chunks. On success fills riff and
  // leaves the reader at the form's first inner chunk. False when there is
  // none.
  bool DescendRiff(uint32_t form_type, RiffChunkInfo& riff);

  // Searches onward from the reader's position, inside parent, for the first
  // chunk with code ckid, passing over other chunks and their pad bytes. A
  // chunk counts as inside parent when its whole header lies before the end
  // of parent's declared data and before the end of the file. On success
  // fills chunk and leaves the reader at its data. False when there is none.
  bool DescendChunk(uint32_t ckid, const RiffChunkInfo& parent, RiffChunkInfo& chunk);

  // Reads up to count bytes at the reader's position into buffer and moves
  // on by as many; returns how many: fewer than count only at the end of the
  // file, 0 for count <= 0. Throws platform::EPlatformError on a read error.
  int64_t Read(void* buffer, int64_t count);

  // Moves the reader just past chunk's data and pad byte; the position may
  // then lie past the end of the file, where nothing more is found or read.
  void Ascend(const RiffChunkInfo& chunk);

 private:
  // Copies up to count bytes at offset, through buffer_ for small reads.
  int64_t ReadFileAt(int64_t offset, void* destination, int64_t count);
  bool ReadHeaderAt(int64_t offset, uint32_t& ckid, uint32_t& cksize);

  platform::TFileStream stream_;
  int64_t position_ = 0;
  // A window of the file kept for the many small header reads of a search.
  std::vector<uint8_t> buffer_;
  int64_t buffer_offset_ = 0;
  int64_t buffer_length_ = 0;
};

}  // namespace voxkilnwin::riff

#endif  // VOXKILNWIN_RIFF_RIFF_H
