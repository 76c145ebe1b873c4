// The program's own share of the C and C++ runtimes, linked into the program only (never into
// the test binaries, which rely on exceptions).
//
// The program is built without exceptions, so the standard library's error paths end the
// process, as a library built without exceptions does itself: abort at once. Defining
// them here keeps the library's exception classes, their strings and its demangling
// terminate handler (together over 100 KB) out of the exe.
#include <bits/functexcept.h>  // declares the std::__throw_* helpers
#include <cstdlib>
#include <new>

#include <windows.h>

namespace std {

void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }

}  // namespace std

namespace __gnu_cxx {

// The default terminate handler demangles the type of the exception in flight to print
// it on the console, which a windowed program does not have.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// Allocation failure ends the process, as the bad_alloc that the library's operator new
// throws would in a program that catches nothing; without it no exception object, no
// throw and no unwinder are linked.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) std::abort();
  return memory;
}

#if defined(__i386__)
// The start-up code patches references to data in DLLs that the linker could not import
// directly. The 32-bit program has none (its linker script fails the link if one
// appears), so the patcher, with its error printing and section lookup, stays out.
extern "C" void _pei386_runtime_relocator() {}

// The start-up code installs this as the last-chance exception filter. The runtime's own
// turns a crash into a C signal for a handler set with signal(), which nothing in the
// program sets; then, as here, it hands the crash to the filter that was there before
// (if any) and otherwise to the system.
extern "C" {
LPTOP_LEVEL_EXCEPTION_FILTER __mingw_oldexcpt_handler;
LONG WINAPI _gnu_exception_handler(EXCEPTION_POINTERS* exception) {
  return __mingw_oldexcpt_handler != nullptr ? __mingw_oldexcpt_handler(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// The runtime's maths error reporter, which prints to a console, is installed only in
// its debugging set-up, never here; this one keeps the default handling.
int _matherr(struct _exception*) { return 0; }
}
#endif
