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

  // What the texels are decoded from: the size, the rows and for palettised texels the
  // palette, as bytes, so that a decoding can be kept while they stay the same.
  void Source(std::vector<uint8_t>& out) const {
    PixelsPtr p = SurfacePixels(surface_);
    const int head[3] = {p->width, p->height, p->depth};
    const size_t row = static_cast<size_t>((p->width * p->depth + 7) / 8);
    const size_t colours = p->depth <= 8 ? size_t{1} << p->depth : 0;
    out.resize(sizeof head + row * static_cast<size_t>(std::max(p->height, 0)) + colours * sizeof(PALETTEENTRY));
    uint8_t* at = out.data();
    std::memcpy(at, head, sizeof head);
    at += sizeof head;
    for (int y = 0; y < p->height; ++y, at += row) std::memcpy(at, p->Row(y), row);
    if (colours) std::memcpy(at, SurfacePalette(surface_), colours * sizeof(PALETTEENTRY));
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
  std::vector<uint8_t> source;  // what they were decoded from (Texture::Source)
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

// A triangle as its set-up leaves it for the row loops: attributes as planes over the
// screen, a(x, y) = a0 + dx (x - x0) + dy (y - y0), each edge from vertex e to the
// next with its differences worked out once, the rows to draw and the clip rectangle.
struct Plane {
  double a0, dx, dy;
};
struct Edge {
  double ax, ay, by, dx, dy;
};
struct TriangleRows {
  double x0, y0;
  Edge edges[3];
  Plane planes[6];  // red, green, blue, u, v, w
  float steps[6];   // their steps along a row
  long long rowFirst, rowEnd;
  RECT clip;
};

// Whether the pixel loops may use 512-bit vectors where the processor has them.
bool g_vectorLoops = true;

#if defined(__x86_64__)
#define DX_WIDE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,bmi2"), always_inline)) inline
#define DX_WIDE_FN __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,bmi2")))

// Thirty-two rows of a triangle: where each row's span starts in the target, its
// length (0 for a row with nothing to draw) and its values at its first pixel.
struct RowBlock {
  alignas(64) uint8_t* out[32];
  alignas(64) int32_t count[32];
  alignas(64) float start[6][32];
};

// Eight rows from `y` into the block at `at`, rows from `last` on left empty. The sums
// are the row loop's in Device::Triangle, in the same order and each rounded on its
// own (no fused multiply-add), so that both draw exactly the same pixels.
DX_WIDE void EightRows(const TriangleRows& t, Pixels& p, long long y, long long last, int at, bool colours,
                       RowBlock& b) {
  constexpr int kNear = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i ys = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y)), iota);
  const __mmask8 inside = _mm256_cmplt_epi32_mask(ys, _mm256_set1_epi32(static_cast<int>(last)));
  const __m512d cy = _mm512_add_round_pd(_mm512_cvtepi32_pd(ys), _mm512_set1_pd(0.5), kNear);
  __m512d left = _mm512_set1_pd(1e300), right = _mm512_set1_pd(-1e300);
  for (const Edge& g : t.edges) {
    // The row's centre crosses the edge where it lies on one side of one end only.
    const __m512d ay = _mm512_set1_pd(g.ay);
    const __mmask8 cross =
        _mm512_cmp_pd_mask(cy, ay, _CMP_LT_OQ) ^ _mm512_cmp_pd_mask(cy, _mm512_set1_pd(g.by), _CMP_LT_OQ);
    if (!(cross & inside)) continue;  // no row here crosses it: its divide is saved
    __m512d x = _mm512_mul_round_pd(_mm512_sub_round_pd(cy, ay, kNear), _mm512_set1_pd(g.dx), kNear);
    x = _mm512_add_round_pd(_mm512_set1_pd(g.ax), _mm512_div_round_pd(x, _mm512_set1_pd(g.dy), kNear), kNear);
    left = _mm512_mask_min_pd(left, cross, x, left);
    right = _mm512_mask_max_pd(right, cross, x, right);
  }
  const __mmask8 drawn = inside & _mm512_cmp_pd_mask(left, right, _CMP_NGT_UQ);
  // CeilHeld(Bounded(v) - 0.5).
  auto column = [&](__m512d v) __attribute__((target("avx512f"))) {
    v = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, v, _CMP_UNORD_Q), v, _mm512_setzero_pd());
    v = _mm512_min_pd(_mm512_max_pd(v, _mm512_set1_pd(-1.0e9)), _mm512_set1_pd(1.0e9));
    v = _mm512_sub_round_pd(v, _mm512_set1_pd(0.5), kNear);
    return _mm512_cvtpd_epi32(_mm512_roundscale_pd(v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
  };
  const __m256i xFirst = _mm256_max_epi32(column(left), _mm256_set1_epi32(static_cast<int>(t.clip.left)));
  const __m256i xEnd = _mm256_min_epi32(column(right), _mm256_set1_epi32(static_cast<int>(t.clip.right)));
  const __m256i count = _mm256_maskz_max_epi32(drawn, _mm256_sub_epi32(xEnd, xFirst), _mm256_setzero_si256());
  _mm256_store_si256(reinterpret_cast<__m256i*>(b.count + at), count);
  // Row(y) + 2 xFirst, for the rows drawn.
  const __m512i out = _mm512_add_epi64(
      _mm512_add_epi64(_mm512_set1_epi64(reinterpret_cast<intptr_t>(p.Row(0))),
                       _mm512_mullo_epi64(_mm512_cvtepi32_epi64(ys), _mm512_set1_epi64(p.step))),
      _mm512_slli_epi64(_mm512_cvtepi32_epi64(xFirst), 1));
  _mm512_store_si512(b.out + at, _mm512_maskz_mov_epi64(drawn, out));
  const __m512d fx = _mm512_sub_round_pd(_mm512_add_round_pd(_mm512_cvtepi32_pd(xFirst), _mm512_set1_pd(0.5), kNear),
                                         _mm512_set1_pd(t.x0), kNear);
  const __m512d fy = _mm512_sub_round_pd(cy, _mm512_set1_pd(t.y0), kNear);
  for (int q = colours ? 0 : 3; q < 6; ++q) {
    const Plane& a = t.planes[q];
    __m512d v = _mm512_add_round_pd(_mm512_set1_pd(a.a0), _mm512_mul_round_pd(_mm512_set1_pd(a.dx), fx, kNear), kNear);
    v = _mm512_add_round_pd(v, _mm512_mul_round_pd(_mm512_set1_pd(a.dy), fy, kNear), kNear);
    // ToFloat: held to +-1e30, what is not a number going to the low end.
    v = _mm512_min_pd(_mm512_max_pd(v, _mm512_set1_pd(-1e30)), _mm512_set1_pd(1e30));
    _mm256_store_ps(b.start[q] + at, _mm512_cvtpd_ps(v));
  }
}

