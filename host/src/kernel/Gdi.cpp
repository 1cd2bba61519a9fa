// GDI on the 8- and 16-bit display: device contexts for windows, memory and surfaces,
// palettes and their realisation, bitmaps and DIBs, blits, fills and pixels.
#include "kernel/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/handles.h"
#include "host/winuser.h"
#include "kernel/Window.h"

namespace host::gdi {
namespace {

using display::Pixels;
using display::PixelsPtr;
using display::Rgb;

// Implements the GDI calls on 8-bit palette indices or 16-bit 5:6:5 words. Handles resolve to
// shared objects; ViewOf turns a DC into a clipped window on its pixels, DeviceIndex turns a
// COLORREF into a value to store there, and ColourOfIndex goes back. Blits combine such values
// through Rop, converting between depths with Convert, and DIB input is first read by ReadDib into
// a table of device values. Drawing ends with Drawn, which marks a window's store as changed;
// ReleaseDC presents it. Logical palettes reach the screen through RealizePalette, and Xlat
// supplies their map.
std::map<int, HGDIOBJ> g_stock;
std::map<uint32_t, HDC> g_ownDcs;  // windows of CS_OWNDC and CS_CLASSDC classes keep one DC

// Decides whether GetDC may hand out one lasting DC. A null or unknown window, or one without a
// class, gets a fresh DC each time.
bool KeepsItsDc(HWND window) {
  auto w = window ? FindWindowObject(window) : nullptr;
  return w && w->cls && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
}

template <typename T>
std::shared_ptr<T> Get(HGDIOBJ h) {
  return Lookup<T>(h);
}

HGDIOBJ Stock(int index);

// Builds a stock object and marks it, so that DeleteObject reports success but leaves it alone. An
// index not listed gives null, which Stock does not cache.
HGDIOBJ MakeStock(int index) {
  std::shared_ptr<GdiObject> obj;
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: {
      static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                         RGB(64, 64, 64), RGB(0, 0, 0), 0};
      auto b = std::make_shared<BrushObj>();
      // The stock brush numbers run from 0 (WHITE_BRUSH) to 5 (NULL_BRUSH), so they index the
      // table directly. The sixth colour only fills the hollow brush's place.
      b->color = colours[index];
      b->hollow = index == NULL_BRUSH;
      obj = b;
      break;
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: {
      auto pen = std::make_shared<PenObj>();
      pen->color = index == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
      pen->null = index == NULL_PEN;
      obj = pen;
      break;
    }
    case SYSTEM_FONT: {
      auto f = std::make_shared<FontObj>();
      f->lf.lfHeight = 16;
      f->lf.lfWeight = FW_BOLD;
      std::strcpy(f->lf.lfFaceName, "System");
      obj = f;
      break;
    }
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<PaletteObj>();
      const PALETTEENTRY* s = display::StaticColours();
      p->entries.assign(s, s + 20);
      obj = p;
      break;
    }
    default:
      return nullptr;
  }
  obj->stock = true;
  return AddObject(obj);
}

// Makes each stock object on first request. The handle is looked up again each time, so one whose
// object has been removed is replaced and not returned dead.
HGDIOBJ Stock(int index) {
  auto it = g_stock.find(index);
  if (it != g_stock.end() && LookupObject(it->second)) return it->second;
  HGDIOBJ h = MakeStock(index);
  if (h) g_stock[index] = h;
  return h;
}

// Every DC starts with a palette, font, brush and pen. Each is held as a handle, to return on the
// next selection, and as a shared pointer, to draw with. DeviceIndex and TableToDevice dereference
// the palette unchecked, so a DC must pass through here before use.
void InitDc(DcObj& dc) {
  dc.paletteHandle = static_cast<HPALETTE>(Stock(DEFAULT_PALETTE));
  dc.palette = Get<PaletteObj>(dc.paletteHandle);
  dc.fontHandle = static_cast<HFONT>(Stock(SYSTEM_FONT));
  dc.font = Get<FontObj>(dc.fontHandle);
  dc.brushHandle = static_cast<HBRUSH>(Stock(WHITE_BRUSH));
  dc.brush = Get<BrushObj>(dc.brushHandle);
  dc.penHandle = static_cast<HPEN>(Stock(BLACK_PEN));
  dc.pen = Get<PenObj>(dc.penHandle);
}

// The logical palette's map to system indices, matched afresh when the system
// palette changed since (unless a realisation made it).
const std::vector<uint8_t>& Xlat(PaletteObj& p) {
  // The stock palette's 20 entries stand for the static colours, so their places are taken from
  // StaticIndex and no colour is matched.
  if (p.stock) {
    if (p.xlat.size() != 20) {
      p.xlat.resize(20);
      for (int i = 0; i < 20; ++i) p.xlat[i] = static_cast<uint8_t>(display::StaticIndex(i));
    }
    return p.xlat;
  }
  // A realised palette keeps the map RealizePalette gave it, even after another palette changes
  // the system colours. Matching it again would move its entries to other slots.
  if (p.realized && p.xlat.size() == p.entries.size()) return p.xlat;
  // Otherwise the map is good while its size and the system version are unchanged. Edited entries
  // alter neither, which is why SetPaletteEntries clears the map.
  if (p.xlat.size() == p.entries.size() && p.xlatVersion == display::SystemVersion()) return p.xlat;
  const PALETTEENTRY* sys = display::SystemPalette();
  p.xlat.resize(p.entries.size());
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const PALETTEENTRY& e = p.entries[i];
    p.xlat[i] = static_cast<uint8_t>(display::NearestIn(sys, 256, Rgb{e.peRed, e.peGreen, e.peBlue}));
  }
  p.xlatVersion = display::SystemVersion();
  return p.xlat;
}

// A surface DC with a palette function is asked each time, so a palette swapped on the surface
// takes effect at once. The other DCs use the system palette.
const PALETTEENTRY* PaletteInForce(DcObj& dc) {
  if (dc.kind == DcObj::kSurface && dc.surfacePalette) return dc.surfacePalette();
  return display::SystemPalette();
}

// Matches a plain RGB colour. A surface may use its whole palette, but on windows and memory DCs
// with the statics in use only the 20 static colours are candidates, so plain colours do not
// depend on what a program has realised.
uint32_t RgbToDevice(DcObj& dc, Rgb c) {
  if (IsWide(dc)) return display::RgbTo565(c);
  if (dc.kind == DcObj::kSurface) return static_cast<uint8_t>(display::NearestIn(PaletteInForce(dc), 256, c));
  if (display::StaticsInUse())
    return static_cast<uint8_t>(display::StaticIndex(display::NearestIn(display::StaticColours(), 20, c)));
  return static_cast<uint8_t>(display::NearestIn(display::SystemPalette(), 256, c));
}

