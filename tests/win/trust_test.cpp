// The signature check on real signed files. tools/make-test-signing (the ctest fixture
// win.trust_samples) makes copies of a program that exits with 7: unsigned, signed by
// the publisher, by a foreign signer (CN "测试发行商") under the same CA, self-signed
// with the publisher's name, publisher-signed with a code byte flipped, publisher-signed
// with data hidden in the certificate table, and signed with the publisher's name by two
// more authorities: one the machine trusts but no build pins ("impostor"), one only the
// user's own Root store holds ("userroot"). The test prefix trusts the CA and the first
// of them machine-wide; PDROP_TEST_CA_PIN is the CA's pin.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "install/trust/chain_warm_up_win.h"
#include "install/trust/machine_chain_win.h"
#include "install/trust/trust_win.h"
#include "platform/unique_handle_win.h"
#include "standin_fixture.h"

namespace {

const char kForeign[] = "测试发行商";  // GBK here, as all the program's texts

class TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fixture::SamplesFolder().empty()) << "PDROP_TRUST_SAMPLES is not set: run through ctest";
    ASSERT_NE(GetFileAttributesA(Sample("publisher.exe").c_str()), INVALID_FILE_ATTRIBUTES)
        << "no samples in " << fixture::SamplesFolder();
  }
  static std::string Sample(const char* name) { return fixture::Sample(name); }
};

struct Case {
  const char* file;
  std::string publisher;
  bool accepted;
  std::string reason;     // how the refusal's text starts
  std::string pins = "";  // the publisher's pins setting
};

std::string TestCaPin() {
  const char* pin = std::getenv("PDROP_TEST_CA_PIN");
  return pin ? pin : "";
}

install::Publisher NameOnly(const std::string& name) { return install::ReadPublisher(name.c_str(), ""); }

TEST_F(TrustTest, AcceptsOnlyThePublishersIntactSignedFile) {
  // The machine's engine made ahead, as start-up makes it: the cases are checked on it.
  install::MachineChainWarmUp chainEngine;
  chainEngine.Wait();
  const std::string publisher = build::kPublisher;
  const std::string pinned = TestCaPin();
  ASSERT_EQ(pinned.size(), 64u) << "PDROP_TEST_CA_PIN is not set: run through ctest";
  const std::string otherPin(64, 'a');
  const std::string wrongSigner = std::string("signer ") + publisher + " is not the publisher";
  std::vector<Case> cases = {
      {"publisher.exe", publisher, true, ""},
      {"unsigned.exe", publisher, false, "unsigned"},
      {"tampered.exe", publisher, false, "signature invalid"},
      {"padded.exe", publisher, false, "data after the signature"},
      {"untrusted.exe", publisher, false, "signer not trusted"},
      {"foreign.exe", publisher, false, std::string("signer ") + kForeign + " is not the publisher"},
      {"missing.exe", publisher, false, "cannot open the file, error 2"},
      // The name is compared as a whole, and the setting decides who the publisher is.
      {"foreign.exe", kForeign, true, ""},
      {"foreign.exe", std::string(kForeign, sizeof kForeign - 3), false, "signer "},
      {"publisher.exe", publisher.substr(0, publisher.size() - 1), false, wrongSigner},
      {"publisher.exe", publisher + " Ltd", false, wrongSigner},
      {"publisher.exe", "", false, "no publisher"},
      // Roots come from the machine alone: one that only the user trusts makes nobody
      // the publisher, pinned or not.
      {"userroot.exe", publisher, false, "signer not trusted"},
      {"userroot.exe", publisher, false, "signer not trusted", pinned},
      // Without pins the name decides, whichever trusted authority issued it; with
      // them, a key of the chain must be pinned: the test CA's is, the other's is not.
      {"impostor.exe", publisher, true, ""},
      {"impostor.exe", publisher, false, "no key in the signer's chain is pinned", pinned},
      {"publisher.exe", publisher, true, "", pinned},
      {"publisher.exe", publisher, true, "", otherPin + ";" + pinned},
      {"publisher.exe", publisher, false, "no key in the signer's chain is pinned", otherPin},
      {"publisher.exe", publisher, false, "the build's publisher pins are not usable", "not a pin"},
      // A pin does not stand in for the name.
      {"foreign.exe", publisher, false, std::string("signer ") + kForeign + " is not the publisher", pinned},
  };
  // Letter case matters too.
  for (size_t i = 0; i < publisher.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(publisher[i]);
    if (std::isalpha(c)) {
      std::string flipped = publisher;
      flipped[i] = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
      cases.push_back({"publisher.exe", flipped, false, wrongSigner});
      break;
    }
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " for publisher \"" + c.publisher + "\", pins \"" + c.pins + "\"");
    platform::FileHandle held;
    std::string reason;
    const install::Publisher who = install::ReadPublisher(c.publisher.c_str(), c.pins.c_str());
    EXPECT_EQ(install::OpenVerifiedProgram(Wide(Sample(c.file)), who, held, &reason), c.accepted) << reason;
    EXPECT_EQ(static_cast<bool>(held), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(reason.compare(0, c.reason.size(), c.reason), 0) << reason;
    }
  }
}

