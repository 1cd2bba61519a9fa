#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/ddraw.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Screen.h"

namespace {

// A handle built from a number, not returned by CreateWindowEx. The Gdi tests use it both to get a
// window DC and to ask for the frame that was presented, so both calls must be given this same
// value.
const HWND kWindow = host::MakeHandle<HWND>(0x7100);

// Gives each test a fresh start and display. ResetDisplay follows Start, and `dir` is the folder
// passed to Start, so tests that write fonts or pictures find them through it.
class Gdi : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = host::test::TempDir("gdi");
    host::test::Start(dir);
    host::test::ResetDisplay();
  }
  std::string dir;
};

// A LOGPALETTE of `n` entries, as programs build them on the heap.
struct Logical {
  // LOGPALETTE already holds one entry, so the buffer has room for n + 1. The vector starts
  // zeroed, so entries a test leaves alone are black with no flags. n must fit in a WORD.
  explicit Logical(int n) : bytes(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY)) {
    lp()->palVersion = 0x300;
    lp()->palNumEntries = static_cast<WORD>(n);
  }
  LOGPALETTE* lp() { return reinterpret_cast<LOGPALETTE*>(bytes.data()); }
  // Reaches past the one-element array of LOGPALETTE into `bytes`, with no range check: i must
  // stay below the n given to the constructor.
  PALETTEENTRY& operator[](int i) { return lp()->palPalEntry[i]; }
  std::vector<uint8_t> bytes;
};

// The game's kind of palette: the static colours where they are, the rest its own
// colours, reserved for animation.
HPALETTE GamePalette() {
  // The caller owns the returned palette and must pass it to DeleteObject. The static colours are
  // copied from the system palette as it stands at the call, so what was realised or set before
  // matters.
  Logical l(256);
  PALETTEENTRY sys[256];
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 256; ++i) {
    // The twenty static colours sit in two blocks, 0-9 and 246-255. That leaves 236 entries,
    // 10-245, for the game's own colours.
    if (i < 10 || i >= 246) {
      l[i] = sys[i];
      // With the flags cleared these entries may match an equal colour already in the system
      // palette instead of taking a new one.
      l[i].peFlags = 0;
    } else {
      // Three different ramps, so a swap of colour bytes would show. Entry 100 becomes red 100,
      // green 155, blue 50.
      l[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), PC_RESERVED};
    }
  }
  return CreatePalette(l.lp());
}

TEST_F(Gdi, RealisingAGamePaletteGivesTheIdentityMapping) {
  HPALETTE pal = GamePalette();
  ASSERT_NE(pal, nullptr);
  HDC dc = GetDC(kWindow);
  EXPECT_NE(SelectPalette(dc, pal, FALSE), nullptr);  // the default palette
  // Only the 236 reserved entries take new places. The twenty unflagged copies of static colours
  // match what is already there and are not counted.
  EXPECT_EQ(RealizePalette(dc), 236u);
  PALETTEENTRY sys[256];
  GetSystemPaletteEntries(dc, 0, 256, sys);
  EXPECT_EQ(sys[100].peRed, 100);
  EXPECT_EQ(sys[100].peGreen, 155);
  EXPECT_EQ(sys[255].peRed, 255);  // static white stays
  EXPECT_EQ(RealizePalette(dc), 0u);  // nothing new
  // A palette index draws that very entry.
  SetPixel(dc, 5, 5, PALETTEINDEX(100));
  // Index 3 lies in the static block, index 100 in the game's own, so both kinds of entry are
  // checked for the identity mapping.
  SetPixel(dc, 6, 5, PALETTEINDEX(3));
  ReleaseDC(kWindow, dc);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.pixels[5 * f.pitch + 5], 100);
  EXPECT_EQ(f.pixels[5 * f.pitch + 6], 3);
  // A frame's palette holds red in the high byte: 100 is 0x64, 155 is 0x9B, 50 is 0x32. A COLORREF
  // has the opposite order, with red in the low byte.
  EXPECT_EQ(f.palette[100], 0x649B32u);
  EXPECT_EQ(GetSystemPaletteUse(nullptr), (UINT)SYSPAL_STATIC);
  EXPECT_EQ(GetDeviceCaps(nullptr, NUMCOLORS), 20);
  EXPECT_EQ(GetDeviceCaps(nullptr, SIZEPALETTE), 256);
  EXPECT_TRUE(GetDeviceCaps(nullptr, RASTERCAPS) & RC_PALETTE);
  DeleteObject(pal);
}

TEST_F(Gdi, CollapsingAndTheNoStaticUse) {
  // Unflagged entries that match a static colour collapse onto it; PC_NOCOLLAPSE
  // entries get entries of their own.
  Logical l(3);
  // Entries 0 and 1 are the same red and differ only in the flag, so any difference in where they
  // land comes from PC_NOCOLLAPSE.
  l[0] = {255, 0, 0, 0};
  l[1] = {255, 0, 0, PC_NOCOLLAPSE};
  l[2] = {1, 2, 3, 0};
  HPALETTE pal = CreatePalette(l.lp());
  HDC dc = GetDC(kWindow);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  SetPixel(dc, 0, 0, PALETTEINDEX(0));
  SetPixel(dc, 1, 0, PALETTEINDEX(1));
  SetPixel(dc, 2, 0, PALETTEINDEX(2));
  ReleaseDC(kWindow, dc);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  // Static red is entry 249, and logical entry 0 collapsed onto it. Entry 1 took 10, the first
  // place after the low static block, and entry 2 the next one, 11.
  EXPECT_EQ(f.pixels[0], 249);
  EXPECT_EQ(f.pixels[1], 10);
  EXPECT_EQ(f.pixels[2], 11);

  // The call returns the use that was in force before it. Afterwards just two fixed colours
  // remain, black at 0 and white at 255, which is why NUMCOLORS drops from 20 to 2.
  EXPECT_EQ(SetSystemPaletteUse(nullptr, SYSPAL_NOSTATIC), (UINT)SYSPAL_STATIC);
  EXPECT_EQ(GetDeviceCaps(nullptr, NUMCOLORS), 2);
  HPALETTE game = GamePalette();
  dc = GetDC(kWindow);
  SelectPalette(dc, game, FALSE);
  RealizePalette(dc);
  PALETTEENTRY sys[256];
  GetSystemPaletteEntries(dc, 0, 256, sys);
  EXPECT_EQ(sys[0].peRed, 0);
  EXPECT_EQ(sys[255].peRed, 255);
  // Entries 1-9 and 246-254 are free: the game's static copies fill them in order.
  EXPECT_EQ(sys[1].peRed, 128);
  ReleaseDC(kWindow, dc);
  // The use belongs to the system palette and not to the DC, so releasing the DC does not undo it;
  // it is put back by hand.
  SetSystemPaletteUse(nullptr, SYSPAL_STATIC);
  DeleteObject(game);
  DeleteObject(pal);
}

