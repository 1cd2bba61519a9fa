// The sdl backend's windows: one SDL window per shown top-level window (a dialog is
// drawn over the window it belongs to), at a whole scale of the program's pixels or,
// while its program holds the screen, filling the display; showing the presented
// picture; and what a person does there, as Windows input.
#include "sdl/SdlWindows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Screen.h"
#include "kernel/Window.h"
#include "sdl/SdlUi.h"

namespace host::sdl {
namespace {

struct View {
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  // The window's picture in program pixels, menu bar and dialogs drawn in, before it is
  // scaled into the window.
  SDL_Texture* canvas = nullptr;
  int canvasW = 0, canvasH = 0;
  // The two textures' pixel format: the window's own where SDL draws on the processor,
  // so that copying and scaling them into it needs no conversion per pixel.
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  bool software = false;  // SDL's own renderer, drawing into the window's image
  int wholeW = 0, wholeH = 0;  // the window's size when it was last drawn whole
  int picW = 0, picH = 0;     // picture size in program pixels
  bool screenFrame = false;   // the picture is the whole screen, not the client area
  int strip = 0;              // menu bar height above the picture
  bool minimized = false;
  bool full = false;          // the window fills the display: its program holds the screen
  SDL_Rect shown{0, 0, 0, 0};  // where the menu bar and picture show in the window, window pixels
  // Where the window stood on the desktop before it filled the display.
  int windowX = SDL_WINDOWPOS_CENTERED, windowY = SDL_WINDOWPOS_CENTERED;
  unsigned long native = 0;   // the window system's id of the window, for the log
  std::string logged;         // the layout the log last gave
  // The picture the texture holds: its rows as presented (8- or 16-bit) and its palette,
  // to tell which rows a present changed; and those rows converted.
  struct {
    int width = 0, height = 0, depth = 0;
    uint64_t version = 0;  // the frame's version the rows are of
    std::vector<uint8_t> rows;
    std::vector<uint32_t> palette;
  } uploaded;
  bool textureBehind = false;  // `texture` lags the rows kept: they went into the window alone
  // For an 8-bit picture with nothing over it, scaled by the host into the window: the
  // picture's column (row) that each window column (row) shows, for a picture of
  // `scaledFrom` size shown at `scaled` size.
  int scaledW = 0, scaledH = 0, scaledFromW = 0, scaledFromH = 0;
  std::vector<int> columns, rowsShown;
};

std::map<HWND, View> g_views;
test::ShownPictures g_counts;
bool g_focusLost = false;
bool g_waitSawNothing = false;  // the last wait for input ended at its time, nothing come
Uint32 g_wakeEvent = 0;

View* ViewOf(HWND top) {
  auto it = g_views.find(top);
  return it == g_views.end() ? nullptr : &it->second;
}

View* ViewOfSdl(Uint32 windowId) {
  SDL_Window* win = SDL_GetWindowFromID(windowId);
  for (auto& [h, v] : g_views)
    if (v.window == win) return &v;
  return nullptr;
}

// Picture size: the presented frame's, else the client area's.
void Measure(View& v) {
  auto w = FindWindowObject(v.hwnd);
  if (!w) return;
  RECT c;
  GetClientRect(v.hwnd, &c);
  ScreenFrame f;
  if (GetPresentedFrame(v.hwnd, f) && f.width > 0 && f.height > 0) {
    v.picW = f.width;
    v.picH = f.height;
    v.screenFrame = !(f.width == c.right && f.height == c.bottom);
  } else {
    v.picW = std::max<LONG>(1, c.right);
    v.picH = std::max<LONG>(1, c.bottom);
    v.screenFrame = false;
  }
  v.strip = MenuBarHeight(v.hwnd);
}

int CanvasWidth(const View& v) { return v.picW; }
int CanvasHeight(const View& v) { return v.picH + v.strip; }

// A program that holds the screen fills the display unless HOST_FULLSCREEN=0 keeps it
// in a window.
bool FillsDisplay(const View& v) { return SettingInt("FULLSCREEN", 1) != 0 && HoldsScreen(v.hwnd); }

int DisplayOf(const View& v) {
  int d = v.window ? SDL_GetWindowDisplayIndex(v.window) : 0;
  return d < 0 ? 0 : d;
}

// The largest whole scale that keeps a w x h window, frame included, within 90% of the
// display's usable area; at least 1.
int ScaleWithin(int w, int h, const SDL_Rect& usable, int frameW, int frameH) {
  int s = 1;
  while (s < 8 && (static_cast<long>(w) * (s + 1) + frameW) * 10 <= static_cast<long>(usable.w) * 9 &&
         (static_cast<long>(h) * (s + 1) + frameH) * 10 <= static_cast<long>(usable.h) * 9)
    ++s;
  return s;
}

// A window's whole scale: HOST_SCALE when set, else the largest that keeps the window
// within 90% of its display, and no more than a window of the desktop's size gets
// (so a small box is not blown up past the program's own window).
int WindowScale(const View& v) {
  long set = SettingInt("SCALE", 0);
  if (set > 0) return static_cast<int>(std::min(set, 8L));
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(DisplayOf(v), &usable) != 0) return 1;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (v.window && SDL_GetWindowBordersSize(v.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  SIZE desktop = DesktopSize();
  return std::min(ScaleWithin(CanvasWidth(v), CanvasHeight(v), usable, left + right, top + bottom),
                  ScaleWithin(desktop.cx, desktop.cy, usable, left + right, top + bottom));
}

// The picture fitted into an area of w x h with its shape kept and centred: by the
// largest whole multiple of two or more that fits, else stretched to the area's width
// or height (the nearest filter samples it).
SDL_Rect FitInto(int cw, int ch, int w, int h) {
  if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) return SDL_Rect{0, 0, std::max(w, 0), std::max(h, 0)};
  int k = std::min(w / cw, h / ch);
  int sw, sh;
  if (k >= 2) {
    sw = cw * k;
    sh = ch * k;
  } else if (static_cast<long>(w) * ch <= static_cast<long>(h) * cw) {
    sw = w;
    sh = static_cast<int>((static_cast<long>(ch) * w + cw / 2) / cw);
  } else {
    sh = h;
    sw = static_cast<int>((static_cast<long>(cw) * h + ch / 2) / ch);
  }
  return SDL_Rect{(w - sw) / 2, (h - sh) / 2, sw, sh};
}

// The log says where a window's picture shows whenever that changes, so that a test
// can aim at it.
void LogLayout(View& v) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(v.window, &ww, &wh);
  char line[200];
  std::snprintf(line, sizeof line, "view %lu %s: %dx%d at %d,%d as %dx%d in %dx%d", v.native,
                v.full ? "full screen" : "window", CanvasWidth(v), CanvasHeight(v), v.shown.x, v.shown.y, v.shown.w,
                v.shown.h, ww, wh);
  if (v.logged == line) return;
  v.logged = line;
  Log("%s", line);
}

// The window's place: the whole display while its program holds the screen (SDL's
// full-screen desktop, no change of the display's mode), else a window at its scale.
void Place(View& v) {
  bool full = FillsDisplay(v);
  if (full) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(DisplayOf(v), &bounds) != 0) bounds = SDL_Rect{0, 0, v.shown.w, v.shown.h};
    if (!v.full) {
      if (SDL_GetWindowFlags(v.window) & SDL_WINDOW_SHOWN) SDL_GetWindowPosition(v.window, &v.windowX, &v.windowY);
      // Placed over the display first: without a window manager no one answers the
      // full-screen request.
      SDL_SetWindowPosition(v.window, bounds.x, bounds.y);
      SDL_SetWindowSize(v.window, bounds.w, bounds.h);
      SDL_SetWindowFullscreen(v.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
      v.full = true;
    }
    int ow = bounds.w, oh = bounds.h;
    if (v.renderer) SDL_GetRendererOutputSize(v.renderer, &ow, &oh);
    v.shown = FitInto(CanvasWidth(v), CanvasHeight(v), ow, oh);
    SDL_SetWindowMouseRect(v.window, &v.shown);
  } else {
    int s = WindowScale(v);
    v.shown = SDL_Rect{0, 0, CanvasWidth(v) * s, CanvasHeight(v) * s};
    if (v.full) {
      SDL_SetWindowFullscreen(v.window, 0);
      SDL_SetWindowMouseRect(v.window, nullptr);
      SDL_SetWindowSize(v.window, v.shown.w, v.shown.h);
      SDL_SetWindowPosition(v.window, v.windowX, v.windowY);
      v.full = false;
    } else {
      int cw = 0, ch = 0;
      SDL_GetWindowSize(v.window, &cw, &ch);
      if (cw != v.shown.w || ch != v.shown.h) SDL_SetWindowSize(v.window, v.shown.w, v.shown.h);
    }
  }
  LogLayout(v);
}

