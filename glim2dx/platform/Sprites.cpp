// The draw routines, one table entry per draw mode. Every routine reads only what the
// request was checked to allow: the request must lie inside the draw buffer, and every
// packet of the pixel data must fit the rest of its row and the data that was loaded.
// Data that does not is corrupt and fatal, never a read or write past either.
#include "platform/Sprites.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <immintrin.h>

#include <list>
#include <unordered_map>
#include <vector>

#include "platform/Bytes.h"
#include "platform/DDraw.h"
#include "platform/Fatal.h"
#include "platform/Spans.h"

namespace {

// Room on both sides of the draw buffer, so that a span routine may leave its
// position one pixel beyond the buffer's first or last byte.
constexpr int kGuard = 64;
alignas(64) uint8_t g_drawStore[kGuard + kDrawBufferSize + kGuard];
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

// ---- decoded images
//
// An image drawn again is kept decoded: its pixels as they land in the buffer (mirrored
// for the mirrored modes) and a byte per pixel that is 0xFF where a pixel is drawn, so
// that a redraw or a small window of it copies whole rows under a mask instead of
// reading every packet of every row again. The pixel data is read and checked exactly
// as the packet routines read it; rows after the first bad one are not kept, and a
// request that needs them goes to the packet routines, which draw and fail as ever.
// Data from the pool is known by its file's load stamp; data handed in directly is
// known by a copy of its bytes.

constexpr size_t kDecodedBudget = 4u << 20;  // bytes of decoded pixels and masks kept

struct DecodedKey {
  const uint8_t* data;
  uint32_t size;
  int32_t width;
  int32_t height;
  uint32_t stamp;  // 0: compare the bytes
  bool mirrored;
  bool operator==(const DecodedKey& o) const {
    return data == o.data && size == o.size && width == o.width && height == o.height && stamp == o.stamp &&
           mirrored == o.mirrored;
  }
};

struct DecodedKeyHash {
  size_t operator()(const DecodedKey& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.data);
    h = h * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.size} << 32 | static_cast<uint32_t>(k.width));
    h = h * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.stamp} << 32 | static_cast<uint32_t>(k.height) << 1 | k.mirrored);
    return static_cast<size_t>(h ^ h >> 29);
  }
};

enum RowKind : uint8_t { ROW_EMPTY, ROW_OPAQUE, ROW_MIXED };

struct DecodedImage {
  std::vector<uint8_t> bytes;  // the data's own bytes, when known by them
  bool decoded = false;  // seen once only: drawn from its packets
  int rows = 0;  // rows decoded; the row after them is bad
  size_t stride = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> kinds;
  std::list<DecodedKey>::iterator use;
  size_t Cost() const { return pixels.size() + mask.size() + kinds.size() + bytes.size() + 64; }
};

struct DecodedCache {
  std::unordered_map<DecodedKey, DecodedImage, DecodedKeyHash> images;
  std::list<DecodedKey> uses;  // most recent first
  size_t bytes = 0;
  // The image found last, while no image has gone since: a redraw asks for the same
  // image many times running.
  DecodedKey lastKey{};
  DecodedImage* last = nullptr;
  // The image HoldDecodedImage keeps: neither trimmed nor dropped until released.
  const DecodedImage* held = nullptr;
};

DecodedCache& Decoded() {
  static DecodedCache* cache = new DecodedCache;
  return *cache;
}

void DecodeImage(const DecodedKey& key, DecodedImage& image) {
  const int width = key.width;
  image.stride = static_cast<size_t>(width) + 64;  // a row's last 64-pixel load stays in it
  image.pixels.assign(image.stride * key.height, 0);
  image.mask.assign(image.stride * key.height, 0);
  image.kinds.assign(key.height, ROW_EMPTY);
  const uint8_t* p = key.data;
  const uint8_t* end = key.data + key.size;
  int y = 0;
  for (; y < key.height; ++y) {
    uint8_t* px = image.pixels.data() + image.stride * y;
    uint8_t* mk = image.mask.data() + image.stride * y;
    int x = 0;
    bool ok = true;
    while (x < width) {
      Packet k;
      if (!NextPacket(p, end, width - x, k)) {
        ok = false;
        break;
      }
      for (int i = 0; i < k.length; ++i, ++x) {
        int at = key.mirrored ? width - 1 - x : x;
        if (k.run) {
          if (k.colour) px[at] = k.colour, mk[at] = 0xFF;
        } else {
          px[at] = k.pixels[i];
          mk[at] = 0xFF;
        }
      }
    }
    if (!ok) break;
    int opaque = 0;
    for (int i = 0; i < width; ++i) opaque += mk[i] != 0;
    image.kinds[y] = opaque == 0 ? ROW_EMPTY : opaque == width ? ROW_OPAQUE : ROW_MIXED;
  }
  image.rows = y;
  image.decoded = true;
}