TEST_F(Gdi, PaletteAnimationReachesTheScreenWithoutARedraw) {
  HPALETTE pal = GamePalette();
  HDC dc = GetDC(kWindow);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  // The brush names a palette entry, not a colour, so the fill stores index 50 in the frame. That
  // is what lets a later change of entry 50 recolour the pixels.
  HBRUSH b = CreateSolidBrush(PALETTEINDEX(50));
  RECT r{0, 0, 640, 480};
  FillRect(dc, &r, b);
  ReleaseDC(kWindow, dc);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  // Kept to prove later that a new frame was presented, since `f` is overwritten by the next read.
  uint64_t serial = f.serial;
  EXPECT_EQ(f.pixels[0], 50);
  // Entry 50 of the game palette is red 50 (0x32), green 205 (0xCD), blue 25 (0x19).
  EXPECT_EQ(f.palette[50], 0x32CD19u);

  PALETTEENTRY fade[3] = {{0, 0, 0, PC_RESERVED}, {1, 1, 1, PC_RESERVED}, {2, 2, 2, PC_RESERVED}};
  // The three colours go to entries 49, 50 and 51, so entry 50 receives fade[1], which is
  // 0x010101. Using three distinct greys would expose a start index that is off by one.
  ASSERT_TRUE(AnimatePalette(pal, 49, 3, fade));
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  // No drawing call was made since the last read, yet the serial has grown: the animation itself
  // presents. The pixel still holds 50 and only the palette under it differs.
  EXPECT_GT(f.serial, serial);
  EXPECT_EQ(f.pixels[0], 50);
  EXPECT_EQ(f.palette[50], 0x010101u);
  PALETTEENTRY back[3];
  ASSERT_EQ(GetPaletteEntries(pal, 49, 3, back), 3u);
  EXPECT_EQ(back[1].peRed, 1);
  EXPECT_EQ(back[1].peFlags, PC_RESERVED);
  // A count of zero with no buffer asks for the size of the palette instead of copying entries.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);

  // Entries that are not reserved do not animate.
  PALETTEENTRY white = {9, 9, 9, 0};
  // Entry 255 is the copy of static white that GamePalette left without PC_RESERVED. The return
  // value is not checked; what counts is that the frame still shows white.
  AnimatePalette(pal, 255, 1, &white);
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.palette[255], 0xFFFFFFu);
  DeleteObject(b);
  DeleteObject(pal);
}

// Matching is tested in two places: against the entries of a logical palette, and against the
// static colours through a window DC with no palette of its own selected.
TEST_F(Gdi, NearestColourMatching) {
  Logical l(4);
  l[0] = {0, 0, 0, 0};
  l[1] = {200, 0, 0, 0};
  l[2] = {0, 200, 0, 0};
  l[3] = {200, 0, 0, 0};  // a duplicate: the lower index wins
  HPALETTE pal = CreatePalette(l.lp());
  // Taking squared distances, (90, 90, 90) is 24,300 from black and 28,300 from the reds, so black
  // wins. (110, 0, 0) is 12,100 from black and 8,100 from red, so index 1 wins. These two cases
  // sit near the border between neighbours.
  struct Case {
    COLORREF colour;
    UINT index;
  } cases[] = {{RGB(0, 0, 0), 0}, {RGB(255, 0, 0), 1}, {RGB(200, 0, 0), 1}, {RGB(10, 190, 5), 2},
               {RGB(90, 90, 90), 0}, {RGB(110, 0, 0), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(GetNearestPaletteIndex(pal, c.colour), c.index);
  }
  HDC dc = GetDC(kWindow);
  // A plain colour on the window matches the static colours.
  EXPECT_EQ(GetNearestColor(dc, RGB(250, 5, 5)), RGB(255, 0, 0));
  EXPECT_EQ(GetNearestColor(dc, RGB(130, 130, 126)), RGB(128, 128, 128));
  // SetPixel returns the colour that was really drawn, not the one asked for, and GetPixel then
  // reads back the same value.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(250, 250, 10)), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 0));
  // A point outside the surface draws nothing and is reported as CLR_INVALID.
  EXPECT_EQ(SetPixel(dc, -1, 0, RGB(0, 0, 0)), CLR_INVALID);
  ReleaseDC(kWindow, dc);
  DeleteObject(pal);
}

// A packed DIB: header, `colours` table entries, then 8-bit rows (bottom-up).
std::vector<uint8_t> PackedDib(int w, int h, int colours, bool bottomUp = true) {
  // Each DIB row is padded to a multiple of four bytes: a width of 5 gives a stride of 8.
  // `colours` must not be zero, since the pixel values are taken modulo it.
  int stride = (w + 3) & ~3;
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + colours * 4 + stride * h);
  auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
  bih->biSize = sizeof(BITMAPINFOHEADER);
  bih->biWidth = w;
  // The sign of the height carries the row order: positive means that the bottom row is stored
  // first, negative that the top row is.
  bih->biHeight = bottomUp ? h : -h;
  bih->biPlanes = 1;
  bih->biBitCount = 8;
  bih->biClrUsed = static_cast<DWORD>(colours);
  auto* table = reinterpret_cast<RGBQUAD*>(out.data() + sizeof(BITMAPINFOHEADER));
  // The ramp wraps after 16 colours because the product is cut to a byte. A caller wanting more
  // distinct colours has to overwrite the table, as the 256-entry test does.
  for (int i = 0; i < colours; ++i) table[i] = {BYTE(i * 16), 0, 0, 0};  // blue ramp
  uint8_t* bits = out.data() + sizeof(BITMAPINFOHEADER) + colours * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For h = 3 and bottom-up order, picture row 0 goes to stored row 2 and picture row 2 to
      // stored row 0. The picture itself is the same in both orders.
      int row = bottomUp ? h - 1 - y : y;  // picture row y
      bits[row * stride + x] = static_cast<uint8_t>((x + y) % colours);
    }
  return out;
}

TEST_F(Gdi, DibWithAShortColourTableLoadsThroughThePalette) {
  const int kColours = 16, kW = 5, kH = 3;
  std::vector<uint8_t> dib = PackedDib(kW, kH, kColours);
  // The DIB's palette: entry i holds table colour i, placed at 10+i by realisation.
  Logical l(kColours);
  // PC_RESERVED makes each entry take a place of its own. Without it, entry 0, which is black,
  // would collapse onto the static black and the offset of 10 would not hold for it.
  for (int i = 0; i < kColours; ++i) l[i] = {0, 0, BYTE(i * 16), PC_RESERVED};
  HPALETTE pal = CreatePalette(l.lp());
  HDC win = GetDC(kWindow);
  SelectPalette(win, pal, FALSE);
  RealizePalette(win);
  auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
  // The pixels start right after the 16 entries that biClrUsed announces, at byte 40 + 64 = 104.
  // Counting a full table of 256 would put them at 1,064, beyond the end of this small DIB.
  const uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + kColours * 4;
  // CBM_INIT fills the bitmap at creation. DIB_RGB_COLORS makes the table real colours, matched
  // against the palette realised in `win`, so that palette has to be in place before this call.
  HBITMAP bm = CreateDIBitmap(win, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  BITMAP b{};
  ASSERT_EQ(GetObject(bm, sizeof b, &b), static_cast<int>(sizeof b));
  EXPECT_EQ(b.bmWidth, kW);
  EXPECT_EQ(b.bmHeight, kH);
  EXPECT_EQ(b.bmBitsPixel, 8);
  HDC mem = CreateCompatibleDC(win);
  HGDIOBJ old = SelectObject(mem, bm);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(BitBlt(win, 100, 50, kW, kH, mem, 0, 0, SRCCOPY));
  ReleaseDC(kWindow, win);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      int index = f.pixels[(50 + y) * f.pitch + 100 + x];
      // At x = 4, y = 2 the DIB holds 6, so the screen index is 16 and its colour is blue 96. The
      // next check reads the colour too, so a right index over a wrong palette would still fail.
      EXPECT_EQ(index, 10 + (x + y) % kColours);
      EXPECT_EQ(f.palette[index], static_cast<uint32_t>(((x + y) % kColours) * 16));
    }
  // The old bitmap goes back first, so `bm` is no longer selected in a DC when it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  DeleteObject(pal);

  // Bad headers give no bitmap.
  std::vector<uint8_t> bad = dib;
  // Only the compression field is changed, so the refusal comes from that field alone. `bits`
  // still points into `dib`, which is alive until the test ends.
  reinterpret_cast<BITMAPINFOHEADER*>(bad.data())->biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBitmap(nullptr, reinterpret_cast<BITMAPINFOHEADER*>(bad.data()), CBM_INIT, bits,
                           reinterpret_cast<BITMAPINFO*>(bad.data()), DIB_RGB_COLORS),
            nullptr);
}

