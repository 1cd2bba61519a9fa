// DirectDraw on the host's display model: 8-bit palettised and 16-bit 5:6:5 surfaces
// in memory, blits with colour keys, flip chains, palettes, clippers and surface loss.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sstream>
#include <vector>

#include "host/d3d.h"
#include "host/ddraw.h"
#include "host/host.h"
#include "host/screen.h"
#include "kernel/Display.h"

// Serves the DirectDraw interfaces from host memory. DirectDrawCreate hands out a DDraw, which
// must be given a cooperative level before CreateSurfaceImpl will build surfaces for it. Pixels
// change through blits, locks and device contexts, and those paths end in Written, which carries
// the changed area to the window when the surface is the primary. Flip instead moves the pixel
// buffers among the surfaces of a chain and shows whichever one is now in front. Global sets of
// live objects and surfaces let teardown, reset and the test hooks reach them, and a shared byte
// count decides whether a new surface still fits in video memory.
const GUID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectDrawSurface2 = {0x57805885, 0x6EEC, 0x11CF, {0x94, 0x41, 0xA8, 0x23, 0x03, 0xC1, 0x0E, 0x27}};

namespace host::display {
namespace {

// One stretched row, a pixel at a time. Its columns are clipped to both surfaces
// before the call; a windowed game stretches every frame this way, and under the
// sanitizers checking each of these loads and stores was most of a run.
template <typename T>
__attribute__((no_sanitize("address", "undefined"))) void StretchRow(uint8_t* drow, const uint8_t* srow,
                                                                     const long long* sxs, LONG from, LONG to) {
  // The first entry of sxs belongs to column from, not to column 0, and moves on in step with x.
  // Both are pixel indices, scaled here by sizeof(T). Copying through memcpy keeps a two-byte
  // pixel legal at an odd address, which an odd pitch padding produces.
  for (LONG x = from; x < to; ++x) std::memcpy(drow + x * sizeof(T), srow + *sxs++ * sizeof(T), sizeof(T));
}

using display::Pixels;
using display::PixelsPtr;

// The second device's driver id, offered when the 3D device is on.
GUID g_threeDGuid = {0x68D0B1A1, 0x3C77, 0x4E55, {0x9D, 0x1A, 0x0D, 0xD3, 0x7E, 0x11, 0x22, 0x33}};

// Comparing raw bytes is enough because a GUID's fields (4, 2, 2 and 8 bytes) leave no padding
// between them.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Test overrides. Negative numbers mean that the setting decides, and ResetDirectDraw returns to
// that state by assigning a fresh object.
struct Controls {
  // How many of the next SetDisplayMode calls are refused. Kept apart from failCalls because these
  // answer DDERR_INVALIDMODE before the mode list is looked at.
  int failModes = 0;
  int pitchPad = -1;          // -1: from the setting
  long long videoMemory = -1;  // -1: from the setting
  int threeD = -1;            // -1: from the setting
  std::map<std::string, int> failCalls;  // call name: how many of its next calls fail
} g_controls;

// Asking uses up one armed failure, so a method asks once per call. Where the question stands
// among the other checks matters: a call refused earlier leaves the count as it was.
bool Failing(const char* call) { return FailingCall(call); }

// The setting is held to 0..4096, so 9000 counts as 4096. A value from the test hook is used as it
// is.
int PitchPad() {
  if (g_controls.pitchPad >= 0) return g_controls.pitchPad;
  return static_cast<int>(std::clamp(SettingInt("DDRAW_PITCH_PAD", 0), 0L, 4096L));
}
// Read afresh at each use, so a change applies to the next surface created. A negative setting
// becomes 0, which sends every surface that does not insist on video memory to system memory.
unsigned long VideoMemory() {
  if (g_controls.videoMemory >= 0) return static_cast<unsigned long>(g_controls.videoMemory);
  return static_cast<unsigned long>(std::max(0L, SettingInt("DDRAW_VIDMEM", 4 * 1024 * 1024)));
}
bool ThreeDDevice() {
  if (g_controls.threeD >= 0) return g_controls.threeD != 0;
  return SettingInt("DDRAW_3D", 0) != 0;
}

struct ModeEntry {
  int w, h, bpp;
};
// A setting such as "640x480x8,800x600x16" replaces the built-in modes. Items that do not parse,
// or whose sides are outside 1..4096, are dropped one by one; if none is left, the built-in list
// is used. EnumDisplayModes and SetDisplayMode both come here, so a mode that is offered can also
// be set.
std::vector<ModeEntry> ModeList() {
  std::vector<ModeEntry> out;
  std::string list = Setting("DDRAW_MODES");
  if (!list.empty()) {
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
      int w = 0, h = 0, b = 0;
      if (std::sscanf(item.c_str(), "%dx%dx%d", &w, &h, &b) == 3 && w > 0 && h > 0 && w <= 4096 && h <= 4096)
        out.push_back({w, h, b});
    }
    if (!out.empty()) return out;
  }
  // Seven sizes at two depths give fourteen modes, with all the 8-bit ones offered before the
  // 16-bit ones.
  const int sizes[][2] = {{320, 200}, {320, 240}, {512, 384}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
  for (int bpp : {8, 16})
    for (auto& s : sizes) out.push_back({s[0], s[1], bpp});
  return out;
}

// Bytes a surface row takes: whole 4-byte groups, plus the test's padding.
int RowBytes(int w, int depth) { return (((w * depth + 7) / 8 + 3) & ~3) + PitchPad(); }

// The masks apply to 16-bit surfaces: five bits of red at the top, six of green, five of blue.
// Palettised formats leave the masks zero, since their pixels are indices.
void FormatOf(int depth, DDPIXELFORMAT& f) {
  std::memset(&f, 0, sizeof f);
  f.dwSize = sizeof f;
  f.dwRGBBitCount = static_cast<DWORD>(depth);
  if (depth == 8) {
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  } else if (depth == 4) {
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
  } else {
    f.dwFlags = DDPF_RGB;
    f.dwRBitMask = 0xF800;
    f.dwGBitMask = 0x07E0;
    f.dwBBitMask = 0x001F;
  }
}

class DDraw;
class Surface;
class Palette;
class Clipper;

// Plain pointers that own nothing. The constructor of a surface adds it and its Destroy takes it
// out, so an entry must never outlast its object.
std::set<Surface*> g_surfaces;
std::set<DDraw*> g_objects;
// Bytes taken by surfaces placed in video memory. Each surface remembers its own share in charged_
// and gives back that same amount, even if the pitch padding has changed since.
unsigned long g_videoUsed = 0;

// The window system hears which window holds the screen after each change of level or mode.
void UpdateScreenHolder();

// An object lives while either count is above zero. The program's count starts at 1 for the
// creator. A palette released by the program while a surface still shows it has refs_ 0 and holds_
// 1, and goes only when the surface drops it.
template <typename Base>
class Counted : public Base {
 public:
  // This may bring the count up from 0 again: GetPalette on a palette that only its surface still
  // holds gives the program a new reference to it.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // A release too many answers 0 and stops here; counting down from 0 would wrap the unsigned
    // count to a huge number.
    if (refs_ == 0) return 0;
    // The result is kept in a local because Destroy may delete the object, after which refs_ can
    // no longer be read.
    ULONG r = --refs_;
    if (r == 0 && holds_ == 0) Destroy();
    return r;
  }
  // A surface's hold on its palette or clipper, apart from the program's count: a
  // program that releases "until the count reaches 0" leaves no surface dangling.
  void Hold() { ++holds_; }
  void Drop() {
    if (--holds_ == 0 && refs_ == 0) Destroy();
  }

