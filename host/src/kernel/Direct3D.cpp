// Direct3D immediate mode in software: the driver list, a device that runs execute
// buffers of transformed-and-lit vertices into a 16-bit 5:6:5 target, viewports,
// materials and textures. There is no depth buffer: triangles land in stream order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/d3d.h"
#include "host/host.h"
#include "host/screen.h"
#include "kernel/Display.h"

const GUID IID_IDirect3D = {0x3BBA0080, 0x2421, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirect3DTexture = {0x2CDCD9E0, 0x25A0, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

namespace host::display {
namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct DriverCaps {
  bool perspective = true;
  bool linear = true;
  DWORD depths = DDBD_16;
};

struct Controls {
  std::map<std::string, DriverCaps> caps;  // by driver name
  std::vector<int> formats{8, 16, 4};      // texture formats offered, in order
} g_controls;

std::vector<test::ExecuteRecord> g_records;
// A long run keeps only the recent records.
void Record(const test::ExecuteRecord& r) {
  if (g_records.size() >= 4096) g_records.erase(g_records.begin(), g_records.begin() + 2048);
  g_records.push_back(r);
}

DriverCaps CapsOf(const std::string& name) {
  auto it = g_controls.caps.find(name);
  return it == g_controls.caps.end() ? DriverCaps{} : it->second;
}

void FillDesc(D3DDEVICEDESC& d, const DriverCaps& c) {
  std::memset(&d, 0, sizeof d);
  d.dwSize = sizeof d;
  d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_MAXBUFFERSIZE |
              D3DDD_MAXVERTEXCOUNT;
  d.dcmColorModel = D3DCOLOR_RGB;
  d.dwDevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
  d.dpcTriCaps.dwSize = sizeof d.dpcTriCaps;
  d.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB;
  d.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_POW2 | (c.perspective ? D3DPTEXTURECAPS_PERSPECTIVE : 0);
  d.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | (c.linear ? D3DPTFILTERCAPS_LINEAR : 0);
  d.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATE;
  d.dpcLineCaps = d.dpcTriCaps;
  d.dwDeviceRenderBitDepth = c.depths;
  d.dwMaxBufferSize = 0;
  d.dwMaxVertexCount = 65535;
}

// Handles of materials and textures, shared by every device.
template <typename T>
struct Registry {
  std::map<DWORD, T*> items;
  DWORD next = 1;
  DWORD Add(T* t) {
    items[next] = t;
    return next++;
  }
  T* Find(DWORD h) const {
    auto it = items.find(h);
    return it == items.end() ? nullptr : it->second;
  }
  void Remove(T* t) {
    for (auto it = items.begin(); it != items.end();)
      it = it->second == t ? items.erase(it) : std::next(it);
  }
};

template <typename Base>
class Counted : public Base {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (refs_ == 0) return 0;
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  virtual ~Counted() = default;

 private:
  ULONG refs_ = 1;
};

class Material final : public Counted<IDirect3DMaterial> {
 public:
  ~Material() override;
  HRESULT SetMaterial(LPD3DMATERIAL m) override {
    if (!m) return DDERR_INVALIDPARAMS;
    if (FailingCall("SetMaterial")) return D3DERR_MATERIAL_SETDATA_FAILED;
    data_ = *m;
    return D3D_OK;
  }
  HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DMATERIALHANDLE handle) override;
  D3DMATERIAL data_{};
  DWORD handle_ = 0;
};
Registry<Material> g_materials;
Material::~Material() { g_materials.Remove(this); }
HRESULT Material::GetHandle(LPDIRECT3DDEVICE device, LPD3DMATERIALHANDLE handle) {
  if (!device || !handle) return DDERR_INVALIDPARAMS;
  if (FailingCall("GetHandle")) return D3DERR_MATERIAL_GETDATA_FAILED;
  if (!handle_) handle_ = g_materials.Add(this);
  *handle = handle_;
  return D3D_OK;
}

uint16_t To565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

class Viewport final : public Counted<IDirect3DViewport> {
 public:
  HRESULT SetViewport(LPD3DVIEWPORT v) override {
    if (!v || v->dwSize != sizeof(D3DVIEWPORT)) return DDERR_INVALIDPARAMS;
    if (FailingCall("SetViewport")) return D3DERR_SETVIEWPORTDATA_FAILED;
    data_ = *v;
    return D3D_OK;
  }
  HRESULT SetBackground(D3DMATERIALHANDLE h) override {
    if (!g_materials.Find(h)) return DDERR_INVALIDPARAMS;
    background_ = h;
    return D3D_OK;
  }
  HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) override;

  // The viewport's rectangle held to the target.
  RECT Bounds(const Pixels& p) const {
    long long x0 = data_.dwX, y0 = data_.dwY;
    long long x1 = x0 + data_.dwWidth, y1 = y0 + data_.dwHeight;
    return RECT{LONG(std::min<long long>(x0, p.width)), LONG(std::min<long long>(y0, p.height)),
                LONG(std::min<long long>(x1, p.width)), LONG(std::min<long long>(y1, p.height))};
  }

  D3DVIEWPORT data_{};
  DWORD background_ = 0;
  class Device* device_ = nullptr;
};

class ExecuteBuffer final : public Counted<IDirect3DExecuteBuffer> {
 public:
  explicit ExecuteBuffer(DWORD size) : bytes_(size) {}
  HRESULT Lock(LPD3DEXECUTEBUFFERDESC d) override {
    if (!d) return DDERR_INVALIDPARAMS;
    if (locked_) return D3DERR_EXECUTE_LOCKED;
    if (FailingCall("ExecuteBufferLock")) return D3DERR_EXECUTE_LOCK_FAILED;
    d->dwFlags = D3DDEB_BUFSIZE | D3DDEB_CAPS | D3DDEB_LPDATA;
    d->dwCaps = D3DDEBCAPS_SYSTEMMEMORY;
    d->dwBufferSize = static_cast<DWORD>(bytes_.size());
    d->lpData = bytes_.data();
    locked_ = true;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    if (!locked_) return D3DERR_EXECUTE_NOT_LOCKED;
    locked_ = false;
    return D3D_OK;
  }
  HRESULT SetExecuteData(LPD3DEXECUTEDATA d) override {
    if (!d) return DDERR_INVALIDPARAMS;
    data_ = *d;
    return D3D_OK;
  }
  std::vector<uint8_t> bytes_;
  D3DEXECUTEDATA data_{};
  bool locked_ = false;
};

class Texture;
Registry<Texture> g_textures;

class Texture final : public Counted<IDirect3DTexture> {
 public:
  explicit Texture(IDirectDrawSurface* s) : surface_(s) { surface_->AddRef(); }
  ~Texture() override {
    g_textures.Remove(this);
    surface_->Release();
  }
  HRESULT GetHandle(LPDIRECT3DDEVICE device, LPD3DTEXTUREHANDLE handle) override {
    if (!device || !handle) return DDERR_INVALIDPARAMS;
    if (FailingCall("TextureGetHandle")) return D3DERR_TEXTURE_CREATE_FAILED;
    if (!handle_) handle_ = g_textures.Add(this);
    *handle = handle_;
    return D3D_OK;
  }
  HRESULT Load(LPDIRECT3DTEXTURE sourceI) override {
    auto* source = static_cast<Texture*>(sourceI);
    if (!source) return DDERR_INVALIDPARAMS;
    if (FailingCall("TextureLoad")) return D3DERR_TEXTURE_LOAD_FAILED;
    PixelsPtr to = SurfacePixels(surface_), from = SurfacePixels(source->surface_);
    if (to->width != from->width || to->height != from->height || to->depth != from->depth)
      return D3DERR_TEXTURE_LOAD_FAILED;
    size_t row = static_cast<size_t>((to->width * to->depth + 7) / 8);
    for (int y = 0; y < to->height; ++y) std::memcpy(to->Row(y), from->Row(y), row);
    return D3D_OK;
  }

  // The texels as 0x00RRGGBB, rows of `width`.
  void Decode(std::vector<uint32_t>& out, int& w, int& h) const {
    PixelsPtr p = SurfacePixels(surface_);
    const PALETTEENTRY* pal = SurfacePalette(surface_);
    w = p->width;
    h = p->height;
    out.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = p->Row(y);
      for (int x = 0; x < w; ++x) {
        uint32_t c;
        if (p->depth == 16) {
          c = Rgb565ToRgb(uint16_t(row[2 * x] | (row[2 * x + 1] << 8)));
        } else {
          int i = p->depth == 8 ? row[x] : (x & 1 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
          c = (uint32_t(pal[i].peRed) << 16) | (uint32_t(pal[i].peGreen) << 8) | pal[i].peBlue;
        }
        out[static_cast<size_t>(y) * w + x] = c;
      }
    }
  }

 private:
  IDirectDrawSurface* surface_;
  DWORD handle_ = 0;
};

// One texture's texels for the length of an Execute.
struct Texels {
  std::vector<uint32_t> rgb;
  int w = 0, h = 0;
  int wMask = -1, hMask = -1;  // w - 1 and h - 1 for powers of two, else -1
  // For powers of two: the texels with each colour byte in a 16-bit lane of its own
  // (0x00RR00GG00BB), so one multiply scales all three, and log2 of the width.
  std::vector<uint64_t> spread;
  int wShift = 0;
  // For powers of two: each texel with its right-hand neighbour and the two below them
  // (wrapping), so that the filter reads all four of its texels at once.
  std::vector<uint32_t> quads;
};

struct RenderStates {
  DWORD texture = 0;
  DWORD perspective = 0;
  DWORD shade = D3DSHADE_GOURAUD;
  DWORD mag = D3DFILTER_NEAREST;
  DWORD blend = D3DTBLEND_MODULATE;
  DWORD cull = D3DCULL_CCW;
};

// Texel (x, y) with the texture repeating in both directions.
[[gnu::always_inline]] inline uint32_t TexelAt(const Texels& t, int x, int y) {
  if (t.wMask >= 0 && t.hMask >= 0) return t.rgb[static_cast<size_t>(y & t.hMask) * t.w + (x & t.wMask)];
  x %= t.w;
  y %= t.h;
  if (x < 0) x += t.w;
  if (y < 0) y += t.h;
  return t.rgb[static_cast<size_t>(y) * t.w + x];
}

// A plane's value or step in float; a sliver of a triangle can make them anything.
// Screen positions held where a pixel count still fits; what is not a number is 0.
inline double Bounded(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0e9, 1.0e9); }
// std::ceil for values near those Bounded gives, which convert to a whole number
// exactly; inline, as the library's call costs more than the rest of a row's set-up.
inline long long CeilHeld(double v) {
  long long i = static_cast<long long>(v);
  return static_cast<double>(i) < v ? i + 1 : i;
}
inline float ToFloat(double v) { return v > -1e30 ? (v < 1e30 ? static_cast<float>(v) : 1e30f) : -1e30f; }
// A colour channel from an interpolated value (NaN gives 0).
inline int Byte(float v) { return v > 0 ? (v < 255 ? static_cast<int>(v) : 255) : 0; }
// A coordinate held to +-1e6 (NaN gives -1e6).
inline float Hold(float v) { return v > -1e6f ? (v < 1e6f ? v : 1e6f) : -1e6f; }