TEST_F(Gdi, TrueColourAndFourBitDibsMatchTheStaticColours) {
  // The 24-bit row is stored blue, green, red, so 0, 0, 255 is red (249) and 250, 5, 5 is nearest
  // to blue (252). In 4 bits, 0x01 0x00 gives the nibbles 0, 1, 0. In 1 bit, 0x40 starts 0, 1, 0
  // from the highest bit, and table colour 1 there is yellow (251).
  struct Case {
    int bpp;
    std::vector<uint8_t> table;  // RGBQUADs
    std::vector<uint8_t> row;    // one row, padded
    std::vector<int> want;       // indices of the 3 pixels
  } cases[] = {
      {24, {}, {0, 0, 255, 0, 255, 0, 250, 5, 5, 0}, {249, 250, 252}},
      {4, {0, 0, 0, 0, 255, 255, 255, 0}, {0x01, 0x00, 0, 0}, {0, 255, 0}},
      {1, {0, 0, 0, 0, 0, 255, 255, 0}, {0x40, 0, 0, 0}, {0, 251, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + c.table.size());
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    bih->biSize = sizeof(BITMAPINFOHEADER);
    bih->biWidth = 3;
    bih->biHeight = 1;
    bih->biPlanes = 1;
    bih->biBitCount = static_cast<WORD>(c.bpp);
    // Both tables hold two colours. For 4 bits that is fewer than the 16 the depth allows, so the
    // count has to be taken from the header.
    bih->biClrUsed = static_cast<DWORD>(c.table.size() / 4);
    // The 24-bit case has no table, and an empty vector may give a null pointer, which must not
    // reach memcpy.
    if (!c.table.empty()) std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), c.table.data(), c.table.size());
    HBITMAP bm = CreateDIBitmap(nullptr, bih, CBM_INIT, c.row.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                                DIB_RGB_COLORS);
    ASSERT_NE(bm, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bm);
    for (int x = 0; x < 3; ++x) {
      PALETTEENTRY sys[256];
      GetSystemPaletteEntries(mem, 0, 256, sys);
      // GetPixel returns a colour and not an index, so the wanted index is first turned into its
      // colour through the system palette.
      const PALETTEENTRY& e = sys[c.want[x]];
      EXPECT_EQ(GetPixel(mem, x, 0), RGB(e.peRed, e.peGreen, e.peBlue)) << x;
    }
    // The bitmap is still selected in `mem`, so the DC goes first and the bitmap after it.
    DeleteDC(mem);
    DeleteObject(bm);
  }
}

TEST_F(Gdi, StretchDibitsAndSetDibitsToDeviceKeepTheRowOrder) {
  for (bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    // Clears the display between the two passes, so the second cannot pass on pixels left by the
    // first.
    host::test::ResetDisplay();
    std::vector<uint8_t> dib = PackedDib(4, 2, 256, bottomUp);
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    // A table of indices into the DC's palette, which realises as the identity.
    auto* table = dib.data() + sizeof(BITMAPINFOHEADER);
    // For DIB_PAL_COLORS the table is 256 16-bit indices, low byte first. They use 512 of the
    // 1,024 bytes PackedDib set aside; the pixels stay behind the full 1,024, where it wrote them.
    for (int i = 0; i < 256; ++i) {
      table[i * 2] = static_cast<uint8_t>(i);
      table[i * 2 + 1] = 0;
    }
    const uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
    HPALETTE pal = GamePalette();
    HDC win = GetDC(kWindow);
    SelectPalette(win, pal, FALSE);
    RealizePalette(win);
    HBITMAP bm = CreateCompatibleBitmap(win, 8, 4);
    HDC mem = CreateCompatibleDC(win);
    SelectObject(mem, bm);
    // The memory DC needs the palette as well, because DIB_PAL_COLORS indices are looked up in the
    // DC that is drawn to.
    SelectPalette(mem, pal, FALSE);
    // The result counts source rows, so it is 2 although four rows are drawn.
    ASSERT_EQ(StretchDIBits(mem, 0, 0, 8, 4, 0, 0, 4, 2, bits, info, DIB_PAL_COLORS, SRCCOPY), 2);
    BitBlt(win, 0, 0, 8, 4, mem, 0, 0, SRCCOPY);
    ASSERT_EQ(SetDIBitsToDevice(win, 10, 0, 4, 2, 0, 0, 0, 2, bits, info, DIB_PAL_COLORS), 2);
    ReleaseDC(kWindow, win);
    host::ScreenFrame f;
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    auto at = [&](int x, int y) { return int(f.pixels[y * f.pitch + x]); };
    // Picture row 0 is 0 1 2 3 and row 1 is 1 2 3 4; the stretch doubles each pixel.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(at(x, y), x / 2 + y / 2) << x << "," << y;
    // SetDIBitsToDevice does not scale, so the picture appears at x = 10 in its own size: the
    // pixel at (13, 1) is 3 + 1 = 4.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(at(10 + x, y), x + y) << x << "," << y;
    DeleteDC(mem);
    DeleteObject(bm);
    DeleteObject(pal);
  }
}