 protected:
  // Implementations end in delete this, so callers touch no member after calling it.
  virtual void Destroy() = 0;
  ULONG refs_ = 1;
  int holds_ = 0;
};

class Palette final : public Counted<IDirectDrawPalette> {
 public:
  // The whole table is cleared first because a 4-bit palette fills just 16 of the 256 entries,
  // while attaching it to a primary passes on all 256.
  Palette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
    std::memset(entries_, 0, sizeof entries_);
    if (entries) std::memcpy(entries_, entries, Size() * sizeof(PALETTEENTRY));
  }
  DWORD Size() const { return (caps_ & DDPCAPS_4BIT) ? 16 : 256; }
  HRESULT QueryInterface(REFIID, LPVOID* out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetCaps(LPDWORD caps) override {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = caps_;
    return DD_OK;
  }
  HRESULT GetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) override {
    // Testing start first keeps the subtraction from wrapping. With 256 entries, start 250 and
    // count 10 is refused because 10 is more than the 6 left; start 256 with count 0 passes and
    // copies nothing.
    if (!entries || start > Size() || count > Size() - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries, entries_ + start, count * sizeof(PALETTEENTRY));
    return DD_OK;
  }
  HRESULT SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) override {
    if (!entries || start > Size() || count > Size() - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + start, entries, count * sizeof(PALETTEENTRY));
    // Palette animation: a change reaches the system palette at once, but only while a primary
    // surface has this palette attached.
    if (onPrimary_ > 0) SetSystemEntries(static_cast<int>(start), static_cast<int>(count), entries_ + start);
    return DD_OK;
  }
  const PALETTEENTRY* Entries() const { return entries_; }
  // How many primary surfaces have this palette attached. Surface::SetPalette keeps it in step,
  // both when attaching and when detaching.
  int onPrimary_ = 0;

 protected:
  void Destroy() override { delete this; }

 private:
  DWORD caps_;
  PALETTEENTRY entries_[256];
};

// Holds a window and does no clipping itself. Surfaces ask for the window at each blit, so a
// change made by SetHWnd applies from the next one on.
class Clipper final : public Counted<IDirectDrawClipper> {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetHWnd(HWND* window) override {
    if (!window) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
  }
  HRESULT SetHWnd(DWORD, HWND window) override {
    window_ = window;
    return DD_OK;
  }
  HWND Window() const { return window_; }

 protected:
  void Destroy() override { delete this; }

 private:
  // While this is null, a clipper attached to the primary limits nothing.
  HWND window_ = nullptr;
};

// Shared by the front surface and its back buffers. The surfaces keep their places in members for
// the life of the chain; a flip moves only their pixel buffers. The surface pointers are not owned
// here: the front surface releases the others when it is destroyed.
struct Chain {
  std::vector<Surface*> members;  // [0] the front buffer
  PixelsPtr gdiBuffer;            // the buffer that was in front when the chain was made
};

// Carries the cooperative level, the window and the primary surface that the surfaces consult
// whenever they present. Surfaces point back to it without counting it, so it may be released
// before them.
class DDraw final : public Counted<IDirectDraw> {
 public:
  DDraw(bool emulation, bool threeD) : emulation_(emulation), threeD_(threeD) { g_objects.insert(this); }
  HRESULT QueryInterface(REFIID riid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (SameGuid(riid, IID_IDirect3D)) return QueryDirect3D(threeD_, out);
    return E_NOINTERFACE;
  }
  HRESULT CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* out, IUnknown*) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Clipper();
    return DD_OK;
  }
  HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown*) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(flags & (DDPCAPS_8BIT | DDPCAPS_4BIT))) return DDERR_UNSUPPORTED;
    if (Failing("CreatePalette")) return DDERR_GENERIC;
    if (!entries) return DDERR_INVALIDPARAMS;
    *out = new Palette(flags, entries);
    return DD_OK;
  }
  HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown*) override;
  // Only the fields flagged in match are compared, and of the pixel format only the bit count.
  // With the built-in list, a match on width 640 alone gives four calls: 640x400 and 640x480, each
  // at 8 and 16 bits. The callback can end the walk early, which still counts as success.
  HRESULT EnumDisplayModes(DWORD, LPDDSURFACEDESC match, LPVOID context, LPDDENUMMODESCALLBACK callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (Failing("EnumDisplayModes")) return DDERR_GENERIC;
    for (const ModeEntry& m : ModeList()) {
      if (match) {
        if ((match->dwFlags & DDSD_WIDTH) && match->dwWidth != DWORD(m.w)) continue;
        if ((match->dwFlags & DDSD_HEIGHT) && match->dwHeight != DWORD(m.h)) continue;
        if ((match->dwFlags & DDSD_PIXELFORMAT) && match->ddpfPixelFormat.dwRGBBitCount != DWORD(m.bpp)) continue;
      }
      DDSURFACEDESC d;
      FillModeDesc(d, m.w, m.h, m.bpp);
      if (callback(&d, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
  }
  HRESULT FlipToGDISurface() override;
  HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override {
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    // Both sizes are checked before either structure is filled, so a bad second one leaves the
    // first untouched.
    if ((driverCaps && driverCaps->dwSize != sizeof(DDCAPS)) ||
        (emulationCaps && emulationCaps->dwSize != sizeof(DDCAPS)))
      return DDERR_INVALIDPARAMS;
    if (driverCaps) FillCaps(*driverCaps, !emulation_);
    if (emulationCaps) FillCaps(*emulationCaps, false);
    return DD_OK;
  }
  HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (Failing("GetDisplayMode")) return DDERR_GENERIC;
    Mode m = CurrentMode();
    FillModeDesc(*desc, m.width, m.height, m.bpp);
    return DD_OK;
  }
  HRESULT RestoreDisplayMode() override {
    SetMode(DesktopMode());
    // Cleared before UpdateScreenHolder runs, since HoldsScreen reads it: an exclusive program
    // without a mode of its own no longer holds the screen.
    modeSet_ = false;
    UpdateScreenHolder();
    return DD_OK;
  }
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (Failing("SetCooperativeLevel")) return DDERR_GENERIC;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // The exclusive level needs both the full-screen flag and a window, while the normal level
    // accepts a null window. Nothing is stored until these checks pass, so a refused call keeps
    // the previous level.
    if (exclusive && (!(flags & DDSCL_FULLSCREEN) || !window)) return DDERR_INVALIDPARAMS;
    if (!exclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    window_ = window;
    exclusive_ = exclusive;
    // Opens the way for CreateSurfaceImpl, which refuses every surface before the first successful
    // call. It is never cleared again.
    levelSet_ = true;
    UpdateScreenHolder();
    return DD_OK;
  }
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
    if (g_controls.failModes > 0) {
      --g_controls.failModes;
      return DDERR_INVALIDMODE;
    }
    bool known = false;
    // Size and depth must all match one entry. With the built-in list, 640x480x16 is accepted and
    // 640x480x24 is refused.
    for (const ModeEntry& m : ModeList())
      if (DWORD(m.w) == width && DWORD(m.h) == height && DWORD(m.bpp) == bpp) known = true;
    if (!known) return DDERR_INVALIDMODE;
    Mode m;
    m.width = static_cast<int>(width);
    m.height = static_cast<int>(height);
    m.bpp = static_cast<int>(bpp);
    SetMode(m);
    modeSet_ = true;
    Log("ddraw: display mode %ux%ux%u", width, height, bpp);
    UpdateScreenHolder();
    return DD_OK;
  }
  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE) override {
    // An exact comparison: the flag combined with another, or any other wait, is refused.
    if (flags != DDWAITVB_BLOCKBEGIN) return DDERR_INVALIDPARAMS;
    AwaitBlank();
    return DD_OK;
  }

  bool exclusive_ = false;
  HWND window_ = nullptr;
  // Not counted. CreateSurfaceImpl sets it and refuses a second primary while it is set; the
  // surface clears it when it is destroyed.
  Surface* primary_ = nullptr;
  // The program holds the screen: the exclusive level with a display mode of its own.
  bool HoldsScreen() const { return exclusive_ && modeSet_ && window_; }
  bool held_ = false;  // HoldsScreen at the last change of level or mode

 protected:
  void Destroy() override;

 private:
  // Describes a mode, not a surface, so the pitch is the bare row: 640 pixels at 16 bits give 640
  // * 2 = 1280 bytes, without the rounding and padding that RowBytes adds.
  static void FillModeDesc(DDSURFACEDESC& d, int w, int h, int bpp) {
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.lPitch = w * ((bpp + 7) / 8);
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bpp);
    if (bpp == 8) {
      d.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else {
      d.ddpfPixelFormat.dwFlags = DDPF_RGB;
      if (bpp == 16) {
        d.ddpfPixelFormat.dwRBitMask = 0xF800;
        d.ddpfPixelFormat.dwGBitMask = 0x07E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
      }
    }
  }
  // A driver created for emulation only is described as software too, because GetCaps passes the
  // opposite of emulation_ as hardware for the driver's half.
  void FillCaps(DDCAPS& c, bool hardware) const {
    std::memset(&c, 0, sizeof c);
    c.dwSize = sizeof c;
    c.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE |
               DDCAPS_CANBLTSYSMEM;
    c.dwCKeyCaps = DDCKEYCAPS_SRCBLT | DDCKEYCAPS_DESTBLT;
    c.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE | DDPCAPS_ALLOW256;
    c.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_FLIP | DDSCAPS_BACKBUFFER |
                       DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER | DDSCAPS_PALETTE | DDSCAPS_SYSTEMMEMORY;
    if (hardware) {
      c.dwCaps |= DDCAPS_COLORKEYHWASSIST;
      c.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
      c.dwVidMemTotal = static_cast<DWORD>(VideoMemory());
      // Usage can exceed the total once a test lowers it, so free memory stops at 0 where the
      // unsigned difference would wrap.
      c.dwVidMemFree = static_cast<DWORD>(VideoMemory() > g_videoUsed ? VideoMemory() - g_videoUsed : 0);
      if (threeD_) {
        c.dwCaps |= DDCAPS_3D;
        c.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER;
      }
    } else {
      // Emulation draws into any surface, 3D-device ones included.
      c.dwCaps |= DDCAPS_NOHARDWARE;
      c.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
    }
  }

  // Keeps this object's surfaces in system memory; a request for video memory is refused.
  bool emulation_;
  bool threeD_;
  bool levelSet_ = false;
  bool modeSet_ = false;
  friend class Surface;
  friend HRESULT CreateSurfaceImpl(DDraw*, LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*);
};

