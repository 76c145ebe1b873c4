// For the chain's time limit on fetching a root.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "install/trust/machine_chain_win.h"

#include "platform/number_digits.h"
#include "platform/sha256.h"
#include "platform/system_library_win.h"

namespace install {
namespace {

// A root Windows has not fetched yet comes through its automatic root update: the list
// of roots, then the root itself, each fetch given this long, so at most 15 s in all.
constexpr DWORD kRootFetchTimeoutMs = 7500;

// crypt32.dll is not a KnownDLL: loaded from System32, never imported.
struct ChainApi {
  platform::SystemLibrary crypt32{L"crypt32.dll"};
  decltype(&::CertOpenStore) openStore = crypt32.Get<decltype(openStore)>("CertOpenStore");
  decltype(&::CertCloseStore) closeStore = crypt32.Get<decltype(closeStore)>("CertCloseStore");
  decltype(&::CertGetCertificateChain) getChain = crypt32.Get<decltype(getChain)>("CertGetCertificateChain");
  decltype(&::CertFreeCertificateChain) freeChain = crypt32.Get<decltype(freeChain)>("CertFreeCertificateChain");
  decltype(&::CertVerifyCertificateChainPolicy) policy =
      crypt32.Get<decltype(policy)>("CertVerifyCertificateChainPolicy");
  decltype(&::CryptEncodeObjectEx) encode = crypt32.Get<decltype(encode)>("CryptEncodeObjectEx");
  decltype(&::CertAddCertificateContextToStore) addToStore =
      crypt32.Get<decltype(addToStore)>("CertAddCertificateContextToStore");

  bool complete() const { return openStore && closeStore && getChain && freeChain && policy && encode && addToStore; }
};

// A handle released through the loaded library.
template <typename Handle, typename Release>
class Scoped {
 public:
  Scoped(Handle handle, Release release) : handle_(handle), release_(release) {}
  ~Scoped() {
    if (handle_) release_(handle_);
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  Handle get() const { return handle_; }

 private:
  Handle handle_;
  Release release_;
};
template <typename Handle, typename Release>
Scoped(Handle, Release) -> Scoped<Handle, Release>;

// The DER SubjectPublicKeyInfo of a certificate, hashed.
std::string KeyHash(const ChainApi& api, PCCERT_CONTEXT cert) {
  BYTE* der = nullptr;
  DWORD size = 0;
  if (!api.encode(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &cert->pCertInfo->SubjectPublicKeyInfo,
                  CRYPT_ENCODE_ALLOC_FLAG, nullptr, &der, &size)) {
    return {};
  }
  const platform::LocalMemory owned(der);
  return platform::Sha256(std::string_view(reinterpret_cast<const char*>(der), size));
}

// Builds the chain of `cert` for `usage` as of `asOf`, with the certificates in `carried`
// as intermediates, on the local machine's engine, and judges it by `policyOid`. Returns
// the refusal, or empty with `chainOut` owning the chain.
std::string MachineChainProblem(const ChainApi& api, PCCERT_CONTEXT cert, HCERTSTORE carried, const FILETIME& asOf,
                                LPCSTR usage, LPCSTR policyOid, PCCERT_CHAIN_CONTEXT& chainOut) {
  chainOut = nullptr;
  // The local machine's engine builds on the machine's stores alone: its roots are the
  // machine's own, the enterprise's and group policy's, never one only a user added.
  LPSTR usages[] = {const_cast<LPSTR>(usage)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  para.dwUrlRetrievalTimeout = kRootFetchTimeoutMs;
  // Revocation only from what is cached: a look-up on the network could keep the window
  // from appearing for minutes. Intermediates come with the signature or from the
  // machine's stores, never from an address a certificate names: a hostile file's
  // certificate could name an intranet host or a share.
  const DWORD flags =
      CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY | CERT_CHAIN_DISABLE_AIA;
  FILETIME when = asOf;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  if (!api.getChain(HCCE_LOCAL_MACHINE, cert, &when, carried, &para, flags, nullptr, &rawChain) || !rawChain) {
    return "signer not trusted " + platform::ErrorCodeText(::GetLastError());
  }
  if (rawChain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED) {
    api.freeChain(rawChain);
    return "signer revoked";
  }
  CERT_CHAIN_POLICY_PARA policyPara{};
  policyPara.cbSize = sizeof policyPara;
  policyPara.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  std::string problem;
  if (!api.policy(policyOid, rawChain, &policyPara, &status)) {
    problem = "signer not trusted " + platform::ErrorCodeText(::GetLastError());
  } else if (status.dwError == static_cast<DWORD>(CRYPT_E_REVOKED)) {
    problem = "signer revoked";
  } else if (status.dwError != ERROR_SUCCESS) {
    problem = "signer not trusted " + platform::ErrorCodeText(status.dwError);
  }
  if (!problem.empty()) {
    api.freeChain(rawChain);
    return problem;
  }
  chainOut = rawChain;
  return {};
}

}  // namespace

std::string CheckMachineChain(PCCERT_CONTEXT signer, HCRYPTMSG message, const FILETIME& asOf,
                              std::vector<std::string>& keyHashes) {
  keyHashes.clear();
  const ChainApi api;
  if (!api.complete()) return "signature check unavailable";

  // The issuing authorities the signature brings along; they are trusted through a root only.
  const Scoped carried(api.openStore(CERT_STORE_PROV_MSG, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, 0, message),
                       [&api](HCERTSTORE store) { api.closeStore(store, 0); });
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  std::string problem = MachineChainProblem(api, signer, carried.get(), asOf, szOID_PKIX_KP_CODE_SIGNING,
                                            CERT_CHAIN_POLICY_AUTHENTICODE, rawChain);
  if (!problem.empty()) return problem;
  const Scoped chain(rawChain, api.freeChain);

  const CERT_SIMPLE_CHAIN* simple = chain.get()->cChain ? chain.get()->rgpChain[0] : nullptr;
  for (DWORD i = 0; simple && i < simple->cElement; ++i) {
    std::string hash = KeyHash(api, simple->rgpElement[i]->pCertContext);
    if (hash.empty()) return "a key in the signer's chain cannot be read";
    keyHashes.push_back(std::move(hash));
  }
  if (keyHashes.empty()) return "no signer certificate";
  return {};
}

std::string CheckMachineTimeStamper(const PCCERT_CONTEXT* chain, size_t count, const FILETIME& asOf) {
  const ChainApi api;
  if (!api.complete()) return "signature check unavailable";
  if (count == 0 || !chain || !chain[0]) return "no time stamp signer";
  const Scoped carried(api.openStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr),
                       [&api](HCERTSTORE store) { api.closeStore(store, 0); });
  if (!carried.get()) return "signature check unavailable";
  for (size_t i = 1; i < count; ++i) {
    if (chain[i] && !api.addToStore(carried.get(), chain[i], CERT_STORE_ADD_USE_EXISTING, nullptr))
      return "signature check unavailable";
  }
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  std::string problem = MachineChainProblem(api, chain[0], carried.get(), asOf, szOID_PKIX_KP_TIMESTAMP_SIGNING,
                                            CERT_CHAIN_POLICY_BASE, rawChain);
  if (rawChain) api.freeChain(rawChain);
  return problem;
}

}  // namespace install
