// The draw routines, one table entry per draw mode. Every routine reads only what the
// request was checked to allow: the request must lie inside the draw buffer, and every
// packet of the pixel data must fit the rest of its row and the data that was loaded.
// Data that does not is corrupt and fatal, never a read or write past either.
#include "platform/Sprites.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "platform/Bytes.h"
#include "platform/DDraw.h"
#include "platform/Fatal.h"
#include "platform/Spans.h"

namespace {

// Room on both sides of the draw buffer, so that a span routine may leave its
// position one pixel beyond the buffer's first or last byte.
constexpr int kGuard = 64;
alignas(16) uint8_t g_drawStore[kGuard + kDrawBufferSize + kGuard];
bool g_ready;

constexpr std::array<uint32_t, 256> Replicated() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) t[n] = n * 0x01010101u;
  return t;
}

// One request, checked and reduced to what its routine needs.
struct DrawJob {
  uint8_t* dest;  // the first visible pixel
  int width;  // the object's full width
  int visibleWidth;
  int rows;  // visible rows
  int clipLeft;
  int clipRight;
  int clipTop;
  const uint8_t* data;
  const uint8_t* end;
  uint32_t pattern;
};

// false: the pixel data does not hold what the request needs.
using DrawRoutine = bool (*)(const DrawJob&);

inline void FillForward(uint8_t* d, uint32_t pattern, int n) {
  for (; n >= 4; n -= 4, d += 4) PutU32(d, pattern);
  for (; n > 0; --n) *d++ = static_cast<uint8_t>(pattern);
}

// ---- run-length packets

struct Packet {
  int length;
  bool run;
  uint8_t colour;
  const uint8_t* pixels;
};

// Reads the packet at p; false when it is no packet head, is longer than the rest of
// the row or runs past the data.
inline bool NextPacket(const uint8_t*& p, const uint8_t* end, int rowLeft, Packet& k) {
  if (p == end) return false;
  uint8_t head = *p++;
  k.length = head & kMaxPacket;
  if (k.length == 0 || k.length > rowLeft) return false;
  k.run = (head & PACKET_RUN) != 0;
  if (k.run) {
    if (p == end) return false;
    k.colour = *p++;
  } else {
    if (end - p < k.length) return false;
    k.pixels = p;
    p += k.length;
  }
  return true;
}

inline bool SkipRow(const uint8_t*& p, const uint8_t* end, int width) {
  for (int left = width; left > 0;) {
    Packet k;
    if (!NextPacket(p, end, left, k)) return false;
    left -= k.length;
  }
  return true;
}

// How each family of run-length modes writes a packet. `d` is the next pixel to
// write; it moves right, or left for the mirrored modes.
// A packet's bytes in a few overlapping stores of the widest size that fits, so that a
// packet costs about one branch on its length and no loop for the common short ones.
inline void FillPacket(uint8_t* d, uint8_t colour, int n) {
  if (n >= 16) {
    __m128i c = _mm_set1_epi8(static_cast<char>(colour));
    for (int k = 0; k < n - 16; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), c);
  } else if (n >= 8) {
    uint64_t c = ReplicateTable[colour] * 0x0000000100000001ull;
    std::memcpy(d, &c, 8);
    std::memcpy(d + n - 8, &c, 8);
  } else if (n >= 4) {
    uint32_t c = ReplicateTable[colour];
    std::memcpy(d, &c, 4);
    std::memcpy(d + n - 4, &c, 4);
  } else {
    d[0] = colour;
    d[n >> 1] = colour;
    d[n - 1] = colour;
  }
}