TEST_F(Gdi, BlitsFillsAndObjects) {
  HDC win = GetDC(kWindow);
  RECT all{0, 0, 640, 480};
  FillRect(win, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Covers x from 2 to 4 and y from 2 to 3, as right and bottom are exclusive. The checks read the
  // last pixel inside and the first one outside on each of those sides.
  RECT r{2, 2, 5, 4};
  ASSERT_EQ(FillRect(win, &r, red), 1);
  HGDIOBJ oldBrush = SelectObject(win, red);
  // PATCOPY paints with the brush selected in the DC, while WHITENESS on the next line ignores the
  // brush and gives index 255.
  ASSERT_TRUE(PatBlt(win, 10, 0, 2, 2, PATCOPY));
  ASSERT_TRUE(PatBlt(win, 12, 0, 1, 1, WHITENESS));
  SelectObject(win, oldBrush);
  // Memory DC and a compatible bitmap; StretchBlt doubles.
  HBITMAP bm = CreateCompatibleBitmap(win, 2, 1);
  HDC mem = CreateCompatibleDC(win);
  SelectObject(mem, bm);
  // DIBINDEX stores the index as it is, with no colour matching, so 7 and 8 can be followed
  // through both blits.
  SetPixel(mem, 0, 0, DIBINDEX(7));
  SetPixel(mem, 1, 0, DIBINDEX(8));
  ASSERT_TRUE(StretchBlt(win, 20, 0, 4, 2, mem, 0, 0, 2, 1, SRCCOPY));
  // Asks for 5 by 5, but the source is 2 by 1 and the window ends at 639, 479. Two pixels land, at
  // x = 638 and 639.
  ASSERT_TRUE(BitBlt(win, 638, 479, 5, 5, mem, 0, 0, SRCCOPY));  // clipped at the edge
  ReleaseDC(kWindow, win);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  auto at = [&](int x, int y) { return f.pixels[y * f.pitch + x]; };
  EXPECT_EQ(at(2, 2), 249);
  EXPECT_EQ(at(4, 3), 249);
  EXPECT_EQ(at(5, 3), 0);  // the right edge is excluded
  EXPECT_EQ(at(4, 4), 0);  // and the bottom one
  EXPECT_EQ(at(11, 1), 249);
  EXPECT_EQ(at(12, 0), 255);
  EXPECT_EQ(at(20, 0), 7);
  EXPECT_EQ(at(21, 1), 7);
  EXPECT_EQ(at(22, 0), 8);
  EXPECT_EQ(at(638, 479), 7);
  EXPECT_EQ(at(639, 479), 8);
  EXPECT_EQ(GetObjectType(mem), (DWORD)OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(bm), (DWORD)OBJ_BITMAP);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteObject(bm));
  // The handle is dead after the first delete, so a second one reports failure. Deleting a stock
  // object, by contrast, succeeds without effect: it can still be fetched afterwards.
  EXPECT_FALSE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

// Follows the current position through a chain of lines, then draws polygons with and without an
// outline. Red ink is index 249 and green filling 250, so the expected index tells which of pen
// and brush made a pixel.
TEST_F(Gdi, PenLinesAndPolygons) {
  HDC win = GetDC(kWindow);
  RECT all{0, 0, 640, 480};
  FillRect(win, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(win, red);
  EXPECT_EQ(GetObjectType(oldPen), (DWORD)OBJ_PEN);  // the DC's own black pen
  POINT previous{};
  ASSERT_TRUE(MoveToEx(win, 10, 10, nullptr));
  // LineTo still moves the current position to the end point it leaves out, so the next line
  // starts there and lights (20, 10). Nothing continues from (20, 20), so that pixel stays black.
  ASSERT_TRUE(LineTo(win, 20, 10));  // the end point is left out
  ASSERT_TRUE(LineTo(win, 20, 20));
  // Hands back the position it replaces, (20, 20), where the second line ended.
  ASSERT_TRUE(MoveToEx(win, 30, 30, &previous));
  EXPECT_EQ(previous.x, 20);
  EXPECT_EQ(previous.y, 20);
  LineTo(win, 34, 34);
  LineTo(win, -50, 700);  // off the window: clipped
  // A triangle filled with the DC's brush and outlined with its pen.
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ oldBrush = SelectObject(win, green);
  const POINT triangle[3] = {{100, 100}, {140, 100}, {120, 130}};
  ASSERT_TRUE(Polygon(win, triangle, 3));
  // With no outline, the filling alone shows its extent: the left and top edges are painted, the
  // right one at x = 210 is not.
  SelectObject(win, GetStockObject(NULL_PEN));
  const POINT square[4] = {{200, 200}, {210, 200}, {210, 210}, {200, 210}};
  Polygon(win, square, 4);  // filled, no outline
  // One point makes no polygon, so the call fails.
  EXPECT_FALSE(Polygon(win, triangle, 1));
  // Brush and pen are taken out of the DC before the release, so neither is in use when
  // DeleteObject is called on it below.
  SelectObject(win, oldBrush);
  SelectObject(win, oldPen);
  ReleaseDC(kWindow, win);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  auto at = [&](int x, int y) { return f.pixels[y * f.pitch + x]; };
  struct Case {
    int x, y, index;
  } cases[] = {
      {10, 10, 249}, {19, 10, 249}, {20, 10, 249}, {20, 19, 249}, {20, 20, 0},  // the last end left out
      {9, 10, 0},    {31, 31, 249}, {34, 34, 249},                              // the second line starts there
      {100, 100, 249}, {139, 100, 249}, {120, 110, 250}, {120, 131, 0},         // outline and inside
      {205, 205, 250}, {200, 200, 250}, {210, 205, 0},                          // the right edge excluded
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.index) << c.x << "," << c.y;
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(green));
}

// Feeds extreme rectangles to the GDI and DirectDraw calls and looks at no pixels. It passes when
// each call returns and the surfaces can still be created, blitted and released.
TEST_F(Gdi, HostileCoordinatesAreClippedNotTrusted) {
  HDC win = GetDC(kWindow);
  HBITMAP bm = CreateCompatibleBitmap(win, 4, 4);
  HDC mem = CreateCompatibleDC(win);
  SelectObject(mem, bm);
  const int kMin = INT32_MIN, kMax = INT32_MAX;
  // The sums leave the 32-bit range: kMax + kMax is 4,294,967,294, so adding position and size in
  // an int would overflow. Other rows use negative sizes, or a source that starts far outside the
  // 4 by 4 bitmap.
  struct Case {
    int x, y, w, h, sx, sy, sw, sh;
  } cases[] = {{kMin, kMin, kMax, kMax, 0, 0, 4, 4}, {kMax, kMax, kMax, kMax, kMin, kMin, 4, 4},
               {-5, -5, kMax, 3, kMax, kMax, kMin, 2}, {0, 0, kMin, kMin, 0, 0, kMax, kMax},
               {10, 10, -kMax, -kMax, 2, 2, -2, -2}};
  for (const Case& c : cases) {
    BitBlt(win, c.x, c.y, c.w, c.h, mem, c.sx, c.sy, SRCCOPY);
    PatBlt(win, c.x, c.y, c.w, c.h, BLACKNESS);
    StretchBlt(win, c.x, c.y, c.w, c.h, mem, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
    // Here w and h are read as right and bottom edges, so the same row gives a different shape:
    // {10, 10, -kMax, -kMax} is a rectangle turned inside out.
    RECT r{c.x, c.y, c.w, c.h};
    FillRect(win, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ExtTextOut(win, c.x, c.y, ETO_OPAQUE | ETO_CLIPPED, &r, "x", 1, nullptr);
    DrawText(win, "a b c", -1, &r, DT_CENTER | DT_WORDBREAK);
    DrawText(win, "a", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
  LPDIRECTDRAW dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  d.dwWidth = d.dwHeight = 8;
  LPDIRECTDRAWSURFACE a = nullptr, b = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &a, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&d, &b, nullptr), DD_OK);
  for (const Case& c : cases) {
    RECT r{c.x, c.y, c.w, c.h};
    a->Blt(&r, b, nullptr, DDBLT_WAIT, nullptr);
    // BltFast takes unsigned positions, so -5 arrives as 4,294,967,291.
    a->BltFast(static_cast<DWORD>(c.x), static_cast<DWORD>(c.y), b, nullptr, DDBLTFAST_WAIT);
    DDSURFACEDESC ld{};
    ld.dwSize = sizeof ld;
    // A lock on such a rectangle may be refused. Unlock is called only after a lock that
    // succeeded, so the two stay paired and the next blit finds the surface free.
    if (a->Lock(&r, &ld, DDLOCK_WAIT, nullptr) == DD_OK) a->Unlock(nullptr);
  }
  a->Release();
  b->Release();
  dd->Release();
  DeleteDC(mem);
  DeleteObject(bm);
  ReleaseDC(kWindow, win);
}

// Lines and polygons with corners far outside the window: each is drawn in no more time than
// one across the window (a hang shows as the test's timeout), and inside the window it has
// the pixels of a short figure that runs along the same edges, between points of them that lie
// outside the window on both sides.
TEST_F(Gdi, FarAwayLinesAndPolygonsDrawWhatFallsInside) {
  const int kMin = INT32_MIN, kMax = INT32_MAX;
  struct Figure {
    std::vector<POINT> points;  // two points: a line from the first to the second
  };
  struct Case {
    const char* name;
    // `far` is the figure under test and `near` the short one with the same edges. When adding a
    // case, keep the slope exact: the steep line moves 90,000 across per 210,000 down and its
    // short form 240 per 560, both 3 to 7.
    Figure far, near;
    std::vector<POINT> lit;  // a few pixels of the far figure
  } cases[] = {
      {"a row across", {{{kMin, 5}, {kMax, 5}}}, {{{-10, 5}, {700, 5}}}, {{0, 5}, {639, 5}}},
      {"a column upward", {{{7, kMax}, {7, kMin}}}, {{{7, 500}, {7, -10}}}, {{7, 0}, {7, 479}}},
      {"the diagonal", {{{kMin, kMin}, {kMax, kMax}}}, {{{-10, -10}, {500, 500}}}, {{0, 0}, {300, 300}, {479, 479}}},
      // Slope 1/2 from (-2^31, -2^30): the halves go away from the start, as on a short line.
      {"half steps", {{{kMin, -(1 << 30)}, {kMax - 1, (1 << 30) - 1}}}, {{{-20, -10}, {700, 350}}},
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {639, 320}}},
      {"steep, past 16 bits", {{{30300, -69900}, {-59700, 140100}}}, {{{360, -40}, {120, 520}}}, {{300, 100}}},
      {"the other diagonal, outside", {{{kMin, kMax}, {kMax, kMin}}}, {{{-10, 9}, {9, -10}}}, {}},
      // A wedge from far up and left to below the window, its right side far to the right.
      {"a wedge",
       {{{150 - (1 << 28), 600 + kMin}, {150, 600}, {kMax, 600}}},
       {{{50, -200}, {150, 600}, {1000, 600}, {1000, -200}}},
       {{75, 0}, {100, 200}, {639, 0}, {639, 479}}},
      {"the whole plane", {{{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}},
       {{{-5, -5}, {700, -5}, {700, 500}, {-5, 500}}}, {{0, 0}, {639, 479}}},
      // A kite whose top corner is 70,000 pixels up: its upper edges run at 25 across per 3,512 down.
      {"a kite past 16 bits", {{{320, -70000}, {820, 240}, {320, 740}, {-180, 240}}},
       {{{795, -3272}, {820, 240}, {320, 740}, {-180, 240}, {-155, -3272}}}, {{320, 240}, {0, 240}, {639, 240}}},
  };
  HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // Draws one figure on a black window and returns the picture as rows of exactly `width` bytes,
  // with the pitch padding dropped. The bytes are copied out because the next call draws over the
  // same window before the two results are compared.
  auto render = [&](const Figure& figure) {
    HDC win = GetDC(kWindow);
    RECT all{0, 0, 640, 480};
    FillRect(win, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ oldPen = SelectObject(win, red), oldBrush = SelectObject(win, green);
    const std::vector<POINT>& p = figure.points;
    if (p.size() == 2) {
      MoveToEx(win, p[0].x, p[0].y, nullptr);
      EXPECT_TRUE(LineTo(win, p[1].x, p[1].y));
    } else {
      EXPECT_TRUE(Polygon(win, p.data(), static_cast<int>(p.size())));
    }
    SelectObject(win, oldBrush);
    SelectObject(win, oldPen);
    ReleaseDC(kWindow, win);
    host::ScreenFrame f;
    EXPECT_TRUE(host::GetPresentedFrame(kWindow, f));
    std::vector<uint8_t> rows;
    for (int y = 0; y < f.height; ++y) rows.insert(rows.end(), f.pixels + y * f.pitch, f.pixels + y * f.pitch + f.width);
    return rows;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> far = render(c.far), near = render(c.near);
    ASSERT_EQ(far.size(), 640u * 480u);
    EXPECT_TRUE(far == near);
    size_t lit = 0;
    for (uint8_t pixel : far) lit += pixel != 0;
    // Two blank pictures would also be equal, so a case must light something unless its list is
    // empty. The diagonal outside has x + y = -1 at every point, so it never meets the window.
    EXPECT_EQ(lit == 0, c.lit.empty());
    for (POINT p : c.lit) EXPECT_NE(far[p.y * 640 + p.x], 0) << p.x << "," << p.y;
  }
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(green));
}

// ---- text

TEST_F(Gdi, TextExtentsFollowTheFontHeight) {
  HDC dc = GetDC(nullptr);
  // A positive height asks for the whole cell, so it is compared directly. A negative one asks for
  // the character height without internal leading; its cell height depends on the font, so 0 here
  // skips that check.
  struct Case {
    const char* face;
    int height;
    int cellHeight;
  } cases[] = {{"Arial", 18, 18}, {"MS Sans Serif", 12, 12}, {"Times New Roman", 30, 30}, {"Courier New", 15, 15},
               {"", -20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    HFONT f = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         NONANTIALIASED_QUALITY, VARIABLE_PITCH, c.face);
    ASSERT_NE(f, nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE one{}, two{}, none{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Score", 5, &one));
    ASSERT_TRUE(GetTextExtentPoint32(dc, "ScoreScore", 10, &two));
    ASSERT_TRUE(GetTextExtentPoint32(dc, "", 0, &none));
    if (c.cellHeight) {
      EXPECT_EQ(one.cy, c.cellHeight);
    }
    EXPECT_GT(one.cx, 0);
    // Twice the text must be exactly twice as wide, so widths are sums of whole advances, with no
    // rounding or extra space at the end of the string.
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(none.cx, 0);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, one.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    if (c.height < 0) {
      // A request for -20 means that the cell less its internal leading is 20.
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    }
    // The DC is used again in the next round, so the font is taken out before it is deleted.
    SelectObject(dc, old);
    DeleteObject(f);
  }
  // Monospace: every letter advances the same.
  HFONT mono = CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, "Courier");
  SelectObject(dc, mono);
  SIZE i{}, w{};
  GetTextExtentPoint32(dc, "iiii", 4, &i);
  GetTextExtentPoint32(dc, "WWWW", 4, &w);
  EXPECT_EQ(i.cx, w.cx);
  ReleaseDC(nullptr, dc);
  DeleteObject(mono);
}

// The bounding box of pixels of index `v` in a memory DC's bitmap.
RECT BoxOf(HDC dc, int w, int h, COLORREF rgb) {
  // Starts inside out, so the first match sets all four sides: one pixel at (10, 5) gives {10, 5,
  // 11, 6}. With no match the box stays {w, h, -1, -1}, whose width is negative, so the size
  // checks fail rather than pass by chance.
  RECT box{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (GetPixel(dc, x, y) == rgb) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(Gdi, RenderedStringLiesInsideItsCell) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(nullptr, 200, 40);
  SelectObject(mem, bm);
  RECT all{0, 0, 200, 40};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HFONT f = CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 3, 2, "Arial");
  SelectObject(mem, f);
  // Yellow is a static colour, so the text is drawn in exactly this value and BoxOf can find it by
  // equality.
  SetTextColor(mem, RGB(255, 255, 0));
  SetBkMode(mem, TRANSPARENT);
  SetTextAlign(mem, TA_LEFT | TA_TOP);
  SIZE ext{};
  GetTextExtentPoint32(mem, "Goal!", 5, &ext);
  ASSERT_TRUE(TextOut(mem, 10, 5, "Goal!", 5));
  RECT box = BoxOf(mem, 200, 40, RGB(255, 255, 0));
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 10 + ext.cx);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.bottom, 5 + ext.cy);
  // Lying inside the cell would also hold for a single dot, so the ink must fill more than half of
  // the cell each way.
  EXPECT_GT(box.right - box.left, ext.cx / 2);
  EXPECT_GT(box.bottom - box.top, ext.cy / 2);

  // Opaque and clipped: the rectangle is filled, nothing is drawn outside it.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The background mode is still TRANSPARENT from above. ETO_OPAQUE fills the rectangle with this
  // colour all the same.
  SetBkColor(mem, RGB(0, 0, 255));
  // 20 by 10 pixels, lower than the 18-pixel cell, so the text has to be cut at the bottom. The
  // blue box must match this rectangle on all four sides.
  RECT clip{10, 5, 30, 15};
  ASSERT_TRUE(ExtTextOut(mem, 10, 5, ETO_OPAQUE | ETO_CLIPPED, &clip, "Goal!", 5, nullptr));
  RECT yellow = BoxOf(mem, 200, 40, RGB(255, 255, 0));
  RECT blue = BoxOf(mem, 200, 40, RGB(0, 0, 255));
  EXPECT_GE(yellow.left, 10);
  EXPECT_LE(yellow.right, 30);
  EXPECT_LE(yellow.bottom, 15);
  EXPECT_EQ(blue.left, 10);
  EXPECT_EQ(blue.top, 5);
  EXPECT_EQ(blue.right, 30);
  EXPECT_EQ(blue.bottom, 15);

  // Centred on x: the ink sits around it.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextAlign(mem, TA_CENTER | TA_TOP);
  TextOut(mem, 100, 5, "Goal!", 5);
  RECT centred = BoxOf(mem, 200, 40, RGB(255, 255, 0));
  // The advance width is what gets centred, and the space beside the first and last letters
  // differs, so the ink may sit a few pixels off.
  EXPECT_NEAR((centred.left + centred.right) / 2.0, 100.0, 3.0);

  // DrawText measures and places.
  RECT calc{0, 0, 200, 40};
  SetTextAlign(mem, TA_LEFT | TA_TOP);
  // DT_CALCRECT draws nothing: it shrinks the rectangle to the text and returns the height. `calc`
  // starts 200 wide, so a right edge equal to the measured width shows that it was written.
  EXPECT_EQ(DrawText(mem, "Goal!", -1, &calc, DT_CALCRECT | DT_SINGLELINE), ext.cy);
  EXPECT_EQ(calc.right, ext.cx);
  DeleteDC(mem);
  DeleteObject(bm);
  DeleteObject(f);
}

TEST_F(Gdi, AddFontResourceLoadsAFontFromTheProgramsFolder) {
  std::filesystem::create_directories(dir + "/Data");
  // The copy throws when this font is not installed, which fails the test. The name is stored in
  // capitals and requested in small letters below, so the lookup must ignore case.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", dir + "/Data/HUDFONT.TTF");
  std::ofstream(dir + "/Data/broken.ttf") << "not a font";
  // The result is the number of fonts added, so a file that is not a font gives 0.
  EXPECT_EQ(AddFontResource("C:\\Data\\broken.ttf"), 0);
  EXPECT_EQ(AddFontResource("C:\\data\\hudfont.ttf"), 1);
  HDC dc = GetDC(nullptr);
  // The font is asked for by the family name stored inside it, not by its file name.
  HFONT serif = CreateFont(30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 2, "DejaVu Serif");
  HFONT sans = CreateFont(30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 2, "Arial");
  SIZE a{}, b{};
  SelectObject(dc, serif);
  GetTextExtentPoint32(dc, "Marrowick", 9, &a);
  SelectObject(dc, sans);
  GetTextExtentPoint32(dc, "Marrowick", 9, &b);
  // Differing widths show that the two names lead to different faces, and that the serif request
  // did not fall back to the face used for Arial.
  EXPECT_NE(a.cx, b.cx);
  EXPECT_TRUE(RemoveFontResource("C:\\Data\\HUDFONT.TTF"));
  // The first removal used up the one registration, so there is nothing left to remove.
  EXPECT_FALSE(RemoveFontResource("C:\\Data\\HUDFONT.TTF"));
  ReleaseDC(nullptr, dc);
  DeleteObject(serif);
  DeleteObject(sans);
}

// ---- screen capture

uint32_t U32(const std::string& s, size_t at) {
  // Reads four bytes, lowest first. The casts through uint8_t matter: a plain char may be signed,
  // and 0xFF would then spread ones over the higher bytes. The caller must make sure that at + 3
  // lies inside the string.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so
// callers check the size before they index.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(Gdi, ScreenshotIsAn8BitBmpWithThePalette) {
  // The desktop size has to be set before ResetDisplay, which brings up the display at 6 by 2. A
  // width of 6 is not a multiple of four, so the row padding can be seen.
  host::SetSetting("DESKTOP", "6x2");
  host::test::ResetDisplay();
  // Nothing has been presented since the reset, so there is no picture to save.
  EXPECT_FALSE(host::SaveScreenshot(dir + "/none.bmp"));
  HDC dc = GetDC(kWindow);
  SetPixel(dc, 0, 0, DIBINDEX(249));  // top-left red
  SetPixel(dc, 5, 1, DIBINDEX(252));  // bottom-right blue
  ReleaseDC(kWindow, dc);
  std::string path = dir + "/shot.bmp";
  ASSERT_TRUE(host::SaveScreenshot(path));
  std::string s = ReadFile(path);
  // Cleared before the size check below, which leaves the test when it fails and would otherwise
  // skip this line.
  host::SetSetting("DESKTOP", "");
  // File header, info header and 256 palette entries of four bytes: the pixels start at 1,078 and
  // the whole file is 1,078 + 16 = 1,094 bytes.
  const size_t kBits = 14 + 40 + 1024;
  ASSERT_EQ(s.size(), kBits + 8 * 2);  // rows padded to 8 bytes
  EXPECT_EQ(s.substr(0, 2), "BM");
  // The offsets follow the BMP layout: file size at 2, start of the pixels at 10, then the info
  // header from 14 with width at 18, height at 22, depth at 28 and colours used at 46.
  EXPECT_EQ(U32(s, 2), s.size());
  EXPECT_EQ(U32(s, 10), kBits);
  EXPECT_EQ(U32(s, 14), 40u);
  EXPECT_EQ(U32(s, 18), 6u);
  EXPECT_EQ(U32(s, 22), 2u);
  EXPECT_EQ(uint8_t(s[28]), 8);
  EXPECT_EQ(U32(s, 46), 256u);
  // Palette entry 249 is red as blue, green, red, 0.
  EXPECT_EQ(U32(s, 54 + 249 * 4), 0x00FF0000u);
  EXPECT_EQ(U32(s, 54 + 252 * 4), 0x000000FFu);
  // Bottom-up: the first stored row is the bottom one.
  EXPECT_EQ(uint8_t(s[kBits + 5]), 252);
  // The second stored row is the top one, so its first byte, 8 after the start, is the red pixel
  // at (0, 0).
  EXPECT_EQ(uint8_t(s[kBits + 8]), 249);
  EXPECT_EQ(uint8_t(s[kBits + 6]), 0);  // padding

  // A script event writes one at its time.
  host::test::LoadScript("100 screenshot " + dir + "/later.bmp\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/later.bmp"));
  // The host's clock is moved by hand here. Loading the script wrote nothing; passing its 100 ms
  // mark does.
  host::test::AdvanceMs(150);
  EXPECT_TRUE(std::filesystem::exists(dir + "/later.bmp"));
}

}  // namespace

