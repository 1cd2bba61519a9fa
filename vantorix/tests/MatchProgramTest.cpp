// The program run whole on the sample set, twice side by side: each enters a match the
// front end's way (the arena room's Enter) and plays with the match log on, its first
// seconds or a whole period; the two logs tell the same match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/testing.h"
#include "TestSupport.h"

namespace {

// The match log's lines, from "match " on.
std::vector<std::string> MatchLines(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& l : log) {
    const size_t at = l.find("match ");
    if (at != std::string::npos) lines.push_back(l.substr(at));
  }
  return lines;
}

int Starting(const std::vector<std::string>& lines, const std::string& lead) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(lead, 0) == 0;
  return n;
}

// Two runs of the program side by side on one script; the match lines of each.
std::vector<std::vector<std::string>> RunTwice(const std::string& script, const std::string& exitAfterMs) {
  std::vector<std::unique_ptr<host::test::StartedProgram>> runs;
  for (int i = 0; i < 2; ++i) {
    const std::string atoms = host::test::TempDir("match-program-atoms" + std::to_string(i));
    runs.push_back(std::make_unique<host::test::StartedProgram>(
        DX_PROGRAM_EXE, std::vector<std::string>{"-w"},
        std::map<std::string, std::string>{{"HOST_SCRIPT", script},
                                           {"HOST_MATCH_LOG", "1"},
                                           {"HOST_EXIT_AFTER_MS", exitAfterMs},
                                           {"HOST_ATOM_DIR", atoms}}));
  }
  std::vector<std::vector<std::string>> logs(2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    host::test::RunResult r = runs[static_cast<size_t>(i)]->Wait(900);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "script wait gave up"), 0) << r.stderrText;
    logs[static_cast<size_t>(i)] = MatchLines(r.log);
  }
  return logs;
}

TEST(MatchProgram, ASecondRunWritesTheSameMatchLog) {
  const std::string script = WriteScript("match-program-script", "9000 screen 19\n10000 click 20 20 right\n");
  const std::vector<std::vector<std::string>> logs = RunTwice(script, "20000");
  // The match ran: its log has the rok, the holder and the score, and says it the
  // same way both times. Ten seconds at the display's 60 frames are 600 frames, a
  // frame line every 18.
  EXPECT_GE(Starting(logs[0], "match t="), 30);
  ASSERT_FALSE(logs[0].empty());
  EXPECT_NE(logs[0].front().find(" score=0:0"), std::string::npos) << logs[0].front();
  EXPECT_EQ(logs[0], logs[1]);
}

// One line of play: its kind, where the rok is, its holder and the score after it.
struct PlayLine {
  std::string kind;  // take, steal, pass, kick, goal, period-end; "" for a frame line
  float rokY = 0;
  int holder = -1;
  int blue = 0, red = 0;
};

bool ReadPlayLine(const std::string& l, PlayLine& p) {
  char kind[16] = "";
  if (std::sscanf(l.c_str(), "match t=%*u rok=%*f,%f,%*f holder=%d score=%d:%d", &p.rokY, &p.holder, &p.blue,
                  &p.red) == 4) {
    p.kind.clear();
    return true;
  }
  if (std::sscanf(l.c_str(), "match %15s t=%*u rok=%*f,%f,%*f holder=%d score=%d:%d", kind, &p.rokY, &p.holder,
                  &p.blue, &p.red) != 5)
    return false;
  p.kind = kind;
  return true;
}

// A whole period with the clock moving 18 ms a read, so that five minutes of play are
// a few thousand frames. The log follows the rok up both ends of the bowl and from hand
// to hand, with passes a mate catches; both teams take it, shoot and score, each goal's
// line one more than the last, the score stays put between goals, and the period ends
// once, on the goals' score. The second run tells the same period.
TEST(MatchProgram, APeriodShowsBothTeamsPlayingAndScoringToItsEndTheSameWayTwice) {
  const std::string script = WriteScript("match-period-script",
                                         "8900 pollstep 18000\n9000 screen 19\n10000 click 20 20 right\n");
  const std::vector<std::vector<std::string>> logs = RunTwice(script, "360000");
  const std::vector<std::string>& log = logs[0];
  int takes[2] = {}, kicks[2] = {}, goals[2] = {}, steals = 0, passes = 0, caught = 0, frames = 0, periodEnds = 0;
  PlayLine last, end, lastEvent;
  float nearest = 0, farthest = 0;  // the rok's least and greatest y on the frame lines
  for (const std::string& l : log) {
    PlayLine p;
    ASSERT_TRUE(ReadPlayLine(l, p)) << l;
    EXPECT_EQ(periodEnds, 0) << "after the period's end: " << l;
    steals += p.kind == "steal";
    passes += p.kind == "pass";
    // A pass caught by a mate of the passer: the next take is the mate's.
    if (p.kind == "take" && lastEvent.kind == "pass")
      caught += p.holder != lastEvent.holder && (p.holder & 1) == (lastEvent.holder & 1);
    if (!p.kind.empty()) lastEvent = p;
    const int team = p.holder & 1;
    if (p.kind == "take" && p.holder >= 0 && p.holder < 6) ++takes[team];
    if (p.kind == "kick" && p.holder >= 0 && p.holder < 6) ++kicks[team];
    if (p.kind == "goal") {
      EXPECT_EQ(p.blue + p.red, last.blue + last.red + 1) << l;
      EXPECT_GE(p.blue, last.blue) << l;
      EXPECT_GE(p.red, last.red) << l;
      ++goals[p.blue > last.blue ? 0 : 1];
    } else {
      EXPECT_EQ(p.blue, last.blue) << l;
      EXPECT_EQ(p.red, last.red) << l;
    }
    if (p.kind.empty()) {
      ++frames;
      nearest = std::min(nearest, p.rokY);
      farthest = std::max(farthest, p.rokY);
    }
    if (p.kind == "period-end") {
      ++periodEnds;
      end = p;
    }
    last = p;
  }
  // A frame line every 18 frames for the five minutes.
  EXPECT_GT(frames, 100);
  // The goal mouths are 185 out from the centre spot.
  EXPECT_LT(nearest, -150);
  EXPECT_GT(farthest, 150);
  EXPECT_GT(steals, 0);
  EXPECT_GT(passes, 0);
  EXPECT_GT(caught, 0);
  for (int team = 0; team < 2; ++team) {
    SCOPED_TRACE(team);
    EXPECT_GT(takes[team], 0);
    EXPECT_GT(kicks[team], 0);
    EXPECT_GT(goals[team], 0);
  }
  EXPECT_EQ(periodEnds, 1);
  EXPECT_EQ(end.blue, goals[0]);
  EXPECT_EQ(end.red, goals[1]);
  EXPECT_EQ(logs[0], logs[1]);
}

