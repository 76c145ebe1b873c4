// Any bytes as a program file whose certificate table is checked.
#include <cstring>

#include "install/trust/certificate_table.h"

namespace {

class InputBytes final : public install::FileBytes {
 public:
  InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
    // The offset is tested first, so size_ - offset cannot wrap; a sum of offset and size could
    // overflow for a huge offset and let memcpy read outside the input. A read ending exactly at
    // size_ passes.
    if (offset > size_ || size > size_ - offset) return false;
    std::memcpy(buffer, data_ + offset, size);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes file(data, size);
  (void)install::CertificateTableProblem(file);  // only that it ends
  return 0;
}
