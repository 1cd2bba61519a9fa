#include "kernel/Screen.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "kernel/Display.h"

namespace host {

namespace {

// Pixels `from` .. `to` - 1 of a row through the table.
void ConvertRow(const uint8_t* src, uint32_t* dst, int from, int to, const uint32_t* lut) {
  int x = from;
  // Eight pixels a step from one 64-bit read: the table look-ups are the cost.
  for (; x + 8 <= to; x += 8) {
    uint64_t v;
    std::memcpy(&v, src + x, 8);
    dst[x + 0] = lut[v & 0xFF];
    dst[x + 1] = lut[(v >> 8) & 0xFF];
    dst[x + 2] = lut[(v >> 16) & 0xFF];
    dst[x + 3] = lut[(v >> 24) & 0xFF];
    dst[x + 4] = lut[(v >> 32) & 0xFF];
    dst[x + 5] = lut[(v >> 40) & 0xFF];
    dst[x + 6] = lut[(v >> 48) & 0xFF];
    dst[x + 7] = lut[v >> 56];
  }
  for (; x < to; ++x) dst[x] = lut[src[x]];
}

#if defined(__x86_64__) || defined(__i386__)
// Where the processor has byte permutes over two registers: the table split into its
// blue, green and red bytes, each looked up 64 pixels at a time as four 128-entry
// halves, then interleaved into 32-bit pixels. The tail of a row goes through the table.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ConvertRowsWide(const ScreenFrame& frame,
                                                                             const uint32_t* lut, uint32_t* out,
                                                                             int outPitch) {
  alignas(64) uint8_t channel[3][256];
  for (int i = 0; i < 256; ++i) {
    channel[0][i] = static_cast<uint8_t>(lut[i]);
    channel[1][i] = static_cast<uint8_t>(lut[i] >> 8);
    channel[2][i] = static_cast<uint8_t>(lut[i] >> 16);
  }
  __m512i table[3][4];
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(channel[c] + 64 * q);
  const __m512i alpha = _mm512_set1_epi8(static_cast<char>(0xFF));
  const __m512i lowHalves = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i highHalves = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  const __m512i first = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i second = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  const int blocks = frame.width / 64 * 64;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
    uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
    for (int x = 0; x < blocks; x += 64) {
      __m512i index = _mm512_loadu_si512(src + x);
      __mmask64 upper = _mm512_movepi8_mask(index);
      __m512i b[3];
      for (int c = 0; c < 3; ++c)
        b[c] = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(table[c][0], index, table[c][1]),
                                      _mm512_permutex2var_epi8(table[c][2], index, table[c][3]));
      // Bytes blue, green, red, alpha per pixel; the unpacks work within 128-bit lanes,
      // so lane k of p0..p3 holds pixels 16k + 0-3, 4-7, 8-11 and 12-15.
      __m512i bgLow = _mm512_unpacklo_epi8(b[0], b[1]), bgHigh = _mm512_unpackhi_epi8(b[0], b[1]);
      __m512i raLow = _mm512_unpacklo_epi8(b[2], alpha), raHigh = _mm512_unpackhi_epi8(b[2], alpha);
      __m512i p0 = _mm512_unpacklo_epi16(bgLow, raLow), p1 = _mm512_unpackhi_epi16(bgLow, raLow);
      __m512i p2 = _mm512_unpacklo_epi16(bgHigh, raHigh), p3 = _mm512_unpackhi_epi16(bgHigh, raHigh);
      __m512i q0 = _mm512_permutex2var_epi64(p0, lowHalves, p1), q1 = _mm512_permutex2var_epi64(p2, lowHalves, p3);
      __m512i q2 = _mm512_permutex2var_epi64(p0, highHalves, p1), q3 = _mm512_permutex2var_epi64(p2, highHalves, p3);
      _mm512_storeu_si512(dst + x, _mm512_permutex2var_epi64(q0, first, q1));
      _mm512_storeu_si512(dst + x + 16, _mm512_permutex2var_epi64(q0, second, q1));
      _mm512_storeu_si512(dst + x + 32, _mm512_permutex2var_epi64(q2, first, q3));
      _mm512_storeu_si512(dst + x + 48, _mm512_permutex2var_epi64(q2, second, q3));
    }
    ConvertRow(src, dst, blocks, frame.width, lut);
  }
}
#endif

// The frame's palette as 32-bit pixels.
void PaletteTable(const ScreenFrame& frame, uint32_t* lut) {
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | (frame.palette ? frame.palette[i] : 0);
}

}  // namespace

void ConvertFrame(const ScreenFrame& frame, uint32_t* out, int outPitch) {
  if (frame.depth == 16) {
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
      uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
      for (int x = 0; x < frame.width; ++x)
        dst[x] = 0xFF000000u | display::Rgb565ToRgb(uint16_t(src[2 * x] | (src[2 * x + 1] << 8)));
    }
    return;
  }
  uint32_t lut[256];
  PaletteTable(frame, lut);
#if defined(__x86_64__) || defined(__i386__)
  static const bool wide = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  if (wide) {
    ConvertRowsWide(frame, lut, out, outPitch);
    return;
  }
#endif
  for (int y = 0; y < frame.height; ++y)
    ConvertRow(frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch, out + static_cast<ptrdiff_t>(y) * outPitch, 0,
               frame.width, lut);
}

void ConvertFrameScaled(const ScreenFrame& frame, const int* columns, int width, const int* rows, int height,
                        uint32_t* out, int outPitch) {
  uint32_t lut[256];
  PaletteTable(frame, lut);
  // A row goes through the table whole first: its pixels are then picked.
  std::vector<uint32_t> converted(static_cast<size_t>(frame.width));
  for (int y = 0; y < height; ++y) {
    uint32_t* dst = out + static_cast<ptrdiff_t>(y) * outPitch;
    // A row shown twice (scaled up) is looked up once.
    if (y > 0 && rows[y] == rows[y - 1]) {
      std::memcpy(dst, dst - outPitch, static_cast<size_t>(width) * 4);
      continue;
    }
    ConvertRow(frame.pixels + static_cast<ptrdiff_t>(rows[y]) * frame.pitch, converted.data(), 0, frame.width, lut);
    for (int x = 0; x < width; ++x) dst[x] = converted[columns[x]];
  }
}

}  // namespace host