namespace {

// The input has 5 spare bytes per row and the output 2 spare pixels, so mixing up width and pitch
// would show from the second row on. For width 7 the pixel (1, 1) is byte 13, value 91, and
// becomes 0xFF005B00.
TEST(ConvertFrame, MapsEveryPixelThroughThePaletteAtAnyWidth) {
  for (int width : {1, 7, 8, 13, 640}) {
    SCOPED_TRACE(width);
    const int height = 3, pitch = width + 5;
    std::vector<uint8_t> px(static_cast<size_t>(pitch) * height);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
    uint32_t pal[256];
    // Puts the index itself into the green byte, so a wrong result shows directly which index was
    // used.
    for (int i = 0; i < 256; ++i) pal[i] = static_cast<uint32_t>(i) << 8;
    host::ScreenFrame f;
    f.width = width;
    f.height = height;
    f.pitch = pitch;
    f.pixels = px.data();
    f.palette = pal;
    std::vector<uint32_t> out(static_cast<size_t>(width + 2) * height, 0xDEADBEEF);
    // The output pitch is counted in 32-bit pixels, not in bytes.
    host::ConvertFrame(f, out.data(), width + 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(out[y * (width + 2) + x], 0xFF000000u | (uint32_t(px[y * pitch + x]) << 8)) << x << "," << y;
      // The first spare pixel of each row must keep its filler, which proves that the conversion
      // does not write past the width.
      EXPECT_EQ(out[y * (width + 2) + width], 0xDEADBEEFu);
    }
  }
}

// Rows long enough for the 64-pixel steps and a tail after them, a palette whose three
// colour bytes all differ, and every index in both halves of the table.
TEST(ConvertFrame, KeepsEachColourByteInItsPlaceOverLongRows) {
  // One whole step of 64, one step with a tail of 36, and four steps with a tail of a single
  // pixel.
  for (int width : {64, 100, 257}) {
    SCOPED_TRACE(width);
    const int height = 4, pitch = width + 3;
    std::vector<uint8_t> px(static_cast<size_t>(pitch) * height);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + i / 5);
    uint32_t pal[256];
    // The multiplier is odd, so the low 24 bits differ for all 256 indices: no two entries share a
    // colour, and a wrong lookup cannot go unnoticed.
    for (uint32_t i = 0; i < 256; ++i) pal[i] = (i * 2654435761u) & 0xFFFFFF;
    host::ScreenFrame f;
    f.width = width;
    f.height = height;
    f.pitch = pitch;
    f.pixels = px.data();
    f.palette = pal;
    std::vector<uint32_t> out(static_cast<size_t>(width + 1) * height, 0xDEADBEEF);
    host::ConvertFrame(f, out.data(), width + 1);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(out[y * (width + 1) + x], 0xFF000000u | pal[px[y * pitch + x]]) << x << "," << y;
      EXPECT_EQ(out[y * (width + 1) + width], 0xDEADBEEFu);
    }
  }
}

}  // namespace

