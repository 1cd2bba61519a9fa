/*
 * Checks how Windows paths and file calls land on the host's case-sensitive folders. Each test
 * starts with two temporary folders, one mapped as drive C: and one as a CD-ROM drive D:. The
 * tests go from bare path resolution to the calls built on it: handles, descriptors, streams,
 * searches and moves. Many write a file with std::ofstream under its exact host name and then
 * reach it by a Windows name in another case, or the other way round. The last group follows a
 * failure from errno to the last error code and its message text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/crt.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Errno.h"
#include "kernel/Paths.h"

namespace fs = std::filesystem;

// Holds the host paths of both drives. The names on disk mix upper and lower case on purpose, so a
// lookup that compares case exactly would miss them.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = host::test::TempDir("paths");
    fs::create_directories(root + "/Data/Plans");
    std::ofstream(root + "/Data/Plans/Goalie.TXT") << "plan";
    std::ofstream(root + "/Game.cfg") << "cfg";
    cd = host::test::TempDir("paths-cd");
    std::ofstream(cd + "/volume") << "1";
    // The setting gives folder, drive kind and volume label; it is made before Start so that the
    // drive is known when the host comes up.
    host::SetSetting("DRIVE_D", cd + ",cdrom,MARROW1");
    host::test::Start(root);
  }
  void TearDown() override { host::SetSetting("DRIVE_D", ""); }
  std::string root, cd;
};

TEST_F(PathsTest, ResolvesComponentsWithoutRegardToCase) {
  // Expected paths carry the spelling on disk, not the one asked for. Dots are worked out on the
  // way: .\Data\.\Plans\..\..\game.cfg goes down two folders and up two, which leaves Game.cfg in
  // the root.
  struct Case {
    const char* win;
    std::string host;
  } cases[] = {
      {"Data\\Plans\\Goalie.TXT", root + "/Data/Plans/Goalie.TXT"},
      {"DATA\\PLANS\\goalie.txt", root + "/Data/Plans/Goalie.TXT"},
      {"data/plans/GOALIE.txt", root + "/Data/Plans/Goalie.TXT"},
      {"C:\\data\\Plans\\goalie.txt", root + "/Data/Plans/Goalie.TXT"},
      {"c:game.CFG", root + "/Game.cfg"},
      {"\\GAME.CFG", root + "/Game.cfg"},
      {".\\Data\\.\\Plans\\..\\..\\game.cfg", root + "/Game.cfg"},
      {"D:\\VOLUME", cd + "/volume"},
      // A missing component is kept as written.
      {"Data\\Saves\\SG.1", root + "/Data/Saves/SG.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.win);
    EXPECT_EQ(host::ResolvePath(c.win), c.host);
  }
}

TEST_F(PathsTest, NothingEscapesTheMappedRoots) {
  const char* escapes[] = {"..\\..\\etc\\passwd", "C:\\..\\..\\etc\\passwd", "Data\\..\\..\\..\\x",
                           "/../../etc/passwd", "D:\\..\\..\\x"};
  for (const char* e : escapes) {
    SCOPED_TRACE(e);
    std::string p = host::ResolvePath(e);
    // rfind with position 0 matches only at the start, so this asks whether the path begins with
    // one of the two roots.
    EXPECT_TRUE(p.rfind(root, 0) == 0 || p.rfind(cd, 0) == 0) << p;
  }
  // Network paths, unmapped drives and an empty name have no host path at all, and the result is
  // an empty string.
  EXPECT_EQ(host::ResolvePath("\\\\server\\share\\x"), "");
  EXPECT_EQ(host::ResolvePath("Q:\\x"), "");
  EXPECT_EQ(host::ResolvePath(""), "");
}

TEST_F(PathsTest, ModuleNameCurrentDirectoryAndDrives) {
  char buf[MAX_PATH];
  ASSERT_GT(GetModuleFileName(nullptr, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "C:\\test.exe");
  EXPECT_TRUE(SetCurrentDirectory("data\\PLANS"));
  GetCurrentDirectory(sizeof buf, buf);
  // The current directory keeps the spelling it was set with, while files below it still resolve
  // to the names on disk.
  EXPECT_STREQ(buf, "C:\\data\\PLANS");
  EXPECT_EQ(host::ResolvePath("goalie.txt"), root + "/Data/Plans/Goalie.TXT");
  EXPECT_FALSE(SetCurrentDirectory("nowhere"));
  EXPECT_EQ(GetDriveType("C:\\"), (UINT)DRIVE_FIXED);
  EXPECT_EQ(GetDriveType("D:\\"), (UINT)DRIVE_CDROM);
  EXPECT_EQ(GetDriveType("E:\\"), (UINT)DRIVE_NO_ROOT_DIR);
  char label[32];
  EXPECT_TRUE(GetVolumeInformation("D:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(label, "MARROW1");
  // One bit a drive, counted from A: as bit 0, so C: and D: give 4 + 8 = 12.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3));
}

TEST_F(PathsTest, FilesThroughTheResolver) {
  HANDLE h = CreateFile("DATA\\new.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The handle is a small id: it survives a trip through a 32-bit field.
  DWORD asDword = static_cast<DWORD>(reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(asDword)), h);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  EXPECT_EQ(n, 6u);
  EXPECT_TRUE(CloseHandle(h));
  // The first close gave the handle up, so closing it again must fail.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_TRUE(fs::exists(root + "/Data/new.bin"));

  h = CreateFile("data\\NEW.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 6u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  char buf[8] = {};
  EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
  // Eight bytes are asked for, but only 6 - 2 = 4 remain after the seek. The zeroed buffer ends
  // the text for the string comparison below.
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "cdef");
  CloseHandle(h);

  EXPECT_EQ(CreateFile("missing.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  int fd = _open("Data\\Plans\\GOALIE.TXT", _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_filelength(fd), 4);
  EXPECT_EQ(_lseek(fd, 1, SEEK_SET), 1);
  // "plan" has 4 bytes and the seek skipped one, so 3 are left.
  EXPECT_EQ(_read(fd, buf, 8), 3);
  _close(fd);

  EXPECT_TRUE(DeleteFile("data\\new.BIN"));
  EXPECT_FALSE(fs::exists(root + "/Data/new.bin"));
}

TEST_F(PathsTest, FindFilesMatchesWildcardsWithoutRegardToCase) {
  std::ofstream(root + "/Data/Plans/Coach.txt") << "x";
  std::ofstream(root + "/Data/Plans/coach.pbn") << "x";
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile("data\\plans\\*.TXT", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The first match arrives with the handle, so it has to be stored before the loop asks for the
  // next one.
  std::vector<std::string> names{fd.cFileName};
  while (FindNextFile(h, &fd)) names.push_back(fd.cFileName);
  FindClose(h);
  // The vectors are compared in order, so the search must give its matches sorted by name;
  // coach.pbn is left out by its extension.
  EXPECT_EQ(names, (std::vector<std::string>{"Coach.txt", "Goalie.TXT"}));
  EXPECT_EQ(FindFirstFile("data\\plans\\*.xyz", &fd), INVALID_HANDLE_VALUE);
}

TEST_F(PathsTest, MoveFileExReplacesOnlyWhenAsked) {
  std::ofstream(root + "/Data/new.tmp") << "new";
  std::ofstream(root + "/Data/SG.1") << "old";
  // Without the flag an existing file stays as it was.
  EXPECT_FALSE(MoveFileEx("c:data\\NEW.TMP", "c:data\\sg.1", 0));
  // Here an existing target gives ERROR_ALREADY_EXISTS, unlike the ERROR_FILE_EXISTS that EEXIST
  // maps to further down.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileEx("c:data\\NEW.TMP", "c:data\\sg.1", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(root + "/Data/new.tmp"));
  // The target keeps its old name, SG.1, and takes the new contents, though the call spelled it
  // sg.1.
  std::ifstream in(root + "/Data/SG.1");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "new");
  // A new name is made.
  std::ofstream(root + "/Data/other.tmp") << "x";
  EXPECT_TRUE(MoveFileEx("data\\other.tmp", "data\\SG.2", MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(fs::exists(root + "/Data/SG.2"));
  // The flag concerns the target only; a missing source still fails.
  EXPECT_FALSE(MoveFileEx("data\\missing.tmp", "data\\SG.3", MOVEFILE_REPLACE_EXISTING));
}

TEST_F(PathsTest, FoldersDoNotOpenAsStreamsOrFiles) {
  for (const char* mode : {"r", "rb", "r+b", "a", "wb"}) {
    SCOPED_TRACE(mode);
    // A library call need not clear errno, so it is zeroed to keep one mode's error from passing
    // for the next one's.
    errno = 0;
    EXPECT_EQ(fopen("data\\PLANS", mode), nullptr);
    EXPECT_NE(errno, 0);
  }
  EXPECT_EQ(CreateFile("data\\PLANS", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  FILE* f = fopen("data\\plans\\goalie.txt", "rb");  // the file inside still opens
  ASSERT_NE(f, nullptr);
  fclose(f);
}

// The text a message box would show for the last error.
std::string LastErrorText() {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to its own buffer through the
  // argument, hence the cast of the pointer's address. The caller owns that buffer: the text is
  // copied first, then freed with LocalFree. A failed call gives an empty string.
  char* text = nullptr;
  DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, GetLastError(), 0,
                          reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  return s;
}

// Several errno values share one code, and anything unlisted, 0 included, falls back to
// ERROR_INVALID_FUNCTION. Each code also goes through SetLastError, which proves that a message
// text exists for it.
TEST_F(PathsTest, EveryErrnoGivesACodeWithAText) {
  struct Case {
    int e;
    DWORD code;
    const char* text;
  } cases[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ENOTDIR, ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
      {EACCES, ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {EPERM, ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {EISDIR, ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {EROFS, ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {EEXIST, ERROR_FILE_EXISTS, "The file exists.\r\n"},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
      {ENOSPC, ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
      {EDQUOT, ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
      {EFBIG, ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
      {EIO, ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},  // any other
      {0, ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    EXPECT_EQ(host::ErrorFromErrno(c.e), c.code);
    SetLastError(host::ErrorFromErrno(c.e));
    EXPECT_EQ(LastErrorText(), c.text);
  }
}

TEST_F(PathsTest, FailedOpensSetTheLastError) {
  std::ofstream(root + "/Data/kept.txt") << "kept";
  // Each row holds a call that must fail and the code it must leave. In game.cfg\x.txt a plain
  // file stands where a folder is needed, so the path is reported as not found, not the file.
  struct Case {
    const char* what;
    std::function<bool()> open;  // true when it failed
    DWORD code;
  } cases[] = {
      {"_open of a missing file", [] { return _open("missing.txt", _O_RDONLY | _O_BINARY) < 0; }, ERROR_FILE_NOT_FOUND},
      {"_open through a file", [] { return _open("game.cfg\\x.txt", _O_RDONLY) < 0; }, ERROR_PATH_NOT_FOUND},
      {"_open of a folder for writing",
       [] { return _open("data\\plans", _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IWRITE) < 0; },
       ERROR_ACCESS_DENIED},
      {"_open of an existing file, exclusively",
       [] { return _open("data\\kept.txt", _O_WRONLY | _O_CREAT | _O_EXCL, _S_IWRITE) < 0; }, ERROR_FILE_EXISTS},
      {"fopen of a missing file", [] { return fopen("missing.txt", "rb") == nullptr; }, ERROR_FILE_NOT_FOUND},
      {"fopen of a missing file as text", [] { return fopen("missing.txt", "r") == nullptr; }, ERROR_FILE_NOT_FOUND},
      {"fopen of a folder", [] { return fopen("data\\plans", "wb") == nullptr; }, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, so that a code left by the row before cannot satisfy the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.open());
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_NE(LastErrorText(), "The operation completed successfully.\r\n");
  }
}

TEST_F(PathsTest, TextModeStreamsTranslateLineEnds) {
  // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
  // and the "a" of "after" is one.
  std::ofstream(root + "/crlf.txt", std::ios::binary) << "one\r\ntwo\r\n\x1A" "after";
  FILE* f = fopen("CRLF.TXT", "r");
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "two\n");
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);  // Ctrl-Z ends a text file
  fclose(f);

  f = fopen("out.txt", "w");
  ASSERT_NE(f, nullptr);
  fputs("a\nb\n", f);
  fclose(f);
  // Reopened in binary mode to see the bytes as stored: each \n was written as \r\n, so 4
  // characters became 6 bytes.
  f = fopen("OUT.TXT", "rb");
  ASSERT_NE(f, nullptr);
  size_t n = fread(line, 1, sizeof line, f);
  fclose(f);
  EXPECT_EQ(std::string(line, n), "a\r\nb\r\n");
}
