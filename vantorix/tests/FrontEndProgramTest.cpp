// The front end run whole, headless, with scripted clicks: the intro slides, the match
// start, the score slides and the end; the Lounge's menu levels, the arena room and
// the escape menu's quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"
#include "PictureSupport.h"
#include "TestSupport.h"

namespace {

// Black between the heads-up display's frames: the match's first frames.
bool ArenaBlack(const Picture& shot) {
  if (shot.width == 0) return false;
  for (int y = 80; y < 330; ++y)
    for (int x = 100; x < 440; ++x)
      if (shot.At(x, y) != 0) return false;
  return true;
}

// Scripted clicks at a point, 600 ms apart so that none makes a double click.
std::string Clicks(int from, int count, int x = 300, int y = 300) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += std::to_string(from + 600 * i) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return lines;
}

std::string Shot(int at, const std::string& dir, const std::string& name) {
  return std::to_string(at) + " screenshot " + dir + "/" + name + ".bmp\n";
}

host::test::RunResult RunScripted(const std::string& name, const std::string& script) {
  return host::test::RunProgram(DX_PROGRAM_EXE, {"-w"},
                                {{"HOST_SCRIPT", WriteScript(name, script)}, {"HOST_EXIT_AFTER_MS", "60000"}});
}

TEST(FrontEndProgram, IntroSlidesStartTheMatchAndTheScoreSlidesEndTheProgram) {
  std::string dir = host::test::TempDir("frontend-intro");
  std::string script;
  for (int i = 0; i < 6; ++i) {
    script += Shot(8900 + 600 * i, dir, "slide" + std::to_string(i + 1));
    script += Clicks(9000 + 600 * i, 1);
  }
  script += Shot(12400, dir, "match");
  script += "13000 screen 18 10\n" + Shot(13100, dir, "jumbo1");
  script += Clicks(13700, 1) + Shot(13800, dir, "jumbo2");
  script += Clicks(14400, 1);
  auto r = RunScripted("frontend-intro-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);  // the last click ended it
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    Picture shot = ReadPicture(dir + "/slide" + std::to_string(i) + ".bmp");
    EXPECT_EQ(Mismatches(shot, SampleBitmap("DemoInt" + std::to_string(i)), 0, 0), 0);
  }
  // The sixth click faded out the slides; the match is on and its camera draws the drome.
  EXPECT_FALSE(ArenaBlack(ReadPicture(dir + "/match.bmp")));
  for (const char* slide : {"jumbo1", "jumbo2"}) {
    SCOPED_TRACE(slide);
    Picture shot = ReadPicture(dir + "/" + slide + ".bmp");
    Picture background = SampleBitmap(slide[5] == '1' ? "Jumbo1" : "Jumbo2");
    // The background shows but for the two score labels.
    int wrong = Mismatches(shot, background, 0, 0);
    EXPECT_GT(wrong, 0);
    EXPECT_LT(wrong, 2000);
    auto differsNear = [&](int x, int y) {
      for (int dy = 0; dy < 30; ++dy)
        for (int dx = 0; dx < 30; ++dx)
          if (shot.At(x + dx, y + dy) != background.At(x + dx, y + dy)) return true;
      return false;
    };
    EXPECT_TRUE(differsNear(225, 155));  // blue's score
    EXPECT_TRUE(differsNear(225, 385));  // red's score
  }
}