// How a texel meets the lit colour: as it is, modulated by one colour for the whole
// triangle, or by a colour that changes across it.
enum Light { kDecal, kOneColour, kShaded };

// A pixel loop for textures that repeat by masking (powers of two), sixteen pixels at a
// time, its lanes filled from one row after another so that short rows waste none.
// Lane values are a row's start plus k steps; the filter's sums are Lerp's and the
// lit colour's as in DrawMaskedSpan, on 16-bit lanes. Texture coordinates are worked
// in 256ths of a texel (scaled by a power of two, their roundings are those in texels)
// so that one conversion gives both the texel and the filter's weight.
template <bool kPerspective, bool kLinear, Light kLight>
DX_WIDE_FN void DrawTriangleWide(const TriangleRows& t, Pixels& p, const Texels* tex) {
  constexpr int kLanes = 1024;  // pixels shaded between copies to the target
  alignas(64) int32_t lanes[kLanes + 96];  // each pixel's row in the block | its step k << 5
  alignas(64) uint16_t stage[kLanes + 16];
  RowBlock block;
  uint8_t* pieceOut[32];  // where a buffer's stretches go when a block's rows do not fit at once
  int32_t pieceCount[32];

  const float uScale = 256.0f * static_cast<float>(tex->w), vScale = 256.0f * static_cast<float>(tex->h);
  const __m512 du = _mm512_set1_ps(t.steps[3] * uScale), dv = _mm512_set1_ps(t.steps[4] * vScale);
  const __m512 dw = _mm512_set1_ps(t.steps[5]);
  const __m512 dr = _mm512_set1_ps(t.steps[0]), dg = _mm512_set1_ps(t.steps[1]), db = _mm512_set1_ps(t.steps[2]);
  const __m512 uHigh = _mm512_set1_ps(1e6f * uScale), uLow = _mm512_set1_ps(-1e6f * uScale);
  const __m512 vHigh = _mm512_set1_ps(1e6f * vScale), vLow = _mm512_set1_ps(-1e6f * vScale);
  // Bounds beyond the 32-bit range change no conversion: a value past them, or not a
  // number, converts to the same integer as the bound. Only small textures hold.
  const bool hold = 1e6f * uScale < 2147483648.0f || 1e6f * vScale < 2147483648.0f;
  const __m512 half = _mm512_set1_ps(128.0f), zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255.0f);
  const __m512i wMask = _mm512_set1_epi32(tex->wMask), hMask = _mm512_set1_epi32(tex->hMask);
  const __m128i wShift = _mm_cvtsi32_si128(tex->wShift), quadShift = _mm_cvtsi32_si128(tex->wShift + 4);
  const __m512i quadColumn = _mm512_set1_epi32(tex->wMask << 4);
  const __m512i rbMask = _mm512_set1_epi32(0x00FF00FF);
  // Byte 0 of each dword (a filter weight) to both its words.
  const __m512i weightBytes = _mm512_broadcast_i32x4(_mm_setr_epi32(
      static_cast<int>(0x80008000u), static_cast<int>(0x80048004u), static_cast<int>(0x80088008u),
      static_cast<int>(0x800C800Cu)));
  const __m512i laneSteps = _mm512_setr_epi32(0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 480);
  const __m512i sixteenSteps = _mm512_set1_epi32(16 << 5);
  const int* texels = reinterpret_cast<const int*>(tex->rgb.data());
  const char* quads = reinterpret_cast<const char*>(tex->quads.data());

  // The lit colour 0..255 as the factor 0..256 that x / 255 becomes as a shift.
  auto factor = [&](__m512 lit) __attribute__((target("avx512f"))) {
    __m512i l = _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(lit, zero), top));
    return _mm512_add_epi32(l, _mm512_srli_epi32(l, 7));
  };
  // a + (b - a) f / 256 rounded down on 16-bit lanes, f2 = 2f: Lerp's sum, as
  // (b - a) << 7 and 2f both fit a signed word.
  auto lerp = [](__m512i a, __m512i b, __m512i f2) __attribute__((target("avx512f,avx512bw"))) {
    return _mm512_add_epi16(a, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(b, a), 7), f2));
  };
  __m512i oneRb = _mm512_setzero_si512(), oneG = _mm512_setzero_si512();
  if constexpr (kLight == kOneColour) {
    // Every row starts with the same colour: the first vertex's.
    auto one = [&](int q) __attribute__((target("avx512f"))) {
      return factor(_mm512_set1_ps(ToFloat(t.planes[q].a0)));
    };
    oneRb = _mm512_or_si512(_mm512_slli_epi32(one(0), 21), _mm512_slli_epi32(one(2), 5));
    oneG = _mm512_slli_epi32(one(1), 6);
  }
  const __m512i oneG2 = _mm512_or_si512(oneG, _mm512_slli_epi32(oneG, 16));  // for both words
  const __m512i greenHigh = _mm512_set1_epi32(0x00FF0000);
  const __m512i lowWords = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                                            24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);

  for (long long y = t.rowFirst; y < t.rowEnd; y += 32) {
    const int rows = static_cast<int>(std::min<long long>(32, t.rowEnd - y));
    for (int at = 0; at < rows; at += 8) EightRows(t, p, y + at, t.rowEnd, at, kLight == kShaded, block);
    // Without perspective the filter's half texel is taken off the rows' starts.
    const __m512 off = kLinear && !kPerspective ? half : zero;
    const __m512 u0 = _mm512_fmsub_ps(_mm512_load_ps(block.start[3]), _mm512_set1_ps(uScale), off);
    const __m512 u1 = _mm512_fmsub_ps(_mm512_load_ps(block.start[3] + 16), _mm512_set1_ps(uScale), off);
    const __m512 v0 = _mm512_fmsub_ps(_mm512_load_ps(block.start[4]), _mm512_set1_ps(vScale), off);
    const __m512 v1 = _mm512_fmsub_ps(_mm512_load_ps(block.start[4] + 16), _mm512_set1_ps(vScale), off);
    const __m512 w0 = _mm512_load_ps(block.start[5]), w1 = _mm512_load_ps(block.start[5] + 16);
    __m512 r0 = zero, r1 = zero, g0 = zero, g1 = zero, b0 = zero, b1 = zero;
    if constexpr (kLight == kShaded) {
      r0 = _mm512_load_ps(block.start[0]), r1 = _mm512_load_ps(block.start[0] + 16);
      g0 = _mm512_load_ps(block.start[1]), g1 = _mm512_load_ps(block.start[1] + 16);
      b0 = _mm512_load_ps(block.start[2]), b1 = _mm512_load_ps(block.start[2] + 16);
    }

    // The block's rows go through the lane buffer together where they fit; else a
    // buffer at a time, row s from its step k on, a row that does not fit going on in
    // the next. Each buffer's pixels go to `pieces` stretches of the target.
    // Counts past `rows` are a block before's.
    const __mmask32 inBlock = _bzhi_u32(~0u, static_cast<unsigned>(rows));
    const int total = _mm512_reduce_add_epi32(
        _mm512_add_epi32(_mm512_maskz_load_epi32(static_cast<__mmask16>(inBlock), block.count),
                         _mm512_maskz_load_epi32(static_cast<__mmask16>(inBlock >> 16), block.count + 16)));
    for (int s = 0, k = 0;;) {
      int used = 0, pieces = 0;
      uint8_t* const* outs = block.out;
      const int32_t* counts = block.count;
      if (total <= kLanes) {
        for (; s < rows; ++s) {
          const int n = block.count[s];
          // Two steps whatever the length, so that a short row takes no branch; what is
          // past its end is written over by the next row or is spare.
          __m512i lane = _mm512_add_epi32(_mm512_set1_epi32(s), laneSteps);
          _mm512_storeu_si512(lanes + used, lane);
          lane = _mm512_add_epi32(lane, sixteenSteps);
          _mm512_storeu_si512(lanes + used + 16, lane);
          for (int j = 32; j < n; j += 16) {
            lane = _mm512_add_epi32(lane, sixteenSteps);
            _mm512_storeu_si512(lanes + used + j, lane);
          }
          used += n;
        }
        pieces = rows;
      } else {
        for (; s < rows; ++s, k = 0) {
          const int left = block.count[s] - k;
          if (left <= 0) continue;
          const int n = std::min(left, kLanes - used);
          __m512i lane = _mm512_add_epi32(_mm512_set1_epi32(s | (k << 5)), laneSteps);
          for (int j = 0; j < n; j += 16, lane = _mm512_add_epi32(lane, sixteenSteps))
            _mm512_storeu_si512(lanes + used + j, lane);
          pieceOut[pieces] = block.out[s] + 2 * k;
          pieceCount[pieces++] = n;
          used += n;
          if (n < left) {  // the buffer is full: the row goes on in the next
            k += n;
            break;
          }
          if (used == kLanes) {
            ++s;
            k = 0;
            break;
          }
        }
        outs = pieceOut;
        counts = pieceCount;
      }
      if (!used) break;
      // The last step's spare lanes, and the pair of groups after the last, whose front
      // half is worked out but never drawn.
      _mm512_storeu_si512(lanes + used, _mm512_setzero_si512());
      _mm512_storeu_si512(lanes + used + 16, _mm512_setzero_si512());
      _mm512_storeu_si512(lanes + used + 32, _mm512_setzero_si512());
      _mm512_storeu_si512(lanes + used + 48, _mm512_setzero_si512());

      // A group of sixteen pixels' sample points, where their texels are (the filter's
      // quads' offsets go to `at`), the filter's weights and the light.
      struct Front {
        __m512i ax, ay, c, fRb, fG;
      };
      auto front = [&](int i, uint32_t* at) __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"),
                                                            always_inline)) {
        Front f{};
        const __m512i lane = _mm512_load_si512(lanes + i);
        const __m512 steps = _mm512_cvtepi32_ps(_mm512_srli_epi32(lane, 5));
        __m512 fu = _mm512_fmadd_ps(steps, du, _mm512_permutex2var_ps(u0, lane, u1));
        __m512 fv = _mm512_fmadd_ps(steps, dv, _mm512_permutex2var_ps(v0, lane, v1));
        if constexpr (kPerspective) {
          __m512 w = _mm512_fmadd_ps(steps, dw, _mm512_permutex2var_ps(w0, lane, w1));
          __m512 inv = _mm512_maskz_div_ps(_mm512_cmp_ps_mask(w, zero, _CMP_NEQ_UQ), _mm512_set1_ps(1.0f), w);
          if constexpr (kLinear) {  // the filter's half texel off in the same rounding
            fu = _mm512_fmsub_ps(fu, inv, half);
            fv = _mm512_fmsub_ps(fv, inv, half);
          } else {
            fu = _mm512_mul_ps(fu, inv);
            fv = _mm512_mul_ps(fv, inv);
          }
        }
        // Held as Hold does: what is not a number goes to the low end.
        if (hold) {
          fu = _mm512_min_ps(_mm512_max_ps(fu, uLow), uHigh);
          fv = _mm512_min_ps(_mm512_max_ps(fv, vLow), vHigh);
        }
        const __m512i tu = _mm512_cvt_roundps_epi32(fu, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512i tv = _mm512_cvt_roundps_epi32(fv, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        // The texel's index, and for the filter its quad's offset (16 bytes a quad).
        const __m512i row = _mm512_and_si512(_mm512_srai_epi32(tv, 8), hMask);
        if constexpr (kLinear) {
          // The offsets go through memory: sixteen loads cost less than sixteen extractions.
          _mm512_store_si512(at, _mm512_ternarylogic_epi32(_mm512_srai_epi32(tu, 4), quadColumn,
                                                           _mm512_sll_epi32(row, quadShift), 0xEA));
          f.ax = _mm512_slli_epi16(_mm512_shuffle_epi8(tu, weightBytes), 1);
          f.ay = _mm512_slli_epi16(_mm512_shuffle_epi8(tv, weightBytes), 1);
        } else {
          const __m512i index =
              _mm512_or_si512(_mm512_sll_epi32(row, wShift), _mm512_and_si512(_mm512_srai_epi32(tu, 8), wMask));
          f.c = _mm512_i32gather_epi32(index, texels, 4);
        }
        f.fRb = oneRb;
        f.fG = oneG;
        if constexpr (kLight == kShaded) {
          const __m512 r = _mm512_fmadd_ps(steps, dr, _mm512_permutex2var_ps(r0, lane, r1));
          const __m512 g = _mm512_fmadd_ps(steps, dg, _mm512_permutex2var_ps(g0, lane, g1));
          const __m512 b = _mm512_fmadd_ps(steps, db, _mm512_permutex2var_ps(b0, lane, b1));
          f.fRb = _mm512_or_si512(_mm512_slli_epi32(factor(r), 21), _mm512_slli_epi32(factor(b), 5));
          f.fG = _mm512_slli_epi32(factor(g), 6);
        }
        return f;
      };
      // The four texels round each pixel of a group of sixteen.
      auto texels4 = [&](const Front& f, const uint32_t* at, __m512i c[4]) __attribute__((target(
                         "avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) {
        if constexpr (kLinear) {
          // The offsets are read two at a time: half the loads.
          uint64_t pair[8];
          std::memcpy(pair, at, sizeof pair);
          auto load = [&](int j) __attribute__((target("avx512f"))) {
            const uint64_t p = pair[j >> 1];
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(quads + (j & 1 ? p >> 32 : p & 0xFFFFFFFFu)));
          };
          // Vector j holds the quads of pixels j, j + 4, j + 8, j + 12, one a 128-bit
          // lane, so that a transposition inside the lanes puts each texel of the
          // quads in pixel order.
          auto four = [&](int j) __attribute__((target("avx512f,avx2"))) {
            const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(load(j)), load(j + 4), 1);
            const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(load(j + 8)), load(j + 12), 1);
            return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
          };
          const __m512i q0 = four(0), q1 = four(1), q2 = four(2), q3 = four(3);
          const __m512i t0 = _mm512_unpacklo_epi32(q0, q1), t1 = _mm512_unpacklo_epi32(q2, q3);
          const __m512i t2 = _mm512_unpackhi_epi32(q0, q1), t3 = _mm512_unpackhi_epi32(q2, q3);
          c[0] = _mm512_unpacklo_epi64(t0, t1);
          c[1] = _mm512_unpackhi_epi64(t0, t1);
          c[2] = _mm512_unpacklo_epi64(t2, t3);
          c[3] = _mm512_unpackhi_epi64(t2, t3);
        } else {
          c[0] = f.c;
        }
      };
      // Two groups of sixteen at once. Red and blue are filtered a group at a time;
      // green, a byte in a 16-bit lane whose neighbour is empty, is filtered for both
      // groups in one vector: the first group's in the low words, the second's in the
      // high words.
      auto back = [&](int i, const Front& fa, const Front& fb, const uint32_t* atA, const uint32_t* atB)
                      __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"), always_inline)) {
        __m512i a[4], b[4];
        texels4(fa, atA, a);
        texels4(fb, atB, b);
        // Green down to bit 0 for the first group, up to bit 16 for the second.
        auto green = [&](__m512i x, __m512i y) __attribute__((target("avx512f,avx512bw"))) {
          return _mm512_ternarylogic_epi32(_mm512_srli_epi16(x, 8), _mm512_slli_epi32(y, 8), greenHigh, 0xF8);
        };
        __m512i rbA, rbB, gg;
        if constexpr (kLinear) {
          auto filter = [&](const __m512i* c, const Front& f) __attribute__((target("avx512f,avx512bw"))) {
            return lerp(lerp(_mm512_and_si512(c[0], rbMask), _mm512_and_si512(c[1], rbMask), f.ax),
                        lerp(_mm512_and_si512(c[2], rbMask), _mm512_and_si512(c[3], rbMask), f.ax), f.ay);
          };
          rbA = filter(a, fa);
          rbB = filter(b, fb);
          const __m512i ax = _mm512_mask_blend_epi16(0xAAAAAAAA, fa.ax, fb.ax);
          const __m512i ay = _mm512_mask_blend_epi16(0xAAAAAAAA, fa.ay, fb.ay);
          gg = lerp(lerp(green(a[0], b[0]), green(a[1], b[1]), ax), lerp(green(a[2], b[2]), green(a[3], b[3]), ax), ay);
        } else {
          rbA = _mm512_and_si512(a[0], rbMask);
          rbB = _mm512_and_si512(b[0], rbMask);
          gg = green(a[0], b[0]);
        }
        // The 5:6:5 fields: red and blue's top five bits, green's six. Lit, each is
        // (texel x factor) >> 8 >> 3 (or >> 2), worked as one multiply's high word with
        // the factor shifted up by 5 (or 6): the same floors, as x >> 8 >> 3 is x >> 11.
        __m512i rb5A, rb5B, g6;
        if constexpr (kLight != kDecal) {
          rb5A = _mm512_mulhi_epu16(rbA, fa.fRb);
          rb5B = _mm512_mulhi_epu16(rbB, fb.fRb);
          const __m512i fG = kLight == kShaded ? _mm512_or_si512(fa.fG, _mm512_slli_epi32(fb.fG, 16)) : oneG2;
          g6 = _mm512_mulhi_epu16(gg, fG);
        } else {
          rb5A = _mm512_srli_epi16(rbA, 3);
          rb5B = _mm512_srli_epi16(rbB, 3);
          g6 = _mm512_srli_epi16(gg, 2);
        }
        // Red from bit 16 to bit 11, blue where it is, green to bit 5; each pixel's low
        // word is kept.
        const __m512i pa =
            _mm512_ternarylogic_epi32(_mm512_srli_epi32(rb5A, 5), rb5A, _mm512_slli_epi32(g6, 5), 0xFE);
        const __m512i pb =
            _mm512_ternarylogic_epi32(_mm512_srli_epi32(rb5B, 5), rb5B, _mm512_srli_epi32(g6, 11), 0xFE);
        _mm512_store_si512(stage + i, _mm512_permutex2var_epi16(pa, lowWords, pb));
      };
      alignas(64) uint32_t at[2][2][16];
      if constexpr (kLinear) {
        // The next pair's front goes ahead of this pair's back, so that its divides and
        // its offsets' trip through memory overlap this pair's reads and lerps.
        Front fa = front(0, at[0][0]), fb = front(16, at[0][1]);
        for (int i = 0; i < used; i += 32) {
          const int now = (i >> 5) & 1;
          const Front na = front(i + 32, at[now ^ 1][0]), nb = front(i + 48, at[now ^ 1][1]);
          asm("" : "+m"(at));  // the offsets are read back from memory
          back(i, fa, fb, at[now][0], at[now][1]);
          fa = na;
          fb = nb;
        }
      } else {  // the gathers gain nothing from going ahead
        for (int i = 0; i < used; i += 32) back(i, front(i, at[0][0]), front(i + 16, at[0][1]), nullptr, nullptr);
      }
      for (int j = 0, at = 0; j < pieces; at += counts[j++]) {
        // 32 pixels at a time, the last store masked to what is left (none for an empty row).
        const int n = counts[j];
        int i = 0;
        for (; i + 32 < n; i += 32)
          _mm512_storeu_si512(outs[j] + 2 * i, _mm512_loadu_si512(stage + at + i));
        const __mmask32 m = _bzhi_u32(~0u, static_cast<unsigned>(n - i));
        _mm512_mask_storeu_epi16(outs[j] + 2 * i, m, _mm512_maskz_loadu_epi16(m, stage + at + i));
      }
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

