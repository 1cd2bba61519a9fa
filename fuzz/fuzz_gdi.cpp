// DIBs and blits on arbitrary headers and coordinates: a caller that sizes its
// buffers by the header's own rules never sees an out-of-bounds read or a crash.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/handles.h"
#include "host/host.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

int32_t Take(const uint8_t*& p, const uint8_t* end) {
  int32_t v = 0;
  if (end - p >= 4) {
    std::memcpy(&v, p, 4);
    p += 4;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    host::test::Start(host::test::TempDir("fuzz-gdi"));
    host::SetSetting("DESKTOP", "200x150");  // a small screen runs faster
    return true;
  }();
  (void)started;
  if (size < 10 * 4 + sizeof(BITMAPINFOHEADER)) return 0;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  int32_t c[10];
  for (int32_t& v : c) v = Take(p, end);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  p += sizeof h;
  h.biSize = sizeof h;
  // Keep pictures small enough to run fast.
  h.biWidth = h.biWidth % 300;
  h.biHeight = h.biHeight % 300;
  int bpp = h.biBitCount;
  int colours = bpp <= 8 ? (h.biClrUsed ? std::min<int>(h.biClrUsed, 1 << bpp) : 1 << bpp) : 0;
  if (bpp > 8) colours = 0;
  long long rows = h.biHeight < 0 ? -(long long)h.biHeight : h.biHeight;
  long long stride = ((static_cast<long long>(std::max<LONG>(h.biWidth, 0)) * std::max(bpp, 0) + 31) / 32) * 4;
  // The info block with its table, then the bits, from the rest of the input (zeros past it).
  std::vector<uint8_t> info(sizeof h + 4 * 256 + 4);
  std::memcpy(info.data(), &h, sizeof h);
  size_t tableBytes = static_cast<size_t>(colours) * 4;
  size_t avail = static_cast<size_t>(end - p);
  std::memcpy(info.data() + sizeof h, p, std::min(tableBytes, avail));
  p += std::min(tableBytes, avail);
  std::vector<uint8_t> bits(static_cast<size_t>(std::max(0LL, stride * rows)) + 4);
  std::memcpy(bits.data(), p, std::min(bits.size(), static_cast<size_t>(end - p)));
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());

  host::test::ResetDisplay();
  HWND window = host::MakeHandle<HWND>(0x6000);
  HDC dc = GetDC(window);
  HBITMAP bm = CreateDIBitmap(dc, &h, CBM_INIT, bits.data(), bi, DIB_RGB_COLORS);
  HDC mem = CreateCompatibleDC(dc);
  if (bm) SelectObject(mem, bm);
  StretchDIBits(dc, c[0] % 2000, c[1] % 2000, c[2] % 2000, c[3] % 2000, c[4] % 400, c[5] % 400,
                c[6] % 400, c[7] % 400, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY);
  UINT start = static_cast<UINT>(c[8]) % 400;
  UINT lines = rows > start ? static_cast<UINT>(rows - start) : 0;
  // `bits` holds the lines from `start` on: a caller passes a pointer into its rows.
  if (lines)
    SetDIBitsToDevice(dc, c[0] % 2000, c[1] % 2000, static_cast<DWORD>(c[2]) % 700, static_cast<DWORD>(c[3]) % 700,
                      c[4] % 400, c[5] % 400, start, lines, bits.data() + static_cast<size_t>(stride) * start, bi,
                      DIB_RGB_COLORS);
  StretchBlt(dc, c[0], c[1], c[2] % 3000, c[3] % 3000, mem, c[4], c[5], c[6] % 3000, c[7] % 3000,
             static_cast<DWORD>(c[9]));
  BitBlt(dc, c[0], c[1], c[2], c[3], mem, c[4], c[5], static_cast<DWORD>(c[9]));
  DeleteDC(mem);
  if (bm) DeleteObject(bm);
  ReleaseDC(window, dc);
  return 0;
}