POINT PictureOrigin(const View& v) {
  POINT o{0, 0};
  if (!v.screenFrame) ClientToScreen(v.hwnd, &o);
  return o;
}

// Takes the presented frame into the rows kept of it: only rows that differ from them
// count, none when the frame and its palette are as kept. True when it changed; rows
// [first, last] then changed (all of them for new colours or a new size).
bool TakeRows(View& v, const ScreenFrame& f, int& first, int& last) {
  auto& s = v.uploaded;
  const size_t row = static_cast<size_t>(f.width) * (f.depth / 8);
  const bool samePalette = f.depth != 8 || (s.palette.size() == 256 && f.palette &&
                                            std::memcmp(s.palette.data(), f.palette, 1024) == 0);
  const bool all = s.width != f.width || s.height != f.height || s.depth != f.depth || !samePalette;
  // New colours for the rows as they are (a fade step): every row is converted again,
  // none compared or kept anew.
  const bool coloursOnly = !samePalette && s.width == f.width && s.height == f.height && s.depth == f.depth &&
                           f.version != 0 && f.version == s.version;
  if (all) {
    s.width = f.width;
    s.height = f.height;
    s.depth = f.depth;
    s.rows.resize(row * f.height);
    if (f.depth == 8 && f.palette)
      s.palette.assign(f.palette, f.palette + 256);
    else
      s.palette.clear();
  }
  // The frame says which rows changed since the version shown, when it knows.
  if (!all && f.version != 0 && f.version == s.version) return false;
  const bool known = !all && f.version != 0 && f.since == s.version;
  const int from = known ? std::max(0, f.changedFrom) : 0, to = known ? std::min(f.height, f.changedTo) : f.height;
  s.version = f.version;
  first = coloursOnly ? 0 : f.height;
  last = coloursOnly ? f.height - 1 : -1;
  for (int y = from; y < to && !coloursOnly; ++y) {
    const uint8_t* src = f.pixels + static_cast<ptrdiff_t>(y) * f.pitch;
    uint8_t* kept = &s.rows[y * row];
    if (!all && std::memcmp(kept, src, row) == 0) continue;
    std::memcpy(kept, src, row);
    first = std::min(first, y);
    last = y;
  }
  return last >= first;
}

