// The display model: the system palette, the windows' pictures, presentation and
// screen capture.
#include "kernel/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "host/handles.h"
#include "host/host.h"
#include "host/screen.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Screen.h"
#include "kernel/Window.h"

namespace host {
void StartScreenshots();
}

namespace host::display {
namespace {

// The 20 static colours of an 8-bit display, entries 0-9 and 246-255.
const PALETTEENTRY kStatics[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

struct Snapshot {
  int width = 0, height = 0, depth = 8;
  std::vector<uint8_t> pixels;
  uint32_t palette[256] = {};
  uint64_t serial = 0;
  // The pixels' version and their last change (see ScreenFrame).
  uint64_t version = 0, since = 0;
  int changedFrom = 0, changedTo = 0;
  std::weak_ptr<Pixels> source;  // what was copied last, in whole or in part
  uint64_t paletteVersion = 0;  // the system palette's version the colours are of
  // A part of `source` presented but not yet copied: it is copied when the picture is
  // read or before anything else changes what the window shows, so a program that
  // presents a part many times between reads pays for one copy. `held` keeps the
  // memory while the part waits.
  RECT pending{0, 0, 0, 0};
  PixelsPtr held;
};

struct WindowPicture {
  PixelsPtr store;
  PixelsPtr shown;  // null: the store
};

std::recursive_mutex g_lock;
PALETTEENTRY g_system[256];
bool g_statics = true;
uint64_t g_systemVersion = 1;
Mode g_mode;
std::map<uint32_t, WindowPicture> g_windows;
std::map<uint32_t, Snapshot> g_snapshots;
std::set<uint32_t> g_drawn;
std::map<uint32_t, uint64_t> g_presentedAt;  // clock of each window's last presentation, µs
std::map<uint32_t, uint64_t> g_presentOrder;  // when each window last showed new drawing
uint64_t g_serial = 0;
uint64_t g_presents = 0;
uint32_t g_lastPresented = 0;
bool g_haveLast = false;
bool g_initialised = false;
HWND g_holder = nullptr;  // the window whose program holds the screen

void InitSystemPalette() {
  ++g_systemVersion;
  std::memset(g_system, 0, sizeof g_system);
  for (int i = 0; i < 20; ++i) g_system[StaticIndex(i)] = kStatics[i];
}

void EnsureInit() {
  if (g_initialised) return;
  g_initialised = true;
  InitSystemPalette();
  g_mode = DesktopMode();
  StartScreenshots();
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Inside(const RECT& a, const RECT& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

uint64_t g_pixelsVersion = 0;

// The snapshot's rows [from, to) were changed.
void Changed(Snapshot& s, int from, int to) {
  if (to <= from) return;
  s.since = s.version;
  s.version = ++g_pixelsVersion;
  s.changedFrom = from;
  s.changedTo = to;
}

// Copies rectangle `r` (already inside the picture) of `src` into the snapshot.
void CopyPart(Snapshot& s, const Pixels& src, const RECT& r) {
  Changed(s, r.top, r.bottom);
  const int bytes = s.depth / 8;
  const size_t row = static_cast<size_t>(s.width) * bytes;
  if (r.left == 0 && r.right == s.width && src.step == static_cast<ptrdiff_t>(row)) {
    // Whole rows one after another in both: one block.
    std::memcpy(&s.pixels[r.top * row], src.Row(r.top), static_cast<size_t>(r.bottom - r.top) * row);
    return;
  }
  for (LONG y = r.top; y < r.bottom; ++y)
    std::memcpy(&s.pixels[y * row + r.left * bytes], src.Row(y) + r.left * bytes,
                static_cast<size_t>(r.right - r.left) * bytes);
}

// The part still waiting is copied now.
void Settle(Snapshot& s) {
  if (s.held && !Empty(s.pending)) CopyPart(s, *s.held, s.pending);
  s.pending = RECT{0, 0, 0, 0};
  s.held.reset();
}

void SettleWindow(uint32_t id) {
  auto it = g_snapshots.find(id);
  if (it != g_snapshots.end()) Settle(it->second);
}

// `fresh`: the window shows new drawing, so it becomes the last presented; a
// re-presentation for a palette change is not.
// `changed`: only those pixels of `of` differ from the snapshot's source as last copied.
void TakeSnapshot(uint32_t id, bool fresh = true, const Pixels* of = nullptr, const RECT* changed = nullptr) {
  auto it = g_windows.find(id);
  if (it == g_windows.end()) return;
  const PixelsPtr& src = it->second.shown ? it->second.shown : it->second.store;
  Snapshot& s = g_snapshots[id];
  const bool same = changed && src && src.get() == of && !g_drawn.count(id) && s.source.lock() == src && s.width == src->width &&
                    s.height == src->height && s.depth == src->depth;
  if (same) {
    const RECT part{std::max<LONG>(changed->left, 0), std::max<LONG>(changed->top, 0),
                    std::min<LONG>(changed->right, s.width), std::min<LONG>(changed->bottom, s.height)};
    // The part waits with what waits already; two parts neither of which holds the
    // other are not joined, as the pixels between them were not presented.
    if (!Empty(part) && !(s.held == src && Inside(part, s.pending))) {
      if (s.held == src && Inside(s.pending, part)) {
        s.pending = part;
      } else {
        Settle(s);
        s.pending = part;
        s.held = src;
      }
    }
  } else {
    s.pending = RECT{0, 0, 0, 0};
    s.held.reset();
    const int width = src ? src->width : 0, height = src ? src->height : 0, depth = src ? src->depth : 8;
    // Rows as they were are kept, so that a picture presented again unchanged is no change.
    const bool kept = width == s.width && height == s.height && depth == s.depth && s.version != 0;
    s.width = width;
    s.height = height;
    s.depth = depth;
    s.source = src;
    size_t row = static_cast<size_t>(s.width) * (s.depth / 8);
    s.pixels.resize(row * s.height);
    int first = s.height, last = -1;
    for (int y = 0; y < s.height; ++y) {
      if (kept && std::memcmp(&s.pixels[y * row], src->Row(y), row) == 0) continue;
      std::memcpy(&s.pixels[y * row], src->Row(y), row);
      first = std::min(first, y);
      last = y;
    }
    if (!kept) {
      first = 0;
      last = s.height - 1;
      s.version = 0;
    }
    Changed(s, first, last + 1);
  }
  if (s.paletteVersion != g_systemVersion) {
    for (int i = 0; i < 256; ++i)
      s.palette[i] = (uint32_t(g_system[i].peRed) << 16) | (uint32_t(g_system[i].peGreen) << 8) | g_system[i].peBlue;
    s.paletteVersion = g_systemVersion;
  }
  s.serial = ++g_serial;
  g_drawn.erase(id);
  g_presentedAt[id] = TheBackend().Now();
  if (id && fresh) {
    g_presentOrder[id] = ++g_presents;
    g_lastPresented = id;
    g_haveLast = true;
  }
}

}  // namespace

Pixels::Pixels(int w, int h, int rowPitch, bool bottomUp, int bits) : width(w), height(h), depth(bits) {
  pitch = std::max(rowPitch, (w * bits + 7) / 8);
  bytes.assign(static_cast<size_t>(pitch) * std::max(h, 0), 0);
  step = bottomUp ? -pitch : pitch;
  first = bottomUp ? static_cast<ptrdiff_t>(pitch) * (h - 1) : 0;
}

int Nearest(const Rgb* table, int count, Rgb c) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < count; ++i) {
    long dr = long(table[i].r) - c.r, dg = long(table[i].g) - c.g, db = long(table[i].b) - c.b;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

int NearestIn(const PALETTEENTRY* table, int count, Rgb c) {
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < count; ++i) {
    long dr = long(table[i].peRed) - c.r, dg = long(table[i].peGreen) - c.g, db = long(table[i].peBlue) - c.b;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

const PALETTEENTRY* SystemPalette() {
  EnsureInit();
  return g_system;
}

void SetSystemEntries(int start, int count, const PALETTEENTRY* entries) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    EnsureInit();
    for (int i = 0; i < count && start + i < 256; ++i) {
      if (start + i < 0) continue;
      g_system[start + i] = entries[i];
      g_system[start + i].peFlags = 0;
    }
    ++g_systemVersion;
  }
  PresentAll();
}

uint64_t SystemVersion() { return g_systemVersion; }
bool StaticsInUse() { return g_statics; }
void SetStaticsInUse(bool on) {
  EnsureInit();
  ++g_systemVersion;
  g_statics = on;
  if (on) {
    for (int i = 0; i < 20; ++i) g_system[StaticIndex(i)] = kStatics[i];
  } else {
    g_system[0] = kStatics[0];
    g_system[255] = kStatics[19];
  }
}
const PALETTEENTRY* StaticColours() { return kStatics; }
int StaticIndex(int i) { return i < 10 ? i : 236 + i; }
int FirstFree() { return g_statics ? 10 : 1; }
int LastFree() { return g_statics ? 245 : 254; }

Mode CurrentMode() {
  EnsureInit();
  return g_mode;
}
void SetMode(const Mode& m) {
  EnsureInit();
  g_mode = m;
  SetDesktopSize(m.width, m.height);
}
void SetScreenHolder(HWND top) {
  HWND old = g_holder;
  if (old == top) return;
  g_holder = top;
  if (top) {
    auto w = FindWindowObject(top);
    Log("screen held by \"%s\"", w ? w->text.c_str() : "");
  } else {
    Log("screen given back");
  }
  for (HWND h : {old, top})
    if (h && FindWindowObject(h)) TheBackend().WindowChanged(h);
}

Mode DesktopMode() {
  // HOST_DESKTOP=<w>x<h>, as the window system reads it.
  Mode m;
  int w = 0, h = 0;
  std::string d = Setting("DESKTOP");
  if (std::sscanf(d.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
    m.width = w;
    m.height = h;
  }
  m.bpp = 8;
  return m;
}

Place PlaceOf(HWND window) {
  Place p;
  auto w = window ? FindWindowObject(window) : nullptr;
  if (!w) {
    // The screen (no window), or a handle that names no window: the whole display.
    Mode m = CurrentMode();
    p.top = window;
    p.width = m.width;
    p.height = m.height;
    return p;
  }
  HWND top = RootWindowOf(window);
  auto t = FindWindowObject(top);
  RECT c = ClientScreenRect(*w);
  RECT tc = t ? ClientScreenRect(*t) : c;
  p.top = top;
  p.x = c.left - tc.left;
  p.y = c.top - tc.top;
  p.width = std::max<LONG>(0, c.right - c.left);
  p.height = std::max<LONG>(0, c.bottom - c.top);
  p.screenX = c.left;
  p.screenY = c.top;
  return p;
}

PixelsPtr WindowStore(HWND top) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  EnsureInit();
  uint32_t id = HandleId(top);
  WindowPicture& w = g_windows[id];
  Place p = PlaceOf(top);
  // A minimised window (an empty client area) keeps its picture.
  bool sized = p.width > 0 && p.height > 0;
  // The picture takes the display's depth; a change of depth starts it afresh.
  int depth = CurrentMode().bpp == 16 ? 16 : 8;
  bool redepth = w.store && !w.shown && w.store->depth != depth;
  if (!w.store || redepth ||
      (!w.shown && sized && (w.store->width != p.width || w.store->height != p.height))) {
    SettleWindow(id);
    auto fresh = std::make_shared<Pixels>(p.width, p.height, 0, false, depth);
    if (w.store && !redepth) {
      int cw = std::min(p.width, w.store->width), ch = std::min(p.height, w.store->height);
      for (int y = 0; y < ch; ++y) std::memcpy(fresh->Row(y), w.store->Row(y), size_t(cw) * (depth / 8));
    }
    w.store = fresh;
  }
  return w.store;
}

void SetShown(HWND top, PixelsPtr shown) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    WindowStore(top);
    SettleWindow(HandleId(top));
    g_windows[HandleId(top)].shown = std::move(shown);
  }
}

void SetStore(HWND top, PixelsPtr pixels) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  SettleWindow(HandleId(top));
  WindowPicture& w = g_windows[HandleId(top)];
  w.store = std::move(pixels);
  if (!w.store) WindowStore(top);
}

