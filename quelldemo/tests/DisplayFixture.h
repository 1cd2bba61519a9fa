// A library with memory, a 640 x 480 render buffer as the drawing target and, on
// request, the sample resource file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "lib/Display.h"
#include "lib/Lzss.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "lib/Text.h"
#include "tools/quelldemo/RezWriter.h"

class DisplayTest : public LibraryTest {
 protected:
  static constexpr uint8_t kBackground = 0x5A;

  void SetUp() override {
    LibraryTest::SetUp();
    SuperChunkRequest = 4 << 20;
    HandleRecordCount = 500;
    InitMemory();
    RegisterDecompressor(1, DecompressLzss);
    screen_.assign(640 * 480, kBackground);
    ScreenWidth = 640;
    ScreenHeight = 480;
    SetDrawingTarget(screen_.data(), 640);
    SetProtectedPaletteRange(true);
    CurrentTextState = TextState{};
  }

  void TearDown() override {
    ReleaseFont();
    SetDrawingTarget(nullptr, 640);
    LibraryTest::TearDown();
  }

  void UseSampleResourceFile() {
    std::ifstream in(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", std::ios::binary);
    ASSERT_TRUE(in) << "the sample data set is missing";
    std::stringstream ss;
    ss << in.rdbuf();
    WriteFile("QuelDemo.Rez", ss.str());
    ASSERT_EQ(OpenDefaultResourceFile(), 0);
  }

  void UseResources(const std::map<uint32_t, rez::Resource>& byId) {
    rez::Bytes file = rez::BuildFile(rez::GroupByIds(kTypeGraphics, byId));
    WriteFile("QuelDemo.Rez", std::string(file.begin(), file.end()));
    ASSERT_EQ(OpenDefaultResourceFile(), 0);
  }

  uint8_t At(int x, int y) const { return screen_[y * 640 + x]; }

  std::vector<uint8_t> screen_;
};
