#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include "platform/system_library_win.h"

namespace platform {

std::string Sha256(std::string_view bytes) {
  // bcrypt.dll is not a KnownDLL: loaded from System32, never imported.
  const SystemLibrary cng(L"bcrypt.dll");
  const auto open = cng.Get<decltype(&::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
  const auto close = cng.Get<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
  const auto create = cng.Get<decltype(&::BCryptCreateHash)>("BCryptCreateHash");
  const auto feed = cng.Get<decltype(&::BCryptHashData)>("BCryptHashData");
  const auto finish = cng.Get<decltype(&::BCryptFinishHash)>("BCryptFinishHash");
  const auto destroy = cng.Get<decltype(&::BCryptDestroyHash)>("BCryptDestroyHash");
  if (!open || !close || !create || !feed || !finish || !destroy) return {};

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
  std::string digest(kSha256Bytes, '\0');
  BCRYPT_HASH_HANDLE state = nullptr;
  // The system allocates the hash object itself when given none (Windows 7 and later).
  bool done = BCRYPT_SUCCESS(create(algorithm, &state, nullptr, 0, nullptr, 0, 0));
  // Fed in pieces: a ULONG holds any length the program takes, but not every size_t.
  constexpr size_t kPiece = 1 << 30;
  for (size_t at = 0; done && at < bytes.size(); at += kPiece) {
    const size_t length = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    done = BCRYPT_SUCCESS(
        feed(state, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), static_cast<ULONG>(length), 0));
  }
  done = done && BCRYPT_SUCCESS(finish(state, reinterpret_cast<PUCHAR>(&digest[0]), kSha256Bytes, 0));
  if (state) destroy(state);
  close(algorithm, 0);
  return done ? digest : std::string();
}

}  // namespace platform