// a + (b - a) x f / 256 on the three bytes of two 0x00RRGGBB colours at once.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t rb = (((a & 0xFF00FF) * (256 - f) + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
  uint32_t g = (((a & 0x00FF00) * (256 - f) + (b & 0x00FF00) * f) >> 8) & 0x00FF00;
  return rb | g;
}

// Floor for values already held to +-1e6.
inline int Floor(float v) {
  int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

// Inlined into the pixel loop: as a call it costs half the frame.
[[gnu::always_inline]] inline uint32_t Sample(const Texels& t, float u, float v, bool linear) {
  float fu = u * t.w, fv = v * t.h;
  // Far outside any sane range a coordinate means nothing; keep the arithmetic in int.
  fu = Hold(fu);
  fv = Hold(fv);
  if (!linear) return TexelAt(t, Floor(fu), Floor(fv));
  fu -= 0.5f;
  fv -= 0.5f;
  int x = Floor(fu), y = Floor(fv);
  int ax = static_cast<int>((fu - x) * 256), ay = static_cast<int>((fv - y) * 256);
  uint32_t c00 = TexelAt(t, x, y), c10 = TexelAt(t, x + 1, y), c01 = TexelAt(t, x, y + 1),
           c11 = TexelAt(t, x + 1, y + 1);
  return Lerp(Lerp(c00, c10, ax), Lerp(c01, c11, ax), ay);
}

// One span of a triangle's row: the interpolants at its first pixel and their steps.
struct SpanValues {
  float r, g, b, u, v, w;
  float dr, dg, db, du, dv, dw;
};

// A span to draw: its first pixel, its length and its values. A triangle's spans go to
// the pixel loop a batch at a time, so that its set-up is paid once a batch.
struct Span {
  uint8_t* out;
  long long n;
  SpanValues s;
};

// The pixel loop, one copy per kind of triangle so that no choice is made per pixel.
template <bool kTextured, bool kPerspective, bool kLinear, bool kModulate>
void DrawSpan(uint8_t* out, long long n, SpanValues s, const Texels* tex) {
  for (long long i = 0; i < n; ++i) {
    int ir = Byte(s.r), ig = Byte(s.g), ib = Byte(s.b);
    if constexpr (kTextured) {
      float su = s.u, sv = s.v;
      if constexpr (kPerspective) {
        float inv = s.w != 0 ? 1.0f / s.w : 0.0f;
        su *= inv;
        sv *= inv;
      }
      uint32_t t = Sample(*tex, su, sv, kLinear);
      int tr = (t >> 16) & 0xFF, tg = (t >> 8) & 0xFF, tb = t & 0xFF;
      if constexpr (kModulate) {
        // x / 255 as a shift: the factor 0..255 widened to 0..256.
        ir = (tr * (ir + (ir >> 7))) >> 8;
        ig = (tg * (ig + (ig >> 7))) >> 8;
        ib = (tb * (ib + (ib >> 7))) >> 8;
      } else {
        ir = tr;
        ig = tg;
        ib = tb;
      }
      s.u += s.du;
      s.v += s.dv;
      s.w += s.dw;
    }
    uint16_t px = To565(ir, ig, ib);
    std::memcpy(out + 2 * i, &px, 2);
    s.r += s.dr;
    s.g += s.dg;
    s.b += s.db;
  }
}

// A 0x00RRGGBB colour with its bytes in 16-bit lanes.
inline uint64_t Spread(uint32_t c) {
  return (uint64_t(c & 0xFF0000) << 16) | ((c & 0x00FF00) << 8) | (c & 0xFF);
}
constexpr uint64_t kLanes = 0x000000FF00FF00FFull;
// Lerp on spread colours: the same sums, lane by lane, as Lerp.
inline uint64_t LerpSpread(uint64_t a, uint64_t b, uint32_t f) { return ((a * (256 - f) + b * f) >> 8) & kLanes; }

// The pixel loop for textures that repeat by masking (powers of two): the same
// arithmetic as DrawSpan, with the texture's layout held in registers and the
// filter's lerps done on all three colour bytes at once.
template <bool kPerspective, bool kLinear, bool kModulate>
void DrawMaskedSpan(uint8_t* out, long long n, SpanValues s, const Texels* tex) {
  const uint64_t* texels = tex->spread.data();
  const int wMask = tex->wMask, hMask = tex->hMask, wShift = tex->wShift;
  const float fw = static_cast<float>(tex->w), fh = static_cast<float>(tex->h);
  auto at = [&](int x, int y) { return texels[(static_cast<size_t>(y & hMask) << wShift) + (x & wMask)]; };
  for (long long i = 0; i < n; ++i) {
    float su = s.u, sv = s.v;
    if constexpr (kPerspective) {
      float inv = s.w != 0 ? 1.0f / s.w : 0.0f;
      su *= inv;
      sv *= inv;
    }
    float fu = Hold(su * fw), fv = Hold(sv * fh);
    uint64_t t;
    if constexpr (kLinear) {
      fu -= 0.5f;
      fv -= 0.5f;
      int x = Floor(fu), y = Floor(fv);
      uint32_t ax = static_cast<uint32_t>((fu - x) * 256), ay = static_cast<uint32_t>((fv - y) * 256);
      t = LerpSpread(LerpSpread(at(x, y), at(x + 1, y), ax), LerpSpread(at(x, y + 1), at(x + 1, y + 1), ax), ay);
    } else {
      t = at(Floor(fu), Floor(fv));
    }
    int tr = static_cast<int>(t >> 32), tg = static_cast<int>(t >> 16) & 0xFF, tb = static_cast<int>(t) & 0xFF;
    int ir, ig, ib;
    if constexpr (kModulate) {
      ir = Byte(s.r);
      ig = Byte(s.g);
      ib = Byte(s.b);
      ir = (tr * (ir + (ir >> 7))) >> 8;
      ig = (tg * (ig + (ig >> 7))) >> 8;
      ib = (tb * (ib + (ib >> 7))) >> 8;
    } else {
      ir = tr;
      ig = tg;
      ib = tb;
    }
    uint16_t px = To565(ir, ig, ib);
    std::memcpy(out + 2 * i, &px, 2);
    s.u += s.du;
    s.v += s.dv;
    s.w += s.dw;
    s.r += s.dr;
    s.g += s.dg;
    s.b += s.db;
  }
}

#if defined(__x86_64__)
// The same loop sixteen pixels at a time where the processor has 512-bit vectors:
// lane k starts at the span's start plus k steps and then steps by sixteen.
// The filter's lerps are Lerp's sums, lane by lane; the last step writes only the lanes
// still inside the span (the texel reads are masked into the texture whatever the lane).
template <bool kPerspective, bool kLinear, bool kModulate>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) void DrawMaskedSpansWide(const Span* spans, int count,
                                                                                        const Texels* tex) {
  const int* texels = reinterpret_cast<const int*>(tex->rgb.data());
  const uint32_t* quads = tex->quads.data();
  // Gathers dword 0 and 1 (then 2 and 3) of each quad of two vectors of four quads.
  const __m512i firstHalf = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const __m512i secondHalf = _mm512_setr_epi32(2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
  const __m512i lowEights = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  const __m512i highEights = _mm512_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m512i wMask = _mm512_set1_epi32(tex->wMask), hMask = _mm512_set1_epi32(tex->hMask);
  const __m128i wShift = _mm_cvtsi32_si128(tex->wShift);
  const __m512 fw = _mm512_set1_ps(static_cast<float>(tex->w)), fh = _mm512_set1_ps(static_cast<float>(tex->h));
  const __m512 low = _mm512_set1_ps(-1e6f), high = _mm512_set1_ps(1e6f), zero = _mm512_setzero_ps();
  const __m512i full = _mm512_set1_epi16(256);
  const __m512i rbMask = _mm512_set1_epi32(0xFF00FF), gMask = _mm512_set1_epi32(0x00FF00);
  const __m512 steps = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  auto lanes = [&](float a, float d) __attribute__((target("avx512f"))) {
    return _mm512_fmadd_ps(steps, _mm512_set1_ps(d), _mm512_set1_ps(a));
  };
  auto floor = [](__m512 x) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) { return _mm512_roundscale_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); };
  auto index = [&](__m512i x, __m512i y) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) {
    return _mm512_add_epi32(_mm512_sll_epi32(_mm512_and_si512(y, hMask), wShift), _mm512_and_si512(x, wMask));
  };
  // Lerp's sums in 16-bit halves: each byte times a factor of at most 256 and their sum
  // stay below 65,536, so red and blue share a word pair and green has its own.
  auto lerp = [&](__m512i a, __m512i c, __m512i f) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) {
    __m512i f2 = _mm512_or_si512(f, _mm512_slli_epi32(f, 16));
    __m512i nf2 = _mm512_sub_epi16(full, f2);
    __m512i rb = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(a, rbMask), nf2),
                                  _mm512_mullo_epi16(_mm512_and_si512(c, rbMask), f2));
    __m512i gg = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi32(_mm512_and_si512(a, gMask), 8), nf2),
                                  _mm512_mullo_epi16(_mm512_srli_epi32(_mm512_and_si512(c, gMask), 8), f2));
    return _mm512_or_si512(_mm512_srli_epi16(rb, 8), _mm512_and_si512(gg, gMask));
  };
  auto byte = [&](__m512 x) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) {
    return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(x, zero), _mm512_set1_ps(255.0f)));
  };
  for (int k = 0; k < count; ++k) {
  uint8_t* out = spans[k].out;
  const long long n = spans[k].n;
  const SpanValues& s = spans[k].s;
  __m512 u = lanes(s.u, s.du), v = lanes(s.v, s.dv), w = lanes(s.w, s.dw);
  __m512 r = lanes(s.r, s.dr), g = lanes(s.g, s.dg), b = lanes(s.b, s.db);
  const __m512 du = _mm512_set1_ps(16 * s.du), dv = _mm512_set1_ps(16 * s.dv), dw = _mm512_set1_ps(16 * s.dw);
  const __m512 dr = _mm512_set1_ps(16 * s.dr), dg = _mm512_set1_ps(16 * s.dg), db = _mm512_set1_ps(16 * s.db);
  // The lit colour as factors 0..256; a span that does not change it works them out once.
  auto factor = [&](__m512 lit) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) {
    __m512i l = byte(lit);
    return _mm512_add_epi32(l, _mm512_srli_epi32(l, 7));
  };
  const bool flat = s.dr == 0 && s.dg == 0 && s.db == 0;
  __m512i fr = factor(r), fg = factor(g), fb = factor(b);
  for (long long i = 0; i < n; i += 16) {
    __m512 su = u, sv = v;
    if constexpr (kPerspective) {
      __m512 inv = _mm512_maskz_div_ps(_mm512_cmp_ps_mask(w, zero, _CMP_NEQ_UQ), _mm512_set1_ps(1.0f), w);
      su = _mm512_mul_ps(su, inv);
      sv = _mm512_mul_ps(sv, inv);
    }
    // Held as Hold does: what is not a number goes to the low end.
    __m512 fu = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(su, fw), low), high);
    __m512 fv = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(sv, fh), low), high);
    __m512i t;
    if constexpr (kLinear) {
      fu = _mm512_sub_ps(fu, _mm512_set1_ps(0.5f));
      fv = _mm512_sub_ps(fv, _mm512_set1_ps(0.5f));
      __m512 xf = floor(fu), yf = floor(fv);
      __m512i x = _mm512_cvttps_epi32(xf), y = _mm512_cvttps_epi32(yf);
      __m512i ax = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(fu, xf), _mm512_set1_ps(256.0f)));
      __m512i ay = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(fv, yf), _mm512_set1_ps(256.0f)));
      // Each pixel's four texels as one 16-byte read.
      alignas(64) int32_t at[16];
      _mm512_store_si512(at, index(x, y));
      auto four = [&](int k) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))) {
        __m512i q = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + 4 * at[k])));
        q = _mm512_inserti32x4(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + 4 * at[k + 1])), 1);
        q = _mm512_inserti32x4(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + 4 * at[k + 2])), 2);
        return _mm512_inserti32x4(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + 4 * at[k + 3])), 3);
      };
      __m512i q0 = four(0), q1 = four(4), q2 = four(8), q3 = four(12);
      __m512i a01 = _mm512_permutex2var_epi32(q0, firstHalf, q1), b01 = _mm512_permutex2var_epi32(q2, firstHalf, q3);
      __m512i a23 = _mm512_permutex2var_epi32(q0, secondHalf, q1), b23 = _mm512_permutex2var_epi32(q2, secondHalf, q3);
      __m512i c00 = _mm512_permutex2var_epi32(a01, lowEights, b01);
      __m512i c10 = _mm512_permutex2var_epi32(a01, highEights, b01);
      __m512i c01 = _mm512_permutex2var_epi32(a23, lowEights, b23);
      __m512i c11 = _mm512_permutex2var_epi32(a23, highEights, b23);
      t = lerp(lerp(c00, c10, ax), lerp(c01, c11, ax), ay);
    } else {
      t = _mm512_i32gather_epi32(index(_mm512_cvttps_epi32(floor(fu)), _mm512_cvttps_epi32(floor(fv))), texels, 4);
    }
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    __m512i tr = _mm512_and_si512(_mm512_srli_epi32(t, 16), lowByte);
    __m512i tg = _mm512_and_si512(_mm512_srli_epi32(t, 8), lowByte);
    __m512i tb = _mm512_and_si512(t, lowByte);
    if constexpr (kModulate) {
      if (!flat) fr = factor(r), fg = factor(g), fb = factor(b);
      tr = _mm512_srli_epi32(_mm512_mullo_epi32(tr, fr), 8);
      tg = _mm512_srli_epi32(_mm512_mullo_epi32(tg, fg), 8);
      tb = _mm512_srli_epi32(_mm512_mullo_epi32(tb, fb), 8);
    }
    __m512i px = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(_mm512_srli_epi32(tr, 3), 11),
                                                 _mm512_slli_epi32(_mm512_srli_epi32(tg, 2), 5)),
                                 _mm512_srli_epi32(tb, 3));
    __m256i words = _mm512_cvtepi32_epi16(px);
    if (n - i >= 16)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), words);
    else
      _mm256_mask_storeu_epi16(out + 2 * i, static_cast<__mmask16>((1u << (n - i)) - 1), words);
    u = _mm512_add_ps(u, du), v = _mm512_add_ps(v, dv), w = _mm512_add_ps(w, dw);
    r = _mm512_add_ps(r, dr), g = _mm512_add_ps(g, dg), b = _mm512_add_ps(b, db);
  }
  }
}
#endif