// Where the controlled dromer is on a frame line: its slot and place, by the time.
struct ControlledAt {
  unsigned t = 0;
  int slot = -1;
  float x = 0, y = 0;
};

// The host's presents of each second, from its `fps` lines.
std::vector<unsigned> FpsCounts(const std::vector<std::string>& log) {
  std::vector<unsigned> counts;
  for (const std::string& l : log) {
    unsigned fps = 0;
    if (std::sscanf(l.c_str(), "fps %u", &fps) == 1) counts.push_back(fps);
  }
  return counts;
}

std::vector<ControlledAt> ControlledPlaces(const std::vector<std::string>& lines) {
  std::vector<ControlledAt> places;
  for (const std::string& l : lines) {
    ControlledAt c;
    const size_t at = l.find(" controlled=");
    if (std::sscanf(l.c_str(), "match t=%u", &c.t) != 1 || at == std::string::npos) continue;
    if (std::sscanf(l.c_str() + at, " controlled=%d dromer=%f,%f", &c.slot, &c.x, &c.y) == 3) places.push_back(c);
  }
  return places;
}

// The last place at or before a time.
ControlledAt PlaceAt(const std::vector<ControlledAt>& places, unsigned t) {
  ControlledAt last;
  for (const ControlledAt& c : places)
    if (c.t <= t) last = c;
  return last;
}

// How far the controlled dromer went between two times, along the frame lines: a
// check in its way turns it aside but does not undo the way it went.
float PathBetween(const std::vector<ControlledAt>& places, unsigned from, unsigned to) {
  float path = 0;
  const ControlledAt* last = nullptr;
  for (const ControlledAt& c : places) {
    if (c.t < from || c.t > to) continue;
    if (last) path += std::hypot(c.x - last->x, c.y - last->y);
    last = &c;
  }
  return path;
}

// How far the controlled dromer stands from where it stood, between two times.
float StraightBetween(const std::vector<ControlledAt>& places, unsigned from, unsigned to) {
  const ControlledAt a = PlaceAt(places, from), b = PlaceAt(places, to);
  return std::hypot(b.x - a.x, b.y - a.y);
}

// The play of a match log: its takes, passes (each named by its passer, who holds the
// rok as it goes), goals, and the kicks that the kicker took back within 10 ms.
struct PlayCounts {
  int takes = 0, passes = 0, goals = 0, retaken = 0;
};

PlayCounts CountPlay(const std::vector<std::string>& lines) {
  PlayCounts n;
  unsigned kickAt = 0;
  bool kicked = false;
  for (const std::string& l : lines) {
    unsigned t = 0;
    char kind[16] = "";
    if (std::sscanf(l.c_str(), "match %15s t=%u", kind, &t) != 2) continue;
    const std::string k = kind;
    n.takes += k == "take";
    n.passes += k == "pass";
    n.goals += k == "goal";
    if (k == "pass") {
      int holder = -2, by = -3;
      const size_t h = l.find(" holder="), b = l.find(" by=");
      EXPECT_NE(b, std::string::npos) << l;
      if (b == std::string::npos) continue;
      std::sscanf(l.c_str() + h, " holder=%d", &holder);
      std::sscanf(l.c_str() + b, " by=%d", &by);
      EXPECT_EQ(by, holder) << l;
    }
    if (k == "take" && kicked && t - kickAt <= 10) ++n.retaken;
    if (k == "kick") kickAt = t;
    if (k != "shot") kicked = k == "kick";
  }
  return n;
}

std::string IntroClicks() {
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += std::to_string(9000 + 600 * i) + " click 300 300\n";
  return lines;
}

// The way in, then Up held and Left tapped every three seconds (or as given) until the
// time: the controlled dromer wanders the drome and now and then comes by the rok.
std::string WanderingKeys(int untilMs, int everyMs = 3000) {
  std::string keys = IntroClicks() + "12300 keydown UP\n";
  for (int t = 14000; t < untilMs; t += everyMs)
    keys += std::to_string(t) + " keydown LEFT\n" + std::to_string(t + 500) + " keyup LEFT\n";
  return keys;
}

