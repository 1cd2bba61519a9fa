/*
 * Checks the multimedia file calls on small files written to a temporary folder, which the host
 * shows to the program as drive C:. One test opens and closes handles, one walks a nested RIFF
 * file by descending and ascending, and one reads straight from the I/O buffer. The sample bytes
 * are built by hand, so expected offsets and sizes can be worked out from them. Calls on a handle
 * share its file position, so their order matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/mmio.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

// Low byte first, as RIFF stores sizes: 258 becomes 02 01 00 00.
std::string Le32(uint32_t v) {
  return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}
// The size field leaves out the pad byte: "abc" gives size 3 but takes 12 bytes with header and
// padding.
std::string Chunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() & 1) c += '\0';
  return c;
}

// RIFF "TEST" holding an odd-sized "junk" chunk, a LIST "INFO" and a "data" chunk.
std::string SampleRiff() {
  std::string body = "TEST" + Chunk("junk", "abc") + Chunk("LIST", "INFO" + Chunk("name", "xy")) +
                     Chunk("data", std::string("0123456789"));
  return Chunk("RIFF", body);
}

class Mmio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::TempDir("mmio");
    host::test::Start(dir_);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Mmio, OpenFailsForMissingFilesAndWriting) {
  MMIOINFO info{};
  EXPECT_EQ(mmioOpen("C:\\none.wav", &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, static_cast<UINT>(MMIOERR_FILENOTFOUND));
  Put("a.bin", "x");
  EXPECT_EQ(mmioOpen("C:\\A.BIN", nullptr, MMIO_WRITE), nullptr);
  HMMIO h = mmioOpen("C:\\A.BIN", nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  EXPECT_NE(mmioClose(h, 0), 0u);
}

TEST_F(Mmio, DescendFindsChunksInsideTheirParentAndSkipsPadding) {
  Put("t.riff", SampleRiff());
  HMMIO h = mmioOpen("C:\\t.riff", nullptr, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
  EXPECT_EQ(riff.dwDataOffset, 8u);
  // Descending also passes the form type: 8 bytes of header plus 4.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12);

  MMCKINFO list{};
  list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), 0u);
  MMCKINFO name{};
  name.ckid = mmioFOURCC('n', 'a', 'm', 'e');
  ASSERT_EQ(mmioDescend(h, &name, &list, MMIO_FINDCHUNK), 0u);
  char xy[2];
  EXPECT_EQ(mmioRead(h, xy, 2), 2);
  EXPECT_EQ(std::string(xy, 2), "xy");
  // Nothing more inside the list.
  MMCKINFO none{};
  none.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // A data chunk does follow in the file, but past the end of the list, so the parent must bound
  // the search.
  EXPECT_EQ(mmioDescend(h, &none, &list, MMIO_FINDCHUNK), static_cast<MMRESULT>(MMIOERR_CHUNKNOTFOUND));
  // Moves to the end of the list at offset 46, where the data chunk's header starts.
  ASSERT_EQ(mmioAscend(h, &list, 0), 0u);

  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), 0u);
  EXPECT_EQ(data.cksize, 10u);
  char buf[16];
  EXPECT_EQ(mmioRead(h, buf, 16), 10);  // the file ends there
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), static_cast<LONG>(SampleRiff().size()));
  EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
  mmioClose(h, 0);
}

TEST_F(Mmio, TheBufferIsReadThroughGetInfoAdvanceAndSetInfo) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i);
  Put("b.bin", bytes);
  MMIOINFO open{};
  open.cchBuffer = 64;
  HMMIO h = mmioOpen("C:\\b.bin", &open, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(mmioSeek(h, 10, SEEK_SET), 10);
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
  std::string got;
  while (got.size() < 250) {
    // Equal pointers mean the buffer is used up, so it must be refilled before another byte is
    // taken.
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
      ASSERT_NE(info.pchNext, info.pchEndRead);
    }
    got += *info.pchNext++;
  }
  // Hands the moved read pointer back, so that the file position takes in the bytes read here: 10
  // + 250 = 260.
  ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
  EXPECT_EQ(got, bytes.substr(10, 250));
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 260);
  char rest[64];
  EXPECT_EQ(mmioRead(h, rest, 64), 40);
  // At the end an advance brings nothing.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
  ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
  EXPECT_EQ(info.pchNext, info.pchEndRead);
  mmioClose(h, 0);

  HMMIO plain = mmioOpen("C:\\b.bin", nullptr, MMIO_READ);
  EXPECT_EQ(mmioAdvance(plain, &info, MMIO_READ), static_cast<MMRESULT>(MMIOERR_UNBUFFERED));
  mmioClose(plain, 0);
}
