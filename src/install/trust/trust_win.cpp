#include "install/trust/trust_win.h"

#include <windows.h>
// wincrypt.h before wintrust.h: the lean windows.h leaves it out.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <utility>
#include <vector>

#include "install/trust/certificate_table.h"
#include "install/trust/drive_path.h"
#include "install/trust/machine_chain_win.h"
#include "install/trust/trust_verdict.h"
#include "platform/busy_file_win.h"
#include "platform/gbk_text.h"
#include "platform/number_digits.h"
#include "platform/system_library_win.h"
#include "platform/text_win.h"

namespace install {
namespace {

// wintrust.dll and crypt32.dll are not KnownDLLs: loaded from System32, never imported.
struct TrustApi {
  using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);
  using ProvDataFn = CRYPT_PROVIDER_DATA*(WINAPI*)(HANDLE);
  using ProvSignerFn = CRYPT_PROVIDER_SGNR*(WINAPI*)(CRYPT_PROVIDER_DATA*, DWORD, BOOL, DWORD);
  using GetNameFn = DWORD(WINAPI*)(PCCERT_CONTEXT, DWORD, DWORD, void*, LPWSTR, DWORD);

  platform::SystemLibrary wintrust{L"wintrust.dll"};
  platform::SystemLibrary crypt32{L"crypt32.dll"};
  WinVerifyTrustFn verify = wintrust.Get<WinVerifyTrustFn>("WinVerifyTrust");
  ProvDataFn provData = wintrust.Get<ProvDataFn>("WTHelperProvDataFromStateData");
  ProvSignerFn provSigner = wintrust.Get<ProvSignerFn>("WTHelperGetProvSignerFromChain");
  GetNameFn getName = crypt32.Get<GetNameFn>("CertGetNameStringW");

