// The software device has two sets of pixel loops: 512-bit vector loops where the
// processor has them and plain loops elsewhere. Here both draw the same scenes (one
// after the other on this machine), and the pixel tests in Direct3DTest.cpp run once
// more, unchanged, in a process of their own that keeps to the plain loops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Direct3DDeviceFixture.h"
#include "host/d3d.h"
#include "host/handles.h"
#include "host/screen.h"
#include "host/testing.h"

namespace {

const char kPlainOnly[] = "HOST_TEST_D3D_PLAIN_LOOPS";

// In the process the pixel tests run in again, every Execute keeps to the plain loops.
const bool kPlainLoops = [] {
  if (std::getenv(kPlainOnly)) host::test::UseDirect3DVectorLoops(false);
  return true;
}();

TEST(Direct3DPlainLoops, PassThePixelTests) {
  if (std::getenv(kPlainOnly)) GTEST_SKIP() << "this process is the one the pixel tests run in";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  host::test::StartedProgram run(self, {"--gtest_filter=Direct3D.*"}, {{kPlainOnly, "1"}});
  const host::test::RunResult r = run.Wait(240);
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  const size_t at = r.stdoutText.find("[  PASSED  ] ");
  ASSERT_NE(at, std::string::npos) << r.stdoutText;
  EXPECT_GE(std::atoi(r.stdoutText.c_str() + at + 13), 8) << r.stdoutText;  // all of them ran
  EXPECT_EQ(r.stdoutText.find("SKIPPED"), std::string::npos) << r.stdoutText;
}

constexpr int kW = 640, kH = 480;

D3DTLVERTEX V(float x, float y, D3DCOLOR c, float u, float v, float rhw = 1) {
  return D3DTLVERTEX{x, y, 0, rhw, c, 0, u, v};
}

class Direct3DPaths : public Direct3DDeviceTest {
 protected:
  void SetUp() override {
    OpenDevice("d3d-paths", host::MakeHandle<HWND>(0x7210), kW, kH);
    if (HasFatalFailure()) return;
    D3DVIEWPORT v{sizeof v, 0, 0, kW, kH, kW / 2.0f, kH / 2.0f, 1, 1, 0, 0};
    ASSERT_EQ(viewport->SetViewport(&v), DD_OK);
    D3DEXECUTEBUFFERDESC eb{sizeof eb, D3DDEB_BUFSIZE, 0, 1 << 16, nullptr};
    ASSERT_EQ(device->CreateExecuteBuffer(&eb, &buffer, nullptr), DD_OK);
  }
  void TearDown() override {
    host::test::UseDirect3DVectorLoops(true);
    Direct3DDeviceTest::TearDown();
  }