void TrimDecoded(DecodedCache& c) {
  while (c.bytes > kDecodedBudget && !c.uses.empty()) {
    auto it = c.images.find(c.uses.back());
    if (&it->second == c.held) {
      if (c.uses.size() == 1) break;
      c.uses.splice(c.uses.begin(), c.uses, it->second.use);
      continue;
    }
    c.last = nullptr;
    c.bytes -= it->second.Cost();
    c.uses.pop_back();
    c.images.erase(it);
  }
}

// The kept copy holds these bytes; no bytes compare equal without reading a pointer.
bool SameBytes(const std::vector<uint8_t>& kept, const uint8_t* data, size_t size) {
  return kept.size() == size && (size == 0 || std::memcmp(kept.data(), data, size) == 0);
}

// The decoded image for the request when it is kept decoded already; nothing else
// changes but its place among the recent.
const DecodedImage* PeekDecoded(const DecodedKey& key) {
  DecodedCache& c = Decoded();
  auto it = c.images.find(key);
  if (it == c.images.end() || !it->second.decoded || (key.stamp == 0 && !SameBytes(it->second.bytes, key.data, key.size)))
    return nullptr;
  c.uses.splice(c.uses.begin(), c.uses, it->second.use);
  return &it->second;
}

// The decoded image for the request, or none when it is to be drawn from its packets.
const DecodedImage* FindDecoded(const DecodedKey& key) {
  size_t cost = (static_cast<size_t>(key.width) + 64) * key.height * 2 + key.height;
  if (cost > kDecodedBudget / 2) return nullptr;
  DecodedCache& c = Decoded();
  if (c.last && c.lastKey == key &&
      (key.stamp != 0 || SameBytes(c.last->bytes, key.data, key.size))) {
    c.uses.splice(c.uses.begin(), c.uses, c.last->use);
    return c.last;
  }
  auto it = c.images.find(key);
  if (it != c.images.end() && key.stamp == 0 && !SameBytes(it->second.bytes, key.data, key.size)) {
    // The same place holds other bytes now; the held image stays, unused for them.
    if (&it->second == c.held) return nullptr;
    c.last = nullptr;
    c.bytes -= it->second.Cost();
    c.uses.erase(it->second.use);
    c.images.erase(it);
    it = c.images.end();
  }
  if (it == c.images.end()) {
    DecodedImage image;
    if (key.stamp == 0) image.bytes.assign(key.data, key.data + key.size);
    c.uses.push_front(key);
    image.use = c.uses.begin();
    c.bytes += image.Cost();
    c.images.emplace(key, std::move(image));
    TrimDecoded(c);
    return nullptr;
  }
  DecodedImage& image = it->second;
  c.uses.splice(c.uses.begin(), c.uses, image.use);
  if (!image.decoded) {
    c.bytes -= image.Cost();
    DecodeImage(key, image);
    c.bytes += image.Cost();
    TrimDecoded(c);
    auto again = c.images.find(key);
    if (again == c.images.end()) return nullptr;
    c.lastKey = key;
    c.last = &again->second;
    return c.last;
  }
  c.lastKey = key;
  c.last = &image;
  return &image;
}

// A row of n bytes in 64-byte moves, the last one masked.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void CopyRowWide(uint8_t* d, const uint8_t* s,
                                                                                    int n) {
  int x = 0;
  for (; x + 64 <= n; x += 64) _mm512_storeu_si512(d + x, _mm512_loadu_si512(s + x));
  if (x < n) {
    __mmask64 k = (__mmask64{1} << (n - x)) - 1;
    _mm512_mask_storeu_epi8(d + x, k, _mm512_maskz_loadu_epi8(k, s + x));
  }
}

