/*
 * Checks the display palette from slot allocation to the remap tables, mostly by reading back the
 * entries DirectDraw holds. A test starts the game, allocates palettes or changes colours, and
 * sees the result once the queue is flushed, either directly with FlushPaletteQueue or, for fades,
 * by running a tick. Between change and flush, the tests look at the number of queued updates and
 * at the slots' own fields. Fades need a running process, so InProcess starts them from one. The
 * remap tables are plain arrays in memory and are compared without a flush.
 */
#include <functional>

#include "glim2dx/tests/DisplayTest.h"
#include "platform/RemapTables.h"
#include "runtime/Scheduler.h"

using glimtest::Catch;

namespace {

// Red climbs by 11 per colour, so no two colours of one palette here are equal and a run shifted
// by one entry fails the comparison. Red is the low byte: seed 1 starts with 37, 1 and 3, which
// gives 0x030125.
std::vector<uint32_t> Colours(int n, uint32_t seed) {
  std::vector<uint32_t> c;
  for (int i = 0; i < n; ++i) c.push_back((seed * 37 + i * 11) % 256 | ((seed + i * 5) % 256) << 8 | ((seed * 3 + i) % 256) << 16);
  return c;
}

// The expected colour of a fade step, with factor in 16.16 fixed point: 0x10000 leaves a channel
// alone and fractions are dropped. 0x030125 at 0xD000 (0.8125) becomes 0x02001E, because 37 gives
// 30, 1 gives 0 and 3 gives 2.
uint32_t Scaled(uint32_t c, int32_t factor) {
  auto s = [&](int shift) { return ((((c >> shift) & 0xFF) * static_cast<uint32_t>(factor)) >> 16) << shift; };
  return s(0) | s(8) | s(16);
}

class Palettes : public glimtest::DisplayFixture {
 protected:
  // Start() is left to the tests, so that a test can still add data of its own before the game
  // runs.
  void SetUp() override {
    DisplayFixture::SetUp();
    a = Colours(100, 1);
    b = Colours(30, 2);
    c = Colours(120, 3);
    pa = data.Palette(a);
    pb = data.Palette(b);
    pc = data.Palette(c);
    small = data.Palette(Colours(10, 4));
    extra = data.Palette(Colours(5, 6));
  }
  // Entries from..from+n-1 as DirectDraw holds them.
  static std::vector<uint32_t> Entries(int from, int n) {
    std::vector<uint32_t> out;
    for (int i = from; i < from + n; ++i) out.push_back(Entry(i));
    return out;
  }
  std::vector<uint32_t> a, b, c;
  DataHandle pa = 0, pb = 0, pc = 0, small = 0, extra = 0;
};

// Runs f once inside a process, in the next tick.
void InProcess(std::function<void()> f) {
  // Static because the process runs after InProcess has returned and its captureless function
  // can't carry f along. A second call before that tick would replace the first body.
  static std::function<void()> body;
  body = std::move(f);
  ProcessCreate(7, [] { body(); }, nullptr, 0);
}

}  // namespace

TEST_F(Palettes, SlotsPackFromEntryOneAndALaterSlotIsPushedAlong) {
  Start();
  PaletteSlot* sa = AllocPalette(pa);
  PaletteSlot* sb = AllocPalette(pb);
  EXPECT_EQ(AllocPalette(pa), sa);  // the same palette again: one slot, used twice
  EXPECT_EQ(sa->useCount, 2);
  EXPECT_EQ(sa->start, 1u);
  EXPECT_EQ(sb->start, 101u);
  FlushPaletteQueue();
  EXPECT_EQ(Entries(1, 100), a);
  EXPECT_EQ(Entries(101, 30), b);
  FreePalette(sa);
  EXPECT_EQ(FindPalette(pa), sa);  // still used once
  FreePalette(sa);
  EXPECT_EQ(FindPalette(pa), nullptr);
  EXPECT_EQ(NextPalette(nullptr), sb);

  // A larger palette in the freed slot moves the next one behind it, in the same tick.
  EXPECT_EQ(AllocPalette(pc), sa);
  EXPECT_EQ(sa->start, 1u);
  // 1 + 120 = 121. The flag stays in start until the flush has written the colours at their new
  // place, so start can't be used as a plain index before then.
  EXPECT_EQ(sb->start, 121u | PALETTE_MOVED);
  EXPECT_EQ(QueuedPaletteUpdates(), 2);
  FlushPaletteQueue();
  EXPECT_EQ(sb->start, 121u);
  EXPECT_EQ(Entries(1, 120), c);
  EXPECT_EQ(Entries(121, 30), b);

  // The colours would still fit (entries 1 to 165), so it is the fourth palette in use at once
  // that is refused, not the number of entries.
  AllocPalette(small);
  auto e = Catch([&] { AllocPalette(extra); });
  EXPECT_EQ(e.code, 28u);
  EXPECT_EQ(e.box, "Fatal Message: AllocPalette(): formerly 'Assert(0)!'");
}

