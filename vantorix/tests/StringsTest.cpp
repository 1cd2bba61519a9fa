/*
 * Checks the string class, its joining, formatting and file-name helpers, the ring of loaded texts
 * and the integer pairs. The checks look at block addresses, reference counts and capacities as
 * well as text, so they pin down when a string keeps its block and when it takes another. Tests on
 * the Strings fixture start the host under the program's name before they run, which the numbered
 * texts depend on. The long-text test registers a resource table of its own and must put the
 * earlier one back, since the registration is shared by the process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"
#include "shell/IntPair.h"
#include "shell/RefString.h"
#include "shell/StringRing.h"

namespace {

class Strings : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Start(host::test::TempDir("strings"), "vantorix"); }
};

}  // namespace

TEST_F(Strings, EmptyStringsShareTheOneEmptyBlock) {
  CRefString a, b;
  EXPECT_TRUE(a.IsSharedEmpty());
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.c_str(), GetEmptyString().c_str());
  // The count is -1 although both a and b stand on the block, so it marks the shared block and
  // does not number its holders.
  EXPECT_EQ(a.Refs(), -1);
  EXPECT_STREQ(a, "");
  CRefString c("text");
  c.Release();
  EXPECT_EQ(c.c_str(), GetEmptyString().c_str());
  c.Empty();  // already the empty string: nothing happens
  EXPECT_TRUE(c.IsSharedEmpty());
  CRefString d(GetEmptyString());
  EXPECT_TRUE(d.IsSharedEmpty());
  CRefString e = ConcatStrings(a, b);
  EXPECT_TRUE(e.IsSharedEmpty());
}

TEST_F(Strings, CopiesNeverShareAndWritersMakeTheBufferTheirOwn) {
  CRefString a("dromer");
  CRefString b(a);
  EXPECT_NE(a.c_str(), b.c_str());
  EXPECT_EQ(a.Refs(), 1);
  EXPECT_EQ(b.Refs(), 1);
  // Writing goes through the raw pointer, so only b's block may change. ReleaseBuffer then closes
  // the access, and a must still read "dromer".
  b.GetBuffer(10)[0] = 'D';
  b.ReleaseBuffer();
  EXPECT_STREQ(a, "dromer");
  EXPECT_STREQ(b, "Dromer");

  CRefString c;
  c = a;
  EXPECT_NE(c.c_str(), a.c_str());
  EXPECT_STREQ(c, "dromer");
  CRefString& alias = c;
  c = alias;  // self-assignment keeps the text
  EXPECT_STREQ(c, "dromer");

  // Assigning a shorter text keeps the block; a longer one takes a new exact block.
  const char* block = c.c_str();
  // The block was made for the 6 letters of "dromer", so the 3 of "rok" fit: the length drops to 3
  // while the capacity stays 6.
  c = "rok";
  EXPECT_EQ(c.c_str(), block);
  EXPECT_EQ(c.GetLength(), 3);
  EXPECT_EQ(c.Capacity(), 6);
  c = "a much longer text";
  EXPECT_EQ(c.Capacity(), c.GetLength());
  c.FreeExtra();
  EXPECT_EQ(c.Capacity(), c.GetLength());
  // The two letters stay in the 18-character block of the text before, so FreeExtra now has room
  // to give up and cuts the capacity to 2.
  c = "ab";
  c.FreeExtra();
  EXPECT_EQ(c.Capacity(), 2);
  EXPECT_STREQ(c, "ab");
}

TEST_F(Strings, ConcatenationHelpers) {
  CRefString a("goal"), b("ie");
  struct Case {
    CRefString got;
    const char* want;
  } cases[] = {
      {ConcatStrings(a, b), "goalie"},  {ConcatStringText(a, "s"), "goals"}, {ConcatTextString("own ", a), "own goal"},
      {ConcatStringChar(a, '!'), "goal!"}, {ConcatCharString('#', b), "#ie"}, {a + b + '.', "goalie."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_STREQ(c.got, c.want);
    EXPECT_EQ(c.got.GetLength(), static_cast<int>(std::strlen(c.want)));
    EXPECT_EQ(c.got.Capacity(), c.got.GetLength());  // exactly the sum
  }
  CRefString s;
  s.GetBuffer(20);
  const char* block = s.c_str();
  s += "abc";
  s += a;
  EXPECT_EQ(s.c_str(), block);  // room enough: in place
  EXPECT_STREQ(s, "abcgoal");
  // Source and destination are one block here. The append must take the 7 characters there were at
  // the start, giving 14, which still fit the 20 asked for.
  s += s;  // appending its own text
  EXPECT_STREQ(s, "abcgoalabcgoal");
  // 14 and 10 characters make 24, more than the 20 asked for above, and the earlier text must
  // survive the growth.
  s += "0123456789";
  EXPECT_STREQ(s, "abcgoalabcgoal0123456789");
}

TEST_F(Strings, BufferAccess) {
  CRefString s("abc");
  char* p = s.GetBuffer(100);
  EXPECT_GE(s.Capacity(), 100);
  EXPECT_STREQ(p, "abc");
  std::strcpy(p, "longer text");
  // Writing through the pointer leaves the stored length stale. Without an argument ReleaseBuffer
  // measures up to the terminator, 11 here; with one it cuts the text to that length.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 11);
  s.ReleaseBuffer(4);
  EXPECT_STREQ(s, "long");
  char* q = s.GetBufferSetLength(2);
  EXPECT_EQ(q, s.c_str());
  EXPECT_STREQ(s, "lo");
}

TEST_F(Strings, StringTableTexts) {
  CRefString alert(35);
  EXPECT_STREQ(alert, "Alert");
  // MAKEINTRESOURCE gives a number dressed as a pointer, so the constructor must tell it from the
  // address of a text.
  CRefString byResource(MAKEINTRESOURCE(67));
  EXPECT_STREQ(byResource, "Vantorix");
  CRefString missing(9999);
  EXPECT_TRUE(missing.IsSharedEmpty());
  CRefString s("keep");
  // A failed load also drops the old text: "keep" is gone afterwards.
  EXPECT_FALSE(s.LoadString(9999));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.LoadString(36));
  EXPECT_STREQ(s, "Out of memory!");
}

TEST(StringTableLong, TextsLongerThanTheFirstBufferLoadWhole) {
  static std::string longText(700, 'x');
  // Markers at index 255 and at the last index show up a text cut or joined wrongly at the
  // 255-character boundary; the second text is exactly 255 long.
  longText[255] = 'A';
  longText[699] = 'Z';
  static std::string exact255(255, 'y');
  static const host::StringResource more[] = {{1, longText.c_str()}, {2, exact255.c_str()}};
  const host::ProgramResources* saved = host::ProgramResourceTables();
  static const host::ProgramResources table{"vantorix", more, 2};
  host::RegisterProgramResources(&table);
  CRefString s(1);
  EXPECT_EQ(s.GetLength(), 700);
  EXPECT_EQ(std::string(s.c_str()), longText);
  CRefString t(2);
  EXPECT_EQ(t.GetLength(), 255);
  // Later tests need the program's own texts again. The checks above are EXPECTs, so a failure
  // there still reaches this line.
  host::RegisterProgramResources(saved);
}

TEST_F(Strings, FormattingIsSizedFromItsResult) {
  CRefString s;
  s.Format("%s scored %d", "Dromer 3", 2);
  EXPECT_STREQ(s, "Dromer 3 scored 2");
  s.Format("%.0f", 1e200);  // two hundred digits
  char digits[400];
  EXPECT_EQ(s.GetLength(), std::snprintf(digits, sizeof digits, "%.0f", 1e200));
  EXPECT_GE(s.GetLength(), 200);
  EXPECT_STREQ(s, digits);
  std::string big(5000, 'q');
  s.Format("[%s|%-300d|%*s]", big.c_str(), 7, 400, "r");
  // The padded fields count at full width, 300 for the number and 400 for the "r", whose width
  // comes from the argument list; the last 4 are the brackets and bars.
  EXPECT_EQ(s.GetLength(), 5000 + 300 + 400 + 4);
  // Both arguments point into the block being replaced, so the result must be complete before that
  // block is let go. The 5 extra characters are " and ".
  s.Format("%s and %s", s.c_str(), s.c_str());  // its own text as an argument
  EXPECT_EQ(s.GetLength(), 2 * (5000 + 300 + 400 + 4) + 5);
  CRefString f("%d%%");
  f.Format(f, 50);  // its own text as the format
  EXPECT_STREQ(f, "50%");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsSharedEmpty());
  CRefString id;
  id.FormatId(67);
  EXPECT_STREQ(id, "Vantorix");
}

TEST_F(Strings, FormatFileNameAndStripExtension) {
  EXPECT_STREQ(FormatFileName("C:\\Data\\assets8", "SPLASHQM", "bmp"), "C:\\Data\\assets8\\SPLASHQM.bmp");
  EXPECT_STREQ(FormatFileName("", "SPLASHQM", "bmp"), "SPLASHQM.bmp");
  EXPECT_STREQ(FormatFileName(nullptr, "SPLASHQM", "bmp"), "SPLASHQM.bmp");
  struct {
    const char* in;
    const char* want;
  } cases[] = {{"team.cfg", "team"}, {"a.b.vkm", "a.b"}, {"noext", "noext"}, {".hidden", ""}, {"", ""}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.in);
    char buf[32];
    // StripExtension cuts the text in place and returns the same pointer, so it needs a writable
    // copy. It cuts at the last dot only: "a.b.vkm" keeps "a.b".
    std::strcpy(buf, c.in);
    EXPECT_EQ(StripExtension(buf), buf);
    EXPECT_STREQ(buf, c.want);
  }
}

// The free itself is seen by the leak-checked run of this test (vantorix/CMakeLists.txt).
TEST_F(Strings, DestroyRefStringFreesItsBlockAndLeavesTheEmptyString) {
  CRefString s("unwinding");
  ASSERT_EQ(s.Refs(), 1);
  DestroyRefString(&s);
  EXPECT_TRUE(s.IsSharedEmpty());
  DestroyRefString(&s);  // the shared empty string is never freed
  EXPECT_TRUE(s.IsSharedEmpty());
  EXPECT_EQ(GetEmptyString().Refs(), -1);
}

TEST_F(Strings, RingReusesItsBuffers) {
  CStringRing ring(2);
  HINSTANCE inst = GetModuleHandle(nullptr);
  const char* first = ring.Load(inst, 35);
  EXPECT_STREQ(first, "Alert");
  const char* second = ring.Load(inst, 67);
  EXPECT_STREQ(first, "Alert");
  EXPECT_STREQ(second, "Vantorix");
  // With two buffers the third load comes round to the first, so a returned pointer keeps its text
  // through only one further load.
  const char* third = ring.Load(inst, 61);
  EXPECT_EQ(third, first);
  EXPECT_STREQ(first, "Arial");  // overwritten by the third load

  // LoadCopy fills the current buffer without advancing.
  auto copy = ring.LoadCopy(inst, 36);
  EXPECT_STREQ(copy.get(), "Out of memory!");
  EXPECT_STREQ(second, "Out of memory!");
  const char* fourth = ring.Load(inst, 35);
  EXPECT_EQ(fourth, second);

  // A count of 0 is raised to 2.
  CStringRing small(0);
  EXPECT_EQ(small.Count(), 2);
  EXPECT_TRUE(small.Scratch().IsSharedEmpty());
}

TEST(IntPairs, SetAddAndClampedSubtract) {
  IntPair p{};
  p.Set(3, 10);
  // Each half is clamped by itself: 3 - 5 stops at 0, while 10 - 4 gives 6.
  p.SubtractClamped(5, 4);
  EXPECT_EQ(p.first, 0);
  EXPECT_EQ(p.second, 6);
  p.AddToBoth(2, -1);
  EXPECT_EQ(p.first, 2);
  EXPECT_EQ(p.second, 5);
  // 2 less the largest int is still within range and clamps to 0. Subtracting -1 adds, so the
  // second goes from 5 to 6.
  p.SubtractClamped(INT32_MAX, -1);
  EXPECT_EQ(p.first, 0);
  EXPECT_EQ(p.second, 6);
  p.Clear();
  EXPECT_EQ(p.first, 0);
  EXPECT_EQ(p.second, 0);
  IntPairRecord r{};
  r.Set(640, 480);
  EXPECT_EQ(r.first, 640);
  EXPECT_EQ(r.second, 480);
}
