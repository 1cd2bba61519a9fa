/*
 * Tests the DirectDraw interfaces by what a program can observe: return codes, pixels read back
 * through locks, and the frame presented for a window. The fixture gives every test a newly
 * created interface on a reset display, and its helpers set the mode, create surfaces, fill them
 * and copy their pixels out. Hooks in host::test change the simulated machine during a test:
 * available video memory, row pitch, lost surfaces, calls told to fail. A cooperative level has to
 * be set before a surface is created, and surfaces, palettes and clippers are released by the test
 * that made them, while the fixture releases the interface.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/ddraw.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Screen.h"

namespace {

// A made-up handle value; no window is created for it here. The cooperative level, the clipper and
// the frame queries must all be given this same handle.
const HWND kWindow = host::MakeHandle<HWND>(0x7000);

class DirectDraw : public ::testing::Test {
 protected:
  // The display is reset before the interface is created, so a mode left by an earlier test is not
  // carried in. If the assertion fails, GoogleTest skips the test body but still runs TearDown,
  // which is why TearDown checks for null.
  void SetUp() override {
    host::test::Start(host::test::TempDir("ddraw"));
    host::test::ResetDisplay();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  }
  void TearDown() override {
    if (dd) dd->Release();
  }

  // The level comes before the mode. Eight bits per pixel makes a pixel one palette index in one
  // byte, which Read and the tests' own pixel loops depend on. A failed assertion returns from
  // this helper but not from the test that called it.
  void Exclusive() {
    ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  }

  // No size is given because a primary surface takes the size of the display mode. Uses EXPECT
  // because ASSERT cannot be used in a function that returns a value; after a failure the caller
  // may get null. The caller owns the reference.
  LPDIRECTDRAWSURFACE Primary() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  // Width and height have to be flagged as well as filled in, since a surface that is not the
  // primary has no size to inherit. Without a memory flag in the caps, where the surface is placed
  // is left to the implementation. The caller releases it.
  LPDIRECTDRAWSURFACE Offscreen(int w, int h, DWORD extraCaps = 0) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | extraCaps;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    LPDIRECTDRAWSURFACE s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }

  // The surface's pixels as rows of `width` bytes.
  static std::vector<uint8_t> Read(LPDIRECTDRAWSURFACE s) {
    // Lock fills this descriptor with the size, the pitch and the pointer to the pixels, so the
    // caller need not know the surface's dimensions.
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint8_t> out(d.dwWidth * d.dwHeight);
    // Rows are copied one by one because the pitch can exceed the width. With a width of 10 and a
    // pitch of 72, row 2 is read from offset 144 and written at offset 20.
    for (DWORD y = 0; y < d.dwHeight; ++y)
      std::memcpy(&out[y * d.dwWidth], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, d.dwWidth);
    // The lock must end before returning: a surface still locked answers the next Lock with
    // DDERR_SURFACEBUSY.
    s->Unlock(d.lpSurface);
    return out;
  }

  // A null rectangle fills the whole surface. The cast is needed because Blt takes a pointer to a
  // non-const RECT.
  static void Fill(LPDIRECTDRAWSURFACE s, const RECT* r, DWORD colour) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    ASSERT_EQ(s->Blt(const_cast<RECT*>(r), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }

  // Null until SetUp succeeds; owned by the fixture and released in TearDown.
  LPDIRECTDRAW dd = nullptr;
};

// The context that CountDrivers fills through its untyped pointer; a new one is needed for each
// enumeration because the count is not reset.
struct Enumerated {
  int count = 0;
  bool firstNull = false;
};
BOOL CALLBACK CountDrivers(GUID* guid, LPSTR, LPSTR, LPVOID ctx) {
  auto* e = static_cast<Enumerated*>(ctx);
  // Tested before the increment, so it records the GUID of the first driver alone. A null GUID
  // denotes the primary display driver.
  if (e->count == 0) e->firstNull = guid == nullptr;
  ++e->count;
  // TRUE asks for the next driver; FALSE would end the enumeration and make the count too small.
  return TRUE;
}

TEST_F(DirectDraw, EnumeratesOnePrimaryDriverUnlessThe3DDeviceIsOn) {
  Enumerated e;
  ASSERT_EQ(DirectDrawEnumerate(CountDrivers, &e), DD_OK);
  EXPECT_EQ(e.count, 1);
  EXPECT_TRUE(e.firstNull);
  // The setting takes effect on the next enumeration, without creating the interface again.
  host::test::SetThreeDDevice(true);
  Enumerated e2;
  DirectDrawEnumerate(CountDrivers, &e2);
  EXPECT_EQ(e2.count, 2);
}

TEST_F(DirectDraw, CapsOfHardwareAndEmulation) {
  DDCAPS hw{}, hel{};
  // The caller states the structure's size before the call; the end of this test shows a wrong
  // size being refused.
  hw.dwSize = hel.dwSize = sizeof(DDCAPS);
  // These sizes are part of the binary interface: a compiled program stores its own in dwSize, so
  // a changed field or padding would break it.
  EXPECT_EQ(sizeof(DDCAPS), 316u);
  EXPECT_EQ(sizeof(DDBLTFX), 100u);
  ASSERT_EQ(dd->GetCaps(&hw, &hel), DD_OK);
  EXPECT_TRUE(hw.dwCaps & DDCAPS_COLORKEY);
  EXPECT_TRUE(hw.dwCaps & DDCAPS_CANBLTSYSMEM);
  EXPECT_FALSE(hw.dwCaps & DDCAPS_BANKSWITCHED);
  EXPECT_FALSE(hw.dwCaps & DDCAPS_3D);
  EXPECT_FALSE(hw.dwCaps & DDCAPS_NOHARDWARE);
  EXPECT_TRUE(hw.dwCKeyCaps & DDCKEYCAPS_SRCBLT);
  EXPECT_TRUE(hw.dwCKeyCaps & DDCKEYCAPS_DESTBLT);
  EXPECT_EQ(hw.dwVidMemTotal, 4u * 1024 * 1024);
  EXPECT_TRUE(hel.dwCaps & DDCAPS_NOHARDWARE);
  EXPECT_EQ(hel.dwVidMemTotal, 0u);

  // An interface created for emulation alone reports no hardware even in the first structure,
  // which otherwise describes the hardware. The second pointer may be null when it is not wanted.
  LPDIRECTDRAW emu = nullptr;
  ASSERT_EQ(DirectDrawCreate(DDCREATE_EMULATIONONLY, &emu, nullptr), DD_OK);
  DDCAPS ecaps{};
  ecaps.dwSize = sizeof ecaps;
  ASSERT_EQ(emu->GetCaps(&ecaps, nullptr), DD_OK);
  EXPECT_TRUE(ecaps.dwCaps & DDCAPS_NOHARDWARE);
  emu->Release();

  DDCAPS wrong{};
  wrong.dwSize = 100;
  EXPECT_EQ(dd->GetCaps(&wrong, nullptr), DDERR_INVALIDPARAMS);
}

// Copies the descriptor, so the list does not depend on the memory behind the pointer. The push
// comes before the size test, so the third mode is kept: sizes 1 and 2 continue, size 3 cancels.
HRESULT CALLBACK CollectModes(LPDDSURFACEDESC d, LPVOID ctx) {
  auto* v = static_cast<std::vector<DDSURFACEDESC>*>(ctx);
  v->push_back(*d);
  return v->size() >= 3 ? DDENUMRET_CANCEL : DDENUMRET_OK;
}

TEST_F(DirectDraw, DisplayModesEnumerateSetAndFailOnDemand) {
  std::vector<DDSURFACEDESC> modes;
  // Flags 0 and a null filter ask for every mode. Cancelling from the callback still counts as
  // success.
  ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, CollectModes), DD_OK);
  ASSERT_EQ(modes.size(), 3u);  // the callback stopped it
  EXPECT_EQ(modes[0].ddpfPixelFormat.dwRGBBitCount, 8u);

  Exclusive();
  DDSURFACEDESC cur{};
  cur.dwSize = sizeof cur;
  ASSERT_EQ(dd->GetDisplayMode(&cur), DD_OK);
  EXPECT_EQ(cur.dwWidth, 640u);
  EXPECT_EQ(cur.dwHeight, 480u);

  EXPECT_EQ(dd->SetDisplayMode(641, 480, 8), DDERR_INVALIDMODE);
  // The counter covers the next two requests. 320x240 is a valid mode, as the third attempt shows,
  // so the two errors come from the hook and not from the size.
  host::test::FailSetDisplayMode(2);
  EXPECT_EQ(dd->SetDisplayMode(320, 240, 8), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->SetDisplayMode(320, 240, 8), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->SetDisplayMode(320, 240, 8), DD_OK);
  ASSERT_EQ(dd->GetDisplayMode(&cur), DD_OK);
  EXPECT_EQ(cur.dwWidth, 320u);
  // Undoes the mode set through this interface: the width goes from 320 back to 640.
  EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
  ASSERT_EQ(dd->GetDisplayMode(&cur), DD_OK);
  EXPECT_EQ(cur.dwWidth, 640u);

  // The same display changed through the GDI call instead. dmFields tells which members of the
  // structure count, and a null DEVMODE returns to the default mode, so the width goes 640, 800,
  // 640.
  DEVMODE dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  dm.dmBitsPerPel = 8;
  dm.dmPelsWidth = 800;
  dm.dmPelsHeight = 600;
  EXPECT_EQ(ChangeDisplaySettings(&dm, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 800);
  EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 640);
}

TEST_F(DirectDraw, CreateSurfaceNeedsTheLevelAndChecksItsRequest) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE s = nullptr;
  // The request itself is well formed; it is refused because no cooperative level has been set
  // yet.
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  // dwBackBufferCount is read only if this flag is set. The normal level permits a plain primary
  // but not a flipping chain, which needs exclusive mode.
  d.dwFlags |= DDSD_BACKBUFFERCOUNT;
  d.dwBackBufferCount = 1;
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
  // Assigned rather than combined, to drop the back buffer count from the previous request.
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);  // no size
  // Video memory runs out: an explicit request fails, a free choice falls back.
  host::test::SetVideoMemory(1000);
  // 100 by 100 pixels take at least 10000 bytes, well over the 1000 now available.
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = 100;
  d.dwHeight = 100;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
  // The caps read back from the surface show where it was really placed, not what was requested.
  DDSCAPS caps;
  s->GetCaps(&caps);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  s->Release();
}

TEST_F(DirectDraw, LockGivesAPitchWiderThanTheRow) {
  Exclusive();
  host::test::SetSurfacePitchPad(60);
  LPDIRECTDRAWSURFACE s = Offscreen(10, 4);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  EXPECT_EQ(d.dwWidth, 10u);
  // The 10 bytes of a row are rounded up to a multiple of four, 12, and the pad of 60 is added:
  // 72.
  EXPECT_EQ(d.lPitch, 12 + 60);
  auto* p = static_cast<uint8_t*>(d.lpSurface);
  // The value y * 10 + x gives every pixel its own number from 0 to 39, so a wrong offset shows as
  // a wrong value.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) p[y * d.lPitch + x] = static_cast<uint8_t>(y * 10 + x);
  // DDLOCK_WAIT does not wait for the program's own earlier lock: the second request fails at once
  // and the first lock stays in force.
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  // A lock of a rectangle points at its corner.
  RECT r{3, 2, 5, 4};
  ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  // The corner is column 3 of row 2, so 2 * 10 + 3 = 23. One row down and one column right is 3 *
  // 10 + 4 = 34, reached with the pitch of the whole surface.
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[0], 23);
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[d.lPitch + 1], 34);
  s->Unlock(d.lpSurface);
  std::vector<uint8_t> px = Read(s);
  EXPECT_EQ(px[39], 39);
  s->Release();
}

TEST_F(DirectDraw, ColourFillExcludesRightAndBottomAndClipsToTheSurface) {
  Exclusive();
  LPDIRECTDRAWSURFACE s = Offscreen(8, 8);
  Fill(s, nullptr, 1);
  RECT r{2, 2, 4, 5};
  Fill(s, &r, 7);
  // Reaches past the 8x8 surface, so the fill is cut to the 2x2 corner at columns and rows 6 and
  // 7.
  RECT off{6, 6, 20, 20};
  Fill(s, &off, 9);
  std::vector<uint8_t> px = Read(s);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The first rectangle covers columns 2 and 3 and rows 2 to 4; column 4 and row 5 must keep
      // the 1 from the first fill.
      int want = (x >= 2 && x < 4 && y >= 2 && y < 5) ? 7 : (x >= 6 && y >= 6) ? 9 : 1;
      ASSERT_EQ(px[y * 8 + x], want) << x << "," << y;
    }
  s->Release();
}

// A source key's range on rows longer than the copy's sixteen-pixel steps, with their
// tails: every pixel inside the range (ends included) keeps what was there.
TEST_F(DirectDraw, ASourceKeyRangeKeepsEveryPixelInsideItOnLongRows) {
  Exclusive();
  // 37 is two steps of sixteen and a tail of five.
  const int width = 37;
  LPDIRECTDRAWSURFACE src = Offscreen(width, 1);
  LPDIRECTDRAWSURFACE dst = Offscreen(width, 1);
  std::vector<uint8_t> row(width);
  for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(x * 7);  // 0 .. 252, each step across a range
  {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // One copy is enough because the surface has a single row; with more rows the pitch would
    // matter.
    std::memcpy(d.lpSurface, row.data(), width);
    src->Unlock(nullptr);
  }
  // The ranges include single values, both ends of the byte and one given backwards. 200..255
  // matches columns 29 to 36 (203 to 252), which straddles the step boundary at 32, while 0..255
  // keeps the whole destination.
  const struct {
    DWORD low, high;
  } keys[] = {{10, 20}, {0, 0}, {0, 100}, {200, 255}, {7, 7}, {0, 255}, {30, 20}};
  for (const auto& k : keys) {
    SCOPED_TRACE(std::to_string(k.low) + ".." + std::to_string(k.high));
    DDCOLORKEY key{k.low, k.high};
    // DDCKEY_COLORSPACE marks the key as a range from low to high rather than a single colour.
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &key), DD_OK);
    // 5 is not a multiple of 7, so a pixel that was kept cannot be mistaken for one copied from
    // the row.
    Fill(dst, nullptr, 5);
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY), DD_OK);
    // For 30..20 the range becomes 30..30. No source pixel is 30 (the nearest are 28 and 35), so
    // the whole row is copied.
    const DWORD high = std::max(k.low, k.high);  // a high end below the low one is the low one
    std::vector<uint8_t> want(width);
    for (int x = 0; x < width; ++x) want[x] = row[x] >= k.low && row[x] <= high ? 5 : row[x];
    EXPECT_EQ(Read(dst), want);
  }
  src->Release();
  dst->Release();
}

TEST_F(DirectDraw, BltAndBltFastHonourColourKeys) {
  Exclusive();
  LPDIRECTDRAWSURFACE src = Offscreen(4, 1);
  LPDIRECTDRAWSURFACE dst = Offscreen(4, 1);
  {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const uint8_t row[4] = {255, 10, 255, 20};
    std::memcpy(d.lpSurface, row, 4);
    src->Unlock(nullptr);
  }
  DDCOLORKEY key{255, 255};
  // Setting a key changes nothing by itself: the plain cases below still copy the 255s, because
  // the call's flags decide whether the key is used.
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  struct Case {
    const char* name;
    bool fast;
    // Holds DDBLT or DDBLTFAST bits depending on `fast`; the two sets are different and must not
    // be mixed.
    DWORD flags;
    std::vector<uint8_t> want;
  } cases[] = {
      {"Blt plain", false, DDBLT_WAIT, {255, 10, 255, 20}},
      {"Blt source key", false, DDBLT_WAIT | DDBLT_KEYSRC, {5, 10, 5, 20}},
      {"BltFast plain", true, DDBLTFAST_WAIT, {255, 10, 255, 20}},
      {"BltFast source key", true, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY, {5, 10, 5, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(dst, nullptr, 5);
    if (c.fast)
      ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, c.flags), DD_OK);
    else
      ASSERT_EQ(dst->Blt(nullptr, src, nullptr, c.flags, nullptr), DD_OK);
    EXPECT_EQ(Read(dst), c.want);
  }
  // A destination key: only pixels showing the key take the source.
  Fill(dst, nullptr, 5);
  // Makes the destination 3, 3, 5, 5. The first two pixels show the key and take 255 and 10; the
  // source key is still set but not asked for, so the 255 is copied.
  RECT two{0, 0, 2, 1};
  Fill(dst, &two, 3);
  DDCOLORKEY dkey{3, 3};
  dst->SetColorKey(DDCKEY_DESTBLT, &dkey);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYDEST, nullptr), DD_OK);
  EXPECT_EQ(Read(dst), (std::vector<uint8_t>{255, 10, 5, 5}));

  // BltFast does not clip; Blt clips to the destination.
  EXPECT_EQ(dst->BltFast(2, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  // Four columns wide like the source, so there is no stretch: columns 4 and 5 are cut off and the
  // first two source pixels, 255 and 10, land at 2 and 3.
  RECT wide{2, 0, 6, 1};
  Fill(dst, nullptr, 5);
  ASSERT_EQ(dst->Blt(&wide, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Read(dst), (std::vector<uint8_t>{5, 5, 255, 10}));
  // The source rectangle excludes its right edge: (0,0)-(3,1) copies three pixels.
  Fill(dst, nullptr, 5);
  RECT three{0, 0, 3, 1};
  ASSERT_EQ(dst->BltFast(0, 0, src, &three, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Read(dst), (std::vector<uint8_t>{255, 10, 255, 5}));
  // A stretch doubles each pixel.
  LPDIRECTDRAWSURFACE big = Offscreen(8, 1);
  ASSERT_EQ(big->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Read(big), (std::vector<uint8_t>{255, 255, 10, 10, 255, 255, 20, 20}));
  big->Release();
  src->Release();
  dst->Release();
}

TEST_F(DirectDraw, FlipShowsTheBackBufferWithThePrimarysPalette) {
  Exclusive();
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS bc{DDSCAPS_BACKBUFFER};
  // Returns a reference of its own, which is released separately from the front surface at the
  // end.
  ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
  PALETTEENTRY pe[256] = {};
  pe[3] = {10, 20, 30, 0};
  pe[4] = {40, 50, 60, 0};
  LPDIRECTDRAWPALETTE pal = nullptr;
  // DDPCAPS_ALLOW256 lets the program define all 256 entries, including 0 and 255.
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, pe, &pal, nullptr), DD_OK);
  ASSERT_EQ(front->SetPalette(pal), DD_OK);

  Fill(back, nullptr, 3);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.pixels[0], 0);  // the back buffer is not shown yet
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.pixels[0], 3);
  // The frame's palette packs red, green and blue from the high byte down: 10, 20, 30 become
  // 0x0A141E.
  EXPECT_EQ(f.palette[3], 0x0A141Eu);
  EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

  // Palette changes reach the screen with no redraw.
  uint64_t before = f.serial;
  PALETTEENTRY red = {255, 0, 0, 0};
  ASSERT_EQ(pal->SetEntries(0, 3, 1, &red), DD_OK);
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_GT(f.serial, before);
  EXPECT_EQ(f.palette[3], 0xFF0000u);

  // The GDI surface (in front at the start, now the back buffer) comes back to the front.
  Fill(back, nullptr, 4);
  ASSERT_EQ(dd->FlipToGDISurface(), DD_OK);
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.pixels[0], 4);
  ASSERT_EQ(dd->FlipToGDISurface(), DD_OK);  // already in front: no change
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.pixels[0], 4);
  back->Release();
  pal->Release();
  front->Release();
}

// A full-screen primary written a part at a time (locks of a rectangle, fills):
// each presentation shows the part just written and keeps what was shown before.
TEST_F(DirectDraw, APrimaryWrittenInPartsShowsEachPartAndKeepsTheRest) {
  Exclusive();
  LPDIRECTDRAWSURFACE front = Primary();
  ASSERT_NE(front, nullptr);
  // Compares the presented frame with the surface's own contents, so it needs no model of the
  // earlier steps. It takes the frame's rows as packed, 640 bytes apart.
  auto shows = [&](const char* step) {
    SCOPED_TRACE(step);
    host::ScreenFrame f;
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    std::vector<uint8_t> want = Read(front);
    std::vector<uint8_t> shown(f.pixels, f.pixels + want.size());
    // A plain comparison, since EXPECT_EQ would try to print vectors of 307200 bytes when they
    // differ.
    EXPECT_TRUE(shown == want);
  };
  Fill(front, nullptr, 1);
  shows("filled whole");
  // A block, the whole top row, a single column at the right edge and a single tall column:
  // extremes for code that tracks changed areas.
  const RECT parts[] = {{10, 20, 30, 40}, {0, 0, 640, 1}, {639, 470, 640, 480}, {200, 100, 201, 380}};
  uint8_t colour = 2;
  for (const RECT& r : parts) {
    RECT at = r;
    DDSURFACEDESC l{};
    l.dwSize = sizeof l;
    ASSERT_EQ(front->Lock(&at, &l, DDLOCK_WAIT, nullptr), DD_OK);
    for (LONG y = 0; y < r.bottom - r.top; ++y)
      for (LONG x = 0; x < r.right - r.left; ++x)
        static_cast<uint8_t*>(l.lpSurface)[y * l.lPitch + x] = static_cast<uint8_t>(colour + (x + y) % 3);
    ASSERT_EQ(front->Unlock(l.lpSurface), DD_OK);
    shows("a locked rectangle");
    // A strip seven pixels wide, 300 columns right of the part, or at column 5 when that would
    // pass 639. The part at 10 gives 310 to 316; the one at 639 gives 5 to 11.
    RECT fill{r.left + 300 > 639 ? 5 : r.left + 300, r.top, (r.left + 300 > 639 ? 5 : r.left + 300) + 7, r.bottom};
    Fill(front, &fill, colour + 5u);
    shows("a filled rectangle");
    // The lock writes colour to colour + 2 and the fill colour + 5, so steps of 10 keep the values
    // of different rounds apart.
    colour = static_cast<uint8_t>(colour + 10);
  }
  front->Release();
}

// Parts presented one after another with no picture read between them: the next
// picture shows every part as it was unlocked, whether the parts hold one another,
// lie apart or overlap, and keeps what was shown around them.
TEST_F(DirectDraw, PartsPresentedBetweenReadsAllShowAtTheNextRead) {
  struct Case {
    const char* name;
    std::vector<RECT> parts;
  };
  const Case cases[] = {
      {"a part inside the one before", {{0, 0, 640, 432}, {100, 50, 300, 60}, {0, 0, 640, 432}}},
      {"a part holding the one before", {{200, 100, 210, 110}, {0, 24, 640, 456}}},
      {"parts apart", {{0, 0, 8, 8}, {600, 400, 640, 480}, {300, 0, 301, 480}}},
      {"parts overlapping", {{10, 10, 50, 50}, {40, 40, 90, 90}, {0, 45, 640, 46}}},
  };
  Exclusive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LPDIRECTDRAWSURFACE front = Primary();
    ASSERT_NE(front, nullptr);
    Fill(front, nullptr, 1);
    host::ScreenFrame f;
    // Takes the filled picture before the parts begin, so what follows starts from a frame already
    // read.
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    // The expected picture is built here from the writes themselves, in the same order, so a later
    // part overrides an earlier one where they overlap.
    std::vector<uint8_t> want(640 * 480, 1);
    uint8_t colour = 20;
    for (const RECT& r : c.parts) {
      RECT at = r;
      DDSURFACEDESC l{};
      l.dwSize = sizeof l;
      ASSERT_EQ(front->Lock(&at, &l, DDLOCK_WAIT, nullptr), DD_OK);
      for (LONG y = 0; y < r.bottom - r.top; ++y)
        for (LONG x = 0; x < r.right - r.left; ++x) {
          // Depends on both x and y, so a part shifted by a row or a column does not match by
          // accident.
          const auto v = static_cast<uint8_t>(colour + (x + 2 * y) % 5);
          static_cast<uint8_t*>(l.lpSurface)[y * l.lPitch + x] = v;
          want[(r.top + y) * 640 + r.left + x] = v;
        }
      ASSERT_EQ(front->Unlock(l.lpSurface), DD_OK);
      colour = static_cast<uint8_t>(colour + 10);
    }
    // The first read since the parts began; reading inside the loop would remove the case under
    // test.
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_TRUE(std::vector<uint8_t>(f.pixels, f.pixels + want.size()) == want);
    front->Release();
  }
}

// A part presented and not yet read stays in the picture when the surface's memory
// then changes with no presentation: a restore that clears it, or its release.
TEST_F(DirectDraw, APresentedPartOutlivesARestoreOrReleaseOfItsSurface) {
  Exclusive();
  for (bool restore : {true, false}) {
    SCOPED_TRACE(restore ? "restored" : "released");
    LPDIRECTDRAWSURFACE front = Primary();
    ASSERT_NE(front, nullptr);
    Fill(front, nullptr, 1);
    host::ScreenFrame f;
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    RECT part{100, 100, 140, 120};
    DDSURFACEDESC l{};
    l.dwSize = sizeof l;
    ASSERT_EQ(front->Lock(&part, &l, DDLOCK_WAIT, nullptr), DD_OK);
    for (LONG y = 0; y < 20; ++y) std::memset(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch, 7, 40);
    ASSERT_EQ(front->Unlock(l.lpSurface), DD_OK);
    if (restore) {
      // The loss is scripted at 10 and the clock is moved 20, past that point.
      host::test::LoadScript("10 losesurfaces\n");
      host::test::AdvanceMs(20);
      ASSERT_EQ(front->IsLost(), DDERR_SURFACELOST);
      ASSERT_EQ(front->Restore(), DD_OK);
    } else {
      front->Release();
    }
    ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
    // Column 120 of row 110 is inside the part. Row 99 lies just above it and column 140 just
    // right of it, since the right edge is excluded, so both still show the 1.
    EXPECT_EQ(f.pixels[110 * f.pitch + 120], 7);
    EXPECT_EQ(f.pixels[99 * f.pitch + 120], 1);
    EXPECT_EQ(f.pixels[110 * f.pitch + 140], 1);
    // In the other round the surface was already released above, and a second release would use an
    // object that may be gone.
    if (restore) front->Release();
  }
}

TEST_F(DirectDraw, LostSurfacesFailUntilRestored) {
  Exclusive();
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  d.dwBackBufferCount = 1;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS bc{DDSCAPS_BACKBUFFER};
  ASSERT_EQ(front->GetAttachedSurface(&bc, &back), DD_OK);
  LPDIRECTDRAWSURFACE off = Offscreen(16, 16);
  Fill(off, nullptr, 6);

  host::test::LoadScript("10 losesurfaces\n");
  host::test::AdvanceMs(20);
  DDSURFACEDESC ld{};
  ld.dwSize = sizeof ld;
  EXPECT_EQ(off->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(off->Lock(nullptr, &ld, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(back->BltFast(0, 0, off, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  HDC dc;
  EXPECT_EQ(off->GetDC(&dc), DDERR_SURFACELOST);
  // The back buffer was created as part of the chain, so it cannot be restored alone; the front
  // surface restores both.
  EXPECT_EQ(back->Restore(), DDERR_IMPLICITLYCREATED);
  ASSERT_EQ(front->Restore(), DD_OK);  // restores the chain
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The destination is usable again, but the source was created separately and is still lost,
  // which is enough to fail the copy.
  EXPECT_EQ(back->BltFast(0, 0, off, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  ASSERT_EQ(off->Restore(), DD_OK);
  EXPECT_EQ(Read(off)[0], 0);  // the contents are gone: the program redraws them
  EXPECT_EQ(back->BltFast(0, 0, off, nullptr, DDBLTFAST_WAIT), DD_OK);
  off->Release();
  back->Release();
  front->Release();
}

TEST_F(DirectDraw, WindowedPrimaryWithAClipperShowsInTheWindow) {
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  LPDIRECTDRAWSURFACE primary = Primary();
  ASSERT_NE(primary, nullptr);
  LPDIRECTDRAWCLIPPER clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, kWindow), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  LPDIRECTDRAWSURFACE back = Offscreen(640, 480);
  Fill(back, nullptr, 249);
  RECT r{10, 10, 20, 20};
  ASSERT_EQ(primary->Blt(&r, back, &r, DDBLT_WAIT, nullptr), DD_OK);
  host::ScreenFrame f;
  ASSERT_TRUE(host::GetPresentedFrame(kWindow, f));
  EXPECT_EQ(f.pixels[10 * f.pitch + 10], 249);
  // Column 20 is the excluded right edge of the rectangle and stays 0.
  EXPECT_EQ(f.pixels[10 * f.pitch + 20], 0);
  EXPECT_EQ(f.palette[249], 0xFF0000u);  // a static colour of the system palette
  // Released until the count reaches 0, the clipper still serves the primary.
  while (clipper->Release() > 0) {
  }
  ASSERT_EQ(primary->Blt(&r, back, &r, DDBLT_WAIT, nullptr), DD_OK);
  // GetClipper hands out a new reference from the primary's own, so the check goes through `held`
  // and not through `clipper`, whose references were given up in the loop.
  LPDIRECTDRAWCLIPPER held = nullptr;
  ASSERT_EQ(primary->GetClipper(&held), DD_OK);
  HWND w = nullptr;
  EXPECT_EQ(held->GetHWnd(&w), DD_OK);
  EXPECT_EQ(w, kWindow);
  held->Release();
  back->Release();
  primary->Release();
}

TEST_F(DirectDraw, SurfaceDcMatchesColoursAgainstTheSurfacesPalette) {
  Exclusive();
  LPDIRECTDRAWSURFACE primary = Primary();
  ASSERT_NE(primary, nullptr);
  PALETTEENTRY pe[256] = {};
  // A grey ramp in which index equals brightness, with one entry replaced by yellow, makes the
  // expected index of a match easy to work out.
  for (int i = 0; i < 256; ++i) pe[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  pe[77] = {255, 255, 0, 0};
  LPDIRECTDRAWPALETTE pal = nullptr;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, pe, &pal, nullptr), DD_OK);
  primary->SetPalette(pal);
  // Has no palette of its own, so its colours are matched against the one set on the primary.
  LPDIRECTDRAWSURFACE s = Offscreen(4, 4);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  HDC second = nullptr;
  EXPECT_EQ(s->GetDC(&second), DDERR_SURFACEBUSY);
  SetPixel(dc, 0, 0, RGB(255, 255, 0));
  // No entry is exactly this colour. Grey 129 is nearest, with a squared distance of 2 against 5
  // for both 128 and 130.
  SetPixel(dc, 1, 0, RGB(129, 130, 128));
  // DIBINDEX names a palette index directly, so no colour matching takes place.
  SetPixel(dc, 2, 0, DIBINDEX(200));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 0));
  // The device context must be given back before Read, which locks the surface.
  ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
  std::vector<uint8_t> px = Read(s);
  EXPECT_EQ(px[0], 77);
  EXPECT_EQ(px[1], 129);
  EXPECT_EQ(px[2], 200);
  s->Release();
  pal->Release();
  primary->Release();
}

TEST_F(DirectDraw, SecondInterfaceAndErrorNames) {
  Exclusive();
  LPDIRECTDRAWSURFACE s = Offscreen(4, 4);
  LPDIRECTDRAWSURFACE2 s2 = nullptr;
  // QueryInterface adds a reference, so both pointers are released.
  ASSERT_EQ(s->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&s2)), DD_OK);
  EXPECT_EQ(s2->PageLock(0), DD_OK);
  s2->Release();
  s->Release();
  // Compiled programs compare against these numbers, so they are spelled out: 0x8876 in the high
  // half and the error's code in the low half, here 0x1C2, or 450.
  EXPECT_EQ(DDERR_SURFACELOST, static_cast<HRESULT>(0x887601C2));
  EXPECT_EQ(DDERR_WASSTILLDRAWING, static_cast<HRESULT>(0x8876021C));
  EXPECT_EQ(DDERR_OUTOFVIDEOMEMORY, static_cast<HRESULT>(0x8876017C));
  EXPECT_EQ(DDERR_NOTPALETTIZED, static_cast<HRESULT>(0x8876024D));
}

}  // namespace

TEST_F(DirectDraw, NamedCallsFailOnDemandAndThenWorkAgain) {
  // SetUp has already created `dd`, so the single failure falls on the call below, which must
  // leave the pointer null.
  host::test::FailDirectDrawCall("DirectDrawCreate", 1);
  LPDIRECTDRAW other = nullptr;
  EXPECT_NE(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  other->Release();

  // Armed before Exclusive, which creates no surface, so the failure is still pending for the
  // first CreateSurface below.
  host::test::FailDirectDrawCall("CreateSurface", 1);
  Exclusive();
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  LPDIRECTDRAWSURFACE primary = nullptr;
  EXPECT_NE(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);

  // A failing unlock still ends the lock; a failing restore leaves the surface lost.
  host::test::FailDirectDrawCall("Unlock", 1);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(primary->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_NE(primary->Unlock(l.lpSurface), DD_OK);
  EXPECT_EQ(primary->Unlock(l.lpSurface), DDERR_NOTLOCKED);
  // Loses the surfaces at once, without a script or moving the clock.
  host::test::LoseSurfaces();
  host::test::FailDirectDrawCall("Restore", 2);
  EXPECT_NE(primary->Restore(), DD_OK);
  EXPECT_NE(primary->Restore(), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(primary->IsLost(), DD_OK);
  primary->Release();
}
