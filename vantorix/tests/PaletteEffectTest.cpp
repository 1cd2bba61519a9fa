// Palette effects on a window whose DC holds the game palette: the blinker on the
// virtual clock, the fader's green, bands taken by another effect, empty bands, and
// the band given back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GPalette.h"
#include "graphics/PaletteEffect.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"

namespace {

// The two bands lie side by side, eight entries each: 192 to 199 and 200 to 207.
constexpr int kRok = 192;
constexpr int kOpen = 200;
constexpr int kStripe = 8;  // pixels per band entry in the drawing

// The flags are left out on purpose: they tell how an entry may be used, and they change while an
// effect holds a band.
bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// Each test gets a fresh palette and a window whose stripes are painted by palette index, so a
// change to an entry shows on the screen without redrawing.
class PaletteEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    host::test::ResetDisplay();
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
    WNDCLASS wc{};
    // With CS_OWNDC the window keeps one device context for its whole life, so the palette
    // selected into it stays and dc remains valid until TearDown.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = host::ProgramInstance();
    wc.lpszClassName = "PaletteEffectsTest";
    RegisterClass(&wc);
    window = CreateWindowEx(0, wc.lpszClassName, "effects", WS_POPUP, 0, 0, 8 * kStripe, 2 * kStripe, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    dc = GetDC(window);
    thePalette = new CGPalette;
    // The palette works on this context, so it has to be set before Install and Realize.
    thePalette->dc = dc;
    ASSERT_NE(thePalette->Install(3), nullptr);
    thePalette->Realize();
    // The rok's band on the top row, the open band below, one stripe per entry.
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < 8; ++i) {
        RECT r = {i * kStripe, row * kStripe, (i + 1) * kStripe, (row + 1) * kStripe};
        // PALETTEINDEX names an entry instead of a colour. In the lower row, stripe 3 is painted
        // with entry 203 and follows whatever that entry becomes.
        HBRUSH brush = CreateSolidBrush(PALETTEINDEX((row ? kOpen : kRok) + i));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
    // This copy is the reference for the colours an effect must give back, so it is taken before
    // any effect exists.
    std::memcpy(initial, thePalette->logPalette.palPalEntry, sizeof initial);
  }
  // This runs even when SetUp stopped at a failed assertion, hence the test for a window. The
  // palette goes before the window whose context it uses, and theSceneman is cleared because tests
  // point it at a local object.
  void TearDown() override {
    delete thePalette;
    thePalette = nullptr;
    theSceneman = nullptr;
    if (window) DestroyWindow(window);
  }

  // Reads the system palette, which is what the display shows. Gdi below reads the logical palette
  // object, and logPalette is the game's own table; the tests check the three separately.
  PALETTEENTRY Screen(int i) {
    PALETTEENTRY e{};
    GetSystemPaletteEntries(dc, static_cast<UINT>(i), 1, &e);
    return e;
  }
  PALETTEENTRY Gdi(int i) {
    PALETTEENTRY e{};
    GetPaletteEntries(thePalette->hpalette, static_cast<UINT>(i), 1, &e);
    return e;
  }
  bool BandShows(int first, const PALETTEENTRY* colours) {
    for (int i = 0; i < 8; ++i)
      if (!SameColour(Screen(first + i), colours[i])) return false;
    return true;
  }
  // The band's colours in a screenshot of the window, one per stripe.
  std::vector<uint32_t> Shot(const std::string& name, int row) {
    std::string path = host::test::TempDir("palette-effects") + "/" + name + ".bmp";
    EXPECT_TRUE(host::SaveScreenshot(path, window));
    host::test::Bmp8 bmp;
    EXPECT_TRUE(host::test::LoadBmp8(path, bmp));
    std::vector<uint32_t> colours;
    // Samples two pixels inside each stripe to stay off its edges: entry 3 of the lower row is
    // read at x = 26, y = 10.
    for (int i = 0; i < 8; ++i) colours.push_back(bmp.Colour(i * kStripe + 2, row * kStripe + 2));
    return colours;
  }
  static std::vector<uint32_t> Packed(const PALETTEENTRY* e) {
    std::vector<uint32_t> v;
    // Packs as 0xRRGGBB, the form the bitmap's colours are compared in: red 1, green 2, blue 3
    // gives 0x010203.
    for (int i = 0; i < 8; ++i) v.push_back(uint32_t(e[i].peRed) << 16 | uint32_t(e[i].peGreen) << 8 | e[i].peBlue);
    return v;
  }

  HWND window = nullptr;
  HDC dc = nullptr;
  PALETTEENTRY initial[256];
};

