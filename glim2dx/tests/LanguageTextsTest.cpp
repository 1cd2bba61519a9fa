/*
 * Checks the lookup of numbered texts, first in the sample disc's language files and then in small
 * files built in memory. Tests reach the lookup through the fixture's Text(), which returns the
 * string and leaves CopyText's answer in `last`. The later tests cut, damage or oversize a file
 * and expect either a placeholder text or a fatal end with a given code and message.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "runtime/LanguageTexts.h"
#include "tools/glim2dx/TextWriter.h"

using glimtest::Catch;

namespace {

class LanguageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = glimtest::StartOnSample("texts");
    SetupDrives();
    // Settings is global, so it is put back to its defaults lest one test's language carry into
    // the next.
    Settings = GameSettings{};
    InitMemory();
  }
  void TearDown() override { UseLanguageBytes(nullptr, 0); }
  // The bytes stay in the fixture's `file`, so the pointer handed over outlives the caller's
  // temporary.
  void Use(const std::vector<uint8_t>& bytes) {
    file = bytes;
    UseLanguageBytes(file.data(), static_cast<uint32_t>(file.size()));
  }
  // `size` must not exceed the 256 bytes of the buffer. The '#' fill and strnlen make a missing
  // terminator show up as trailing '#' instead of a read past the end.
  std::string Text(int32_t id, int sub = 0, int size = 256) {
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    last = CopyText(id, sub, buffer, size);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }
  std::string dir;
  std::vector<uint8_t> file;
  int last = -1;
};

}  // namespace

TEST_F(LanguageTexts, TheSampleFilesLoadAtStartAndChangeWithTheLanguage) {
  ChangeLanguage(0);
  EXPECT_EQ(Text(1), "The harbour door");
  // 16 characters and the terminator.
  EXPECT_EQ(last, 17);
  EXPECT_EQ(Text(130), "The tide is out.");  // entry 2 of the third block
  EXPECT_EQ(TextIsDoubleByte(), 0);
  ChangeLanguage(1);
  EXPECT_EQ(Text(1), "La porte du port");
  EXPECT_EQ(Text(4, 1), "Bonne journée.");
}

TEST_F(LanguageTexts, TextsGroupsAndReplacements) {
  const std::string longText(200, 'x');  // written after a 0x80 marker
  Use(glimdata::LanguageFileBytes({
      {0, {{"Hello"}}},
      {1, {{"one", "two", longText}, true}},
      {2, {{""}}},
      {3, {{longText}}},
      {130, {{"far"}}},
  }));
  struct Case {
    int32_t id;
    int sub;
    int size;
    std::string text;
    // Bytes written with the terminator, so "Hel" in a size of 4 answers 4; 0 when a placeholder
    // stands in for the text.
    int answer;
  } cases[] = {
      {0, 0, 256, "Hello", 6},
      {0, 0, 4, "Hel", 4},  // cut to size - 1 bytes
      {0, 0, 6, "Hello", 6},
      {1, 0, 256, "one", 4},
      {1, 2, 256, longText, 201},
      {3, 0, 256, longText, 201},
      {130, 0, 256, "far", 4},
      {2, 0, 256, "!! NULL STRING !!", 0},
      {9, 0, 256, "!! NULL STRING !!", 0},  // padded to 64 entries
      {192, 0, 256, "!! DIVO STRING !!", 0},  // past the last block
      {-1, 0, 256, "!! DIVO STRING !!", 0},
      {-64, 0, 256, "!! DIVO STRING !!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Text() has to run before `last` is compared, since it sets it.
    EXPECT_EQ(Text(c.id, c.sub, c.size), c.text);
    EXPECT_EQ(last, c.answer);
  }
  EXPECT_EQ(TextSubCount(1), 3);
  EXPECT_EQ(TextSubCount(0), 1);
  EXPECT_EQ(TextSubCount(200), 0);
  char untouched = '#';
  EXPECT_EQ(CopyText(0, 0, &untouched, 0), 0);  // size 0 writes nothing
  EXPECT_EQ(untouched, '#');
  // The placeholder path must respect size 0 too.
  EXPECT_EQ(CopyText(192, 0, &untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST_F(LanguageTexts, ASubStringBeyondTheGroupIsFatal) {
  Use(glimdata::LanguageFileBytes({{1, {{"one", "two", "three"}, true}}}));
  // Sub-strings count from 0, so 3 is the first beyond a group of three.
  auto e = Catch([&] { Text(1, 3); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 27u);
  EXPECT_EQ(e.box, "Assert Message: Asking for too high sub-string");
}

TEST_F(LanguageTexts, CutFilesEndTheirTextsAtTheirSize) {
  // Text 65 is entry 1 of the second block (64 + 1), so the lookup has to get past the first
  // block, wherever the cut falls.
  const std::vector<uint8_t> whole = glimdata::LanguageFileBytes({{0, {{"Hello"}}}, {65, {{"next", "block"}, true}}});
  // Every cut of the file: a text either reads whole or is none, never past the end.
  for (size_t size = 0; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    Use(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
    const std::string t = Text(65, 1);
    EXPECT_TRUE(t == "block" || t == "!! DIVO STRING !!") << t;
    EXPECT_TRUE(TextSubCount(65) == 2 || TextSubCount(65) == 0);
  }
}

TEST_F(LanguageTexts, BadFilesAreFatalWithTheirNames) {
  const auto data = std::filesystem::path(dir) / "disc1" / "zq2";
  struct Case {
    int language;
    std::string file;
    std::vector<uint8_t> bytes;  // empty: no file
    unsigned code;
    std::string box;
  } cases[] = {
      {2, "german.txt", {}, 4u, "german.txt"},
      {3, "italian.txt", {1, 0, 0x34}, 5u, "italian.txt"},
      {4, "spanish.txt", {0x02, 0, 0x34, 0x33, 0, 0, 0, 0}, 28u, "Compression handling has been removed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // With no bytes nothing is written, and the load meets a missing file.
    if (!c.bytes.empty()) glimdata::WriteBytes(data / c.file, c.bytes);
    auto e = Catch([&] { ChangeLanguage(c.language); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_NE(e.box.find(c.box), std::string::npos) << e.box;
  }
}

TEST_F(LanguageTexts, AFileLargerThanThePoolIsFatal7) {
  const auto data = std::filesystem::path(dir) / "disc1" / "zq2";
  std::vector<uint8_t> big = glimdata::LanguageFileBytes({{0, {{"Hello"}}}});
  // A valid file padded with zeros to 16 bytes more than the pool, so that only its size is at
  // fault.
  big.resize(PoolSize() + 16);
  glimdata::WriteBytes(data / "spanish.txt", big);
  auto e = Catch([] { ChangeLanguage(4); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 7u);
  EXPECT_NE(e.box.find("spanish.txt"), std::string::npos) << e.box;
}