// Brings the texture up to the presented frame: only the rows that changed are
// converted and uploaded. True when it changed; `rows` then gets the first changed row
// and the row after the last.
bool UpdateTexture(View& v, const ScreenFrame& f, std::pair<int, int>* rows = nullptr) {
  auto& s = v.uploaded;
  if (!v.texture || v.texW != f.width || v.texH != f.height) {
    if (v.texture) SDL_DestroyTexture(v.texture);
    v.texture = SDL_CreateTexture(v.renderer, v.format, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
    if (v.texture) SDL_SetTextureBlendMode(v.texture, SDL_BLENDMODE_NONE);
    v.texW = f.width;
    v.texH = f.height;
    s.width = 0;
  }
  if (!v.texture) return false;
  // Rows that went into the window alone: all of them are brought up.
  if (v.textureBehind) s.width = 0;
  v.textureBehind = false;
  int first = 0, last = -1;
  if (!TakeRows(v, f, first, last)) return false;
  if (rows) *rows = {first, last + 1};
  ScreenFrame part = f;
  part.pixels = f.pixels + static_cast<ptrdiff_t>(first) * f.pitch;
  part.height = last - first + 1;
  // Converted straight into the texture's own memory: no copy of the rows to upload.
  SDL_Rect band{0, first, f.width, part.height};
  void* out = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(v.texture, &band, &out, &pitch) != 0) {
    s.width = 0;  // the texture holds what it held: all of it is brought up next time
    return false;
  }
  ConvertFrame(part, static_cast<uint32_t*>(out), pitch / 4);
  SDL_UnlockTexture(v.texture);
  ++g_counts.uploads;
  g_counts.rows += static_cast<uint64_t>(part.height);
  return true;
}

// The index SDL's nearest scaling of `src` pixels into `dst` takes for each: it steps
// through the source in 16.16 fixed point from half a step in.
void NearestIndices(int src, int dst, std::vector<int>& out) {
  out.resize(static_cast<size_t>(std::max(dst, 0)));
  if (dst <= 0) return;
  const uint32_t step = (static_cast<uint32_t>(src) << 16) / static_cast<uint32_t>(dst);
  uint32_t at = step / 2;
  for (int i = 0; i < dst; ++i, at += step) out[i] = static_cast<int>(at >> 16);
}

bool PresentedFrame(const View& v, ScreenFrame& f) {
  return GetPresentedFrame(v.hwnd, f) && f.width > 0 && f.height > 0 && f.pixels;
}