// Installing starts from a black screen (the statics stay); realising brings the
// game's colours.
TEST_F(PaletteEffects, InstallClearsTheFreeEntriesAndRealizeFillsThem) {
  PALETTEENTRY before[256], cleared[256], after[256];
  GetSystemPaletteEntries(dc, 0, 256, before);
  ASSERT_NE(thePalette->Install(3), nullptr);
  GetSystemPaletteEntries(dc, 0, 256, cleared);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Windows keeps the first ten and last ten entries for its static colours, so only entries 10
    // to 245 may turn black.
    if (i < 10 || i > 245)
      EXPECT_TRUE(SameColour(cleared[i], before[i]));
    else
      EXPECT_TRUE(SameColour(cleared[i], PALETTEENTRY{0, 0, 0, 0}));
  }
  EXPECT_EQ(thePalette->Realize(), 1u);
  GetSystemPaletteEntries(dc, 0, 256, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

TEST_F(PaletteEffects, BlinkerShowsItsRampAndTheSavedColoursInTurnAndGivesTheBandBack) {
  auto blinker = std::make_unique<CPaletteBlinker>(thePalette->GetRange(kRangeTheRok));
  EXPECT_EQ(blinker->kind, 2);
  EXPECT_EQ(blinker->intervalMs, 500);
  ASSERT_TRUE(blinker->SetColor(RGB(0, 0, 255)));
  // GDI animates only entries marked PC_RESERVED, so the band must carry that flag while the
  // blinker holds it.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Gdi(kRok + i).peFlags, PC_RESERVED) << i;
  PALETTEENTRY ramp[8];
  // The ramp is copied because the blinker, which owns the original, is deleted later in the test.
  std::memcpy(ramp, blinker->alternate.get(), sizeof ramp);
  EXPECT_EQ(ramp[0].peBlue, 25);  // a tenth of the colour up to all of it
  EXPECT_EQ(ramp[7].peBlue, 255);
  for (int i = 1; i < 8; ++i) EXPECT_GT(ramp[i].peBlue, ramp[i - 1].peBlue);

  EXPECT_EQ(blinker->Update(), 0);
  std::vector<uint32_t> before = Shot("blink-0", 0);
  EXPECT_EQ(before, Packed(initial + kRok));
  host::test::AdvanceMs(600);
  // The update that notices the time has passed returns 1 but still shows the old colours. It
  // takes the second call to put the ramp on the screen.
  EXPECT_EQ(blinker->Update(), 1);
  blinker->Update();
  std::vector<uint32_t> after = Shot("blink-600", 0);
  EXPECT_EQ(after, Packed(ramp));
  EXPECT_EQ(Shot("blink-600-open", 1), Packed(initial + kOpen));  // the band beside it stays

  // Deleting the effect is what returns the band: the colours, the flags and the game's own table
  // must all be as before.
  blinker.reset();
  EXPECT_EQ(Shot("blink-deleted", 0), Packed(initial + kRok));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    PALETTEENTRY back = Gdi(kRok + i);
    EXPECT_TRUE(SameColour(back, initial[kRok + i]));
    EXPECT_EQ(back.peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(std::memcmp(&thePalette->logPalette.palPalEntry[kRok + i], &back, sizeof back), 0);
  }
}

// Each update animates the band (here after something else painted over it); the
// colours switch only once more than 500 ms have passed, the switching frame still
// showing the old ones.
TEST_F(PaletteEffects, BlinkerAnimatesEveryUpdateAndSwitchesAfterMoreThanHalfASecond) {
  CPaletteBlinker blinker(thePalette->GetRange(kRangeTheRok));
  ASSERT_TRUE(blinker.SetColor(RGB(255, 0, 255)));
  const PALETTEENTRY* ramp = blinker.alternate.get();
  const PALETTEENTRY* saved = initial + kRok;
  // The times add up from the last switch: 0 + 499 isn't enough, 2 more make 501 and switch. Then
  // 0 + 250 + 249 + 2 is again 501, and so is 0 + 400 + 101.
  struct Step {
    DWORD advanceMs;
    int result;
    bool showsRamp;
  } steps[] = {{0, 0, false}, {499, 0, false}, {2, 1, false}, {0, 0, true},  {250, 0, true},
               {249, 0, true}, {2, 1, true},   {0, 0, false}, {400, 0, false}, {101, 1, false}};
  PALETTEENTRY junk[8];
  for (PALETTEENTRY& e : junk) e = {1, 2, 3, 0};
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    host::test::AdvanceMs(s.advanceMs);
    // Junk is painted over the band first, so an update that skipped the animation would leave it
    // showing and fail the step.
    thePalette->AnimateEntries(kRok, 8, junk);
    ASSERT_TRUE(BandShows(kRok, junk));
    EXPECT_EQ(blinker.Update(), s.result);
    EXPECT_TRUE(BandShows(kRok, s.showsRamp ? ramp : saved));
  }
}