// A player at the keys, the front end's way in and the default clock: Up held for three
// seconds skates the controlled dromer on, Left held with it turns it to its left.
TEST(MatchProgram, TheArrowKeysSkateAndTurnTheControlledDromer) {
  const std::string script = WriteScript("match-keys-script", IntroClicks() +
                                                                  "12500 keydown UP\n15500 keyup UP\n"
                                                                  "15600 keydown UP\n15800 keydown LEFT\n"
                                                                  "16400 keyup LEFT\n18000 keyup UP\n");
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w"},
      {{"HOST_SCRIPT", script}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "18000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  const std::vector<ControlledAt> places = ControlledPlaces(MatchLines(r.log));
  ASSERT_GT(places.size(), 10u);
  // The match is on before the key goes down, the dromer standing on its spot.
  ASSERT_LT(places.front().t, 12500u);
  const ControlledAt start = PlaceAt(places, 12500), held = PlaceAt(places, 15500);
  EXPECT_EQ(start.slot, 0);
  EXPECT_EQ(start.x, places.front().x);
  EXPECT_EQ(start.y, places.front().y);
  // More than 20 units on in the three seconds, and more than 20 from where it stood.
  EXPECT_GT(PathBetween(places, 12500, 15500), 20.0f);
  EXPECT_GT(StraightBetween(places, 12500, 15500), 20.0f);
  const float dx = held.x - start.x, dy = held.y - start.y;
  ASSERT_GT(std::hypot(dx, dy), 1.0f);
  // The way it goes after the turn lies to the left of the way it went before.
  const ControlledAt a = PlaceAt(places, 16800), b = PlaceAt(places, 17800);
  const float ex = b.x - a.x, ey = b.y - a.y;
  ASSERT_GT(std::hypot(ex, ey), 1.0f);
  const float cross = (dx * ey - dy * ex) / (std::hypot(dx, dy) * std::hypot(ex, ey));
  EXPECT_GT(cross, 0.3f);  // more than about 17 degrees round to the left
}

// A whole period entered the front end's way at the default clock, with the developer's
// keys: T opens the animation peek, which pauses the match until OK; the period then
// runs to its end, the computer skaters shooting and scoring, the goalies saving some.
TEST(MatchProgram, APeriodFromTheIntroShowsShotsAndTheDevelopersAnimationPeek) {
  const std::string script = WriteScript("match-peek-script", IntroClicks() +
                                                                  "14000 keydown T\n14050 keyup T\n"
                                                                  "15000 dlgpress 1\n");
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w", "-k"},
      {{"HOST_SCRIPT", script}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "320000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "dialog 462 \"Animation Peek\" ended with 1"), 1);
  // No frame while the peek is open; frames again after OK.
  const std::vector<ControlledAt> places = ControlledPlaces(MatchLines(r.log));
  unsigned before = 0, after = 0;
  for (const ControlledAt& c : places) {
    if (c.t < 14000) before = c.t;
    if (c.t > 14000 && !after) after = c.t;
  }
  EXPECT_GT(before, 13000u);
  EXPECT_GE(after, 15000u);
  EXPECT_LT(after, 16000u);
  const std::vector<std::string> lines = MatchLines(r.log);
  auto count = [&](const std::string& lead) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(lead, 0) == 0; });
  };
  EXPECT_GT(count("match shot "), 0);
  EXPECT_EQ(count("match period-end "), 1);
  // Shots go in, and goalies stop some: a save between a shot and the next take.
  int goals = 0, saved = 0;
  bool shotLoose = false;
  for (const std::string& l : lines) {
    if (l.rfind("match shot ", 0) == 0) shotLoose = true;
    if (l.rfind("match take ", 0) == 0 || l.rfind("match goal ", 0) == 0) shotLoose = false;
    if (l.rfind("match save ", 0) == 0 && shotLoose) {
      ++saved;
      shotLoose = false;
    }
    goals += l.rfind("match goal ", 0) == 0;
  }
  EXPECT_GT(goals, 1);
  EXPECT_GT(saved, 0);
  // No one takes the rok from a new holder within a quarter second (he may pass it on at
  // once: his mate's catch is a take too), and no loose rok lies against a goalie (within
  // 8) for more than two seconds of frame lines.
  unsigned lastTake = 0, takes = 0, near[2] = {}, longest = 0;
  bool passed = false;  // the holder passed since the last take
  for (const std::string& l : lines) {
    unsigned t = 0;
    if (l.rfind("match pass ", 0) == 0) passed = true;
    if (std::sscanf(l.c_str(), "match take t=%u", &t) == 1) {
      if (takes++ && !passed) {
        EXPECT_GE(t - lastTake, 250u) << l;
      }
      lastTake = t;
      passed = false;
    }
    float x = 0, y = 0, z = 0;
    int holder = 0;
    if (std::sscanf(l.c_str(), "match t=%u rok=%f,%f,%f holder=%d", &t, &x, &y, &z, &holder) != 5) continue;
    for (int g = 0; g < 2; ++g) {
      const size_t at = l.find(" goalie=" + std::to_string(4 + g) + ":");
      float gx = 0, gy = 0, gz = 0;
      ASSERT_NE(at, std::string::npos) << l;
      ASSERT_EQ(std::sscanf(l.c_str() + at + 10, "%f,%f,%f", &gx, &gy, &gz), 3) << l;
      const bool against = holder < 0 && std::hypot(std::hypot(x - gx, y - gy), z - gz) < 8;
      if (!against) near[g] = 0;
      else if (!near[g]) near[g] = t;
      else longest = std::max(longest, t - near[g]);
    }
  }
  EXPECT_GT(takes, 10u);
  EXPECT_LE(longest, 2000u);
}