// A colour from a DIB's table: through the DC's logical palette when one is selected.
uint32_t TableToDevice(DcObj& dc, Rgb c) {
  PaletteObj& p = *dc.palette;
  if (!p.stock && !p.entries.empty() && !IsWide(dc)) {
    // Two steps: the nearest logical entry, then that entry's system index through Xlat. Matching
    // directly against the system palette could pick a slot outside the program's own palette.
    int j = display::NearestIn(p.entries.data(), static_cast<int>(p.entries.size()), c);
    return Xlat(p)[static_cast<size_t>(j)];
  }
  return RgbToDevice(dc, c);
}

// ---- DIBs

struct Dib {
  int width = 0, height = 0;  // height > 0
  bool bottomUp = true;
  int bpp = 8;
  // Bytes from one stored row to the next, padded to four.
  int stride = 0;
  // The device value of each colour table entry, worked out once by ReadDib. It serves depths of
  // 1, 4 and 8 bits; 24-bit pixels use the cache below instead.
  uint32_t map[256] = {};
  // Borrowed from the caller and not set by ReadDib; it must be filled in before DibRow is used.
  const uint8_t* bits = nullptr;
  DcObj* dc = nullptr;
  // The device value of pixel (x, row) where row counts from the top of the image.
  uint32_t Index(int x, const uint8_t* row) const {
    switch (bpp) {
      case 8: return map[row[x]];
      // The left pixel of a pair is in the high four bits: pixel 3 is the low half of byte 1.
      case 4: return map[(row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F];
      case 1: return map[(row[x / 8] >> (7 - (x & 7))) & 1];
      default: {
        const uint8_t* p = row + x * 3;
        // The bytes are stored blue, green, red; the key puts them together as 0xRRGGBB.
        uint32_t key = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        // Folds the upper 12 bits onto the lower ones: key 0x123456 gives 0x456 ^ 0x123 = slot
        // 0x575. Colours that share a slot replace each other, which costs a new match but never
        // gives a wrong value, as the whole key is compared.
        uint32_t slot = (key ^ (key >> 12)) & (kCache - 1);
        if (cacheKey[slot] != key) {
          cacheKey[slot] = key;
          cacheValue[slot] = RgbToDevice(*dc, Rgb{p[2], p[1], p[0]});
        }
        return cacheValue[slot];
      }
    }
  }
  // True-colour pixels: the last match of each colour, by a small hash.
  static constexpr uint32_t kCache = 4096;
  // The starting key has bits above the 24 a real colour can set, so an unused slot never matches.
  // Cached values depend on the DC's palette, so a Dib lives only for one call.
  mutable std::vector<uint32_t> cacheKey = std::vector<uint32_t>(kCache, 0xFFFFFFFFu);
  mutable std::vector<uint32_t> cacheValue = std::vector<uint32_t>(kCache, 0);
};

// Reads a BITMAPINFO: the header and the colour table of the counted entries. The
// table's length comes from biClrUsed, capped at what the depth can index.
bool ReadDib(DcObj& dc, const BITMAPINFO* info, UINT usage, Dib& out) {
  // Fills everything in out but the bits pointer. False means an unsupported or malformed header,
  // and out may then be partly written.
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int colours = 0;
  const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
  // The old core header has no compression or used-colour fields, is stored bottom-up, and has
  // three-byte colour entries where the later header has four.
  if (h.biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(info);
    out.width = core->bcWidth;
    out.height = core->bcHeight;
    out.bottomUp = true;
    out.bpp = core->bcBitCount;
    if (out.bpp <= 8) colours = 1 << out.bpp;
  } else if (h.biSize >= sizeof(BITMAPINFOHEADER)) {
    if (h.biCompression != BI_RGB) return false;
    // INT32_MIN has no positive counterpart, so it is turned away before the height is negated
    // below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    out.width = h.biWidth;
    out.bottomUp = h.biHeight > 0;
    out.height = out.bottomUp ? h.biHeight : -h.biHeight;
    out.bpp = h.biBitCount;
    if (out.bpp <= 8) {
      int most = 1 << out.bpp;
      // A count of 0 means the full table: at 4 bits that is 16 entries, and a claimed 300 is cut
      // to 16 as well. Without the cap the loop would write past map.
      colours = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, static_cast<DWORD>(most))) : most;
    }
  } else {
    return false;
  }
  if (out.bpp != 1 && out.bpp != 4 && out.bpp != 8 && out.bpp != 24) return false;
  if (out.width > 16384 || out.height > 16384) return false;
  // Rows are padded to 32 bits: width 5 at 24 bits is 120 bits, so (120 + 31) / 32 = 4 words, or
  // 16 bytes.
  out.stride = ((out.width * out.bpp + 31) / 32) * 4;
  out.dc = &dc;
  // A pixel naming an entry past a short table then reads device value 0.
  std::memset(out.map, 0, sizeof out.map);
  bool core = h.biSize == sizeof(BITMAPCOREHEADER);
  for (int i = 0; i < colours; ++i) {
    if (usage == DIB_PAL_COLORS) {
      // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's logical palette, low byte
      // first, in place of colours. An index past the palette maps to 0.
      WORD idx = static_cast<WORD>(table[i * 2] | (table[i * 2 + 1] << 8));
      PaletteObj& p = *dc.palette;
      if (IsWide(dc)) {
        const PALETTEENTRY* e = idx < p.entries.size() ? &p.entries[idx] : nullptr;
        out.map[i] = e ? display::RgbTo565(Rgb{e->peRed, e->peGreen, e->peBlue}) : 0;
        continue;
      }
      const auto& x = Xlat(p);
      out.map[i] = idx < x.size() ? x[idx] : 0;
    } else {
      // Entries are stored blue, green, red, with a fourth unused byte in the later header's
      // table.
      const uint8_t* q = table + i * (core ? 3 : 4);
      out.map[i] = TableToDevice(dc, Rgb{q[2], q[1], q[0]});
    }
  }
  return true;
}