  // A texture of w x h texels from `texel(x, y)`: 5:6:5 words, or palette indices
  // into `palette` when it is given.
  D3DTEXTUREHANDLE Texture(int w, int h, const std::function<uint16_t(int, int)>& texel,
                           const PALETTEENTRY* palette = nullptr) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    if (palette) {
      f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
      f.dwRGBBitCount = 8;
    } else {
      f.dwFlags = DDPF_RGB;
      f.dwRGBBitCount = 16;
      f.dwRBitMask = 0xF800;
      f.dwGBitMask = 0x07E0;
      f.dwBBitMask = 0x001F;
    }
    LPDIRECTDRAWSURFACE s = Surface(w, h, DDSCAPS_TEXTURE, &f);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* at = static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch;
        uint16_t c = texel(x, y);
        if (palette)
          at[x] = static_cast<uint8_t>(c);
        else
          std::memcpy(at + 2 * x, &c, 2);
      }
    s->Unlock(d.lpSurface);
    if (palette) {
      LPDIRECTDRAWPALETTE pal = nullptr;
      EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, const_cast<PALETTEENTRY*>(palette), &pal, nullptr),
                DD_OK);
      EXPECT_EQ(s->SetPalette(pal), DD_OK);
      pal->Release();
    }
    LPDIRECT3DTEXTURE t = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&t)), DD_OK);
    s->Release();
    D3DTEXTUREHANDLE h0 = 0;
    EXPECT_EQ(t->GetHandle(device, &h0), DD_OK);
    keep.push_back(t);
    return h0;
  }

  // One Execute of `vertices` as triangles (each three in turn) under `states`, on a
  // target cleared to 0x0821, and the target's words after it.
  std::vector<uint16_t> Draw(const std::vector<D3DTLVERTEX>& vertices, const std::vector<std::pair<DWORD, DWORD>>& states) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x0821;
    EXPECT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    std::vector<uint8_t> code;
    auto put = [&](const void* p, size_t n) {
      code.insert(code.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    D3DINSTRUCTION pvi{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1};
    D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY, 0, 0, static_cast<DWORD>(vertices.size()), 0};
    put(&pvi, sizeof pvi);
    put(&pv, sizeof pv);
    D3DINSTRUCTION si{D3DOP_STATERENDER, sizeof(D3DSTATE), static_cast<WORD>(states.size())};
    put(&si, sizeof si);
    for (auto [type, value] : states) {
      DWORD st[2] = {type, value};
      put(st, sizeof st);
    }
    D3DINSTRUCTION ti{D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(vertices.size() / 3)};
    put(&ti, sizeof ti);
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
      D3DTRIANGLE t{static_cast<WORD>(i), static_cast<WORD>(i + 1), static_cast<WORD>(i + 2), 31};
      put(&t, sizeof t);
    }
    D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
    put(&exit, sizeof exit);

    D3DEXECUTEBUFFERDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(buffer->Lock(&d), DD_OK);
    size_t vbytes = vertices.size() * sizeof(D3DTLVERTEX);
    EXPECT_LE(vbytes + code.size(), d.dwBufferSize);
    std::memcpy(d.lpData, vertices.data(), vbytes);
    std::memcpy(static_cast<uint8_t*>(d.lpData) + vbytes, code.data(), code.size());
    EXPECT_EQ(buffer->Unlock(), DD_OK);
    D3DEXECUTEDATA data{};
    data.dwSize = sizeof data;
    data.dwVertexCount = static_cast<DWORD>(vertices.size());
    data.dwInstructionOffset = static_cast<DWORD>(vbytes);
    data.dwInstructionLength = static_cast<DWORD>(code.size());
    EXPECT_EQ(buffer->SetExecuteData(&data), DD_OK);
    EXPECT_EQ(device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED), DD_OK);

    std::vector<uint16_t> words(static_cast<size_t>(kW) * kH);
    DDSURFACEDESC s{};
    s.dwSize = sizeof s;
    EXPECT_EQ(target->Lock(nullptr, &s, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < kH; ++y)
      std::memcpy(&words[static_cast<size_t>(y) * kW], static_cast<uint8_t*>(s.lpSurface) + y * s.lPitch, 2 * kW);
    target->Unlock(s.lpSurface);
    return words;
  }
  // The same Execute with the vector loops and with the plain ones.
  std::pair<std::vector<uint16_t>, std::vector<uint16_t>> Both(const std::vector<D3DTLVERTEX>& vertices,
                                                                const std::vector<std::pair<DWORD, DWORD>>& states) {
    host::test::UseDirect3DVectorLoops(true);
    auto wide = Draw(vertices, states);
    host::test::UseDirect3DVectorLoops(false);
    auto plain = Draw(vertices, states);
    host::test::UseDirect3DVectorLoops(true);
    return {wide, plain};
  }
};

// Triangles of every kind the scenes use: a grid of 32-pixel cells that meet along
// shared edges, long rows across the whole target (a lane buffer's worth and more),
// slivers, triangles past the target's edges and the texture repeating both ways.
std::vector<D3DTLVERTEX> Scene(D3DCOLOR lit, bool shaded) {
  std::vector<D3DTLVERTEX> v;
  auto colour = [&](int i) {
    return shaded ? RGBA_MAKE((37 * i) & 0xFF, (91 * i + 40) & 0xFF, (53 * i + 200) & 0xFF, 255) : lit;
  };
  int n = 0;
  for (int y = 0; y < 160; y += 32)
    for (int x = 0; x < 320; x += 32) {
      auto at = [&](int px, int py, float u, float t) {
        v.push_back(V(float(px), float(py), colour(n++), u, t, 1.0f / (1.0f + (px + py) / 700.0f)));
      };
      at(x, y, 0, 0), at(x + 32, y, 1, 0), at(x + 32, y + 32, 1, 1);
      at(x, y, 0, 0), at(x + 32, y + 32, 1, 1), at(x, y + 32, 0, 1);
    }
  // Across the target and past it, the texture repeating seven times, farther right.
  v.push_back(V(-40.5f, 170.25f, colour(1), -2.0f, -1.0f, 1.0f));
  v.push_back(V(700.0f, 175.5f, colour(2), 5.0f, -1.0f, 0.3f));
  v.push_back(V(650.0f, 470.75f, colour(3), 5.0f, 3.0f, 0.3f));
  v.push_back(V(-40.5f, 170.25f, colour(4), -2.0f, -1.0f, 1.0f));
  v.push_back(V(650.0f, 470.75f, colour(5), 5.0f, 3.0f, 0.3f));
  v.push_back(V(-20.0f, 500.0f, colour(6), -2.0f, 3.0f, 0.9f));
  // Slivers and a rotated triangle with odd positions.
  v.push_back(V(330.0f, 5.0f, colour(7), 0.1f, 0.2f));
  v.push_back(V(639.0f, 6.0f, colour(8), 3.7f, 0.3f));
  v.push_back(V(331.0f, 9.5f, colour(9), 0.2f, 0.9f));
  v.push_back(V(500.3f, 20.7f, colour(10), 0.0f, 0.0f, 0.5f));
  v.push_back(V(610.9f, 150.1f, colour(11), 2.5f, 1.25f, 0.8f));
  v.push_back(V(420.2f, 120.6f, colour(12), -0.75f, 2.0f, 0.2f));
  return v;
}

