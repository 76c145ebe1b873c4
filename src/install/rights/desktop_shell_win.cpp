#include "install/rights/desktop_shell_win.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <vector>

#include "install/rights/session_user_win.h"
#include "platform/com_win.h"
#include "platform/token_win.h"

namespace install {
namespace {

using platform::TokenInformation;
using platform::UserSid;

TokenElevation ElevationOf(HANDLE token) {
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size)) return TokenElevation::kDefault;
  if (type == TokenElevationTypeFull) return TokenElevation::kFull;
  if (type == TokenElevationTypeLimited) return TokenElevation::kLimited;
  return TokenElevation::kDefault;
}

bool SameUser(HANDLE a, HANDLE b) {
  const std::vector<BYTE> first = TokenInformation(a, TokenUser);
  const std::vector<BYTE> second = TokenInformation(b, TokenUser);
  if (first.empty() || second.empty()) return false;
  return ::EqualSid(UserSid(first), UserSid(second)) != FALSE;
}

using platform::ComApartment;
using platform::ComPtr;

// The desktop window's shell automation object, which runs in the shell's process.
bool DesktopShellDispatch(ComPtr<IShellDispatch2>& dispatch) {
  ComPtr<IShellWindows> windows;
  if (FAILED(
          ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.outVoid())))
    return false;
  VARIANT desktop;
  ::VariantInit(&desktop);
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  VARIANT empty;
  ::VariantInit(&empty);
  long handle = 0;
  ComPtr<IDispatch> found;
  if (windows.get()->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH, found.out()) != S_OK ||
      !found)
    return false;
  ComPtr<IServiceProvider> services;
  ComPtr<IShellBrowser> browser;
  ComPtr<IShellView> view;
  ComPtr<IDispatch> background;
  ComPtr<IShellFolderViewDual> folderView;
  ComPtr<IDispatch> application;
  return SUCCEEDED(found.get()->QueryInterface(IID_IServiceProvider, services.outVoid())) &&
         SUCCEEDED(services.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.outVoid())) &&
         SUCCEEDED(browser.get()->QueryActiveShellView(view.out())) &&
         SUCCEEDED(view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.outVoid())) &&
         SUCCEEDED(background.get()->QueryInterface(IID_IShellFolderViewDual, folderView.outVoid())) &&
         SUCCEEDED(folderView.get()->get_Application(application.out())) && application &&
         SUCCEEDED(application.get()->QueryInterface(IID_IShellDispatch2, dispatch.outVoid()));
}

// A VARIANT holding a copy of `text`, freed when it goes out of scope.
class TextVariant {
 public:
  explicit TextVariant(const std::wstring& text) {
    ::VariantInit(&value_);
    value_.vt = VT_BSTR;
    value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~TextVariant() { ::VariantClear(&value_); }
  TextVariant(const TextVariant&) = delete;
  TextVariant& operator=(const TextVariant&) = delete;
  bool ok() const { return value_.bstrVal != nullptr; }
  const VARIANT& get() const { return value_; }

 private:
  VARIANT value_;
};

// Wine reports every administrator's token as the elevated half of a split one, yet both
// halves are the same Unix user with the same rights and no desktop shell process runs:
// there is nothing to step down to, as with UAC off.
bool RunsUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Polls for the desktop shell's window for a few seconds, in the first call only: a shell
// that is not back by then is not waited for again on every start. True when one came.
bool WaitOnceForDesktopShell() {
  constexpr DWORD kShellWaitMs = 5000;
  constexpr DWORD kPollMs = 250;
  static LONG waited = 0;  // starts come from the window's thread and the installer's
  if (::InterlockedExchange(&waited, 1)) return false;
  for (DWORD slept = 0; slept < kShellWaitMs; slept += kPollMs) {
    if (::GetShellWindow()) return true;
    ::Sleep(kPollMs);
  }
  return ::GetShellWindow() != nullptr;
}

}  // namespace

TokenElevation OwnElevation() {
  if (RunsUnderWine()) return TokenElevation::kDefault;
  const platform::KernelHandle own = platform::OwnProcessToken();
  return own ? ElevationOf(own.get()) : TokenElevation::kDefault;
}

DesktopShell FindDesktopShell() {
  DesktopShell shell;
  HWND window = ::GetShellWindow();
  DWORD pid = 0;
  if (!window || !::GetWindowThreadProcessId(window, &pid) || pid == 0) return shell;
  platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  HANDLE opened = nullptr;
  if (!process || !::OpenProcessToken(process.get(), TOKEN_DUPLICATE | TOKEN_QUERY, &opened)) return shell;
  platform::KernelHandle shellToken(opened);
  HANDLE duplicate = nullptr;
  if (!::DuplicateTokenEx(shellToken.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &duplicate))
    return shell;
  shell.token.reset(duplicate);
  const platform::KernelHandle own = platform::OwnProcessToken();
  shell.facts.found = true;
  shell.facts.sameUser = own && SameUser(own.get(), shell.token.get());
  shell.facts.elevated = ElevationOf(shell.token.get()) == TokenElevation::kFull;
  return shell;
}

StartRightsChoice ChooseDesktopRights(ProgramUse use, FolderWriters folder) {
  StartFacts facts;
  facts.own = OwnElevation();
  DesktopShell shell = FindDesktopShell();
  const platform::KernelHandle own = platform::OwnProcessToken();
  platform::KernelHandle unelevated;
  // The facts below cost a look at the session or at every process: read only where the
  // shell gives no answer.
  if (facts.own != TokenElevation::kLimited && (!shell.facts.found || shell.facts.elevated)) {
    if (!shell.facts.found) facts.desktopUserIsUs = own && SessionUserIs(own.get());
    if (facts.own == TokenElevation::kFull) {
      unelevated = own ? UnelevatedTokenOfUser(own.get()) : platform::KernelHandle();
      // Explorer restarting, or a shell slow to come up: wait for it a little, once.
      if (!unelevated && !shell.facts.found && WaitOnceForDesktopShell()) shell = FindDesktopShell();
    }
  }
  facts.shell = shell.facts;
  facts.unelevatedProcessOfOurs = static_cast<bool>(unelevated);
  facts.folder = folder;
  facts.use = use;
  StartRightsChoice result{ChooseStartRights(facts), {}};
  if (result.choice.rights == StartRights::kShellToken) result.token = std::move(shell.token);
  if (result.choice.rights == StartRights::kUnelevatedToken) result.token = std::move(unelevated);
  return result;
}

bool StartThroughShell(const std::wstring& path, const std::wstring& parameters, const std::wstring& directory,
                       int show) {
  const ComApartment apartment;
  ComPtr<IShellDispatch2> shell;
  if (!DesktopShellDispatch(shell)) return false;
  BSTR file = ::SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
  if (!file) return false;
  const TextVariant arguments(parameters), folder(directory), verb(L"open");
  VARIANT showAs;
  ::VariantInit(&showAs);
  showAs.vt = VT_I4;
  showAs.lVal = show;
  const bool started = arguments.ok() && folder.ok() && verb.ok() &&
                       SUCCEEDED(shell.get()->ShellExecute(file, arguments.get(), folder.get(), verb.get(), showAs));
  ::SysFreeString(file);
  return started;
}

ActAsUser::ActAsUser(HANDLE token) : active_(token && ::ImpersonateLoggedOnUser(token)) {}

ActAsUser::~ActAsUser() {
  if (active_ && !::RevertToSelf()) ::ExitProcess(1);
}

}  // namespace install
