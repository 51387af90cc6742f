#include "sysutils/bytes.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace voxkilnwin::sysutils {
namespace {

// Asks the system to back a large fresh array with huge pages where it can.
// A ten-minute source is 53 MB; read into 4 KB pages it takes some 13000
// page faults, which cost about as long as the copy itself, and half the
// time of loading it. The advice changes no byte: the pages stay zero until
// written, and a system without huge pages ignores it.
void AdviseHugePages([[maybe_unused]] uint8_t* bytes, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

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
    AdviseHugePages(bytes_, size);
  } else {
    void* resized = std::realloc(bytes_, size);
    if (resized == nullptr) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(resized);
    if (length > length_) std::memset(bytes_ + length_, 0, static_cast<size_t>(length - length_));
  }
  length_ = length;
}

}  // namespace voxkilnwin::sysutils