namespace {

// Leaves every message to the default handling, for windows that are only drawn on.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

// Same start as the Gdi fixture, but for tests that create real windows through Make.
class WindowDcs : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("windowdcs"));
    host::test::ResetDisplay();
  }
  // Registers the class and creates a window of it. The style belongs to the class, so a window
  // that needs another style needs another class name. Nothing is checked here: failure comes back
  // as a null handle, and the caller destroys the window.
  HWND Make(const char* cls, UINT style, DWORD ws, HWND parent, int x, int y, int w, int h) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(0, cls, "", ws, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }
};

TEST_F(WindowDcs, AChildDrawsIntoItsPartOfTheTopLevelPicture) {
  HWND top = Make("Top", 0, WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 320, 200);
  HWND child = Make("Child", 0, WS_CHILD | WS_VISIBLE, top, 30, 20, 50, 40);
  ASSERT_TRUE(top && child);
  HDC dc = GetDC(child);
  // Reaches beyond the child on all sides. The child covers x from 30 to 79 and y from 20 to 59 of
  // the top window, so (79, 59) is the last white pixel and (80, 60) is untouched.
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // clipped to the child
  SetPixel(dc, 0, 0, DIBINDEX(249));
  ReleaseDC(child, dc);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(top, f));
  EXPECT_EQ(f.width, 320);
  EXPECT_EQ(f.height, 200);
  EXPECT_EQ(f.pixels[20 * f.pitch + 30], 249);
  EXPECT_EQ(f.pixels[20 * f.pitch + 31], 255);
  EXPECT_EQ(f.pixels[59 * f.pitch + 79], 255);
  EXPECT_EQ(f.pixels[60 * f.pitch + 80], 0);
  EXPECT_EQ(f.pixels[19 * f.pitch + 30], 0);
  // The child has no picture of its own: drawing in it presents the top-level window.
  EXPECT_EQ(host::LastPresentedWindow(), top);
  DestroyWindow(top);
}