// The object holds the lasting identity (capabilities, keys, palette, clipper), while the pixels
// sit in a shared buffer that a flip hands to another surface. Code that keeps a buffer pointer
// across a flip is therefore looking at another surface's pixels afterwards.
class Surface final : public Counted<IDirectDrawSurface2> {
 public:
  Surface(DDraw* dd, DWORD caps, int w, int h, int depth) : dd_(dd), caps_(caps) {
    buffer_ = std::make_shared<Pixels>(w, h, RowBytes(w, depth), false, depth);
    // The caller must already have settled the placement in caps, since that bit alone decides
    // whether the bytes are charged.
    if (caps_ & DDSCAPS_VIDEOMEMORY) {
      charged_ = static_cast<unsigned long>(buffer_->bytes.size());
      g_videoUsed += charged_;
    }
    g_surfaces.insert(this);
  }

  // ---- IUnknown
  HRESULT QueryInterface(REFIID riid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    // Both interface versions are served by the same pointer, and the reference taken here belongs
    // to the caller.
    if (SameGuid(riid, IID_IDirectDrawSurface) || SameGuid(riid, IID_IDirectDrawSurface2)) {
      AddRef();
      *out = static_cast<IDirectDrawSurface2*>(this);
      return DD_OK;
    }
    *out = nullptr;
    if (SameGuid(riid, IID_IDirect3DTexture)) {
      if (!(caps_ & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
      return QueryDirect3DTexture(this, out);
    }
    if (SameGuid(riid, IID_IDirect3DRGBDevice) || SameGuid(riid, IID_IDirect3DHALDevice)) {
      if (!(caps_ & DDSCAPS_3DDEVICE)) return E_NOINTERFACE;
      // A surface that has outlived its DDraw asks for the device as if there were no 3D hardware.
      return QueryDirect3DDevice(this, riid, dd_ && dd_->threeD_, out);
    }
    return E_NOINTERFACE;
  }

  // ---- blits
  HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE srcI, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override {
    // Refusals come before any pixel is written, so a failed blit leaves the destination as it
    // was.
    if (lost_) return DDERR_SURFACELOST;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    if (Failing("Blt")) return DDERR_GENERIC;
    if (Depth() == 4) return DDERR_UNSUPPORTED;
    // A null rectangle means the whole surface. The destination may hang over the edges and is
    // clipped later; the source further down must lie wholly inside its surface.
    RECT d = destRect ? *destRect : RECT{0, 0, Width(), Height()};
    if (d.right < d.left || d.bottom < d.top) return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL) {
      if (!fx) return DDERR_INVALIDPARAMS;
      RECT c = d;
      // A fill clipped away entirely is a success, not an error.
      if (!ClipToTarget(c)) return DD_OK;
      if (Depth() == 16) {
        // The colour is a raw pixel value, cut to the surface's width: 0x1F800 fills with 0xF800.
        uint16_t v = static_cast<uint16_t>(fx->dwFillColor);
        for (LONG y = c.top; y < c.bottom; ++y) {
          uint8_t* row = buffer_->Row(y);
          for (LONG x = c.left; x < c.right; ++x) std::memcpy(row + 2 * x, &v, 2);
        }
      } else {
        uint8_t v = static_cast<uint8_t>(fx->dwFillColor);
        for (LONG y = c.top; y < c.bottom; ++y) std::memset(buffer_->Row(y) + c.left, v, c.right - c.left);
      }
      Written(c);
      return DD_OK;
    }
    Surface* src = static_cast<Surface*>(srcI);
    if (!src) return DDERR_INVALIDPARAMS;
    if (src->lost_) return DDERR_SURFACELOST;
    // This surface's own lock and device context were tested at the top, so the test here concerns
    // a different source.
    if (src != this && (src->locked_ || src->dc_)) return DDERR_SURFACEBUSY;
    // Blits never convert between depths, which is why Copy can use one pixel size for both sides.
    if (src->Depth() != Depth()) return DDERR_INVALIDPIXELFORMAT;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src->Width(), src->Height()};
    if (s.right < s.left || s.bottom < s.top || s.left < 0 || s.top < 0 || s.right > src->Width() ||
        s.bottom > src->Height())
      return DDERR_INVALIDRECT;
    Key sk, dk;
    // A key passed with the call wins over the one stored on the surface when both flags are
    // given. Without either flag the key stays unset and lets every pixel through.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
      if (!fx) return DDERR_INVALIDPARAMS;
      sk = Key{true, fx->ddckSrcColorkey};
    } else if (flags & DDBLT_KEYSRC) {
      sk = src->srcKey_;
    }
    if (flags & DDBLT_KEYDESTOVERRIDE) {
      if (!fx) return DDERR_INVALIDPARAMS;
      dk = Key{true, fx->ddckDestColorkey};
    } else if (flags & DDBLT_KEYDEST) {
      dk = destKey_;
    }
    // The wait comes before the copy, so the picture still waiting to be shown is not overwritten.
    PaceWindowed(*src, s);
    Copy(d, *src, s, sk, dk);
    return DD_OK;
  }

  // Copies at the source's own size: a rectangle that would hang over the destination's edge is
  // refused rather than trimmed. A clipper on the primary still applies, because Copy clips for
  // both kinds of blit.
  HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE srcI, LPRECT srcRect, DWORD flags) override {
    if (lost_) return DDERR_SURFACELOST;
    if (Depth() == 4) return DDERR_UNSUPPORTED;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    Surface* src = static_cast<Surface*>(srcI);
    if (!src) return DDERR_INVALIDPARAMS;
    if (src->lost_) return DDERR_SURFACELOST;
    if (src != this && (src->locked_ || src->dc_)) return DDERR_SURFACEBUSY;
    if (src->Depth() != Depth()) return DDERR_INVALIDPIXELFORMAT;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src->Width(), src->Height()};
    if (s.right < s.left || s.bottom < s.top || s.left < 0 || s.top < 0 || s.right > src->Width() ||
        s.bottom > src->Height())
      return DDERR_INVALIDRECT;
    LONG w = s.right - s.left, h = s.bottom - s.top;
    // The unsigned tests must come first. An x of 0xFFFFFFFF turns into -1 as a LONG, and with w =
    // 10 the sum 9 would pass as being inside the surface.
    if (x > DWORD(Width()) || y > DWORD(Height()) || LONG(x) + w > Width() || LONG(y) + h > Height())
      return DDERR_INVALIDRECT;
    Key sk = (flags & DDBLTFAST_SRCCOLORKEY) ? src->srcKey_ : Key{};
    Key dk = (flags & DDBLTFAST_DESTCOLORKEY) ? destKey_ : Key{};
    PaceWindowed(*src, s);
    Copy(RECT{LONG(x), LONG(y), LONG(x) + w, LONG(y) + h}, *src, s, sk, dk);
    return DD_OK;
  }

  // Only the front surface can flip. Every member is tested before any buffer moves, so a refused
  // flip leaves the chain unchanged.
  HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override {
    if (!chain_ || chain_->members.empty() || chain_->members[0] != this) return DDERR_NOTFLIPPABLE;
    for (Surface* m : chain_->members) {
      if (m->lost_) return DDERR_SURFACELOST;
      if (m->locked_ || m->dc_) return DDERR_SURFACEBUSY;
    }
    auto& mem = chain_->members;
    // Each rotation moves buffers one place forward, so a target's index is the number of
    // rotations that brings its buffer to the front. With buffers a, b, c and the third surface as
    // target, two steps give b, c, a and then c, a, b.
    size_t steps = 1;
    if (target) {
      auto it = std::find(mem.begin(), mem.end(), static_cast<Surface*>(target));
      if (it == mem.end() || it == mem.begin()) return DDERR_INVALIDPARAMS;
      steps = static_cast<size_t>(it - mem.begin());
    }
    if (flags & DDFLIP_WAIT) AwaitRefresh();
    for (size_t n = 0; n < steps; ++n) RotateBuffers();
    ShowFront();
    return DD_OK;
  }

  HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) override {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!chain_ || !(caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP))) return DDERR_NOTFOUND;
    auto& mem = chain_->members;
    auto it = std::find(mem.begin(), mem.end(), this);
    // The answer is the next surface in the chain, so a program walks the back buffers by asking
    // each in turn. The last one finds nothing: the list does not lead back to the front.
    if (it == mem.end() || it + 1 == mem.end()) return DDERR_NOTFOUND;
    (*(it + 1))->AddRef();
    *out = *(it + 1);
    return DD_OK;
  }

  HRESULT GetCaps(LPDDSCAPS caps) override {
    if (!caps) return DDERR_INVALIDPARAMS;
    caps->dwCaps = caps_;
    return DD_OK;
  }
  HRESULT GetClipper(LPDIRECTDRAWCLIPPER* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = clipper_;
    if (!clipper_) return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
  }
  HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    if (!key) return DDERR_INVALIDPARAMS;
    const Key& k = (flags & DDCKEY_DESTBLT) ? destKey_ : srcKey_;
    if (!k.set) return DDERR_NOCOLORKEY;
    *key = k.key;
    return DD_OK;
  }
  HRESULT GetDC(HDC* dc) override {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    // GDI draws palette indices and 5:6:5 words, not 4-bit textures.
    if (Depth() != 8 && Depth() != 16) return DDERR_CANTCREATEDC;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    // The callback looks the palette up when it is called, so a palette attached later is the one
    // it finds. It holds this surface's address, which is why Destroy deletes an open device
    // context.
    dc_ = CreateSurfaceDc(buffer_, [this] { return ShownPalette(); });
    *dc = dc_;
    return DD_OK;
  }
  HRESULT GetPalette(LPDIRECTDRAWPALETTE* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_) return DDERR_NOPALETTEATTACHED;
    palette_->AddRef();
    return DD_OK;
  }
  HRESULT GetPixelFormat(LPDDPIXELFORMAT f) override {
    if (!f) return DDERR_INVALIDPARAMS;
    FormatOf(Depth(), *f);
    return DD_OK;
  }
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (Failing("GetSurfaceDesc")) return DDERR_GENERIC;
    Describe(*desc);
    return DD_OK;
  }
  HRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }

  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (locked_ || dc_) return DDERR_SURFACEBUSY;
    if (Failing("Lock")) return DDERR_GENERIC;
    RECT r = rect ? *rect : RECT{0, 0, Width(), Height()};
    if (r.left < 0 || r.top < 0 || r.right > Width() || r.bottom > Height() || r.right < r.left ||
        r.bottom < r.top)
      return DDERR_INVALIDRECT;
    Describe(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Offsets are worked out in bits, then bytes: left 10 is byte 20 at 16 bits, byte 10 at 8 and
    // byte 5 at 4. At 4 bits an odd left gives the byte that holds the pixel.
    desc->lpSurface = buffer_->Row(r.top) + r.left * buffer_->depth / 8;
    locked_ = true;
    // Kept for Unlock, which reports just this area as written.
    lockRect_ = r;
    return DD_OK;
  }
  HRESULT ReleaseDC(HDC dc) override {
    if (!dc_ || dc != dc_) return DDERR_NODC;
    DeleteSurfaceDc(dc_);
    dc_ = nullptr;
    // Nothing tells which pixels GDI touched, so the whole surface counts as written.
    Written(RECT{0, 0, Width(), Height()});
    return DD_OK;
  }
  HRESULT Restore() override {
    // Back buffers made along with a front surface come back through it: restoring any surface
    // that has a chain regains every member.
    if (implicit_) return DDERR_IMPLICITLYCREATED;
    if (!lost_) return DD_OK;
    if (Failing("Restore")) return DDERR_WRONGMODE;
    if (chain_)
      for (Surface* m : chain_->members) m->Regain();
    else
      Regain();
    return DD_OK;
  }
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
    Clipper* c = static_cast<Clipper*>(clipper);
    // The new clipper is held before the old one is dropped. Attaching the same one again goes
    // from one hold to two and back to one; in the other order, a clipper the program has already
    // released would be destroyed in between.
    if (c) c->Hold();
    if (clipper_) clipper_->Drop();
    clipper_ = c;
    return DD_OK;
  }
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    // A key is a range low..high; without DDCKEY_COLORSPACE high is meant to equal low.
    Key k = key ? Key{true, *key} : Key{};
    if (key && !(flags & DDCKEY_COLORSPACE)) k.key.dwColorSpaceHighValue = k.key.dwColorSpaceLowValue;
    if (flags & DDCKEY_SRCBLT) srcKey_ = k;
    else if (flags & DDCKEY_DESTBLT) destKey_ = k;
    else return DDERR_INVALIDPARAMS;
    return DD_OK;
  }
  HRESULT SetPalette(LPDIRECTDRAWPALETTE paletteI) override {
    if (Failing("SetPalette")) return DDERR_GENERIC;
    Palette* p = static_cast<Palette*>(paletteI);
    // Held before the old palette is dropped, for the same reason as in SetClipper.
    if (p) p->Hold();
    if (palette_) {
      if (IsPrimary()) --palette_->onPrimary_;
      palette_->Drop();
    }
    palette_ = p;
    if (p && IsPrimary()) {
      ++p->onPrimary_;
      // Attaching replaces all 256 system entries, whatever the palette's own size. Detaching
      // leaves the system entries as they are.
      SetSystemEntries(0, 256, p->Entries());
    }
    return DD_OK;
  }
  HRESULT Unlock(LPVOID) override {
    if (!locked_) return DDERR_NOTLOCKED;
    // Cleared before the failure hook is asked, so a failed Unlock cannot leave the surface busy
    // for good.
    locked_ = false;
    if (Failing("Unlock")) {
      // The lock is gone all the same; only the answer is a failure.
      Written(lockRect_);
      return DDERR_GENERIC;
    }
    Written(lockRect_);
    return DD_OK;
  }
  HRESULT PageLock(DWORD) override { return DD_OK; }
  HRESULT PageUnlock(DWORD) override { return DD_OK; }

  // ---- host side
  int Width() const { return buffer_->width; }
  int Depth() const { return buffer_->depth; }
  int Height() const { return buffer_->height; }
  bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
  bool IsFront() const { return IsPrimary(); }
  // Only marks the surface. The old pixels stay in the buffer until Regain clears them.
  void Lose() { lost_ = true; }
  // Afterwards the surface still takes locks and blits in memory, but nothing reaches a window,
  // because Written and ShowFront stop at a null dd_.
  void Orphan() { dd_ = nullptr; }

  std::shared_ptr<Chain> chain_;
  // True for back buffers that CreateSurfaceImpl made with their front surface. Restore refuses
  // them and Describe leaves out their back buffer count.
  bool implicit_ = false;
  PixelsPtr buffer_;

  // The primary's program took the screen again (`held`): the window shows the screen,
  // and at 8 bits GDI draws into it again. Or it gave the screen back: the window shows
  // its own picture, which keeps what the screen last showed.
  void ShowHeld(bool held) {
    if (!dd_ || !dd_->window_) return;
    HWND top = PlaceOf(dd_->window_).top;
    if (held) {
      // GDI draws into the buffer that was in front when the chain was made, not into whichever is
      // in front now. FlipToGDISurface is what turns the chain back to it.
      if (Depth() == 8) SetStore(top, chain_ ? chain_->gdiBuffer : buffer_);
      ShowFront();
      return;
    }
    SetShown(top, nullptr);
    // The window gets a copy, so later writes to the primary's memory do not change its picture
    // behind its back.
    if (Depth() == 8) SetStore(top, std::make_shared<Pixels>(*buffer_));
    Present(top);
  }

 protected:
  void Destroy() override {
    if (chain_ && !chain_->members.empty() && chain_->members[0] == this) {
      // The list is copied because the chain is taken apart while it is walked. Each Release gives
      // up the reference from creation: a back buffer the program obtained through
      // GetAttachedSurface and still holds survives, now without a chain.
      std::vector<Surface*> backs(chain_->members.begin() + 1, chain_->members.end());
      auto chain = chain_;
      for (Surface* b : backs) {
        b->chain_.reset();
        b->Release();
      }
      chain->members.clear();
    }
    chain_.reset();
    // Deleted while the surface is still whole, since the device context's palette callback reads
    // this object.
    if (dc_) DeleteSurfaceDc(dc_);
    SetPalette(nullptr);
    SetClipper(nullptr);
    if (IsPrimary() && dd_ && dd_->primary_ == this) {
      dd_->primary_ = nullptr;
      if (dd_->window_) {
        HWND top = PlaceOf(dd_->window_).top;
        SetShown(top, nullptr);
        if (dd_->exclusive_ && Depth() == 8) {
          // The window keeps its last picture in a store of its own.
          auto keep = std::make_shared<Pixels>(*buffer_);
          SetStore(top, keep);
        }
      }
    }
    // ResetDirectDraw sets the total to 0 while surfaces may still be alive, so their later
    // release must not pull it below zero.
    g_videoUsed -= std::min(g_videoUsed, charged_);
    g_surfaces.erase(this);
    delete this;
  }

 private:
  struct Key {
    bool set = false;
    DDCOLORKEY key{};
    // Raw pixel values compared within the pixel's own width.
    bool Has(uint32_t v, uint32_t mask) const {
      // Both ends count as inside: a key of 5..9 covers 5 and 9. If high is below low, it is taken
      // as low, so the range shrinks to one value. The mask drops bits above the pixel's width, so
      // a low of 0xFFFF0005 means 5 on an 8-bit surface.
      return set && v >= (key.dwColorSpaceLowValue & mask) &&
             v <= (std::max(key.dwColorSpaceHighValue, key.dwColorSpaceLowValue) & mask);
    }
  };

  void Describe(DDSURFACEDESC& d) const {
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(Width());
    d.dwHeight = static_cast<DWORD>(Height());
    d.lPitch = buffer_->pitch;
    d.ddsCaps.dwCaps = caps_;
    FormatOf(Depth(), d.ddpfPixelFormat);
    // Only the front surface reports a count, and that count leaves itself out: three members are
    // two back buffers.
    if (chain_ && !implicit_) {
      d.dwFlags |= DDSD_BACKBUFFERCOUNT;
      d.dwBackBufferCount = static_cast<DWORD>(chain_->members.size() - 1);
    }
    if (srcKey_.set) {
      d.dwFlags |= DDSD_CKSRCBLT;
      d.ddckCKSrcBlt = srcKey_.key;
    }
    if (destKey_.set) {
      d.dwFlags |= DDSD_CKDESTBLT;
      d.ddckCKDestBlt = destKey_.key;
    }
  }

  // The surface's own palette comes first, then the primary's, then the system's. An offscreen
  // surface without a palette is thus drawn in the colours on the screen.
  const PALETTEENTRY* ShownPalette() const {
    if (palette_) return palette_->Entries();
    if (dd_ && dd_->primary_ && dd_->primary_->palette_) return dd_->primary_->palette_->Entries();
    return SystemPalette();
  }

  // Clips a rectangle to the surface, and for a primary with a clipper, to the
  // clipper's window.
  bool ClipToTarget(RECT& r) const {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, Width());
    r.bottom = std::min<LONG>(r.bottom, Height());
    // With the clipper's window at 100,50 and sized 320x200, a rectangle of 0,0 to 640,480 shrinks
    // to 100,50 to 420,250. Only this rectangle counts; other windows lying over it are not
    // considered.
    if (IsPrimary() && clipper_ && clipper_->Window()) {
      Place p = PlaceOf(clipper_->Window());
      r.left = std::max<LONG>(r.left, p.screenX);
      r.top = std::max<LONG>(r.top, p.screenY);
      r.right = std::min<LONG>(r.right, p.screenX + p.width);
      r.bottom = std::min<LONG>(r.bottom, p.screenY + p.height);
    }
    return r.right > r.left && r.bottom > r.top;
  }

  // Both blits end here, with the source rectangle already known to lie inside its surface. Keyed,
  // stretched and plain copies share one row loop, and the cheapest method that fits is chosen for
  // each row.
  void Copy(RECT d, const Surface& src, RECT s, const Key& sk, const Key& dk) {
    // 64-bit: a destination rectangle may be anywhere in the 32-bit plane.
    long long dw = (long long)d.right - d.left, dh = (long long)d.bottom - d.top;
    long long sw = s.right - s.left, sh = s.bottom - s.top;
    // Empty rectangles copy nothing, and the blit still succeeds. The test also keeps dw and dh
    // from being zero where they divide below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // Only c is clipped; d keeps its full size because the scale depends on it. A source 100 wide
    // stretched over -100..100 starts at visible column 0 with source column 100 * 100 / 200 = 50,
    // not 0.
    RECT c = d;
    if (!ClipToTarget(c)) return;
    // A copy of the source when it overlaps the destination's memory.
    const Pixels* from = src.buffer_.get();
    Pixels temp;
    // Buffers are compared, not surfaces, because the memory is what overlaps. The source is
    // copied whole, since rows written early could be the source of later ones.
    if (src.buffer_ == buffer_) {
      temp = *src.buffer_;
      from = &temp;
    }
    bool stretch = dw != sw || dh != sh;
    const int bpp = buffer_->BytesPerPixel();
    const uint32_t mask = bpp == 2 ? 0xFFFFu : 0xFFu;
    // The source column of each destination column, worked out once for all rows.
    std::vector<long long> columns(static_cast<size_t>(c.right - c.left));
    // Division rounds down: 3 source columns over 6 give 0, 0, 1, 1, 2, 2. The last offset, (dw -
    // 1) * sw / dw, is always below sw, so no read leaves the source rectangle.
    for (LONG x = c.left; x < c.right; ++x)
      columns[static_cast<size_t>(x - c.left)] =
          s.left + (stretch ? (x - (long long)d.left) * sw / dw : (x - (long long)d.left));
    for (LONG y = c.top; y < c.bottom; ++y) {
      long long sy = s.top + (stretch ? (y - (long long)d.top) * sh / dh : (y - (long long)d.top));
      const uint8_t* srow = from->Row(static_cast<int>(sy));
      uint8_t* drow = buffer_->Row(static_cast<int>(y));
      // Without stretching or keys, a row is one block. memcpy is allowed because a source in the
      // same buffer was replaced by the temporary copy above.
      if (!stretch && !sk.set && !dk.set) {
        std::memcpy(drow + c.left * bpp, srow + (s.left + (c.left - d.left)) * bpp,
                    static_cast<size_t>(c.right - c.left) * bpp);
        continue;
      }
      if (!stretch && sk.set && !dk.set && bpp == 1) {
        // The common keyed copy of 8-bit sprites: a byte loop, no per-pixel calls.
        const uint8_t low = static_cast<uint8_t>(sk.key.dwColorSpaceLowValue & mask);
        const uint8_t high =
            static_cast<uint8_t>(std::max(sk.key.dwColorSpaceHighValue, sk.key.dwColorSpaceLowValue) & mask);
        const uint8_t* sp = srow + s.left + (c.left - d.left);
        uint8_t* dp = drow + c.left;
        // Sixteen at a time: a byte of the key's range keeps the old value.
        const uint8_t span = static_cast<uint8_t>(high - low);
        LONG n = c.right - c.left, i = 0;
        using Bytes = uint8_t __attribute__((vector_size(16)));
        // Whole blocks only, so nothing is read or written past the row's clipped end: 35 pixels
        // take two blocks here and leave 3 to the byte loop.
        for (; i + 16 <= n; i += 16) {
          Bytes v, old;
          std::memcpy(&v, sp + i, 16);
          std::memcpy(&old, dp + i, 16);
          // One unsigned comparison covers both ends of the range. With a key of 10..12, span is
          // 2: byte 11 gives 1 and is hidden, while byte 9 wraps to 255 and is shown, as is 13
          // with 3. Each lane becomes all ones or all zeros, ready to serve as a mask on the next
          // line.
          const Bytes shown = reinterpret_cast<Bytes>(static_cast<Bytes>(v - low) > span);
          const Bytes out = (v & shown) | (old & ~shown);
          std::memcpy(dp + i, &out, 16);
        }
        for (; i < n; ++i)
          if (static_cast<uint8_t>(sp[i] - low) > span) dp[i] = sp[i];
        continue;
      }
      // The pixel size is a constant inside each loop, so a pixel is one load and store.
      auto pixels = [&](auto sample) {
        using T = decltype(sample);
        const long long* sxs = columns.data();
        if (!sk.set && !dk.set) {
          StretchRow<T>(drow, srow, sxs, c.left, c.right);
          return;
        }
        for (LONG x = c.left; x < c.right; ++x) {
          // Taken before the key tests, so a skipped pixel still moves the source column along.
          long long sx = *sxs++;
          T v, under;
          std::memcpy(&v, srow + sx * sizeof(T), sizeof(T));
          std::memcpy(&under, drow + x * sizeof(T), sizeof(T));
          // The two keys work in opposite ways: a source pixel inside its key is left out, while a
          // destination pixel must be inside its key to be replaced. With both set, a pixel is
          // written only if it passes both tests.
          if (sk.Has(v, mask)) continue;
          if (dk.set && !dk.Has(under, mask)) continue;
          std::memcpy(drow + x * sizeof(T), &v, sizeof(T));
        }
      };
      if (bpp == 2)
        pixels(uint16_t{});
      else
        pixels(uint8_t{});
    }
    // Called once after the last row, with the clipped area, so a blit is presented as a whole.
    Written(c);
  }

  // Every buffer moves one surface nearer the front and the front one goes to the back. As many
  // rotations as there are members bring back the first arrangement. Nothing is shown until
  // ShowFront is called.
  void RotateBuffers() {
    auto& mem = chain_->members;
    PixelsPtr first = mem[0]->buffer_;
    for (size_t i = 0; i + 1 < mem.size(); ++i) mem[i]->buffer_ = mem[i + 1]->buffer_;
    mem.back()->buffer_ = first;
  }

  // In a window, a copy of a whole surface to the screen is the window's next picture:
  // as a composited desktop does, it waits while the one before it has not been
  // shown. A copy of a part (one changed rectangle) or a fill joins the coming
  // picture. Drawing into a full-screen front buffer is the screen itself and never waits.
  void PaceWindowed(const Surface& src, const RECT& s) {
    if (!IsPrimary() || !dd_ || !dd_->window_ || dd_->exclusive_) return;
    if (s.left == 0 && s.top == 0 && s.right == src.Width() && s.bottom == src.Height()) AwaitRefresh();
  }

  // What the program wrote reaches the screen when this surface is visible.
  void Written(const RECT& r) {
    // An offscreen surface, a back buffer, or a surface whose DDraw or window is gone has nothing
    // to present.
    if (!IsPrimary() || !dd_ || !dd_->window_) return;
    HWND top = PlaceOf(dd_->window_).top;
    if (dd_->exclusive_) {
      PresentChanged(top, buffer_.get(), r);
      return;
    }
    // A window on the desktop: the part of the primary over its client area.
    HWND target = clipper_ && clipper_->Window() ? clipper_->Window() : dd_->window_;
    Place p = PlaceOf(target);
    PixelsPtr store = WindowStore(p.top);
    // No conversion happens here: a window store of another depth is left alone and nothing is
    // presented.
    if (store->depth != Depth()) return;
    // Screen columns x0..x1 land at window columns from x0 - screenX + p.x on.
    long long x0 = std::max<long long>({r.left, p.screenX, (long long)p.screenX - p.x, 0});
    // For a client area at screen column 100, 320 wide, starting at column 4 of a store 330 wide,
    // the limits are 420 for the window and 100 - 4 + 330 = 426 for the store, so copying stops at
    // 420. Screen column 150 lands in store column 54.
    long long x1 = std::min<long long>({r.right, (long long)p.screenX + p.width,
                                        (long long)p.screenX - p.x + store->width, Width()});
    for (LONG y = std::max<LONG>(r.top, p.screenY); y < std::min<LONG>(r.bottom, p.screenY + p.height); ++y) {
      int wy = static_cast<int>(y - p.screenY) + p.y;
      // Rows outside the store are skipped. The test on x1 matters as well: a negative width would
      // turn into a huge size in the memcpy.
      if (wy < 0 || wy >= store->height || y < 0 || y >= Height() || x1 <= x0) continue;
      int bytes = Depth() / 8;
      std::memcpy(store->Row(wy) + (x0 - p.screenX + p.x) * bytes, buffer_->Row(static_cast<int>(y)) + x0 * bytes,
                  static_cast<size_t>(x1 - x0) * bytes);
    }
    Present(p.top);
  }

  // A flip puts another buffer in front, so the window must be told which one to show each time.
  // Outside the exclusive level the window keeps showing its own store.
  void ShowFront() {
    if (!dd_ || !dd_->window_ || !dd_->exclusive_) return;
    HWND top = PlaceOf(dd_->window_).top;
    SetShown(top, chain_ ? chain_->members[0]->buffer_ : buffer_);
    Present(top);
  }

  // Pixels do not survive a loss: the surface comes back filled with zeros and the program has to
  // draw it again.
  void Regain() {
    lost_ = false;
    SettlePresented();
    std::fill(buffer_->bytes.begin(), buffer_->bytes.end(), 0);
  }

  friend class DDraw;
  friend PixelsPtr display::SurfacePixels(IDirectDrawSurface*);
  friend const PALETTEENTRY* display::SurfacePalette(IDirectDrawSurface*);
  friend DWORD display::SurfaceCaps(IDirectDrawSurface*);
  friend void display::SurfaceWritten(IDirectDrawSurface*);
  friend HRESULT CreateSurfaceImpl(DDraw*, LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*);

  // Null once the DDraw is gone or the display has been reset, so each use tests it first.
  DDraw* dd_;
  DWORD caps_;
  bool lost_ = false;
  bool locked_ = false;
  RECT lockRect_{};
  HDC dc_ = nullptr;
  Key srcKey_, destKey_;
  Palette* palette_ = nullptr;
  Clipper* clipper_ = nullptr;
  unsigned long charged_ = 0;
};

