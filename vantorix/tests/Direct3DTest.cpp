// The Direct3D road in process, headless: the driver and mode choice over the host's
// drivers and modes, the device's set-up and its box, the execute stream one frame
// makes, the flush rules, and the textures converted from their bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Clipper.h"
#include "graphics/D3DTexture.h"
#include "graphics/DataFile.h"
#include "graphics/Direct3D.h"
#include "graphics/Display.h"
#include "graphics/ModelLibrary.h"
#include "graphics/RenderState.h"
#include "graphics/ModComp.h"
#include "graphics/SoftRenderer.h"
#include "host/d3d.h"
#include "host/host.h"
#include "host/screen.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "tools/vantorix/TextureFormat.h"
#include "DisplayTestFixture.h"

namespace {

class Direct3DLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    window = StartDisplayTest(programDir);
    host::SetSetting("DDRAW_MODES", "");
    noDirect3D = 0;
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
  }
  void TearDown() override {
    theModelLibrary = nullptr;
    library.reset();
    DDReleaseAll();
    DestroyWindow(window);
    RenderState = RenderStateRecord{};
    ResetSwitches();
    textureMapping = 0;
    host::SetSetting("DDRAW_MODES", "");
  }
  bool BringUp() { return DDInit(nullptr) && DDCreateSurfaces(); }
  // The device up on the emulation, with -d.
  void Emulation() {
    emulatedCapsOnly = 1;
    ASSERT_TRUE(BringUp()) << (Boxes().empty() ? "" : Boxes()[0]);
    ASSERT_TRUE(DisplayState.Direct3DActive);
    host::test::ClearExecuteRecords();
  }
  // The boxes shown since the mark.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes, log = host::LogLines();
    for (size_t i = mark; i < log.size(); ++i)
      if (log[i].rfind("MessageBox ", 0) == 0) boxes.push_back(log[i]);
    return boxes;
  }
  std::string programDir = DX_PROGRAM_DIR;
  HWND window = nullptr;
  size_t mark = 0;
  std::unique_ptr<CModelLibrary> library;
};

