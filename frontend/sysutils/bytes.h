// TBytes: the framework's dynamic byte array.
#ifndef VOXKILNWIN_SYSUTILS_BYTES_H
#define VOXKILNWIN_SYSUTILS_BYTES_H

#include <cstddef>
#include <cstdint>

namespace voxkilnwin::sysutils {

// A resizable array of bytes that starts empty. Growing it zero-fills the new
// bytes; the zeros of a large fresh array are the system's untouched pages,
// so a big array costs memory only where it is written or read.
class TBytes {
 public:
  TBytes() = default;
  ~TBytes();
  TBytes(const TBytes&) = delete;
  TBytes& operator=(const TBytes&) = delete;
  TBytes(TBytes&& other) noexcept;
  TBytes& operator=(TBytes&& other) noexcept;

  // Makes the array length bytes long, keeping the first bytes up to the
  // smaller of the two lengths and zero-filling any new ones; 0 empties it.
  // Throws std::bad_alloc when the memory cannot be had, and
  // std::bad_array_new_length for a negative length or one no address space
  // holds; the array is then unchanged.
  void SetLength(int64_t length);

  int64_t Length() const { return length_; }
  // The first byte; nullptr while the array is empty.
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }

 private:
  uint8_t* bytes_ = nullptr;
  int64_t length_ = 0;
};

}  // namespace voxkilnwin::sysutils

#endif  // VOXKILNWIN_SYSUTILS_BYTES_H