HRESULT CreateSurfaceImpl(DDraw* dd, LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out) {
  if (!desc || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!dd->levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
  if (Failing("CreateSurface")) return DDERR_OUTOFMEMORY;
  // Without DDSD_CAPS the field is not read, and the surface becomes a plain offscreen one.
  DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
  // Surfaces take the display's depth unless they name their own format.
  int depth = CurrentMode().bpp == 16 ? 16 : 8;
  // A bit count of 0 counts as no format. Otherwise the accepted formats are 8-bit, 16-bit with
  // exactly the 5:6:5 masks, and palettised 4-bit for textures only.
  if ((desc->dwFlags & DDSD_PIXELFORMAT) && desc->ddpfPixelFormat.dwRGBBitCount != 0) {
    const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
    if (f.dwRGBBitCount == 8 && (f.dwFlags & DDPF_PALETTEINDEXED8)) depth = 8;
    else if (f.dwRGBBitCount == 16 && (f.dwFlags & DDPF_RGB) && !(f.dwFlags & DDPF_PALETTEINDEXED8) &&
             f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F)
      depth = 16;
    else if (f.dwRGBBitCount == 8 && !(f.dwFlags & DDPF_RGB)) depth = 8;
    else if (f.dwRGBBitCount == 4 && (f.dwFlags & DDPF_PALETTEINDEXED4) && (caps & DDSCAPS_TEXTURE)) depth = 4;
    else return DDERR_INVALIDPIXELFORMAT;
  }
  int w, h;
  bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
  if (primary) {
    if (dd->primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    // The primary is always as large as the current mode, so naming a size for it is an error. Any
    // other surface must name both sides.
    if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    Mode m = CurrentMode();
    w = m.width;
    h = m.height;
  } else {
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth > 8192) return DDERR_TOOBIGWIDTH;
    if (desc->dwHeight > 8192) return DDERR_TOOBIGHEIGHT;
    w = static_cast<int>(desc->dwWidth);
    h = static_cast<int>(desc->dwHeight);
  }
  int backs = 0;
  // A chain is made in one call from the primary, at the exclusive level, with one to three back
  // buffers. Any other request for a flipping surface is refused before anything is allocated.
  if (caps & DDSCAPS_FLIP) {
    if (!primary || !(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
        desc->dwBackBufferCount < 1 || desc->dwBackBufferCount > 3)
      return DDERR_INVALIDCAPS;
    if (!dd->exclusive_) return DDERR_NOEXCLUSIVEMODE;
    backs = static_cast<int>(desc->dwBackBufferCount);
  }
  // Placement: system memory when asked (or always, for an emulation-only object),
  // else video memory while it lasts.
  if (primary) depth = CurrentMode().bpp == 16 ? 16 : 8;
  // The whole chain is counted at once, so front and back buffers go to the same kind of memory.
  // At 640x480 in 8 bits with two back buffers and no padding this is 640 * 480 * 3 = 921600
  // bytes.
  unsigned long need = static_cast<unsigned long>(RowBytes(w, depth)) * h * (backs + 1);
  DWORD place = DDSCAPS_SYSTEMMEMORY;
  if (!(caps & DDSCAPS_SYSTEMMEMORY) && !dd->emulation_) {
    // A surface that does not fit goes to system memory without an error, unless the program asked
    // for video memory by name.
    bool fits = g_videoUsed + need <= VideoMemory();
    if (fits) place = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    else if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
  } else if ((caps & DDSCAPS_VIDEOMEMORY) && dd->emulation_) {
    return DDERR_NODIRECTDRAWHW;
  }
  // The program's placement bits are replaced by the real placement, which is what GetCaps reports
  // and what the Surface constructor charges for.
  caps &= ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
  caps |= place;
  if (!primary && !(caps & (DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER))) caps |= DDSCAPS_OFFSCREENPLAIN;
  if (primary) caps |= DDSCAPS_VISIBLE | (backs ? DDSCAPS_FRONTBUFFER : 0);

  auto* s = new Surface(dd, caps, w, h, depth);
  if (desc->dwFlags & DDSD_CKSRCBLT) s->SetColorKey(DDCKEY_SRCBLT, &desc->ddckCKSrcBlt);
  if (desc->dwFlags & DDSD_CKDESTBLT) s->SetColorKey(DDCKEY_DESTBLT, &desc->ddckCKDestBlt);
  if (backs) {
    s->chain_ = std::make_shared<Chain>();
    s->chain_->members.push_back(s);
    for (int i = 0; i < backs; ++i) {
      DWORD bc = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE)) | DDSCAPS_BACKBUFFER;
      // Only the first back buffer keeps the BACKBUFFER bit; the second and third are plain
      // members of the chain.
      if (i > 0) bc &= ~DDSCAPS_BACKBUFFER;
      auto* b = new Surface(dd, bc, w, h, depth);
      b->implicit_ = true;
      b->chain_ = s->chain_;
      s->chain_->members.push_back(b);
    }
    // Remembered while the front surface still has its first buffer, since flips will move that
    // buffer along the chain.
    s->chain_->gdiBuffer = s->buffer_;
  }
  if (primary) {
    dd->primary_ = s;
    if (dd->window_ && dd->exclusive_) {
      HWND top = PlaceOf(dd->window_).top;
      // The screen keeps the window's picture until the program draws over it. GDI
      // draws into a 16-bit screen no more: the window keeps its own 8-bit store.
      if (depth == 8) {
        PixelsPtr old = WindowStore(top);
        // Only the part common to both pictures is copied, one byte per pixel. The old store must
        // be read before SetStore puts the primary's buffer in its place.
        for (int y = 0; y < std::min(old->height, h); ++y)
          std::memcpy(s->buffer_->Row(y), old->Row(y), static_cast<size_t>(std::min(old->width, w)));
        SetStore(top, s->buffer_);
      }
      SetShown(top, s->buffer_);
      Present(top);
    }
  }
  *out = s;
  return DD_OK;
}

