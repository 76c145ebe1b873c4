#include "install/desktop_shell_win.h"

namespace install {

platform::KernelHandle DesktopUserToken() {
  HWND shell = ::GetShellWindow();
  DWORD pid = 0;
  if (!shell || !::GetWindowThreadProcessId(shell, &pid) || pid == 0) return {};
  platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  HANDLE own = nullptr;
  if (!process || !::OpenProcessToken(process.get(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) return {};
  platform::KernelHandle shellToken(own);
  HANDLE duplicate = nullptr;
  if (!::DuplicateTokenEx(shellToken.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary,
                          &duplicate))
    return {};
  return platform::KernelHandle(duplicate);
}

// A null token is never passed on, and active_ stays false.
ActAsUser::ActAsUser(HANDLE token) : active_(token && ::ImpersonateLoggedOnUser(token)) {}

ActAsUser::~ActAsUser() {
  if (active_) ::RevertToSelf();
}

}  // namespace install