// A game window under a passing dialog: once the dialog is gone, a palette change
// re-presents every window, and the screenshot is still the game's.
TEST_F(WindowDcs, AScreenshotAfterADialogClosedAndThePaletteChangedIsTheGameWindow) {
  const std::string dir = host::test::TempDir("windowdcs-shot");
  HWND game = Make("Game", 0, WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 640, 480);
  HDC dc = GetDC(game);
  SetPixel(dc, 596, 20, DIBINDEX(249));
  ReleaseDC(game, dc);
  HWND box = Make("Box", 0, WS_POPUP | WS_VISIBLE, nullptr, 170, 190, 300, 94);
  dc = GetDC(box);
  SetPixel(dc, 1, 1, DIBINDEX(250));
  ReleaseDC(box, dc);
  EXPECT_EQ(host::LastPresentedWindow(), box);
  DestroyWindow(box);
  // Destroying the dialog hands the role of last presented window back to the game, with no
  // drawing in between.
  EXPECT_EQ(host::LastPresentedWindow(), game);
  // One colour outside the static set is enough for the realisation to change the system palette
  // and so present the windows again.
  Logical l(1);
  l[0] = {1, 2, 3, 0};
  HPALETTE pal = CreatePalette(l.lp());
  dc = GetDC(game);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  ReleaseDC(game, dc);
  EXPECT_EQ(host::LastPresentedWindow(), game);
  ASSERT_TRUE(host::SaveScreenshot(dir + "/game.bmp"));
  std::string s = ReadFile(dir + "/game.bmp");
  ASSERT_GE(s.size(), 26u);
  // The size tells the two windows apart: the dialog would give 300 by 94.
  EXPECT_EQ(U32(s, 18), 640u);
  EXPECT_EQ(U32(s, 22), 480u);
  // Bottom-up rows of 640 bytes after the headers and palette.
  EXPECT_EQ(uint8_t(s[14 + 40 + 1024 + (479 - 20) * 640 + 596]), 249);
  DeleteObject(pal);
  DestroyWindow(game);
}