// A narrow object: each row in one 32-byte masked store.
template <bool kGhost>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void DrawDecodedNarrow(
    uint8_t* row, const uint8_t* src, const uint8_t* mask, const uint8_t* kind, size_t stride, int rows, int n) {
  const __mmask32 limit = static_cast<__mmask32>((uint64_t{1} << n) - 1);
  const __m256i key = _mm256_set1_epi8(static_cast<char>(GhostKeyColour));
  __m512i t0, t1, t2, t3;
  if constexpr (kGhost) {
    t0 = _mm512_loadu_si512(GhostTable), t1 = _mm512_loadu_si512(GhostTable + 64);
    t2 = _mm512_loadu_si512(GhostTable + 128), t3 = _mm512_loadu_si512(GhostTable + 192);
  }
  for (int y = 0; y < rows; ++y, row += kDrawWidth, src += stride, mask += stride) {
    if (kind[y] == ROW_EMPTY) continue;
    __mmask32 k = _mm256_movepi8_mask(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask))) & limit;
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if constexpr (kGhost) {
      __mmask32 g = k & _mm256_cmpeq_epi8_mask(v, key);
      if (g) {
        // A whole load: the buffer's guard bytes lie past its last row.
        __m512i under = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)));
        __m512i lo = _mm512_permutex2var_epi8(t0, under, t1);
        __m512i hi = _mm512_permutex2var_epi8(t2, under, t3);
        __m512i seen = _mm512_mask_blend_epi8(_mm512_movepi8_mask(under), lo, hi);
        v = _mm256_mask_blend_epi8(g, v, _mm512_castsi512_si256(seen));
      }
    }
    _mm256_mask_storeu_epi8(row, k, v);
  }
}

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void DrawDecodedWide(const DrawJob& j,
                                                                                const DecodedImage& image,
                                                                                bool ghost) {
  const size_t stride = image.stride;
  const uint8_t* srcRow = image.pixels.data() + stride * j.clipTop + j.clipLeft;
  const uint8_t* maskRow = image.mask.data() + stride * j.clipTop + j.clipLeft;
  const uint8_t* kind = image.kinds.data() + j.clipTop;
  uint8_t* row = j.dest;
  const int n = j.visibleWidth;
  const int rows = j.rows;
  if (n <= 32) {
    if (ghost)
      DrawDecodedNarrow<true>(row, srcRow, maskRow, kind, stride, rows, n);
    else
      DrawDecodedNarrow<false>(row, srcRow, maskRow, kind, stride, rows, n);
    return;
  }
  const __m512i key = _mm512_set1_epi8(static_cast<char>(GhostKeyColour));
  const __m512i t0 = _mm512_loadu_si512(GhostTable), t1 = _mm512_loadu_si512(GhostTable + 64);
  const __m512i t2 = _mm512_loadu_si512(GhostTable + 128), t3 = _mm512_loadu_si512(GhostTable + 192);
  const __mmask64 tail = n % 64 ? (__mmask64{1} << (n % 64)) - 1 : ~__mmask64{0};
  for (int y = 0; y < rows; ++y, row += kDrawWidth, srcRow += stride, maskRow += stride) {
    if (kind[y] == ROW_EMPTY) continue;
    if (kind[y] == ROW_OPAQUE && !ghost) {
      CopyRowWide(row, srcRow, n);
      continue;
    }
    const bool opaque = kind[y] == ROW_OPAQUE;
    for (int x = 0; x < n; x += 64) {
      __mmask64 k = opaque ? ~__mmask64{0} : _mm512_movepi8_mask(_mm512_loadu_si512(maskRow + x));
      if (n - x < 64) k &= tail;
      if (!k) continue;
      __m512i v = _mm512_loadu_si512(srcRow + x);
      if (ghost) {
        __mmask64 g = k & _mm512_cmpeq_epi8_mask(v, key);
        if (g) {
          __m512i under = _mm512_loadu_si512(row + x);  // past the last row: the guard bytes
          __m512i lo = _mm512_permutex2var_epi8(t0, under, t1);
          __m512i hi = _mm512_permutex2var_epi8(t2, under, t3);
          v = _mm512_mask_blend_epi8(g, v, _mm512_mask_blend_epi8(_mm512_movepi8_mask(under), lo, hi));
        }
      }
      _mm512_mask_storeu_epi8(row + x, k, v);
    }
  }
}