using SpanFn = void (*)(const Span*, int, const Texels*);
template <void (*kOne)(uint8_t*, long long, SpanValues, const Texels*)>
void EachSpan(const Span* spans, int count, const Texels* tex) {
  for (int k = 0; k < count; ++k) kOne(spans[k].out, spans[k].n, spans[k].s, tex);
}
template <bool kPerspective, bool kLinear, bool kModulate>
SpanFn MaskedSpan() {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  if (wide) return &DrawMaskedSpansWide<kPerspective, kLinear, kModulate>;
#endif
  return &EachSpan<&DrawMaskedSpan<kPerspective, kLinear, kModulate>>;
}
template <bool kPerspective, bool kLinear, bool kModulate>
SpanFn TexturedSpan() {
  return &EachSpan<&DrawSpan<true, kPerspective, kLinear, kModulate>>;
}
SpanFn PickSpan(const Texels* tex, bool perspective, bool linear, bool modulate) {
  if (!tex) return &EachSpan<&DrawSpan<false, false, false, false>>;
  if (!tex->spread.empty()) {
    static const SpanFn masked[8] = {
        MaskedSpan<false, false, false>(), MaskedSpan<false, false, true>(), MaskedSpan<false, true, false>(),
        MaskedSpan<false, true, true>(),   MaskedSpan<true, false, false>(), MaskedSpan<true, false, true>(),
        MaskedSpan<true, true, false>(),   MaskedSpan<true, true, true>()};
    return masked[(perspective ? 4 : 0) | (linear ? 2 : 0) | (modulate ? 1 : 0)];
  }
  static const SpanFn table[8] = {
      TexturedSpan<false, false, false>(), TexturedSpan<false, false, true>(), TexturedSpan<false, true, false>(),
      TexturedSpan<false, true, true>(),   TexturedSpan<true, false, false>(), TexturedSpan<true, false, true>(),
      TexturedSpan<true, true, false>(),   TexturedSpan<true, true, true>()};
  return table[(perspective ? 4 : 0) | (linear ? 2 : 0) | (modulate ? 1 : 0)];
}