HRESULT DDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown*) {
  return CreateSurfaceImpl(this, desc, out);
}

HRESULT DDraw::FlipToGDISurface() {
  Surface* p = primary_;
  if (!p || !p->chain_) return DD_OK;
  auto& mem = p->chain_->members;
  // Rotates until the buffer GDI draws into is in front again. The bound on n ends the loop after
  // one full turn even if no member has that buffer.
  for (size_t n = 0; n < mem.size() && mem[0]->buffer_ != p->chain_->gdiBuffer; ++n) p->RotateBuffers();
  p->ShowFront();
  return DD_OK;
}

void DDraw::Destroy() {
  // Surfaces may outlive the object that made them, so those pointing here are cut loose before it
  // is deleted.
  for (Surface* s : g_surfaces)
    if (s->dd_ == this) s->Orphan();
  if (primary_ && window_) SetShown(PlaceOf(window_).top, nullptr);
  // Taken out before UpdateScreenHolder walks the set, which would otherwise read a deleted
  // object. That call comes after the delete and uses globals only.
  g_objects.erase(this);
  delete this;
  UpdateScreenHolder();
}

// Compares each object's hold on the screen with the one it had last time. Primaries whose state
// changed are gathered first and told after SetScreenHolder, so the window layer already knows the
// new holder when they present. With nobody holding the screen, the holder is null.
void UpdateScreenHolder() {
  HWND holder = nullptr;
  std::vector<DDraw*> changed;
  for (DDraw* d : g_objects) {
    const bool held = d->HoldsScreen();
    if (held) holder = PlaceOf(d->window_).top;
    if (held != d->held_ && d->primary_) changed.push_back(d);
    d->held_ = held;
  }
  SetScreenHolder(holder);
  for (DDraw* d : changed) d->primary_->ShowHeld(d->held_);
}

}  // namespace