// The whole-triangle loop where the processor has 512-bit vectors and the texture
// repeats by masking; null where the row loop and DrawSpan's kin draw.
using TriangleFn = void (*)(const TriangleRows&, Pixels&, const Texels*);
TriangleFn PickWide(const Texels* tex, bool perspective, bool linear, bool modulate, bool oneColour) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                           __builtin_cpu_supports("bmi2");
  if (!wide || !g_vectorLoops || !tex || tex->spread.empty()) return nullptr;
  static const TriangleFn table[4][3] = {
      {&DrawTriangleWide<false, false, kDecal>, &DrawTriangleWide<false, false, kOneColour>,
       &DrawTriangleWide<false, false, kShaded>},
      {&DrawTriangleWide<false, true, kDecal>, &DrawTriangleWide<false, true, kOneColour>,
       &DrawTriangleWide<false, true, kShaded>},
      {&DrawTriangleWide<true, false, kDecal>, &DrawTriangleWide<true, false, kOneColour>,
       &DrawTriangleWide<true, false, kShaded>},
      {&DrawTriangleWide<true, true, kDecal>, &DrawTriangleWide<true, true, kOneColour>,
       &DrawTriangleWide<true, true, kShaded>}};
  return table[(perspective ? 2 : 0) | (linear ? 1 : 0)][!modulate ? 0 : oneColour ? 1 : 2];