__attribute__((target("avx512f,avx512bw"))) void DrawRawWide(uint8_t* row, const uint8_t* source, int width,
                                                               int rows, int n) {
  for (int y = 0; y < rows; ++y, row += kDrawWidth, source += width) CopyRowWide(row, source, n);
}

bool WideDecoding() {
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return wide;
}

// Draws a run-length request from its decoded image when there is one; false when it
// is to go to the packet routines.
bool DrawDecoded(const DrawRequest& r, uint32_t mode, const DrawJob& j, uint32_t stamp) {
  const bool mirrored = mode & DRAW_MIRRORED;
  const bool ghost = mode & DRAW_GHOST;
  const uint32_t family = mode & ~DRAW_CLIPPED;
  if ((family != DRAW_RUN_LENGTH && family != (DRAW_RUN_LENGTH | DRAW_MIRRORED) &&
       family != (DRAW_RUN_LENGTH | DRAW_GHOST)) ||
      !WideDecoding())
    return false;
  // Bytes handed in are copied to be known again: not the very large.
  if (stamp == 0 && j.end - j.data > static_cast<ptrdiff_t>(kDecodedBudget / 4)) return false;
  const DecodedImage* image =
      FindDecoded(DecodedKey{j.data, static_cast<uint32_t>(j.end - j.data), r.width, r.height, stamp, mirrored});
  if (!image || j.clipTop + j.rows > image->rows) return false;
  DrawDecodedWide(j, *image, ghost);
  return true;
}

// ---- drawing and sending a row at a time
//
// A redraw whose rows hold one decoded image alone draws each such row and sends its
// changed words while the row is still in registers, instead of drawing the whole
// rectangle and reading it all back for the copy. The pixels and the words sent are
// those of DrawObject followed by CopyChangedRows.

struct HeldDraw {
  const DecodedImage* image = nullptr;
  DrawJob job{};
  int32_t screenX = 0;
  int32_t screenY = 0;
};
HeldDraw g_held;

// An image's pixels and mask for the block at x of a row: the row's pixels are `src`,
// starting at column `left`, and `mask` their decoded mask (none: all drawn); `inside`
// the block's bytes in the image's columns (none: both come back empty).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline void LoadImageBlock(
    const uint8_t* src, const uint8_t* mask, int left, int x, __mmask64 inside, __m512i& v, __m512i& m) {
  v = _mm512_setzero_si512(), m = _mm512_setzero_si512();
  if (inside && x < left) {
    // The block starts left of the image: loaded from the image's first column and
    // moved up.
    const __m512i up = _mm512_sub_epi8(
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
                        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                        16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi8(static_cast<char>(left - x)));
    v = _mm512_maskz_permutexvar_epi8(inside, up, _mm512_loadu_si512(src));
    m = mask ? _mm512_maskz_permutexvar_epi8(inside, up, _mm512_loadu_si512(mask)) : _mm512_set1_epi8(-1);
  } else if (inside) {
    v = _mm512_loadu_si512(src + (x - left));
    m = mask ? _mm512_loadu_si512(mask + (x - left)) : _mm512_set1_epi8(-1);
  }
}

// A whole block's pixels `v` stored at x of the draw buffer's row (past the cache with
// `stream`); with `screen`, its words that differ from the compare buffer are sent.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void StoreSendBlock(uint8_t* draw,
                                                                                        uint8_t* compare,
                                                                                        uint8_t* screen, int x,
                                                                                        __m512i v, bool stream) {
  if (stream)
    _mm512_stream_si512(reinterpret_cast<__m512i*>(draw + x), v);
  else
    _mm512_storeu_si512(draw + x, v);
  if (!screen) return;
  const __mmask16 changed = _mm512_cmpneq_epi32_mask(v, _mm512_loadu_si512(compare + x));
  if (!changed) return;
  _mm512_mask_storeu_epi32(screen + x, changed, v);
  _mm512_mask_storeu_epi32(compare + x, changed, v);
}

