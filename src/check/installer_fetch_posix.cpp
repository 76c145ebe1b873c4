// The installer natively: fetched with libcurl into a scratch file, its Authenticode
// signature verified by osslsigncode against the trusted roots, its certificate table
// held to the program's rule.
#include <fcntl.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "check/console_text.h"
#include "check/fetch_posix.h"
#include "check/installer_check.h"
#include "check/local_file.h"
#include "install/trust/certificate_table.h"
#include "platform/ascii.h"
#include "platform/sha256.h"

// POSIX leaves this declaration to the program; it hands the tool this process's environment.
extern char** environ;

namespace check {
namespace {

// A file of its own below the temporary folder, removed when the object dies.
class ScratchFile final : public BodySink, public install::FileBytes {
 public:
  ScratchFile() {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder && *folder ? folder : "/tmp") + "/pdrop2-check-installer.XXXXXX";
    // mkstemp replaces the six X's in place, so path_ then holds the real name; on failure fd_ is
    // -1 and ok() is false.
    fd_ = ::mkstemp(&path_[0]);
  }
  ~ScratchFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(path_.c_str());
    }
  }
  // A copy would close and unlink the same file twice.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  bool Append(const char* data, size_t size) override {
    while (size > 0) {
      // write may take fewer bytes than asked, so the rest is offered again; size_ counts what
      // went in, even if a later write fails.
      const ssize_t written = ::write(fd_, data, size);
      if (written <= 0) return false;
      data += written;
      size -= static_cast<size_t>(written);
      size_ += static_cast<uint64_t>(written);
    }
    return true;
  }
  void Clear() override {
    // Truncating does not move the file offset; without the seek the next body would start behind
    // a gap of zeros.
    if (::ftruncate(fd_, 0) == 0) ::lseek(fd_, 0, SEEK_SET);
    size_ = 0;
  }
  uint64_t Kept() const override { return size_; }
  uint64_t Size() override { return size_; }

  bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
    // pread leaves the write offset alone; a read that runs past the end comes back short and
    // counts as a failure.
    return ::pread(fd_, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// A folder of its own below the temporary folder, removed (once emptied) when the object dies.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder && *folder ? folder : "/tmp") + "/pdrop2-check-signature.XXXXXX";
    ok_ = ::mkdtemp(&path_[0]) != nullptr;
  }
  ~ScratchFolder() {
    if (ok_) ::rmdir(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

struct ToolRun {
  bool started = false;
  // Stays -1 when a signal ends the tool, which then counts as a failed verification.
  int exitCode = -1;
  std::string output;
};

// Runs `arguments` (found on PATH, no shell) and keeps its standard output.
ToolRun RunTool(const std::vector<std::string>& arguments) {
  ToolRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  run.started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // Reading ends when the last write end of the pipe closes, which is why the parent's own copy is
  // closed before the loop.
  char buffer[4096];
  ssize_t got;
  while (run.started && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, got);
  ::close(pipeEnds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a tool blocked on a full pipe would never exit.
  if (run.started && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (run.exitCode == 127) run.started = false;  // the tool is not there
  return run;
}

// OpenSSL writes bytes outside ASCII in a name as \xHH; the name is UTF-8 underneath.
std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        platform::AsciiHexValue(text[i + 2]) >= 0 && platform::AsciiHexValue(text[i + 3]) >= 0) {
      plain += static_cast<char>(platform::AsciiHexValue(text[i + 2]) * 16 + platform::AsciiHexValue(text[i + 3]));
      i += 3;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// The common name of the first signer osslsigncode names ("Subject: /C=../CN=name").
std::string SignerName(const std::string& output) {
  const size_t signer = output.find("Signer #0:");
  if (signer == std::string::npos) return std::string();
  const size_t subject = output.find("Subject: ", signer);
  if (subject == std::string::npos) return std::string();
  const size_t lineEnd = output.find('\n', subject);
  const std::string line =
      output.substr(subject + 9, lineEnd == std::string::npos ? std::string::npos : lineEnd - subject - 9);
  const size_t cn = line.find("/CN=");
  if (cn == std::string::npos) return std::string();
  const std::string name = line.substr(cn + 4);
  return Unescape(name.substr(0, name.find('/')));
}

struct OpenSslFree {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};
template <typename T>
using OpenSslPointer = std::unique_ptr<T, OpenSslFree>;

// The SHA-256 of each key's DER SubjectPublicKeyInfo along the chain from the signer of
// the PKCS #7 blob `der` to one of `roots` (empty: the system's), as the program's pins
// name them; empty with a reason when no such chain is found.
std::vector<std::string> ChainKeyHashes(const std::string& der, const std::string& roots, std::string& problem) {
  std::vector<std::string> hashes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  const OpenSslPointer<PKCS7> signature(d2i_PKCS7(nullptr, &bytes, static_cast<long>(der.size())));
  const OpenSslPointer<STACK_OF(X509)> signers(
      signature && PKCS7_type_is_signed(signature.get()) ? PKCS7_get0_signers(signature.get(), nullptr, 0) : nullptr);
  const OpenSslPointer<X509_STORE> store(X509_STORE_new());
  const OpenSslPointer<X509_STORE_CTX> context(X509_STORE_CTX_new());
  const bool rootsLoaded = store && (roots.empty() ? X509_STORE_set_default_paths(store.get())
                                                   : X509_STORE_load_file(store.get(), roots.c_str())) == 1;
  if (!signers || sk_X509_num(signers.get()) < 1 || !rootsLoaded || !context ||
      X509_STORE_CTX_init(context.get(), store.get(), sk_X509_value(signers.get(), 0), signature->d.sign->cert) != 1) {
    problem = "its signer's chain cannot be read here";
    return hashes;
  }
  // Only the chain is wanted here: osslsigncode has judged the signature, and a time
  // stamp keeps one valid after its certificate expires.
  X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context.get()), X509_V_FLAG_NO_CHECK_TIME);
  if (X509_verify_cert(context.get()) != 1) {
    problem = "its signer's chain does not lead to a trusted root";
    return hashes;
  }
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    unsigned char* key = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(sk_X509_value(chain, i)), &key);
    if (length > 0) hashes.push_back(platform::Sha256(std::string(reinterpret_cast<char*>(key), length)));
    OPENSSL_free(key);
  }
  return hashes;
}