// One explosion line of the log: when, and at whom.
struct Blast {
  unsigned t = 0;
  int sender = -1;
};

std::vector<Blast> Blasts(const std::vector<std::string>& lines) {
  std::vector<Blast> blasts;
  for (const std::string& l : lines) {
    Blast b;
    const size_t at = l.find(" sender=");
    if (std::sscanf(l.c_str(), "match explosion t=%u", &b.t) == 1 && at != std::string::npos &&
        std::sscanf(l.c_str() + at, " sender=%d", &b.sender) == 1)
      blasts.push_back(b);
  }
  return blasts;
}

// Pixels of the explosion's smoke ramp (palette entries 224-245, which nothing else
// in the sample set is drawn with); -1 when the picture cannot be read.
int SmokePixels(const std::string& path) {
  host::test::Bmp8 picture;
  if (!host::test::LoadBmp8(path, picture)) return -1;
  int n = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) n += picture.Index(x, y) >= 224 && picture.Index(x, y) <= 245;
  return n;
}

// A period entered the front end's way at the default clock, the player at the keys
// wandering the drome among the computer skaters: hard hits set the arena's explosion
// off at the skater hit, each logged. The same period again, with pictures: a fifth of a
// second after an explosion its debris fills the picture with smoke where the camera
// looks at it (the camera follows the controlled player, so hits on him are in view);
// when no debris has flown for four seconds (the explosion hidden since the first burned
// out), no picture has any.
TEST(MatchProgram, HardHitsSetTheExplosionOffAndItsDebrisShowsWhileItFlies) {
  const std::string script = WriteScript("match-explosion-script", WanderingKeys(320000, 4000));
  const std::map<std::string, std::string> env = {
      {"HOST_SCRIPT", script}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "320000"}};
  host::test::RunResult r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, env);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  const std::vector<std::string> lines = MatchLines(r.log);
  const std::vector<Blast> blasts = Blasts(lines);
  ASSERT_GE(blasts.size(), 3u);
  for (const Blast& b : blasts) {
    EXPECT_GE(b.sender, 0);
    EXPECT_LT(b.sender, 6);
  }
  // A fifth of a second into each (the first forty).
  std::vector<unsigned> during, quiet;
  for (const Blast& b : blasts) {
    if (during.size() == 40) break;
    if (!during.empty() && during.back() == b.t + 200) continue;  // one frame's
    during.push_back(b.t + 200);
  }
  for (size_t k = 1; k < blasts.size() && quiet.size() < 8; ++k) {
    const unsigned t = blasts[k].t - 1500;
    bool still = t > blasts.front().t + 4000;
    for (const Blast& b : blasts) still = still && (b.t > t || b.t + 4000 < t);
    if (still) quiet.push_back(t);
  }
  ASSERT_FALSE(during.empty());
  ASSERT_FALSE(quiet.empty());

  const std::string dir = host::test::TempDir("match-explosion-shots");
  std::vector<unsigned> times = during;
  times.insert(times.end(), quiet.begin(), quiet.end());
  std::sort(times.begin(), times.end());
  std::string shots = dir + "/shot.bmp";
  for (unsigned t : times) shots += "," + std::to_string(t);
  std::map<std::string, std::string> again = env;
  again["HOST_SCREENSHOT"] = shots;
  host::test::RunResult pictured = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, again);
  EXPECT_EQ(pictured.exitCode, 0) << pictured.stderrText;
  EXPECT_EQ(MatchLines(pictured.log), lines);  // the same period
  auto shot = [&](unsigned t) { return dir + "/shot-" + std::to_string(t) + ".bmp"; };
  int smoky = 0;
  for (unsigned t : during) {
    const int smoke = SmokePixels(shot(t));
    EXPECT_GE(smoke, 0) << t;
    smoky += smoke > 1000;
  }
  EXPECT_GT(smoky, 0);
  for (unsigned t : quiet) EXPECT_EQ(SmokePixels(shot(t)), 0) << t;
  std::filesystem::remove_all(dir);
}

// Seventy seconds of a match at four paces of the clock (the default, and each read of
// it moving 1, 1.8 or 19 ms from the match on): the player's Up held for five seconds
// skates the controlled dromer on; the rok changes hands and is passed, a kick is
// seldom taken back at once by the one who kicked it, the computer skaters score, and
// no second has more than the refresh's 60 frames.
class MatchAtClockStep : public testing::TestWithParam<int> {};