// One block of a row of an image (as LoadImageBlock takes it), `words` its words to send.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline void DrawSendBlock(
    uint8_t* draw, uint8_t* compare, uint8_t* screen, const uint8_t* src, const uint8_t* mask, int left, int x,
    __mmask64 inside, __mmask16 words) {
  __m512i v, m;
  LoadImageBlock(src, mask, left, x, inside, v, m);
  const __mmask64 drawn = inside & _mm512_movepi8_mask(m);
  const __m512i now = _mm512_mask_blend_epi8(drawn, _mm512_loadu_si512(draw + x), v);
  _mm512_mask_storeu_epi8(draw + x, drawn, v);
  if (!screen || !words) return;
  const __mmask16 changed = _mm512_mask_cmpneq_epi32_mask(words, now, _mm512_loadu_si512(compare + x));
  if (!changed) return;
  _mm512_mask_storeu_epi32(screen + x, changed, now);
  _mm512_mask_storeu_epi32(compare + x, changed, now);
}

// A 64-bit mask of bytes lo..hi-1 of the block at x.
inline __mmask64 Bytes64(int x, int lo, int hi) {
  lo = std::clamp(lo - x, 0, 64), hi = std::clamp(hi - x, 0, 64);
  uint64_t upTo = hi >= 64 ? ~uint64_t{0} : (uint64_t{1} << hi) - 1;
  return upTo & ~((uint64_t{1} << lo) - 1);
}

// Its words lo..hi-1 (columns, multiples of 4).
inline __mmask16 Words16(int x, int lo, int hi) {
  lo = std::clamp((lo - x) / 4, 0, 16), hi = std::clamp((hi - x) / 4, 0, 16);
  return static_cast<__mmask16>(((1u << hi) - 1) & ~((1u << lo) - 1));
}

// Images laid over the held one where they reach its rows, in drawing order.
constexpr int kMaxLayers = 16;
HeldDraw g_layers[kMaxLayers];
int g_layerCount = 0;

// A block at x of `under` with an image's row (as LoadImageBlock takes it) laid over it.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline __m512i LayBlock(
    __m512i under, const uint8_t* src, const uint8_t* mask, int left, int x, __mmask64 inside) {
  if (!inside) return under;
  __m512i v, m;
  LoadImageBlock(src, mask, left, x, inside, v, m);
  return _mm512_mask_blend_epi8(inside & _mm512_movepi8_mask(m), under, v);
}

// A whole-width row of the held image (`src` its pixels from column 0, `mask` and
// `kind` as decoded) with the layers that reach it laid over, each block put together
// in registers, stored once and its changed words sent.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void DrawSendLayeredRow(
    int y, const uint8_t* src, const uint8_t* mask, uint8_t kind, bool send, bool stream) {
  struct Cut {
    const uint8_t* src;
    const uint8_t* mask;
    int left, right;
  };
  Cut cuts[kMaxLayers];
  int n = 0;
  for (int i = 0; i < g_layerCount; ++i) {
    const HeldDraw& l = g_layers[i];
    if (y < l.screenY || y >= l.screenY + l.job.rows) continue;
    const int row = l.job.clipTop + (y - l.screenY);
    const uint8_t k = l.image->kinds[row];
    if (k == ROW_EMPTY) continue;
    const size_t at = l.image->stride * row + l.job.clipLeft;
    cuts[n++] = Cut{l.image->pixels.data() + at, k == ROW_OPAQUE ? nullptr : l.image->mask.data() + at, l.screenX,
                    l.screenX + l.job.visibleWidth};
  }
  uint8_t* draw = DrawBuffer + RowOffsetTable[y];
  uint8_t* compare = CompareBuffer + RowOffsetTable[y];
  uint8_t* screen = send ? ScreenSurface + ScreenRowTable[y] : nullptr;
  for (int x = 0; x < kDrawWidth; x += 64) {
    __m512i v;
    if (kind == ROW_OPAQUE) {
      v = _mm512_loadu_si512(src + x);
    } else {
      v = _mm512_loadu_si512(draw + x);
      if (kind == ROW_MIXED)
        v = _mm512_mask_blend_epi8(_mm512_movepi8_mask(_mm512_loadu_si512(mask + x)), v, _mm512_loadu_si512(src + x));
    }
    for (int i = 0; i < n; ++i)
      if (x < cuts[i].right && x + 64 > cuts[i].left)
        v = LayBlock(v, cuts[i].src, cuts[i].mask, cuts[i].left, x, Bytes64(x, cuts[i].left, cuts[i].right));
    StoreSendBlock(draw, compare, screen, x, v, stream);
  }
}

