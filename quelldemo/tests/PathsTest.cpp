/*
 * Checks how library paths, written with colons and optional prefixes, are expanded and turned
 * into native paths and back. The fixture lays out folders on a hard disk C: and a labelled CD D:,
 * and each test that needs prefixes calls InitPrefixes itself, because the current directory at
 * that moment becomes prefix 8. The conversion to a native path also changes the current
 * directory, so the tests check both the text returned and the folder left behind.
 */
#include <string>

#include "LibraryFixture.h"
#include "host/testing.h"
#include "host/windows.h"
#include "lib/Paths.h"

namespace {

std::string Take(char* p) {
  std::string s = p ? p : "<none>";
  FreePointer(p);
  return s;
}

std::string CurrentDirectory() {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(sizeof buf, buf);
  return buf;
}

}  // namespace

class LibraryPathsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Drive D: is a CD labelled QUELLCD.
    std::string cd = host::test::TempDir(std::string("cd-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    host::SetSetting("DRIVE_D", cd + ",cdrom,QUELLCD");
    host::test::Start(root_, "quelldemo");
    CreateDirectoryA("D:\\Data", nullptr);
    CreateDirectoryA("C:\\Games", nullptr);
    CreateDirectoryA("C:\\Games\\Sub", nullptr);
    CreateDirectoryA("C:\\Music", nullptr);
    InitMemory();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    host::SetSetting("DRIVE_D", "");
  }
};

TEST_F(LibraryPathsTest, PrefixesExpand) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Games"));
  InitPrefixes();
  // Leaving the folder after InitPrefixes shows that prefix 8 holds the directory of that time and
  // does not follow later changes.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  SetErrorsFatal(false);
  // A path without a prefix is taken under prefix 8, as "Scr00000.BMP" shows. The colon after a
  // number or sign may be left out, a prefix not yet set adds nothing in front, and numbers above
  // 34 are refused.
  struct Case {
    const char* path;
    const char* expanded;
    const char* error;
  } cases[] = {
      {"Scr00000.BMP", ".D2:Games:Scr00000.BMP:", ""},
      {"8:Music:Song00.Wav", ".D2:Games:Music:Song00.Wav:", ""},
      {"8Quel.Cfg", ".D2:Games:Quel.Cfg:", ""},
      {"9:QuelDemo.Rez", ".D2:QuelDemo.Rez:", ""},
      {"12:Music:Song00.Wav", "Music:Song00.Wav:", ""},
      {"3x", "x:", ""},
      {"$:drv.dll", ".D2:SYSTEM:drv.dll:", ""},
      {"$drv.dll", ".D2:SYSTEM:drv.dll:", ""},
      {"*autoexec.bat", ".D2:autoexec.bat:", ""},
      {"@:win.ini", ".D2:win.ini:", ""},
      {".D3:x", ".D3:x:", ""},
      {":QUELLCD:Data:", ":QUELLCD:Data:", ""},
      {"", ".D2:Games:", ""},
      {"40:x", "<none>", "Invalid prefix number\n"},
      {"35", "<none>", "Invalid prefix number\n"},
      {"34:", ".D2:SYSTEM:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The last error outlasts a call, so it is cleared to keep one row's message out of the next.
    LastLibraryError.clear();
    EXPECT_EQ(Take(ResolvePrefixes(c.path)), c.expanded);
    EXPECT_EQ(LastLibraryError, c.error);
  }
}

TEST_F(LibraryPathsTest, PrefixTable) {
  InitPrefixes();
  EXPECT_EQ(Take(GetPrefix(8)), ".D2:");
  EXPECT_EQ(Take(GetPrefix(9)), ".D2:");  // the program's folder, its name stripped
  EXPECT_EQ(Take(GetPrefix(32)), ".D2:");
  EXPECT_EQ(Take(GetPrefix(33)), ".D2:");
  EXPECT_EQ(Take(GetPrefix(34)), ".D2:SYSTEM:");
  EXPECT_EQ(Take(GetPrefix(20)), "");
  // The value is itself expanded when it is set, so prefix 20 holds the full path and not a
  // reference to prefix 8.
  EXPECT_EQ(SetPrefix(20, "8:Games:Sub"), 0);
  EXPECT_EQ(Take(GetPrefix(20)), ".D2:Games:Sub:");
  // Stripping removes the last part of the path, here "Sub".
  StripPrefixName(20);
  EXPECT_EQ(Take(GetPrefix(20)), ".D2:Games:");
  StripPrefixName(21);
  EXPECT_EQ(Take(GetPrefix(21)), "");
  SetErrorsFatal(false);
  EXPECT_EQ(SetPrefix(35, "x"), -1);
  EXPECT_EQ(LastLibraryError, "Invalid prefix number\n");
  EXPECT_EQ(Take(GetPrefix(40)), "<none>");
  // Prefixes live in movable handles: compaction keeps their text.
  MemHandle gap = AllocHandle(5000, 0);
  // The text is stored after the gap was allocated, so freeing the gap gives the compaction room
  // to move it.
  SetPrefix(22, "8:Music");
  FreeHandle(gap);
  CompactHandles();
  EXPECT_EQ(Take(GetPrefix(22)), ".D2:Music:");
}