inline void CopyPacket(uint8_t* d, const uint8_t* s, int n) {
  if (n >= 16) {
    for (int k = 0; k < n - 16; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    uint8_t a = s[0], b = s[n >> 1], c = s[n - 1];
    d[0] = a;
    d[n >> 1] = b;
    d[n - 1] = c;
  }
}

struct PlainPixels {
  static constexpr bool kMirrored = false;
  static void Literal(uint8_t*& d, const uint8_t* s, int n) {
    CopyPacket(d, s, n);
    d += n;
  }
  static void Run(uint8_t*& d, uint8_t colour, int n) {
    if (colour) FillPacket(d, colour, n);
    d += n;
  }
};

struct MirroredPixels {
  static constexpr bool kMirrored = true;
  static void Literal(uint8_t*& d, const uint8_t* s, int n) { MirroredCopySpans[n](s, d); }
  static void Run(uint8_t*& d, uint8_t colour, int n) {
    // A run reads the same both ways: its leftmost pixel is n - 1 left of d.
    if (colour) FillPacket(d - (n - 1), colour, n);
    d -= n;
  }
};

// Pixels of the key colour show what lies under them through GhostTable.
struct GhostPixels {
  static constexpr bool kMirrored = false;
  static void Literal(uint8_t*& d, const uint8_t* s, int n) {
    uint8_t key = GhostKeyColour;
    for (int i = 0; i < n; ++i) d[i] = s[i] == key ? GhostTable[d[i]] : s[i];
    d += n;
  }
  static void Run(uint8_t*& d, uint8_t colour, int n) {
    if (colour == 0) {
    } else if (colour == GhostKeyColour) {
      for (int i = 0; i < n; ++i) d[i] = GhostTable[d[i]];
    } else {
      FillPacket(d, colour, n);
    }
    d += n;
  }
};

template <class Pixels>
bool DrawRow(const uint8_t*& p, const uint8_t* end, uint8_t* d, int width) {
  for (int left = width; left > 0;) {
    Packet k;
    if (!NextPacket(p, end, left, k)) return false;
    if (k.run)
      Pixels::Run(d, k.colour, k.length);
    else
      Pixels::Literal(d, k.pixels, k.length);
    left -= k.length;
  }
  return true;
}

// Draws only the source pixels first .. first + count - 1 of the row; packets that
// straddle either end are cut there, and the rest of the row is read to its end.
template <class Pixels>
bool DrawRowWindow(const uint8_t*& p, const uint8_t* end, uint8_t* d, int width, int first, int count) {
  const int stop = first + count;
  for (int x = 0; x < width;) {
    Packet k;
    if (!NextPacket(p, end, width - x, k)) return false;
    int lo = std::max(x, first);
    int hi = std::min(x + k.length, stop);
    if (lo < hi) {
      if (k.run)
        Pixels::Run(d, k.colour, hi - lo);
      else
        Pixels::Literal(d, k.pixels + (lo - x), hi - lo);
    }
    x += k.length;
  }
  return true;
}

template <class Pixels>
bool DrawRunLength(const DrawJob& j) {
  const uint8_t* p = j.data;
  for (int y = 0; y < j.clipTop; ++y)
    if (!SkipRow(p, j.end, j.width)) return false;
  // A mirrored row's first source pixel lands at the right edge, so its right cut
  // comes first in the source.
  const int first = Pixels::kMirrored ? j.clipRight : j.clipLeft;
  const bool sides = j.clipLeft != 0 || j.clipRight != 0;
  uint8_t* row = j.dest + (Pixels::kMirrored ? j.visibleWidth - 1 : 0);
  for (int y = 0; y < j.rows; ++y, row += kDrawWidth) {
    bool ok = sides ? DrawRowWindow<Pixels>(p, j.end, row, j.width, first, j.visibleWidth)
                    : DrawRow<Pixels>(p, j.end, row, j.width);
    if (!ok) return false;
  }
  return true;
}

// ---- rectangles and raw images

bool DrawSolid(const DrawJob& j) {
  uint8_t* row = j.dest;
  for (int y = 0; y < j.rows; ++y, row += kDrawWidth) FillForward(row, j.pattern, j.visibleWidth);
  return true;
}

bool DrawTranslucent(const DrawJob& j) {
  uint8_t* row = j.dest;
  for (int y = 0; y < j.rows; ++y, row += kDrawWidth) {
    uint8_t* d = row;
    int n = j.visibleWidth;
    for (; n >= 4; n -= 4, d += 4) {
      uint32_t w = ReadU32(d);
      w = TranslucentTable[w & 0xFF] | TranslucentTable[(w >> 8) & 0xFF] << 8 |
          TranslucentTable[(w >> 16) & 0xFF] << 16 | static_cast<uint32_t>(TranslucentTable[w >> 24]) << 24;
      PutU32(d, w);
    }
    for (; n > 0; --n, ++d) *d = TranslucentTable[*d];
  }
  return true;
}

bool DrawRaw(const DrawJob& j) {
  if (static_cast<uint64_t>(j.width) * static_cast<uint64_t>(j.clipTop + j.rows) >
      static_cast<uint64_t>(j.end - j.data))
    return false;
  const uint8_t* source = j.data + static_cast<size_t>(j.clipTop) * j.width + j.clipLeft;
  uint8_t* row = j.dest;
  // Each row in one block move: the same bytes as its spans of 128 and the rest.
  for (int y = 0; y < j.rows; ++y, row += kDrawWidth, source += j.width)
    std::memcpy(row, source, static_cast<size_t>(j.visibleWidth));
  return true;
}

bool NoRoutine(const DrawJob&) { return true; }
bool UnusedMode(const DrawJob&) { return true; }

constexpr std::array<DrawRoutine, 256> MakeModeTable() {
  std::array<DrawRoutine, 256> t{};
  t.fill(&NoRoutine);
  for (uint32_t m : {0x02u, 0x12u, 0x42u, 0x52u}) t[m] = &UnusedMode;
  t[0x01] = t[0x41] = &DrawRunLength<PlainPixels>;
  t[0x04] = t[0x44] = &DrawSolid;
  t[0x08] = t[0x48] = &DrawRaw;
  t[0x84] = t[0xC4] = &DrawTranslucent;
  t[0x11] = t[0x51] = &DrawRunLength<MirroredPixels>;
  t[0x81] = t[0xC1] = &DrawRunLength<GhostPixels>;
  return t;
}
constexpr std::array<DrawRoutine, 256> DrawModeTable = MakeModeTable();

bool HasRoutine(uint32_t mode) {
  DrawRoutine r = DrawModeTable[mode];
  return r != &NoRoutine && r != &UnusedMode;
}

void ModeFault(uint32_t mode) {
  char text[64];
  std::snprintf(text, sizeof text, "DrawObject(): no routine for draw mode 0x%02X", mode);
  FatalError(27, text);
}

// Checks the request against the draw buffer and fills the job's geometry.
bool Prepare(const DrawRequest& r, uint32_t mode, DrawJob& j) {
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  if (mode & DRAW_CLIPPED) {
    left = r.clipLeft;
    right = r.clipRight;
    top = r.clipTop;
    bottom = r.clipBottom;
  }
  int64_t visibleWidth = int64_t{r.width} - left - right;
  int64_t rows = int64_t{r.height} - top - bottom;
  if (r.width < 0 || r.height < 0 || left < 0 || right < 0 || top < 0 || bottom < 0 || visibleWidth <= 0 ||
      rows <= 0 || r.screenX < 0 || r.screenY < 0 || r.screenX + visibleWidth > kDrawWidth ||
      r.screenY + rows > kDrawHeight)
    return false;
  j.dest = DrawBuffer + RowOffsetTable[r.screenY] + r.screenX;
  j.width = r.width;
  j.visibleWidth = static_cast<int>(visibleWidth);
  j.rows = static_cast<int>(rows);
  j.clipLeft = static_cast<int>(left);
  j.clipRight = static_cast<int>(right);
  j.clipTop = static_cast<int>(top);
  return true;
}

// Checks common to both entries; false when nothing is to be drawn.
bool Admit(const DrawRequest& r) {
  if (r.width == 0 || r.height == 0) return false;
  if (!g_ready) {
    FatalError(27, "DrawObject(): draw buffers not set up");
    return false;
  }
  uint32_t mode = r.flags & DRAW_MODE_MASK;
  if (!HasRoutine(mode)) {
    ModeFault(mode);
    return false;
  }
  return true;
}

void Draw(const DrawRequest& r, const uint8_t* data, uint32_t size) {
  uint32_t mode = r.flags & DRAW_MODE_MASK;
  DrawJob j{};
  if (!Prepare(r, mode, j)) {
    FatalError(27, "DrawObject(): request outside the draw buffer");
    return;
  }
  if ((mode & (DRAW_RECTANGLE | DRAW_GHOST)) == DRAW_RECTANGLE) {
    uint32_t start = r.paletteSlot ? r.paletteSlot->start & ~PALETTE_MOVED : 0;
    j.pattern = ReplicateTable[(start + r.colour - 1) & 0xFF];
  }
  if (!(mode & DRAW_RECTANGLE)) {
    j.data = data;
    j.end = data + size;
  }
  if (!DrawModeTable[mode](j)) FatalError(27, "DrawObject(): corrupt image data");
}

}  // namespace