// One row: the image's pixels of columns left..right-1 from `src` (the pixel at
// `left`) under `mask` (none: an opaque row); then, with `screen`, the words of
// columns wordLeft..wordRight-1 that differ from the compare buffer are sent.
// `stream`: the row's whole blocks go past the cache, as nothing reads them back soon.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void DrawSendRow(
    uint8_t* draw, uint8_t* compare, uint8_t* screen, const uint8_t* src, const uint8_t* mask, int left, int right,
    int wordLeft, int wordRight, bool stream) {
  const int first = wordLeft & ~63, end = std::max(right, wordRight);
  // Blocks wholly in the image's columns and in the words to send.
  const int innerFirst = (left + 63) & ~63, innerEnd = right & ~63;
  int x = first;
  for (; x < std::min(innerFirst, end); x += 64)
    DrawSendBlock(draw, compare, screen, src, mask, left, x, Bytes64(x, left, right), Words16(x, wordLeft, wordRight));
  if (mask) {
    for (; x < innerEnd; x += 64) DrawSendBlock(draw, compare, screen, src, mask, left, x, ~__mmask64{0}, 0xFFFF);
  } else {
    for (; x < innerEnd; x += 64) StoreSendBlock(draw, compare, screen, x, _mm512_loadu_si512(src + (x - left)), stream);
  }
  for (; x < end; x += 64)
    DrawSendBlock(draw, compare, screen, src, mask, left, x, Bytes64(x, left, right), Words16(x, wordLeft, wordRight));
}

// `rows` opaque rows of the whole play-area width from row `top`, `src` the first one's
// pixels: DrawSendRow's inner loop without its per-row set-up, which costs as much as
// the row's own traffic when every row of the area is drawn.
__attribute__((target("avx512f,avx512bw"))) void DrawSendOpaqueRows(const uint8_t* src, size_t stride, int top,
                                                                    int rows) {
  for (int y = top; y < top + rows; ++y, src += stride) {
    uint8_t* draw = DrawBuffer + RowOffsetTable[y];
    uint8_t* compare = CompareBuffer + RowOffsetTable[y];
    uint8_t* screen = ScreenSurface + ScreenRowTable[y];
    for (int x = 0; x < kDrawWidth; x += 64) StoreSendBlock(draw, compare, screen, x, _mm512_loadu_si512(src + x), true);
  }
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
  if (WideDecoding()) {
    DrawRawWide(row, source, j.width, j.rows, j.visibleWidth);
    return true;
  }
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

void Draw(const DrawRequest& r, const uint8_t* data, uint32_t size, uint32_t stamp) {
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
    if (DrawDecoded(r, mode, j, stamp)) return;
  }
  if (!DrawModeTable[mode](j)) FatalError(27, "DrawObject(): corrupt image data");
}

}  // namespace

uint8_t* const DrawBuffer = g_drawStore + kGuard;
alignas(64) uint8_t CompareBuffer[kDrawBufferSize];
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
    Draw(request, nullptr, 0, 0);
    return;
  }
  const uint8_t* data = LockMem(request.imageData);
  if (!data) return;
  uint32_t stamp = DataLoadStamp(request.imageData);
  // A file never loaded has no stamp: its bytes are compared instead.
  Draw(request, data, LockedLength(request.imageData), stamp);
}