void MarkDrawn(HWND top) {
  // Drawing that is never released (a class DC kept for good) still reaches the
  // window, at most once a frame; the clock is read without moving it.
  bool due;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    uint32_t id = HandleId(top);
    g_drawn.insert(id);
    auto it = g_presentedAt.find(id);
    due = it == g_presentedAt.end() || TheBackend().Now() - it->second >= 16000;
  }
  if (due && top) Present(top);
}

void Present(HWND top) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    EnsureInit();
    WindowStore(top);
    TakeSnapshot(HandleId(top));
  }
  CountPresent(top);
  if (top) NotifyPresented(top);
}

void PresentChanged(HWND top, const Pixels* pixels, const RECT& changed) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    EnsureInit();
    WindowStore(top);
    TakeSnapshot(HandleId(top), true, pixels, &changed);
  }
  CountPresent(top);
  if (top) NotifyPresented(top);
}

void SettlePresented() {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  for (auto& [id, snap] : g_snapshots) Settle(snap);
}

void PresentAll() {
  std::vector<uint32_t> ids;
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    for (auto& [id, snap] : g_snapshots) ids.push_back(id);
    for (uint32_t id : ids) TakeSnapshot(id, false);
  }
  for (uint32_t id : ids)
    if (id) NotifyPresented(MakeHandle<HWND>(id), false);
}