TEST_F(Direct3DLayer, DriverAndModeChoice) {
  struct Case {
    const char* name;
    bool minusD, accelerator;
    DWORD halDepths, rgbDepths;
    bool rgbPerspective;
    const char* modes;
    bool up, active;
    const char* driver;
    int width, height, depth;
    std::string box;
  } cases[] = {
      {"-d: the emulation", true, false, DDBD_16, DDBD_16, true, "", true, true, "RGB Emulation", 640, 480, 16,
       "Microsoft Direct3D RGB Software Emulation\\n\\nPerspective Texture Support\\n"},
      {"an accelerator", false, true, DDBD_16, DDBD_16, true, "", true, true, "Direct3D HAL", 640, 480, 16,
       "Direct3D HAL\\n\\nPerspective Texture Support\\n"},
      {"-d lists no hardware driver", true, true, DDBD_16, DDBD_16, true, "", true, true, "RGB Emulation", 640, 480,
       16, "RGB Software Emulation"},
      {"without -d a software driver leaves Direct3D off", false, true, DDBD_32, DDBD_16, true, "", true, false,
       "RGB Emulation", 640, 480, 16, ""},
      {"no 640x480x16: the deepest, widest, tallest", true, false, DDBD_16, DDBD_16, true,
       "640x480x8,800x600x16,1024x768x8,1024x600x16,1024x768x16", true, true, "RGB Emulation", 1024, 768, 16,
       "Perspective"},
      // The host's device draws into 16-bit targets only: its set-up fails, and the
      // software renderer draws.
      {"an 8-bit driver", true, false, DDBD_16, DDBD_8, true, "640x480x8,1024x768x8,640x480x16", true, false,
       "RGB Emulation", 1024, 768, 8, ""},
      {"no perspective texturing", true, false, DDBD_16, DDBD_16, false, "", true, true, "RGB Emulation", 640, 480,
       16, "Emulation\\n\\nNo Perspective Texture Support\\n"},
      {"no driver for the depths", true, false, DDBD_16, DDBD_32, true, "", false, false, "", 0, 0, 0,
       "Cannot find a D3D device driver which is compatible with the current display depth or any supported "
       "fullscreen mode.\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DDReleaseAll();
    host::test::ResetDisplay();
    host::SetSetting("DDRAW_MODES", c.modes);
    ResetSwitches();
    noDirect3D = 0;
    textureMapping = 0;
    textureSettings = TextureSettings{};
    SelectModelFolder(0);
    emulatedCapsOnly = c.minusD;
    host::test::SetThreeDDevice(c.accelerator);
    host::test::SetDirect3DDriverCaps("Direct3D HAL", true, true, c.halDepths);
    host::test::SetDirect3DDriverCaps("RGB Emulation", c.rgbPerspective, true, c.rgbDepths);
    mark = host::LogLines().size();
    ASSERT_EQ(BringUp(), c.up);
    EXPECT_EQ(DisplayState.Direct3DActive, c.active);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    if (!c.up) continue;
    for (int i = 0; i < D3DState.driverCount; ++i)
      EXPECT_FALSE(c.minusD && D3DState.drivers[i].hardware) << D3DState.drivers[i].name;
    if (c.active) {
      ASSERT_GE(D3DState.currentDriver, 0);
      EXPECT_STREQ(D3DState.drivers[D3DState.currentDriver].name, c.driver);
    }
    EXPECT_EQ(DisplayState.modeWidth, c.width);
    EXPECT_EQ(DisplayState.modeHeight, c.height);
    EXPECT_EQ(DisplayState.modeDepth, c.depth);
    // Texture mapping comes with perspective texturing only, and the models follow it.
    EXPECT_EQ(textureMapping, c.active && c.rgbPerspective ? 1 : 0);
    EXPECT_EQ(textureSettings.mappingAvailable, c.active && c.rgbPerspective ? 1 : 0);
    EXPECT_EQ(std::string(theApp.modelsFolder.c_str()).find("Mdltxt") != std::string::npos,
              c.active && c.rgbPerspective);
  }
}

// Released with the rest of the display, the device no longer counts as active, so a
// later frame or bring-up in the same process takes the software road until DDInit says otherwise.
TEST_F(Direct3DLayer, ReleasingTheDisplayEndsDirect3D) {
  emulatedCapsOnly = 1;
  ASSERT_TRUE(BringUp());
  ASSERT_TRUE(DisplayState.Direct3DActive);
  DDReleaseAll();
  EXPECT_FALSE(DisplayState.Direct3DActive);
  noDirect3D = 1;
  ASSERT_TRUE(BringUp());
  EXPECT_FALSE(DisplayState.Direct3DActive);
}

TEST_F(Direct3DLayer, TextureFormatPrefers16BitRgbAndBilinearFollowsTheFilterCaps) {
  struct Case {
    std::vector<int> formats;
    bool linear;
    int chosenBits;
  } cases[] = {{{8, 16, 4}, true, 16}, {{8, 4}, false, 8}, {{4, 8}, true, 4}, {{16}, false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosenBits);
    DDReleaseAll();
    host::test::ResetDisplay();
    host::test::SetDirect3DTextureFormats(c.formats);
    host::test::SetDirect3DDriverCaps("RGB Emulation", true, c.linear, DDBD_16);
    emulatedCapsOnly = 1;
    ASSERT_TRUE(BringUp());
    ASSERT_GE(D3DState.textureFormatIndex, 0);
    EXPECT_EQ(D3DState.textureFormats[static_cast<size_t>(D3DState.textureFormatIndex)].ddpfPixelFormat.dwRGBBitCount,
              static_cast<DWORD>(c.chosenBits));
    EXPECT_EQ(textureSettings.bilinearAvailable, c.linear ? 1 : 0);
    EXPECT_EQ(D3DState.filter, D3DFILTER_NEAREST);
  }
}

// A square in clip space with w = 1: its corners on the screen, turned so that the
// software renderer takes it as a front face.
struct Shape {
  std::vector<float> vertices;  // x, y, z, w per vertex
  PolygonRecord polygon;
};
Shape Fan(int n, float cx, float cy, float r) {
  Shape s;
  for (int i = 0; i < n; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    s.vertices.insert(s.vertices.end(), {cx + r * std::cos(a), cy - r * std::sin(a), 0.5f, 1.0f});
    s.polygon.vertices.push_back(static_cast<int16_t>(i));
  }
  s.polygon.vertexCount = static_cast<int16_t>(n);
  return s;
}

Material Flat(int32_t colour) {
  Material m;
  m.colour = colour;
  m.ambient = 1.0f;
  return m;
}

void Draw(const Shape& s, const Material& m, uint8_t clip = 0, CModComp* component = nullptr) {
  D3DDrawPolygon(component, 0, s.polygon, &m, nullptr, nullptr, s.vertices.data(), nullptr, clip);
}

// One frame's stream: one process-vertices instruction, the texture handle set once per
// run of polygons that share it, then the triangles of that run, and the exit.
TEST_F(Direct3DLayer, OneFrameIsOneExecuteWithATextureStatePerBatch) {
  Emulation();
  library = std::make_unique<CModelLibrary>();
  theModelLibrary = library.get();
  TextureItem* roof = library->ActivateTexture("Roof");
  TextureItem* wall = library->ActivateTexture("Wall");
  ASSERT_TRUE(roof && roof->texture && wall && wall->texture);
  EXPECT_EQ(library->ActivateTexture("Roof"), roof);  // one item for every material naming it
  ASSERT_NE(roof->texture->handle, wall->texture->handle);

  MeshRecord mesh;
  for (int i = 0; i < 6; ++i) mesh.texCoords.push_back({static_cast<float>(i % 2), static_cast<float>(i / 3)});
  CModComp component;
  component.mesh = &mesh;
  Material roofed = Flat(0xFF808080), walled = Flat(0xFF808080), plain = Flat(0xFF00FF00);
  roofed.texture = roof;
  walled.texture = wall;
  auto textured = [](Shape s) {
    s.polygon.flags = kPolygonTextured;
    s.polygon.texCoords = s.polygon.vertices;
    return s;
  };
  const Shape quad = textured(Fan(4, 100, 100, 40)), hexagon = textured(Fan(6, 300, 200, 60));
  D3DBeginScene();
  Draw(quad, roofed, 0, &component);
  Draw(hexagon, roofed, 0, &component);
  Draw(quad, walled, 0, &component);
  Draw(Fan(5, 500, 300, 30), plain);
  Draw(quad, roofed, 0, &component);
  EXPECT_EQ(D3DState.vertexCount, 4 + 6 + 4 + 5 + 4);
  EXPECT_EQ(D3DState.batchCount, 4);
  EXPECT_TRUE(host::test::ExecuteRecords().empty());
  D3DFlush();
  D3DEndScene();
  const auto& records = host::test::ExecuteRecords();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.result, D3D_OK);
  // Process-vertices, four (state, triangles) pairs, exit.
  EXPECT_EQ(r.instructions, 1 + 2 * 4 + 1);
  const std::vector<std::pair<DWORD, DWORD>> states = {{D3DRENDERSTATE_TEXTUREHANDLE, roof->texture->handle},
                                                       {D3DRENDERSTATE_TEXTUREHANDLE, wall->texture->handle},
                                                       {D3DRENDERSTATE_TEXTUREHANDLE, 0},
                                                       {D3DRENDERSTATE_TEXTUREHANDLE, roof->texture->handle}};
  EXPECT_EQ(r.states, states);
  // Every fan's triangles reached the device: none was culled as a back face.
  EXPECT_EQ(r.trianglesByTexture.at(roof->texture->handle), 2 + 4 + 2);
  EXPECT_EQ(r.trianglesByTexture.at(wall->texture->handle), 2);
  EXPECT_EQ(r.trianglesByTexture.at(0), 3);

  // With texture mapping off every polygon goes in one batch behind handle 0.
  textureMapping = 0;
  host::test::ClearExecuteRecords();
  Draw(quad, roofed, 0, &component);
  Draw(quad, walled, 0, &component);
  D3DFlush();
  ASSERT_EQ(host::test::ExecuteRecords().size(), 1u);
  EXPECT_EQ(host::test::ExecuteRecords()[0].instructions, 4);
  EXPECT_EQ(host::test::ExecuteRecords()[0].trianglesByTexture.at(0), 4);
  library->FreeAll();
}