// `update`: the texture is to be brought up to the frame first (else it is already).
void Render(View& v, bool present = true, bool update = true) {
  if (!v.renderer || v.minimized) return;
  const int cw = CanvasWidth(v), ch = CanvasHeight(v);
  if (!v.canvas || v.canvasW != cw || v.canvasH != ch) {
    if (v.canvas) SDL_DestroyTexture(v.canvas);
    v.canvas = SDL_CreateTexture(v.renderer, v.format, SDL_TEXTUREACCESS_TARGET, cw, ch);
    v.canvasW = cw;
    v.canvasH = ch;
    if (!v.canvas) {
      std::fprintf(stderr, "host: SDL_CreateTexture failed: %s\n", SDL_GetError());
      return;
    }
    SDL_SetTextureBlendMode(v.canvas, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(v.canvas, SDL_ScaleModeNearest);
  }
  // The menu bar, picture and dialogs in program pixels, then scaled into the window.
  SDL_SetRenderTarget(v.renderer, v.canvas);
  ScreenFrame f;
  const bool picture = PresentedFrame(v, f);
  if (picture && update) UpdateTexture(v, f);
  // Black where the picture does not cover the canvas.
  if (!picture || !v.texture || v.strip > 0) {
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
  }
  if (picture) {
    if (v.texture) {
      SDL_Rect to{0, v.strip, v.picW, v.picH};
      SDL_RenderCopy(v.renderer, v.texture, nullptr, &to);
    }
  }
  DrawUi(v.hwnd, v.renderer, v.strip, PictureOrigin(v));
  SDL_SetRenderTarget(v.renderer, nullptr);
  ++g_counts.composed;
  // Black bars only where the scaled canvas leaves the window uncovered.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(v.renderer, &outW, &outH);
  if (v.shown.x > 0 || v.shown.y > 0 || v.shown.w < outW || v.shown.h < outH) {
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
  }
  SDL_RenderCopy(v.renderer, v.canvas, nullptr, &v.shown);
  if (present) {
    v.wholeW = outW;
    v.wholeH = outH;
    SDL_RenderPresent(v.renderer);
    ++g_counts.presents;
  }
}

// Where the scaled canvas's rows [from, to) show in the window: window rows [top, top + h)
// that a copy of the rows alone fills exactly as the copy of the whole canvas does;
// false when none such are known. Nearest sampling steps through the source in 16.16
// fixed point; a band that begins on a whole step of the scale (p window rows for
// each q canvas rows) and whose step is exact samples the same rows as the whole.
bool ScaledBand(const View& v, int from, int to, int& top, int& h, int& srcTop, int& srcH) {
  const int ch = CanvasHeight(v), sh = v.shown.h;
  if (ch <= 0 || sh <= 0) return false;
  int a = ch, b = sh;
  while (b) {
    int t = a % b;
    a = b;
    b = t;
  }
  const long q = ch / a, p = sh / a;  // p window rows show q canvas rows
  if ((q << 16) % p != 0) return false;
  srcTop = static_cast<int>(from / q * q);
  const int srcEnd = static_cast<int>(std::min<long>((to + q - 1) / q * q, ch));
  srcH = srcEnd - srcTop;
  top = static_cast<int>(srcTop / q * p);
  h = static_cast<int>((srcEnd + q - 1) / q * p) - top;
  h = std::min(h, sh - top);
  return srcH > 0 && h > 0;
}

// The software renderer brings only the changed rows [from, to) of the picture into the
// window: into the canvas with the dialogs over them, scaled into the window image, and
// that band alone sent to the display. With nothing drawn over the picture the canvas
// would only repeat it: the picture is scaled into the window straight (the canvas's
// rows it leaves behind are drawn anew by the next band or whole drawing that uses
// them). False when it cannot (the whole is drawn then).
bool RenderRows(View& v, int from, int to) {
  if (!v.software || !v.renderer || v.minimized || !v.canvas || !v.texture) return false;
  if (v.canvasW != CanvasWidth(v) || v.canvasH != CanvasHeight(v)) return false;
  // A window given a new size has a new image, which holds nothing yet.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(v.renderer, &outW, &outH);
  if (outW != v.wholeW || outH != v.wholeH) return false;
  int top, h, srcTop, srcH;
  if (!ScaledBand(v, from + v.strip, to + v.strip, top, h, srcTop, srcH)) return false;
  const bool alone = v.texW == v.canvasW && v.texH == v.canvasH && !DrawsUi(v.hwnd, v.strip);
  if (!alone) {
    SDL_SetRenderTarget(v.renderer, v.canvas);
    SDL_Rect band{0, srcTop, v.canvasW, srcH};
    SDL_RenderSetClipRect(v.renderer, &band);
    SDL_Rect picture{0, v.strip, v.picW, v.picH};
    SDL_RenderCopy(v.renderer, v.texture, nullptr, &picture);
    DrawUi(v.hwnd, v.renderer, v.strip, PictureOrigin(v));
    SDL_RenderSetClipRect(v.renderer, nullptr);
    SDL_SetRenderTarget(v.renderer, nullptr);
    ++g_counts.composed;
  }
  SDL_Rect shownBand{v.shown.x, v.shown.y + top, v.shown.w, h};
  SDL_RenderSetClipRect(v.renderer, &shownBand);
  SDL_RenderCopy(v.renderer, alone ? v.texture : v.canvas, nullptr, &v.shown);
  SDL_RenderSetClipRect(v.renderer, nullptr);
  SDL_RenderFlush(v.renderer);
  SDL_UpdateWindowSurfaceRects(v.window, &shownBand, 1);
  ++g_counts.presents;
  return true;
}

// Whether a change to the picture `f` can go straight into the window: SDL's own
// renderer, the window's image as last drawn, the picture alone the canvas with
// nothing drawn over it.
bool DrawsAlone(const View& v, const ScreenFrame& f) {
  if (!v.software || !v.renderer || v.minimized || !v.canvas || !v.texture) return false;
  if (v.canvasW != CanvasWidth(v) || v.canvasH != CanvasHeight(v)) return false;
  if (f.width != v.canvasW || f.height != v.canvasH || v.texW != f.width || v.texH != f.height) return false;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(v.renderer, &outW, &outH);
  if (outW != v.wholeW || outH != v.wholeH) return false;
  if (v.shown.x < 0 || v.shown.y < 0 || v.shown.w <= 0 || v.shown.h <= 0 || v.shown.x + v.shown.w > outW ||
      v.shown.y + v.shown.h > outH)
    return false;
  return !DrawsUi(v.hwnd, v.strip);
}

// A change to an 8-bit picture with nothing over it (a fade's step): the changed rows
// are looked up and scaled in one pass straight into the window's image (which SDL's
// renderer draws into), each window pixel from the picture's pixel SDL's scaling of the
// whole would take, and that band sent to the display. False when it cannot (the
// change is then the texture's, as it is elsewhere).
bool ShowScaled(View& v, const ScreenFrame& f) {
  const SDL_Rect& shown = v.shown;
  SDL_RenderFlush(v.renderer);  // what SDL has still to draw into the image goes first
  SDL_Surface* image = SDL_GetWindowSurface(v.window);
  if (!image || !image->format || image->format->format != v.format || image->format->BytesPerPixel != 4 ||
      SDL_MUSTLOCK(image) || shown.x + shown.w > image->w || shown.y + shown.h > image->h)
    return false;
  if (v.scaledFromW != f.width || v.scaledFromH != f.height || v.scaledW != shown.w || v.scaledH != shown.h) {
    NearestIndices(f.width, shown.w, v.columns);
    NearestIndices(f.height, shown.h, v.rowsShown);
    v.scaledFromW = f.width;
    v.scaledFromH = f.height;
    v.scaledW = shown.w;
    v.scaledH = shown.h;
  }
  int first = 0, last = -1;
  if (!TakeRows(v, f, first, last)) return true;  // the window shows it already
  v.textureBehind = true;
  // The window rows that show the changed rows.
  const auto& rows = v.rowsShown;
  const int top = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), first) - rows.begin());
  const int end = static_cast<int>(std::upper_bound(rows.begin(), rows.end(), last) - rows.begin());
  if (end > top) {
    const int pitch = image->pitch / 4;
    uint32_t* out = static_cast<uint32_t*>(image->pixels) + static_cast<ptrdiff_t>(shown.y + top) * pitch + shown.x;
    ConvertFrameScaled(f, v.columns.data(), shown.w, rows.data() + top, end - top, out, pitch);
    SDL_Rect band{shown.x, shown.y + top, shown.w, end - top};
    SDL_UpdateWindowSurfaceRects(v.window, &band, 1);
    ++g_counts.presents;
  }
  ++g_counts.uploads;
  ++g_counts.scaled;
  g_counts.rows += static_cast<uint64_t>(last - first + 1);
  return true;
}