// Why the program would refuse the signer for the publisher's pins; empty when it would not.
std::string PinProblemOf(const ScratchFile& file, const std::string& roots, const install::Publisher& publisher) {
  if (publisher.pinsUsable && publisher.pins.empty()) return std::string();  // the name alone decides
  const ScratchFolder folder;
  if (!folder.ok()) return "no scratch folder for its signature";
  const std::string extracted = folder.path() + "/signature.p7";  // the tool writes only a new file
  const ToolRun run = RunTool({"osslsigncode", "extract-signature", "-in", file.path(), "-out", extracted});
  const FetchResult signature = ReadLocalFile(extracted);
  ::unlink(extracted.c_str());
  std::string problem;
  const std::vector<std::string> hashes = run.exitCode == 0 && signature.status == 200
                                              ? ChainKeyHashes(signature.body, roots, problem)
                                              : std::vector<std::string>();
  if (hashes.empty()) return problem.empty() ? "its signature cannot be read here" : problem;
  return install::PinProblem(publisher, hashes);
}

void VerifySignature(ScratchFile& file, const std::string& roots, const install::Publisher& expected,
                     InstallerAnswer& answer) {
  const std::string tableProblem = install::CertificateTableProblem(file);
  std::vector<std::string> command = {"osslsigncode", "verify", "-in", file.path()};
  if (!roots.empty()) command.insert(command.end(), {"-CAfile", roots});
  const ToolRun run = RunTool(command);
  if (!run.started) {
    answer.problem = "its signature cannot be checked here: osslsigncode is not installed";
    return;
  }
  answer.signer = SignerName(run.output);
  const std::string publisher = GbkRunToConsole(expected.name);
  if (!tableProblem.empty()) {
    answer.problem = tableProblem;
  } else if (run.exitCode != 0) {
    answer.problem = "the signature does not verify or does not chain to a trusted root";
  } else if (answer.signer != publisher) {
    answer.problem = "the signer is not " + publisher;
  } else {
    answer.problem = PinProblemOf(file, roots, expected);
    answer.signedByPublisher = answer.problem.empty();
  }
}

}  // namespace

InstallerAnswer FetchInstaller(const std::string& address, const std::string& roots,
                               const install::Publisher& publisher) {
  InstallerAnswer answer;
  ScratchFile file;
  if (!file.ok()) {
    answer.fetch.failure = "no scratch file for the download";
    return answer;
  }
  const uint64_t limit = static_cast<uint64_t>(build::kMaxInstallerBytes);
  answer.fetch = CurlTransfer(address, file, limit + 1, 0, answer.tooLarge);
  // The program runs only an installer that arrived whole.
  if (answer.fetch.cutShort) answer.fetch.status = 0;
  answer.size = file.Kept();
  if (answer.fetch.status == 200 && !answer.tooLarge) VerifySignature(file, roots, publisher, answer);
  return answer;
}

}  // namespace check