// Counts down the named call: a count of 2 fails the next two and then lets calls through. Names
// that were never armed, or have run out, change nothing.
bool FailingCall(const char* call) {
  auto it = g_controls.failCalls.find(call);
  if (it == g_controls.failCalls.end() || it->second <= 0) return false;
  --it->second;
  return true;
}
// The caller shares the buffer the surface has now. After a flip the surface has another one, so
// this has to be asked again.
PixelsPtr SurfacePixels(IDirectDrawSurface* s) { return static_cast<Surface*>(s)->buffer_; }
const PALETTEENTRY* SurfacePalette(IDirectDrawSurface* s) { return static_cast<Surface*>(s)->ShownPalette(); }
DWORD SurfaceCaps(IDirectDrawSurface* s) { return static_cast<Surface*>(s)->caps_; }
// For code that draws straight into the buffer from SurfacePixels: without this call a change to
// the primary would not be presented.
void SurfaceWritten(IDirectDrawSurface* s) {
  auto* surface = static_cast<Surface*>(s);
  surface->Written(RECT{0, 0, surface->Width(), surface->Height()});
}

void ResetDirectDraw() {
  // Objects the program still holds are left alone; the display forgets them.
  for (Surface* s : g_surfaces) s->Orphan();
  // Cleared after every surface has been orphaned. Erasing a missing entry from a set does
  // nothing, so a surface released later can still take itself out.
  g_surfaces.clear();
  g_objects.clear();
  SetScreenHolder(nullptr);
  g_videoUsed = 0;
  g_controls = Controls{};
  ResetDirect3D();
}

}  // namespace host::display

