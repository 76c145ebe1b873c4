#include "app/single_run_win.h"

#include <windows.h>

#include <string>

#include "platform/number_digits.h"

namespace app {

SingleRun::SingleRun(int gameNumber) {
  // The session's namespace: another user signed in on the same machine runs their own.
  std::wstring name = L"Local\\pdrop2-game-";
  for (char digit : platform::SignedDecimalText(gameNumber)) name += static_cast<wchar_t>(digit);  // ASCII digits
  claim_.reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = ::GetLastError();
  // A claim we may not open is held by a run of other rights. Any other failure to make
  // one must not cost the player the game: the run goes on unguarded.
  first_ = claim_ ? error != ERROR_ALREADY_EXISTS : error != ERROR_ACCESS_DENIED;
}

}  // namespace app