// Takes a row counted from the top of the image. In a bottom-up DIB of 10 rows, row 0 is the last
// one stored, number 9.
const uint8_t* DibRow(const Dib& d, int topRow) {
  int stored = d.bottomUp ? d.height - 1 - topRow : topRow;
  return d.bits + static_cast<ptrdiff_t>(stored) * d.stride;
}

// `all` is the value with every bit of a pixel set (0xFF or 0xFFFF).
uint32_t Rop(DWORD rop, uint32_t d, uint32_t s, uint32_t pat, uint32_t all) {
  // Values are combined bit by bit as device values, not as colours. The complements are masked
  // because the values sit in 32 bits while a pixel has 8 or 16. A code not listed copies the
  // source, and NeedsSource accordingly asks for one.
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case NOTSRCCOPY: return ~s & all;
    case DSTINVERT: return ~d & all;
    case PATCOPY: return pat;
    case PATINVERT: return d ^ pat;
    case BLACKNESS: return 0;
    case WHITENESS: return all;
    default: return s;
  }
}

uint32_t AllBits(const View& v) { return v.Wide() ? 0xFFFFu : 0xFFu; }

// A source DC's value as the destination draws it: the same at the same depth,
// otherwise through the colour it shows.
uint32_t Convert(DcObj& from, DcObj& to, uint32_t v) {
  // At equal depth the raw value is copied, so between 8-bit DCs the index survives even where
  // their palettes differ. The mask leaves a plain RGB colour, since DeviceIndex would read a set
  // high byte as a palette reference.
  if (IsWide(from) == IsWide(to)) return v;
  return DeviceIndex(to, ColourOfIndex(from, v) & 0x00FFFFFFu);
}

// The depth new bitmaps take beside a DC (the screen's when there is none).
int CompatibleDepth(HDC hdc) {
  auto dc = hdc ? Get<DcObj>(hdc) : nullptr;
  View v = dc ? ViewOf(*dc) : View{};
  if (v.px) return v.px->depth == 16 ? 16 : 8;
  return display::CurrentMode().bpp == 16 ? 16 : 8;
}

// Rounds rows up to 4 bytes at 16 bits and to 2 bytes at 8 bits: width 3 takes 8 bytes in the
// first case and 4 in the second.
int PitchOf(int w, int depth) { return depth == 16 ? (w * 2 + 3) & ~3 : (w + 1) & ~1; }

// Lists the codes whose result ignores the source. BitBlt then needs no source DC, and PatBlt
// accepts these codes unchanged.
bool NeedsSource(DWORD rop) {
  return rop != PATCOPY && rop != PATINVERT && rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT;
}

uint32_t BrushIndex(DcObj& dc) { return dc.brush ? DeviceIndex(dc, dc.brush->color) : 0; }

// Dest pixels (x..x+w, y..y+h) from a function of the source position, nearest
// neighbour; a negative size mirrors.
template <typename Fetch>
void StretchInto(DcObj& dst, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop, Fetch fetch) {
  View v = ViewOf(dst);
  if (!v.px || w == 0 || h == 0 || sw == 0 || sh == 0) return;
  // Only a difference in sign mirrors; with both sizes negative the two flips cancel out.
  bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
  // The sums are done in 64 bits, as positions plus sizes, and sizes times offsets, can exceed an
  // int.
  long long X = x, Y = y, W = w, H = h, SX = sx, SY = sy, SW = sw, SH = sh;
  // Moves the origin so the size becomes positive: x 10 with width -4 covers pixels 6 to 9, as X 6
  // and W 4.
  if (W < 0) { X += W; W = -W; }
  if (H < 0) { Y += H; H = -H; }
  if (SW < 0) { SX += SW; SW = -SW; }
  if (SH < 0) { SY += SH; SH = -SH; }
  uint32_t pat = BrushIndex(dst), all = AllBits(v);
  // Only the destination pixels inside the view are visited.
  long long j0 = std::max(0LL, -Y), j1 = std::min(H, v.height - Y);
  long long i0 = std::max(0LL, -X), i1 = std::min(W, v.width - X);
  for (long long j = j0; j < j1; ++j) {
    long long jj = mirrorY ? H - 1 - j : j;
    // Nearest neighbour by integer division: two source rows over four destination rows are read
    // as 0, 0, 1, 1.
    long long syy = SY + jj * SH / H;
    for (long long i = i0; i < i1; ++i) {
      long long ii = mirrorX ? W - 1 - i : i;
      long long sxx = SX + ii * SW / W;
      // fetch takes ints, so positions that would not survive the cast are skipped.
      if (sxx < INT32_MIN || sxx > INT32_MAX || syy < INT32_MIN || syy > INT32_MAX) continue;
      uint32_t s;
      // A false result means the position lies outside the source, and the destination pixel keeps
      // its value.
      if (!fetch(static_cast<int>(sxx), static_cast<int>(syy), s)) continue;
      int px = static_cast<int>(X + i), py = static_cast<int>(Y + j);
      v.Put(px, py, Rop(rop, v.Get(px, py), s, pat, all));
    }
  }
  Drawn(dst);
}

}  // namespace

// The shared pointer keeps the DC alive for the rest of the caller's work, even if its handle is
// removed meanwhile.
std::shared_ptr<DcObj> LookupDc(HDC dc) { return Get<DcObj>(dc); }

// Finds the pixels a DC draws on now. The result holds a plain pointer and is worked out afresh by
// each operation, since selecting another bitmap or moving the window changes it. A null px means
// there is nothing to draw on, and callers test for it.
View ViewOf(DcObj& dc) {
  View v;
  switch (dc.kind) {
    case DcObj::kSurface:
      v.px = dc.surface.get();
      break;
    case DcObj::kMemory:
      v.px = dc.bitmap ? dc.bitmap->pixels.get() : nullptr;
      break;
    case DcObj::kWindow: {
      display::Place p = display::PlaceOf(dc.window);
      PixelsPtr store = display::WindowStore(p.top);
      v.px = store.get();
      v.ox = p.x;
      v.oy = p.y;
      // A window draws in its top-level window's store at an offset, cut where that store ends: at
      // x 600 and 100 wide in a store of 640, the view is 40 wide.
      v.width = std::min(p.width, store->width - p.x);
      v.height = std::min(p.height, store->height - p.y);
      return v;
    }
  }
  if (v.px) {
    v.width = v.px->width;
    v.height = v.px->height;
  }
  return v;
}

// A DC without pixels counts as 8-bit.
bool IsWide(DcObj& dc) {
  View v = ViewOf(dc);
  return v.px && v.Wide();
}

