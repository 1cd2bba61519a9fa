/*
 * Checks the wave reading functions on files encoded in memory, written to a temporary folder and
 * opened through a C: path. WaveOpen gives a handle, a format block and the RIFF chunk record;
 * WaveSeekData uses that record to find the data chunk and fill a second one. WaveRead then counts
 * that second record's cksize down as it delivers bytes, and WaveClose clears the handle and
 * format pointers. The calls must run in that order, because each works on what the earlier ones
 * left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/Wave.h"
#include "tools/vantorix/WaveFormat.h"

namespace {

using vxdata::EncodeWave;
using vxdata::RiffChunk;
using vxdata::WaveSound;

// Multiples of 7 modulo 256 run through 256 different bytes before repeating, so a read that
// starts a few bytes off shows up. Index 37 gives 259, stored as 3.
std::string Samples(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7);
  return s;
}

WaveSound Pcm(size_t n) {
  WaveSound w;
  w.samples = Samples(n);
  return w;
}

// Overwrites the little-endian 32-bit value at the offset.
std::string Patch32(std::string bytes, size_t at, uint32_t v) {
  // The string is a copy, so the caller's bytes stay as they were. The four positions must already
  // exist, as indexing does not grow the string. 0x1000 becomes 00 10 00 00.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return bytes;
}

class Wave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::TempDir("wave");
    host::test::Start(dir_, "vantorix");
  }
  std::string Put(const std::string& bytes) {
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before it is opened for reading. Each call overwrites the same s.wav.
    std::ofstream(dir_ + "/s.wav", std::ios::binary) << bytes;
    return "C:\\s.wav";
  }
  std::string dir_;
};

}  // namespace

TEST_F(Wave, OpenSeekReadAndClose) {
  WaveSound w = Pcm(1001);
  w.bits = 16;
  w.rate = 11025;
  // The seek has to step over both chunks. The first holds 7 bytes, and RIFF chunks start at even
  // offsets, so a pad byte has to be skipped too.
  w.chunksBeforeData = {{"LIST", "INFOxyz"}, {"fact", "1234"}};
  std::string path = Put(EncodeWave(w));

  HMMIO mmio = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, data{};
  ASSERT_EQ(WaveOpen(path.c_str(), &mmio, &format, &riff), 0);
  ASSERT_NE(mmio, nullptr);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format->nChannels, 1);
  EXPECT_EQ(format->nSamplesPerSec, 11025u);
  EXPECT_EQ(format->nAvgBytesPerSec, 22050u);
  EXPECT_EQ(format->nBlockAlign, 2);
  EXPECT_EQ(format->wBitsPerSample, 16);
  EXPECT_EQ(format->cbSize, 0);
  EXPECT_EQ(GlobalSize(format), 18u);

  ASSERT_EQ(WaveSeekData(&mmio, &data, &riff), 0);
  EXPECT_EQ(data.cksize, 1001u);
  std::string bytes = EncodeWave(w);
  EXPECT_EQ(bytes.substr(data.dwDataOffset, 1001), w.samples);

  // Read in two parts, the second asking for more than is left.
  std::vector<BYTE> got(2000, 0xEE);
  UINT n = 0;
  ASSERT_EQ(WaveRead(mmio, 600, got.data(), &data, &n), 0);
  EXPECT_EQ(n, 600u);
  EXPECT_EQ(data.cksize, 401u);
  ASSERT_EQ(WaveRead(mmio, 1000, got.data() + 600, &data, &n), 0);
  EXPECT_EQ(n, 401u);
  EXPECT_EQ(data.cksize, 0u);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 1001), w.samples);
  EXPECT_EQ(got[1001], 0xEE);

  EXPECT_EQ(WaveClose(&mmio, &format), 0);
  EXPECT_EQ(mmio, nullptr);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(WaveClose(&mmio, &format), 0);
}

TEST_F(Wave, SeekThatFailsIsReported) {
  std::string path = Put(EncodeWave(Pcm(10)));
  HMMIO mmio = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, data{};
  ASSERT_EQ(WaveOpen(path.c_str(), &mmio, &format, &riff), 0);
  // Only the copy is changed, so the original record can be used for the second seek.
  MMCKINFO beyond = riff;
  beyond.dwDataOffset = 0x7FFFFFFF;  // past the furthest offset a seek reaches
  EXPECT_EQ(WaveSeekData(&mmio, &data, &beyond), MMIOERR_CANNOTSEEK);
  std::vector<std::string> boxes;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox", 0) == 0) boxes.push_back(line);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("text=\"mmioSeek failure in Wave line 186\""), std::string::npos) << boxes[0];
  // The record as read still finds the data.
  EXPECT_EQ(WaveSeekData(&mmio, &data, &riff), 0);
  EXPECT_EQ(data.cksize, 10u);
  EXPECT_EQ(WaveClose(&mmio, &format), 0);
}

TEST_F(Wave, ResultCodesOnCraftedFiles) {
  WaveSound nonPcm = Pcm(10);
  nonPcm.tag = 2;
  // The explicit length is needed because the string holds a zero byte. The literal is split
  // because the hex escape would otherwise take "abcd" as more digits. The first two bytes are the
  // little-endian count, 4.
  nonPcm.fmtExtra = std::string("\x04\x00" "abcd", 6);
  WaveSound nonPcmShort = nonPcm;
  nonPcmShort.fmtExtra = std::string("\x09\x00" "abcd", 6);  // claims 9 extra bytes, holds 4
  WaveSound nonPcmNoCount = nonPcm;
  nonPcmNoCount.fmtExtra = "";
  WaveSound avi = Pcm(10);
  avi.formType = "AVI ";
  WaveSound pcmLongFmt = Pcm(10);
  pcmLongFmt.fmtExtra = std::string("\x05\x00" "zzzzz", 7);
  // A RIFF size leaves out its own 8 byte header, so patching the whole file size in at offset 4
  // claims 8 bytes too many. Offset 16 is the format chunk's size.
  std::string good = EncodeWave(Pcm(100));
  std::string shortFmt = RiffChunk("RIFF", "WAVE" + RiffChunk("fmt ", std::string(14, '\1')) +
                                               RiffChunk("data", "abcd"));
  std::string noFmt = RiffChunk("RIFF", "WAVE" + RiffChunk("data", "abcd"));

  struct Case {
    const char* name;
    std::string bytes;
    int open;
    int extra;
  } cases[] = {
      {"PCM", good, 0, 0},
      {"PCM ignores what its format chunk holds past 16 bytes", EncodeWave(pcmLongFmt), 0, 0},
      {"non-PCM with its extra bytes", EncodeWave(nonPcm), 0, 4},
      {"missing file", "", kWaveCannotOpen, 0},
      {"another form type", EncodeWave(avi), kWaveNotWaveFile, 0},
      {"not RIFF at all", "RIFX" + good.substr(4), kWaveNotWaveFile, 0},
      {"format chunk shorter than 16 bytes", shortFmt, kWaveNotWaveFile, 0},
      {"extra bytes missing", EncodeWave(nonPcmShort), kWaveNotWaveFile, 0},
      {"extra count missing", EncodeWave(nonPcmNoCount), kWaveCannotRead, 0},
      {"no format chunk", noFmt, MMIOERR_CHUNKNOTFOUND, 0},
      {"too short for a chunk header", "RIFF", MMIOERR_CHUNKNOTFOUND, 0},
      {"RIFF chunk longer than the file", Patch32(good, 4, static_cast<uint32_t>(good.size())), kWaveNotWaveFile, 0},
      {"RIFF chunk of 0x7fffffff bytes", Patch32(good, 4, 0x7fffffff), kWaveNotWaveFile, 0},
      {"format chunk past its RIFF chunk", Patch32(good, 16, 0x1000), kWaveNotWaveFile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "C:\\none.wav";
    if (c.open != kWaveCannotOpen) path = Put(c.bytes);
    // Non-null starting values show that a failed open clears both outputs itself, so the failing
    // cases have nothing to close.
    HMMIO mmio = reinterpret_cast<HMMIO>(1);
    WAVEFORMATEX* format = reinterpret_cast<WAVEFORMATEX*>(1);
    MMCKINFO riff{};
    EXPECT_EQ(WaveOpen(path.c_str(), &mmio, &format, &riff), c.open);
    if (c.open != 0) {
      EXPECT_EQ(mmio, nullptr);
      EXPECT_EQ(format, nullptr);
      continue;
    }
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->cbSize, c.extra);
    if (c.extra) {
      // The extra bytes follow the 18 bytes of WAVEFORMATEX in the same block.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(format) + 18, 4), "abcd");
    }
    // The format chunk is left behind: the data chunk comes next.
    MMCKINFO data{};
    EXPECT_EQ(WaveSeekData(&mmio, &data, &riff), 0);
    // The comparison counts as 1 for the good file, giving 100, and as 0 for the others, giving
    // 10.
    EXPECT_EQ(data.cksize, 10u + 90u * (c.bytes == good));
    WaveClose(&mmio, &format);
  }
}

TEST_F(Wave, DataChunkCheckedAgainstTheFile) {
  // Both files open and fail only at the seek. The first reuses the 16 format bytes that follow
  // the 12 byte RIFF header and an 8 byte chunk header. In the second, offset 40 is the data
  // chunk's size, raised from 100 to 200.
  struct Case {
    const char* name;
    std::string bytes;
    int seek;
  } cases[] = {
      {"no data chunk", RiffChunk("RIFF", "WAVE" + RiffChunk("fmt ", EncodeWave(Pcm(0)).substr(20, 16))), MMIOERR_CHUNKNOTFOUND},
      // The RIFF chunk ends inside the data chunk: the data runs past its holder.
      {"data longer than its RIFF chunk", Patch32(EncodeWave(Pcm(100)), 40, 200), kWaveCorruptFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Put(c.bytes);
    HMMIO mmio = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{}, data{};
    ASSERT_EQ(WaveOpen(path.c_str(), &mmio, &format, &riff), 0);
    EXPECT_EQ(WaveSeekData(&mmio, &data, &riff), c.seek);
    WaveClose(&mmio, &format);
  }
}

TEST_F(Wave, ReadOfDataThatEndsEarlyIsCorrupt) {
  // A data chunk that claims more than the file holds, met by a reader that trusts
  // the chunk without the seek's check.
  std::string path = Put(EncodeWave(Pcm(50)));
  HMMIO mmio = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, data{};
  ASSERT_EQ(WaveOpen(path.c_str(), &mmio, &format, &riff), 0);
  ASSERT_EQ(WaveSeekData(&mmio, &data, &riff), 0);
  // Raised after the seek has passed, so the read itself meets the end of the file. Only 50 bytes
  // are there, yet n goes from 77 to 0: a short read reports no bytes at all.
  data.cksize = 10000;
  std::vector<BYTE> buf(10000);
  UINT n = 77;
  EXPECT_EQ(WaveRead(mmio, 10000, buf.data(), &data, &n), kWaveCorruptFile);
  EXPECT_EQ(n, 0u);
  HMMIO closed = reinterpret_cast<HMMIO>(12345);
  EXPECT_EQ(WaveRead(closed, 1, buf.data(), &data, &n), 1);
  WaveClose(&mmio, &format);
}