  bool complete() const { return verify && provData && provSigner && getName; }
};

bool Refuse(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// A certificate name for the log line: GBK, as the log is, and no control characters
// that could forge or break lines.
std::string ForLog(const std::wstring& name) {
  if (name.empty()) return "(no name)";
  std::string text = platform::Narrow(name);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

std::string DescribeVerdict(LONG status) {
  const char* what;
  switch (status) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
      what = "unsigned";
      break;
    case TRUST_E_BAD_DIGEST:
    case TRUST_E_CERT_SIGNATURE:
    case TRUST_E_NO_SIGNER_CERT:
      what = "signature invalid";
      break;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
    case CERT_E_EXPIRED:
    case CERT_E_REVOKED:
    case CERT_E_WRONG_USAGE:
    case TRUST_E_EXPLICIT_DISTRUST:
    case TRUST_E_SUBJECT_NOT_TRUSTED:
      what = "signer not trusted";
      break;
    default:
      what = "signature rejected";
      break;
  }
  return std::string(what) + " " + platform::ErrorCodeText(static_cast<DWORD>(status));
}

std::wstring CommonName(const TrustApi& api, PCCERT_CONTEXT cert) {
  void* oid = const_cast<char*>(szOID_COMMON_NAME);
  DWORD n = api.getName(cert, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (n <= 1) return {};
  std::wstring name(n, L'\0');
  n = api.getName(cert, CERT_NAME_ATTR_TYPE, 0, oid, &name[0], n);
  name.resize(n ? n - 1 : 0);
  return name;
}

// The time the signer's chain is judged at: the time stamp's, where its own signer chains
// to a root of the machine as well, else now. WinVerifyTrust takes the stamp's time on
// the user's roots too, and a stamp from an authority only a user trusts would let an
// expired or not yet valid certificate pass.
FILETIME VouchedSigningTime(const CRYPT_PROVIDER_SGNR& signer) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  if (signer.csCounterSigners == 0 || !signer.pasCounterSigners) return signer.sftVerifyAsOf;
  const CRYPT_PROVIDER_SGNR& stamper = signer.pasCounterSigners[0];
  if (stamper.csCertChain == 0 || !stamper.pasCertChain) return now;
  std::vector<PCCERT_CONTEXT> chain;
  for (DWORD i = 0; i < stamper.csCertChain; ++i) chain.push_back(stamper.pasCertChain[i].pCert);
  return CheckMachineTimeStamper(chain.data(), chain.size(), signer.sftVerifyAsOf).empty() ? signer.sftVerifyAsOf : now;
}

// After WinVerifyTrust accepted the file's signature: the signer must chain to a root of
// the machine, carry the publisher's name and, where the build pins keys, have one of them
// in its chain. Returns the refusal, or empty when the signer is accepted.
std::string CheckSigner(const TrustApi& api, HANDLE state, const std::wstring& name, const Publisher& publisher) {
  CRYPT_PROVIDER_DATA* provider = api.provData(state);
  CRYPT_PROVIDER_SGNR* signer = provider ? api.provSigner(provider, 0, FALSE, 0) : nullptr;
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert ||
      !provider->hMsg) {
    return "no signer certificate";
  }
  // WinVerifyTrust trusts the user's roots too, and Wine 8 skips the Authenticode policy
  // for certificates signed with SHA-256: the chain is built again, the machine's way.
  std::vector<std::string> keyHashes;
  std::string problem =
      CheckMachineChain(signer->pasCertChain[0].pCert, provider->hMsg, VouchedSigningTime(*signer), keyHashes);
  if (!problem.empty()) return problem;

  const std::wstring signerName = CommonName(api, signer->pasCertChain[0].pCert);
  if (signerName != name) return "signer " + ForLog(signerName) + " is not the publisher";
  return PinProblem(publisher, keyHashes);
}

// The held file, read at offsets without moving anything another reader depends on.
class HeldFileBytes final : public FileBytes {
 public:
  explicit HeldFileBytes(HANDLE file) : file_(file) {}
  uint64_t Size() override {
    LARGE_INTEGER size = {};
    return ::GetFileSizeEx(file_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return ::ReadFile(file_, buffer, static_cast<DWORD>(size), &read, &at) && read == size;
  }

 private:
  HANDLE file_;
};

// Why the file held open as `file` could be swapped for another after the check; empty
// when it cannot. The handle pins the file, whatever way led to it, and the program is
// started by the path the handle names (see HeldProgramPath); only a drive that answers
// for its own files (network, removable) can hand out another file under that path.
std::string SwappablePathProblem(HANDLE file) {
  const std::wstring held = HeldFilePath(file);
  if (held.empty()) return "its path cannot be read back";
  if (held.compare(0, 2, L"\\\\") == 0) return "it lies on a network drive";
  const UINT drive = held.size() >= 3 && held[1] == L':' ? ::GetDriveTypeW(held.substr(0, 3).c_str()) : DRIVE_UNKNOWN;
  if (drive != DRIVE_FIXED) return "it does not lie on a fixed local drive";
  return {};
}

}  // namespace

std::string NotOnFixedLocalDrive(const std::wstring& path) {
  const std::wstring root = DriveRootOf(path);
  const UINT type = root.empty() ? DRIVE_UNKNOWN : ::GetDriveTypeW(root.c_str());
  if (type == DRIVE_FIXED) return {};
  const bool server = root.empty() && path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
                      (path[1] == L'\\' || path[1] == L'/');
  return server || type == DRIVE_REMOTE ? "it lies on a network drive" : "it does not lie on a fixed local drive";
}

std::wstring HeldFilePath(HANDLE file) {
  std::vector<wchar_t> name(32768);
  const DWORD length = ::GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= name.size()) return {};
  std::wstring path(name.data(), length);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::wstring HeldProgramPath(HANDLE file, const std::wstring& lookedUp) {
  const std::wstring held = HeldFilePath(file);
  // Doubled separators and short names are spellings of the same path.
  std::vector<wchar_t> full(32768), longer(32768);
  const DWORD length = ::GetFullPathNameW(lookedUp.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return held;
  const DWORD longLength = ::GetLongPathNameW(full.data(), longer.data(), static_cast<DWORD>(longer.size()));
  const std::wstring asked = longLength > 0 && longLength < longer.size() ? std::wstring(longer.data(), longLength)
                                                                          : std::wstring(full.data(), length);
  if (::CompareStringOrdinal(held.c_str(), static_cast<int>(held.size()), asked.c_str(), static_cast<int>(asked.size()),
                             TRUE) == CSTR_EQUAL)
    return lookedUp;
  return held;
}

bool OpenVerifiedProgram(const std::wstring& widePath, const Publisher& publisher, platform::FileHandle& held,
                         std::string* reason) {
  held.reset();
  // A publisher name that is not valid GBK matches nobody.
  const std::wstring expected =
      platform::FindInvalidGbk(publisher.name) == std::string::npos ? platform::Widen(publisher.name) : std::wstring();
  if (expected.empty()) return Refuse(reason, "no publisher to check the signer against");
  if (widePath.empty()) return Refuse(reason, "bad file name");
  // Opening a file on a server would log on to it with our identity, before any check.
  std::string remote = NotOnFixedLocalDrive(widePath);
  if (!remote.empty()) return Refuse(reason, std::move(remote));

  // Read sharing only: from here on nobody can write, replace or delete the file, and
  // one that somebody already has open for writing cannot be opened at all.
  platform::FileHandle file;
  const bool opened = platform::RetryWhileBusy([&] {
    file.reset(::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
  });
  if (!opened) return Refuse(reason, "cannot open the file, " + platform::DescribeFileError(::GetLastError()));

  std::string swappable = SwappablePathProblem(file.get());
  if (!swappable.empty()) return Refuse(reason, std::move(swappable));

  // The system's check accepts data hidden after the signature unless the machine opted
  // in to refusing it; this one always refuses it.
  HeldFileBytes bytes(file.get());
  std::string layout = CertificateTableProblem(bytes);
  if (!layout.empty()) return Refuse(reason, std::move(layout));

  TrustApi api;
  if (!api.complete()) return Refuse(reason, "signature check unavailable");

  // The check reads through our handle, so it sees exactly what stays locked.
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = widePath.c_str();
  fileInfo.hFile = file.get();

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation look-ups: they can hang for minutes without a network.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwUIContext = WTD_UICONTEXT_EXECUTE;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  HWND noWindow = reinterpret_cast<HWND>(INVALID_HANDLE_VALUE);  // no interactive user
  const LONG status = api.verify(noWindow, &action, &data);
  std::string refusal = UseOfVerdict(status) == VerdictUse::kRefused
                            ? DescribeVerdict(status)
                            : CheckSigner(api, data.hWVTStateData, expected, publisher);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  api.verify(noWindow, &action, &data);

  if (!refusal.empty()) return Refuse(reason, std::move(refusal));
  held = std::move(file);
  return true;
}

}  // namespace install