// An OpenGL renderer whose GL is a software rasteriser.
bool DrawsOnTheProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (std::strstr(name, soft)) return true;
  return false;
}

View* Create(HWND top) {
  auto w = FindWindowObject(top);
  if (!w) return nullptr;
  View v;
  v.hwnd = top;
  Measure(v);
  int s = WindowScale(v);
  v.window = SDL_CreateWindow(w->text.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CanvasWidth(v) * s,
                              CanvasHeight(v) * s, SDL_WINDOW_HIDDEN);
  if (!v.window) {
    std::fprintf(stderr, "host: SDL_CreateWindow failed: %s\n", SDL_GetError());
    return nullptr;
  }
  v.shown = SDL_Rect{0, 0, CanvasWidth(v) * s, CanvasHeight(v) * s};
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (v.renderer && DrawsOnTheProcessor(v.renderer)) {
    // OpenGL drawn by the processor (a virtual display's) works a whole 3D pipeline
    // and its threads for each picture; SDL's own renderer into the window's shared
    // memory image costs a fraction of that.
    SDL_DestroyRenderer(v.renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    v.renderer = nullptr;
  }
  if (!v.renderer) {
    v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    // The frame's pixels (0xFFRRGGBB) read the same as the window's 0x00RRGGBB.
    if (SDL_GetWindowPixelFormat(v.window) == SDL_PIXELFORMAT_RGB888) v.format = SDL_PIXELFORMAT_RGB888;
    v.software = v.renderer != nullptr;
  }
  if (!v.renderer) std::fprintf(stderr, "host: SDL_CreateRenderer failed: %s\n", SDL_GetError());
  // After the renderer: an OpenGL one may have made the window anew.
  v.native = NativeWindowId(v.window);
  return &(g_views[top] = std::move(v));
}

void Destroy(View& v) {
  if (v.texture) SDL_DestroyTexture(v.texture);
  if (v.canvas) SDL_DestroyTexture(v.canvas);
  if (v.renderer) SDL_DestroyRenderer(v.renderer);
  if (v.window) SDL_DestroyWindow(v.window);
  v = View{};
}

// SDL scan codes as Windows virtual keys with their set-1 scan codes.
struct SdlKey {
  SDL_Scancode sdl;
  int vk;
  int scan;
  bool extended;
};
const SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false}, {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false}, {SDL_SCANCODE_3, '3', 0x04, false}, {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false}, {SDL_SCANCODE_6, '6', 0x07, false}, {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false}, {SDL_SCANCODE_9, '9', 0x0A, false}, {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false}, {SDL_SCANCODE_W, 'W', 0x11, false}, {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_R, 'R', 0x13, false}, {SDL_SCANCODE_T, 'T', 0x14, false}, {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_U, 'U', 0x16, false}, {SDL_SCANCODE_I, 'I', 0x17, false}, {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false}, {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false}, {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false}, {SDL_SCANCODE_D, 'D', 0x20, false}, {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false}, {SDL_SCANCODE_H, 'H', 0x23, false}, {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false}, {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false}, {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false}, {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false}, {SDL_SCANCODE_C, 'C', 0x2E, false}, {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_B, 'B', 0x30, false}, {SDL_SCANCODE_N, 'N', 0x31, false}, {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false}, {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false}, {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false}, {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false}, {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false}, {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false}, {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false}, {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false}, {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false}, {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false}, {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false}, {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true}, {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false}, {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true}, {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true}, {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true}, {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true}, {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true}, {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

const SdlKey* KeyOf(SDL_Scancode sc) {
  for (const SdlKey& k : kSdlKeys)
    if (k.sdl == sc) return &k;
  return nullptr;
}

// Window pixels as canvas pixels (program pixels, the menu bar above the picture): the
// one shown under the window pixel's centre. While the window fills the display a
// point on the black bars is the picture's edge.
POINT WindowToCanvas(const View& v, int wx, int wy) {
  if (v.shown.w <= 0 || v.shown.h <= 0) return POINT{wx, wy};
  auto toCanvas = [](long w, long shown, long canvas) {
    long a = (2 * w + 1) * canvas, b = 2 * shown;
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  };
  long x = toCanvas(wx - v.shown.x, v.shown.w, CanvasWidth(v));
  long y = toCanvas(wy - v.shown.y, v.shown.h, CanvasHeight(v));
  if (v.full) {
    x = std::clamp(x, 0L, static_cast<long>(CanvasWidth(v)) - 1);
    y = std::clamp(y, 0L, static_cast<long>(CanvasHeight(v)) - 1);
  }
  return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// A mouse point on the view, in program pixels, as client coordinates of the view's window.
POINT ToClient(const View& v, int px, int py) {
  POINT p{px, py - v.strip};
  if (v.screenFrame) ScreenToClient(v.hwnd, &p);
  return p;
}

void OnMouse(View& v, int wx, int wy, int button, bool down, bool motion) {
  POINT at = WindowToCanvas(v, wx, wy);
  int px = at.x, py = at.y;
  if (UiMouse(v.hwnd, px, py, button, down, motion)) {
    Render(v);
    return;
  }
  POINT c = ToClient(v, px, py);
  if (motion)
    InjectMouseMove(v.hwnd, c.x, c.y);
  else if (button >= 0)
    InjectMouseButton(v.hwnd, button, down, c.x, c.y);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  View* v = ViewOfSdl(e.windowID);
  if (!v) return;
  HWND h = v->hwnd;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_focusLost = false;
      if (!AppActive()) SetAppActive(true);
      if (GetActiveWindow() != h && IsWindowEnabled(h)) ActivateWindow(h, WA_ACTIVE);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: g_focusLost = true; break;
    case SDL_WINDOWEVENT_MINIMIZED:
      v->minimized = true;
      if (!IsIconic(h)) SendMessageA(h, WM_SYSCOMMAND, 0xF020, 0);  // SC_MINIMIZE
      break;
    case SDL_WINDOWEVENT_RESTORED:
      v->minimized = false;
      if (IsIconic(h)) SendMessageA(h, WM_SYSCOMMAND, 0xF120, 0);  // SC_RESTORE
      if ((v = ViewOf(h))) Render(*v);
      break;
    case SDL_WINDOWEVENT_EXPOSED: Render(*v); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The display gave a window that fills it its size: the picture fits that.
      if (v->full) {
        Place(*v);
        Render(*v);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (IsWindowEnabled(h)) PostMessageA(h, WM_SYSCOMMAND, 0xF060, 0);  // SC_CLOSE
      break;
    default: break;
  }
}

}  // namespace

SDL_Window* WindowFor(HWND top) {
  View* v = ViewOf(top);
  return v ? v->window : nullptr;
}

SDL_Renderer* RendererFor(HWND top) {
  View* v = ViewOf(top);
  return v ? v->renderer : nullptr;
}

void WindowChanged(HWND top) {
  auto w = FindWindowObject(top);
  if (!w) return;
  HWND host = ViewHostOf(top);
  if (host != top) {
    if (View* v = ViewOf(top)) {
      Destroy(*v);
      g_views.erase(top);
    }
    Redraw(host);
    return;
  }
  View* v = ViewOf(top);
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (!visible) {
    if (v) SDL_HideWindow(v->window);
    return;
  }
  if (!v && !(v = Create(top))) return;
  Measure(*v);
  Place(*v);
  if (w->text != SDL_GetWindowTitle(v->window)) SDL_SetWindowTitle(v->window, w->text.c_str());
  if (!(SDL_GetWindowFlags(v->window) & SDL_WINDOW_SHOWN)) SDL_ShowWindow(v->window);
  bool sdlMin = (SDL_GetWindowFlags(v->window) & SDL_WINDOW_MINIMIZED) != 0;
  if (w->iconic && !sdlMin) SDL_MinimizeWindow(v->window);
  if (!w->iconic && sdlMin) SDL_RestoreWindow(v->window);
  v->minimized = w->iconic;
  Render(*v);
}

void WindowDestroyed(HWND top) {
  if (View* v = ViewOf(top)) {
    Destroy(*v);
    g_views.erase(top);
  }
  auto w = FindWindowObject(top);
  if (w && w->owner) Redraw(ViewHostOf(w->owner));
}

void Redraw(HWND top) {
  HWND host = ViewHostOf(top);
  if (View* v = ViewOf(host)) {
    int strip = v->strip;
    Measure(*v);
    if (strip != v->strip) Place(*v);
    Render(*v);
  }
}

void ShowPresented(HWND top) {
  View* v = ViewOf(top);
  if (!v) return;
  int w = v->picW, h = v->picH;
  Measure(*v);
  if (w != v->picW || h != v->picH) Place(*v);
  if (!v->renderer || v->minimized) return;
  // A program that presents the same picture again and again (a menu waiting for a
  // key) costs no drawing: the window shows it already.
  ScreenFrame f;
  std::pair<int, int> rows{0, 0};
  const bool same = w == v->picW && h == v->picH;
  const bool picture = PresentedFrame(*v, f);
  if (picture && same && f.depth == 8 && DrawsAlone(*v, f) && ShowScaled(*v, f)) return;
  if (picture && !UpdateTexture(*v, f, &rows) && same) return;
  if (same && rows.second > rows.first && RenderRows(*v, rows.first, rows.second)) return;
  Render(*v, true, false);
}

void PumpInput() {
  if (!IsMainThread()) return;
  // Right after a wait that ended with nothing come there is nothing to take: the wait
  // took what the display had sent as it began and watched its connection throughout.
  if (std::exchange(g_waitSawNothing, false)) return;
  // One look at the display, then what it brought. (Taking the events this way leaves
  // SDL's mark of a look done in its queue, so that a wait after this begins at once
  // instead of looking again first.)
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        View* v = ViewOfSdl(e.key.windowID);
        bool down = e.type == SDL_KEYDOWN;
        if (v && UiKey(v->hwnd, e.key.keysym.sym, down)) {
          if ((v = ViewOfSdl(e.key.windowID))) Render(*v);
          break;
        }
        if (const SdlKey* k = KeyOf(e.key.keysym.scancode)) InjectKey(k->vk, down, k->scan, k->extended);
        break;
      }
      case SDL_MOUSEMOTION:
        if (View* v = ViewOfSdl(e.motion.windowID)) OnMouse(*v, e.motion.x, e.motion.y, -1, false, true);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (View* v = ViewOfSdl(e.button.windowID)) {
          int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE                                      ? 2
                                                                                               : -1;
          if (b >= 0) OnMouse(*v, e.button.x, e.button.y, b, e.type == SDL_MOUSEBUTTONDOWN, false);
        }
        break;
      case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
      case SDL_JOYAXISMOTION:
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP: OnJoystickEvent(e); break;
      case SDL_QUIT:
        if (HWND m = MainWindow()) PostMessageA(m, WM_SYSCOMMAND, 0xF060, 0);
        break;
      default: break;
    }
  }
  if (g_focusLost) {
    g_focusLost = false;
    if (!SDL_GetKeyboardFocus() && AppActive()) SetAppActive(false);
  }
}

