#include "install/rights/session_user_win.h"

#include <tlhelp32.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "platform/system_library_win.h"
#include "platform/token_win.h"

namespace install {
namespace {

using platform::TokenInformation;
using platform::UserSid;

// One text the session holds (its user's name or domain); empty when it cannot be read.
std::wstring SessionText(const platform::SystemLibrary& wts, WTS_INFO_CLASS kind) {
  using Query = BOOL(WINAPI*)(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
  using Free = void(WINAPI*)(PVOID);
  const auto query = wts.Get<Query>("WTSQuerySessionInformationW");
  const auto free = wts.Get<Free>("WTSFreeMemory");
  wchar_t* text = nullptr;
  DWORD bytes = 0;
  if (!query || !free || !query(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, kind, &text, &bytes) || !text)
    return {};
  std::wstring value(text);
  free(text);
  return value;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Medium integrity and up to, not including, high: what an unelevated user process has.
bool HasUserIntegrity(HANDLE token) {
  const std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel);
  if (label.empty()) return false;
  PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
  const DWORD level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1);
  return level >= SECURITY_MANDATORY_MEDIUM_RID && level < SECURITY_MANDATORY_HIGH_RID;
}

bool IsUnelevated(HANDLE token) {
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated == 0;
}

// The token of process `pid` as a primary token when it is an unelevated one of `user`.
platform::KernelHandle UnelevatedTokenOf(DWORD pid, PSID user) {
  const platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  HANDLE opened = nullptr;
  if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, &opened)) return {};
  const platform::KernelHandle token(opened);
  const std::vector<BYTE> owner = TokenInformation(token.get(), TokenUser);
  if (!UserSid(owner) || !::EqualSid(UserSid(owner), user) || !IsUnelevated(token.get()) ||
      !HasUserIntegrity(token.get()) || ::IsTokenRestricted(token.get()))
    return {};
  HANDLE primary = nullptr;
  if (!::DuplicateTokenEx(token.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
    return {};
  return platform::KernelHandle(primary);
}

}  // namespace

bool SessionUserIs(HANDLE token) {
  const std::vector<BYTE> user = TokenInformation(token, TokenUser);
  if (!UserSid(user)) return false;
  wchar_t name[256], domain[256];
  DWORD nameLength = 256, domainLength = 256;
  SID_NAME_USE kind;
  if (!::LookupAccountSidW(nullptr, UserSid(user), name, &nameLength, domain, &domainLength, &kind)) return false;
  const platform::SystemLibrary wts(L"wtsapi32.dll");
  return SameText(SessionText(wts, WTSUserName), name) && SameText(SessionText(wts, WTSDomainName), domain);
}

platform::KernelHandle UnelevatedTokenOfUser(HANDLE token) {
  const std::vector<BYTE> user = TokenInformation(token, TokenUser);
  DWORD session = 0;
  if (!UserSid(user) || !::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) return {};
  const platform::FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    DWORD processSession = 0;
    if (entry.th32ProcessID == ::GetCurrentProcessId() ||
        !::ProcessIdToSessionId(entry.th32ProcessID, &processSession) || processSession != session)
      continue;
    platform::KernelHandle found = UnelevatedTokenOf(entry.th32ProcessID, UserSid(user));
    if (found) return found;
  }
  return {};
}

}  // namespace install