TEST(FrontEndProgram, LoungeShowsItsThreeMenuLevels) {
  std::string dir = host::test::TempDir("frontend-lounge");
  // Items at 96, 208 / 235 / 262 and the back item at 96, 315.
  std::string script = "9000 screen 4\n" + Shot(9900, dir, "top");
  script += Clicks(10000, 1, 120, 215) + Shot(10900, dir, "single");
  script += Clicks(11000, 1, 120, 320) + Shot(11900, dir, "back");
  script += Clicks(12000, 1, 120, 242) + Shot(12900, dir, "multi");
  script += "13000 menu 2\n";
  auto r = RunScripted("frontend-lounge-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  struct Case {
    const char* shot;
    std::vector<std::pair<const char*, int>> items;  // picture and its top
  } cases[] = {
      {"top", {{"Singl", 208}, {"Multi", 235}, {"Loadgm", 262}, {"tolobb", 315}}},
      {"single", {{"Exhib", 208}, {"Tourn", 235}, {"Seas", 262}, {"Prvius", 315}}},
      {"back", {{"Singld", 208}, {"Multi", 235}, {"Loadgm", 262}, {"tolobb", 315}}},  // the submenu last entered
      {"multi", {{"Netwrk", 208}, {"Split", 262}, {"Prvius", 315}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    Picture shot = ReadPicture(dir + "/" + c.shot + ".bmp");
    for (const auto& item : c.items) {
      SCOPED_TRACE(item.first);
      EXPECT_EQ(Mismatches(shot, SampleBitmap(item.first), 96, item.second), 0);
    }
  }
}

TEST(FrontEndProgram, ArenaRoomClickStartsTheMatch) {
  std::string dir = host::test::TempDir("frontend-arena");
  std::string script = "9000 screen 19\n" + Shot(9500, dir, "room");
  script += "10000 click 20 20 right\n" + Shot(10500, dir, "match");
  script += "11000 screen 18 10\n" + Clicks(11600, 2);
  auto r = RunScripted("frontend-arena-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  Picture room = ReadPicture(dir + "/room.bmp");
  EXPECT_EQ(Mismatches(room, SampleBitmap("loslogo"), 130, 20), 0);
  EXPECT_EQ(Mismatches(room, SampleBitmap("Sealogo"), 129, 244), 0);
  EXPECT_FALSE(ArenaBlack(ReadPicture(dir + "/match.bmp")));  // the match's camera draws the drome
}

TEST(FrontEndProgram, EscapeMenuExitAsksAndYesEnds) {
  // "EXIT GAME" is the seventh item, at 275, 400.
  std::string script = "9000 screen 20\n9500 msgbox no\n" + Clicks(10000, 1, 300, 410) +
                       "11000 msgbox yes\n" + Clicks(12000, 1, 300, 410);
  auto r = RunScripted("frontend-escape-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "text=\"Do You Really Want to Quit?\""), 2);
  EXPECT_EQ(Count(r.log, "answer=no"), 1);
  EXPECT_EQ(Count(r.log, "answer=yes"), 1);
  EXPECT_EQ(Count(r.log, "exit after"), 0);
}

// A click as a hand makes it: held for 100 ms, so that the button's pictures move;
// two of them at one place 600 ms apart, so that they make no double click.
std::string HeldClick(int at, int x, int y) {
  std::string xy = std::to_string(x) + " " + std::to_string(y) + "\n";
  return std::to_string(at) + " mousedown left " + xy + std::to_string(at + 100) + " mouseup left " + xy;
}

TEST(FrontEndProgram, SetUpTeamsThenWalkTheMatchMenuScreens) {
  std::string dir = host::test::TempDir("frontend-setup");
  // The Lounge's "Singl" then "Exhib": screen 6 with its tabs played.
  std::string script = "9000 screen 4\n" + Clicks(10000, 1, 120, 215) + Clicks(11000, 1, 120, 215);
  script += Shot(11900, dir, "setup");
  // "Homtem", one right arrow past the visitor to the third team; Okay.
  script += Clicks(12000, 1, 150, 450) + HeldClick(12500, 420, 405) + Shot(13000, dir, "lineup");
  script += Clicks(13100, 1, 580, 400) + Shot(13900, dir, "lounge");
  // The match menu, the viewer and its books.
  script += "14000 screen 10\n" + Shot(14900, dir, "menu");
  script += Clicks(15000, 1, 40, 375) + Shot(15900, dir, "viewer");
  script += Clicks(16000, 1, 150, 450) + HeldClick(16500, 240, 405) + Shot(16900, dir, "roster15");
  script += HeldClick(17000, 420, 405) + HeldClick(17700, 420, 405) + Shot(18200, dir, "roster1");
  script += Clicks(18400, 1, 233, 450) + HeldClick(18900, 420, 405);
  script += Shot(19100, dir, "objectA") + Shot(19300, dir, "objectB");
  // The replay screen with "play" pressed, the post-match screen, "done".
  script += Clicks(19600, 1, 40, 405) + HeldClick(20500, 320, 450) + Shot(21000, dir, "replay");
  script += Clicks(21100, 1, 40, 434) + Shot(22000, dir, "award");
  script += Clicks(22100, 1, 40, 462) + Shot(23000, dir, "intermission");
  // The exit's Okay/Cancel screen returns to the match menu "award" left in ReturnScreen.
  script += "23100 screen 14\n" + Shot(24000, dir, "okaycancel");
  script += Clicks(24100, 1, 580, 400) + Shot(25000, dir, "menu2");
  script += Clicks(25100, 1, 40, 462) + Shot(26000, dir, "intermission2");
  script += "26100 screen 18 10\n" + Clicks(26700, 2);
  auto r = RunScripted("frontend-setup-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;  // every picture there

  struct Place {
    const char* picture;
    int x, y;
  };
  struct Case {
    const char* shot;
    std::vector<Place> places;
  } cases[] = {
      {"setup", {{"Homtem", 114, 428}, {"Homcon", 197, 428}, {"Arena", 280, 428}, {"Vistem", 363, 428},
                 {"Okay", 540, 390}, {"Cancl", 540, 419}, {"Stleft", 218, 391}, {"Strite", 395, 391}}},
      {"lineup", {{"jamplsl", 0, 0}, {"startr", 7, 67}, {"jam_es", 9, 101}, {"Homtemd", 114, 428}}},
      {"menu", {{"info", 2, 362}, {"gamclp", 2, 391}, {"award", 2, 420}, {"done", 2, 449}}},
      {"viewer", {{"infod", 2, 362}, {"roster", 114, 428}, {"gamob1", 197, 428}, {"Arena", 280, 428}}},
      {"roster15", {{"pcvegbr", 0, 0}}},
      {"roster1", {{"pcchipe", 0, 0}}},
      {"objectA", {{"objdsta", 13, 10}}},
      {"replay", {{"playd", 280, 428}, {"gamclpd", 2, 391}, {"stop", 114, 428}, {"lodclp", 540, 390}}},
      {"award", {{"awardd", 2, 420}, {"info", 2, 362}}},
      {"intermission", {{"DemoInt1", 0, 0}}},
      {"okaycancel", {{"Okay", 540, 390}, {"Cancl", 540, 419}}},
      {"menu2", {{"info", 2, 362}, {"done", 2, 449}}},
      {"intermission2", {{"DemoInt1", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    Picture shot = ReadPicture(dir + "/" + c.shot + ".bmp");
    for (const Place& p : c.places) {
      SCOPED_TRACE(p.picture);
      EXPECT_EQ(Mismatches(shot, SampleBitmap(p.picture), p.x, p.y), 0);
    }
  }
  // The backgrounds and backdrops where nothing covers them.
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/setup.bmp"), SampleBitmap("Qviewp"), 0, 0, 0, 0, 640, 360), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/setup.bmp"), SampleBitmap("2four3"), 104, 428, 0, 0, 10, 52), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/lineup.bmp"), SampleBitmap("playbkg"), 0, 0, 460, 0, 640, 362), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/lounge.bmp"), SampleBitmap("Lounge"), 0, 0, 0, 0, 300, 170), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/menu.bmp"), SampleBitmap("Qviewl"), 0, 0, 0, 0, 640, 360), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/objectA.bmp"), SampleBitmap("objdes"), 0, 0, 400, 0, 640, 362), 0);
  EXPECT_EQ(MismatchesIn(ReadPicture(dir + "/okaycancel.bmp"), SampleBitmap("Qviewl"), 0, 0, 0, 0, 640, 360), 0);
  // The third team's line-up shows; the object plays its pictures.
  EXPECT_GT(ShownFrame(ReadPicture(dir + "/lineup.bmp"), "Jampl", 10, 206, 63), 0);
  int a = ShownFrame(ReadPicture(dir + "/objectA.bmp"), "rok", 15, 276, 96);
  int b = ShownFrame(ReadPicture(dir + "/objectB.bmp"), "rok", 15, 276, 96);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
}

}  // namespace
