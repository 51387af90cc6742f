/*
 * Walks a chunked file by header arithmetic: both searches read a header, compare its code and
 * jump to the next header by the declared size. DescendRiff starts at offset 0, while
 * DescendChunk, Read and Ascend work from position_, so a form has to be found before its inner
 * chunks. A search that returns false leaves position_ alone, and another code can be tried from
 * the same place. All reads go through ReadFileAt, which itself never moves position_.
 */
#include "riff/riff.h"

#include <algorithm>
#include <cstring>

namespace voxkilnwin::riff {
namespace {

constexpr int64_t kHeaderBytes = 8;
constexpr int64_t kFormTypeBytes = 4;
constexpr int64_t kBufferBytes = 64 * 1024;
// Packed like LittleEndian32 packs file bytes, first character lowest, so "RIFF" is 0x46464952 on
// both sides of the comparison.
constexpr uint32_t kRiffId = 'R' | ('I' << 8) | ('F' << 16) | (uint32_t{'F'} << 24);

uint32_t LittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

// Offset just past a chunk's data and, for an odd size, its pad byte.
int64_t ChunkEnd(int64_t data_offset, uint32_t cksize) {
  // Data at 20 with size 5 ends at 20 + 5 + 1 = 26. The 64-bit sum cannot wrap, even for a
  // declared size of 0xFFFFFFFF.
  return data_offset + int64_t{cksize} + (cksize & 1u);
}

}  // namespace

bool RiffFile::Open(const std::string& path) {
  Close();
  if (!stream_.Open(path)) return false;
  buffer_.resize(kBufferBytes);
  return true;
}

void RiffFile::Close() {
  stream_.Close();
  position_ = 0;
  // An empty window forces a refill, so bytes of the previous file are not served for the next
  // one.
  buffer_offset_ = 0;
  buffer_length_ = 0;
}

bool RiffFile::DescendRiff(uint32_t form_type, RiffChunkInfo& riff) {
  const int64_t file_end = stream_.Size();
  int64_t offset = 0;
  while (offset + kHeaderBytes + kFormTypeBytes <= file_end) {
    uint32_t ckid = 0;
    uint32_t cksize = 0;
    if (!ReadHeaderAt(offset, ckid, cksize)) return false;
    const int64_t data_offset = offset + kHeaderBytes;
    if (ckid == kRiffId) {
      uint8_t type[kFormTypeBytes];
      if (ReadFileAt(data_offset, type, kFormTypeBytes) != kFormTypeBytes) return false;
      if (LittleEndian32(type) == form_type) {
        riff = RiffChunkInfo{ckid, cksize, form_type, data_offset};
        position_ = data_offset + kFormTypeBytes;
        return true;
      }
    }
    offset = ChunkEnd(data_offset, cksize);
  }
  return false;
}

bool RiffFile::DescendChunk(uint32_t ckid, const RiffChunkInfo& parent, RiffChunkInfo& chunk) {
  // The parent's size counts its form type, and data_offset points at that type, so the sum is the
  // true end of its data.
  const int64_t parent_end = std::min(parent.data_offset + int64_t{parent.cksize}, stream_.Size());
  int64_t offset = position_;
  // Each step moves on by at least a header, so the search ends.
  while (offset + kHeaderBytes <= parent_end) {
    uint32_t found_id = 0;
    uint32_t found_size = 0;
    if (!ReadHeaderAt(offset, found_id, found_size)) return false;
    const int64_t data_offset = offset + kHeaderBytes;
    if (found_id == ckid) {
      chunk = RiffChunkInfo{found_id, found_size, 0, data_offset};
      position_ = data_offset;
      return true;
    }
    offset = ChunkEnd(data_offset, found_size);
  }
  return false;
}

int64_t RiffFile::Read(void* buffer, int64_t count) {
  const int64_t got = ReadFileAt(position_, buffer, count);
  position_ += got;
  return got;
}

void RiffFile::Ascend(const RiffChunkInfo& chunk) {
  position_ = ChunkEnd(chunk.data_offset, chunk.cksize);
}

bool RiffFile::ReadHeaderAt(int64_t offset, uint32_t& ckid, uint32_t& cksize) {
  uint8_t header[kHeaderBytes];
  if (ReadFileAt(offset, header, kHeaderBytes) != kHeaderBytes) return false;
  ckid = LittleEndian32(header);
  cksize = LittleEndian32(header + 4);
  return true;
}

int64_t RiffFile::ReadFileAt(int64_t offset, void* destination, int64_t count) {
  const int64_t file_end = stream_.Size();
  if (count <= 0 || offset < 0 || offset >= file_end) return 0;
  // Comparing with the remaining bytes, not with offset + count, keeps a huge count from
  // overflowing.
  count = std::min(count, file_end - offset);
  if (count >= kBufferBytes) return stream_.ReadAt(offset, destination, count);
  // A request must lie wholly inside the window: with bytes 0 to 65535 held, 8 bytes at 65532
  // reload it from 65532.
  if (offset < buffer_offset_ || offset + count > buffer_offset_ + buffer_length_) {
    buffer_offset_ = offset;
    buffer_length_ = stream_.ReadAt(offset, buffer_.data(), kBufferBytes);
  }
  const int64_t available = std::max<int64_t>(0, buffer_offset_ + buffer_length_ - offset);
  const int64_t copied = std::min(count, available);
  std::memcpy(destination, buffer_.data() + (offset - buffer_offset_), static_cast<size_t>(copied));
  return copied;
}

}  // namespace voxkilnwin::riff