void ForgetWindow(HWND top) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  uint32_t id = HandleId(top);
  SettleWindow(id);
  g_windows.erase(id);
  g_drawn.erase(id);
  g_presentedAt.erase(id);
  if (g_haveLast && g_lastPresented == id) {
    // The last window still shown that showed new drawing takes its place; with none,
    // the screen keeps showing what this one showed last.
    uint32_t next = 0;
    uint64_t latest = 0;
    for (auto& [other, order] : g_presentOrder)
      if (other != id && order > latest && IsWindowVisible(MakeHandle<HWND>(other))) {
        latest = order;
        next = other;
      }
    if (!next) return;
    g_lastPresented = next;
  }
  g_snapshots.erase(id);
  g_presentOrder.erase(id);
}

bool ClipCopy(int& dx, int& dy, int& w, int& h, int& sx, int& sy, int tw, int th, int sw, int sh) {
  // In 64 bits: programs may pass any 32-bit values.
  long long x = dx, y = dy, ww = w, hh = h, ax = sx, ay = sy;
  if (ax < 0) { x -= ax; ww += ax; ax = 0; }
  if (ay < 0) { y -= ay; hh += ay; ay = 0; }
  if (x < 0) { ax -= x; ww += x; x = 0; }
  if (y < 0) { ay -= y; hh += y; y = 0; }
  ww = std::min({ww, tw - x, sw - ax});
  hh = std::min({hh, th - y, sh - ay});
  if (ww <= 0 || hh <= 0) return false;
  dx = static_cast<int>(x);
  dy = static_cast<int>(y);
  w = static_cast<int>(ww);
  h = static_cast<int>(hh);
  sx = static_cast<int>(ax);
  sy = static_cast<int>(ay);
  return true;
}

