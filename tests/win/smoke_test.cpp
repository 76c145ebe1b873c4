/*
 * Checks that narrow Windows calls read text as GBK, code page 936.
 */
#include <windows.h>
#include <gtest/gtest.h>
TEST(Smoke, CodePageIsGbk) { EXPECT_EQ(GetACP(), 936u); }