// Only windows have a store to mark; drawing on memory and surface DCs needs no notice.
void Drawn(DcObj& dc) {
  if (dc.kind == DcObj::kWindow) display::MarkDrawn(display::PlaceOf(dc.window).top);
}

// Converts the COLORREF forms into a stored value. The high word 0x10FF gives a raw index in the
// low byte, a high byte of 1 an entry number in the logical palette, a high byte of 2 a colour to
// match within that palette, and anything else is a plain colour for RgbToDevice.
uint32_t DeviceIndex(DcObj& dc, COLORREF c) {
  PaletteObj& p = *dc.palette;
  if (IsWide(dc)) {
    // No palette device: indices stand for the colours they name.
    if ((c & 0xFFFF0000u) == 0x10FF0000u) c = ColourOfIndex(dc, c);
    else if ((c >> 24) == 1) {
      size_t i = c & 0xFFFF;
      if (p.entries.empty()) return 0;
      // A palette index past the end falls back to entry 0, on this path and on the 8-bit one
      // below.
      const PALETTEENTRY& e = p.entries[i < p.entries.size() ? i : 0];
      c = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return display::RgbTo565(display::RgbOf(c));
  }
  if ((c & 0xFFFF0000u) == 0x10FF0000u) return static_cast<uint8_t>(c & 0xFF);
  if ((c >> 24) == 1) {
    const auto& x = Xlat(p);
    size_t i = c & 0xFFFF;
    return i < x.size() ? x[i] : x.empty() ? 0 : x[0];
  }
  Rgb rgb = display::RgbOf(c);
  if ((c >> 24) == 2 && !p.entries.empty()) {
    int j = display::NearestIn(p.entries.data(), static_cast<int>(p.entries.size()), rgb);
    // The match is made among the logical entries and then translated, so the result is a slot
    // this palette maps to and not just any similar system colour.
    return Xlat(p)[static_cast<size_t>(j)];
  }
  return RgbToDevice(dc, rgb);
}

// The reverse of DeviceIndex, for reading pixels back. A value in the 0x10FF form is read as a
// palette index even on a 16-bit DC, which DeviceIndex relies on there.
COLORREF ColourOfIndex(DcObj& dc, uint32_t value) {
  if ((value & 0xFFFF0000u) == 0x10FF0000u) value &= 0xFF;
  else if (IsWide(dc)) {
    uint32_t c = display::Rgb565ToRgb(static_cast<uint16_t>(value));
    // The unpacked value has red in the high byte while a COLORREF has it in the low one, so the
    // parts are put together anew.
    return RGB(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
  }
  const PALETTEENTRY& e = PaletteInForce(dc)[value & 0xFF];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

// The caller may pass any rectangle: it is cut to the view here, and an empty or inverted one
// paints nothing. The value is a device value, already converted by DeviceIndex.
void FillView(const View& v, RECT r, uint32_t value) {
  if (!v.px) return;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, v.width);
  r.bottom = std::min<LONG>(r.bottom, v.height);
  if (r.right <= r.left) return;
  for (LONG y = r.top; y < r.bottom; ++y) {
    if (!v.Wide()) {
      // At 8 bits a pixel is one byte, so a row can be set in one go; 16-bit values need the loop
      // below.
      std::memset(v.At(r.left, y), static_cast<int>(value), static_cast<size_t>(r.right - r.left));
      continue;
    }
    for (LONG x = r.left; x < r.right; ++x) v.Put(x, y, value);
  }
}

}  // namespace host::gdi

namespace host::display {

// The DC shares ownership of the pixels. The palette function is kept and called at each colour
// match, so whatever it refers to has to outlive the DC. DeleteDC refuses this kind;
// DeleteSurfaceDc removes it.
HDC CreateSurfaceDc(PixelsPtr pixels, std::function<const PALETTEENTRY*()> palette) {
  auto dc = std::make_shared<gdi::DcObj>();
  dc->kind = gdi::DcObj::kSurface;
  dc->surface = std::move(pixels);
  dc->surfacePalette = std::move(palette);
  gdi::InitDc(*dc);
  return static_cast<HDC>(AddObject(dc));
}

void DeleteSurfaceDc(HDC dc) { RemoveObject(dc); }

// Only forgets the handles. The next request for a stock object or a window's own DC makes a new
// one.
void ResetGdi() {
  gdi::g_stock.clear();
  gdi::g_ownDcs.clear();
}

}  // namespace host::display

using namespace host::gdi;
using host::display::Pixels;
using host::display::PixelsPtr;
using host::display::Rgb;

// ---- device contexts

HDC GetDC(HWND window) {
  bool keep = KeepsItsDc(window);
  if (keep) {
    auto it = g_ownDcs.find(host::HandleId(window));
    // A kept DC comes back with the colours and objects last selected into it. If its handle no
    // longer resolves, a new one is made and recorded in its place.
    if (it != g_ownDcs.end() && LookupDc(it->second)) return it->second;
  }
  auto dc = std::make_shared<DcObj>();
  dc->kind = DcObj::kWindow;
  dc->window = window;
  InitDc(*dc);
  HDC h = static_cast<HDC>(host::AddObject(dc));
  if (keep) g_ownDcs[host::HandleId(window)] = h;
  return h;
}

int ReleaseDC(HWND, HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->kind != DcObj::kWindow) return 0;
  // Releasing is what puts the drawing on the screen, for kept DCs too. The window comes from the
  // DC, not from the caller's argument.
  host::display::Present(host::display::PlaceOf(dc->window).top);
  // A window's own DC stays, with what is selected into it.
  auto it = g_ownDcs.find(host::HandleId(dc->window));
  if (it == g_ownDcs.end() || it->second != hdc) host::RemoveObject(hdc);
  return 1;
}

HDC CreateCompatibleDC(HDC other) {
  // Without a usable DC the screen's depth is taken.
  int depth = CompatibleDepth(other);
  auto dc = std::make_shared<DcObj>();
  dc->kind = DcObj::kMemory;
  InitDc(*dc);
  // A new memory DC holds a 1x1 bitmap until the program selects its own.
  auto bm = std::make_shared<BitmapObj>();
  // The placeholder carries the other DC's depth, so CreateCompatibleBitmap on this new DC gives
  // the same depth before any bitmap is selected. bitmapHandle is not set here, which is how
  // SelectObject recognises the first selection.
  bm->pixels = std::make_shared<Pixels>(1, 1, PitchOf(1, depth), false, depth);
  bm->stock = true;
  dc->bitmap = bm;
  return static_cast<HDC>(host::AddObject(dc));
}