void WaitInput(uint64_t untilUs, uint64_t nowUs, int longestMs) {
  if (!IsMainThread()) return;
  uint64_t until = std::min(untilUs, NextScriptDue());
  int ms = longestMs;
  if (until != UINT64_MAX)
    ms = until <= nowUs ? 0 : static_cast<int>(std::min<uint64_t>((until - nowUs + 999) / 1000, longestMs));
  if (ms > 0) g_waitSawNothing = SDL_WaitEventTimeout(nullptr, ms) == 0;
}

void WakeInput() {
  if (!g_wakeEvent) return;
  SDL_Event e{};
  e.type = g_wakeEvent;
  SDL_PushEvent(&e);
}

namespace {

struct ShownCursor {
  bool visible = true;
  SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
  std::string logged;  // what the log last said was shown
} g_shown;

const char* CursorName(SDL_SystemCursor kind) {
  switch (kind) {
    case SDL_SYSTEM_CURSOR_IBEAM: return "ibeam";
    case SDL_SYSTEM_CURSOR_WAIT: return "wait";
    case SDL_SYSTEM_CURSOR_CROSSHAIR: return "crosshair";
    case SDL_SYSTEM_CURSOR_SIZEALL: return "sizeall";
    case SDL_SYSTEM_CURSOR_NO: return "no";
    case SDL_SYSTEM_CURSOR_WAITARROW: return "waitarrow";
    default: return "arrow";
  }
}

// The log says which pointer the display shows whenever that changes, so that a test
// can tell.
void LogShownCursor() {
  std::string now = g_shown.visible ? CursorName(g_shown.kind) : "none";
  if (now == g_shown.logged) return;
  g_shown.logged = now;
  Log("cursor %s", now.c_str());
}

}  // namespace

void SetCursorVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  g_shown.visible = visible;
  LogShownCursor();
}

void SetCursorShape(int id) {
  static std::map<int, SDL_Cursor*> cursors;
  SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
  switch (id) {
    case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32648: kind = SDL_SYSTEM_CURSOR_NO; break;
    case 32650: kind = SDL_SYSTEM_CURSOR_WAITARROW; break;
    default: break;
  }
  SDL_Cursor*& c = cursors[kind];
  if (!c) c = SDL_CreateSystemCursor(kind);
  if (c && SDL_GetCursor() != c) SDL_SetCursor(c);
  g_shown.kind = kind;
  LogShownCursor();
}

void WarpCursor(HWND top, int x, int y) {
  View* v = ViewOf(ViewHostOf(top));
  if (!v) return;
  POINT p{x, y};
  if (v->screenFrame) ClientToScreen(v->hwnd, &p);
  p.y += v->strip;
  // The window pixel under the program pixel's centre, which reads back as that pixel.
  auto toWindow = [](long c, long shown, long canvas) {
    return canvas > 0 ? static_cast<int>((2 * c + 1) * shown / (2 * canvas)) : static_cast<int>(c);
  };
  SDL_WarpMouseInWindow(v->window, v->shown.x + toWindow(p.x, v->shown.w, CanvasWidth(*v)),
                        v->shown.y + toWindow(p.y, v->shown.h, CanvasHeight(*v)));
}

void SetMouseGrab(bool grab) {
  SDL_CaptureMouse(grab ? SDL_TRUE : SDL_FALSE);
  for (auto& [h, v] : g_views) SDL_SetWindowGrab(v.window, grab ? SDL_TRUE : SDL_FALSE);
}

void SetScreenSaver(bool enabled) {
  if (enabled)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

bool SavePicture(HWND top, const std::string& path) {
  View* v = ViewOf(ViewHostOf(top));
  if (!v || !v->renderer) return false;
  Render(*v, false);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(v->renderer, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s && SDL_RenderReadPixels(v->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            SDL_SaveBMP(s, path.c_str()) == 0;
  if (s) SDL_FreeSurface(s);
  SDL_RenderPresent(v->renderer);
  return ok;
}

test::ShownPictures ShownPictureCounts() { return g_counts; }

void CloseAll() {
  for (auto& [h, v] : g_views) Destroy(v);
  g_views.clear();
}

void InitEvents() {
  if (!g_wakeEvent) g_wakeEvent = SDL_RegisterEvents(1);
}

}  // namespace host::sdl