// A CS_OWNDC window keeps one DC with its colour and font across release and get, while a plain
// window's DC comes with the default black text. The second half checks that drawing between
// BeginPaint and EndPaint reaches the presented frame.
TEST_F(WindowDcs, AnOwnDcKeepsWhatIsSelectedAndPaintingPresents) {
  HWND w = Make("Own", CS_OWNDC, WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 64, 32);
  HWND plain = Make("Plain", 0, WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 64, 32);
  HDC a = GetDC(w);
  HFONT font = CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 3, 2, "Arial");
  SelectObject(a, font);
  SetTextColor(a, RGB(255, 0, 0));
  ReleaseDC(w, a);
  HDC b = GetDC(w);
  // The same handle must come back, and with it the red text colour set before the release.
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), RGB(255, 0, 0));
  ReleaseDC(w, b);
  HDC c = GetDC(plain);
  EXPECT_EQ(GetTextColor(c), RGB(0, 0, 0));
  ReleaseDC(plain, c);
  HDC d = GetDC(plain);
  EXPECT_EQ(GetTextColor(d), RGB(0, 0, 0));
  ReleaseDC(plain, d);

  // Marks the whole window as needing paint, so BeginPaint has an area in which to draw.
  InvalidateRect(plain, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC p = BeginPaint(plain, &ps);
  SetPixel(p, 3, 3, DIBINDEX(250));
  host::ScreenFrame f;
  // EndPaint takes the place of ReleaseDC for a paint DC, so the frame is read only after it.
  EndPaint(plain, &ps);
  ASSERT_TRUE(host::GetPresentedFrame(plain, f));
  EXPECT_EQ(f.pixels[3 * f.pitch + 3], 250);
  DeleteObject(font);
  DestroyWindow(w);
  DestroyWindow(plain);
}

}  // namespace

namespace {

// Global because a window procedure has no other place to report to. Windows of the class share
// this one list, so a test must clear it before counting.
std::vector<WPARAM> g_paletteChanged;
LRESULT CALLBACK PaletteProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The message's wParam names the window that realised the palette, not the one being told.
  if (m == WM_PALETTECHANGED) g_paletteChanged.push_back(wp);
  return DefWindowProc(h, m, wp, lp);
}

TEST(WindowPalette, RealisingANewPaletteTellsEveryTopLevelWindow) {
  host::test::Start(host::test::TempDir("palchanged"));
  host::test::ResetDisplay();
  g_paletteChanged.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = PaletteProc;
  wc.lpszClassName = "Pal";
  RegisterClass(&wc);
  HWND a = CreateWindowEx(0, "Pal", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, "Pal", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  HPALETTE pal = GamePalette();
  HDC dc = GetDC(a);
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  // Two messages, one to each window, both naming `a` as the one that realised. No message loop
  // runs in this test, so they must have been delivered before RealizePalette returned.
  EXPECT_EQ(g_paletteChanged, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(a), reinterpret_cast<WPARAM>(a)}));
  RealizePalette(dc);  // nothing changes: nobody is told
  EXPECT_EQ(g_paletteChanged.size(), 2u);
  ReleaseDC(a, dc);
  DeleteObject(pal);
  DestroyWindow(a);
  DestroyWindow(b);
}

// Draws to the primary surface in screen coordinates and expects the pixels in the client picture
// of the window lying there.
TEST(WindowedDirectDraw, ABlitToThePrimaryLandsInTheWindowUnderIt) {
  host::test::Start(host::test::TempDir("windowed"));
  host::test::ResetDisplay();
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "Windowed";
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "Windowed", "Game", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 30, 200, 150, nullptr,
                          nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  RECT client;
  GetClientRect(w, &client);
  POINT origin{0, 0};
  // GetClientRect starts at 0, 0, so the place of the client area on the screen has to be asked
  // for separately. The blit needs it, since caption and frame push the area away from the
  // window's own corner.
  ClientToScreen(w, &origin);
  LPDIRECTDRAW dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE primary = nullptr, back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  dd->CreateClipper(0, &clipper, nullptr);
  clipper->SetHWnd(0, w);
  // Ties blits on the primary to the window through the clipper, so the part of the target outside
  // the client area is dropped.
  primary->SetClipper(clipper);
  // The description is reused, so flags and caps are both replaced: the primary took its size from
  // the display, while this surface states its own.
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  d.dwWidth = static_cast<DWORD>(client.right);
  d.dwHeight = static_cast<DWORD>(client.bottom);
  ASSERT_EQ(dd->CreateSurface(&d, &back, nullptr), DD_OK);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 250;
  back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  // The client rectangle on the screen; the clipper keeps the blit off the frame.
  RECT to{origin.x - 5, origin.y, origin.x + client.right, origin.y + client.bottom};
  // The target starts 5 pixels left of the client area and is that much wider than `back`, so the
  // blit stretches. With a single fill colour the stretch cannot change any pixel that is checked.
  ASSERT_EQ(primary->Blt(&to, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(w, f));
  // The frame has the size of the client area, not the 200 by 150 of the whole window, so its
  // first and last pixels are the corners of the visible blit.
  EXPECT_EQ(f.width, client.right);
  EXPECT_EQ(f.height, client.bottom);
  EXPECT_EQ(f.pixels[0], 250);
  EXPECT_EQ(f.pixels[(f.height - 1) * f.pitch + f.width - 1], 250);
  back->Release();
  clipper->Release();
  primary->Release();
  dd->Release();
  DestroyWindow(w);
}

}  // namespace