using host::display::DDraw;

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* out, IUnknown*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (host::display::Failing("DirectDrawCreate")) return DDERR_NODIRECTDRAWHW;
  bool emulation = driver == DDCREATE_EMULATIONONLY;
  bool threeD = false;
  // The two DDCREATE values are small constants dressed up as pointers, so they are ruled out
  // before driver is read as a GUID. A null driver means the ordinary display driver.
  if (driver && driver != DDCREATE_EMULATIONONLY && driver != DDCREATE_HARDWAREONLY) {
    if (!host::display::ThreeDDevice() || !host::display::SameGuid(*driver, host::display::g_threeDGuid))
      return DDERR_INVALIDDIRECTDRAWGUID;
    threeD = true;
  }
  *out = new DDraw(emulation, threeD);
  return DD_OK;
}

HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  if (host::display::Failing("DirectDrawEnumerate")) return DDERR_GENERIC;
  char desc[] = "Primary Display Driver", name[] = "display";
  // The display driver is listed with a null GUID, which DirectDrawCreate accepts as the default.
  // A callback that answers 0 ends the listing, and that is still a success.
  if (!callback(nullptr, desc, name, context)) return DD_OK;
  if (host::display::ThreeDDevice()) {
    char desc3[] = "Host 3D Accelerator", name3[] = "host3d";
    // The callback gets a copy, so whatever it writes there leaves the id that DirectDrawCreate
    // compares against unchanged.
    GUID g = host::display::g_threeDGuid;
    callback(&g, desc3, name3, context);
  }
  return DD_OK;
}