class Device final : public Counted<IDirect3DDevice> {
 public:
  Device(IDirectDrawSurface* target, std::string name) : target_(target), name_(std::move(name)) {
    target_->AddRef();
  }
  ~Device() override {
    for (Viewport* v : viewports_) {
      v->device_ = nullptr;
      v->Release();
    }
    target_->Release();
  }

  HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (FailingCall("EnumTextureFormats")) return DDERR_GENERIC;
    for (int bits : g_controls.formats) {
      DDSURFACEDESC d{};
      d.dwSize = sizeof d;
      d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
      d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
      DDPIXELFORMAT& f = d.ddpfPixelFormat;
      f.dwSize = sizeof f;
      f.dwRGBBitCount = static_cast<DWORD>(bits);
      if (bits == 16) {
        f.dwFlags = DDPF_RGB;
        f.dwRBitMask = 0xF800;
        f.dwGBitMask = 0x07E0;
        f.dwBBitMask = 0x001F;
      } else {
        f.dwFlags = DDPF_RGB | (bits == 8 ? DDPF_PALETTEINDEXED8 : DDPF_PALETTEINDEXED4);
      }
      if (callback(&d, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
  }
  HRESULT CreateExecuteBuffer(LPD3DEXECUTEBUFFERDESC d, LPDIRECT3DEXECUTEBUFFER* out, IUnknown*) override {
    if (!d || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(d->dwFlags & D3DDEB_BUFSIZE) || d->dwBufferSize == 0 || d->dwBufferSize > (1u << 24))
      return DDERR_INVALIDPARAMS;
    if (FailingCall("CreateExecuteBuffer")) return D3DERR_EXECUTE_CREATE_FAILED;
    *out = new ExecuteBuffer(d->dwBufferSize);
    return D3D_OK;
  }
  HRESULT Execute(LPDIRECT3DEXECUTEBUFFER bufferI, LPDIRECT3DVIEWPORT viewportI, DWORD flags) override;
  HRESULT AddViewport(LPDIRECT3DVIEWPORT viewportI) override {
    auto* v = static_cast<Viewport*>(viewportI);
    if (!v) return DDERR_INVALIDPARAMS;
    if (FailingCall("AddViewport")) return DDERR_GENERIC;
    if (v->device_) return DDERR_INVALIDPARAMS;
    v->AddRef();
    v->device_ = this;
    viewports_.push_back(v);
    return D3D_OK;
  }
  HRESULT BeginScene() override {
    if (inScene_) return D3DERR_SCENE_IN_SCENE;
    if (FailingCall("BeginScene")) return D3DERR_SCENE_BEGIN_FAILED;
    inScene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    if (FailingCall("EndScene")) return D3DERR_SCENE_END_FAILED;
    return D3D_OK;
  }

  IDirectDrawSurface* target_;

 private:
  void Triangle(Pixels& p, const RECT& clip, const D3DTLVERTEX* v[3], test::ExecuteRecord& rec);
  const Texels* TexelsOf(DWORD handle);

  std::string name_;
  std::vector<Viewport*> viewports_;
  RenderStates states_;
  std::map<DWORD, Texels> texels_;  // decoded for this Execute
  bool inScene_ = false;
};

HRESULT Viewport::Clear(DWORD count, LPD3DRECT rects, DWORD flags) {
  if (!device_) return DDERR_INVALIDPARAMS;
  if (count && !rects) return DDERR_INVALIDPARAMS;
  if (FailingCall("Clear")) return DDERR_GENERIC;
  if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
  Material* m = g_materials.Find(background_);
  uint16_t c = 0;
  if (m) c = To565(Channel(m->data_.diffuse.r), Channel(m->data_.diffuse.g), Channel(m->data_.diffuse.b));
  PixelsPtr p = SurfacePixels(device_->target_);
  if (p->depth != 16) return DDERR_INVALIDPIXELFORMAT;
  RECT b = Bounds(*p);
  for (DWORD i = 0; i < count; ++i) {
    LONG x0 = std::max(rects[i].x1, b.left), y0 = std::max(rects[i].y1, b.top);
    LONG x1 = std::min(rects[i].x2, b.right), y1 = std::min(rects[i].y2, b.bottom);
    for (LONG y = y0; y < y1; ++y) {
      uint8_t* row = p->Row(y);
      for (LONG x = x0; x < x1; ++x) std::memcpy(row + 2 * x, &c, 2);
    }
  }
  SurfaceWritten(device_->target_);
  return D3D_OK;
}

const Texels* Device::TexelsOf(DWORD handle) {
  Texture* t = g_textures.Find(handle);
  if (!t) return nullptr;
  auto it = texels_.find(handle);
  if (it == texels_.end()) {
    it = texels_.emplace(handle, Texels{}).first;
    Texels& x = it->second;
    t->Decode(x.rgb, x.w, x.h);
    auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    x.wMask = pow2(x.w) ? x.w - 1 : -1;
    x.hMask = pow2(x.h) ? x.h - 1 : -1;
    if (x.wMask >= 0 && x.hMask >= 0) {
      x.spread.resize(x.rgb.size());
      for (size_t i = 0; i < x.rgb.size(); ++i) x.spread[i] = Spread(x.rgb[i]);
      while ((1 << x.wShift) < x.w) ++x.wShift;
      x.quads.resize(4 * x.rgb.size());
      for (int ty = 0; ty < x.h; ++ty)
        for (int tx = 0; tx < x.w; ++tx) {
          size_t at = static_cast<size_t>(ty) * x.w + tx;
          auto texel = [&](int cx, int cy) {
            return x.rgb[static_cast<size_t>(cy & x.hMask) * x.w + (cx & x.wMask)];
          };
          x.quads[4 * at] = texel(tx, ty);
          x.quads[4 * at + 1] = texel(tx + 1, ty);
          x.quads[4 * at + 2] = texel(tx, ty + 1);
          x.quads[4 * at + 3] = texel(tx + 1, ty + 1);
        }
    }
  }
  return it->second.w > 0 && it->second.h > 0 ? &it->second : nullptr;
}

void Device::Triangle(Pixels& p, const RECT& clip, const D3DTLVERTEX* v[3], test::ExecuteRecord& rec) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(v[i]->sx) || !std::isfinite(v[i]->sy) || !std::isfinite(v[i]->rhw) ||
        !std::isfinite(v[i]->tu) || !std::isfinite(v[i]->tv))
      return;
  double x0 = v[0]->sx, y0 = v[0]->sy, x1 = v[1]->sx, y1 = v[1]->sy, x2 = v[2]->sx, y2 = v[2]->sy;
  double area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);  // > 0: clockwise on the screen
  if (area == 0) return;
  if (states_.cull == D3DCULL_CCW && area < 0) return;
  if (states_.cull == D3DCULL_CW && area > 0) return;
  ++rec.trianglesByTexture[states_.texture];

  const Texels* tex = states_.texture ? TexelsOf(states_.texture) : nullptr;
  bool persp = states_.perspective != 0;
  bool linear = states_.mag == D3DFILTER_LINEAR;
  bool gouraud = states_.shade == D3DSHADE_GOURAUD;
  SpanFn span = PickSpan(tex, persp, linear, states_.blend == D3DTBLEND_MODULATE);

  // Attributes as planes over the screen: a(x, y) = a0 + dx (x - x0) + dy (y - y0).
  struct Plane {
    double a0, dx, dy;
  };
  auto plane = [&](double a, double b, double c) {
    double dx = ((b - a) * (y2 - y0) - (c - a) * (y1 - y0)) / area;
    double dy = ((c - a) * (x1 - x0) - (b - a) * (x2 - x0)) / area;
    return Plane{a, dx, dy};
  };
  auto channel = [&](int i, int shift) { return double((v[i]->color >> shift) & 0xFF); };
  Plane col[3];
  for (int k = 0; k < 3; ++k) {
    int shift = 16 - 8 * k;
    col[k] = gouraud ? plane(channel(0, shift), channel(1, shift), channel(2, shift)) : Plane{channel(0, shift), 0, 0};
  }
  Plane pu{}, pv{}, pw{};
  if (tex) {
    if (persp) {
      pu = plane(v[0]->tu * v[0]->rhw, v[1]->tu * v[1]->rhw, v[2]->tu * v[2]->rhw);
      pv = plane(v[0]->tv * v[0]->rhw, v[1]->tv * v[1]->rhw, v[2]->tv * v[2]->rhw);
      pw = plane(v[0]->rhw, v[1]->rhw, v[2]->rhw);
    } else {
      pu = plane(v[0]->tu, v[1]->tu, v[2]->tu);
      pv = plane(v[0]->tv, v[1]->tv, v[2]->tv);
    }
  }

  // Rows whose centres lie inside, held to the clip rectangle.
  double top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
  long long rowFirst = std::max<long long>(clip.top, CeilHeld(Bounded(top) - 0.5));
  long long rowEnd = std::min<long long>(clip.bottom, CeilHeld(Bounded(bottom) - 0.5));
  // Each edge from vertex e to the next, its differences worked out once.
  struct Edge {
    double ax, ay, by, dx, dy;
  };
  const double xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  Edge edges[3];
  for (int e = 0; e < 3; ++e) {
    int n = (e + 1) % 3;
    edges[e] = Edge{xs[e], ys[e], ys[n], xs[n] - xs[e], ys[n] - ys[e]};
  }
  const float steps[6] = {ToFloat(col[0].dx), ToFloat(col[1].dx), ToFloat(col[2].dx),
                          ToFloat(pu.dx),     ToFloat(pv.dx),     ToFloat(pw.dx)};
  constexpr int kBatch = 32;
  Span batch[kBatch];
  int queued = 0;
  for (long long y = rowFirst; y < rowEnd; ++y) {
    double cy = y + 0.5;
    double left = 1e300, right = -1e300;
    for (const Edge& g : edges) {
      if ((cy < g.ay) == (cy < g.by)) continue;  // the row's centre does not cross this edge
      double x = g.ax + (cy - g.ay) * g.dx / g.dy;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (left > right) continue;
    long long xFirst = std::max<long long>(clip.left, CeilHeld(Bounded(left) - 0.5));
    long long xEnd = std::min<long long>(clip.right, CeilHeld(Bounded(right) - 0.5));
    if (xFirst >= xEnd) continue;
    double fx = xFirst + 0.5 - x0, fy = cy - y0;
    auto start = [&](const Plane& q) { return ToFloat(q.a0 + q.dx * fx + q.dy * fy); };
    SpanValues sv{start(col[0]), start(col[1]), start(col[2]), start(pu), start(pv), start(pw),
                  steps[0],      steps[1],      steps[2],      steps[3],  steps[4],  steps[5]};
    batch[queued++] = Span{p.Row(static_cast<int>(y)) + 2 * xFirst, xEnd - xFirst, sv};
    if (queued == kBatch) {
      span(batch, queued, tex);
      queued = 0;
    }
  }
  if (queued) span(batch, queued, tex);
}

