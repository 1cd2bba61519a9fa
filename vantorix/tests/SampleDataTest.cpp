// The sample data set the builder wrote into the program's folder loads through the
// game's own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/DibFile.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/RefString.h"
#include "shell/Wave.h"
#include "tools/vantorix/DataSet.h"

namespace {
class SampleData : public ::testing::Test {
 protected:
  // Runs before each test, so the C:\Data paths that the tests open resolve against the built
  // program's folder.
  void SetUp() override { host::test::Start(DX_PROGRAM_DIR, "vantorix"); }
};
}  // namespace

TEST_F(SampleData, SplashBitmapsAre8BitWithFullPalettes) {
  for (const char* name : {"SPLASHQM", "SPLASHKR", "SPLASHVX"}) {
    SCOPED_TRACE(name);
    CRefString path = FormatFileName("C:\\Data\\assets8", name, "bmp");
    void* dib = LoadDib(path);
    ASSERT_NE(dib, nullptr);
    DibInfoHeader h = DibHeader(dib);
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    EXPECT_EQ(h.bitCount, 8);
    EXPECT_EQ(DibColourCount(h), 256u);
    // Rows of 640 one-byte pixels are already a multiple of four, so no padding adds to the 307200
    // bytes.
    EXPECT_EQ(h.sizeImage, 640u * 480u);
    const DibColour* table = DibColours(dib);
    EXPECT_EQ(table[0].red + table[0].green + table[0].blue, 0);
    // The AND of the three channels is 255 only when each one is 255, so this entry is pure white.
    EXPECT_EQ(table[255].red & table[255].green & table[255].blue, 255);
    // A white frame round a picture that uses the palette's middle.
    const uint8_t* bits = DibBits(dib);
    EXPECT_EQ(bits[0], 255);
    // Byte 153920 is the middle of row 240. The range 10 to 245 leaves out the ten entries at each
    // end that Windows keeps for its system colours.
    EXPECT_GE(bits[240 * 640 + 320], 10);
    EXPECT_LT(bits[240 * 640 + 320], 246);
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
}

TEST_F(SampleData, SoundsArePcmWavesThatReadWhole) {
  struct {
    const char* name;
    // The least size of the data chunk; 1 asks only that the sound isn't empty.
    UINT minBytes;
  } sounds[] = {{"Bounce", 1}, {"Whistle", 1}, {"Hit1", 1}, {"Hit2", 1}, {"Crowd", 34817}, {"GoalHorn", 102400}};
  for (const auto& s : sounds) {
    SCOPED_TRACE(s.name);
    CRefString path = FormatFileName("C:\\Data\\Sounds", s.name, "wav");
    HMMIO mmio = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{}, data{};
    ASSERT_EQ(WaveOpen(path, &mmio, &format, &riff), 0);
    EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format->cbSize, 0);
    EXPECT_TRUE(format->wBitsPerSample == 8 || format->wBitsPerSample == 16);
    ASSERT_EQ(WaveSeekData(&mmio, &data, &riff), 0);
    EXPECT_GE(data.cksize, s.minBytes);
    UINT size = data.cksize, got = 0;
    std::vector<BYTE> bytes(size);
    EXPECT_EQ(WaveRead(mmio, size, bytes.data(), &data, &got), 0);
    // A zero return alone would not show a short read, so the count is compared too.
    EXPECT_EQ(got, size);
    WaveClose(&mmio, &format);
  }
}

// A full disk shows only when the last bytes are flushed at close: the good file stays.
TEST(SampleDataWriter, FailedFlushKeepsTheOldFile) {
  std::filesystem::path root = host::test::TempDir("sample-writer");
  vxdata::DataSet data(root);
  data.Write("Data\\Kept.txt", "good");
  // The second write goes through this name and so lands on a device that refuses every byte. The
  // link is made after the first write, which must succeed.
  std::filesystem::create_symlink("/dev/full", root / "Data" / "Kept.txt.new");
  EXPECT_THROW(data.Write("Data\\Kept.txt", "newer"), std::runtime_error);
  ASSERT_FALSE(std::filesystem::is_symlink(root / "Data" / "Kept.txt"));  // not replaced by the full device
  std::ifstream in(root / "Data" / "Kept.txt", std::ios::binary);
  char text[16] = {};
  // At most 15 bytes are read into the zeroed buffer, so the text stays terminated.
  in.read(text, sizeof text - 1);
  EXPECT_STREQ(text, "good");
}
