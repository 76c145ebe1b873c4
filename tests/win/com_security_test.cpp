// The process's COM security is set by the first apartment, before any object is called.
#include "platform/com_win.h"

#include <gtest/gtest.h>

namespace {

TEST(ComSecurity, TheFirstApartmentSetsTheProcesssSecurity) {
  const platform::ComApartment apartment;
  ASSERT_TRUE(apartment.ok());
  EXPECT_TRUE(platform::SecureComOnce());
  // Set once for the process: a second setting is refused where the system keeps it.
  const HRESULT again = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  if (again == S_OK) GTEST_SKIP() << "this system takes every setting of the process's COM security (Wine)";
  EXPECT_EQ(again, RPC_E_TOO_LATE);
}

}  // namespace