BOOL DeleteDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->kind == DcObj::kSurface) return FALSE;
  host::RemoveObject(hdc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  host::display::Mode m = host::display::CurrentMode();
  // The depth comes from the DC's own pixels where it has some, so a memory DC can answer
  // differently from the screen. Questions not answered here, such as HORZRES, go on to the common
  // list.
  if (CompatibleDepth(hdc) == 16) {
    // A 16-bit device has no palette.
    switch (index) {
      case BITSPIXEL: return 16;
      case NUMCOLORS: return -1;
      case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
      case SIZEPALETTE:
      case NUMRESERVED: return 0;
      case COLORRES: return 16;
      default: break;
    }
  }
  switch (index) {
    case HORZRES: return m.width;
    case VERTRES: return m.height;
    case BITSPIXEL: return 8;
    case PLANES: return 1;
    case NUMCOLORS: return host::display::StaticsInUse() ? 20 : 2;
    case RASTERCAPS: return RC_BITBLT | RC_PALETTE | RC_DI_BITMAP | RC_STRETCHBLT;
    case SIZEPALETTE: return 256;
    case NUMRESERVED: return host::display::StaticsInUse() ? 20 : 2;
    case COLORRES: return 18;
    default: return 0;
  }
}

// ---- palettes

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  // The count is checked before the entries are copied, since the copy trusts it.
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  auto p = std::make_shared<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(host::AddObject(p));
}

// Only swaps the palette in the DC. The screen's colours stay as they are until RealizePalette;
// until then Xlat maps the entries to the nearest existing system colours.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  auto dc = LookupDc(hdc);
  auto p = Get<PaletteObj>(palette);
  if (!dc || !p) return nullptr;
  HPALETTE old = dc->paletteHandle;
  dc->palette = p;
  dc->paletteHandle = palette;
  return old;
}

// Foreground realisation: entries that are neither reserved nor uncollapsible
// take an exact match among the static colours and the entries placed so far;
// the rest take the free system entries in order, then the nearest colour.
UINT RealizePalette(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return static_cast<UINT>(GDI_ERROR);
  PaletteObj& p = *dc->palette;
  // The stock palette's colours are already the static ones, so nothing has to change.
  if (p.stock) return 0;
  using namespace host::display;
  PALETTEENTRY sys[256];
  // The work is done on a copy, so the live palette stays available for counting changes at the
  // end.
  std::memcpy(sys, SystemPalette(), sizeof sys);
  std::vector<int> placed;  // system indices holding this palette's colours
  if (StaticsInUse()) {
    for (int i = 0; i < 20; ++i) placed.push_back(StaticIndex(i));
  } else {
    // Without the statics only the first and last system entries are fixed.
    placed.push_back(0);
    placed.push_back(255);
  }
  std::vector<uint8_t> xlat(p.entries.size());
  int next = FirstFree();
  for (size_t j = 0; j < p.entries.size(); ++j) {
    const PALETTEENTRY& e = p.entries[j];
    if (e.peFlags & PC_EXPLICIT) {
      // With PC_EXPLICIT the entry is no colour: its low byte, held in peRed, is the system index
      // itself. It takes no slot.
      xlat[j] = e.peRed;
      continue;
    }
    bool found = false;
    if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
      for (int s : placed) {
        if (sys[s].peRed == e.peRed && sys[s].peGreen == e.peGreen && sys[s].peBlue == e.peBlue &&
            !(sys[s].peFlags & PC_RESERVED)) {
          xlat[j] = static_cast<uint8_t>(s);
          found = true;
          break;
        }
      }
    }
    if (found) continue;
    if (next <= LastFree()) {
      sys[next] = e;
      // Only the reserved flag is carried over, for the test above when later entries look for a
      // match.
      sys[next].peFlags = e.peFlags & PC_RESERVED;
      placed.push_back(next);
      xlat[j] = static_cast<uint8_t>(next++);
    } else {
      // With no free slot left, the entry takes the placed colour at the least squared distance:
      // (10,0,0) against (13,4,0) is 9 + 16 = 25. The list is never empty, since the fixed entries
      // were put in first.
      int best = placed.front();
      long bestD = -1;
      for (int s : placed) {
        long dr = long(sys[s].peRed) - e.peRed, dg = long(sys[s].peGreen) - e.peGreen,
             db = long(sys[s].peBlue) - e.peBlue;
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
          bestD = d;
          best = s;
        }
      }
      xlat[j] = static_cast<uint8_t>(best);
    }
  }
  p.xlat = xlat;
  // From here Xlat returns this map unchanged, and AnimatePalette may write to the slots it names.
  p.realized = true;
  const PALETTEENTRY* old = SystemPalette();
  UINT changed = 0;
  for (int i = 0; i < 256; ++i)
    if (old[i].peRed != sys[i].peRed || old[i].peGreen != sys[i].peGreen || old[i].peBlue != sys[i].peBlue)
      ++changed;
  if (changed) {
    SetSystemEntries(0, 256, sys);
    // Every top-level window hears that the screen's colours changed, and who changed them.
    if (dc->kind == DcObj::kWindow && host::FindWindowObject(dc->window)) {
      HWND from = dc->window;
      // SendMessageA runs each window's procedure before this function returns, so the new system
      // colours are installed before the first message goes out.
      for (HWND top : host::TopLevelWindows()) SendMessageA(top, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(from), 0);
    }
  }
  return changed;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto p = Get<PaletteObj>(palette);
  if (!p || !entries) return FALSE;
  bool any = false;
  PALETTEENTRY sys[256];
  std::memcpy(sys, host::display::SystemPalette(), sizeof sys);
  for (UINT i = 0; i < count && start + i < p->entries.size(); ++i) {
    PALETTEENTRY& e = p->entries[start + i];
    // Only entries created with PC_RESERVED may be animated; the others are passed over without an
    // error, and the call still returns TRUE.
    if (!(e.peFlags & PC_RESERVED)) continue;
    e.peRed = entries[i].peRed;
    e.peGreen = entries[i].peGreen;
    e.peBlue = entries[i].peBlue;
    if (p->realized && start + i < p->xlat.size()) {
      // The logical entry leads to its slot through the realised map. If the palette was never
      // realised only the logical colours change, and the screen is left alone.
      PALETTEENTRY& s = sys[p->xlat[start + i]];
      s.peRed = e.peRed;
      s.peGreen = e.peGreen;
      s.peBlue = e.peBlue;
      any = true;
    }
  }
  // The screen shows the new colours at once; nothing is redrawn.
  if (any) host::display::SetSystemEntries(0, 256, sys);
  return TRUE;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto p = Get<PaletteObj>(palette);
  if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
  // start is already known to be below the size, so the subtraction cannot wrap, and the count is
  // cut to what remains.
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
  std::copy(entries, entries + n, p->entries.begin() + start);
  // An unrealised map was matched to the old colours and must be rebuilt. A realised one stays in
  // force until the program realises again.
  if (!p->realized) p->xlat.clear();
  return n;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto p = Get<PaletteObj>(palette);
  if (!p) return 0;
  // A null buffer asks for the number of entries.
  if (!entries) return static_cast<UINT>(p->entries.size());
  if (start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
  std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  auto p = Get<PaletteObj>(palette);
  if (!p || p->entries.empty()) return CLR_INVALID;
  // The answer is an index into the logical palette, not a system index; Xlat would be needed to
  // get from one to the other.
  return static_cast<UINT>(
      host::display::NearestIn(p->entries.data(), static_cast<int>(p->entries.size()), host::display::RgbOf(color)));
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  // Going to the device value and back shows the colour that drawing would really give.
  return ColourOfIndex(*dc, DeviceIndex(*dc, color));
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (!entries) return 256;
  if (start >= 256) return 0;
  UINT n = std::min<UINT>(count, 256 - start);
  const PALETTEENTRY* sys = host::display::SystemPalette();
  for (UINT i = 0; i < n; ++i) {
    entries[i] = sys[start + i];
    entries[i].peFlags = 0;
  }
  return n;
}