void Reset() {
  ResetDirectDraw();
  ResetGdi();
  ResetFonts();
  ResetRefresh();
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  g_initialised = false;
  g_statics = true;
  g_windows.clear();
  g_snapshots.clear();
  g_drawn.clear();
  g_presentedAt.clear();
  g_presentOrder.clear();
  g_haveLast = false;
  g_lastPresented = 0;
  g_holder = nullptr;
  EnsureInit();
}

// ---- screen capture

namespace {
void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

}  // namespace host::display

namespace host {

bool HoldsScreen(HWND top) {
  auto w = top ? FindWindowObject(top) : nullptr;
  return w && top == display::g_holder;
}

bool GetPresentedFrame(HWND top, ScreenFrame& out) {
  using namespace display;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  uint32_t id = HandleId(top);
  if (g_drawn.count(id)) TakeSnapshot(id);
  auto it = g_snapshots.find(id);
  if (it == g_snapshots.end()) return false;
  Settle(it->second);
  if (it->second.width <= 0) return false;
  out.width = it->second.width;
  out.height = it->second.height;
  out.depth = it->second.depth;
  out.pitch = it->second.width * (it->second.depth / 8);
  out.pixels = it->second.pixels.data();
  out.palette = it->second.palette;
  out.serial = it->second.serial;
  out.version = it->second.version;
  out.since = it->second.since;
  out.changedFrom = it->second.changedFrom;
  out.changedTo = it->second.changedTo;
  return true;
}

namespace {
// A bottom-up BMP's file and info headers for rows of `rowBytes`, with `colours`
// palette entries to follow them; the string is sized for the whole file.
std::string BmpHeaders(const ScreenFrame& f, int rowBytes, uint16_t bits, uint32_t colours) {
  uint32_t imageSize = static_cast<uint32_t>(rowBytes) * f.height;
  uint32_t offBits = 14 + 40 + colours * 4;
  std::string s;
  s.reserve(offBits + imageSize);
  display::Put16(s, 0x4D42);
  display::Put32(s, offBits + imageSize);
  display::Put32(s, 0);
  display::Put32(s, offBits);
  display::Put32(s, 40);
  display::Put32(s, static_cast<uint32_t>(f.width));
  display::Put32(s, static_cast<uint32_t>(f.height));
  display::Put16(s, 1);
  display::Put16(s, bits);
  display::Put32(s, 0);  // BI_RGB
  display::Put32(s, imageSize);
  display::Put32(s, 2835);
  display::Put32(s, 2835);
  display::Put32(s, colours);
  display::Put32(s, 0);
  return s;
}

// A 16-bit frame as a 24-bit BMP: each 5:6:5 word widened to bytes.
std::string ScreenshotBytes24(const ScreenFrame& f) {
  int rowBytes = (f.width * 3 + 3) & ~3;
  std::string s = BmpHeaders(f, rowBytes, 24, 0);
  for (int y = f.height - 1; y >= 0; --y) {
    const uint8_t* row = f.pixels + static_cast<ptrdiff_t>(y) * f.pitch;
    for (int x = 0; x < f.width; ++x) {
      uint32_t c = display::Rgb565ToRgb(uint16_t(row[2 * x] | (row[2 * x + 1] << 8)));
      s += char(c & 0xFF);
      s += char((c >> 8) & 0xFF);
      s += char((c >> 16) & 0xFF);
    }
    s.append(static_cast<size_t>(rowBytes - f.width * 3), '\0');
  }
  return s;
}
}  // namespace

std::string ScreenshotBytes(const ScreenFrame& f) {
  if (f.depth == 16) return ScreenshotBytes24(f);
  int rowBytes = (f.width + 3) & ~3;
  std::string s = BmpHeaders(f, rowBytes, 8, 256);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = f.palette ? f.palette[i] : 0;
    s += char(c & 0xFF);
    s += char((c >> 8) & 0xFF);
    s += char((c >> 16) & 0xFF);
    s += char(0);
  }
  for (int y = f.height - 1; y >= 0; --y) {
    const uint8_t* row = f.pixels + static_cast<ptrdiff_t>(y) * f.pitch;
    s.append(reinterpret_cast<const char*>(row), f.width);
    s.append(static_cast<size_t>(rowBytes - f.width), '\0');
  }
  return s;
}

