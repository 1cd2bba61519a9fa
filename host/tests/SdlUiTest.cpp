// The sdl backend's menu bar, driven as a person would, on the headless backend
// (the menu logic draws nothing here).
#include <gtest/gtest.h>

#include <vector>

#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"
#include "sdl/SdlUi.h"

namespace {

// Registers a program with one menu, gives a window that menu through its class, and feeds mouse
// and key events to the menu code by hand. A chosen item reaches the window procedure as
// WM_COMMAND, whose id is appended to g_commands for the tests to compare. The answer of UiMouse
// and UiKey tells whether the menu took the event or left it to the program.
const host::MenuItemResource kGame[] = {{"&Pause\tF9", 101}, {"&Greyed", 103, MF_GRAYED}, {"E&xit", 102}};
const host::MenuItemResource kBar[] = {{"&Game", kGame}};
const host::MenuResource kMenus[] = {{"UiMenu", 0, kBar, std::size(kBar)}};
const host::ProgramResources kResources = [] {
  host::ProgramResources r{"ui"};
  r.menus = kMenus;
  r.menuCount = std::size(kMenus);
  return r;
}();

std::vector<WPARAM> g_commands;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_commands.push_back(wp);
  return DefWindowProc(h, m, wp, lp);
}

class SdlUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("ui"));
    // Registered before the window is made: no menu handle is passed below, so the window takes
    // the menu its class names.
    host::RegisterProgramResources(&kResources);
    g_commands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszMenuName = "UiMenu";
    wc.lpszClassName = "Ui";
    RegisterClassA(&wc);
    top_ = CreateWindowExA(0, "Ui", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                           nullptr, nullptr);
  }
  void TearDown() override { host::RegisterProgramResources(nullptr); }
  // Run before each look at g_commands, so that a command still queued is counted, wanted or not.
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  HWND top_ = nullptr;
};

TEST_F(SdlUiTest, TheMouseOpensTheBarAndChoosesAnItem) {
  using namespace host::sdl;
  ASSERT_EQ(MenuBarHeight(top_), 19);
  EXPECT_FALSE(UiMouse(top_, 50, 100, 0, true, false)) << "the picture is the program's";
  EXPECT_TRUE(UiMouse(top_, 5, 5, 0, true, false));  // opens "Game"
  EXPECT_TRUE(UiMouse(top_, 5, 5, 0, false, false));
  // The bar's 19, 2 more to the first item, its 17, and 5 into the next: y = 43 is on the second
  // item, and y = 26 below is on the first.
  EXPECT_TRUE(UiMouse(top_, 10, 19 + 2 + 17 + 5, -1, false, true));  // over the greyed item
  EXPECT_TRUE(UiMouse(top_, 10, 19 + 2 + 17 + 5, 0, false, false));  // nothing happens
  Pump();
  EXPECT_TRUE(g_commands.empty());
  EXPECT_TRUE(UiMouse(top_, 10, 19 + 2 + 5, -1, false, true));
  EXPECT_TRUE(UiMouse(top_, 10, 19 + 2 + 5, 0, false, false));  // "Pause"
  Pump();
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{101}));
  EXPECT_FALSE(UiMouse(top_, 50, 100, 0, true, false)) << "the menu closed";
}

TEST_F(SdlUiTest, TheKeyboardWalksTheMenu) {
  using namespace host::sdl;
  OpenMenu(top_, false, 'g');
  EXPECT_TRUE(UiKey(top_, SDLK_DOWN, true));  // Pause
  EXPECT_TRUE(UiKey(top_, SDLK_DOWN, true));  // past the greyed item to Exit
  EXPECT_TRUE(UiKey(top_, SDLK_RETURN, true));
  Pump();
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{102}));
  EXPECT_FALSE(UiKey(top_, SDLK_DOWN, true)) << "closed after choosing";
  OpenMenu(top_, false, 0);
  EXPECT_TRUE(UiKey(top_, 'p', true));  // the mnemonic
  Pump();
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{102, 101}));
  OpenMenu(top_, false, 0);
  EXPECT_TRUE(UiKey(top_, SDLK_ESCAPE, true));
  // Return is no longer taken, so one Escape closed the whole menu.
  EXPECT_FALSE(UiKey(top_, SDLK_RETURN, true));
}

}  // namespace
