/*
 * Checks the private profile calls on .ini files in a temporary folder mapped as the program's
 * drive. Reading is tried on a file with comments, blanks, quotes and odd numbers; writing is
 * judged by comparing the whole file byte for byte, so lost lines or changed line ends show up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/testing.h"
#include "host/windows.h"

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = host::test::TempDir("ini");
    host::test::Start(root);
  }
  // Binary mode keeps each \r\n as it is on disk.
  std::string Read(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string root;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
  std::ofstream(root + "/glimmer.ini", std::ios::binary)
      << "; comment\r\n[Marrowick 2]\r\n  Volume = 12  \r\nName=\"quoted value\"\r\nneg=-7\r\nhex=0x10\r\n"
         "word=abc\r\n[Memory]\r\nsize=4096\r\n";
  char buf[64];
  // Section and key match in any case. Blanks around a value and its quotes are dropped, and a
  // default loses its trailing blanks too.
  struct Case {
    const char *section, *key, *deflt, *want;
  } cases[] = {
      {"marrowick 2", "VOLUME", "x", "12"},     {"Marrowick 2", "name", "", "quoted value"},
      {"Marrowick 2", "missing", "def  ", "def"}, {"Nowhere", "Volume", "d", "d"},
      {"MEMORY", "Size", "", "4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    GetPrivateProfileString(c.section, c.key, c.deflt, buf, sizeof buf, "glimmer.ini");
    EXPECT_STREQ(buf, c.want);
  }
  // A size of 6 leaves room for 5 characters and the NUL, and the count returned leaves the NUL
  // out.
  EXPECT_EQ(GetPrivateProfileString("Marrowick 2", "Name", "", buf, 6, "glimmer.ini"), 5u);
  EXPECT_STREQ(buf, "quote");
  EXPECT_EQ(GetPrivateProfileInt("Marrowick 2", "volume", 3, "glimmer.ini"), 12u);
  EXPECT_EQ((int)GetPrivateProfileInt("Marrowick 2", "neg", 3, "glimmer.ini"), -7);
  // Parsing stops at the first character that is no digit, so 0x10 gives 0. The default serves
  // only a missing key.
  EXPECT_EQ(GetPrivateProfileInt("Marrowick 2", "hex", 3, "glimmer.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Marrowick 2", "word", 3, "glimmer.ini"), 0u);
  EXPECT_EQ((int)GetPrivateProfileInt("Marrowick 2", "absent", -1, "glimmer.ini"), -1);

  // Section and key lists come as NUL-separated names ending in a double NUL.
  char list[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "glimmer.ini");
  // The count takes in each name's NUL but not the final extra one: 12 + 7 = 19.
  EXPECT_EQ(std::string(list, n), std::string("Marrowick 2\0Memory\0", 19));
  n = GetPrivateProfileString("memory", nullptr, "", list, sizeof list, "glimmer.ini");
  EXPECT_EQ(std::string(list, n), std::string("size\0", 5));
}

TEST_F(ProfileTest, WritesKeepOtherLines) {
  EXPECT_TRUE(WritePrivateProfileString("Marrowick 2", "Volume", "5", "new.ini"));
  EXPECT_EQ(Read("new.ini"), "[Marrowick 2]\r\nVolume=5\r\n");

  std::ofstream(root + "/keep.ini", std::ios::binary) << "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n";
  EXPECT_TRUE(WritePrivateProfileString("a", "X", "9", "keep.ini"));
  EXPECT_TRUE(WritePrivateProfileString("A", "z", "3", "keep.ini"));
  EXPECT_TRUE(WritePrivateProfileString("C", "w", "4", "keep.ini"));
  EXPECT_TRUE(WritePrivateProfileString("B", "y", nullptr, "keep.ini"));
  // The changed key keeps its spelling from the file, the new key goes before the blank line, and
  // a null value removes the key but leaves its section header.
  EXPECT_EQ(Read("keep.ini"), "; keep me\r\n[A]\r\nx=9\r\nz=3\r\n\r\n[B]\r\n[C]\r\nw=4\r\n");
  // A null key removes the whole section, its blank line included; the comment above it stays.
  EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, "keep.ini"));
  EXPECT_EQ(Read("keep.ini"), "; keep me\r\n[B]\r\n[C]\r\nw=4\r\n");
}
