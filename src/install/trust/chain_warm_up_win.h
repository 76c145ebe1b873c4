// The local machine's chain engine, made ahead of the first signature check. Making it
// reads every certificate of the machine's stores (tens of milliseconds), which the
// start-up's network fetches can hide; a later chain build in the process reuses it.
#pragma once

#include <windows.h>

#include "platform/system_library_win.h"
#include "platform/unique_handle_win.h"

namespace install {

// Starts a thread that builds one throwaway chain on the local machine's engine. Wait()
// returns once that thread has ended (so no window can ever meet it); the library that
// holds the engine stays loaded while this object lives. Where no thread can be made,
// nothing is made ahead and the first check makes the engine as before.
class MachineChainWarmUp {
 public:
  MachineChainWarmUp();
  ~MachineChainWarmUp() { Wait(); }
  MachineChainWarmUp(const MachineChainWarmUp&) = delete;
  MachineChainWarmUp& operator=(const MachineChainWarmUp&) = delete;

  void Wait();

 private:
  static DWORD WINAPI Run(void* self);

  platform::SystemLibrary crypt32_;  // set by the thread, read after it ended
  platform::KernelHandle thread_;
};

}  // namespace install