TEST_P(MatchAtClockStep, TakesAndPassesInSeventySecondsAtTheRefresh) {
  const int step = GetParam();
  const std::string script = WriteScript("match-clock-script-" + std::to_string(step),
                                         IntroClicks() + (step ? "12200 pollstep " + std::to_string(step) + "\n" : std::string()) +
                                             "12500 keydown UP\n17500 keyup UP\n");
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w"},
      {{"HOST_SCRIPT", script}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "82000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  const std::vector<std::string> lines = MatchLines(r.log);
  const std::vector<ControlledAt> places = ControlledPlaces(lines);
  ASSERT_FALSE(places.empty());
  EXPECT_GT(PathBetween(places, 12500, 17500), 20.0f);
  const PlayCounts play = CountPlay(lines);
  EXPECT_GT(play.takes, 0);
  EXPECT_GT(play.passes, 0);
  EXPECT_GT(play.goals, 0);
  EXPECT_LT(play.retaken, 11);
  const std::vector<unsigned> fps = FpsCounts(r.log);
  for (unsigned f : fps) EXPECT_LE(f, 61u);
  EXPECT_GT(fps.size(), 60u);
}

INSTANTIATE_TEST_SUITE_P(Paces, MatchAtClockStep, testing::Values(0, 1000, 1800, 19000));

// At the default clock and with each read of it moving 1 ms from the start: at 1 ms the
// start-up's frame-rate calibration alone takes many seconds, and clicks given
// meanwhile would reach a program with no screen yet. The script waits for the start-up
// to put its wait pointer away, then clicks through the intro; Up held for three
// seconds skates the dromer more than 20 units from where it stood, and the seventy
// seconds have a goal, kicks seldom taken back at once and no second over 60 frames.
class MatchFromTheStartAtClockStep : public testing::TestWithParam<int> {};

TEST_P(MatchFromTheStartAtClockStep, TheIntroClickedAfterTheStartUpLeadsToAMatchTheKeysPlay) {
  const int step = GetParam();
  const std::string script = WriteScript("match-slow-start-script-" + std::to_string(step),
                                         (step ? "0 pollstep " + std::to_string(step) + "\n" : std::string()) +
                                             "8000 waitlog \"cursor none\"\n" + IntroClicks() +
                                             "12500 keydown UP\n15500 keyup UP\n");
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w"}, {{"HOST_SCRIPT", script}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "70000"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "script wait gave up"), 0) << r.stderrText;
  // The wait pointer showed during the start-up and went once it was done.
  EXPECT_EQ(Count(r.log, "cursor wait"), 1);
  const std::vector<std::string> lines = MatchLines(r.log);
  const std::vector<ControlledAt> places = ControlledPlaces(lines);
  ASSERT_GT(places.size(), 10u);
  // The dromer stands on its spot until Up goes down; from the last frame line before
  // it moves, the next three seconds take it more than 20 units on.
  const ControlledAt start = places.front();
  unsigned still = start.t;
  for (const ControlledAt& c : places) {
    if (c.x != start.x || c.y != start.y) break;
    still = c.t;
  }
  ASSERT_LT(still, places.back().t) << "the dromer never moved";
  EXPECT_GT(PathBetween(places, still, still + 3000), 20.0f);
  EXPECT_GT(StraightBetween(places, still, still + 3000), 20.0f);
  const PlayCounts play = CountPlay(lines);
  EXPECT_GT(play.goals, 0);
  EXPECT_LT(play.retaken, 11);
  const std::vector<unsigned> fps = FpsCounts(r.log);
  for (unsigned f : fps) EXPECT_LE(f, 61u);
  EXPECT_FALSE(fps.empty());
}

// One frame line of the match log: the rok and its holder, the main camera and the
// controlled dromer.
struct FrameAt {
  unsigned t = 0;
  float rokX = 0, rokY = 0, rokZ = 0;
  int holder = -1;
  float cameraX = 0, cameraY = 0, cameraZ = 0;
  int slot = -1;
  float dromerX = 0, dromerY = 0, dromerZ = 0;
};

std::vector<FrameAt> Frames(const std::vector<std::string>& lines) {
  std::vector<FrameAt> frames;
  for (const std::string& l : lines) {
    FrameAt f;
    int a = 0, b = 0;
    if (std::sscanf(l.c_str(),
                    "match t=%u rok=%f,%f,%f holder=%d score=%d:%d camera=%f,%f,%f controlled=%d dromer=%f,%f,%f", &f.t,
                    &f.rokX, &f.rokY, &f.rokZ, &f.holder, &a, &b, &f.cameraX, &f.cameraY, &f.cameraZ, &f.slot,
                    &f.dromerX, &f.dromerY, &f.dromerZ) == 14)
      frames.push_back(f);
  }
  return frames;
}

float Along(float x, float y, float ux, float uy) {
  const float n = std::hypot(ux, uy);
  return n > 0 ? (x * ux + y * uy) / n : 0;
}

// The passes of the controlled dromer (slot 0) in the match lines from one time to
// before another.
int PassesBy0(const std::vector<std::string>& lines, unsigned from, unsigned to) {
  int passes = 0;
  for (const std::string& l : lines) {
    unsigned t = 0;
    if (l.rfind("match pass ", 0) == 0 && l.find(" by=0") != std::string::npos &&
        std::sscanf(l.c_str(), "match pass t=%u", &t) == 1)
      passes += t >= from && t < to;
  }
  return passes;
}

// Pixels of palette entry `index` in a screenshot's rectangle (x0, y0 inclusive, x1, y1
// exclusive); -1 when the picture cannot be read.
int PixelsOf(const std::string& path, int index, int x0, int y0, int x1, int y1) {
  host::test::Bmp8 picture;
  if (!host::test::LoadBmp8(path, picture)) return -1;
  int n = 0;
  for (int y = y0; y < y1 && y < picture.height; ++y)
    for (int x = x0; x < x1 && x < picture.width; ++x) n += picture.Index(x, y) == index;
  return n;
}

// The palette entry nearest a colour, in a screenshot's palette; -1 when unreadable.
int NearestEntry(const std::string& path, int r, int g, int b) {
  host::test::Bmp8 picture;
  if (!host::test::LoadBmp8(path, picture)) return -1;
  int best = -1, bestD = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const std::vector<uint8_t> e = picture.Entry(i);
    const int d = (e[0] - r) * (e[0] - r) + (e[1] - g) * (e[1] - g) + (e[2] - b) * (e[2] - b);
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

// The face-off seen by a player: each team's skaters are drawn in their own team's
// palette band (team A 128-159, team B 160-191), in the colour of that team's panel
// on the heads-up display, blue for the home team and red for the away team.
TEST(MatchProgram, AtTheFaceOffEachTeamsSkatersWearTheirTeamsColours) {
  const std::string dir = host::test::TempDir("match-team-colours");
  const std::string shot = dir + "/faceoff.bmp";
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w"},
      {{"HOST_SCRIPT", WriteScript("match-team-colours", IntroClicks() + "13000 screenshot \"" + shot + "\"\n")},
       {"HOST_EXIT_AFTER_MS", "13100"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  host::test::Bmp8 picture;
  ASSERT_TRUE(host::test::LoadBmp8(shot, picture));
  // The teams' panels at the bottom left, their damage bars inside: team A's frame
  // above team B's.
  const std::vector<uint8_t> barA = picture.Entry(picture.Index(1, 410)), barB = picture.Entry(picture.Index(1, 450));
  auto Strongest = [](const std::vector<uint8_t>& rgb) {
    return rgb[2] > rgb[0] && rgb[2] > rgb[1] ? 2 : rgb[0] > rgb[1] && rgb[0] > rgb[2] ? 0 : 1;
  };
  ASSERT_EQ(Strongest(barA), 2);  // blue
  ASSERT_EQ(Strongest(barB), 0);  // red
  // Above the panels, the skaters' pixels of each band (the skaters are small at the
  // face-off, seen from behind the home team).
  struct Band {
    int first;
    const std::vector<uint8_t>& bar;
    int pixels = 0, unlike = 0;
  } bands[] = {{128, barA}, {160, barB}};
  for (int y = 0; y < 390; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (Band& b : bands) {
        const int index = picture.Index(x, y);
        if (index < b.first || index >= b.first + 32) continue;
        ++b.pixels;
        // The bar's strongest component is the pixel's too.
        const std::vector<uint8_t> e = picture.Entry(index);
        b.unlike += Strongest(e) != Strongest(b.bar);
      }
  for (const Band& b : bands) {
    SCOPED_TRACE(b.first);
    EXPECT_GT(b.pixels, 30);
    EXPECT_EQ(b.unlike, 0);
  }
  std::filesystem::remove_all(dir);
}

// A player at the keys through a match entered the front end's way, Up held and Left
// tapped every few seconds, so that the controlled dromer circles and takes the rok now
// and then. Found from that match's log: a time when it carries the rok for two seconds
// toward its kept goal, the one it attacks (which its shot mode faces), skating within
// 45 degrees of it as a charge needs, and one when it carries it at all. The same match
// again, Space held there for a second and a half: the shot camera is told (the charge
// line), the shot power meter fills in its frame as the charge climbs, the main camera
// watches the shooter from behind against that goal, and let go, the shot flies at that
// goal as hard as it charged, at a frame's pace from its first step, the meter is gone
// and the camera leaves the shooter after the rok. Once more, C held for a second and a
// quarter at the other time: the pass meter shows under the clock with its needle while
// C is down, and is gone once the pass is off.
TEST(MatchProgram, AHumanChargingAShotOrAPassSeesItsMeterAndTheCameraWatchesAndFollowsTheRok) {
  const float goalX = 0, goalY = -181;  // goal 8, the visitors', kept (attacked) by the controlled dromer (slot 0)
  // The match's course decides whether a rhythm of taps brings the rok to the human
  // heading for that goal: the probe tries a few rhythms and keeps the first that does.
  std::string keys;
  std::vector<std::string> probeLines;
  unsigned shotAt = 0, passAt = 0;
  for (int every : {4500, 4000, 5000, 3500, 5500, 3000, 6000}) {
    keys = WanderingKeys(120000, every);
    host::test::RunResult probe = host::test::RunProgram(
        DX_PROGRAM_EXE, {"-w"},
        {{"HOST_SCRIPT", WriteScript("match-meters-probe", keys)}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "120000"}});
    ASSERT_EQ(probe.exitCode, 0) << probe.stderrText;
    probeLines = MatchLines(probe.log);
    const std::vector<FrameAt> frames = Frames(probeLines);
    ASSERT_GT(frames.size(), 300u);
    shotAt = passAt = 0;
    for (size_t k = 1; k + 7 < frames.size() && !shotAt; ++k) {
      bool carries = true, faces = true;
      for (size_t j = k; j < k + 7; ++j) {
        const FrameAt &f = frames[j], &e = frames[j - 1];
        carries = carries && f.holder == 0 && f.slot == 0;
        const float dx = f.dromerX - e.dromerX, dy = f.dromerY - e.dromerY;
        faces = faces && std::hypot(dx, dy) > 1 &&
                Along(dx, dy, goalX - f.dromerX, goalY - f.dromerY) > 0.7f * std::hypot(dx, dy);
      }
      if (carries && !passAt) passAt = frames[k].t + 50;
      if (carries && faces) shotAt = frames[k].t + 50;
    }
    if (shotAt && passAt) break;
  }
  ASSERT_GT(shotAt, 0u);
  ASSERT_GT(passAt, 0u);
  const std::string dir = host::test::TempDir("match-meters-shots");
  auto shot = [&](const std::string& kind, unsigned t) { return dir + "/" + kind + "-" + std::to_string(t) + ".bmp"; };
  auto run = [&](const std::string& kind, const std::string& key, unsigned down, unsigned up,
                 const std::vector<unsigned>& pictures) {
    std::string script = keys + std::to_string(down) + " keydown " + key + "\n" + std::to_string(up) + " keyup " + key + "\n";
    for (unsigned t : pictures) script += std::to_string(t) + " screenshot \"" + shot(kind, t) + "\"\n";
    host::test::RunResult r = host::test::RunProgram(
        DX_PROGRAM_EXE, {"-w"},
        {{"HOST_SCRIPT", WriteScript("match-meters-" + kind, script)}, {"HOST_MATCH_LOG", "1"},
         {"HOST_EXIT_AFTER_MS", std::to_string(up + 2500)}});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
    const std::vector<std::string> lines = MatchLines(r.log);
    // The same match as the probe's until the key goes down.
    for (size_t k = 0; k < lines.size() && k < probeLines.size(); ++k) {
      unsigned t = 0;
      const size_t at = probeLines[k].find("t=");
      if (at == std::string::npos || std::sscanf(probeLines[k].c_str() + at, "t=%u", &t) != 1 || t >= down) continue;
      EXPECT_EQ(lines[k], probeLines[k]);
    }
    return lines;
  };

  // The shot: Space down for a second and a half.
  const std::vector<unsigned> shotPictures = {shotAt - 100, shotAt + 300, shotAt + 700, shotAt + 1100, shotAt + 1450,
                                              shotAt + 2000};
  const std::vector<std::string> shotLines = run("shot", "SPACE", shotAt, shotAt + 1500, shotPictures);
  const int bar = NearestEntry(shot("shot", shotPictures[0]), 156, 191, 26);  // the shot power bar's colour
  ASSERT_GE(bar, 0);
  std::vector<int> filled;
  for (unsigned t : shotPictures) filled.push_back(PixelsOf(shot("shot", t), bar, 473, 17, 572, 24));  // inside the meter
  EXPECT_EQ(filled[0], 0);
  EXPECT_GT(filled[1], 0);
  EXPECT_GT(filled[2], filled[1]);
  EXPECT_GT(filled[3], filled[2]);
  EXPECT_GT(filled[4], filled[3]);
  EXPECT_EQ(filled[5], 0);  // the shot away, the meter hidden
  unsigned shotTime = 0, chargeTime = 0;
  float power = 0, firstStep = 0, kickX = 0, kickY = 0;
  for (const std::string& l : shotLines) {
    if (!chargeTime && l.rfind("match charge ", 0) == 0 && l.find(" by=0") != std::string::npos)
      std::sscanf(l.c_str(), "match charge t=%u", &chargeTime);
    const size_t fields = l.find(" shooter=0 ");
    if (!shotTime && l.rfind("match shot ", 0) == 0 && fields != std::string::npos) {
      std::sscanf(l.c_str(), "match shot t=%u rok=%f,%f", &shotTime, &kickX, &kickY);
      std::sscanf(l.c_str() + fields, " shooter=0 power=%f speed=%f", &power, &firstStep);
    }
  }
  EXPECT_GE(chargeTime, shotAt);
  EXPECT_LT(chargeTime, shotAt + 300);
  EXPECT_GE(shotTime, shotAt + 1500);
  EXPECT_LT(shotTime, shotAt + 1700);
  EXPECT_GE(power, 40.0f);
  const std::vector<FrameAt> shotFrames = Frames(shotLines);
  int watched = 0, charging = 0;
  FrameAt before, after;
  for (const FrameAt& f : shotFrames) {
    if (f.t > shotAt + 300 && f.t < shotAt + 1500) {
      ++charging;
      // Behind the shooter, on the line from the goal he faces.
      const float cx = f.cameraX - f.dromerX, cy = f.cameraY - f.dromerY;
      watched += std::hypot(cx, cy) > 8 && Along(cx, cy, f.dromerX - goalX, f.dromerY - goalY) > 0.9f * std::hypot(cx, cy);
    }
    if (f.t < shotTime) before = f;
    if (f.t <= shotTime + 650) after = f;
  }
  EXPECT_GT(charging, 2);
  EXPECT_EQ(watched, charging);
  // The shot heads for the goal; its first step is about as long as those after it, up
  // to the next frame line (a frame a sixtieth of a second).
  FrameAt next;
  for (const FrameAt& f : shotFrames)
    if (f.t > shotTime && !next.t) next = f;
  ASSERT_GT(next.t, shotTime);
  const float sx = next.rokX - kickX, sy = next.rokY - kickY;
  EXPECT_GT(Along(sx, sy, goalX - kickX, goalY - kickY), 0.9f * std::hypot(sx, sy));
  EXPECT_GT(firstStep, 0.0f);
  EXPECT_LE(firstStep, 1.6f * std::hypot(sx, sy) / (static_cast<float>(next.t - shotTime) * 0.06f));
  // Six hundred milliseconds on, the camera has gone more than 40 units along the rok's
  // way and is more than 50 from the shooter, whom it followed 12 behind before.
  const float rx = after.rokX - before.rokX, ry = after.rokY - before.rokY;
  ASSERT_GT(std::hypot(rx, ry), 20.0f);
  EXPECT_GT(Along(after.cameraX - before.cameraX, after.cameraY - before.cameraY, rx, ry), 40.0f);
  EXPECT_GT(std::hypot(after.cameraX - after.dromerX, after.cameraY - after.dromerY), 50.0f);

  // The pass: C down for a second and a quarter.
  const std::vector<unsigned> passPictures = {passAt - 100, passAt + 400, passAt + 1000, passAt + 1800};
  const std::vector<std::string> passLines = run("pass", "C", passAt, passAt + 1250, passPictures);
  const int cyan = 254, yellow = 251;  // the pass meter's frame and its needle
  std::vector<int> frame, needle;
  for (unsigned t : passPictures) {
    frame.push_back(PixelsOf(shot("pass", t), cyan, 257, 56, 383, 82));
    needle.push_back(PixelsOf(shot("pass", t), yellow, 260, 60, 380, 78));
  }
  EXPECT_EQ(frame[0], 0);
  EXPECT_GT(frame[1], 300);
  EXPECT_GT(frame[2], 300);
  EXPECT_EQ(frame[3], 0);
  EXPECT_GT(needle[1], 10);
  EXPECT_GT(needle[2], 10);
  EXPECT_GT(PassesBy0(passLines, passAt + 1250, passAt + 1450), 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(StartUpPaces, MatchFromTheStartAtClockStep, testing::Values(0, 1000));

// A human lines a shot up (Space held, the shot camera's green-framed inset at the top
// right) and then passes instead (C while Space is still held): the aim ends with the
// pass, and a second on the inset is gone though Space is only let go later.
TEST(MatchProgram, AShotLinedUpAndGivenUpForAPassTakesTheShotCamerasInsetAway) {
  // A carry of a second or more (four frame lines, 300 ms apart): time for the shot
  // lined up and the pass. Whether a rhythm of taps brings the rok to the human is the
  // match's course: the probe tries a few and keeps the first that does.
  std::string keys;
  unsigned carryAt = 0;
  for (int every : {4000, 4500, 3500, 5000, 3000}) {
    keys = WanderingKeys(120000, every);
    host::test::RunResult probe = host::test::RunProgram(
        DX_PROGRAM_EXE, {"-w"},
        {{"HOST_SCRIPT", WriteScript("match-inset-probe", keys)}, {"HOST_MATCH_LOG", "1"}, {"HOST_EXIT_AFTER_MS", "120000"}});
    ASSERT_EQ(probe.exitCode, 0) << probe.stderrText;
    const std::vector<FrameAt> frames = Frames(MatchLines(probe.log));
    for (size_t k = 0; k + 4 < frames.size() && !carryAt; ++k) {
      bool carries = true;
      for (size_t j = k; j < k + 4; ++j) carries = carries && frames[j].holder == 0 && frames[j].slot == 0;
      if (carries) carryAt = frames[k].t + 50;
    }
    if (carryAt) break;
  }
  ASSERT_GT(carryAt, 0u);
  const std::string dir = host::test::TempDir("match-inset-shots");
  auto shot = [&](unsigned t) { return dir + "/inset-" + std::to_string(t) + ".bmp"; };
  const unsigned passAt = carryAt + 400;
  const std::vector<unsigned> pictures = {carryAt + 300, passAt + 1000, passAt + 2500};
  std::string script = keys + std::to_string(carryAt) + " keydown SPACE\n" + std::to_string(carryAt + 200) +
                       " keydown C\n" + std::to_string(passAt) + " keyup C\n" + std::to_string(passAt + 2000) +
                       " keyup SPACE\n";
  for (unsigned t : pictures) script += std::to_string(t) + " screenshot \"" + shot(t) + "\"\n";
  host::test::RunResult r = host::test::RunProgram(
      DX_PROGRAM_EXE, {"-w"},
      {{"HOST_SCRIPT", WriteScript("match-inset", script)}, {"HOST_MATCH_LOG", "1"},
       {"HOST_EXIT_AFTER_MS", std::to_string(pictures.back() + 100)}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  EXPECT_GT(PassesBy0(MatchLines(r.log), passAt, passAt + 200), 0);  // passed (the pass and its lob)
  // The inset's frame: green (entry 250), two pixels wide, its left edge at x 440.
  std::vector<int> edge;
  for (unsigned t : pictures) edge.push_back(PixelsOf(shot(t), 250, 440, 10, 442, 140));
  EXPECT_EQ(edge[0], 2 * 130);  // lined up: the inset shows
  EXPECT_EQ(edge[1], 0);        // a second after the pass, Space still held
  EXPECT_EQ(edge[2], 0);        // and after Space is let go
  std::filesystem::remove_all(dir);
}

}  // namespace
