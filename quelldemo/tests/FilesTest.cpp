/*
 * Checks whole-file loading and saving, the log and the BMP writer through return values, the last
 * error text and the bytes that land on disk. Colon paths such as 8:Music:Data.Bin go to the
 * library, while the fixture's helpers reach the same files by slash paths, so results are checked
 * from outside. SaveFile answers 1 for success but SaveBmp answers 0. Tests that look at the
 * result of a failure first call SetErrorsFatal(false), since a reported error can otherwise end
 * the process.
 */
#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "LibraryFixture.h"
#include "host/filesizelimit.h"
#include "host/testing.h"
#include "host/windows.h"
#include "lib/Files.h"
#include "lib/Paths.h"

namespace {

// Reads four bytes, low byte first: 3E 04 00 00 gives 0x43E = 1086. Each char goes through uint8_t
// so that bytes from 0x80 up do not sign-extend, and the top one is widened before its shift so
// that it cannot run into the sign bit of an int.
uint32_t U32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint32_t U16(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8; }

}  // namespace

class FilesTest : public LibraryTest {
 protected:
  // Saving into a folder that does not exist fails, so Music is made before each test; the tests
  // reach it as 8:Music.
  void SetUp() override {
    LibraryTest::SetUp();
    CreateDirectoryA("C:\\Music", nullptr);
    InitMemory();
    InitPrefixes();
  }
};

TEST_F(FilesTest, SaveAndLoadWholeFiles) {
  // Nine bytes with the literal's closing zero. The zero in the middle would cut the data short if
  // a step treated it as a C string.
  const char data[] = "QVRX\0\1\2\3";
  EXPECT_EQ(SaveFile("8:Music:Data.Bin", data, sizeof data), 1);
  EXPECT_EQ(ReadFile("Music/Data.Bin"), std::string(data, sizeof data));
  uint32_t length = 99;
  auto* loaded = static_cast<char*>(LoadFile("8:music:DATA.BIN", &length));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(length, sizeof data);
  EXPECT_EQ(std::memcmp(loaded, data, length), 0);
  FreePointer(loaded);
  EXPECT_EQ(LastLibraryError, "");
}