HWND LastPresentedWindow() {
  std::lock_guard<std::recursive_mutex> lock(display::g_lock);
  return display::g_haveLast ? MakeHandle<HWND>(display::g_lastPresented) : nullptr;
}

bool SaveScreenshot(const std::string& path, HWND top) {
  if (!top) top = LastPresentedWindow();
  std::lock_guard<std::recursive_mutex> lock(display::g_lock);
  ScreenFrame f;
  if (!GetPresentedFrame(top, f)) {
    Log("screenshot %s: nothing presented", path.c_str());
    return false;
  }
  bool ok = display::WriteFile(path, ScreenshotBytes(f));
  Log("screenshot %s %s", path.c_str(), ok ? "written" : "failed");
  return ok;
}

bool SaveWindowPicture(const std::string& path, HWND top) {
  if (!top) top = LastPresentedWindow();
  return top && TheBackend().SaveWindowPicture(top, path);
}

namespace {
// "screenshot <file>" in a script writes the picture when the clock passes the time.
struct ScreenshotKind {
  ScreenshotKind() {
    RegisterScriptKind("screenshot", [](const std::vector<std::string>& args) {
      if (!args.empty()) SaveScreenshot(args[0], nullptr);
    });
  }
} g_screenshotKind;
}  // namespace

void StartScreenshots() {
  // HOST_SCREENSHOT=<file>[,<ms>...]: with times, <file> gets "-<ms>" before its
  // extension for each time; without, the picture is written when the program ends.
  static std::once_flag once;
  std::call_once(once, [] {
    std::string value = Setting("SCREENSHOT");
    if (value.empty()) return;
    std::vector<std::string> parts;
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ',')) parts.push_back(item);
    if (parts.empty() || parts[0].empty()) return;
    std::string file = parts[0];
    if (parts.size() == 1) {
      AddExitHook([file] { SaveScreenshot(file, nullptr); });
      return;
    }
    size_t dot = file.rfind('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string(".bmp") : file.substr(dot);
    std::string script;
    for (size_t i = 1; i < parts.size(); ++i) {
      char* end = nullptr;
      unsigned long long ms = std::strtoull(parts[i].c_str(), &end, 10);
      if (parts[i].empty() || !end || *end) {
        std::fprintf(stderr, "host: HOST_SCREENSHOT: '%s' is not a time in ms\n", parts[i].c_str());
        continue;
      }
      script += std::to_string(ms) + " screenshot \"" + base + "-" + std::to_string(ms) + ext + "\"\n";
    }
    LoadScriptText(script, "HOST_SCREENSHOT");
  });
}

}  // namespace host

