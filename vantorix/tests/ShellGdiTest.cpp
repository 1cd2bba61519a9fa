// The GDI helpers: bitmaps with their palettes, the fade, centring, float fields and
// the boxes that show the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"
#include "graphics/Presentation.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "shell/Startup.h"
#include "tools/vantorix/BmpFormat.h"

namespace {

// Writes small BMP files into a temporary data folder and runs the GDI helpers on them, then
// checks the handles, palettes, pixels, windows and logged message boxes that result. The fixture
// gives each of its tests a freshly started host and a screen DC in theApp, which TearDown
// releases. WriteBitmap supplies the input and Boxes counts the message boxes found in the host
// log. Tests that need windows register their own class and use DefWindowProc. The time stamp test
// at the end stands outside the fixture and starts the host itself.
class ShellGdi : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = host::test::TempDir("shell-gdi");
    host::test::Start(dir, "vantorix");
    data = std::make_unique<vxdata::DataSet>(dir);
    SetDataFolders(host::ProgramInstance());
    theApp.mainWindow = nullptr;
    theApp.windowDC = GetDC(nullptr);
  }
  void TearDown() override {
    ReleaseDC(nullptr, theApp.windowDC);
    theApp.windowDC = nullptr;
  }

  // clrUsed goes into the header while tableEntries sets how many colours are really supplied, so
  // a caller must keep the two consistent: 0 with 256 entries for a full 8-bit table, 16 with 16
  // for a short one, 0 with 0 for 24 bits. The pixel data is four rows of BmpRowBytes, every byte
  // 5, which stays a valid index even in a sixteen-colour table.
  void WriteBitmap(const std::string& name, uint16_t bits, uint32_t clrUsed, size_t tableEntries) {
    vxdata::BmpImage spec;
    spec.width = 8;
    spec.height = 4;
    spec.bitCount = bits;
    spec.clrUsed = clrUsed;
    spec.palette = vxdata::GamePalette([](int i) { return vxdata::Rgb{uint8_t(i), uint8_t(255 - i), 77}; });
    spec.palette.resize(tableEntries);
    spec.pixels = std::string(vxdata::BmpRowBytes(8, bits) * 4, '\x05');
    data->Write("Data\\assets8\\" + name + ".bmp", vxdata::EncodeBmp(spec));
  }

  // Counts log lines that begin with "MessageBox " and contain part. An empty part matches every
  // box, so Boxes("") == 0 means that none was shown. The count covers the whole log, so it grows
  // through a test.
  int Boxes(const std::string& part) {
    int n = 0;
    for (const std::string& l : host::LogLines())
      if (l.rfind("MessageBox ", 0) == 0 && l.find(part) != std::string::npos) ++n;
    return n;
  }

  std::string dir;
  std::unique_ptr<vxdata::DataSet> data;
};

TEST_F(ShellGdi, EightBitBitmapGetsItsPaletteWithTheSystemColoursUnreserved) {
  WriteBitmap("full", 8, 0, 256);
  HPALETTE palette = nullptr;
  HBITMAP bitmap = LoadBitmapWithPalette("full", &palette);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Entries 0 to 9 and 246 to 255 are the system colours. The 236 between them need PC_RESERVED,
    // because AnimatePalette changes only entries with that flag.
    EXPECT_EQ(entries[i].peFlags, (i < 10 || i > 245) ? 0 : PC_RESERVED);
  }
  // Red 90 and green 165 (255 - 90) show that the generator's colour 90 sits at entry 100, ten
  // places up, past the first system colours.
  EXPECT_EQ(entries[100].peRed, 90);
  EXPECT_EQ(entries[100].peGreen, 165);
  EXPECT_EQ(entries[100].peBlue, 77);
  BITMAP info{};
  ASSERT_NE(GetBitmapInfo(bitmap, &info), 0);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 4);
  DeleteObject(bitmap);
  DeleteObject(palette);
  EXPECT_EQ(Boxes(""), 0);
}

TEST_F(ShellGdi, ShortColourTableMakesAPaletteOfItsOwnLength) {
  // Sixteen colours in the table of an 8-bit file: the palette takes those sixteen,
  // and the pixels are found after them.
  WriteBitmap("short", 8, 16, 16);
  HPALETTE palette = nullptr;
  HBITMAP bitmap = LoadBitmapWithPalette("short", &palette);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[256];
  EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries), 16u);
  DeleteObject(bitmap);
  DeleteObject(palette);
}

TEST_F(ShellGdi, TrueColourBitmapLoadsWithoutAPalette) {
  WriteBitmap("deep", 24, 0, 0);
  // Starts as a non-null dummy handle, so the null expected below can only come from the loader
  // writing it.
  HPALETTE palette = reinterpret_cast<HPALETTE>(static_cast<uintptr_t>(1));
  HBITMAP bitmap = LoadBitmapWithPalette("deep", &palette);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(palette, nullptr);
  DeleteObject(bitmap);
  // Without an out argument the palette of an 8-bit file is deleted for the caller.
  WriteBitmap("full", 8, 0, 256);
  bitmap = LoadBitmapWithPalette("full", nullptr);
  EXPECT_NE(bitmap, nullptr);
  DeleteObject(bitmap);
}