UINT GetSystemPaletteUse(HDC) { return host::display::StaticsInUse() ? SYSPAL_STATIC : SYSPAL_NOSTATIC; }

UINT SetSystemPaletteUse(HDC, UINT use) {
  // The old setting is read before the change, as it is the return value. An unknown value returns
  // SYSPAL_ERROR and changes nothing.
  UINT old = GetSystemPaletteUse(nullptr);
  if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC) return SYSPAL_ERROR;
  host::display::SetStaticsInUse(use == SYSPAL_STATIC);
  return old;
}

BOOL UnrealizeObject(HGDIOBJ object) {
  auto p = Get<PaletteObj>(object);
  if (p) {
    // Clearing the flag lets Xlat match the entries afresh, and the next RealizePalette assigns
    // slots again.
    p->realized = false;
    p->xlat.clear();
    return TRUE;
  }
  return host::LookupObject(object) ? TRUE : FALSE;
}

// ---- bitmaps

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (width < 0 || height < 0 || width > 16384 || height > 16384) return nullptr;
  int depth = CompatibleDepth(hdc);
  auto bm = std::make_shared<BitmapObj>();
  // A zero size still gives a bitmap, one pixel wide or high.
  int w = std::max(width, 1), h = std::max(height, 1);
  bm->pixels = std::make_shared<Pixels>(w, h, PitchOf(w, depth), false, depth);
  return static_cast<HBITMAP>(host::AddObject(bm));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  int w, h;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    w = core->bcWidth;
    h = core->bcHeight;
  } else {
    // The height is negated just below, which INT32_MIN does not allow.
    if (header->biHeight == INT32_MIN) return nullptr;
    w = header->biWidth;
    h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  }
  HBITMAP hb = CreateCompatibleBitmap(hdc, w, h);
  // Without CBM_INIT the bitmap is returned as created, and bits and info are not looked at.
  if (!hb || !(init & CBM_INIT)) return hb;
  auto dc = LookupDc(hdc);
  std::shared_ptr<DcObj> temp;
  if (!dc) {
    // Without a DC, colours are matched as the new bitmap holds them.
    temp = std::make_shared<DcObj>();
    InitDc(*temp);
    temp->bitmap = Get<BitmapObj>(hb);
    dc = temp;
  }
  Dib d;
  // The widths must agree, as the copy below runs over the bitmap's width and reads as many pixels
  // from each DIB row. The new bitmap is deleted on failure so that its handle does not leak.
  if (!bits || !ReadDib(*dc, info, usage, d) || d.width != w) {
    DeleteObject(hb);
    return nullptr;
  }
  d.bits = static_cast<const uint8_t*>(bits);
  auto bm = Get<BitmapObj>(hb);
  View v;
  v.px = bm->pixels.get();
  // The two headers may give different heights; only the rows both have are copied, from the top.
  int rows = std::min(h, d.height);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = DibRow(d, y);
    for (int x = 0; x < w; ++x) v.Put(x, y, d.Index(x, src));
  }
  return hb;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  // Cleared first, so a failed call leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Only the display's own formats: system indices, or 5:6:5 words named by their masks.
  bool wide = h.biBitCount == 16 && h.biCompression == BI_BITFIELDS;
  if (wide) {
    // The three masks follow the header, four bytes each with the lowest first, and are put
    // together bytewise so that alignment does not matter.
    const auto* masks = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    auto mask = [&](int i) {
      const uint8_t* m = masks + i * 4;
      return uint32_t(m[0] | m[1] << 8 | m[2] << 16 | uint32_t(m[3]) << 24);
    };
    if (mask(0) != 0xF800 || mask(1) != 0x07E0 || mask(2) != 0x001F) return nullptr;
  } else if (h.biBitCount != 8 || h.biCompression != BI_RGB) {
    return nullptr;
  }
  if (h.biWidth <= 0 || h.biWidth > 16384 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (height > 16384) return nullptr;
  int depth = wide ? 16 : 8;
  auto bm = std::make_shared<BitmapObj>();
  // Section rows are padded to 4 bytes as in a DIB, unlike PitchOf's 2 at 8 bits, because the
  // program writes them itself. Width 5 takes 8 bytes at 8 bits and 12 at 16.
  bm->pixels = std::make_shared<Pixels>(h.biWidth, height, ((h.biWidth * depth / 8) + 3) & ~3, h.biHeight > 0,
                                        depth);
  bm->section = true;
  // The program draws straight into the bitmap's own storage, so the pointer is good only while
  // the bitmap object lives.
  if (bits) *bits = bm->pixels->bytes.data();
  return static_cast<HBITMAP>(host::AddObject(bm));
}

