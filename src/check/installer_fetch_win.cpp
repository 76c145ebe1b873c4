// The installer on Windows: downloaded by the program's own engine and checked by the
// program's own signature check, so the answer is the program's.
#include <windows.h>

#include <string>

#include "build_settings.h"
#include "check/installer_check.h"
#include "install/trust/trust_win.h"
#include "net/http_win.h"

namespace check {
namespace {

// A new empty file in the temporary folder, deleted when the object dies.
class ScratchFile {
 public:
  ScratchFile() {
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH && ::GetTempFileNameW(folder, L"pck", 0, name)) path_ = name;
  }
  ~ScratchFile() {
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// How much of the body arrived, for the report.
class ArrivalCount final : public net::ProgressReceiver {
 public:
  bool OnProgress(int32_t, int32_t received, uint32_t, int32_t) override {
    received_ = received;
    return true;
  }
  int64_t received() const { return received_; }

 private:
  int64_t received_ = 0;
};

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

InstallerAnswer FetchInstaller(const std::string& address, const std::string&, const install::Publisher& publisher) {
  InstallerAnswer answer;
  ScratchFile file;
  if (file.path().empty()) {
    answer.fetch.failure = "no scratch file for the download";
    return answer;
  }
  ArrivalCount arrived;
  const ULONGLONG started = ::GetTickCount64();
  // The engine says itself when it refused a body past the limit, announced or not:
  // such a refusal may come before a byte is read.
  answer.fetch.status =
      net::HttpDownload(address, file.path(), {build::kMaxInstallerBytes, nullptr}, &arrived, &answer.tooLarge);
  answer.fetch.elapsedMs = ::GetTickCount64() - started;
  if (answer.fetch.status != 200) {
    answer.size = static_cast<uint64_t>(arrived.received());
    if (answer.fetch.status == 0) answer.fetch.failure = "no answer from the server, or the transfer was given up";
    return answer;
  }
  answer.size = FileSize(file.path());
  platform::FileHandle held;
  std::string reason;
  answer.signedByPublisher = install::OpenVerifiedProgram(file.path(), publisher, held, &reason);
  if (answer.signedByPublisher) {
    answer.signer = publisher.name;
  } else {
    answer.problem = reason;
  }
  return answer;
}

}  // namespace check