namespace host::test {
void ResetDisplay() { display::Reset(); }
}  // namespace host::test

// ---- the display mode through GDI

LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
  using namespace host::display;
  if (!mode) {
    if (!(flags & CDS_TEST)) SetMode(DesktopMode());
    return DISP_CHANGE_SUCCESSFUL;
  }
  Mode m = CurrentMode();
  if (mode->dmFields & DM_PELSWIDTH) m.width = static_cast<int>(mode->dmPelsWidth);
  if (mode->dmFields & DM_PELSHEIGHT) m.height = static_cast<int>(mode->dmPelsHeight);
  if (mode->dmFields & DM_BITSPERPEL) m.bpp = static_cast<int>(mode->dmBitsPerPel);
  if (m.width < 1 || m.width > 4096 || m.height < 1 || m.height > 4096 ||
      (m.bpp != 8 && m.bpp != 16 && m.bpp != 24 && m.bpp != 32))
    return DISP_CHANGE_BADMODE;
  if (!(flags & CDS_TEST)) {
    SetMode(m);
    host::Log("display settings %dx%dx%d", m.width, m.height, m.bpp);
  }
  return DISP_CHANGE_SUCCESSFUL;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNumber, LPDEVMODEA mode) {
  using namespace host::display;
  if (!mode) return FALSE;
  Mode m;
  if (modeNumber == ENUM_CURRENT_SETTINGS) m = CurrentMode();
  else if (modeNumber == 0) m = DesktopMode();
  else return FALSE;
  WORD size = mode->dmSize;
  std::memset(mode, 0, sizeof *mode);
  mode->dmSize = size ? size : static_cast<WORD>(sizeof *mode);
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode->dmBitsPerPel = static_cast<DWORD>(m.bpp);
  mode->dmPelsWidth = static_cast<DWORD>(m.width);
  mode->dmPelsHeight = static_cast<DWORD>(m.height);
  return TRUE;
}