void DrawObjectPixels(const DrawRequest& request, const uint8_t* data, uint32_t size) {
  if (!Admit(request)) return;
  static const uint8_t kNone = 0;
  if (!data) size = 0;
  Draw(request, data ? data : &kNone, size, 0);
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

namespace {

// The request's decoded image and geometry when DrawObject would draw it from an image
// kept decoded already, in the plain or mirrored run-length modes.
bool Holdable(const DrawRequest& r, HeldDraw& out) {
  const uint32_t mode = r.flags & DRAW_MODE_MASK;
  const uint32_t family = mode & ~DRAW_CLIPPED;
  // Whatever DrawObject would refuse or fault on is left to it.
  if (r.width == 0 || r.height == 0 || !g_ready || !WideDecoding() ||
      (family != DRAW_RUN_LENGTH && family != (DRAW_RUN_LENGTH | DRAW_MIRRORED)))
    return false;
  DrawJob j{};
  if (!Prepare(r, mode, j)) return false;
  const uint8_t* data = LockMem(r.imageData);
  if (!data) return false;
  const uint32_t size = LockedLength(r.imageData);
  const uint32_t stamp = DataLoadStamp(r.imageData);
  if (stamp == 0 && size > kDecodedBudget / 4) return false;
  // Only an image kept decoded already: one seen for the first time is left to
  // DrawObject, which decides whether to keep it.
  const DecodedImage* image =
      PeekDecoded(DecodedKey{data, size, r.width, r.height, stamp, (mode & DRAW_MIRRORED) != 0});
  if (!image || j.clipTop + j.rows > image->rows) return false;
  out = HeldDraw{image, j, r.screenX, r.screenY};
  return true;
}

}  // namespace

bool HoldDecodedImage(const DrawRequest& r) {
  ReleaseHeldImage();
  HeldDraw h;
  if (!Holdable(r, h)) return false;
  Decoded().held = h.image;
  g_held = h;
  return true;
}

bool HoldDecodedLayer(const DrawRequest& r) {
  // Laid over the whole width of the held image only.
  HeldDraw l;
  if (!g_held.image || g_held.screenX != 0 || g_held.job.visibleWidth != kDrawWidth || g_layerCount == kMaxLayers ||
      !Holdable(r, l)) {
    g_layerCount = 0;
    return false;
  }
  g_layers[g_layerCount++] = l;
  return true;
}

void DrawHeldRows(int32_t top, int32_t bottom, bool send) {
  const HeldDraw& h = g_held;
  if (!h.image) return;
  const DrawJob& j = h.job;
  top = std::max(top, h.screenY);
  bottom = std::min(bottom, h.screenY + j.rows);
  const int left = h.screenX, right = h.screenX + j.visibleWidth;
  // The words CopyChangedRows would send of the request's columns.
  const int wordLeft = left & ~3, wordRight = std::min((right + 3) & ~3, kDrawWidth);
  const bool screen = send && ScreenSurface;
  // A large image's rows are not read back soon: its whole blocks go past the cache.
  const bool stream = static_cast<int64_t>(j.rows) * j.visibleWidth >= kDrawBufferSize / 4;
  const DecodedImage& image = *h.image;
  // The rows some layer reaches.
  bool layered[kDrawHeight] = {};
  for (int i = 0; i < g_layerCount; ++i)
    std::fill(layered + g_layers[i].screenY, layered + g_layers[i].screenY + g_layers[i].job.rows, true);
  for (int32_t y = top; y < bottom; ++y) {
    const int row = j.clipTop + (y - h.screenY);
    if (layered[y]) {
      const size_t at = image.stride * row + j.clipLeft;
      DrawSendLayeredRow(y, image.pixels.data() + at, image.mask.data() + at, image.kinds[row], screen, stream);
      continue;
    }
    if (stream && screen && left == 0 && right == kDrawWidth && image.kinds[row] == ROW_OPAQUE) {
      int rows = 1;
      while (y + rows < bottom && image.kinds[row + rows] == ROW_OPAQUE && !layered[y + rows]) ++rows;
      DrawSendOpaqueRows(image.pixels.data() + image.stride * row + j.clipLeft, image.stride, y, rows);
      y += rows - 1;
      continue;
    }
    const size_t at = image.stride * row + j.clipLeft;
    const uint8_t kind = image.kinds[row];
    uint8_t* draw = DrawBuffer + RowOffsetTable[y];
    uint8_t* compare = CompareBuffer + RowOffsetTable[y];
    uint8_t* onScreen = screen ? ScreenSurface + ScreenRowTable[y] : nullptr;
    // The rows to come are fetched ahead, marked to leave the cache first.
    if (kind == ROW_OPAQUE && y + 2 < bottom)
      for (int x = 0; x < j.visibleWidth + 63; x += 64)
        _mm_prefetch(reinterpret_cast<const char*>(image.pixels.data() + at + 2 * image.stride + x), _MM_HINT_NTA);
    if (kind == ROW_EMPTY) {
      // Nothing drawn: the row is only sent.
      if (screen) CopyChangedRows(ClipRect{left, y, right, y + 1});
      continue;
    }
    DrawSendRow(draw, compare, onScreen, image.pixels.data() + at, kind == ROW_OPAQUE ? nullptr : image.mask.data() + at,
                left, right, wordLeft, screen ? wordRight : wordLeft, stream);
  }
  if (stream) _mm_sfence();
}

void ReleaseHeldImage() {
  Decoded().held = nullptr;
  g_held = HeldDraw{};
  g_layerCount = 0;
}