HRESULT Device::Execute(LPDIRECT3DEXECUTEBUFFER bufferI, LPDIRECT3DVIEWPORT viewportI, DWORD) {
  auto* buffer = static_cast<ExecuteBuffer*>(bufferI);
  auto* viewport = static_cast<Viewport*>(viewportI);
  if (!buffer || !viewport || viewport->device_ != this) return DDERR_INVALIDPARAMS;
  if (buffer->locked_) return D3DERR_EXECUTE_LOCKED;
  if (FailingCall("Execute")) return D3DERR_EXECUTE_FAILED;
  PixelsPtr target = SurfacePixels(target_);
  if (target->depth != 16) return DDERR_INVALIDPIXELFORMAT;

  test::ExecuteRecord rec;
  texels_.clear();
  const std::vector<uint8_t>& bytes = buffer->bytes_;
  const D3DEXECUTEDATA& d = buffer->data_;
  const uint64_t size = bytes.size();
  // Offsets and counts come from the program: each is checked against the buffer.
  auto fail = [&] {
    rec.result = D3DERR_EXECUTE_FAILED;
    Record(rec);
    SurfaceWritten(target_);
    return D3DERR_EXECUTE_FAILED;
  };
  if (uint64_t(d.dwVertexOffset) + uint64_t(d.dwVertexCount) * sizeof(D3DTLVERTEX) > size) return fail();
  if (uint64_t(d.dwInstructionOffset) + d.dwInstructionLength > size) return fail();
  std::vector<D3DTLVERTEX> source(d.dwVertexCount), work(d.dwVertexCount);
  if (d.dwVertexCount)
    std::memcpy(source.data(), bytes.data() + d.dwVertexOffset, d.dwVertexCount * sizeof(D3DTLVERTEX));
  RECT clip = viewport->Bounds(*target);

  uint64_t at = d.dwInstructionOffset, end = uint64_t(d.dwInstructionOffset) + d.dwInstructionLength;
  while (at < end) {
    if (end - at < sizeof(D3DINSTRUCTION)) return fail();
    D3DINSTRUCTION ins;
    std::memcpy(&ins, bytes.data() + at, sizeof ins);
    at += sizeof ins;
    uint64_t body = uint64_t(ins.bSize) * ins.wCount;
    if (body > end - at) return fail();
    ++rec.instructions;
    const uint8_t* data = bytes.data() + at;
    switch (ins.bOpcode) {
      case D3DOP_EXIT:
        at = end;
        continue;
      case D3DOP_PROCESSVERTICES:
        if (ins.wCount && ins.bSize < sizeof(D3DPROCESSVERTICES)) return fail();
        for (WORD i = 0; i < ins.wCount; ++i) {
          D3DPROCESSVERTICES pv;
          std::memcpy(&pv, data + size_t(i) * ins.bSize, sizeof pv);
          if (uint64_t(pv.wStart) + pv.dwCount > source.size() || uint64_t(pv.wDest) + pv.dwCount > work.size())
            return fail();
          // Vertices arrive transformed and lit: every operation only copies them.
          std::copy_n(source.begin() + pv.wStart, pv.dwCount, work.begin() + pv.wDest);
        }
        break;
      case D3DOP_STATERENDER:
        if (ins.wCount && ins.bSize < sizeof(D3DSTATE)) return fail();
        for (WORD i = 0; i < ins.wCount; ++i) {
          DWORD st[2];
          std::memcpy(st, data + size_t(i) * ins.bSize, sizeof st);
          rec.states.emplace_back(st[0], st[1]);
          switch (st[0]) {
            case D3DRENDERSTATE_TEXTUREHANDLE: states_.texture = st[1]; break;
            case D3DRENDERSTATE_TEXTUREPERSPECTIVE: states_.perspective = st[1]; break;
            case D3DRENDERSTATE_SHADEMODE: states_.shade = st[1]; break;
            case D3DRENDERSTATE_TEXTUREMAG: states_.mag = st[1]; break;
            case D3DRENDERSTATE_TEXTUREMAPBLEND: states_.blend = st[1]; break;
            case D3DRENDERSTATE_CULLMODE: states_.cull = st[1]; break;
            default: break;
          }
        }
        break;
      case D3DOP_TRIANGLE:
        if (ins.wCount && ins.bSize < sizeof(D3DTRIANGLE)) return fail();
        for (WORD i = 0; i < ins.wCount; ++i) {
          D3DTRIANGLE t;
          std::memcpy(&t, data + size_t(i) * ins.bSize, sizeof t);
          if (t.v1 >= work.size() || t.v2 >= work.size() || t.v3 >= work.size()) return fail();
          const D3DTLVERTEX* v[3] = {&work[t.v1], &work[t.v2], &work[t.v3]};
          Triangle(*target, clip, v, rec);
        }
        break;
      default:
        if (ins.bOpcode == 0 || ins.bOpcode > D3DOP_SETSTATUS) return fail();
        break;  // other instructions change nothing a transformed-and-lit stream needs
    }
    at += body;
  }
  rec.result = D3D_OK;
  Record(rec);
  SurfaceWritten(target_);
  return D3D_OK;
}

