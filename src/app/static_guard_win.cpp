// Guards of function-local statics, which threads may reach at once (the WinInet entry
// points are first used by whichever thread downloads first). The C++ library's guard
// throws on a recursive initialisation and so links the exception runtime and the unwinder
// into a program that catches nothing; this one ends the process instead. The layout is
// the compiler's: it reads the first byte, set once the object is constructed; the second
// word holds the thread that constructs it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace {

char* GuardDone(std::uint64_t* guard) { return reinterpret_cast<char*>(guard); }
long* GuardOwner(std::uint64_t* guard) { return reinterpret_cast<long*>(guard) + 1; }

}  // namespace

extern "C" int __cxa_guard_acquire(std::uint64_t* guard) {
  const long self = static_cast<long>(GetCurrentThreadId());
  for (;;) {
    if (__atomic_load_n(GuardDone(guard), __ATOMIC_ACQUIRE) != 0) return 0;
    long owner = 0;
    if (__atomic_compare_exchange_n(GuardOwner(guard), &owner, self, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      if (__atomic_load_n(GuardDone(guard), __ATOMIC_ACQUIRE) == 0) return 1;
      __atomic_store_n(GuardOwner(guard), 0L, __ATOMIC_RELEASE);  // finished meanwhile
      return 0;
    }
    if (owner == self) std::abort();  // the initialiser reached its own static
    Sleep(1);
  }
}

extern "C" void __cxa_guard_release(std::uint64_t* guard) {
  __atomic_store_n(GuardDone(guard), char{1}, __ATOMIC_RELEASE);
  __atomic_store_n(GuardOwner(guard), 0L, __ATOMIC_RELEASE);
}

// The initialiser did not finish (it threw, where exceptions exist): the next caller tries again.
extern "C" void __cxa_guard_abort(std::uint64_t* guard) { __atomic_store_n(GuardOwner(guard), 0L, __ATOMIC_RELEASE); }