TEST_F(ShellGdi, MissingBitmapIsReportedAndSkipped) {
  HPALETTE palette = nullptr;
  EXPECT_EQ(LoadBitmapWithPalette("nothere", &palette), nullptr);
  EXPECT_EQ(palette, nullptr);
  // The expected counts run 1, 2, 3 because the log accumulates: each of the three loaders must
  // add exactly one box.
  EXPECT_EQ(Boxes("text=\"Cannot open nothere!\""), 1);
  EXPECT_EQ(theApp.LoadBitmapFile("nothere"), nullptr);
  EXPECT_EQ(Boxes("text=\"Cannot open nothere!\""), 2);
  EXPECT_EQ(ShowSplashBitmap(nullptr, "nothere"), nullptr);
  EXPECT_EQ(Boxes("Cannot open nothere!"), 3);
}

TEST_F(ShellGdi, LoadBitmapFileReadsTheCountedColourTable) {
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t clrUsed;
    // With clrUsed 0 the table length follows from the depth: 256 entries at 8 bits, 16 at 4 bits,
    // none at 24 bits.
    size_t table;
  } cases[] = {{"eight", 8, 0, 256}, {"sixteen", 8, 16, 16}, {"deep", 24, 0, 0}, {"four", 4, 0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBitmap(c.name, c.bits, c.clrUsed, c.table);
    HBITMAP bitmap = theApp.LoadBitmapFile(c.name);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetBitmapInfo(bitmap, &info);
    EXPECT_EQ(info.bmWidth, 8);
    DeleteObject(bitmap);
  }
  EXPECT_EQ(Boxes(""), 0);
}

TEST_F(ShellGdi, BlitAndTextDrawIntoTheDestination) {
  WriteBitmap("full", 8, 0, 256);
  HPALETTE palette = nullptr;
  HBITMAP source = LoadBitmapWithPalette("full", &palette);
  ASSERT_NE(source, nullptr);
  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 64, 48);
  HGDIOBJ old = SelectObject(target, canvas);
  RECT all = {0, 0, 64, 48};
  FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Black is read back from the canvas, so later comparisons use the value GetPixel really returns
  // for it.
  COLORREF black = GetPixel(target, 2, 2);
  // The blit covers x 0 to 7 and y 0 to 3, so (2, 2) must change and (20, 20) must not.
  EXPECT_EQ(BlitBitmap(target, 0, 0, 8, 4, source, palette, 0, 0, 0), 1);
  EXPECT_NE(GetPixel(target, 2, 2), black);
  EXPECT_EQ(GetPixel(target, 20, 20), black);
  // Text in the large font of the heads-up display's face reaches further down.
  auto inked = [&](int fromY) {
    int n = 0;
    for (int y = fromY; y < 48; ++y)
      for (int x = 0; x < 64; ++x) n += GetPixel(target, x, y) != black;
    return n;
  };
  DrawTextAt(target, RGB(255, 255, 255), 0, 8, "Wg", 2, false);
  // Only rows 24 to 47 are counted, clear of the blitted bitmap. Both texts start at the same
  // point, so a higher second count means that the large font reached lower.
  int small = inked(24);
  DrawTextAt(target, RGB(255, 255, 255), 0, 8, "Wg", 2, true);
  EXPECT_GT(inked(24), small);
  // The canvas must be selected out of the DC before it is deleted.
  SelectObject(target, old);
  DeleteObject(canvas);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  DeleteObject(source);
  DeleteObject(palette);
}

// Leaves bright bytes where the next call's locals will lie, so a fade that reads
// entries a palette does not have sees colours, not zeros.
__attribute__((noinline)) void LeaveBrightBytesOnTheStack() {
  volatile unsigned char bytes[8192];
  for (unsigned char& b : const_cast<unsigned char(&)[8192]>(bytes)) b = 0xff;
}

TEST_F(ShellGdi, FadeTakesAPassPerStepOfTheBrightestEntry) {
  struct Case {
    int entries, brightest, passes;
  } cases[] = {
      {256, 255, 255},  // white at the top: a pass per step
      {16, 40, 40},     // a short colour table's palette: only its own entries fade
      {1, 0, 0},        // black already: only the final check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // LOGPALETTE already contains one entry, hence entries - 1 more.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + (c.entries - 1) * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(c.entries);
    for (int i = 0; i < c.entries; ++i)
      log->palPalEntry[i] = {BYTE(c.brightest * i / std::max(1, c.entries - 1)), BYTE(i / 2), 0, PC_RESERVED};
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, nullptr);
    LeaveBrightBytesOnTheStack();
    EXPECT_EQ(FadePalette(palette), c.passes);
    std::vector<PALETTEENTRY> entries(c.entries);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), UINT(c.entries));
    for (const PALETTEENTRY& e : entries) EXPECT_EQ(e.peRed + e.peGreen + e.peBlue, 0);
    // A palette that is already black needs no further pass.
    EXPECT_EQ(FadePalette(palette), 0);
    DeleteObject(palette);
  }
}