#else
  return nullptr;
#endif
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
  std::map<DWORD, Texels> texels_;  // decoded, by handle
  std::vector<uint8_t> source_;     // a texture's source, to compare with its decoding's
  std::vector<D3DTLVERTEX> work_;   // an Execute's processed vertices
  // The texture handle the last triangle used, its texels and its count in the record.
  DWORD lastTexture_ = 0;
  const Texels* lastTexels_ = nullptr;
  int* lastCount_ = nullptr;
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
  // A texture is decoded again only when its texels or palette have changed.
  t->Source(source_);
  auto it = texels_.find(handle);
  if (it != texels_.end() && it->second.source != source_) {
    texels_.erase(it);
    it = texels_.end();
  }
  if (it == texels_.end()) {
    it = texels_.emplace(handle, Texels{}).first;
    Texels& x = it->second;
    x.source = source_;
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
  // Runs of triangles share a texture: its lookups are made once a run.
  if (!lastCount_ || states_.texture != lastTexture_) {
    lastTexture_ = states_.texture;
    lastTexels_ = states_.texture ? TexelsOf(states_.texture) : nullptr;
    lastCount_ = &rec.trianglesByTexture[states_.texture];
  }
  ++*lastCount_;

  const Texels* tex = lastTexels_;
  bool persp = states_.perspective != 0;
  bool linear = states_.mag == D3DFILTER_LINEAR;
  bool gouraud = states_.shade == D3DSHADE_GOURAUD;
  bool modulate = states_.blend == D3DTBLEND_MODULATE;

  TriangleRows t;
  t.x0 = x0;
  t.y0 = y0;
  t.clip = clip;
  auto plane = [&](double a, double b, double c) {
    double dx = ((b - a) * (y2 - y0) - (c - a) * (y1 - y0)) / area;
    double dy = ((c - a) * (x1 - x0) - (b - a) * (x2 - x0)) / area;
    return Plane{a, dx, dy};
  };
  auto channel = [&](int i, int shift) { return double((v[i]->color >> shift) & 0xFF); };
  for (int k = 0; k < 3; ++k) {
    int shift = 16 - 8 * k;
    t.planes[k] =
        gouraud ? plane(channel(0, shift), channel(1, shift), channel(2, shift)) : Plane{channel(0, shift), 0, 0};
  }
  Plane &pu = t.planes[3], &pv = t.planes[4], &pw = t.planes[5];
  pu = pv = pw = Plane{};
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
  for (int k = 0; k < 6; ++k) t.steps[k] = ToFloat(t.planes[k].dx);

  // Rows whose centres lie inside, held to the clip rectangle.
  double top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
  t.rowFirst = std::max<long long>(clip.top, CeilHeld(Bounded(top) - 0.5));
  t.rowEnd = std::min<long long>(clip.bottom, CeilHeld(Bounded(bottom) - 0.5));
  const double xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  for (int e = 0; e < 3; ++e) {
    int n = (e + 1) % 3;
    t.edges[e] = Edge{xs[e], ys[e], ys[n], xs[n] - xs[e], ys[n] - ys[e]};
  }
  if (t.rowFirst >= t.rowEnd) return;

  bool oneColour = true;  // the lit colour is the same all over
  for (int k = 0; k < 3; ++k) oneColour = oneColour && t.planes[k].dx == 0 && t.planes[k].dy == 0;
  if (TriangleFn wide = PickWide(tex, persp, linear, modulate, oneColour)) {
    wide(t, p, tex);
    return;
  }

  SpanFn span = PickSpan(tex, persp, linear, modulate);
  constexpr int kBatch = 32;
  Span batch[kBatch];
  int queued = 0;
  for (long long y = t.rowFirst; y < t.rowEnd; ++y) {
    double cy = y + 0.5;
    double left = 1e300, right = -1e300;
    for (const Edge& g : t.edges) {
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
    const Plane* q = t.planes;
    SpanValues sv{start(q[0]), start(q[1]), start(q[2]), start(q[3]), start(q[4]), start(q[5]),
                  t.steps[0],  t.steps[1],  t.steps[2],  t.steps[3],  t.steps[4],  t.steps[5]};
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
  // Decodings are kept from one Execute to the next while their textures live.
  for (auto it = texels_.begin(); it != texels_.end();)
    it = g_textures.Find(it->first) ? std::next(it) : texels_.erase(it);
  lastCount_ = nullptr;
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
  // The program's vertices stay in the buffer; processing copies them to the working
  // set, whose vertices not processed are zero.
  const uint8_t* source = bytes.data() + d.dwVertexOffset;
  std::vector<D3DTLVERTEX>& work = work_;
  work.assign(d.dwVertexCount, D3DTLVERTEX{});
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
          if (uint64_t(pv.wStart) + pv.dwCount > d.dwVertexCount || uint64_t(pv.wDest) + pv.dwCount > work.size())
            return fail();
          // Vertices arrive transformed and lit: every operation only copies them.
          if (pv.dwCount)
            std::memcpy(&work[pv.wDest], source + size_t(pv.wStart) * sizeof(D3DTLVERTEX),
                        size_t(pv.dwCount) * sizeof(D3DTLVERTEX));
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
void UseDirect3DVectorLoops(bool on) { display::g_vectorLoops = on; }
const std::vector<ExecuteRecord>& ExecuteRecords() { return display::g_records; }
void ClearExecuteRecords() { display::g_records.clear(); }
}  // namespace host::test