TEST_F(LibraryPathsTest, NativePathsWalkThroughTheFolders) {
  InitPrefixes();
  // Folders are entered as far as they exist and the rest is returned: for
  // "8:Games:Nope:Deeper:f.txt" the walk enters C:\Games, fails at Nope and gives back
  // "Nope\Deeper\f.txt". The last part is never entered, even if it is a folder, as
  // ".D2:Games:Sub:" shows. An unknown drive or volume gives null and leaves the directory alone.
  struct Case {
    const char* from;  // current directory before
    const char* path;
    const char* native;
    const char* after;  // current directory after
  } cases[] = {
      {"C:\\Games", "8:Music:Song00.Wav", "Song00.Wav", "C:\\Music"},
      {"C:\\Music", "Scr00000.BMP", "Scr00000.BMP", "C:\\"},
      {"C:\\", "8:Games:Nope:Deeper:f.txt", "Nope\\Deeper\\f.txt", "C:\\Games"},
      {"C:\\Games", "12:Sub:x.dat", "x.dat", "C:\\Games\\Sub"},
      {"C:\\Games", "12:x.dat", "x.dat", "C:\\Games"},
      {"C:\\Games", ".D2:", "C:\\", "C:\\Games"},
      {"C:\\Games", ".D2:Games:Sub:", "Sub", "C:\\Games"},
      {"C:\\Games", ".D5:x", "<none>", "C:\\Games"},
      {"C:\\Games", ".D3:Data:f.bin", "f.bin", "D:\\Data"},
      {"C:\\Games", ":quellcd:Data:f.bin", "f.bin", "D:\\Data"},
      {"C:\\Games", ":QUELLCD:", "D:\\", "C:\\Games"},
      {"C:\\Games", ":nolabel:f.bin", "<none>", "C:\\Games"},
      {"C:\\Games", ":quelldemo:Music:a.wav", "a.wav", "C:\\Music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each row sets its own starting folder, since the call before may have moved to another.
    ASSERT_TRUE(SetCurrentDirectoryA(c.from));
    EXPECT_EQ(Take(ToNativePath(c.path)), c.native);
    EXPECT_EQ(CurrentDirectory(), c.after);
  }
}

TEST_F(LibraryPathsTest, LibraryPathsOfNativePaths) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Games"));
  EXPECT_EQ(Take(ToLibraryPath("")), ".D2:Games:");
  EXPECT_EQ(Take(ToLibraryPath("Sub\\f.txt")), ".D2:Games:Sub:f.txt:");
  EXPECT_EQ(Take(ToLibraryPath("C:\\")), ".D2:");
  EXPECT_EQ(Take(ToLibraryPath("d:\\Data")), ".D3:Data:");
  // Drives count from A as 0, so 2 is C and 3 is D.
  EXPECT_EQ(Take(VolumeNameOfDrive(2)), ":QUELLDEMO:");
  EXPECT_EQ(Take(VolumeNameOfDrive(3)), ":QUELLCD:");
  EXPECT_EQ(Take(VolumeNameOfDrive(7)), "<none>");
  // Volume names are matched without regard to case.
  EXPECT_EQ(DriveOfVolumeName(":QuellCD:"), 3);
  EXPECT_EQ(DriveOfVolumeName(":other:"), -1);
  EXPECT_EQ(ChangeDirectory("Sub"), 0);
  EXPECT_EQ(ChangeDirectory("Nope"), -1);
  EXPECT_EQ(ChangeDirectory(""), -1);
}