namespace host::display {
namespace {
// "losesurfaces" in a script: every surface is lost, as when another program takes the screen.
struct LossKind {
  // Runs while globals are being constructed, so the script word is registered without any call
  // from elsewhere.
  LossKind() {
    RegisterScriptKind("losesurfaces", [](const std::vector<std::string>&) { host::test::LoseSurfaces(); });
  }
} g_lossKind;
}  // namespace
}  // namespace host::display

namespace host::test {
// Nothing is freed or cleared here. Blits, locks and flips answer DDERR_SURFACELOST until the
// program calls Restore.
void LoseSurfaces() {
  for (display::Surface* s : display::g_surfaces) s->Lose();
}
void FailSetDisplayMode(int count) { display::g_controls.failModes = count; }
// Applies to surfaces created from now on, since the pitch is fixed when a buffer is made. A
// negative value becomes 0, meaning no padding, and does not bring the setting back.
void SetSurfacePitchPad(int bytes) { display::g_controls.pitchPad = std::max(0, bytes); }
// Surfaces already placed keep their memory and their charge, even if the new total is below what
// is in use.
void SetVideoMemory(unsigned long bytes) { display::g_controls.videoMemory = static_cast<long long>(bytes); }
void SetThreeDDevice(bool present) { display::g_controls.threeD = present ? 1 : 0; }
// Replaces any count left for that name, so 0 disarms it. The name must be spelled as in the
// Failing calls; DirectDrawEnumerateA, for one, listens to "DirectDrawEnumerate".
void FailDirectDrawCall(const std::string& call, int count) { display::g_controls.failCalls[call] = count; }
}  // namespace host::test
