#include "sysutils/bytes.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace voxkilnwin::sysutils {

TBytes::~TBytes() { std::free(bytes_); }

TBytes::TBytes(TBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), length_(std::exchange(other.length_, 0)) {}

TBytes& TBytes::operator=(TBytes&& other) noexcept {
  if (this != &other) {
    std::free(bytes_);
    bytes_ = std::exchange(other.bytes_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

void TBytes::SetLength(int64_t length) {
  if (length < 0 || static_cast<uint64_t>(length) > SIZE_MAX) throw std::bad_array_new_length();
  if (length == 0) {
    std::free(bytes_);
    bytes_ = nullptr;
    length_ = 0;
    return;
  }
  const size_t size = static_cast<size_t>(length);
  if (bytes_ == nullptr) {
    // calloc: the system hands over zeroed pages without writing them.
    bytes_ = static_cast<uint8_t*>(std::calloc(size, 1));
    if (bytes_ == nullptr) throw std::bad_alloc();
  } else {
    void* resized = std::realloc(bytes_, size);
    if (resized == nullptr) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(resized);
    if (length > length_) std::memset(bytes_ + length_, 0, static_cast<size_t>(length - length_));
  }
  length_ = length;
}

}  // namespace voxkilnwin::sysutils
