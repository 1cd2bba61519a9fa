/*
 * Encodes small bitmaps into files, loads them back and checks the packed block in memory: a
 * 40-byte header, four bytes per colour, then the pixel rows. Eight() describes an image, a test
 * changes single fields of it, EncodeBmp turns it into bytes and Put writes them where LoadDib or
 * ReadDibHeader finds them. Damaged files are made by cutting or patching the bytes of a good one
 * and must give null. Put reuses one file name, so a file lasts until the next Put, and a block
 * that was returned goes back through Free.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "graphics/DibFile.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/DiskFile.h"
#include "tools/vantorix/BmpFormat.h"

namespace {

using vxdata::BmpImage;
using vxdata::EncodeBmp;
using vxdata::Rgb;

// Each index gets its own colour, so a shifted or swapped table entry shows. The channels wrap at
// 256: index 100 gives 100, 155 and 44.
std::vector<Rgb> Ramp(int n) {
  std::vector<Rgb> p(n);
  for (int i = 0; i < n; ++i) p[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)};
  return p;
}

BmpImage Eight(int w, int h, int colours = 256) {
  BmpImage s;
  s.width = w;
  s.height = h;
  s.palette = Ramp(colours);
  // In a bitmap header 0 used colours means the full table, 256 at 8 bits; only a shorter table
  // states its number.
  s.clrUsed = colours == 256 ? 0 : colours;
  // Rows are padded to four bytes, so 6 x 3 takes 8 * 3 = 24 bytes. The values run up to 5 + 32 =
  // 37, past a table of 16, and have to come back unchanged all the same.
  s.pixels = vxdata::PackRows8(w, h, [](int x, int y) { return static_cast<uint8_t>(x + 16 * y); });
  return s;
}

class Dib : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::TempDir("dib");
    host::test::Start(dir_, "vantorix");
  }
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is used. The path is the one the program sees; the file lies in dir_.
  std::string Put(const std::string& bytes) {
    std::ofstream(dir_ + "/b.bmp", std::ios::binary) << bytes;
    return "C:\\b.bmp";
  }
  // The loader hands the block out locked, and one pointer serves as both address and handle, so
  // it is unlocked and then freed.
  static void Free(void* dib) {
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  std::string dir_;
};

}  // namespace

TEST_F(Dib, PackedBitmapsFromEachKindOfFile) {
  BmpImage full = Eight(6, 3);
  BmpImage bare = Eight(6, 3);
  bare.fileHeader = false;
  BmpImage shortTable = Eight(6, 3, 16);
  BmpImage core = Eight(6, 3);
  core.coreHeader = true;
  BmpImage noSize = Eight(6, 3);
  noSize.writeSizeImage = false;
  BmpImage truecolour;
  truecolour.width = 3;
  truecolour.height = 2;
  truecolour.bitCount = 24;
  // Three pixels of three bytes make 9, padded to 12, times two rows.
  truecolour.pixels = std::string(24, '\x5a');
  BmpImage mono;
  mono.width = 10;
  mono.height = 3;
  mono.bitCount = 1;
  mono.palette = {{0, 0, 0}, {255, 255, 255}};
  mono.writeSizeImage = false;
  // Ten pixels of one bit are padded to four bytes, times three rows.
  mono.pixels = std::string(12, '\xc3');

  struct Case {
    const char* name;
    BmpImage spec;
    uint32_t colours;
    uint32_t imageSize;
  } cases[] = {
      {"file header, 256 colours", full, 256, 24},
      {"no file header: the pixels follow the table", bare, 256, 24},
      {"a short colour table of 16", shortTable, 16, 24},
      {"core header: 256 triples spread to quads", core, 256, 24},
      {"image size 0 computed from the rows", noSize, 256, 24},
      {"24 bits: no colour table", truecolour, 0, 24},
      {"1 bit 10 x 3 with image size 0", mono, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* dib = LoadDib(Put(EncodeBmp(c.spec)).c_str());
    ASSERT_NE(dib, nullptr);
    DibInfoHeader h = DibHeader(dib);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, c.spec.width);
    EXPECT_EQ(h.height, c.spec.height);
    EXPECT_EQ(h.bitCount, c.spec.bitCount);
    EXPECT_EQ(DibColourCount(h), c.colours);
    // The count is filled in even where the file says 0, as for the full table of 256.
    EXPECT_EQ(h.clrUsed, c.colours);
    EXPECT_EQ(h.sizeImage, c.imageSize);
    // Nothing but header, table and pixels: 40 + 1024 + 24 = 1088 bytes with 256 colours, 64
    // without a table.
    EXPECT_EQ(GlobalSize(dib), 40 + 4 * c.colours + c.imageSize);
    const DibColour* table = DibColours(dib);
    for (uint32_t i = 0; i < c.colours; ++i) {
      const Rgb& want = c.spec.palette[i];
      ASSERT_EQ(table[i].red, want.red) << i;
      ASSERT_EQ(table[i].green, want.green) << i;
      ASSERT_EQ(table[i].blue, want.blue) << i;
      ASSERT_EQ(table[i].reserved, 0) << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DibBits(dib)), c.imageSize), c.spec.pixels);
    Free(dib);
  }
}

TEST_F(Dib, BadOrShortFilesGiveNull) {
  std::string good = EncodeBmp(Eight(6, 3));
  // Writes the value low byte first into a copy, so the good file stays whole for the next row.
  auto patch32 = [](std::string b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
  };
  auto patch16 = [](std::string b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
    return b;
  };
  // Offsets in the file: information header at 14, its image size at 34, used colours at 46.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than a file header", "BM12"},
      {"header cut short", good.substr(0, 40)},
      {"colour table cut short", good.substr(0, 14 + 40 + 100)},
      {"pixel area cut short", good.substr(0, good.size() - 1)},
      {"image size beyond the file", patch32(good, 34, 0x7ffffff0)},
      {"image size short of the rows", patch32(good, 34, 10)},
      {"more than 256 colours", patch32(good, 46, 100000)},
      {"width 0", patch32(good, 18, 0)},
      {"height 0", patch32(good, 22, 0)},
      {"a huge width", patch32(good, 18, 0x7fffffff)},
      {"bit count 7", patch16(good, 28, 7)},
      {"an unknown header size", patch32(good, 14, 108)},
      {"pixel offset past the end", patch32(good, 10, 5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadDib(Put(c.bytes).c_str()), nullptr);
  }
  EXPECT_EQ(LoadDib("C:\\missing.bmp"), nullptr);
}

TEST_F(Dib, TopDownAndPixelOffsetsAreHonoured) {
  // A top-down bitmap (negative height) whose pixels start after a gap.
  BmpImage s = Eight(4, 2);
  // Turned negative only after the two rows were packed, as packing counts rows upwards from 0.
  s.height = -2;
  std::string bytes = EncodeBmp(s);
  std::string pixels = s.pixels;
  uint32_t offset = 14 + 40 + 1024;
  bytes.insert(offset, "GAPGAPGA");
  // The eight bytes of the gap move the pixels from 1078 to 1086, stored at offset 10 as 3E 04 00
  // 00.
  for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<char>(((offset + 8) >> (8 * i)) & 0xff);
  void* dib = LoadDib(Put(bytes).c_str());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibHeader(dib).height, -2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DibBits(dib)), pixels.size()), pixels);
  Free(dib);
}

TEST_F(Dib, ReadDibHeaderLeavesTheFileAtThePixels) {
  BmpImage s = Eight(6, 3, 4);
  std::string path = Put(EncodeBmp(s));
  CDiskFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CDiskFile::kRead));
  void* head = ReadDibHeader(f);
  ASSERT_NE(head, nullptr);
  // The block holds header and table alone: 40 bytes and four colours of four bytes.
  EXPECT_EQ(GlobalSize(head), 40u + 16u);
  // Byte 70 is the first pixel, so a caller can go on reading the rows without seeking.
  EXPECT_EQ(f.Seek(0, CDiskFile::kFromCurrent), 14 + 40 + 16);
  Free(head);
}
