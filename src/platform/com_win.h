// RAII owners for COM: an interface pointer and a thread's apartment.
#pragma once

#include <objbase.h>

namespace platform {

// Releases a COM interface pointer when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** outVoid() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// Sets the process's COM security once, in the first apartment made: the objects we call
// out of process (the desktop shell's) may identify us but never act as us, and no object
// they hand back may bring its own unmarshalling code into our process. True when it is set.
bool SecureComOnce();

// COM for the calling thread, single-threaded, as long as the object lives, with the
// process's security set first (SecureComOnce).
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    if (ok_) SecureComOnce();
  }
  ~ComApartment() {
    if (ok_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace platform
