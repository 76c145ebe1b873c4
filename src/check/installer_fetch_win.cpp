// The installer on Windows: downloaded by the program's own engine and checked by the
// program's own signature check, so the answer is the program's.
#include <windows.h>

#include <string>

#include "build_settings.h"
#include "check/installer_check.h"
#include "install/trust_win.h"
#include "net/http_win.h"

namespace check {
namespace {

// A new empty file in the temporary folder, deleted when the object dies.
class ScratchFile {
 public:
  ScratchFile() {
    char folder[MAX_PATH];
    char name[MAX_PATH];
    const DWORD length = ::GetTempPathA(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH && ::GetTempFileNameA(folder, "pck", 0, name)) path_ = name;
  }
  ~ScratchFile() {
    if (!path_.empty()) ::DeleteFileA(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the last progress call saw, to tell a body past the limit from other failures.
struct Progress {
  int64_t announced = 0;
  int64_t received = 0;
};
Progress* tracked = nullptr;  // the check fetches one installer at a time

bool Track(int32_t total, int32_t received, uint32_t) {
  tracked->announced = total;
  tracked->received = received;
  return true;
}

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

InstallerAnswer FetchInstaller(const std::string& address, const std::string&) {
  InstallerAnswer answer;
  ScratchFile file;
  if (file.path().empty()) {
    answer.fetch.failure = "no scratch file for the download";
    return answer;
  }
  Progress progress;
  tracked = &progress;
  const ULONGLONG started = ::GetTickCount64();
  answer.fetch.status = net::HttpDownload(address, file.path(), {build::kMaxInstallerBytes, nullptr}, Track);
  tracked = nullptr;
  answer.fetch.elapsedMs = ::GetTickCount64() - started;
  answer.tooLarge = progress.announced > build::kMaxInstallerBytes || progress.received > build::kMaxInstallerBytes;
  if (answer.fetch.status != 200) {
    answer.size = static_cast<uint64_t>(progress.received);
    if (answer.fetch.status == 0) answer.fetch.failure = "no answer from the server, or the transfer was given up";
    return answer;
  }
  answer.size = FileSize(file.path());
  platform::FileHandle held;
  std::string reason;
  answer.signedByPublisher = install::OpenVerifiedProgram(file.path(), install::BuildPublisher(), held, &reason);
  if (answer.signedByPublisher) {
    answer.signer = build::kPublisher;
  } else {
    answer.problem = reason;
  }
  return answer;
}

}  // namespace check