// ---- objects

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = LookupDc(hdc);
  // The object's own type picks the branch, so one call serves bitmaps, brushes, pens and fonts.
  // Palettes end in the default branch and go through SelectPalette instead.
  auto obj = Get<GdiObject>(object);
  if (!dc || !obj) return nullptr;
  switch (obj->Type()) {
    case OBJ_BITMAP: {
      // Windows and surfaces have pixels of their own, so only a memory DC takes a bitmap.
      if (dc->kind != DcObj::kMemory) return nullptr;
      HGDIOBJ old = dc->bitmapHandle;
      dc->bitmap = std::static_pointer_cast<BitmapObj>(obj);
      dc->bitmapHandle = static_cast<HBITMAP>(object);
      if (!old) {
        // The DC's first bitmap: hand back a handle standing for the 1x1 one.
        static HGDIOBJ oneByOne = nullptr;
        // One placeholder serves all memory DCs and is made again if its handle stops resolving.
        // It is marked stock, so a program that deletes it does no harm to the others.
        if (!host::LookupObject(oneByOne)) {
          auto bm = std::make_shared<BitmapObj>();
          bm->pixels = std::make_shared<Pixels>(1, 1);
          bm->stock = true;
          oneByOne = host::AddObject(bm);
        }
        old = oneByOne;
      }
      return old;
    }
    case OBJ_BRUSH: {
      HGDIOBJ old = dc->brushHandle;
      dc->brush = std::static_pointer_cast<BrushObj>(obj);
      dc->brushHandle = static_cast<HBRUSH>(object);
      return old;
    }
    case OBJ_PEN: {
      HGDIOBJ old = dc->penHandle;
      dc->pen = std::static_pointer_cast<PenObj>(obj);
      dc->penHandle = static_cast<HPEN>(object);
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = dc->fontHandle;
      dc->font = std::static_pointer_cast<FontObj>(obj);
      dc->fontHandle = static_cast<HFONT>(object);
      return old;
    }
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto obj = Get<GdiObject>(object);
  // DCs are refused here because they have their own call, DeleteDC.
  if (!obj || Get<DcObj>(object)) return FALSE;
  // Reports success without removing anything, so programs may delete what they got from
  // GetStockObject.
  if (obj->stock) return TRUE;
  // A DC that still holds the object keeps it alive until it lets go.
  host::RemoveObject(object);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  auto obj = Get<GdiObject>(object);
  if (!obj) return 0;
  switch (obj->Type()) {
    case OBJ_BITMAP: {
      auto bm = std::static_pointer_cast<BitmapObj>(obj);
      // For the kinds handled here, a null buffer asks for the size needed.
      if (!out) return sizeof(BITMAP);
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP b{};
      b.bmType = 0;
      b.bmWidth = bm->pixels->width;
      b.bmHeight = bm->pixels->height;
      b.bmWidthBytes = bm->pixels->pitch;
      b.bmPlanes = 1;
      b.bmBitsPixel = static_cast<WORD>(bm->pixels->depth);
      // Only a section exposes its pixels; for other bitmaps the pointer is null.
      b.bmBits = bm->section ? bm->pixels->bytes.data() : nullptr;
      std::memcpy(out, &b, sizeof b);
      return sizeof b;
    }
    case OBJ_PAL: {
      auto p = std::static_pointer_cast<PaletteObj>(obj);
      if (!out) return sizeof(WORD);
      if (size < static_cast<int>(sizeof(WORD))) return 0;
      WORD n = static_cast<WORD>(p->entries.size());
      std::memcpy(out, &n, sizeof n);
      return sizeof n;
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<FontObj>(obj);
      if (!out) return sizeof(LOGFONTA);
      // A font may be read in part: a smaller buffer gets the first bytes, whereas bitmaps and
      // palettes fail if the buffer is too small.
      int n = std::min<int>(size, sizeof(LOGFONTA));
      if (n <= 0) return 0;
      std::memcpy(out, &f->lf, static_cast<size_t>(n));
      return n;
    }
    default:
      return 0;
  }
}

HGDIOBJ GetStockObject(int index) { return Stock(index); }

DWORD GetObjectType(HGDIOBJ object) {
  auto obj = Get<GdiObject>(object);
  return obj ? obj->Type() : 0;
}

// ---- blits

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  auto d = LookupDc(dest);
  if (!d) return FALSE;
  View dv = ViewOf(*d);
  if (!dv.px) return FALSE;
  uint32_t pat = BrushIndex(*d), all = AllBits(dv);
  // These codes use only the destination and the brush, so src may be null. Negative sizes are
  // turned round and the loops are bounded by the view.
  if (!NeedsSource(rop)) {
    long long X = x, Y = y, W = width, H = height;
    if (W < 0) { X += W; W = -W; }
    if (H < 0) { Y += H; H = -H; }
    for (long long j = std::max(Y, 0LL); j < std::min<long long>(Y + H, dv.height); ++j)
      for (long long i = std::max(X, 0LL); i < std::min<long long>(X + W, dv.width); ++i) {
        int px = static_cast<int>(i), py = static_cast<int>(j);
        dv.Put(px, py, Rop(rop, dv.Get(px, py), 0, pat, all));
      }
    Drawn(*d);
    return TRUE;
  }
  auto s = LookupDc(src);
  if (!s) return FALSE;
  View sv = ViewOf(*s);
  if (!sv.px) return FALSE;
  if (!host::display::ClipCopy(x, y, width, height, srcX, srcY, dv.width, dv.height, sv.width, sv.height))
    return TRUE;
  // Through a copy when source and destination share pixels.
  Pixels temp;
  View from = sv;
  // Two DCs can share pixels, as two child windows in one top-level store do. Reading from a copy
  // keeps pixels already written from being read again as source.
  if (sv.px == dv.px) {
    temp = *sv.px;
    from.px = &temp;
  }
  bool same = sv.Wide() == dv.Wide();
  for (int j = 0; j < height; ++j) {
    if (rop == SRCCOPY && same) {
      // At equal depth a plain copy moves whole rows of raw values, two bytes a pixel at 16 bits,
      // without going through Rop.
      std::memcpy(dv.At(x, y + j), from.At(srcX, srcY + j), static_cast<size_t>(width) * (dv.Wide() ? 2 : 1));
      continue;
    }
    for (int i = 0; i < width; ++i) {
      uint32_t sp = Convert(*s, *d, from.Get(srcX + i, srcY + j));
      dv.Put(x + i, y + j, Rop(rop, dv.Get(x + i, y + j), sp, pat, all));
    }
  }
  Drawn(*d);
  return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  // With equal positive sizes there is nothing to scale or mirror, so the row copy in BitBlt can
  // be used.
  if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
    return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
  auto d = LookupDc(dest);
  auto s = LookupDc(src);
  if (!d || !s) return FALSE;
  View sv = ViewOf(*s);
  if (!sv.px) return FALSE;
  Pixels temp = *sv.px;  // the source as it was before the blit
  View from = sv;
  from.px = &temp;
  StretchInto(*d, x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop, [&](int sx, int sy, uint32_t& out) {
    // Positions outside the source leave the destination as it is.
    if (!from.Contains(sx, sy)) return false;
    out = Convert(*s, *d, from.Get(sx, sy));
    return true;
  });
  return TRUE;
}

