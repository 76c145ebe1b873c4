// The layout check of a signed program's certificate table, strict where the system's
// signature check is lenient: data hidden after the signature (inside the table or
// behind it) is not covered by the signature, so a file carrying any is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace install {

// The program file as the check reads it: a size and reads at offsets.
class FileBytes {
 public:
  virtual uint64_t Size() = 0;
  // Reads exactly `size` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t size) = 0;

 protected:
  ~FileBytes() = default;
};

// Empty when the PE file's certificate table is exactly one WIN_CERTIFICATE (revision
// 0x0200, type PKCS_SIGNED_DATA) that ends at the end of the file and holds the PKCS#7
// blob's DER encoding followed by at most 7 zero bytes; otherwise a few words for the
// run log ("not a program", "unsigned", "data after the signature"...).
[[nodiscard]] std::string CertificateTableProblem(FileBytes& file);

}  // namespace install
