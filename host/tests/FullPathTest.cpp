/*
 * Checks the host's path, system directory and error mode calls, each test starting the host on
 * its own temporary directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/testing.h"
#include "host/windows.h"
#include "host/winpath.h"

TEST(FullPath, ResolvesAgainstTheCurrentDirectory) {
  std::string root = host::test::TempDir("fullpath");
  host::test::Start(root);
  CreateDirectoryA("C:\\Games", nullptr);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Games"));
  char buf[260];
  LPSTR file = nullptr;
  // The file pointer points into buf, at the last path component.
  DWORD n = GetFullPathNameA("sub\\..\\Quel.Cfg", sizeof buf, buf, &file);
  EXPECT_STREQ(buf, "C:\\Games\\Quel.Cfg");
  EXPECT_EQ(n, std::string(buf).size());
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "Quel.Cfg");
  // On success the length leaves out the terminator.
  EXPECT_EQ(GetFullPathNameA(".", sizeof buf, buf, nullptr), 8u);
  EXPECT_STREQ(buf, "C:\\Games");
  // Too small: the size needed, terminator included.
  EXPECT_EQ(GetFullPathNameA("x", 4, buf, nullptr), 11u);
  // A drive the host does not have gives 0.
  EXPECT_EQ(GetFullPathNameA("Q:\\x", sizeof buf, buf, nullptr), 0u);
}

TEST(FullPath, SystemDirectoryAndErrorMode) {
  host::test::Start(host::test::TempDir("sysdir"));
  char buf[64];
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "C:\\SYSTEM");
  // Nine characters plus the terminator.
  EXPECT_EQ(GetSystemDirectoryA(buf, 5), 10u);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  // Each call returns the mode it replaces, so this one both restores the old mode and reveals the
  // one just set.
  EXPECT_EQ(SetErrorMode(old), static_cast<UINT>(SEM_FAILCRITICALERRORS));
}
