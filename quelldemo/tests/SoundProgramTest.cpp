// quelldemo run whole, headless, with the sample sounds and songs and the mix
// captured: the intro's sound, the title's song fading with the picture, the level's
// song and the quit screen's; and a silent run when detection finds no driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"
#include "tools/quelldemo/SoundArt.h"

namespace {

constexpr int kRate = 22050;

// A song as the mixer plays it: each 11,025 Hz sample twice, centred on 0.
std::vector<double> SongFrames(uint32_t track) {
  rez::Bytes w = sample::SampleSong(track);
  std::vector<double> f;
  for (size_t i = 44; i < w.size(); ++i) f.insert(f.end(), 2, static_cast<double>(w[i]) - 128);
  return f;
}

// The best normalised match of the capture at `ms` with any place in the song.
double Match(const std::vector<int16_t>& left, uint32_t ms, const std::vector<double>& song) {
  const size_t from = static_cast<size_t>(ms) * kRate / 1000, n = 600;
  if (from + n > left.size()) return 0;
  double energy = 0;
  for (size_t i = 0; i < n; ++i) energy += double(left[from + i]) * left[from + i];
  if (energy == 0) return 0;
  double best = 0;
  for (size_t o = 0; o < song.size(); o += 1) {
    double dot = 0, songEnergy = 0;
    for (size_t i = 0; i < n; ++i) {
      double s = song[(o + i) % song.size()];
      dot += s * left[from + i];
      songEnergy += s * s;
    }
    if (songEnergy > 0) best = std::max(best, dot / std::sqrt(energy * songEnergy));
  }
  return best;
}

class QuelldemoSound : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = host::test::TempDir(std::string("sound-program-") + info->name());
    std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
    std::filesystem::copy(std::string(DX_PROGRAM_DIR) + "/Music", dir_ + "/Music");
  }

  host::test::RunResult Run(const std::string& driver) {
    std::ofstream(dir_ + "/script.txt") << "31000 key RETURN\n37000 key ESC\n41000 key RETURN\n";
    return host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_SCRIPT", dir_ + "/script.txt"}, {"HOST_PROGRAM_DIR", dir_},
                                   {"HOST_EXIT_AFTER_MS", "120000"}, {"HOST_AUDIO_CAPTURE", dir_ + "/mix.wav"},
                                   {"HOST_SOS_DRIVER", driver}});
  }

  std::string dir_;
};

TEST_F(QuelldemoSound, TheIntroTitleLevelAndQuitScreenSoundAsTheyShould) {
  auto r = Run("");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Music/LogFile.Txt"));
  std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
  ASSERT_GT(left.size(), 41u * kRate);

  // Sound 75 with the first picture, in its first second.
  size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  EXPECT_LT(first, size_t(kRate));
  EXPECT_GT(host::test::PeakLevel(left, 200, 1000), 1000);

  std::vector<double> title = SongFrames(4), level = SongFrames(3), quit = SongFrames(2);
  struct Case {
    uint32_t ms;
    const std::vector<double>* song;
    const char* what;
  } cases[] = {{20000, &title, "title"}, {29000, &title, "title"}, {35000, &level, "level"},
               {39500, &quit, "quit screen"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " at " << c.ms << " ms");
    double m = Match(left, c.ms, *c.song);
    EXPECT_GT(m, 0.98);
    for (const auto* other : {&title, &level, &quit}) {
      if (other == c.song) continue;
      EXPECT_LT(Match(left, c.ms, *other), m);
    }
  }

  // After Return the title's song fades with the picture, to well below its level,
  // before the level's song starts.
  int titlePeak = host::test::PeakLevel(left, 29000, 30000), quietest = titlePeak;
  uint32_t quietestAt = 0;
  for (uint32_t ms = 31000; ms < 35000; ms += 100)
    if (host::test::PeakLevel(left, ms, ms + 100) < quietest) {
      quietest = host::test::PeakLevel(left, ms, ms + 100);
      quietestAt = ms;
    }
  EXPECT_LT(quietest, titlePeak / 4);
  EXPECT_GT(Match(left, quietestAt - 300, title), 0.98);
  EXPECT_GT(Match(left, quietestAt + 300, level), 0.98);
}

TEST_F(QuelldemoSound, WithoutADriverTheRunIsSilentAndEndsWell) {
  auto r = Run("none");
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
  EXPECT_GT(left.size(), 30u * kRate);
  EXPECT_EQ(host::test::PeakLevel(left, 0, 60000), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt"));
}

// On SDL2 audio (its dummy drivers, no sound card), where the music's next-block
// routine runs on the audio thread: the intro's sound and the quit screen's song are
// mixed and the run ends well.
TEST_F(QuelldemoSound, OnSdlAudioTheMusicStreamsFromTheAudioThread) {
  std::ofstream(dir_ + "/script.txt") << "500 key ESC\n6000 key ESC\n8000 key RETURN\n";
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_BACKEND", "sdl"}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "dummy"},
                                   {"HOST_SCRIPT", dir_ + "/script.txt"}, {"HOST_PROGRAM_DIR", dir_},
                                   {"HOST_EXIT_AFTER_MS", "60000"}, {"HOST_AUDIO_CAPTURE", dir_ + "/mix.wav"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<int16_t> left = host::test::CapturedLeft(dir_ + "/mix.wav");
  EXPECT_GT(host::test::PeakLevel(left, 0, 1500), 1000);  // sound 75
  EXPECT_GT(host::test::PeakLevel(left, 6500, 7500), 1000);  // the quit screen's song
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt"));
}

}  // namespace
