/*
 * Drives a Direct3D execute-buffer device end to end and judges it by the 16-bit pixels it leaves
 * in a small target surface. A test builds a Stream of screen-space vertices and instructions, Run
 * copies it into the fixture's execute buffer and executes it, and At or Count read the target
 * back. Target contents, viewport and buffer carry over from one run to the next within a test, so
 * tests refill the target or reset the viewport where a later check depends on it. The host::test
 * hooks change what the driver reports and expose a record of each execution, which shows things
 * pixels cannot, such as culling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <array>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "Direct3DDeviceFixture.h"
#include "host/d3d.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

const HWND kWindow = host::MakeHandle<HWND>(0x7200);

// An instruction stream as a program lays it out in an execute buffer.
struct Stream {
  // Run places these at the start of the buffer and the code straight after them, so triangle
  // indices count from the first vertex here.
  std::vector<D3DTLVERTEX> vertices;
  std::vector<uint8_t> code;

  // Writes just the four-byte header: the caller must follow it with count records of size bytes
  // each. Nothing checks this, which is what lets the malformed-stream test write headers that lie
  // about their records.
  void Op(BYTE op, BYTE size, WORD count) {
    D3DINSTRUCTION i{op, size, count};
    Put(&i, sizeof i);
  }
  // Appends raw bytes with no padding, so headers and records sit back to back as the executor
  // walks them.
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    code.insert(code.end(), b, b + n);
  }
  // Reads vertices.size() at the moment of the call, so the vertices must be filled in first. The
  // COPY flag passes them through untransformed, since D3DTLVERTEX already holds screen positions
  // and lit colours.
  void Process() {
    Op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY | D3DPROCESSVERTICES_UPDATEEXTENTS, 0, 0,
                          static_cast<DWORD>(vertices.size()), 0};
    Put(&pv, sizeof pv);
  }
  // One instruction carries all the pairs; each record is two DWORDs, the state's type and then
  // its value.
  void States(std::initializer_list<std::pair<DWORD, DWORD>> states) {
    Op(D3DOP_STATERENDER, sizeof(D3DSTATE), static_cast<WORD>(states.size()));
    for (auto& [type, value] : states) {
      DWORD s[2] = {type, value};
      Put(s, sizeof s);
    }
  }
  // The order of the three indices matters twice: it sets the winding that culling looks at, and
  // the first one supplies the colour under flat shading.
  void Triangles(std::initializer_list<std::array<WORD, 3>> tris) {
    Op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(tris.size()));
    for (auto& t : tris) {
      D3DTRIANGLE tri{t[0], t[1], t[2], 31};
      Put(&tri, sizeof tri);
    }
  }
  void Exit() { Op(D3DOP_EXIT, 0, 0); }
};

// Depth and specular stay 0. With rhw left at 1 on all corners, perspective and affine texture
// mapping give the same result, so a test must pass other values to tell them apart.
D3DTLVERTEX V(float x, float y, D3DCOLOR c, float u = 0, float v = 0, float rhw = 1) {
  return D3DTLVERTEX{x, y, 0, rhw, c, 0, u, v};
}

// Holds copies of what the enumeration callback is handed, so the tests can inspect it after
// EnumDevices has returned.
struct Device {
  std::string name;
  GUID guid{};
  D3DDEVICEDESC hw{}, sw{};
};
// The context must be a std::vector<Device>. Entries are appended, so a caller that enumerates
// twice has to clear the vector in between; returning D3DENUMRET_OK keeps the enumeration going.
HRESULT CALLBACK CollectDevices(GUID* g, LPSTR, LPSTR name, LPD3DDEVICEDESC hw, LPD3DDEVICEDESC sw, LPVOID ctx) {
  static_cast<std::vector<Device>*>(ctx)->push_back(Device{name, *g, *hw, *sw});
  return D3DENUMRET_OK;
}
HRESULT CALLBACK CollectFormats(LPDDSURFACEDESC d, LPVOID ctx) {
  static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(d->ddpfPixelFormat);
  return D3DENUMRET_OK;
}

// Gives each test a black 32 x 16 target, a viewport covering it and a 4,096-byte execute buffer,
// along with helpers to run streams, build textures and read pixels.
class Direct3D : public Direct3DDeviceTest {
 protected:
  void SetUp() override {
    OpenDevice("d3d", kWindow, 32, 16);
    // A fatal assertion inside OpenDevice returns from that function alone, so SetUp has to stop
    // here itself before it uses a device that may not exist.
    if (HasFatalFailure()) return;
    SetViewport(0, 0, 32, 16);
    D3DEXECUTEBUFFERDESC eb{};
    eb.dwSize = sizeof eb;
    eb.dwFlags = D3DDEB_BUFSIZE | D3DDEB_CAPS;
    eb.dwCaps = D3DDEBCAPS_SYSTEMMEMORY;
    // Vertices and code of a stream must fit in this together. The malformed-stream test also
    // counts on the size: its oversized vertex count is chosen to exceed it.
    eb.dwBufferSize = 4096;
    ASSERT_EQ(device->CreateExecuteBuffer(&eb, &buffer, nullptr), DD_OK);
    Fill(0);
  }
  // The target pixels from x to x + w - 1 and y to y + h - 1 are the ones drawing may touch. The
  // scales of half the size map -1..1 onto the full width and height.
  void SetViewport(DWORD x, DWORD y, DWORD w, DWORD h) {
    D3DVIEWPORT v{};
    v.dwSize = sizeof v;
    v.dwX = x;
    v.dwY = y;
    v.dwWidth = w;
    v.dwHeight = h;
    v.dvScaleX = w / 2.0f;
    v.dvScaleY = h / 2.0f;
    v.dvMaxX = v.dvMaxY = 1.0f;
    ASSERT_EQ(viewport->SetViewport(&v), DD_OK);
  }
  // Takes a raw pixel value of the target, not a D3DCOLOR. The null rectangles make it cover the
  // whole surface, whatever the viewport is, so stray pixels outside the viewport show up
  // afterwards.
  void Fill(DWORD c) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = c;
    ASSERT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  }
  // Returns the result of Execute rather than asserting on it, so that tests can expect failure.
  // The setup steps use EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  HRESULT Run(const Stream& s) {
    D3DEXECUTEBUFFERDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(buffer->Lock(&d), DD_OK);
    size_t vbytes = s.vertices.size() * sizeof(D3DTLVERTEX);
    EXPECT_LE(vbytes + s.code.size(), d.dwBufferSize);
    // Wipes what an earlier, longer stream left behind, so that old instructions cannot be picked
    // up past the end of this one.
    std::memset(d.lpData, 0, d.dwBufferSize);
    if (vbytes) std::memcpy(d.lpData, s.vertices.data(), vbytes);
    std::memcpy(static_cast<uint8_t*>(d.lpData) + vbytes, s.code.data(), s.code.size());
    EXPECT_EQ(buffer->Unlock(), DD_OK);
    D3DEXECUTEDATA data{};
    data.dwSize = sizeof data;
    data.dwVertexCount = static_cast<DWORD>(s.vertices.size());
    // Three vertices of 32 bytes put the first instruction at offset 96. The vertex offset stays 0
    // from the initialiser.
    data.dwInstructionOffset = static_cast<DWORD>(vbytes);
    data.dwInstructionLength = static_cast<DWORD>(s.code.size());
    EXPECT_EQ(buffer->SetExecuteData(&data), DD_OK);
    // The flag declares that nothing needs clipping, yet the viewport test sends triangles far
    // outside and still expects them to be confined.
    return device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED);
  }
  // Returns the raw 5-6-5 pixel. Rows are stepped by lPitch, which may exceed 64 bytes, and x and
  // y must lie inside the target. Each call locks and unlocks the surface, so no lock is held when
  // the next run draws.
  uint16_t At(int x, int y) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
    target->Unlock(d.lpSurface);
    return v;
  }
  // Scans the full target rather than the viewport, so an exact count also rules out pixels drawn
  // elsewhere.
  int Count(uint16_t value) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) n += At(x, y) == value;
    return n;
  }
  // A texture in the given format: the system-memory source loaded into a device copy.
  D3DTEXTUREHANDLE Texture(int w, int h, const DDPIXELFORMAT& f, const std::vector<uint8_t>& rows,
                           const PALETTEENTRY* palette = nullptr, DWORD paletteCaps = DDPCAPS_8BIT) {
    // The rows come tightly packed and their length must be a multiple of h: 8 bytes for a 2 x 2
    // 16-bit texture make 4 bytes a row, and a 2 x 1 4-bit texture needs a single byte.
    LPDIRECTDRAWSURFACE src = Surface(w, h, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, &f);
    LPDIRECTDRAWSURFACE dev = Surface(w, h, DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD, &f);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    size_t row = rows.size() / h;
    // Copied row by row because the surface's pitch may be wider than the packed row.
    for (int y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, &rows[y * row], row);
    src->Unlock(d.lpSurface);
    // The palette goes on the device copy, the one that is drawn from; the source has none. The
    // surface holds its own reference, so the local one can be released at once.
    if (palette) {
      LPDIRECTDRAWPALETTE pal = nullptr;
      EXPECT_EQ(dd->CreatePalette(paletteCaps | DDPCAPS_ALLOW256, const_cast<PALETTEENTRY*>(palette), &pal, nullptr),
                DD_OK);
      EXPECT_EQ(dev->SetPalette(pal), DD_OK);
      pal->Release();
    }
    LPDIRECT3DTEXTURE st = nullptr, dt = nullptr;
    EXPECT_EQ(src->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&st)), DD_OK);
    EXPECT_EQ(dev->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&dt)), DD_OK);
    D3DTEXTUREHANDLE h0 = 0;
    // The handle is taken before the texels are loaded and used for drawing afterwards, so it has
    // to stay valid across Load.
    EXPECT_EQ(dt->GetHandle(device, &h0), DD_OK);
    EXPECT_EQ(dt->Load(st), DD_OK);
    st->Release();
    // The surfaces' own references can go here: the texture interface kept below is a reference to
    // the device copy and keeps it alive.
    src->Release();
    dev->Release();
    keep.push_back(dt);  // the device copy lives as long as the test
    return h0;
  }
};

// Knows 16 bits as 5-6-5 RGB and 8 bits as palettised; any other value is treated as a 4-bit
// palettised format.
DDPIXELFORMAT Format(int bits) {
  DDPIXELFORMAT f{};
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
  return f;
}

const D3DCOLOR kRed = RGBA_MAKE(255, 0, 0, 255), kWhite = RGBA_MAKE(255, 255, 255, 255);

TEST_F(Direct3D, DriversFormatsAndCaps) {
  std::vector<Device> devices;
  ASSERT_EQ(d3d->EnumDevices(CollectDevices, &devices), DD_OK);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "RGB Emulation");
  EXPECT_EQ(devices[0].hw.dcmColorModel, 0u);  // software: no hardware description
  EXPECT_EQ(devices[0].sw.dcmColorModel, D3DCOLOR_RGB);
  EXPECT_EQ(devices[0].sw.dwDeviceRenderBitDepth, DDBD_16);
  EXPECT_TRUE(devices[0].sw.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE);
  EXPECT_TRUE(devices[0].sw.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR);

  std::vector<DDPIXELFORMAT> formats;
  ASSERT_EQ(device->EnumTextureFormats(CollectFormats, &formats), DD_OK);
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].dwRGBBitCount, 8u);
  EXPECT_EQ(formats[1].dwFlags, DDPF_RGB);
  EXPECT_EQ(formats[1].dwRBitMask, 0xF800u);
  EXPECT_EQ(formats[2].dwFlags & DDPF_PALETTEINDEXED4, DDPF_PALETTEINDEXED4);
  // Takes effect on the device that is already open: the next enumeration lists one format instead
  // of three.
  host::test::SetDirect3DTextureFormats({16});
  formats.clear();
  ASSERT_EQ(device->EnumTextureFormats(CollectFormats, &formats), DD_OK);
  EXPECT_EQ(formats.size(), 1u);

  // Caps from the test control; the HAL only on the 3D device's object, listed first.
  host::test::SetDirect3DDriverCaps("RGB Emulation", false, false, DDBD_16);
  host::test::SetThreeDDevice(true);
  struct Ctx {
    GUID guid{};
    bool seen = false;
  } ctx;
  // The primary display driver is reported with a null GUID, so a non-null one marks an additional
  // device. Returning TRUE goes on to the end, and the last such GUID is kept.
  ASSERT_EQ(DirectDrawEnumerate(
                [](GUID* g, LPSTR, LPSTR, LPVOID c) -> BOOL {
                  if (g) {
                    static_cast<Ctx*>(c)->guid = *g;
                    static_cast<Ctx*>(c)->seen = true;
                  }
                  return TRUE;
                },
                &ctx),
            DD_OK);
  ASSERT_TRUE(ctx.seen);
  LPDIRECTDRAW dd3 = nullptr;
  ASSERT_EQ(DirectDrawCreate(&ctx.guid, &dd3, nullptr), DD_OK);
  LPDIRECT3D d3 = nullptr;
  ASSERT_EQ(dd3->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&d3)), DD_OK);
  devices.clear();
  ASSERT_EQ(d3->EnumDevices(CollectDevices, &devices), DD_OK);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Direct3D HAL");
  EXPECT_EQ(devices[0].hw.dcmColorModel, D3DCOLOR_RGB);
  EXPECT_EQ(devices[1].name, "RGB Emulation");
  // The two false arguments given to SetDirect3DDriverCaps above show up here as missing
  // perspective and linear filtering, which the first enumeration did report.
  EXPECT_FALSE(devices[1].sw.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE);
  EXPECT_FALSE(devices[1].sw.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR);
  d3->Release();
  dd3->Release();

  // No HAL device from a plain object; no device on a surface that is not a 3D device
  // or not 16 bits deep; a named call fails on demand.
  LPDIRECT3DDEVICE other = nullptr;
  EXPECT_EQ(target->QueryInterface(IID_IDirect3DHALDevice, reinterpret_cast<LPVOID*>(&other)), E_NOINTERFACE);
  LPDIRECTDRAWSURFACE plain = Surface(4, 4, DDSCAPS_OFFSCREENPLAIN);
  EXPECT_EQ(plain->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&other)), E_NOINTERFACE);
  DDPIXELFORMAT eight = Format(8);
  LPDIRECTDRAWSURFACE shallow = Surface(4, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, &eight);
  EXPECT_EQ(shallow->QueryInterface(IID_IDirect3DRGBDevice, reinterpret_cast<LPVOID*>(&other)), E_NOINTERFACE);
  // Fails one call and no more: the first CreateViewport below is refused and the second succeeds,
  // so vp is valid to release.
  host::test::FailDirect3DCall("CreateViewport", 1);
  LPDIRECT3DVIEWPORT vp = nullptr;
  EXPECT_NE(d3d->CreateViewport(&vp, nullptr), DD_OK);
  EXPECT_EQ(d3d->CreateViewport(&vp, nullptr), DD_OK);
  vp->Release();
  shallow->Release();
  plain->Release();
}

TEST_F(Direct3D, FlatTrianglesAreHeldToTheViewportAndCulledCounterClockwise) {
  Stream s;
  // Clockwise on the screen (y down): drawn. Flat: the first vertex's colour.
  s.vertices = {V(0, 0, kRed), V(16, 0, kWhite), V(0, 16, kWhite), V(0, 0, kRed), V(0, 16, kRed), V(16, 0, kRed)};
  s.Process();
  s.States({{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}});
  s.Triangles({{0, 1, 2}, {3, 4, 5}});
  s.Exit();
  ASSERT_EQ(Run(s), DD_OK);
  EXPECT_EQ(At(0, 0), 0xF800u);
  EXPECT_EQ(At(7, 7), 0xF800u);
  EXPECT_EQ(At(8, 8), 0u);        // past the diagonal
  EXPECT_EQ(At(14, 0), 0xF800u);
  EXPECT_EQ(At(15, 0), 0u);       // its centre is on the right edge: left to the neighbour
  // A pixel is drawn when its centre lies inside the diagonal, x + y + 1 < 16, which gives 15
  // pixels in row 0 down to 1 in row 14.
  EXPECT_EQ(Count(0xF800), 120);  // 15 + 14 + ... + 1
  ASSERT_EQ(host::test::ExecuteRecords().size(), 1u);
  const auto& rec = host::test::ExecuteRecords()[0];
  // Process, states, triangles and exit: the two triangles share one instruction.
  EXPECT_EQ(rec.instructions, 4);
  // Key 0 stands for drawing without a texture. The second triangle would cover the same pixels in
  // the same red, so the pixel count cannot tell whether it was culled; this record can.
  EXPECT_EQ(rec.trianglesByTexture.at(0), 1);  // the second, counter-clockwise, was culled
  EXPECT_EQ(rec.states.size(), 2u);

  // Cull mode 1 draws both windings; a triangle far past the target and viewport
  // lands only inside the viewport.
  Fill(0);
  // Covers x 4 to 11 and y 2 to 5, the 32 pixels counted below. It stays in force for the third
  // stream as well.
  SetViewport(4, 2, 8, 4);
  Stream big;
  big.vertices = {V(-1e6f, -1e6f, kRed), V(1e6f, -1e6f, kRed), V(0, 1e6f, kRed)};
  big.Process();
  big.States({{D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
  // Index order 0, 2, 1 runs counter-clockwise on the screen, so this triangle would vanish if the
  // earlier cull mode were still in effect.
  big.Triangles({{0, 2, 1}});
  big.Exit();
  ASSERT_EQ(Run(big), DD_OK);
  EXPECT_EQ(Count(0xF800), 32);
  EXPECT_EQ(At(4, 2), 0xF800u);
  EXPECT_EQ(At(11, 5), 0xF800u);
  EXPECT_EQ(At(12, 5), 0u);
  EXPECT_EQ(At(3, 2), 0u);

  // Vertices past any pixel count, or not numbers at all, are still held to the
  // viewport (no position overflows on the way).
  Fill(0);
  Stream wild;
  wild.vertices = {V(-1e6f, -1e6f, kRed), V(2.6e23f, -1e6f, kRed), V(0, 1e6f, kRed),
                   V(0, 0, kRed),         V(NAN, 3, kRed),        V(3, NAN, kRed)};
  wild.Process();
  wild.States({{D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
  // The first triangle alone covers the viewport in red, so the checks hold whether or not the one
  // with NaN corners leaves any pixels inside it.
  wild.Triangles({{0, 2, 1}, {3, 4, 5}});
  wild.Exit();
  ASSERT_EQ(Run(wild), DD_OK);
  EXPECT_EQ(At(4, 2), 0xF800u);
  EXPECT_EQ(At(3, 2), 0u);
  EXPECT_EQ(At(12, 5), 0u);
}

TEST_F(Direct3D, GouraudBlendsTheVertexColours) {
  Stream s;
  // Red depends on x alone in both triangles, so the blend must run on smoothly across their
  // shared diagonal. The 248 is 31 x 8, full red in 5 bits.
  s.vertices = {V(0, 0, RGBA_MAKE(0, 0, 0, 255)), V(32, 0, RGBA_MAKE(248, 0, 0, 255)), V(0, 16, 0),
                V(32, 0, RGBA_MAKE(248, 0, 0, 255)), V(32, 16, RGBA_MAKE(248, 0, 0, 255)), V(0, 16, 0)};
  s.Process();
  s.States({{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}});
  s.Triangles({{0, 1, 2}, {3, 4, 5}});
  s.Exit();
  ASSERT_EQ(Run(s), DD_OK);
  // Red grows with x: 248 x (x + 0.5) / 32 at each pixel's centre.
  EXPECT_EQ(At(0, 0) >> 11, 0u);
  // 248 x 16.5 / 32 = 127.9, which is 15 after dropping three bits. This pixel lies in the first
  // triangle; the one at x = 31 lies in the second.
  EXPECT_EQ(At(16, 3) >> 11, 15u);
  EXPECT_EQ(At(31, 3) >> 11, 30u);
  EXPECT_LT(At(8, 3) >> 11, At(24, 3) >> 11);
}

TEST_F(Direct3D, TexturesNearestLinearPerspectiveAndAffine) {
  // 2 x 2: red, green / blue, white.
  std::vector<uint8_t> rows = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
  D3DTEXTUREHANDLE h = Texture(2, 2, Format(16), rows);
  ASSERT_NE(h, 0u);
  // Draws the texture once over the whole target. White vertices leave the texels unchanged under
  // modulation, and rhwRight applies to both right-hand corners, tilting the quad away from the
  // viewer when it is below 1.
  auto quad = [&](float rhwRight, DWORD filter, DWORD perspective) {
    Stream s;
    s.vertices = {V(0, 0, kWhite, 0, 0), V(32, 0, kWhite, 1, 0, rhwRight), V(32, 16, kWhite, 1, 1, rhwRight),
                  V(0, 16, kWhite, 0, 1)};
    s.Process();
    s.States({{D3DRENDERSTATE_TEXTUREHANDLE, h},
              {D3DRENDERSTATE_TEXTUREMAG, filter},
              {D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective},
              {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
              {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}});
    s.Triangles({{0, 1, 2}, {0, 2, 3}});
    s.Exit();
    return Run(s);
  };
  ASSERT_EQ(quad(1, D3DFILTER_NEAREST, 0), DD_OK);
  EXPECT_EQ(At(2, 2), 0xF800u);
  EXPECT_EQ(At(29, 2), 0x07E0u);
  EXPECT_EQ(At(2, 13), 0x001Fu);
  EXPECT_EQ(At(29, 13), 0xFFFFu);
  EXPECT_EQ(host::test::ExecuteRecords().back().trianglesByTexture.at(h), 2);

  // Linear: the centre of the quad mixes all four texels.
  ASSERT_EQ(quad(1, D3DFILTER_LINEAR, 0), DD_OK);
  uint16_t mid = At(16, 8);
  EXPECT_NE(mid >> 11, 0u);
  EXPECT_NE((mid >> 5) & 0x3F, 0u);
  EXPECT_NE(mid & 0x1F, 0u);

  // The right edge four times as far: with perspective the texture's middle column
  // moves right of the screen's middle; affine puts it at the middle.
  ASSERT_EQ(quad(0.25f, D3DFILTER_NEAREST, 0), DD_OK);
  EXPECT_EQ(At(17, 2), 0x07E0u);
  // At a fraction t across, u = 0.25t / (1 - 0.75t), which reaches 0.5 at t = 0.8, or x = 25.6. So
  // columns 17 and 24 still show the left texel and column 28 the right one.
  ASSERT_EQ(quad(0.25f, D3DFILTER_NEAREST, 1), DD_OK);
  EXPECT_EQ(At(17, 2), 0xF800u);
  EXPECT_EQ(At(24, 2), 0xF800u);
  EXPECT_EQ(At(28, 2), 0x07E0u);

  // Modulated by the lit colour: grey halves the texel.
  Stream s;
  D3DCOLOR grey = RGBA_MAKE(128, 128, 128, 255);
  // All three corners sample the centre of the red texel in the same grey, so the filter,
  // perspective and shade modes, which this stream does not set, cannot alter the result.
  s.vertices = {V(0, 0, grey, 0.25f, 0.25f), V(32, 0, grey, 0.25f, 0.25f), V(0, 16, grey, 0.25f, 0.25f)};
  s.Process();
  s.States({{D3DRENDERSTATE_TEXTUREHANDLE, h}});
  s.Triangles({{0, 1, 2}});
  s.Exit();
  ASSERT_EQ(Run(s), DD_OK);
  EXPECT_EQ(At(1, 1), 0x8000u);  // red 255 x 128 / 255 = 128: 5-bit 16
}

// The linear filter weighs the four texels round each pixel's sample point by its
// distance from them in 256ths, the texture repeating, with and without perspective:
// every pixel of a textured quad against that sum, where the weights are plain.
TEST_F(Direct3D, TheLinearFilterWeighsTheFourTexelsRoundEachPixel) {
  PALETTEENTRY pe[256] = {};
  std::vector<uint8_t> texels;
  for (int i = 0; i < 16; ++i) {
    // Gives each of the 16 texels its own colour, with all channels within a byte; i = 1 yields
    // 52, 237, 161. Entry 0 stays black and no texel uses it.
    pe[i + 1] = {static_cast<BYTE>(15 + 37 * i % 241), static_cast<BYTE>(250 - 13 * i), static_cast<BYTE>(90 + 71 * i % 163), 0};
    texels.push_back(static_cast<uint8_t>(i + 1));
  }
  D3DTEXTUREHANDLE h = Texture(4, 4, Format(8), texels, pe);
  ASSERT_NE(h, 0u);
  // Deliberately not 32 x 16: there (x + 0.5) / 32 x 4 x 256 = 32x + 16 is a whole 256th for each
  // column, and the rounding rule below would skip them all. At this size it skips only columns 7
  // and 22 and row 7.
  constexpr int kW = 30, kH = 15;
  // The fraction f runs from 0 to 255 and the result is truncated: lerp(100, 200, 64) = 32000 >> 8
  // = 125. Since each step truncates, blending across first and then down is part of the expected
  // value.
  auto lerp = [](int a, int b, int f) { return (a * (256 - f) + b * f) >> 8; };
  // With rhw 1 on all corners both settings must produce identical pixels, so one expected sum
  // serves both.
  for (DWORD perspective : {0u, 1u}) {
    SCOPED_TRACE(perspective);
    Stream s;
    s.vertices = {V(0, 0, kWhite, 0, 0), V(kW, 0, kWhite, 1, 0), V(kW, kH, kWhite, 1, 1), V(0, kH, kWhite, 0, 1)};
    s.Process();
    s.States({{D3DRENDERSTATE_TEXTUREHANDLE, h},
              {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
              {D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective},
              {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
              {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}});
    s.Triangles({{0, 1, 2}, {0, 2, 3}});
    s.Exit();
    ASSERT_EQ(Run(s), DD_OK);
    int checked = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Texel centres lie at half coordinates, hence the - 0.5. For x = 0, fu = -0.433: the left
        // neighbour is texel -1, which wraps to 3, and the weight of the right one is 0.567 x 256,
        // cut to 145.
        double fu = (x + 0.5) / kW * 4 - 0.5, fv = (y + 0.5) / kH * 4 - 0.5;
        double ax = (fu - std::floor(fu)) * 256, ay = (fv - std::floor(fv)) * 256;
        // Where a weight is a whole 256th, float rounding may take either side.
        if (std::abs(ax - std::round(ax)) < 0.01 || std::abs(ay - std::round(ay)) < 0.01) continue;
        // Masking with 3 wraps negative indices too, because the texture is 4 texels wide and
        // high.
        int x0 = static_cast<int>(std::floor(fu)) & 3, y0 = static_cast<int>(std::floor(fv)) & 3;
        int x1 = (x0 + 1) & 3, y1 = (y0 + 1) & 3;
        auto texel = [&](int tx, int ty) { return pe[texels[static_cast<size_t>(ty * 4 + tx)]]; };
        auto channel = [&](BYTE PALETTEENTRY::*c) {
          int fx = static_cast<int>(ax), fy = static_cast<int>(ay);
          return lerp(lerp(texel(x0, y0).*c, texel(x1, y0).*c, fx), lerp(texel(x0, y1).*c, texel(x1, y1).*c, fx), fy);
        };
        int r = channel(&PALETTEENTRY::peRed), g = channel(&PALETTEENTRY::peGreen), b = channel(&PALETTEENTRY::peBlue);
        // The blended channels are cut down to 5-6-5 without rounding or dithering.
        uint16_t want = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        ASSERT_EQ(At(x, y), want) << x << ", " << y;
        ++checked;
      }
    // Guards the skip rule itself: were it to pass over most pixels, the loop would prove little.
    // Here 28 x 14 = 392 of the 450 are compared.
    EXPECT_GT(checked, kW * kH / 2);
  }
}

TEST_F(Direct3D, PalettisedTexturesShowThroughTheirPalette) {
  PALETTEENTRY pe[256] = {};
  pe[1] = {0, 0, 255, 0};
  pe[2] = {255, 255, 0, 0};
  D3DTEXTUREHANDLE eight = Texture(2, 1, Format(8), {1, 2}, pe);
  // 4 bits: two pixels a byte, the first in the low nibble.
  D3DTEXTUREHANDLE four = Texture(2, 1, Format(4), {0x12}, pe, DDPCAPS_4BIT);
  for (auto [h, left, right] : {std::tuple{eight, 0x001Fu, 0xFFE0u}, std::tuple{four, 0xFFE0u, 0x001Fu}}) {
    Stream s;
    s.vertices = {V(0, 0, kWhite, 0, 0), V(32, 0, kWhite, 1, 0), V(32, 16, kWhite, 1, 1), V(0, 16, kWhite, 0, 1)};
    s.Process();
    s.States({{D3DRENDERSTATE_TEXTUREHANDLE, h}});
    s.Triangles({{0, 1, 2}, {0, 2, 3}});
    s.Exit();
    ASSERT_EQ(Run(s), DD_OK);
    EXPECT_EQ(At(3, 8), left) << h;
    EXPECT_EQ(At(28, 8), right) << h;
  }
}

TEST_F(Direct3D, ClearFillsTheViewportWithTheBackground) {
  LPDIRECT3DMATERIAL m = nullptr;
  ASSERT_EQ(d3d->CreateMaterial(&m, nullptr), DD_OK);
  D3DMATERIAL md{};
  md.dwSize = sizeof md;
  md.diffuse = {0.0f, 0.6f, 0.6f, 1.0f};
  md.dwRampSize = 1;
  ASSERT_EQ(m->SetMaterial(&md), DD_OK);
  D3DMATERIALHANDLE h = 0;
  ASSERT_EQ(m->GetHandle(device, &h), DD_OK);
  ASSERT_EQ(viewport->SetBackground(h), DD_OK);
  // An unknown handle is refused and must leave the earlier background in place, since the clear
  // below still uses it.
  EXPECT_EQ(viewport->SetBackground(h + 100), DDERR_INVALIDPARAMS);
  SetViewport(0, 0, 20, 10);
  // The rectangle spans the whole target, so it is the 20 x 10 viewport that has to confine the
  // clear.
  D3DRECT r{0, 0, 32, 16};
  ASSERT_EQ(viewport->Clear(1, &r, D3DCLEAR_TARGET), DD_OK);
  // 0.6 x 255 = 153: green 38 of 63, blue 19 of 31.
  EXPECT_EQ(At(0, 0), (38u << 5) | 19u);
  EXPECT_EQ(At(19, 9), (38u << 5) | 19u);
  EXPECT_EQ(At(20, 9), 0u);
  EXPECT_EQ(At(19, 10), 0u);
  m->Release();
}

TEST_F(Direct3D, MalformedStreamsFailAndDrawNothingMore) {
  struct Case {
    const char* name;
    // Appends the fault between two good triangles, so the pixels show how far execution got.
    std::function<void(Stream&)> spoil;
  };
  // Each case breaks one rule. The stray byte makes the next header's opcode be read as a size;
  // the small-record case adds its two bytes, so the stream stays in step and just the record size
  // is wrong; 500 triangles of 8 bytes cannot fit in the 4,096-byte buffer.
  std::vector<Case> cases = {
      {"vertex index past the vertices", [](Stream& s) { s.Triangles({{0, 1, 9}}); }},
      {"count past the buffer", [](Stream& s) { s.Op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 500); }},
      {"a stray byte", [](Stream& s) { s.code.push_back(D3DOP_TRIANGLE); }},
      {"records too small", [](Stream& s) { s.Op(D3DOP_TRIANGLE, 2, 1), s.code.resize(s.code.size() + 2); }},
      {"unknown opcode", [](Stream& s) { s.Op(99, 0, 0); }},
      {"process past the vertices", [](Stream& s) {
         s.Op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
         // Starts at vertex 2 and asks for 5, reaching 7 where the stream has 6.
         D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY, 2, 0, 5, 0};
         s.Put(&pv, sizeof pv);
       }},
  };
  for (const Case& c : cases) {
    Fill(0);
    Stream s;
    s.vertices = {V(0, 0, kRed), V(8, 0, kRed), V(0, 8, kRed), V(16, 8, kRed), V(24, 8, kRed), V(16, 16, kRed)};
    s.Process();
    s.Triangles({{0, 1, 2}});
    c.spoil(s);
    s.Triangles({{3, 4, 5}});
    s.Exit();
    EXPECT_EQ(Run(s), D3DERR_EXECUTE_FAILED) << c.name;
    EXPECT_EQ(At(1, 1), 0xF800u) << c.name;  // drawn before the fault
    EXPECT_EQ(At(17, 9), 0u) << c.name;      // nothing after it
    // Failed runs are recorded too, with the result that Execute returned.
    EXPECT_EQ(host::test::ExecuteRecords().back().result, D3DERR_EXECUTE_FAILED) << c.name;
  }
  // Execute data past the buffer's end.
  D3DEXECUTEDATA data{};
  data.dwSize = sizeof data;
  data.dwVertexCount = 200;  // 6,400 bytes of a 4,096-byte buffer
  // The oversized data is accepted here; the refusal comes when it is executed.
  ASSERT_EQ(buffer->SetExecuteData(&data), DD_OK);
  EXPECT_EQ(device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED), D3DERR_EXECUTE_FAILED);
  // A locked buffer does not run; scenes do not nest.
  D3DEXECUTEBUFFERDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(buffer->Lock(&d), DD_OK);
  // The refused second lock does not add to the first, so the single Unlock below frees the buffer
  // and another one fails. Scenes behave the same way.
  EXPECT_EQ(buffer->Lock(&d), D3DERR_EXECUTE_LOCKED);
  EXPECT_EQ(device->Execute(buffer, viewport, 0), D3DERR_EXECUTE_LOCKED);
  ASSERT_EQ(buffer->Unlock(), DD_OK);
  EXPECT_EQ(buffer->Unlock(), D3DERR_EXECUTE_NOT_LOCKED);
  ASSERT_EQ(device->BeginScene(), DD_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  ASSERT_EQ(device->EndScene(), DD_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

}  // namespace
