// A small window program run whole: headless, and on the sdl backend under Xvfb.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"

namespace {

// Times in steps; a real-clock run takes longer steps, so that a loaded machine has
// drawn each step before the next comes.
const char kScript[] =
    "%d click 50 40\n"
    "%d menu 101\n"
    "%d dlgtext 1002 \"typed here\"\n"
    "%d windowshot %s\n"
    "%d dlgpress 1\n"
    "%d text q\n";

std::string WriteScript(const std::string& dir, const std::string& shot, int stepMs = 100) {
  char buf[512];
  std::snprintf(buf, sizeof buf, kScript, 2 * stepMs, 3 * stepMs, 5 * stepMs, 7 * stepMs, shot.c_str(), 8 * stepMs,
                10 * stepMs);
  std::string path = dir + "/script.txt";
  std::ofstream(path) << buf;
  return path;
}

bool Has(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

void ExpectTheRun(const host::test::RunResult& r) {
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
  EXPECT_TRUE(Has(r.log, "smoke: created"));
  EXPECT_TRUE(Has(r.log, "smoke: click 50,40"));
  bool dialog = false;
  for (const std::string& l : r.log)
    if (l.rfind("smoke: dialog text \"typed here\" after ", 0) == 0) dialog = std::stoi(l.substr(38)) > 10;
  EXPECT_TRUE(dialog) << "the dialog ran with the main window's timer going\n" << r.stderrText;
  EXPECT_TRUE(Has(r.log, "smoke: dialog answered 1"));
  EXPECT_TRUE(Has(r.log, "smoke: char q"));
  EXPECT_TRUE(Has(r.log, "smoke: destroyed"));
}

TEST(WindowProgramTest, RunsHeadless) {
  std::string dir = host::test::TempDir("smoke-headless");
  std::string script = WriteScript(dir, dir + "/shot.bmp");
  auto r = host::test::RunProgram(HOST_SMOKE_EXE, {}, {{"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "20000"}});
  ExpectTheRun(r);
  EXPECT_FALSE(std::filesystem::exists(dir + "/shot.bmp"));
}

TEST(WindowProgramTest, RunsOnSdlUnderXvfbAndShowsItsDialog) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = host::test::TempDir("smoke-sdl");
  std::string shot = dir + "/shot.bmp";
  std::string script = WriteScript(dir, shot, 500);
  auto r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 1024x768x24", HOST_SMOKE_EXE},
                                  {{"HOST_BACKEND", "sdl"}, {"HOST_SCALE", "2"}, {"HOST_SCRIPT", script},
                                   {"HOST_EXIT_AFTER_MS", "20000"}, {"SDL_AUDIODRIVER", "dummy"}},
                                  90);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  ExpectTheRun(r);
  ASSERT_TRUE(std::filesystem::exists(shot)) << r.stderrText;
  SDL_Surface* s = SDL_LoadBMP(shot.c_str());
  ASSERT_TRUE(s);
  SDL_Surface* p = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  ASSERT_TRUE(p);
  // 320x240 client, 19-pixel menu bar, all at scale 2.
  EXPECT_EQ(p->w, 640);
  EXPECT_EQ(p->h, (240 + 19) * 2);
  auto at = [&](int x, int y) { return static_cast<Uint32*>(p->pixels)[y * p->pitch / 4 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(300, 10), 0xC0C0C0u) << "the menu bar";
  EXPECT_EQ(at(630, 500), 0x008000u) << "the picture the program painted";
  // The dialog sits 10x10 dialog units into the client area, below its caption.
  EXPECT_EQ(at((15 + 40) * 2, (19 + 19 + 40) * 2), 0xC0C0C0u) << "the dialog's face";
  SDL_FreeSurface(p);
}

TEST(WindowProgramTest, TheRealPointerAndKeyboardOfAVirtualDisplayReachTheProgram) {
  host::test::VirtualDisplaySession session(HOST_SMOKE_EXE, {}, {});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  ASSERT_TRUE(session.AwaitLog("smoke: created"));
  ASSERT_FALSE(session.MainWindow().empty());
  // The real window shows the menu bar above the client area; the frame and caption
  // are the window manager's.
  ASSERT_TRUE(session.MovePointer(50, 19 + 40));
  ASSERT_TRUE(session.Click());
  EXPECT_TRUE(session.AwaitLog("smoke: click 50,40", 10)) << [&] { std::string all; for (auto& l : session.Log()) all += l + "\n"; return all; }();
  std::string shot = session.Screenshot();
  host::test::Bmp8 picture;
  ASSERT_TRUE(host::test::LoadBmp8(shot, picture)) << shot;
  EXPECT_EQ(picture.Colour(100, 100), 0x008000u) << "the picture the program painted";
  ASSERT_TRUE(session.Key("q"));
  EXPECT_TRUE(session.AwaitLog("smoke: char q"));
  EXPECT_TRUE(session.AwaitLog("smoke: destroyed"));
  auto r = session.End(false);
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
}

// The pointers the sdl backend says it shows, in turn.
std::vector<std::string> ShownCursors(const std::vector<std::string>& log) {
  std::vector<std::string> shown;
  for (const std::string& l : log)
    if (l.rfind("cursor ", 0) == 0) shown.push_back(l.substr(7));
  return shown;
}

TEST(WindowProgramTest, OverTheWindowOfAProgramsOwnCursorNoPointerShowsAndOverItsDialogTheArrow) {
  host::test::VirtualDisplaySession session(HOST_SMOKE_EXE, {}, {});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  ASSERT_TRUE(session.AwaitLog("smoke: created"));
  ASSERT_FALSE(session.MainWindow().empty());
  // Its class cursor is its own, which has no picture: over the client area none shows.
  ASSERT_TRUE(session.MovePointer(50, 19 + 40));
  ASSERT_TRUE(session.AwaitLog("cursor none", 10));
  // The About dialog (File, About) comes up under the pointer, which shows the arrow
  // there without a move; and over the window behind it, which takes no mouse input now.
  ASSERT_TRUE(session.Key("alt+f"));
  ASSERT_TRUE(session.Key("a"));
  EXPECT_TRUE(session.AwaitLog("cursor arrow", 10));
  ASSERT_TRUE(session.MovePointer(300, 19 + 230));
  ASSERT_TRUE(session.MovePointer(60, 19 + 50));
  // Closed with a click on its OK button (the click comes after the moves), the window
  // under the pointer takes its own again.
  ASSERT_TRUE(session.MovePointer(130, 19 + 146));
  ASSERT_TRUE(session.Click());
  EXPECT_TRUE(session.AwaitLog("smoke: dialog answered 1", 10));
  EXPECT_EQ(ShownCursors(session.Log()), (std::vector<std::string>{"none", "arrow", "none"}));
  session.End();
}

}  // namespace