TEST_F(Palettes, TheQueueCutsAtTheLastEntryAndKeepsItsOrder) {
  Start();
  std::vector<uint32_t> twenty = Colours(20, 9);
  std::vector<uint32_t> before = Entries(0, 256);
  QueuePaletteUpdate(250, 20, twenty.data());
  QueuePaletteUpdate(256, 4, twenty.data());  // beyond the palette: nothing
  QueuePaletteUpdate(300 | PALETTE_MOVED, 4, twenty.data());
  FlushPaletteQueue();
  std::vector<uint32_t> after = Entries(0, 256);
  // A run that wrapped round instead of being cut would put its other 14 colours in entries 0 to
  // 13.
  for (int i = 0; i < 250; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(Entries(250, 6), std::vector<uint32_t>(twenty.begin(), twenty.begin() + 6));

  // Ten records in one tick reach the palette in order; each kept its own colours.
  for (uint32_t i = 0; i < 10; ++i) {
    uint32_t colour[2] = {i, i + 100};
    QueuePaletteUpdate(5 + (i % 2), 2, colour);
  }
  EXPECT_EQ(QueuedPaletteUpdates(), 10);
  FlushPaletteQueue();
  EXPECT_EQ(QueuedPaletteUpdates(), 0);
  // Even records write entries 5 and 6, odd ones 6 and 7. Record 8 leaves 8 and 108, then record 9
  // overwrites entry 6 with 9 and puts 109 in entry 7.
  EXPECT_EQ(Entry(5), 8u);
  EXPECT_EQ(Entry(6), 9u);
  EXPECT_EQ(Entry(7), 109u);
  // The background colour is entry 0.
  SetBackgroundColour(0x123456);
  FlushPaletteQueue();
  EXPECT_EQ(Entry(0), 0x123456u);
}

TEST_F(Palettes, BadPaletteDataIsCorrupt) {
  std::vector<uint8_t> huge;
  // All 256 colours are really there, so the count alone is at fault: slots begin at entry 1,
  // which leaves room for 255.
  glimdata::PutU32(huge, 256);
  for (int i = 0; i < 256; ++i) glimdata::PutU32(huge, 0);
  DataHandle tooMany = data.Add(huge);
  DataHandle negative = data.Words({-1});
  // Has to be added last. With more data behind it, the seven missing colours could be read from
  // there.
  DataHandle shortOne = data.Words({10, 1, 2, 3});  // the file's end
  Start();
  for (DataHandle h : {tooMany, negative, shortOne}) {
    SCOPED_TRACE(h);
    auto e = Catch([h] { AllocPalette(h); });
    EXPECT_EQ(e.code, 5u);
    EXPECT_EQ(e.box, "File fixture.dat is corrupt!");
  }
}

TEST_F(Palettes, SwapAndBrightness) {
  Start();
  PaletteSlot* sa = AllocPalette(pa);
  PaletteSlot* sb = AllocPalette(pb);
  FlushPaletteQueue();
  // The slot keeps its start at 101 while its count shrinks from 30 to 10.
  SwapPalette(sb, small);
  EXPECT_EQ(sb->handle, small);
  EXPECT_EQ(sb->count, 10);
  FlushPaletteQueue();
  EXPECT_EQ(Entries(101, 10), Colours(10, 4));

  // Each channel is scaled by tenths and rounded down: 0xFF at 5 tenths is 127, or 0x7F.
  struct Case {
    uint32_t colour;
    int tenths;
    uint32_t want;
  } scales[] = {{0x80FF40, 10, 0x80FF40}, {0x80FF40, 0, 0}, {0x80FF40, 5, 0x407F20}, {0x0A0A0A, 3, 0x030303}};
  for (const Case& s : scales) EXPECT_EQ(ScaleColour(s.colour, s.tenths), s.want) << s.tenths;

  // The first colour is counted from 1, so 2 with a length of 3 means a[1] to a[3]. The slot
  // starts at entry 1, which puts them in entries 2 to 4, and the neighbours on both sides must
  // stay as they were.
  SetPaletteBrightness(pa, 2, 3, 5);
  FlushPaletteQueue();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(Entry(1 + i), ScaleColour(a[i], 5)) << i;
  EXPECT_EQ(Entry(1), a[0]);
  EXPECT_EQ(Entry(5), a[4]);
  // A run beyond the palette, or a palette in no slot: nothing.
  SetPaletteBrightness(pa, 99, 3, 0);
  SetPaletteBrightness(pc, 1, 3, 0);
  EXPECT_EQ(QueuedPaletteUpdates(), 0);
  // A fading slot is left to its fader.
  SetPaletteFading(sa, 1);
  SetPaletteBrightness(pa, 1, 1, 0);
  EXPECT_EQ(QueuedPaletteUpdates(), 0);
  ClearPaletteFading();
  EXPECT_EQ(sa->fading, 0);

  auto e = Catch([&] { SwapPalette(sb, pa); });
  EXPECT_EQ(e.code, 28u);
  EXPECT_EQ(e.box, "Fatal Message: SwapPalette(): new palette is larger than old!");
}

TEST_F(Palettes, FadesStepATickAndSpareTheTalkAndTagEntries) {
  Start();
  AllocPalette(pa);
  FlushPaletteQueue();
  // Entries 5 and 7 both lie inside pa's run of 1 to 100, so a fade that didn't spare them would
  // darken them.
  SetTalkPaletteIndex(5);
  SetTalkColour(0x00FF00);
  SetSystemVar(22, 7);
  SetTagColour(0x0000FF);
  // One factor per tick. Fast fades move by 0x3000 and medium ones by 0x1A00; a fade-in goes
  // through the same values backwards and ends on 0x10000. The order of the cases matters, since
  // each fade-in starts from the black its fade-out left.
  struct Case {
    const char* what;
    std::function<void()> start;
    std::vector<int32_t> factors;
  } cases[] = {
      {"out fast", [] { FadeOutFast(nullptr); }, {0xD000, 0xA000, 0x7000, 0x4000, 0x1000, 0}},
      {"in fast", [] { FadeInFast(nullptr); }, {0, 0x1000, 0x4000, 0x7000, 0xA000, 0xD000, 0x10000}},
      {"out medium", [] { FadeOutMedium(nullptr); },
       {0xEA00, 0xD000, 0xB600, 0x9C00, 0x8200, 0x6800, 0x4E00, 0x3400, 0x1A00, 0}},
      {"in medium", [] { FadeInMedium(nullptr); },
       {0, 0x1A00, 0x3400, 0x4E00, 0x6800, 0x8200, 0x9C00, 0xB600, 0xD000, 0xEA00, 0x10000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcess(c.start);
    for (size_t t = 0; t < c.factors.size(); ++t) {
      SCOPED_TRACE(t);
      ASSERT_FALSE(Tick().ended);
      EXPECT_EQ(Entry(1), Scaled(a[0], c.factors[t]));
      EXPECT_EQ(Entry(100), Scaled(a[99], c.factors[t]));
      EXPECT_EQ(Entry(5), 0x00FF00u);
      EXPECT_EQ(Entry(7), 0x0000FFu);
      EXPECT_EQ(PaletteSlots[0].fading, 1);
    }
    ASSERT_FALSE(Tick().ended);
    EXPECT_EQ(PaletteSlots[0].fading, 0);  // the fader has ended
    EXPECT_EQ(Entry(1), Scaled(a[0], c.factors.back()));
  }
}

TEST_F(Palettes, AFadeEndsOnlyFadersAndANewFadeInTheSameTickKeepsTheQueuedColours) {
  Start();
  AllocPalette(pa);
  AllocPalette(pb);
  FlushPaletteQueue();
  // A scene process whose number shares the faders' bits lives on.
  static int sceneRuns;
  sceneRuns = 0;
  ProcessCreate(0x8100 + 20, [] {
    for (;;) {
      ++sceneRuns;
      ProcessSleep(CurrentProcess(), 1);
    }
  }, nullptr, 0);
  static DataHandle spare[2];
  // A list ended by 0 of the palettes the fade leaves alone.
  spare[0] = pb;
  spare[1] = 0;
  // Out for both, then in the same tick in for the first only: the second's first
  // step, queued before its fader was ended, still reaches the palette.
  InProcess([] {
    ProcessRecord* self = CurrentProcess();
    FadeOutFast(nullptr);
    // Lets the new faders queue their first step, 0xD000, within this tick. The fade-in then ends
    // them, and its own first step of 0 is queued later for pa and wins there.
    ProcessGiveWay(self);
    FadeInFast(spare);
  });
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(Entry(1), 0u);
  EXPECT_EQ(Entry(101), Scaled(b[0], 0xD000));
  EXPECT_EQ(Entry(130), Scaled(b[29], 0xD000));
  // Six ticks bring the factors 0x1000 to 0x10000 and the seventh lets the fader end. With the
  // tick above that makes eight runs of the scene process.
  for (int t = 0; t < 7; ++t) ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(Entry(1), a[0]);
  EXPECT_EQ(Entry(101), Scaled(b[0], 0xD000));  // no fader for it any more
  EXPECT_EQ(sceneRuns, 8);
}

TEST_F(Palettes, RemapTablesByBrightness) {
  DataHandle shades = data.Palette({0x0A0A3E, 0x00003F, 0xFFFFFF, 0x7D0000, 0x7E0000, 0, 0xFB00FB, 0x0000FC});
  DataHandle sixteen = data.Palette(glimtest::Greys(16, 16));
  Start();
  // 0x55 marks entries that no build has written.
  std::memset(TranslucentTable, 0x55, 256);
  std::memset(GhostTable, 0x55, 256);
  SetBackgroundPalette(shades);  // the translucent table follows the background palette
  EXPECT_EQ(FontPalette(), shades);
  // Entry i + 1 belongs to colour i and depends on its brightest channel divided by 63: 0 maps to
  // 0, and 1 to 4 map to 228 to 231. So 62 gives 0, 63 and 125 give 228, 126 gives 229, 251 gives
  // 230 and 252 gives 231.
  const std::vector<uint8_t> translucent = {0, 0, 228, 231, 228, 229, 0, 230, 231};
  for (size_t i = 0; i < translucent.size(); ++i) EXPECT_EQ(TranslucentTable[i], translucent[i]) << i;
  EXPECT_EQ(TranslucentTable[9], 0x55);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(GhostTable[i], 0x55) << i;  // only built when asked

  SetGhostColour(17, 40);
  EXPECT_EQ(GhostKeyColour, 17);
  CreateGhostTable(shades);
  // Here the brightest channel is divided by 64 and added to 40, so dark colours get 40 instead of
  // 0: 63 gives 40, 125 gives 41 and 255 gives 43.
  const std::vector<uint8_t> ghost = {0, 40, 40, 43, 41, 41, 40, 43, 43};
  for (size_t i = 0; i < ghost.size(); ++i) EXPECT_EQ(GhostTable[i], ghost[i]) << i;

  // Another index shows with the next rebuild; a palette of 16 leaves entries 17 on.
  SetTranslucentIndex(100);
  EXPECT_EQ(TranslucentTable[3], 231);
  EXPECT_EQ(GetTranslucentTopIndex(), 103);
  std::memset(TranslucentTable, 0x55, 256);
  ChangeBackgroundPalette(sixteen);
  EXPECT_EQ(BackgroundPaletteHandle(), static_cast<int32_t>(sixteen));
  EXPECT_EQ(TranslucentTable[0], 0);
  EXPECT_EQ(TranslucentTable[1], 0);      // 0
  EXPECT_EQ(TranslucentTable[5], 100);    // 64
  EXPECT_EQ(TranslucentTable[16], 102);   // 240
  EXPECT_EQ(TranslucentTable[17], 0x55);
  EXPECT_EQ(TranslucentTable[255], 0x55);
}
