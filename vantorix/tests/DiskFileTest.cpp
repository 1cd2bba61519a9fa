#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "shell/DiskFile.h"

namespace {

class DiskFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::TempDir("diskfile");
    host::test::Start(dir_, "vantorix");
  }
  // Binary mode keeps CR and LF exactly as given. The unnamed stream closes at the end of the
  // statement, so the bytes are on disk before a CDiskFile opens them.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Lines(const std::string& bytes) {
    Put("lines.txt", bytes);
    CDiskFile f;
    EXPECT_TRUE(f.Open("C:\\lines.txt", CDiskFile::kRead));
    std::vector<std::string> out;
    char* text = nullptr;
    // Zero from ReadLine is the only normal way out. The bound of 100 turns a reader that does not
    // reach the end into a failure instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
      int n = f.ReadLine(&text);
      if (n == 0) break;
      // The returned count must equal the distance to the terminating NUL, so callers may use the
      // text either way.
      EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
      out.emplace_back(text, n);
    }
    EXPECT_EQ(f.ReadLine(&text), 0);  // and stays at the end
    return out;
  }
  std::string dir_;
};

}  // namespace

TEST_F(DiskFile, ReadLineTable) {
  std::string long300(300, 'L');
  // Fills one 255-character piece exactly. The CR LF left over is skipped by the next read, so
  // "next" follows with no empty line between.
  std::string exact255(255, 'E');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF runs count as one", "a\r\n\r\nb", {"a", "b"}},
      {"CR, LF and CR LF all end lines", "one\rtwo\nthree\r\nfour\n", {"one", "two", "three", "four"}},
      {"last line without an end", "x\ny", {"x", "y"}},
      {"empty file", "", {}},
      {"only line ends", "\r\n\n\r", {}},
      {"a blank first line is passed over", "\r\nfirst\n\nsecond", {"first", "second"}},
      {"long lines come in pieces of 255", long300 + "\nz", {std::string(255, 'L'), std::string(45, 'L'), "z"}},
      {"a 255-character line then its end", exact255 + "\r\nnext", {exact255, "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.bytes), c.lines);
  }
}

TEST_F(DiskFile, ModesCreateTruncateAndAppend) {
  CDiskFile f;
  EXPECT_FALSE(f.Open("C:\\missing.txt", CDiskFile::kRead));
  EXPECT_EQ(f.Handle(), -1);
  EXPECT_EQ(f.Length(), 0);
  EXPECT_FALSE(f.Close());  // nothing open: harmless

  Put("data.bin", "0123456789");
  // The upper-case name must open the data.bin written above: lookup ignores case.
  ASSERT_TRUE(f.Open("C:\\DATA.BIN", CDiskFile::kWrite));
  EXPECT_EQ(f.Length(), 0);  // truncated
  EXPECT_EQ(f.Write("abc", 3), 3);
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.Close());  // closing twice is harmless
  EXPECT_EQ(Get("data.bin"), "abc");

  ASSERT_TRUE(f.Open("C:\\data.bin", CDiskFile::kAppend));
  // A seek of 0 from the current place reports the position; append starts at 3, after "abc".
  EXPECT_EQ(f.Seek(0, CDiskFile::kFromCurrent), 3);
  EXPECT_EQ(f.Write("de", 2), 2);
  f.Close();
  EXPECT_EQ(Get("data.bin"), "abcde");

  ASSERT_TRUE(f.Open("C:\\new.bin", CDiskFile::kAppend));  // created
  f.Close();
  EXPECT_EQ(Get("new.bin"), "");

  ASSERT_TRUE(f.Open("C:\\data.bin", CDiskFile::kRead));
  EXPECT_EQ(f.Length(), 5);
  EXPECT_EQ(f.Write("x", 1), -1);  // read-only
  char buf[8] = {};
  // Two back from the end of 5 bytes is 3. The read asks for 8 and gets the 2 that remain; the
  // zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(f.Seek(-2, CDiskFile::kFromEnd), 3);
  EXPECT_EQ(f.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "de");
  EXPECT_EQ(f.Seek(1, CDiskFile::kFromBeginning), 1);
  EXPECT_EQ(f.Seek(1, CDiskFile::kFromCurrent), 2);
  EXPECT_EQ(f.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 'c');
  // Reopening closes what was open.
  ASSERT_TRUE(f.Open("C:\\new.bin", CDiskFile::kRead));
  EXPECT_EQ(f.Length(), 0);

  EXPECT_EQ(CDiskFile::FileLength("C:\\data.bin"), 5);
  // A missing file gives 0, as an empty one would, so the length alone cannot tell the two apart.
  EXPECT_EQ(CDiskFile::FileLength("C:\\missing.txt"), 0);
}

TEST_F(DiskFile, PrintfWritesCrLfAndHasNoLengthLimit) {
  CDiskFile f;
  ASSERT_TRUE(f.Open("C:\\out.txt", CDiskFile::kWrite));
  // Each \n goes out as CR LF and the count is of bytes written: "x\n" gives 3, and each
  // 259-character name below gives 261.
  EXPECT_EQ(f.Printf("x\n"), 3);
  std::string name(259, 'n');
  EXPECT_EQ(f.Printf("%s\n%s\n", name.c_str(), name.c_str()), 2 * 261);
  EXPECT_EQ(f.Printf("%s", ""), 0);
  f.Close();
  EXPECT_EQ(Get("out.txt"), "x\r\n" + name + "\r\n" + name + "\r\n");
}
