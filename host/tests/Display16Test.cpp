/*
 * Checks that a 16-bit display mode keeps 5:6:5 words intact through DirectDraw surfaces, GDI
 * drawing and the pictures shown in windows. The fixture takes the screen at 640x480x16 before
 * each test, and the tests that need another depth or a windowed desktop change that state
 * themselves. Drawing goes in through fills, blits or a device context, and comes back as raw
 * words from a locked surface, from a presented frame or from a saved screenshot. A surface's
 * device context is released before its words are read, since reading locks the surface.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/ddraw.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Screen.h"

namespace {

// A made-up handle value; no test here creates a window for it.
const HWND kWindow = host::MakeHandle<HWND>(0x7100);

class Display16 : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, which is why
  // TearDown checks dd for null.
  void SetUp() override {
    host::test::Start(host::test::TempDir("display16"));
    host::test::ResetDisplay();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
  }
  void TearDown() override {
    if (dd) dd->Release();
  }

  // Leaves DDSD_PIXELFORMAT out, so the surface takes the depth of the current mode. The caller
  // releases the result. Failure is recorded with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  LPDIRECTDRAWSURFACE Offscreen(int w, int h) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    LPDIRECTDRAWSURFACE s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  // Reads one raw word by locking the whole surface, so the caller must not hold a lock or a
  // device context on it. Rows are lPitch bytes apart and columns two: with a pitch of 68, pixel
  // (3, 1) lies at byte 68 + 6 = 74.
  static uint16_t At(LPDIRECTDRAWSURFACE s, int x, int y) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
    s->Unlock(d.lpSurface);
    return v;
  }

  struct Word {
    int x, y;
    uint16_t want;
  };
  static void ExpectWords(LPDIRECTDRAWSURFACE s, std::initializer_list<Word> words) {
    for (const Word& w : words) EXPECT_EQ(At(s, w.x, w.y), w.want) << "at " << w.x << "," << w.y;
  }

  // A 640x480 desktop of the given depth.
  static void Desktop(DWORD bits) {
    // dmFields names the members that count. An ASSERT that fails here leaves only this helper, so
    // the calling test carries on and fails later on the depth.
    DEVMODEA m{};
    m.dmSize = sizeof m;
    m.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    m.dmBitsPerPel = bits;
    m.dmPelsWidth = 640;
    m.dmPelsHeight = 480;
    ASSERT_EQ(ChangeDisplaySettingsA(&m, 0), DISP_CHANGE_SUCCESSFUL);
  }

  // The colour is a raw word in the surface's own format, not an RGB value. A null rectangle fills
  // the whole surface; otherwise the right and bottom edges are excluded. The cast is there
  // because Blt takes a non-const RECT pointer.
  static void Fill(LPDIRECTDRAWSURFACE s, const RECT* r, DWORD colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(const_cast<RECT*>(r), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }

  LPDIRECTDRAW dd = nullptr;
};

TEST_F(Display16, SurfacesTakeTheModesFiveSixFiveFormat) {
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);

  // The odd width makes the row padding visible: 34 columns would fill 68 bytes exactly, with no
  // padding to check.
  LPDIRECTDRAWSURFACE s = Offscreen(33, 4);
  DDPIXELFORMAT f{};
  ASSERT_EQ(s->GetPixelFormat(&f), DD_OK);
  EXPECT_EQ(f.dwFlags, DDPF_RGB);
  EXPECT_EQ(f.dwRGBBitCount, 16u);
  EXPECT_EQ(f.dwRBitMask, 0xF800u);
  EXPECT_EQ(f.dwGBitMask, 0x07E0u);
  EXPECT_EQ(f.dwBBitMask, 0x001Fu);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(d.lPitch, 68);  // 66 bytes of pixels, rows of whole 4-byte groups
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
  s->Unlock(d.lpSurface);
  // A locked rectangle starts two bytes a column in.
  RECT r{3, 1, 5, 2};
  ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Locking a rectangle yields the address of its top left pixel. Here that is one row of 68 bytes
  // plus 3 columns of 2 bytes, so taking both away must give the address that a lock of the whole
  // surface returns.
  uint8_t* base = static_cast<uint8_t*>(d.lpSurface) - 68 - 6;
  s->Unlock(d.lpSurface);
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(base, d.lpSurface);
  s->Unlock(d.lpSurface);
  s->Release();

  // An 8-bit surface asked for by format still exists beside them; a blit between
  // the two depths is refused.
  DDSURFACEDESC e{};
  e.dwSize = sizeof e;
  e.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  e.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  e.dwWidth = e.dwHeight = 4;
  e.ddpfPixelFormat.dwSize = sizeof e.ddpfPixelFormat;
  e.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  e.ddpfPixelFormat.dwRGBBitCount = 8;
  LPDIRECTDRAWSURFACE eight = nullptr;
  ASSERT_EQ(dd->CreateSurface(&e, &eight, nullptr), DD_OK);
  ASSERT_EQ(eight->GetPixelFormat(&f), DD_OK);
  EXPECT_EQ(f.dwRGBBitCount, 8u);
  LPDIRECTDRAWSURFACE sixteen = Offscreen(4, 4);
  // Both surfaces are 4x4, so the copy fits and the refusal comes from the depths.
  EXPECT_EQ(sixteen->BltFast(0, 0, eight, nullptr, 0), DDERR_INVALIDPIXELFORMAT);
  // Masks other than 5:6:5 are not offered.
  e.ddpfPixelFormat.dwFlags = DDPF_RGB;
  e.ddpfPixelFormat.dwRGBBitCount = 16;
  // These are the 5:5:5 masks. Blue is the same as in 5:6:5, so the refusal has to come from
  // comparing red and green, not just the bit count.
  e.ddpfPixelFormat.dwRBitMask = 0x7C00;
  e.ddpfPixelFormat.dwGBitMask = 0x03E0;
  e.ddpfPixelFormat.dwBBitMask = 0x001F;
  LPDIRECTDRAWSURFACE bad = nullptr;
  EXPECT_EQ(dd->CreateSurface(&e, &bad, nullptr), DDERR_INVALIDPIXELFORMAT);
  sixteen->Release();
  eight->Release();
}

TEST_F(Display16, FillsAndKeyedBlitsWorkOnWholeWords) {
  LPDIRECTDRAWSURFACE src = Offscreen(4, 2), dst = Offscreen(6, 3);
  Fill(dst, nullptr, 0x1234);
  RECT left{0, 0, 2, 2};
  Fill(src, nullptr, 0xF800);
  // Source columns 0 and 1 now hold 0x07FF, columns 2 and 3 hold 0xF800. The reads at (1, 1) and
  // (2, 0) sit on either side of that edge.
  Fill(src, &left, 0x07FF);  // low byte 0xFF: a key on the low byte alone would hit it
  EXPECT_EQ(At(src, 1, 1), 0x07FFu);
  EXPECT_EQ(At(src, 2, 0), 0xF800u);

  // Source key 0xF800: only the left half lands; the fill's right and bottom edges stay out.
  DDCOLORKEY key{0xF800, 0xF800};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The source lands on columns 1 to 4 and rows 1 to 2. Its keyed right half would have covered
  // columns 3 and 4, so (3, 1) must still hold the 0x1234 background.
  ASSERT_EQ(dst->BltFast(1, 1, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(At(dst, 1, 1), 0x07FFu);
  EXPECT_EQ(At(dst, 2, 2), 0x07FFu);
  EXPECT_EQ(At(dst, 3, 1), 0x1234u);
  EXPECT_EQ(At(dst, 0, 1), 0x1234u);

  // A key of 0x00FF (same low byte as 0x07FF) keys nothing out of the left half.
  key = {0x00FF, 0x00FF};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The target is 4x2 like the source, so nothing is stretched: columns 2 and 3 receive 0x07FF,
  // columns 4 and 5 receive 0xF800.
  RECT to{2, 0, 6, 2};
  ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(At(dst, 2, 0), 0x07FFu);
  EXPECT_EQ(At(dst, 5, 1), 0xF800u);

  // Destination key: only pixels that hold 0x1234 take the source.
  DDCOLORKEY under{0x1234, 0x1234};
  ASSERT_EQ(dst->SetColorKey(DDCKEY_DESTBLT, &under), DD_OK);
  Fill(src, nullptr, 0x001F);
  // Neither earlier blit reached (0, 0), so it still holds 0x1234 and takes the new blue. (2, 0)
  // got 0x07FF from the second blit and must keep it.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_DESTCOLORKEY), DD_OK);
  EXPECT_EQ(At(dst, 0, 0), 0x001Fu);
  EXPECT_EQ(At(dst, 2, 0), 0x07FFu);
  src->Release();
  dst->Release();
}

TEST_F(Display16, FlipPresentsTheBackBufferAndScreenshotsAreTwentyFourBit) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS bc{DDSCAPS_BACKBUFFER};
  ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
  DDPIXELFORMAT f{};
  ASSERT_EQ(back->GetPixelFormat(&f), DD_OK);
  EXPECT_EQ(f.dwRGBBitCount, 16u);

  Fill(back, nullptr, 0x001F);  // blue
  RECT red{10, 20, 30, 40};
  Fill(back, &red, 0xF800);
  // A single pixel just right of the red rectangle, whose right edge at 30 is excluded, so the two
  // fills do not overlap.
  RECT grey{30, 20, 31, 21};
  Fill(back, &grey, 0x8410);  // 16, 32, 16 of 31, 63, 31
  host::ScreenFrame frame;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, frame));
  EXPECT_EQ(frame.depth, 16);
  // The first byte of the frame would be 0x1F, the low byte of blue, if the back buffer already
  // showed.
  EXPECT_EQ(frame.pixels[0], 0);  // not flipped yet
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  std::string path = host::test::TempDir("display16-shot") + "/shot.bmp";
  ASSERT_TRUE(host::SaveScreenshot(path, kWindow));
  host::test::Bmp24 shot;
  ASSERT_TRUE(host::test::LoadBmp24(path, shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_EQ(shot.Colour(0, 0), 0x0000FFu);
  // The next four reads bracket the red rectangle: (10, 20) and (29, 39) are its first and last
  // pixels, (30, 39) and (10, 40) lie just past its right and bottom edges.
  EXPECT_EQ(shot.Colour(10, 20), 0xFF0000u);
  EXPECT_EQ(shot.Colour(29, 39), 0xFF0000u);
  EXPECT_EQ(shot.Colour(30, 39), 0x0000FFu);
  EXPECT_EQ(shot.Colour(10, 40), 0x0000FFu);
  // Channels widen to 8 bits by repeating their top bits below: 16 of 31 becomes 128 + 4 = 0x84,
  // and 32 of 63 becomes 128 + 2 = 0x82. Plain shifting would give 0x808080.
  EXPECT_EQ(shot.Colour(30, 20), 0x848284u);
  EXPECT_EQ(shot.Colour(639, 479), 0x0000FFu);
  // The 8-bit reader refuses it.
  host::test::Bmp8 asEight;
  EXPECT_FALSE(host::test::LoadBmp8(path, asEight));

  // The window shows it as 32-bit pixels too.
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, frame));
  std::vector<uint32_t> rgb(640 * 480);
  host::ConvertFrame(frame, rgb.data(), 640);
  // Pixels come out as 0xAARRGGBB with full alpha, in rows of 640 pixels, so this index is the red
  // rectangle's first pixel.
  EXPECT_EQ(rgb[20 * 640 + 10], 0xFFFF0000u);
  EXPECT_EQ(rgb[0], 0xFF0000FFu);
  back->Release();
  front->Release();
}

TEST_F(Display16, ChangeDisplaySettingsSetsTheDepthSurfacesTake) {
  // SetUp left the mode at 16 bits. Dropping to 8 first means that a 16-bit surface below can only
  // come from ChangeDisplaySettingsA.
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  Desktop(16);
  LPDIRECTDRAWSURFACE s = Offscreen(2, 2);
  DDPIXELFORMAT f{};
  ASSERT_EQ(s->GetPixelFormat(&f), DD_OK);
  EXPECT_EQ(f.dwRGBBitCount, 16u);
  s->Release();
  // A null mode ends the temporary setting made by Desktop, and the next surface is created at 8
  // bits again.
  ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  s = Offscreen(2, 2);
  ASSERT_EQ(s->GetPixelFormat(&f), DD_OK);
  EXPECT_EQ(f.dwRGBBitCount, 8u);
  s->Release();
}

// A DIB header followed by its three colour masks, 5:6:5 unless told otherwise.
struct MaskedInfo {
  // The header must stay first with the masks directly behind it, because info() hands the whole
  // struct over as a BITMAPINFO, and BI_BITFIELDS looks for its masks where the colour table would
  // start. biSize counts the header alone. A negative height makes the rows run top down.
  BITMAPINFOHEADER h;
  DWORD masks[3];
  MaskedInfo(int width, int height, WORD bits, DWORD compression, DWORD r = 0xF800, DWORD g = 0x07E0,
             DWORD b = 0x001F)
      : h{}, masks{r, g, b} {
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
  }
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Puts a word of a 16-bit frame together from its two bytes, low byte first: 0x1F, 0xF8 gives
// 0xF81F. Coordinates are not checked against the frame's size.
uint16_t WordAt(const host::ScreenFrame& f, int x, int y) {
  const uint8_t* p = f.pixels + y * f.pitch + 2 * x;
  return uint16_t(p[0] | p[1] << 8);
}

TEST_F(Display16, GdiDrawsFiveSixFiveWordsOnASurfaceDc) {
  LPDIRECTDRAWSURFACE s = Offscreen(64, 32);
  Fill(s, nullptr, 0x001F);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  HDC again = nullptr;
  // A surface lends out one device context at a time; a second request is refused until ReleaseDC.
  EXPECT_EQ(s->GetDC(&again), DDERR_SURFACEBUSY);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // What DirectDraw filled reads back as its colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));

  RECT r{2, 2, 6, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_TRUE(FillRect(dc, &r, red));
  // A colour between steps keeps the top bits of each channel.
  EXPECT_EQ(SetPixel(dc, 10, 1, RGB(0x87, 0x43, 0x21)), RGB(0x84, 0x41, 0x21));
  EXPECT_EQ(SetPixel(dc, 11, 1, PALETTEINDEX(0)), RGB(0, 0, 0));  // the default palette's black
  EXPECT_EQ(GetNearestColor(dc, RGB(255, 255, 255)), RGB(255, 255, 255));
  // Raster operations work on the whole word.
  RECT inv{20, 0, 22, 1};
  // Inverting flips all 16 bits, so the blue 0x001F becomes 0xFFE0.
  EXPECT_TRUE(PatBlt(dc, inv.left, inv.top, 2, 1, DSTINVERT));
  EXPECT_TRUE(PatBlt(dc, 22, 0, 1, 1, WHITENESS));

  // White text, transparent, draws only white words.
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  EXPECT_TRUE(TextOutA(dc, 30, 8, "Hi", 2));
  DeleteObject(red);
  ASSERT_EQ(s->ReleaseDC(dc), DD_OK);

  // The word at (10, 1) follows from RGB(0x87, 0x43, 0x21): red keeps 5 bits (16), green 6 bits
  // (16) and blue 5 bits (4), which makes 0x8000 + 0x0200 + 0x0004 = 0x8204.
  ExpectWords(s, {{2, 2, 0xF800},
                  {5, 3, 0xF800},
                  {6, 3, 0x001F},
                  {2, 4, 0x001F},
                  {10, 1, 0x8204},
                  {11, 1, 0x0000},
                  {20, 0, 0xFFE0},
                  {22, 0, 0xFFFF}});
  // The scan starts at column 28, clear of the shapes drawn further left. More than ten white
  // words prove that text was drawn, and no other value may appear beside the blue background, so
  // blended edges or half-written words would fail.
  int white = 0, other = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 28; x < 64; ++x) {
      uint16_t v = At(s, x, y);
      white += v == 0xFFFF;
      other += v != 0xFFFF && v != 0x001F;
    }
  EXPECT_GT(white, 10);
  EXPECT_EQ(other, 0);
  s->Release();
}

TEST_F(Display16, DibsAndBitmapsMeetSixteenBitDcs) {
  LPDIRECTDRAWSURFACE s = Offscreen(16, 8);
  Fill(s, nullptr, 0);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);

  // An 8-bit DIB lands as the colours of its table.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[2];
  } eight{};
  eight.h.biSize = sizeof eight.h;
  eight.h.biWidth = 4;
  // A negative height marks a top-down DIB, here of a single row.
  eight.h.biHeight = -1;
  eight.h.biPlanes = 1;
  eight.h.biBitCount = 8;
  eight.h.biClrUsed = 2;
  eight.colours[0] = {0, 255, 0, 0};  // blue, green, red: green
  eight.colours[1] = {255, 0, 0, 0};  // blue
  const uint8_t bits8[4] = {0, 1, 1, 0};
  // StretchDIBits returns the number of scan lines copied, hence 1. Indices 0, 1, 1, 0 become
  // green, blue, blue, green, and column 4 stays black.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, bits8, reinterpret_cast<BITMAPINFO*>(&eight), DIB_RGB_COLORS,
                          SRCCOPY),
            1);

  // A 16-bit section of 5:6:5 bit fields holds words as written, and blits them
  // through a compatible memory DC unchanged.
  MaskedInfo wide(3, -2, 16, BI_BITFIELDS);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, wide.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  BITMAP b{};
  ASSERT_EQ(GetObjectA(section, sizeof b, &b), int(sizeof b));
  EXPECT_EQ(b.bmBitsPixel, 16);
  EXPECT_EQ(b.bmWidthBytes, 8);  // 6 bytes of pixels, rows of whole 4-byte groups
  // Each row takes 8 bytes, so rows are 4 words apart although only 3 are pixels. The memory
  // belongs to the section and must not be touched after DeleteObject.
  auto* words = static_cast<uint16_t*>(bits);
  words[0] = 0x1234;
  words[2] = 0xABCD;
  words[4 + 1] = 0x0841;  // row 1, column 1
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, section);
  // The words written at (0, 0), (2, 0) and (1, 1) of the section arrive at (8, 4), (10, 4) and
  // (9, 5).
  EXPECT_TRUE(BitBlt(dc, 8, 4, 3, 2, mem, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dc, 12, 0, 2, 2, mem, 0, 0, 1, 1, SRCCOPY));  // one word doubled
  // The old bitmap goes back in first, because a bitmap should not be deleted while a device
  // context has it selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(section);

  // A compatible bitmap of a 16-bit DC is 16-bit too.
  HBITMAP compat = CreateCompatibleBitmap(dc, 5, 5);
  ASSERT_EQ(GetObjectA(compat, sizeof b, &b), int(sizeof b));
  EXPECT_EQ(b.bmBitsPixel, 16);
  DeleteObject(compat);
  ASSERT_EQ(s->ReleaseDC(dc), DD_OK);

  ExpectWords(s, {{0, 0, 0x07E0},
                  {1, 0, 0x001F},
                  {3, 0, 0x07E0},
                  {4, 0, 0x0000},
                  {8, 4, 0x1234},
                  {10, 4, 0xABCD},
                  {9, 5, 0x0841},
                  {11, 4, 0x0000},
                  {12, 0, 0x1234},
                  {13, 1, 0x1234}});
  s->Release();
}

TEST_F(Display16, SectionsNeedTheDisplaysFormat) {
  // In a 16-bit mode only 5:6:5 bit fields and 8-bit sections are made. A 16-bit BI_RGB header
  // means 5:5:5 by definition, so it is refused like the explicit 5:5:5 masks.
  struct Case {
    WORD bits;
    DWORD compression;
    DWORD r, g, b;
    bool made;
  } cases[] = {
      {16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, true},
      {16, BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F, false},  // 5:5:5
      {16, BI_RGB, 0, 0, 0, false},
      {8, BI_RGB, 0, 0, 0, true},
      {24, BI_RGB, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    MaskedInfo info(2, 2, c.bits, c.compression, c.r, c.g, c.b);
    // Starts as a non-null value that is never dereferenced, so the null check after a refusal
    // shows that the call itself cleared the pointer.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP h = CreateDIBSection(nullptr, info.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_EQ(h != nullptr, c.made) << c.bits << " bits, masks " << std::hex << c.r;
    EXPECT_EQ(bits != nullptr, c.made);
    if (h) DeleteObject(h);
  }
}

TEST_F(Display16, WindowPicturesTakeTheModesDepth) {
  // A window on a 16-bit desktop: GDI draws words and the picture presents at 16 bits.
  const HWND window = host::MakeHandle<HWND>(0x7200);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
  ReleaseDC(nullptr, screen);
  HDC dc = GetDC(window);
  RECT r{0, 0, 8, 8};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &r, green);
  SetPixel(dc, 3, 3, RGB(255, 0, 255));
  // A compatible memory DC is 16-bit and blits its words across.
  HDC mem = CreateCompatibleDC(dc);
  // The bitmap is made from dc, not mem: on Windows a new memory DC holds a 1-bit bitmap, and a
  // bitmap compatible with it would be monochrome.
  HBITMAP bm = CreateCompatibleBitmap(dc, 2, 2);
  HGDIOBJ old = SelectObject(mem, bm);
  SetPixel(mem, 0, 0, RGB(0, 0, 255));
  BitBlt(dc, 5, 5, 1, 1, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  DeleteObject(green);
  ReleaseDC(window, dc);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(window, f));
  EXPECT_EQ(f.depth, 16);
  EXPECT_EQ(WordAt(f, 0, 0), 0x07E0u);
  EXPECT_EQ(WordAt(f, 7, 7), 0x07E0u);
  EXPECT_EQ(WordAt(f, 3, 3), 0xF81Fu);
  EXPECT_EQ(WordAt(f, 5, 5), 0x001Fu);
  // The green fill ends before column 8 and row 8, so this pixel was never drawn.
  EXPECT_EQ(WordAt(f, 8, 8), 0x0000u);

  // Back at 8 bits the picture starts afresh as indices.
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  dc = GetDC(window);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  SetPixel(dc, 1, 1, DIBINDEX(249));
  ReleaseDC(window, dc);
  ASSERT_TRUE(host::GetPresentedFrame(window, f));
  EXPECT_EQ(f.depth, 8);
  // One byte per pixel now, so pitch + 1 is row 1, column 1. The first byte would be 0xE0, the low
  // byte of green, if the 16-bit picture had been kept.
  EXPECT_EQ(f.pixels[f.pitch + 1], 249);
  EXPECT_EQ(f.pixels[0], 0);
}

TEST_F(Display16, AWindowedPrimaryCopiesWholeWordsIntoTheWindow) {
  // The desktop at 16 bits, a program in a window on it.
  dd->Release();
  // Cleared so that TearDown does not release the old object again if an assertion ends the test
  // before a new one exists.
  dd = nullptr;
  Desktop(16);
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  // Covers columns 0 to 299 of rows 1 and 2. The fill goes straight to the primary, so it shows
  // without a flip, and the reads below test both sides of its right and top edges.
  RECT r{0, 1, 300, 3};
  Fill(primary, &r, 0xF81F);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.depth, 16);
  EXPECT_EQ(WordAt(f, 0, 1), 0xF81Fu);
  EXPECT_EQ(WordAt(f, 299, 2), 0xF81Fu);
  EXPECT_EQ(WordAt(f, 300, 2), 0x0000u);
  EXPECT_EQ(WordAt(f, 299, 0), 0x0000u);
  primary->Release();
}

}  // namespace
