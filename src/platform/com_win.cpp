#include "platform/com_win.h"

namespace platform {
namespace {

bool SecureCom() {
  // Only the first call in a process takes effect; one after any marshalling fails.
  const HRESULT result = ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NO_CUSTOM_MARSHAL, nullptr);
  return SUCCEEDED(result);
}

}  // namespace

bool SecureComOnce() {
  static const bool secured = SecureCom();
  return secured;
}

}  // namespace platform