class Direct3D final : public Counted<IDirect3D> {
 public:
  explicit Direct3D(bool hardware) : hardware_(hardware) {}
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (FailingCall("EnumDevices")) return DDERR_GENERIC;
    D3DDEVICEDESC hw, sw;
    if (hardware_) {
      FillDesc(hw, CapsOf("Direct3D HAL"));
      std::memset(&sw, 0, sizeof sw);
      sw.dwSize = sizeof sw;
      GUID g = IID_IDirect3DHALDevice;
      char desc[] = "Direct3D HAL", name[] = "Direct3D HAL";
      if (callback(&g, desc, name, &hw, &sw, context) == D3DENUMRET_CANCEL) return D3D_OK;
    }
    std::memset(&hw, 0, sizeof hw);
    hw.dwSize = sizeof hw;
    FillDesc(sw, CapsOf("RGB Emulation"));
    GUID g = IID_IDirect3DRGBDevice;
    char desc[] = "Microsoft Direct3D RGB Software Emulation", name[] = "RGB Emulation";
    callback(&g, desc, name, &hw, &sw, context);
    return D3D_OK;
  }
  HRESULT CreateMaterial(LPDIRECT3DMATERIAL* out, IUnknown*) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (FailingCall("CreateMaterial")) return D3DERR_MATERIAL_CREATE_FAILED;
    *out = new Material();
    return D3D_OK;
  }
  HRESULT CreateViewport(LPDIRECT3DVIEWPORT* out, IUnknown*) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (FailingCall("CreateViewport")) return DDERR_GENERIC;
    *out = new Viewport();
    return D3D_OK;
  }

 private:
  bool hardware_;
};

}  // namespace