// More than 1,014 waiting vertices execute before the next polygon, and a polygon that
// would not fit executes what waits before it is added.
TEST_F(Direct3DLayer, FlushComesWithThe1015thVertexAndBeforeAPolygonThatWouldNotFit) {
  Emulation();
  struct Case {
    const char* name;
    int fill;  // triangles drawn first
    int size;  // then one polygon of this many vertices
    int executesBefore, executesAfter, waitingAfter;
  } cases[] = {
      {"1,014 waiting: no execute", 338, 3, 0, 1, 0},  // the 1,015th to 1,017th vertex execute at once
      {"1,011 waiting and a triangle", 337, 3, 0, 0, 1014},
      {"1,011 waiting and a polygon of 12: it fits, then executes", 337, 12, 0, 1, 0},
      {"1,014 waiting and a polygon of 12: it would not fit", 338, 12, 0, 1, 12},
      {"1,011 waiting and a polygon of 14: it would not fit", 337, 14, 0, 1, 14},
  };
  const Material m = Flat(0xFF4080C0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::ClearExecuteRecords();
    D3DBeginScene();
    for (int i = 0; i < c.fill; ++i) Draw(Fan(3, 320, 240, 10), m);
    EXPECT_EQ(static_cast<int>(host::test::ExecuteRecords().size()), c.executesBefore);
    Draw(Fan(c.size, 320, 240, 50), m);
    EXPECT_EQ(static_cast<int>(host::test::ExecuteRecords().size()), c.executesAfter);
    EXPECT_EQ(D3DState.vertexCount, c.waitingAfter);
    for (const auto& r : host::test::ExecuteRecords()) EXPECT_EQ(r.result, D3D_OK);
    D3DEndScene();
  }
}