TEST_F(TrustTest, HeldFileCannotBeChangedButCanBeStarted) {
  const std::string path = Sample("publisher.exe");
  platform::FileHandle held;
  ASSERT_TRUE(install::OpenVerifiedProgram(Wide(path), NameOnly(build::kPublisher), held, nullptr));

  platform::FileHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(MoveFileA(path.c_str(), Sample("moved.exe").c_str()));

  // The shell opens the image for reading and executing, which read sharing allows.
  SHELLEXECUTEINFOA run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpFile = path.c_str();
  run.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExA(&run)) << GetLastError();
  platform::KernelHandle process(run.hProcess);
  ASSERT_TRUE(process);
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
  EXPECT_EQ(exitCode, 7u);

  // Once let go, the file is an ordinary file again.
  held.reset();
  writer.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(writer) << GetLastError();
}

TEST_F(TrustTest, RefusesAFileSomebodyIsStillWriting) {
  // Whoever holds a write handle could change the file after the check.
  const std::string path = Sample("publisher.exe");
  platform::FileHandle writer(
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer) << GetLastError();
  platform::FileHandle held;
  std::string reason;
  EXPECT_FALSE(install::OpenVerifiedProgram(Wide(path), NameOnly(build::kPublisher), held, &reason));
  EXPECT_FALSE(held);
  EXPECT_EQ(reason, "cannot open the file, error 32, tried for 10 s");
}

TEST_F(TrustTest, AFileAScannerHoldsForAMomentIsCheckedOnceLetGo) {
  const std::string path = Sample("publisher.exe");
  platform::FileHandle scanner(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner) << GetLastError();
  std::thread letGo([&scanner] {
    Sleep(1500);
    scanner.reset();
  });
  platform::FileHandle held;
  std::string reason;
  EXPECT_TRUE(install::OpenVerifiedProgram(Wide(path), NameOnly(build::kPublisher), held, &reason)) << reason;
  letGo.join();
}

// The held file is pinned, not the way to it: a program reached through a link or
// junction (moved AppData) is taken and started by the path its handle names, which no
// re-pointed link can change; the same file by its own path keeps its own spelling.
// (The fixture's "reparse/link" is a link to "reparse/target".)
TEST_F(TrustTest, TakesAProgramReachedThroughALinkByThePathItsHandleNames) {
  const std::string target = Sample("reparse") + "\\target\\publisher.exe";
  ASSERT_TRUE(fixture::CopySample("publisher.exe", target));
  platform::FileHandle held;
  std::string reason;
  const std::string viaLink = Sample("reparse") + "\\link\\publisher.exe";
  ASSERT_TRUE(install::OpenVerifiedProgram(Wide(viaLink), NameOnly(build::kPublisher), held, &reason)) << reason;
  const std::string started = platform::Narrow(install::HeldProgramPath(held.get(), Wide(viaLink)));
  EXPECT_EQ(_stricmp(started.c_str(), target.c_str()), 0) << started;
  EXPECT_FALSE(DeleteFileA(target.c_str())) << "the file is not held";
  held.reset();

  std::string upper = target;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(install::OpenVerifiedProgram(Wide(upper), NameOnly(build::kPublisher), held, &reason)) << reason;
  EXPECT_EQ(platform::Narrow(install::HeldProgramPath(held.get(), Wide(upper))), upper);
  held.reset();
  DeleteFileA(target.c_str());
}

}  // namespace

namespace {

// A certificate from a sample file, DER or PEM.
PCCERT_CONTEXT LoadCertificate(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  std::vector<BYTE> der(bytes.size());
  DWORD size = static_cast<DWORD>(der.size());
  if (bytes.rfind("-----BEGIN", 0) == 0) {
    if (!CryptStringToBinaryA(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr))
      return nullptr;
  } else {
    der.assign(bytes.begin(), bytes.end());
  }
  return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
}

// A time stamp's time counts only for a signer that chains to a machine root for time
// stamping: the publisher's code signing certificate is none, the test authority (which
// names no usage, so any) is one.
TEST(TimeStamper, OnlyAMachineRootedTimeStamperVouchesForTheTime) {
  const std::string samples = fixture::SamplesFolder();
  ASSERT_FALSE(samples.empty()) << "PDROP_TRUST_SAMPLES is not set: run through ctest";
  PCCERT_CONTEXT authority = LoadCertificate(samples + "\\ca.der");
  PCCERT_CONTEXT publisher = LoadCertificate(samples + "\\publisher.crt");
  ASSERT_TRUE(authority && publisher);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const PCCERT_CONTEXT rooted[] = {authority};
  EXPECT_EQ(install::CheckMachineTimeStamper(rooted, 1, now), "");
  const PCCERT_CONTEXT codeSigner[] = {publisher, authority};
  EXPECT_NE(install::CheckMachineTimeStamper(codeSigner, 2, now), "");
  EXPECT_NE(install::CheckMachineTimeStamper(rooted, 0, now), "");
  CertFreeCertificateContext(publisher);
  CertFreeCertificateContext(authority);
}

}  // namespace