HRESULT QueryDirect3D(bool hardware, LPVOID* out) {
  if (FailingCall("QueryInterface")) return E_NOINTERFACE;
  *out = static_cast<IDirect3D*>(new Direct3D(hardware));
  return D3D_OK;
}

HRESULT QueryDirect3DDevice(IDirectDrawSurface* target, REFIID driver, bool hardware, LPVOID* out) {
  bool hal = SameGuid(driver, IID_IDirect3DHALDevice);
  if (hal && !hardware) return E_NOINTERFACE;
  std::string name = hal ? "Direct3D HAL" : "RGB Emulation";
  // The drivers render only the depths they list.
  PixelsPtr p = SurfacePixels(target);
  DWORD flag = p->depth == 16 ? DDBD_16 : p->depth == 8 ? DDBD_8 : 0;
  if (!(CapsOf(name).depths & flag)) return E_NOINTERFACE;
  if (FailingCall("CreateDevice")) return E_NOINTERFACE;
  *out = static_cast<IDirect3DDevice*>(new Device(target, name));
  return D3D_OK;
}

HRESULT QueryDirect3DTexture(IDirectDrawSurface* surface, LPVOID* out) {
  *out = static_cast<IDirect3DTexture*>(new Texture(surface));
  return D3D_OK;
}

void ResetDirect3D() {
  g_controls = Controls{};
  g_records.clear();
}

}  // namespace host::display

namespace host::test {
void SetDirect3DDriverCaps(const std::string& driver, bool perspective, bool linearFilter, DWORD renderDepths) {
  display::g_controls.caps[driver] = display::DriverCaps{perspective, linearFilter, renderDepths};
}
void SetDirect3DTextureFormats(const std::vector<int>& bits) { display::g_controls.formats = bits; }
void FailDirect3DCall(const std::string& call, int count) { FailDirectDrawCall(call, count); }
const std::vector<ExecuteRecord>& ExecuteRecords() { return display::g_records; }
void ClearExecuteRecords() { display::g_records.clear(); }
}  // namespace host::test