TEST_F(Direct3DLayer, APolygonOutsideAddsNothingAndAClippedOneStaysOnTheScreen) {
  Emulation();
  const Material m = Flat(0xFF4080C0);
  D3DBeginScene();
  Draw(Fan(4, 100, 100, 20), m, kClipOutside);
  EXPECT_EQ(D3DState.vertexCount, 0);
  // Flagged as crossing the left plane, but wholly beyond it: clipped away.
  Draw(Fan(4, -100, 100, 20), m, kClipLeft);
  EXPECT_EQ(D3DState.vertexCount, 0);
  // Across the left edge: the part on the screen remains.
  SetRenderTarget(RenderTarget{});
  RenderState.clipBounds[0] = 0;
  RenderState.clipBounds[1] = 640;
  RenderState.clipBounds[2] = 0;
  RenderState.clipBounds[3] = 480;
  RenderState.clipBounds[4] = 0;
  RenderState.clipBounds[5] = 1;
  Draw(Fan(4, 0, 100, 20), m, kClipLeft);
  ASSERT_GE(D3DState.vertexCount, 3);
  for (int i = 0; i < D3DState.vertexCount; ++i) EXPECT_GE(D3DState.vertices[static_cast<size_t>(i)].sx, 0.0f);
  D3DEndScene();
}

