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
#include "lib/Input.h"
#include "tools/quelldemo/RezWriter.h"

// The game window's procedure as the shell has it for the display: a paint sets the
// whole palette again.
inline LRESULT CALLBACK TestGameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region. Without this pair Windows would keep posting
    // WM_PAINT for as long as messages are pumped.
    BeginPaint(window, &ps);
    SetScreenPalette(CurrentPalette);
    EndPaint(window, &ps);
    return 1;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class DisplayTest : public LibraryTest {
 protected:
  static constexpr uint8_t kBackground = 0x5A;

  void SetUp() override {
    LibraryTest::SetUp();
    SuperChunkRequest = 4 << 20;
    HandleRecordCount = 500;
    InitMemory();
    RegisterDecompressor(1, DecompressLzss);
    // The buffer gets its full size before its address is handed out below. Resizing it later
    // could move the memory and leave the drawing target dangling, so tests refill it in place.
    screen_.assign(640 * 480, kBackground);
    ScreenWidth = 640;
    ScreenHeight = 480;
    SetDrawingTarget(screen_.data(), 640);
    SetProtectedPaletteRange(true);
    CurrentTextState = TextState{};
  }

  void TearDown() override {
    ReleaseDisplay();
    DisplayWindow = nullptr;
    KeyFilter = nullptr;
    IdleHook = nullptr;
    ReleaseFont();
    // Detaches the library from screen_, which is destroyed along with the fixture.
    SetDrawingTarget(nullptr, 640);
    LibraryTest::TearDown();
  }

  // An ASSERT in a void helper returns from the helper alone, so the calling test carries on after
  // a failure here.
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

  HWND OpenGameWindow() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TestGameWindowProc;
    wc.hInstance = host::ProgramInstance();
    wc.lpszClassName = "WinGameClass";
    // The result is not checked: once an earlier test has registered the class, a second
    // registration fails and the window is created from the existing class.
    RegisterClassA(&wc);
    DisplayWindow = CreateWindowExA(WS_EX_APPWINDOW, "WinGameClass", "Quellstone", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0,
                                    640, 480, nullptr, nullptr, host::ProgramInstance(), nullptr);
    EXPECT_NE(DisplayWindow, nullptr);
    return DisplayWindow;
  }

  // The stride is that of screen_, whatever pitch the drawing target has now, and x and y are not
  // checked: At(640, 0) reads the first pixel of row 1.
  uint8_t At(int x, int y) const { return screen_[y * 640 + x]; }

  std::vector<uint8_t> screen_;
};