TEST_F(PaletteEffects, ABandAnotherEffectHoldsLeavesTheSecondEffectIdle) {
  auto holder = std::make_unique<CPaletteBlinker>(thePalette->GetRange(kRangeTheRok));
  ASSERT_TRUE(holder->SetColor(RGB(0, 255, 0)));
  host::test::AdvanceMs(501);
  holder->Update();
  holder->Update();  // the ramp shows
  // The game's table, the logical palette and the screen are all recorded while the ramp shows;
  // the idle effect must not change a byte of them.
  GameLogPalette table = thePalette->logPalette;
  PALETTEENTRY gdi[256], screen[256];
  GetPaletteEntries(thePalette->hpalette, 0, 256, gdi);
  GetSystemPaletteEntries(dc, 0, 256, screen);
  for (int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<CPaletteEffect> second;
    if (kind == 2)
      second = std::make_unique<CPaletteBlinker>(thePalette->GetRange(kRangeTheRok));
    else
      second = std::make_unique<CPaletteFader>(thePalette->GetRange(kRangeTheRok));
    EXPECT_FALSE(second->active);
    EXPECT_FALSE(second->SetColor(RGB(255, 0, 0)));
    host::test::AdvanceMs(600);
    EXPECT_EQ(second->Update(), 0);
    // Destroying the idle effect must not restore the band either, since it never held it.
    second.reset();
    PALETTEENTRY gdiNow[256], screenNow[256];
    GetPaletteEntries(thePalette->hpalette, 0, 256, gdiNow);
    GetSystemPaletteEntries(dc, 0, 256, screenNow);
    EXPECT_EQ(std::memcmp(&table, &thePalette->logPalette, sizeof table), 0);
    EXPECT_EQ(std::memcmp(gdi, gdiNow, sizeof gdi), 0);
    EXPECT_EQ(std::memcmp(screen, screenNow, sizeof screen), 0);
  }
  // The holder goes on, then gives the band back.
  EXPECT_EQ(holder->Update(), 1);
  holder.reset();
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(SameColour(Screen(kRok + i), initial[kRok + i])) << i;
    EXPECT_EQ(Gdi(kRok + i).peFlags, PC_NOCOLLAPSE) << i;
  }
}

TEST_F(PaletteEffects, EmptyOrOutsideBandsMakeIdleEffects) {
  // {250, 8} would end at 258, past the 256 entries; the others have no entries, a negative start
  // or a negative count.
  const CPaletteRange bands[] = {thePalette->GetRange(25), {0, 0}, {250, 8}, {-4, 8}, {10, -1}};
  for (const CPaletteRange& band : bands) {
    SCOPED_TRACE(std::to_string(band.first) + " " + std::to_string(band.count));
    for (int kind : {2, 3}) {
      std::unique_ptr<CPaletteEffect> effect;
      if (kind == 2)
        effect = std::make_unique<CPaletteBlinker>(band);
      else
        effect = std::make_unique<CPaletteFader>(band);
      EXPECT_FALSE(effect->SetColor(RGB(255, 255, 255)));
      host::test::AdvanceMs(600);
      EXPECT_EQ(effect->Update(), 0);
    }
    EXPECT_EQ(std::memcmp(initial, thePalette->logPalette.palPalEntry, sizeof initial), 0);
  }
}

