// Shared by the display tests: a data file of the test's own records (images, palettes,
// frames, scripts) beside the sample data set, the engine's tables made on it, and the
// display up in a real window, so that palette changes reach the DirectDraw palette.
#pragma once

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "host/screen.h"
#include "platform/Fatal.h"
#include "platform/Bytes.h"
#include "platform/DDraw.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/SystemVars.h"
#include "runtime/Text.h"
#include "tools/glim2dx/ImageWriter.h"

namespace glimtest {

// Records laid one after the other in one file; handles name them.
class FixtureFile {
 public:
  explicit FixtureFile(uint32_t file) : file_(file), bytes_(16, 0) {}
  DataHandle Add(const std::vector<uint8_t>& b) {
    DataHandle h = MakeHandle(file_, static_cast<uint32_t>(bytes_.size()));
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return h;
  }
  DataHandle Words(std::initializer_list<int64_t> words) {
    std::vector<uint8_t> b;
    for (int64_t w : words) glimdata::PutU32(b, static_cast<uint32_t>(w));
    return Add(b);
  }
  DataHandle Palette(const std::vector<uint32_t>& colours) { return Add(glimdata::EncodePalette(colours)); }
  // An image of one colour (run-length), its record first.
  DataHandle Image(int w, int h, int ax, int ay, DataHandle palette, uint8_t colour = 1) {
    glimdata::IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, colour)};
    return Picture(p, ax, ay, palette);
  }
  DataHandle Picture(const glimdata::IndexedPicture& p, int ax, int ay, DataHandle palette) {
    DataHandle record = MakeHandle(file_, static_cast<uint32_t>(bytes_.size()));
    Add(glimdata::EncodeImageRecord(p.width, p.height, ax, ay, record + 16, palette));
    Add(glimdata::EncodeRunLength(p));
    return record;
  }
  DataHandle Frame(std::initializer_list<DataHandle> images) {
    std::vector<uint8_t> b;
    for (DataHandle i : images) glimdata::PutU32(b, i);
    glimdata::PutU32(b, 0);
    return Add(b);
  }
  uint32_t file() const { return file_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  uint32_t file_;
  std::vector<uint8_t> bytes_;
};

// The whole front surface in one colour, as a colour-fill blit paints it.
inline void FillScreen(uint8_t colour) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  ASSERT_EQ(FrontSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
}

inline std::vector<uint32_t> Greys(int n, int step = 1) {
  std::vector<uint32_t> c;
  for (int i = 0; i < n; ++i) c.push_back(static_cast<uint32_t>((i * step) & 0xFF) * 0x010101u);
  return c;
}

// The sample set with the fixture file after its records; Start() writes it and makes
// the engine's tables, the playfields and the display.
class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseDirectDraw(1);
    dir = StartOnSample("display");
    host::test::ResetDisplay();
    std::memset(PaletteEntries, 0, sizeof PaletteEntries);
    files = glimdata::ReadSampleList(SampleSource());
    data = FixtureFile(static_cast<uint32_t>(files.size()));
    // Both fonts, which follow the background's palette: one template image, no characters.
    fontTemplate = data.Image(1, 1, 0, 0, 0);
    std::vector<uint8_t> font;
    for (uint32_t w : {1u, 2u, 0u, 0u, 4u, fontTemplate, 1u, 0u, 0u, 0u, 990u}) glimdata::PutU32(font, w);
    font.resize(font.size() + 4 * 256, 0);
    sceneFont = data.Add(font);
    OpenGameWindow(DefWindowProcA);
    InitSystemVars();
    SetTalkColour(0);
    SetTagColour(0);
    SetTalkPaletteIndex(233);
    SetTranslucentIndex(228);
  }
  void TearDown() override {
    ReleaseDirectDraw(1);
    ForgetBackground();
    MainWindow = nullptr;
  }

  void Start() {
    files.push_back({"fixture.dat", 0, 3, data.bytes()});
    glimdata::WriteDisc(std::filesystem::path(dir) / "disc1" / "zq2", files, 1);
    auto e = Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      InitMemory();
      InitDrawBuffers();
      InitEngineTables();
      ReadIndexFile();
      InitDirectDraw();
      SetupDisplay(MainWindow, 640, 480, 8);
      ClearSurfaces();
      ResetClipRects();
      ForgetBackground();
      InitPlayfields();
      FlushPaletteQueue();
    });
    ASSERT_FALSE(e.ended) << e.box;
    SetTagFont(sceneFont);
    SetTalkFont(sceneFont);
  }

  // The palette handle the fonts' character template holds.
  DataHandle FontPalette() const { return ReadU32(LockMem(fontTemplate) + 12); }

  // One tick of the engine.
  static Ending Tick() {
    return Catch([] {
      EngineTick();
      CheckFatalError();
    });
  }

  // Display-palette entry i as 0x00BBGGRR, as DirectDraw holds it.
  static uint32_t Entry(int i) {
    PALETTEENTRY e[256];
    DisplayPalette->GetEntries(0, 0, 256, e);
    return e[i].peRed | e[i].peGreen << 8 | e[i].peBlue << 16;
  }

  static uint8_t Pixel(int x, int y) { return DrawBuffer[y * kDrawWidth + x]; }

  std::string dir;
  std::vector<glimdata::SampleFile> files;
  FixtureFile data{0};
  DataHandle fontTemplate = 0, sceneFont = 0;
};

}  // namespace glimtest