// Where the rows start and end is worked out the same way by both: with one colour
// in the texture, each pixel is drawn by both or by neither.
TEST_F(Direct3DPaths, BothDrawTheSamePixelsOfEachTriangle) {
  D3DTEXTUREHANDLE one = Texture(1, 1, [](int, int) { return uint16_t(0xFFFF); });
  auto [wide, plain] = Both(Scene(RGBA_MAKE(255, 255, 255, 255), false),
                            {{D3DRENDERSTATE_TEXTUREHANDLE, one},
                             {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                             {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL},
                             {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
  int drawn = 0;
  for (size_t i = 0; i < wide.size(); ++i) {
    ASSERT_EQ(wide[i], plain[i]) << "at " << i % kW << ", " << i / kW;
    drawn += wide[i] == 0xFFFF;
  }
  EXPECT_GT(drawn, kW * kH / 2);
}

// With texels and light the two work the same sums, but the plain loops add a row's
// steps one by one, so that far along a long row their sample points drift by some
// thousandths of a texel: a filter weight may then differ by a step or two, a sample
// on a texel's edge may take its neighbour. What a fault in either would show (a wrong
// texel, channel or repeat, a weight or light off everywhere) changes far more pixels.
TEST_F(Direct3DPaths, BothGiveThePixelsTheSameColours) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint16_t>(seed >> 16); };
  std::vector<uint16_t> rgb(64 * 32);
  for (uint16_t& c : rgb) c = next();
  D3DTEXTUREHANDLE wideTex = Texture(64, 32, [&](int x, int y) { return rgb[static_cast<size_t>(y) * 64 + x]; });
  PALETTEENTRY pe[256];
  for (PALETTEENTRY& e : pe) e = {static_cast<BYTE>(next()), static_cast<BYTE>(next()), static_cast<BYTE>(next()), 0};
  D3DTEXTUREHANDLE paletted = Texture(16, 8, [&](int x, int y) { return uint16_t((x * 7 + y * 29) & 0xFF); }, pe);
  D3DTEXTUREHANDLE odd = Texture(12, 6, [&](int x, int y) { return rgb[static_cast<size_t>(y) * 64 + x]; });

  struct Case {
    const char* name;
    D3DTEXTUREHANDLE texture;
    DWORD filter, perspective, blend, shade;
  };
  const Case cases[] = {
      {"linear, perspective, lit by the vertices", wideTex, D3DFILTER_LINEAR, 1, D3DTBLEND_MODULATE, D3DSHADE_GOURAUD},
      {"linear, perspective, one colour", wideTex, D3DFILTER_LINEAR, 1, D3DTBLEND_MODULATE, D3DSHADE_FLAT},
      {"linear, affine, the texel as it is", wideTex, D3DFILTER_LINEAR, 0, D3DTBLEND_DECAL, D3DSHADE_FLAT},
      {"nearest, perspective, lit by the vertices", wideTex, D3DFILTER_NEAREST, 1, D3DTBLEND_MODULATE,
       D3DSHADE_GOURAUD},
      {"nearest, affine, one colour", wideTex, D3DFILTER_NEAREST, 0, D3DTBLEND_MODULATE, D3DSHADE_FLAT},
      {"palettised, linear, perspective", paletted, D3DFILTER_LINEAR, 1, D3DTBLEND_MODULATE, D3DSHADE_GOURAUD},
      {"not a power of two", odd, D3DFILTER_LINEAR, 1, D3DTBLEND_MODULATE, D3DSHADE_GOURAUD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [wide, plain] = Both(Scene(RGBA_MAKE(200, 180, 160, 255), c.shade == D3DSHADE_GOURAUD),
                              {{D3DRENDERSTATE_TEXTUREHANDLE, c.texture},
                               {D3DRENDERSTATE_TEXTUREMAG, c.filter},
                               {D3DRENDERSTATE_TEXTUREPERSPECTIVE, c.perspective},
                               {D3DRENDERSTATE_TEXTUREMAPBLEND, c.blend},
                               {D3DRENDERSTATE_SHADEMODE, c.shade},
                               {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
    int drawn = 0, differ = 0, far = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
      drawn += plain[i] != 0x0821;
      if (wide[i] == plain[i]) continue;
      ++differ;
      auto field = [](uint16_t w, int shift, int bits) { return (w >> shift) & ((1 << bits) - 1); };
      bool near = true;
      for (auto [shift, bits] : {std::pair{11, 5}, std::pair{5, 6}, std::pair{0, 5}})
        near = near && std::abs(field(wide[i], shift, bits) - field(plain[i], shift, bits)) <= 1;
      far += !near;
    }
    EXPECT_GT(drawn, kW * kH / 2);
    EXPECT_LE(differ, drawn / 20) << differ << " of " << drawn;
    EXPECT_LE(far, drawn / 500) << far << " of " << drawn;
  }
}

// The vector loops draw their lanes thirty-two at a time: a triangle whose pixels end
// anywhere in such a step, or in the first or second sixteen of it, loses none of its
// pixels, draws none past its edge and puts each in its place. Rows this short are
// filtered from the same sample points by both loops, give or take a rounding.
TEST_F(Direct3DPaths, TrianglesOfEveryLengthOfTheLastStep) {
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint16_t>(seed >> 16); };
  std::vector<uint16_t> rgb(64 * 32);
  for (uint16_t& c : rgb) c = next();
  D3DTEXTUREHANDLE one = Texture(1, 1, [](int, int) { return uint16_t(0xFFFF); });
  D3DTEXTUREHANDLE texels = Texture(64, 32, [&](int x, int y) { return rgb[static_cast<size_t>(y) * 64 + x]; });

  // Triangles (x, y), (x + 2w, y), (x, y + h): one of height 1 covers w pixels of row y.
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {
      {"one pixel", 1, 1},
      {"less than sixteen", 9, 1},
      {"sixteen", 16, 1},
      {"seventeen", 17, 1},
      {"one short of thirty-two", 31, 1},
      {"thirty-two", 32, 1},
      {"one past thirty-two", 33, 1},
      {"into a second step's second sixteen", 50, 1},
      {"rows that share a step", 6, 4},
      {"rows that share two steps", 13, 5},
      {"rows that end in a second sixteen", 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float x = 101.0f, y = 40.0f, w = static_cast<float>(c.w), h = static_cast<float>(c.h);
    const std::vector<D3DTLVERTEX> v = {V(x, y, RGBA_MAKE(250, 130, 60, 255), 0.1f, 0.2f, 0.9f),
                                        V(x + 2 * w, y, RGBA_MAKE(90, 200, 255, 255), 0.1f + 0.07f * w, 0.3f, 0.6f),
                                        V(x, y + h, RGBA_MAKE(40, 250, 120, 255), 0.15f, 0.2f + 0.3f * h, 0.8f)};
    auto [wideCover, plainCover] = Both(v, {{D3DRENDERSTATE_TEXTUREHANDLE, one},
                                            {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL},
                                            {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
    int drawn = 0;
    for (size_t i = 0; i < wideCover.size(); ++i) {
      ASSERT_EQ(wideCover[i], plainCover[i]) << "at " << i % kW << ", " << i / kW;
      drawn += wideCover[i] == 0xFFFF;
    }
    if (c.h == 1) EXPECT_EQ(drawn, c.w);
    EXPECT_GT(drawn, 0);

    for (DWORD shade : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
      auto [wide, plain] = Both(v, {{D3DRENDERSTATE_TEXTUREHANDLE, texels},
                                    {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
                                    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
                                    {D3DRENDERSTATE_SHADEMODE, shade},
                                    {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}});
      for (size_t i = 0; i < wide.size(); ++i) {
        auto field = [](uint16_t word, int shift, int bits) { return (word >> shift) & ((1 << bits) - 1); };
        for (auto [shift, bits] : {std::pair{11, 5}, std::pair{5, 6}, std::pair{0, 5}})
          ASSERT_LE(std::abs(field(wide[i], shift, bits) - field(plain[i], shift, bits)), 1)
              << "at " << i % kW << ", " << i / kW << (shade == D3DSHADE_FLAT ? ", one colour" : ", shaded");
      }
    }
  }
}

}  // namespace