TEST_F(PaletteEffects, FaderTakesGreenAloneDownAndBackUpToTheSavedValues) {
  // The rate must be in place before the fader is made, because its constructor already works out
  // the green step from it.
  Sceneman world;
  world.frameRate = 18;
  theSceneman = &world;
  CPaletteFader fader(thePalette->GetRange(kRangeOpen));
  EXPECT_EQ(fader.kind, 3);
  EXPECT_EQ(fader.intervalMs, 500);
  EXPECT_EQ(fader.maxGreen, 200);
  EXPECT_EQ(fader.greenStep, 22);  // set before the first fade: 200 / (0.5 x 18)
  ASSERT_TRUE(fader.SetColor(RGB(100, 150, 50)));
  PALETTEENTRY ramp[8];
  std::memcpy(ramp, fader.alternate.get(), sizeof ramp);
  const PALETTEENTRY* saved = initial + kOpen;

  // Out: green falls by the step each frame; red and blue stay the ramp's.
  int frames = 0;
  std::vector<int> greens(8);
  for (int i = 0; i < 8; ++i) greens[i] = ramp[i].peGreen;
  for (;;) {
    ASSERT_LT(++frames, 100);
    int result = fader.Update();
    for (int i = 0; i < 8; ++i) {
      // Green stops at 0 instead of going negative: the brightest entry goes 150, 128, 106, 84,
      // 62, 40, 18, 0, which makes the seven frames expected below.
      greens[i] = std::max(0, greens[i] - 22);
      PALETTEENTRY e = Screen(kOpen + i);
      ASSERT_EQ(e.peGreen, greens[i]) << i;
      ASSERT_EQ(e.peRed, ramp[i].peRed) << i;
      ASSERT_EQ(e.peBlue, ramp[i].peBlue) << i;
    }
    // Update returns 1 while fading out and 0 while fading in, so the last frame of a fade already
    // reports the next direction.
    if (result == 0) break;
  }
  EXPECT_EQ(frames, 7);  // the ramp's largest green is 150
  // In: green rises to the saved values, never past them.
  world.frameRate = 9;
  frames = 0;
  for (;;) {
    ASSERT_LT(++frames, 100);
    int result = fader.Update();
    for (int i = 0; i < 8; ++i) {
      PALETTEENTRY e = Screen(kOpen + i);
      ASSERT_LE(e.peGreen, saved[i].peGreen) << i;
      ASSERT_EQ(e.peRed, ramp[i].peRed) << i;
      ASSERT_EQ(e.peBlue, ramp[i].peBlue) << i;
    }
    if (result == 1) break;
  }
  EXPECT_EQ(frames, 10);  // 200 / 22, rounded up
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Screen(kOpen + i).peGreen, saved[i].peGreen) << i;
  EXPECT_EQ(fader.greenStep, 44);  // the next fade uses the rate measured now
}

// On a band longer than eight entries a fade ends only when the whole band is done.
TEST_F(PaletteEffects, FaderOnALongBandFinishesTheWholeBand) {
  Sceneman world;
  world.frameRate = 18;
  theSceneman = &world;
  CPaletteRange general = thePalette->GetRange(kRangeGeneral);
  ASSERT_EQ(general.count, 16);
  PALETTEENTRY band[16];
  // The first eight entries have little green and the last eight much, so on the way back the
  // first half is done long before the second. A fade that looked at eight entries only would turn
  // round too early.
  for (int i = 0; i < 16; ++i) band[i] = {0, static_cast<BYTE>(i < 8 ? 10 : 200), 0, PC_NOCOLLAPSE};
  thePalette->SetEntries(general.first, 16, band);
  CPaletteFader fader(general);
  ASSERT_TRUE(fader.SetColor(RGB(0, 255, 0)));
  // One counter runs through both loops, so the second limit of 600 includes the frames of the
  // first. The limits stop a fade that never ends.
  int frames = 0;
  while (fader.Update() == 1) ASSERT_LT(++frames, 300);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Screen(general.first + i).peGreen, 0) << i;
  while (fader.Update() == 0) ASSERT_LT(++frames, 600);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Screen(general.first + i).peGreen, band[i].peGreen) << i;
}

TEST_F(PaletteEffects, FaderStepsFollowTheFrameRateAndNeverStall) {
  Sceneman world;
  // The step is green / (0.5 x rate), cut to a whole number: 255 / 9 gives 28 and 255 / 18 gives
  // 14. Results below 1, such as 5 / 9 or 255 / 500, become 1. With no rate or no world the step
  // is the full 255.
  struct Case {
    int green;
    float frameRate;
    bool world;
    int step;
  } cases[] = {{255, 18, true, 28}, {255, 36, true, 14}, {5, 18, true, 1}, {0, 18, true, 1},
               {255, 0, true, 255}, {255, 18, false, 255}, {255, 1000, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.green) + " at " + std::to_string(c.frameRate));
    world.frameRate = c.frameRate;
    theSceneman = c.world ? &world : nullptr;
    PALETTEENTRY band[8];
    // The greens climb to the case's value in the last entry, so the largest green of the band is
    // exactly c.green.
    for (int i = 0; i < 8; ++i) band[i] = {10, static_cast<BYTE>(c.green * (i + 1) / 8), 10, PC_NOCOLLAPSE};
    thePalette->SetEntries(kOpen, 8, band);
    CPaletteFader fader(thePalette->GetRange(kRangeOpen));
    EXPECT_EQ(fader.greenStep, c.step);
  }
  // The pointer is cleared before the local world it may point to goes out of scope.
  theSceneman = nullptr;
}

}  // namespace