// The texture fixtures: bitmaps written as the builder writes the sample textures.
class Textures : public Direct3DLayer {
 protected:
  Textures() { programDir = host::test::TempDir("d3d-textures"); }
  // The file in the program's folder, and its name as the game gives it.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(programDir + "/" + name + ".bmp", std::ios::binary) << bytes;
    return "C:\\" + name + ".bmp";
  }
  static std::string Bmp24(int w, int h, const std::function<vxdata::Rgb(int, int)>& colour) {
    return vxdata::EncodeBmp24(w, h, colour);
  }
  // The texel at (x, y) of the device copy, as its bytes.
  static uint32_t Texel(CD3DTexture& t, int x, int y) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(t.deviceSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
    uint32_t v = 0;
    switch (d.ddpfPixelFormat.dwRGBBitCount) {
      case 16: v = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8); break;
      case 8: v = row[x]; break;
      case 4: v = x & 1 ? row[x / 2] >> 4 : row[x / 2] & 0x0F; break;
      default: break;
    }
    t.deviceSurface->Unlock(nullptr);
    return v;
  }
};

TEST_F(Textures, SizesAndDepthsOfTheBitmap) {
  Emulation();
  vxdata::BmpImage eight;
  eight.width = eight.height = 64;
  eight.palette.assign(256, vxdata::Rgb{1, 2, 3});
  eight.pixels = vxdata::PackRows8(64, 64, [](int, int) { return 0; });
  vxdata::BmpImage sixteen = eight;
  sixteen.bitCount = 16;
  sixteen.palette.clear();
  sixteen.pixels.assign(64 * 64 * 2, '\0');
  auto plain = [](int, int) { return vxdata::Rgb{10, 20, 30}; };
  struct Case {
    const char* name;
    std::string bytes;
    bool made;
    std::vector<std::string> boxes;
  } cases[] = {
      {"64 x 32", Bmp24(64, 32, plain), true, {}},
      {"2 x 2, rows padded", Bmp24(2, 2, plain), true, {}},
      {"64 x 48", Bmp24(64, 48, plain), false, {"height is not a power of 2!"}},
      {"48 x 64", Bmp24(48, 64, plain), false, {"width is not a power of 2!"}},
      {"8 bits", vxdata::EncodeBmp(eight), false,
       {"Texture Map is a 8 bit/pixel bit map! Expecting 24 bit/pixel!", "CD3DTexture::Create FAILED! No BitMap loaded!"}},
      {"16 bits", vxdata::EncodeBmp(sixteen), false,
       {"is a 16 bit/pixel bit map!", "CD3DTexture::Create FAILED! No BitMap loaded!"}},
      {"cut short", Bmp24(64, 64, plain).substr(0, 2000), false, {"cannot be opened!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mark = host::LogLines().size();
    theApp.fatalEnd = false;
    std::string path = Write("t", c.bytes);
    CD3DTexture t(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
    EXPECT_EQ(t.Create(path.c_str(), false, true), c.made);
    auto boxes = Boxes();
    // A wrongly sized or unreadable map ends the program: its box comes first.
    ASSERT_GE(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
    if (c.made) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_NE(t.handle, 0u);
      EXPECT_EQ(t.sourceTexture, nullptr);  // held only while loading
      EXPECT_EQ(t.surface, nullptr);
      EXPECT_EQ(Texel(t, 1, 1), static_cast<uint32_t>((10 / 8) << 11 | (20 / 4) << 5 | 30 / 8));
    } else {
      EXPECT_EQ(t.handle, 0u);
    }
  }
}

// 5:6:5: red and blue lose three bits, green two; red at bit 11, green at 5, blue at 0.
TEST_F(Textures, RgbConversionDividesAndShiftsEachChannel) {
  Emulation();
  const vxdata::Rgb colours[4] = {{255, 255, 255}, {8, 4, 8}, {7, 3, 7}, {200, 120, 60}};
  const uint32_t expected[4] = {0xFFFF, 1 << 11 | 1 << 5 | 1, 0, 25 << 11 | 30 << 5 | 7};
  std::string path = Write("rgb", Bmp24(4, 2, [&](int x, int) { return colours[x]; }));
  CD3DTexture t(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
  ASSERT_TRUE(t.Create(path.c_str(), false, true));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Texel(t, x, 0), expected[x]) << x;
}

TEST_F(Textures, PalettisedFormatsNumberTheColoursInOrderOfFirstAppearance) {
  struct Case {
    int bits;
    int colours;
    bool made;
  } cases[] = {{8, 3, true}, {4, 3, true}, {4, 16, true}, {4, 17, false}, {8, 257, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.colours) + " colours");
    DDReleaseAll();
    host::test::ResetDisplay();
    host::test::SetDirect3DTextureFormats({c.bits});
    emulatedCapsOnly = 1;
    ASSERT_TRUE(BringUp());
    // Colour i is (i, 2i, 3i) mod 256 of the running number i, the last ones repeating.
    const int w = 32, h = 16;
    auto colour = [&](int x, int y) {
      int i = std::min(y * w + x, c.colours - 1);
      return vxdata::Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(7)};
    };
    std::string path = Write("p", Bmp24(w, h, colour));
    CD3DTexture t(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
    ASSERT_EQ(t.Create(path.c_str(), false, true), c.made);
    if (!c.made) continue;
    // The file's first row is the image's bottom one: the numbers follow the file.
    ASSERT_EQ(t.colours.size(), c.bits == 8 ? 256u : 16u);
    for (int x = 0; x < std::min(c.colours, w); ++x) {
      const uint32_t number = Texel(t, x, 0);
      ASSERT_LT(number, t.colours.size());
      EXPECT_EQ(t.colours[number].peRed, colour(x, h - 1).red) << x;
    }
    EXPECT_EQ(t.colours.back().peFlags, c.colours < static_cast<int>(t.colours.size()) ? 0x80 : 0);
  }
}

// On a separate accelerator the picture of a running match is kept for the desktop: the
// primary copied row by row into a 16-bit top-down DIB section.
TEST_F(Direct3DLayer, CopySurfaceToDibCopiesThePrimaryTopDown) {
  host::test::SetThreeDDevice(true);
  ASSERT_TRUE(BringUp());
  ASSERT_TRUE(DisplayState.Direct3DActive);
  ASSERT_FALSE(DisplayState.usingPrimaryDisplay);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0x1234;
  RECT band{0, 0, 640, 10};
  ASSERT_EQ(DisplayState.primary->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  fx.dwFillColor = 0xF81F;
  RECT rest{0, 10, 640, 480};
  ASSERT_EQ(DisplayState.primary->Blt(&rest, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  HBITMAP dib = CopySurfaceToDib(DisplayState.primary);
  ASSERT_NE(dib, nullptr);
  BITMAP b{};
  ASSERT_NE(GetObject(dib, sizeof b, &b), 0);
  EXPECT_EQ(b.bmWidth, 640);
  EXPECT_EQ(b.bmHeight, 480);
  EXPECT_EQ(b.bmBitsPixel, 16);
  ASSERT_NE(b.bmBits, nullptr);
  const auto* bits = static_cast<const uint8_t*>(b.bmBits);
  auto at = [&](int x, int y) { return static_cast<uint32_t>(bits[y * b.bmWidthBytes + 2 * x] | bits[y * b.bmWidthBytes + 2 * x + 1] << 8); };
  EXPECT_EQ(at(5, 0), 0x1234u);
  EXPECT_EQ(at(639, 9), 0x1234u);
  EXPECT_EQ(at(0, 10), 0xF81Fu);
  EXPECT_EQ(at(639, 479), 0xF81Fu);
  DeleteObject(dib);
}

}  // namespace