TEST_F(FilesTest, LoadAndSaveErrors) {
  WriteFile("Empty.Bin", "");
  SetErrorsFatal(false);
  struct Case {
    const char* name;
    bool save;
    const char* path;
    const char* error;
  } cases[] = {
      {"missing file", false, "8:Nope.Bin", "File not found\n"},
      {"missing folder", false, "8:Nope:Data.Bin", "File not found\n"},
      {"empty file", false, "8:Empty.Bin", "Empty file\n"},
      {"a folder", false, "8:Music", "File not found\n"},
      {"bad prefix", false, "40:x", "File not found\n"},
      {"save into a missing folder", true, "8:Nope:Data.Bin", "Can't open the file to save to\n"},
      {"save over a folder", true, "8:Music", "Can't open the file to save to\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Neighbouring cases expect the same text, so a message left from the case before would hide
    // one that reports nothing.
    LastLibraryError.clear();
    if (c.save) {
      EXPECT_EQ(SaveFile(c.path, "x", 1), 0);
    } else {
      // Starts at a nonzero value to show that a failed load writes 0 to it.
      uint32_t length = 7;
      EXPECT_EQ(LoadFile(c.path, &length), nullptr);
      EXPECT_EQ(length, 0u);
    }
    EXPECT_EQ(LastLibraryError, c.error);
  }
}

TEST_F(FilesTest, AMissingFileWithErrorsFatalEndsTheProcessWithTheTextInTheLog) {
  EXPECT_EQ(ExitCodeOf([] { LoadFile("8:Nope.Bin", nullptr); }), 55);
  EXPECT_EQ(LogText(), "File not found\n");
}

TEST_F(FilesTest, TheLogIsAppendedInTheCurrentDirectory) {
  AppendToLog("one ");
  LogNumber(4294967295u);
  AppendToLog("\n");
  EXPECT_EQ(LogText(), "one 4294967295\n");
  FreePointer(ToNativePath("8:Music:Song00.Wav"));  // the walk leaves us in Music
  AppendToLog("two\n");
  EXPECT_EQ(ReadFile("Music/LogFile.Txt"), "two\n");
}

TEST_F(FilesTest, AnEightBitScreenshotReadsBack) {
  // 3 x 2 pixels: rows of 3 bytes, padded to 4 in the file, bottom row first.
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
  uint8_t palette[768];
  // Wraps past 255 (entry 52 is 260, stored as 4). Entries 3 to 5 are 15, 20 and 25, so a wrong
  // channel order shows.
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 5);
  ImageRecord image{3, 2, 8, pixels, palette};
  FreePointer(ToNativePath("8:Music:Song00.Wav"));
  // The name has no prefix: it goes to the start-up folder, wherever we are now.
  ASSERT_EQ(SaveBmp(&image, "Scr00000.BMP"), 0);
  std::string bmp = ReadFile("Scr00000.BMP");
  // 14 + 40 header bytes and 256 palette entries of 4 bytes make 1078; two padded rows of 4 add 8.
  ASSERT_EQ(bmp.size(), 1078u + 8u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(U32(bmp, 2), 1086u);
  EXPECT_EQ(U32(bmp, 6), 0u);
  EXPECT_EQ(U32(bmp, 10), 1078u);
  EXPECT_EQ(U32(bmp, 14), 40u);
  EXPECT_EQ(U32(bmp, 18), 3u);
  EXPECT_EQ(U32(bmp, 22), 2u);
  EXPECT_EQ(U16(bmp, 26), 1u);
  EXPECT_EQ(U16(bmp, 28), 8u);
  EXPECT_EQ(U32(bmp, 30), 0u);
  EXPECT_EQ(U32(bmp, 34), 8u);
  EXPECT_EQ(U32(bmp, 38), 2835u);
  EXPECT_EQ(U32(bmp, 42), 2835u);
  EXPECT_EQ(U32(bmp, 46), 0u);
  EXPECT_EQ(U32(bmp, 50), 0u);
  // Palette entry 1: blue, green, red, 0.
  EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 4]), palette[5]);
  EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 5]), palette[4]);
  EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 6]), palette[3]);
  EXPECT_EQ(bmp[54 + 7], 0);
  EXPECT_EQ(bmp.substr(1078), std::string("\4\5\6\0\1\2\3\0", 8));
}

TEST_F(FilesTest, SixteenAndTwentyFourBitImagesAreSavedAsTwentyFourBit) {
  // 16 bits: red in bits 10-14. One pixel each of pure red 31, green 16 and blue 1.
  const uint8_t pixels16[] = {0x00, 0x7C, 0x00, 0x02, 0x01, 0x00};
  ImageRecord image16{3, 1, 16, pixels16, nullptr};
  ASSERT_EQ(SaveBmp(&image16, "8:Hi.Bmp"), 0);
  std::string bmp = ReadFile("Hi.Bmp");
  ASSERT_EQ(bmp.size(), 54u + 12u);
  EXPECT_EQ(U32(bmp, 10), 54u);
  EXPECT_EQ(U16(bmp, 28), 24u);
  EXPECT_EQ(U32(bmp, 34), 12u);
  // Stored blue, green, red: 31 becomes FF, 16 becomes 84 and 1 becomes 08. Nine pixel bytes are
  // padded to 12, and the explicit length keeps the string from ending at its first zero.
  EXPECT_EQ(bmp.substr(54), std::string("\0\0\xFF\0\x84\0\x08\0\0\0\0\0", 12));
  EXPECT_EQ(ExpandRgb555(16), 0x84);

  const uint8_t pixels24[] = {10, 20, 30, 40, 50, 60};
  ImageRecord image24{1, 2, 24, pixels24, nullptr};
  ASSERT_EQ(SaveBmp(&image24, "8:True.Bmp"), 0);
  bmp = ReadFile("True.Bmp");
  // The source is red, green, blue from the top row down, so the file starts with 40, 50, 60
  // reversed and one padding byte.
  EXPECT_EQ(bmp.substr(54), std::string("\x3C\x32\x28\0\x1E\x14\x0A\0", 8));
}