int StretchDIBits(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto d = LookupDc(dest);
  Dib dib;
  if (!d || !bits || !ReadDib(*d, info, usage, dib)) return 0;
  dib.bits = static_cast<const uint8_t*>(bits);
  // The source rectangle's origin is its lower-left corner in a bottom-up DIB.
  long long top = dib.bottomUp ? (long long)dib.height - ((long long)srcY + srcHeight) : srcY;
  // In a bottom-up DIB of 100 rows, srcY 10 with srcHeight 20 gives 100 - 30 = 70, so rows 70 to
  // 89 from the top are read. A value beyond an int cannot be passed on.
  if (top < INT32_MIN || top > INT32_MAX) return 0;
  StretchInto(*d, x, y, width, height, srcX, static_cast<int>(top), srcWidth, srcHeight, rop, [&](int sx, int sy, uint32_t& out) {
    if (sx < 0 || sy < 0 || sx >= dib.width || sy >= dib.height) return false;
    out = dib.Index(sx, DibRow(dib, sy));
    return true;
  });
  // INT32_MIN has no absolute value in an int, so the largest int stands in for it.
  return srcHeight == INT32_MIN ? INT32_MAX : std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dest, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto d = LookupDc(dest);
  Dib dib;
  if (!d || !bits || !ReadDib(*d, info, usage, dib)) return 0;
  View v = ViewOf(*d);
  if (!v.px) return 0;
  const uint8_t* base = static_cast<const uint8_t*>(bits);
  // `bits` holds scan lines startScan .. startScan+scanLines-1, counted from the
  // bottom of a bottom-up DIB and from the top of a top-down one.
  long long w = std::min<DWORD>(width, 16384), h = std::min<DWORD>(height, 16384);
  for (long long j = 0; j < h; ++j) {
    long long dy = y + j;
    if (dy < 0 || dy >= v.height) continue;
    // Destination rows run downwards while bottom-up scans count upwards: with srcY 0 and h 10,
    // the first row shows scan 9 and the last scan 0.
    long long scan = dib.bottomUp ? srcY + (h - 1 - j) : srcY + j;
    // A program may send an image in bands with the same rectangle each time. With startScan 4 and
    // scanLines 4 only scans 4 to 7 are drawn, and the other rows keep what earlier calls put
    // there.
    if (scan < startScan || scan >= (long long)startScan + scanLines || scan >= dib.height) continue;
    // The buffer begins at startScan, so the row is counted from there and not from the image's
    // first scan.
    const uint8_t* row = base + static_cast<ptrdiff_t>(scan - startScan) * dib.stride;
    for (long long i = 0; i < w; ++i) {
      long long dx = x + i, sx = srcX + i;
      if (dx < 0 || dx >= v.width || sx < 0 || sx >= dib.width) continue;
      v.Put(static_cast<int>(dx), static_cast<int>(dy), dib.Index(static_cast<int>(sx), row));
    }
  }
  Drawn(*d);
  // The count is the number of scan lines given, even when clipping left some undrawn.
  return static_cast<int>(scanLines);
}

// ---- fills and pixels

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  // The COLORREF is kept as given and only becomes a device value when something is painted, so a
  // palette reference follows the DC it is used on.
  b->color = color;
  return static_cast<HBRUSH>(host::AddObject(b));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return 0;
  COLORREF colour;
  // Small values are not handles: brush 6 is colour number 5, which is white in the table. Numbers
  // past the table's end give light grey.
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= 31) {
    // A system colour number plus one, as window classes give them.
    static const COLORREF sys[] = {RGB(192, 192, 192), RGB(0, 128, 128), RGB(0, 0, 128),  RGB(128, 128, 128),
                                   RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),    RGB(0, 0, 0),
                                   RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
                                   RGB(128, 128, 128), RGB(0, 0, 128),  RGB(255, 255, 255), RGB(192, 192, 192),
                                   RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),  RGB(192, 192, 192),
                                   RGB(255, 255, 255)};
    size_t i = value - 1;
    colour = i < sizeof sys / sizeof sys[0] ? sys[i] : RGB(192, 192, 192);
  } else {
    auto b = Get<BrushObj>(brush);
    if (!b) return 0;
    // Filling with a hollow brush succeeds and paints nothing.
    if (b->hollow) return 1;
    colour = b->color;
  }
  FillView(ViewOf(*dc), *rect, DeviceIndex(*dc, colour));
  Drawn(*dc);
  return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // There is no source DC here, so a code that would need one is replaced by a plain brush fill.
  return BitBlt(hdc, x, y, width, height, nullptr, 0, 0, NeedsSource(rop) ? PATCOPY : rop);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  View v = ViewOf(*dc);
  if (!v.px || !v.Contains(x, y)) return CLR_INVALID;
  uint32_t i = DeviceIndex(*dc, color);
  v.Put(x, y, i);
  Drawn(*dc);
  // Returns the colour actually stored, which may be only the nearest to the one asked for.
  return ColourOfIndex(*dc, i);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  View v = ViewOf(*dc);
  if (!v.px || !v.Contains(x, y)) return CLR_INVALID;
  return ColourOfIndex(*dc, v.Get(x, y));
}

// ---- text state

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->textColor;
  // Kept unconverted; DrawRun translates it for each run, so a palette selected in between affects
  // the result.
  dc->textColor = color;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  // An unknown mode returns 0 and leaves the old one in force.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  auto dc = LookupDc(hdc);
  if (!dc) return static_cast<UINT>(GDI_ERROR);
  UINT old = dc->align;
  // The bits are stored unchecked; CellOf and TextOutImpl interpret them when text is drawn.
  dc->align = align;
  return old;
}