uint8_t* const DrawBuffer = g_drawStore + kGuard;
uint8_t CompareBuffer[kDrawBufferSize];
int32_t RowOffsetTable[kDrawHeight];
const std::array<uint32_t, 256> ReplicateTable = Replicated();
uint8_t TranslucentTable[256];
uint8_t GhostTable[256];
uint8_t GhostKeyColour;

ImageRecord ReadImageRecord(const uint8_t* b) {
  auto s16 = [b](int at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [b](int at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  return ImageRecord{s16(0), s16(2), s16(4), s16(6), u32(8), u32(12)};
}

void InitDrawBuffers() {
  for (int y = 0; y < kDrawHeight; ++y) RowOffsetTable[y] = y * kDrawWidth;
  g_ready = true;
  ClearScreen(0);
}

void DrawObject(const DrawRequest& request) {
  if (!Admit(request)) return;
  if (request.flags & DRAW_RECTANGLE) {
    Draw(request, nullptr, 0);
    return;
  }
  const uint8_t* data = LockMem(request.imageData);
  if (!data) return;
  Draw(request, data, LockedLength(request.imageData));
}

void DrawObjectPixels(const DrawRequest& request, const uint8_t* data, uint32_t size) {
  if (!Admit(request)) return;
  static const uint8_t kNone = 0;
  if (!data) size = 0;
  Draw(request, data ? data : &kNone, size);
}

void FillBuffer(uint8_t* buffer, uint32_t pattern) {
  for (int i = 0; i < kDrawBufferSize; i += 4) PutU32(buffer + i, pattern);
}

void ClearScreen(int colour) {
  uint32_t pattern = ReplicateTable[colour & 0xFF];
  FillBuffer(DrawBuffer, pattern);
  FillBuffer(CompareBuffer, pattern);
  ClearScreenSurface();
}

void ClearCompareBuffer() { FillBuffer(CompareBuffer, 0); }
