// The audio demo run whole: its capture holds each sound at its time and level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"

namespace {

struct Capture {
  std::vector<int16_t> samples;  // left, right
  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return false;
    auto le32 = [&](size_t at) {
      return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
             uint32_t(uint8_t(b[at + 3])) << 24;
    };
    if (le32(4) != b.size() - 8 || le32(40) != b.size() - 44 || le32(24) != 22050) return false;
    for (size_t i = 44; i + 1 < b.size(); i += 2) samples.push_back(int16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
    return true;
  }
  std::pair<int, int> AtMs(int ms) const {
    size_t f = static_cast<size_t>(ms) * 22050 / 1000;
    if (f * 2 + 1 >= samples.size()) return {-99999, -99999};
    return {samples[f * 2], samples[f * 2 + 1]};
  }
};

// The CD: track 2 is one second of silence on the left and 6,000 on the right.
std::string MakeCd(const std::string& dir) {
  std::string cd = dir + "/cd";
  std::filesystem::create_directories(cd);
  std::vector<int16_t> frames;
  for (int i = 0; i < 22050; ++i) frames.insert(frames.end(), {0, 6000});
  std::ofstream(cd + "/Track02.wav", std::ios::binary) << host::test::MakeWave(22050, 16, 2, host::test::Samples16(frames));
  return cd;
}

TEST(AudioDemo, TheCaptureHoldsTheBufferTheTrackAndTheSampleAtTheirTimes) {
  std::string dir = host::test::TempDir("audio-demo");
  std::string cd = MakeCd(dir);
  host::test::RunResult r = host::test::RunProgram(
      DX_AUDIO_DEMO, {}, {{"HOST_AUDIO_CAPTURE", dir + "/out.wav"}, {"HOST_DRIVE_D", cd + ",cdrom"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  Capture c;
  ASSERT_TRUE(c.Load(dir + "/out.wav"));
  EXPECT_GE(c.samples.size() / 2, 3000u * 22050 / 1000);
  struct Case {
    int ms;
    int left, right;
  } cases[] = {
      {250, 0, 0},            // nothing yet
      {750, 8000, 0},         // the buffer, hard left
      {1250, 8000, 6000},     // and the track
      {1750, 12096, 10096},   // and the sample at half volume
      {2250, 8000, 0},        // the track and the sample have ended
      {2950, 8000, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ms);
    EXPECT_EQ(c.AtMs(k.ms), std::make_pair(k.left, k.right));
  }
  // Each sound starts within a few milliseconds of its time.
  for (auto [ms, side, level] : {std::tuple{500, 0, 8000}, std::tuple{1000, 1, 6000}, std::tuple{1500, 1, 10096}}) {
    SCOPED_TRACE(ms);
    size_t first = static_cast<size_t>(ms) * 22050 / 1000;
    size_t at = first;
    while (at * 2 + 1 < c.samples.size() && c.samples[at * 2 + side] != level) ++at;
    EXPECT_LE(at - first, 22050u * 5 / 1000);
  }

  // Without a CD drive the track is out of range and the demo says so.
  r = host::test::RunProgram(DX_AUDIO_DEMO, {}, {});
  EXPECT_EQ(r.exitCode, 4);
  // Without a driver the library's detection fails.
  r = host::test::RunProgram(DX_AUDIO_DEMO, {}, {{"HOST_SOS_DRIVER", "nocaps"}, {"HOST_DRIVE_D", cd + ",cdrom"}});
  EXPECT_EQ(r.exitCode, 6);
}

// The same demo on SDL2's audio device with the dummy driver: its thread mixes while
// the program plays.
TEST(AudioDemo, RunsOnSdlAudioWithTheDummyDriver) {
  std::string dir = host::test::TempDir("audio-demo-sdl");
  std::string cd = MakeCd(dir);
  host::test::RunResult r = host::test::RunProgram(DX_AUDIO_DEMO, {},
                                                   {{"HOST_AUDIO", "sdl"},
                                                    {"SDL_AUDIODRIVER", "dummy"},
                                                    {"HOST_AUDIO_CAPTURE", dir + "/out.wav"},
                                                    {"HOST_DRIVE_D", cd + ",cdrom"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("no sound device"), std::string::npos) << r.stderrText;
  Capture c;
  EXPECT_TRUE(c.Load(dir + "/out.wav"));

  // On the real clock, in a window of its own, under Xvfb: the thread mixes for the
  // demo's three seconds, and every sound is heard.
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!std::filesystem::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  r = host::test::RunProgram(xvfb, {"-a", "-s", "-screen 0 640x480x24", DX_AUDIO_DEMO},
                             {{"HOST_BACKEND", "sdl"},
                              {"SDL_AUDIODRIVER", "dummy"},
                              {"HOST_AUDIO_CAPTURE", dir + "/real.wav"},
                              {"HOST_DRIVE_D", cd + ",cdrom"}},
                             90);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  Capture real;
  ASSERT_TRUE(real.Load(dir + "/real.wav"));
  bool buffer = false, all = false;
  for (size_t i = 0; i + 1 < real.samples.size(); i += 2) {
    buffer |= real.samples[i] == 8000 && real.samples[i + 1] == 0;
    all |= real.samples[i] == 12096 && real.samples[i + 1] == 10096;
  }
  EXPECT_TRUE(buffer);
  EXPECT_TRUE(all);
}

}  // namespace