TEST_F(FilesTest, ImagesThatCannotBeSaved) {
  SetErrorsFatal(false);
  const uint8_t px[4] = {};
  uint8_t palette[768] = {};
  // Each record breaks one rule and is otherwise fit to save, so the message can only come from
  // that check.
  struct Case {
    ImageRecord image;
    const char* error;
  } cases[] = {
      {{0, 1, 8, px, palette}, "Can't save a zero width image!\n"},
      {{1, 0, 8, px, palette}, "Can't save a zero height image!\n"},
      {{1, 1, 8, nullptr, palette}, "No pixel data im image structure!\n"},
      {{1, 1, 32, px, palette}, "Image is not 8, 16 or 24 bits deep!\n"},
      {{1, 1, 8, px, nullptr}, "Palette required for 8 bit images\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    LastLibraryError.clear();
    EXPECT_EQ(SaveBmp(&c.image, "8:Bad.Bmp"), 1);
    EXPECT_EQ(LastLibraryError, c.error);
  }
  LastLibraryError.clear();
  ImageRecord ok{1, 1, 8, px, palette};
  EXPECT_EQ(SaveBmp(&ok, "8:Nope:Bad.Bmp"), 1);  // the file cannot be opened: no message
  EXPECT_EQ(LastLibraryError, "");
}

TEST_F(FilesTest, AFullDiskFailsTheSave) {
  // A file on a full disk: writes fail once the stream's buffer goes out, or at the close;
  // what the failed write left is removed.
  SetErrorsFatal(false);
  uint8_t palette[768] = {};
  std::vector<uint8_t> big(640 * 480, 7);
  const uint8_t one[4] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    ImageRecord image;
  } cases[] = {{"fails at the close", {1, 1, 8, one, palette}},
               {"fails while writing", {640, 480, 8, big.data(), palette}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Writes to /dev/full fail for lack of space. The link is made anew for each case because the
    // failed save removes it.
    std::filesystem::create_symlink("/dev/full", root_ + "/Full.Bmp", ec);
    ASSERT_FALSE(ec) << ec.message();
    LastLibraryError.clear();
    EXPECT_EQ(SaveBmp(&c.image, "8:Full.Bmp"), 1);
    EXPECT_EQ(LastLibraryError, "Error in saving file contents\n");
    // symlink_status looks at the link itself; plain exists would follow it to /dev/full and stay
    // true.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root_ + "/Full.Bmp")));
  }
  // Under a file-size limit the header goes out and the rows do not.
  ImageRecord image{640, 480, 8, big.data(), palette};
  {
    // 2000 bytes hold the 1078 of headers and palette but not the 307,200 of pixels. The limit
    // ends with its block.
    host::test::FileSizeLimit limit(2000);
    EXPECT_EQ(SaveBmp(&image, "8:Cut.Bmp"), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Cut.Bmp"));
}

TEST_F(FilesTest, ASaveThatFailsHalfwayKeepsTheOldFile) {
  const std::string old = "the file as it was";
  WriteFile("Music/Data.Bin", old);
  SetErrorsFatal(false);
  std::vector<uint8_t> big(64 * 1024, 7);
  struct Case {
    const char* name;
    uint32_t length;
  } cases[] = {{"fails at the close", 100}, {"fails while writing", static_cast<uint32_t>(big.size())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LastLibraryError.clear();
    {
      // Both lengths exceed 50 bytes, so neither save can complete. The block ends the limit
      // before the checks and before the last save, which must succeed.
      FileSizeLimit full(50);
      EXPECT_EQ(SaveFile("8:Music:Data.Bin", big.data(), c.length), 0);
    }
    EXPECT_EQ(LastLibraryError, "Error in saving file contents\n");
    EXPECT_EQ(ReadFile("Music/Data.Bin"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ + "/Music"), {}), 1);  // nothing left beside it
  }
  EXPECT_EQ(SaveFile("8:Music:Data.Bin", big.data(), 100), 1);
  EXPECT_EQ(ReadFile("Music/Data.Bin"), std::string(100, 7));
}
