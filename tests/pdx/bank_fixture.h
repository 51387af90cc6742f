// Small PDX banks made in the tests: a table of entries, then data bytes,
// each written exactly as asked (good or bad).
#ifndef VOXKILN_TESTS_PDX_BANK_FIXTURE_H
#define VOXKILN_TESTS_PDX_BANK_FIXTURE_H

#include <cstdint>
#include <vector>

#include "pdx/bank_format.h"

namespace pdx_test {

using Bytes = std::vector<uint8_t>;

class BankBytes {
 public:
  // A table of `entries` unused entries and nothing else.
  explicit BankBytes(int entries) : bytes_(voxkiln::pdx::kEntryBytes * entries, 0) {}

  BankBytes& entry(int index, uint32_t offset, uint32_t length) {
    uint8_t* at = bytes_.data() + voxkiln::pdx::kEntryBytes * index;
    voxkiln::pdx::store_be32(at, offset);
    voxkiln::pdx::store_be32(at + 4, length);
    return *this;
  }
  // `count` bytes of a ramp starting at `first`, appended.
  BankBytes& data(size_t count, uint8_t first = 0) {
    for (size_t i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(first + i));
    return *this;
  }
  BankBytes& resize(size_t size) {
    bytes_.resize(size, 0);
    return *this;
  }
  size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace pdx_test

#endif  // VOXKILN_TESTS_PDX_BANK_FIXTURE_H