TEST_F(ShellGdi, CentredWindowStaysOnTheScreen) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = host::ProgramInstance();
  wc.lpszClassName = "centring";
  RegisterClass(&wc);
  // Plain case: x = 100 + (300 - 100) / 2 = 200 and y = 100 + (200 - 50) / 2 = 175. In the second,
  // x would be 550 and the right edge 750, so it is pulled back to 640 - 200 = 440. In the third,
  // -150 and -125 are both raised to 0.
  struct Case {
    int parentX, parentY, parentWidth, parentHeight, width, height, x, y;
  } cases[] = {
      {100, 100, 300, 200, 100, 50, 200, 175},  // plainly centred
      {500, 100, 300, 200, 200, 50, 440, 175},  // near the right edge: moved left to end at it
      {-200, -150, 200, 100, 100, 50, 0, 0},    // off the top left: held at 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentX);
    HWND parent = CreateWindowEx(0, "centring", "", WS_POPUP, c.parentX, c.parentY, c.parentWidth, c.parentHeight,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    HWND child = CreateWindowEx(0, "centring", "", WS_POPUP, 0, 0, c.width, c.height, parent, nullptr, wc.hInstance,
                                nullptr);
    CenterWindow(child, parent);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    EXPECT_EQ(r.right - r.left, c.width);
    DestroyWindow(child);
    DestroyWindow(parent);
  }
}

TEST_F(ShellGdi, FloatFieldsAndWindowTexts) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = host::ProgramInstance();
  wc.lpszClassName = "fields";
  RegisterClass(&wc);
  HWND parent = CreateWindowEx(0, "fields", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
  // For a child window the menu argument carries the control ID, and 7 is how the dialog item
  // functions find this field under an ordinary parent.
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 80, 20, parent, reinterpret_cast<HMENU>(7), wc.hInstance,
                             nullptr);
  ASSERT_NE(edit, nullptr);
  SetDlgItemFloat(parent, 7, 1.5f);
  char text[32];
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "1.500000");
  BOOL ok = FALSE;
  EXPECT_FLOAT_EQ(GetDlgItemFloat(parent, 7, &ok), 1.5f);
  EXPECT_TRUE(ok);
  // Only empty text reports FALSE. Text without a number reads as 0 yet still reports TRUE, and
  // characters after a leading number are ignored.
  struct Case {
    const char* text;
    float value;
    BOOL ok;
  } cases[] = {{"", 0, FALSE}, {"abc", 0, TRUE}, {"2.25xyz", 2.25f, TRUE}, {"-3", -3, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetWindowText(edit, c.text);
    // 7 is neither TRUE nor FALSE, so a call that left the flag unwritten would show.
    ok = 7;
    EXPECT_FLOAT_EQ(GetDlgItemFloat(parent, 7, &ok), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  SetWindowText(edit, "four");
  char* copy = nullptr;
  // The result counts the terminator, 4 + 1 = 5, and the caller frees the copy with delete[].
  EXPECT_EQ(GetWindowTextAlloc(edit, &copy), 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "four");
  delete[] copy;
  SetWindowText(edit, "");
  // Empty text gives 0 and a null pointer, not an allocated empty string.
  EXPECT_EQ(GetWindowTextAlloc(edit, &copy), 0);
  EXPECT_EQ(copy, nullptr);
  DestroyWindow(parent);
}

TEST_F(ShellGdi, ModalBoxShowsTheCursorForItsDuration) {
  ShowSystemCursor(false);
  EXPECT_EQ(ModalMessageBox(nullptr, "Using default key configuration.", "Vantorix", MB_OK), IDOK);
  EXPECT_TRUE(gameOwnsScreen);  // the game's cursor state is back after the box
  // The answer has to be queued before the box opens, since AskYesNo returns only once it is
  // answered.
  host::test::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(AskYesNo("Again?", "Quit?"), IDNO);
  EXPECT_EQ(Boxes("caption=\"Quit?\" type=0x24"), 1);  // Yes/No with the question icon
  ShowSystemCursor(true);
}

TEST(ShellTime, TimeStampComesFromTheWallClock) {
  host::test::Start(host::test::TempDir("timestamp"), "vantorix");
  struct _timeb before {}, after {};
  GetTimeStamp(&before);
  host::test::AdvanceMs(2500);
  GetTimeStamp(&after);
  EXPECT_GT(before.time, 800000000);  // seconds since 1970
  EXPECT_LT(after.millitm, 1000);
  // The milliseconds may wrap: from 10 s 900 ms to 13 s 400 ms gives 3000 + 400 - 900 = 2500.
  int64_t ms = (after.time - before.time) * 1000 + after.millitm - before.millitm;
  EXPECT_GE(ms, 2500);
  // Leaves just under 100 ms for time that passes between the two stamps beyond the 2500 advanced.
  EXPECT_LT(ms, 2600);
}

}  // namespace
