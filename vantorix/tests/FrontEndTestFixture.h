// The front end in process: the program started headless with its main window, a
// trace the test screens write to, and the window's mouse and keys.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/InfoBar.h"
#include "frontend/Rooms.h"
#include "frontend/Screen.h"
#include "frontend/ScreenManager.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"

inline std::vector<std::string> trace;

class FrontEndFixture : public ::testing::Test {
 protected:
  // The folder the program runs from, with its data set.
  virtual std::string ProgramFolder() { return DX_PROGRAM_DIR; }

  void SetUp() override {
    host::test::Start(ProgramFolder(), "vantorix", "-w");
    host::SetSetting("ATOM_DIR", host::test::TempDir("frontend-atoms"));
    ResetSingleInstance();
    ASSERT_FALSE(SingleInstanceCheck());  // held as the program holds it, so an exit lets it go
    window = AppStartup(host::ProgramInstance(), nullptr, SW_SHOWNORMAL, GetCommandLine());
    ASSERT_NE(window, nullptr);
    windowCreated = 1;
    theApp.active = 1;
    LastScreenId = 0;
    IntermissionSlide = 0;
    IntermissionClickTime = 0;
    trace.clear();
  }
  void TearDown() override {
    delete CurrentScreen;
    CurrentScreen = nullptr;
    if (window && IsWindow(window)) DestroyWindow(window);
    if (window) SingleInstanceCheck();
    ResetSingleInstance();
    ShutdownWorld();
    delete theInfoBar;
    theInfoBar = nullptr;
    theApp.RequestedScreen = 3;
    theApp.mainWindow = nullptr;
    theApp.shutdownCallback = nullptr;
    LoungeMenuLevel = LoungeLastLevel = GameMode = MultiPlayerChoice = 0;
    host::SetSetting("ATOM_DIR", "");
  }

  void Mouse(UINT message, int x, int y) { SendMessage(window, message, 0, MAKELONG(x, y)); }
  void Click(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
  void Enter() { SendMessage(window, WM_KEYDOWN, VK_RETURN, 0); }
  // Idle frames with the clock moving 60 ms each.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      host::test::AdvanceMicros(60000);
      IdleFrame(window);
    }
  }
  // Puts the screen up as the manager's current one and paints it.
  template <class T>
  T* Show(T* screen) {
    delete CurrentScreen;
    CurrentScreen = screen;
    screen->Invalidate();
    trace.clear();
    return screen;
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window, dc);
    return c;
  }
  void Blacken() {
    RECT all = {0, 0, 640, 480};
    FillRect(theApp.windowDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  HWND window = nullptr;
};

// The sample set's folder with a catalogue of as many teams as a case asks: the first
// three are the sample teams, the rest small team files of their own.
template <class Base>
class TeamsFolder : public Base {
 protected:
  std::string ProgramFolder() override {
    namespace fs = std::filesystem;
    folder = host::test::TempDir("setup-teams");
    fs::create_directories(folder + "/Data");
    fs::path program(DX_PROGRAM_DIR);
    for (const auto& entry : fs::directory_iterator(program / "Data"))
      if (entry.path().filename() != "teams.cat")
        fs::create_symlink(entry.path(), folder + "/Data/" + entry.path().filename().string());
    if (fs::exists(program / "CD")) fs::create_directory_symlink(program / "CD", folder + "/CD");
    WriteCatalogue(3);
    return folder;
  }
  void WriteCatalogue(int teams) {
    std::ofstream cat(folder + "/Data/teams.cat", std::ios::trunc);
    const char* sample[3] = {"Vipers.tea", "Ravens.tea", "Jammers.tea"};
    for (int i = 0; i < teams; ++i) {
      if (i < 3) {
        cat << sample[i] << "\r\n";
        continue;
      }
      std::string file = "Extra" + std::to_string(i) + ".tea";
      std::ofstream(folder + "/Data/" + file, std::ios::trunc) << "DefineTeam name=Extra" << i << "\r\n";
      cat << file << "\r\n";
    }
  }
  std::string folder;
};
