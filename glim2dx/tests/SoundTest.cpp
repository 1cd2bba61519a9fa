// Sound on the sample data and the headless mixer: samples and music are asked for as
// scripts and scenes ask, serviced as the main loop services them (twice a pass, the
// clock moving a tick between passes), and heard in what the mixer mixed.
#include <cmath>
#include <filesystem>
#include <functional>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "host/sound.h"
#include "platform/Bytes.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/SampleDecoders.h"
#include "platform/Sound.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Inventory.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/SystemVars.h"
#include "runtime/UserEvents.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

// Evaluates to 0x01000000: the 2 sits above the low 23 bits, which are all zero. The tests hand it
// to NewScene as the scene to start.
constexpr DataHandle kHarbour = 2u << 23;

// Decodes with one state for the whole run of blocks, so each block continues from the one before
// it. A trailing piece shorter than a block is dropped by the integer division. The result is then
// cut to the wanted length, which is given in bytes: 1,000 decoded bytes leave 500 samples.
std::vector<int16_t> Decode8(const uint8_t* coded, uint32_t bytes, uint32_t decoded) {
  std::vector<int16_t> out((bytes / kBlock8Bytes) * kBlockSamples);
  DecoderState s{};
  DecodeBlocks8(out.data(), coded, static_cast<int>(bytes / kBlock8Bytes), &s);
  out.resize(decoded / 2);
  return out;
}

// The fixture compares what the mixer mixed with samples decoded here from the same data files.
// SetUp only lays out the data. A test calls StartUp itself, so that it can first change files or
// set a DirectSound call to fail. The usual order after that is to ask for a sound, note Now(),
// run passes, and read the stretch back with Mixed().
class Sound : public ::testing::Test {
 protected:
  // No window left open by a test before: the scene's end would close it on objects
  // that are gone.
  void SetUp() override {
    // Tests that loop over cases start the sample again and overwrite dir_, and Data() then
    // follows to the new folder.
    dir_ = glimtest::StartOnSample("sound");
    ResetInventories();
  }
  // The harbour's entrance stands a lead actor these tests never declare: the fatal error
  // it leaves pending would stop the next test's scene from starting, so it goes here.
  void TearDown() override {
    if (PendingFatalCode()) Catch([] { CheckFatalError(); });
    SetSceneHandle(0);
  }

  // The start-up's sound steps on the data in place (after any change to it).
  void StartUp() {
    // The steps run inside Catch so that a fatal error at start-up becomes a failed check showing
    // the box text.
    auto e = Catch([] {
      StartPlatform();
      ReadIndexFile();
      ReadMasterChunks();
      glimtest::DeclareSampleFonts();
    });
    // ASSERT_FALSE returns from StartUp alone, so after a failure the scene reset below is skipped
    // while the calling test still goes on.
    ASSERT_FALSE(e.ended) << e.box;
    CheckSceneChange(1);
    SetSceneHandle(0);
    SceneEndingEvent = 0;
    InitSystemVars();
  }
  fs::path Data() const { return fs::path(dir_) / "disc1" / "zq2"; }

  // A sample's compressed bytes from the files the builder wrote: part `part` of it.
  std::vector<uint8_t> Coded(int sample, int part = 0) {
    // The index holds one 32-bit word for each sample number, giving the byte offset of that
    // sample in the .smp file; sample 3's word is at byte 12. The word found at that offset is
    // either the sample's length or, with its top bit set, the mark of a sample in parts.
    std::vector<uint8_t> idx = glimdata::ReadBytes(Data() / "english.idx");
    std::vector<uint8_t> smp = glimdata::ReadBytes(Data() / "english.smp");
    uint32_t at = ReadU32(idx.data() + 4 * sample);
    uint32_t word = ReadU32(smp.data() + at);
    at += 4;
    if (word & 0x80000000u) {
      // Each part has its own length word in front, so a part is reached by stepping over those
      // before it. With the marked word at 40 and a first part of 100 bytes, its length is at 44,
      // part 1's length at 148 and part 1's data at 152. The part number is not checked here, so
      // the caller must ask for one that exists.
      for (int p = 0; p < part; ++p) at += 4 + ReadU32(smp.data() + at);
      word = ReadU32(smp.data() + at);
      at += 4;
    }
    return std::vector<uint8_t>(smp.begin() + at, smp.begin() + at + word);
  }
  std::vector<int16_t> Decoded(int sample, int part = 0) {
    std::vector<uint8_t> coded = Coded(sample, part);
    std::vector<int16_t> out((coded.size() / kBlock6Bytes) * kBlockSamples);
    // The state starts at zero for every call, so each part is decoded as a sound of its own and
    // nothing carries over from the part before.
    DecoderState s{};
    DecodeBlocks6(out.data(), coded.data(), static_cast<int>(coded.size() / kBlock6Bytes), &s);
    return out;
  }
  // Segment n of the harbour's music as decoded.
  std::vector<int16_t> Segment(int n) {
    std::vector<uint8_t> mus = glimdata::ReadBytes(Data() / "harbour.mus");
    // These lengths count decoded bytes, while offsets in the file count coded ones, and
    // MusicBytes turns the first into the second. Segment 1 therefore starts at the coded size of
    // segment 0.
    const uint32_t length = n == 0 ? glimdata::kHarbourSegment0Bytes : glimdata::kHarbourSegment1Bytes;
    const uint32_t offset = n == 0 ? 0 : glimdata::MusicBytes(glimdata::kHarbourSegment0Bytes);
    return Decode8(mus.data() + offset, glimdata::MusicBytes(length), length);
  }

  // One main-loop pass after a tick and the one after it, then the clock moves a tick.
  void Pass() {
    ServiceSound();
    ServiceSound();
    ++Loop.tickCounter;
    host::test::AdvanceMs(41);
  }
  // Passes until the channel is idle (at most `limit`); the states it went through.
  std::vector<int> RunToIdle(int channel, int limit = 400) {
    // A state is noted only when it differs from the last one noted, so a long stretch of
    // streaming appears once. If the limit runs out first, the last entry is something other than
    // SOUND_IDLE.
    std::vector<int> seen;
    auto note = [&] {
      if (seen.empty() || seen.back() != ChannelState(channel)) seen.push_back(ChannelState(channel));
      return ChannelState(channel) == SOUND_IDLE;
    };
    for (int i = 0; i < limit; ++i) {
      // The state is looked at after each of the two services, because a state may last for just
      // one of them. On idle the loop breaks before the clock moves, so nothing more is mixed; a
      // test that wants to hear the silence afterwards has to advance the clock itself.
      ServiceSound();
      if (note()) break;
      ServiceSound();
      if (note()) break;
      ++Loop.tickCounter;
      host::test::AdvanceMs(41);
    }
    return seen;
  }
  // The mixed left and right channels from frame `from` on, `count` frames.
  static void Mixed(uint64_t from, size_t count, std::vector<int16_t>& left, std::vector<int16_t>& right) {
    std::vector<int16_t> all = host::test::MixedAudio();
    left.clear();
    right.clear();
    // The mix is interleaved: frame 100 has its left sample at 200 and its right at 201. The loop
    // stops where the mix ends, so the result can be shorter than asked for, and a comparison with
    // the full expected length then fails.
    for (size_t i = 0; i < count && 2 * (from + i) + 1 < all.size(); ++i) {
      left.push_back(all[2 * (from + i)]);
      right.push_back(all[2 * (from + i) + 1]);
    }
  }
  // Frames mixed so far: where a sound started by the next service begins.
  static uint64_t Now() { return host::test::MixedFrames(); }

  std::string dir_;
};

}  // namespace

TEST_F(Sound, SpeechStreamsInHalvesDrainsAndGoesIdle) {
  StartUp();
  ASSERT_TRUE(SoundIsOn());
  const std::vector<int16_t> want = Decoded(glimdata::kArrivalLineSample);
  // The line must be longer than one part for the streaming states below to be reached.
  ASSERT_GT(Coded(glimdata::kArrivalLineSample).size(), 17251u);  // two parts
  EXPECT_EQ(PlaySample(1, glimdata::kArrivalLineSample, 0, 0, -1, -1), 1);
  EXPECT_EQ(SampleIsPlaying(glimdata::kArrivalLineSample), 1);
  // Asking for the sample has only queued it, so this frame count, taken before the first service,
  // marks where its first sample will be heard.
  const uint64_t start = Now();
  EXPECT_EQ(RunToIdle(1), (std::vector<int>{SOUND_STREAMING, SOUND_LAST_PART, SOUND_DRAINING, SOUND_ENDING,
                                            SOUND_IDLE}));
  EXPECT_EQ(SampleIsPlaying(glimdata::kArrivalLineSample), 0);
  std::vector<int16_t> left, right;
  Mixed(start, want.size() + 10000, left, right);
  ASSERT_EQ(left.size(), want.size() + 10000);
  EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + want.size()), want);
  // With -1 for the position there is no panning, so both sides carry the same samples.
  EXPECT_EQ(right, left);
  // Then the silence written after it.
  EXPECT_EQ(std::vector<int16_t>(left.begin() + want.size(), left.end()), std::vector<int16_t>(10000, 0));
}

TEST_F(Sound, EffectsAreDecodedWholePlayOnceOrRepeatAndGoIdle) {
  StartUp();
  const std::vector<int16_t> creak = Decoded(glimdata::kCreakSample);
  EXPECT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1), 1);
  uint64_t start = Now();
  // A short effect is decoded whole in its first service, so it goes straight to draining and
  // passes through none of the streaming states.
  EXPECT_EQ(RunToIdle(3), (std::vector<int>{SOUND_DRAINING, SOUND_IDLE}));
  // RunToIdle stops the clock as soon as the channel is idle. At 22,050 frames a second these 200
  // ms add 4,410 frames, which covers the 2,000 frames of silence checked below.
  host::test::AdvanceMs(200);
  std::vector<int16_t> left, right;
  Mixed(start, creak.size() + 2000, left, right);
  ASSERT_EQ(left.size(), creak.size() + 2000);
  EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + creak.size()), creak);
  EXPECT_EQ(std::vector<int16_t>(left.begin() + creak.size(), left.end()), std::vector<int16_t>(2000, 0));

  // Repeating: it starts again once it has played, until it is stopped.
  EXPECT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 1, -1, -1), 1);
  ServiceSound();
  // The service has started the creak but the clock has not moved since, so this count is still
  // the frame of its first sample.
  start = Now();
  for (int i = 0; i < 30; ++i) Pass();
  EXPECT_EQ(ChannelState(3), SOUND_DRAINING);
  Mixed(start, creak.size(), left, right);
  EXPECT_EQ(left, creak);
  std::vector<int16_t> all = host::test::MixedAudio();
  // The repeat need not follow the first play without a gap, so its start is searched for. Leading
  // zeros of the creak cannot be told from the gap: the search finds the first non-zero left
  // sample after the first play and goes back by the number of leading zeros. With 3 of them and a
  // hit at entry 20,006, the hit is frame 10,003 and the repeat began at 10,000. Zero in `again`
  // means nothing was found.
  size_t first = 0;
  while (creak[first] == 0) ++first;
  size_t again = 0;
  for (size_t i = 2 * (start + creak.size()); i + 1 < all.size() && !again; i += 2)
    if (all[i] != 0) again = i / 2 - first;
  ASSERT_NE(again, 0u);
  Mixed(again, 500, left, right);
  EXPECT_EQ(left, std::vector<int16_t>(creak.begin(), creak.begin() + 500));
  StopSample(glimdata::kCreakSample, 0);
  EXPECT_EQ(ChannelState(3), SOUND_IDLE);
}

TEST_F(Sound, AThirdShortEffectReplacesTheOlderOne) {
  StartUp();
  struct Case {
    const char* order;
    uint32_t tick3, tick4;  // when channels 3 and 4 started
    int replaced;
  } cases[] = {{"channel 3 older", 10, 12, 3}, {"channel 4 older", 12, 10, 4}, {"same tick", 12, 12, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    StopAllSamples();
    // Both effects are first started at the same tick to settle which channel each one has: the
    // creak 3 and the splash 4.
    Loop.tickCounter = 5;
    ASSERT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1), 1);
    ASSERT_EQ(PlaySample(0, glimdata::kSplashSample, 0, 0, -1, -1), 1);
    EXPECT_EQ(ChannelSample(3), glimdata::kCreakSample);
    EXPECT_EQ(ChannelSample(4), glimdata::kSplashSample);
    ServiceSound();
    // Each starts again at its own tick, on the channel it had.
    StopSample(glimdata::kCreakSample, 0);
    Loop.tickCounter = c.tick3;
    ASSERT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1), 1);
    StopSample(glimdata::kSplashSample, 0);
    Loop.tickCounter = c.tick4;
    ASSERT_EQ(PlaySample(0, glimdata::kSplashSample, 0, 0, -1, -1), 1);
    EXPECT_EQ(ChannelSample(3), glimdata::kCreakSample);
    EXPECT_EQ(ChannelSample(4), glimdata::kSplashSample);
    Loop.tickCounter = 20;
    ASSERT_EQ(PlaySample(0, glimdata::kTwoPartLineSample, 1, 0, -1, -1), 1);
    EXPECT_EQ(ChannelSample(c.replaced), glimdata::kTwoPartLineSample);
    // Subtracting from 7 gives the other channel of the pair: 3 for 4 and 4 for 3.
    EXPECT_NE(ChannelSample(7 - c.replaced), glimdata::kTwoPartLineSample);
  }
}

TEST_F(Sound, TheLengthPicksTheChannelAndThePartTheSound) {
  StartUp();
  // The sea is over 17,251 compressed bytes: channel 2, busy or not, streaming.
  ASSERT_GE(Coded(glimdata::kSeaSample).size(), 17251u);
  EXPECT_EQ(PlaySample(0, glimdata::kSeaSample, 0, 0, -1, -1), 1);
  EXPECT_EQ(ChannelState(2), SOUND_QUEUED);
  // The second request finds channel 2 taken and is accepted all the same, where a short effect
  // would have had a second channel to go to.
  EXPECT_EQ(PlaySample(0, glimdata::kSeaSample, 0, 0, -1, -1), 1);
  EXPECT_EQ(ChannelState(2), SOUND_QUEUED);
  ServiceSound();
  EXPECT_EQ(ChannelState(2), SOUND_STREAMING);
  StopAllSamples();

  // Parts: each sub-sample is a sound of its own; one past the last is refused.
  struct Case {
    int part;
    int queued;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(PlaySample(1, glimdata::kTwoPartLineSample, c.part, 0, -1, -1), c.queued);
    // A refused part has queued nothing, so there is no sound to run or compare.
    if (!c.queued) continue;
    const std::vector<int16_t> want = Decoded(glimdata::kTwoPartLineSample, c.part);
    const uint64_t start = Now();
    RunToIdle(1);
    std::vector<int16_t> left, right;
    Mixed(start, want.size(), left, right);
    EXPECT_EQ(left, want);
  }
  // Absent and out-of-range numbers, and other types, are refused.
  EXPECT_EQ(PlaySample(0, 6, 0, 0, -1, -1), 0);
  EXPECT_EQ(PlaySample(0, 0, 0, 0, -1, -1), 0);
  EXPECT_EQ(PlaySample(0, glimdata::kSampleIndexCount, 0, 0, -1, -1), 0);
  EXPECT_EQ(PlaySample(2, glimdata::kCreakSample, 0, 0, -1, -1), 0);
  EXPECT_EQ(SampleExists(0, glimdata::kCreakSample), 1);
  EXPECT_EQ(SampleExists(1, 6), 0);
  EXPECT_EQ(SampleExists(1, glimdata::kSampleIndexCount), 0);
}

TEST_F(Sound, TheBoundaryOf17251BytesAndATinyLastPart) {
  // Two made samples of silence: 17,250 bytes and 17,251 bytes (the last part of the
  // second is one byte, less than a block).
  std::vector<uint8_t> idx, smp;
  // The leading word keeps the first sample away from offset 0, which is what the index holds for
  // the absent number 0. The index comes out as 0, 4 and 17,258, the last being 4 + 4 + 17,250.
  glimdata::PutU32(smp, 0);
  glimdata::PutU32(idx, 0);
  for (uint32_t length : {17250u, 17251u}) {
    glimdata::PutU32(idx, static_cast<uint32_t>(smp.size()));
    glimdata::PutU32(smp, length);
    smp.resize(smp.size() + length, 0);
  }
  // Both discs get the same pair of files, and this must come before StartUp, which reads the
  // data.
  for (const char* disc : {"disc1", "disc2"}) {
    glimdata::WriteBytes(fs::path(dir_) / disc / "zq2" / "english.idx", idx);
    glimdata::WriteBytes(fs::path(dir_) / disc / "zq2" / "english.smp", smp);
  }
  StartUp();
  // Sample 1 is one byte under the limit and goes to an effect channel; sample 2 is on the limit
  // and goes to the streaming channel 2. Asked for as type 1, sample 2 goes to channel 1, where
  // its single leftover byte still has to pass through every streaming state without a fatal
  // error.
  EXPECT_EQ(PlaySample(0, 1, 0, 0, -1, -1), 1);
  EXPECT_EQ(ChannelState(3), SOUND_QUEUED);
  EXPECT_EQ(PlaySample(0, 2, 0, 0, -1, -1), 1);
  EXPECT_EQ(ChannelState(2), SOUND_QUEUED);
  EXPECT_EQ(PlaySample(1, 2, 0, 0, -1, -1), 1);
  auto e = Catch([&] {
    EXPECT_EQ(RunToIdle(1), (std::vector<int>{SOUND_STREAMING, SOUND_LAST_PART, SOUND_DRAINING, SOUND_ENDING,
                                              SOUND_IDLE}));
  });
  EXPECT_FALSE(e.ended) << e.box;
}

TEST_F(Sound, PositionSetsPanAndVolume) {
  StartUp();
  // The cases give distances from the playfield's centre, so they hold wherever that centre lies.
  const int32_t centre = PlayfieldCentreX(0);
  const std::vector<int16_t> creak = Decoded(glimdata::kCreakSample);
  // The volume is still whole at 320 px from the centre, where the pan is already fully to one
  // side, and is halved at 400, so 80 becomes 40 there. Distances of 700 and -641 are refused
  // while 640 still plays. A volume of -1 or 0 counts as 100: the last case asks for 0 and gets
  // 50.
  struct Case {
    int32_t dx;
    int32_t volume;
    int queued;
    LONG wantVolume;
    const char* heard;  // "both", "right", "left", "right louder", "left louder"
  } cases[] = {
      {0, -1, 1, SoundVolume(100), "both"},
      {400, -1, 1, SoundVolume(50), "right"},  // half the volume, panned fully right
      {-400, 80, 1, SoundVolume(40), "left"},
      {160, -1, 1, SoundVolume(100), "right louder"},
      {-320, 60, 1, SoundVolume(60), "left"},
      {700, -1, 0, 0, ""},
      {-641, -1, 0, 0, ""},
      {640, 0, 1, SoundVolume(50), "right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    StopAllSamples();
    ASSERT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 0, centre + c.dx, c.volume), c.queued);
    if (!c.queued) continue;
    const uint64_t start = Now();
    RunToIdle(3);
    EXPECT_EQ(ChannelVolume(3), c.wantVolume);
    std::vector<int16_t> left, right;
    Mixed(start, creak.size(), left, right);
    // The sum of absolute sample values is enough here, since it is zero exactly when the side is
    // silent.
    auto loudness = [](const std::vector<int16_t>& v) {
      double sum = 0;
      for (int16_t s : v) sum += std::abs(static_cast<double>(s));
      return sum;
    };
    const std::string heard = c.heard;
    if (heard == "both") {
      EXPECT_EQ(left, creak);
      EXPECT_EQ(right, creak);
    } else if (heard == "right") {
      EXPECT_EQ(loudness(left), 0);
      EXPECT_GT(loudness(right), 0);
    } else if (heard == "left") {
      EXPECT_EQ(loudness(right), 0);
      EXPECT_GT(loudness(left), 0);
    } else {
      // Panning weakens the far side and leaves the near one alone, so the right channel must
      // equal the creak sample for sample. The left must still be heard, at less than half the
      // loudness.
      EXPECT_EQ(right, creak);
      EXPECT_GT(loudness(left), 0);
      EXPECT_LT(loudness(left), loudness(right) * 0.5);
    }
  }
}

TEST_F(Sound, TheHarboursMusicLoopsItsListAndTheOtherListEnds) {
  StartUp();
  NewScene(kHarbour, 1);
  Scheduler();  // the entrance asks for music 1
  ASSERT_EQ(ChannelState(0), SOUND_QUEUED);
  const uint64_t start = Now();
  const std::vector<int16_t> s0 = Segment(0), s1 = Segment(1);
  // The expected sound is the list played once and then begun again, running 1,000 samples into
  // the second segment 1, so every join between segments is checked, including the one at the jump
  // back.
  std::vector<int16_t> want = s0;
  want.insert(want.end(), s1.begin(), s1.end());
  want.insert(want.end(), s0.begin(), s0.end());
  want.insert(want.end(), s1.begin(), s1.begin() + 1000);
  // A pass lasts 41 ms. The music's length in milliseconds divided by 41 gives the passes needed,
  // and 30 more leave room at the end: 22,050 samples are 1,000 ms, so 24 + 30 = 54 passes.
  const int passes = static_cast<int>(want.size() / 22050.0 * 1000 / 41) + 30;
  for (int i = 0; i < passes; ++i) Pass();
  std::vector<int16_t> left, right;
  Mixed(start, want.size(), left, right);
  EXPECT_EQ(left, want);
  EXPECT_EQ(right, want);
  EXPECT_NE(ChannelState(0), SOUND_IDLE);

  // List 0: segment 1, then 0, then its end: the music plays out to its last byte and
  // the channel goes idle.
  StopAllSamples();
  PlayMusic(0);
  const uint64_t second = Now();
  std::vector<int> states = RunToIdle(0, 300);
  EXPECT_EQ(states.back(), SOUND_IDLE);
  want = s1;
  want.insert(want.end(), s0.begin(), s0.end());
  // The 5,000 zeros check that silence follows the last segment directly, with no remains of older
  // music in the buffer. They must be mixed before the channel goes idle, since RunToIdle stops
  // the clock there.
  want.resize(want.size() + 5000, 0);
  Mixed(second, want.size(), left, right);
  EXPECT_EQ(left, want);
  uint8_t saved[kMusicStateBytes];
  SaveMusicState(saved);
  // The second saved word is the number of the list being played; once the list has ended it is
  // -1.
  EXPECT_EQ(static_cast<int32_t>(ReadU32(saved + 4)), -1);
}

TEST_F(Sound, ARestoredMusicStateStartsAtTheSavedListIndex) {
  StartUp();
  NewScene(kHarbour, 1);
  Scheduler();
  ServiceSound();  // segment 0 starts; the next word is 2
  uint8_t saved[kMusicStateBytes];
  SaveMusicState(saved);
  // The saved state is three words: the channel's state, the list number, and the index in the
  // list of the next word to read. The harbour's list is read from index 1, so with segment 0
  // taken from there the next is 2, where segment 1 stands.
  EXPECT_EQ(ReadU32(saved), static_cast<uint32_t>(SOUND_STREAMING));
  EXPECT_EQ(ReadU32(saved + 4), 1u);
  EXPECT_EQ(ReadU32(saved + 8), 2u);
  // The music is stopped first so that what is heard next can come only from the restored state.
  StopAllSamples();
  RestoreMusicState(saved);
  EXPECT_EQ(ChannelState(0), SOUND_QUEUED);
  const uint64_t start = Now();
  for (int i = 0; i < 40; ++i) Pass();
  const std::vector<int16_t> s1 = Segment(1);
  std::vector<int16_t> left, right;
  Mixed(start, s1.size(), left, right);
  EXPECT_EQ(left, s1);
  // A saved state of 0 stays silent.
  StopAllSamples();
  // Only the first word is cleared; the list number and index stay valid, so it is the state word
  // alone that keeps the music silent.
  PutU32(saved, 0);
  RestoreMusicState(saved);
  EXPECT_EQ(ChannelState(0), SOUND_IDLE);
}

TEST_F(Sound, ARestoredListIndexOnTheListsJumpFollowsItAndOneOnItsEndIsSilence) {
  StartUp();
  NewScene(kHarbour, 1);
  Scheduler();
  ServiceSound();
  uint8_t saved[kMusicStateBytes];
  SaveMusicState(saved);
  // Saved while segment 1 played: the index stands on the harbour list's "-1 1".
  PutU32(saved + 8, 3);
  StopAllSamples();
  RestoreMusicState(saved);
  const uint64_t start = Now();
  auto e = Catch([&] {
    for (int i = 0; i < 40; ++i) Pass();
  });
  ASSERT_FALSE(e.ended) << e.box;
  const std::vector<int16_t> s0 = Segment(0);
  std::vector<int16_t> left, right;
  // One second is compared, and the 40 passes above mix about 1.6 seconds.
  Mixed(start, 22050, left, right);
  EXPECT_EQ(left, std::vector<int16_t>(s0.begin(), s0.begin() + 22050));
  // List 0 is "1 0 -2": an index on its end plays nothing.
  StopAllSamples();
  // The state word is still the streaming one saved above, so the restore does try to play, and it
  // is the -2 at index 3 that makes the channel idle.
  PutU32(saved + 4, 0);
  PutU32(saved + 8, 3);
  RestoreMusicState(saved);
  e = Catch([&] { Pass(); });
  ASSERT_FALSE(e.ended) << e.box;
  EXPECT_EQ(ChannelState(0), SOUND_IDLE);
}

TEST_F(Sound, DimmingFadingAndTheMusicSetting) {
  StartUp();
  NewScene(kHarbour, 1);
  Scheduler();
  ServiceSound();
  EXPECT_EQ(ChannelVolume(0), SoundVolume(100));
  // The dim takes 100 / variable 21 off the volume: 2 takes 50, 4 takes 25 and 1 takes all of it.
  // Zero and negative values leave the music as it is.
  struct Case {
    int32_t variable21;
    LONG dimmed;
  } cases[] = {{2, SoundVolume(50)}, {4, SoundVolume(75)}, {-2, SoundVolume(100)}, {1, SoundVolume(0)},
               {0, SoundVolume(100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable21);
    SetSystemVar(21, c.variable21);
    DimMusic();
    EXPECT_EQ(ChannelVolume(0), c.dimmed);
    DimMusic();  // dimmed once only
    EXPECT_EQ(ChannelVolume(0), c.dimmed);
    UndimMusic();
    EXPECT_EQ(ChannelVolume(0), SoundVolume(100));
  }
  // A fade from a dimmed level: 50 in 5 steps of 10.
  SetSystemVar(21, 2);
  DimMusic();
  // The call takes the first step itself, from 50 to 40, so four more steps reach 0. The step
  // after those shows that the volume stays at the bottom.
  FadeOutMusic(5);
  EXPECT_EQ(ChannelVolume(0), SoundVolume(40));
  for (int i = 0; i < 4; ++i) FadeMusicStep();
  EXPECT_EQ(ChannelVolume(0), SoundVolume(0));
  FadeMusicStep();
  EXPECT_EQ(ChannelVolume(0), SoundVolume(0));
  UndimMusic();  // the fade cleared the dim
  EXPECT_EQ(ChannelVolume(0), SoundVolume(0));
  // After a fade the level is zero and no dim is left to undo, so SetMusicVolume is what brings
  // the music back.
  SetMusicVolume();
  EXPECT_EQ(ChannelVolume(0), SoundVolume(100));
  // A fade of no ticks is silence at once.
  FadeOutMusic(0);
  EXPECT_EQ(ChannelVolume(0), SoundVolume(0));
  // The table: -10,000 for 0, round(10,000 / 3 x log10(v / 100)).
  EXPECT_EQ(SoundVolume(0), -10000);
  // For volume 1 the logarithm is -2, giving -6,667 after rounding; for 50 it is about -0.301,
  // giving -1,003. Volumes above 100 and below 0 are held to the two ends of the table. The
  // results are DirectSound's hundredths of a decibel, where -10,000 is silence.
  EXPECT_EQ(SoundVolume(1), -6667);
  EXPECT_EQ(SoundVolume(50), -1003);
  EXPECT_EQ(SoundVolume(100), 0);
  EXPECT_EQ(SoundVolume(250), 0);
  EXPECT_EQ(SoundVolume(-5), -10000);
}

TEST_F(Sound, NoSoundAndNoDeviceAnswerZeroToEverything) {
  struct Case {
    const char* road;
    bool noSound;
    const char* box;
  } cases[] = {{"No Sound=yes", true, ""}, {"no device", false, "Could not initialise DirectSound"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    dir_ = glimtest::StartOnSample("sound-off");
    if (c.noSound) {
      std::string ini = glimtest::ReadFile(fs::path(dir_) / "glimmer.ini");
      // The setting is inserted right after the file's first line, and it has to be in place
      // before StartUp.
      ini.insert(ini.find('\n') + 1, "No Sound=YES\n");
      glimdata::WriteBytes(fs::path(dir_) / "glimmer.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    } else {
      host::test::FailDirectSoundCall("DirectSoundCreate", 1, DSERR_NODRIVER);
    }
    StartUp();
    // A missing device shows its box but does not end the program, since StartUp also checks that
    // no fatal error occurred; the game goes on without sound.
    EXPECT_EQ(glimtest::LastBoxText(), c.box);
    EXPECT_EQ(SoundIsOn(), 0);
    EXPECT_EQ(PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1), 0);
    EXPECT_EQ(SampleExists(0, glimdata::kCreakSample), 0);
    PlayMusic(1);
    EXPECT_EQ(ChannelState(0), SOUND_IDLE);
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_EQ(SampleIsPlaying(glimdata::kCreakSample), 0);
    std::vector<int16_t> all = host::test::MixedAudio();
    EXPECT_EQ(all, std::vector<int16_t>(all.size(), 0));
  }
}

TEST_F(Sound, EachDirectSoundFailureIsFatal25WithItsText) {
  struct Case {
    const char* call;
    HRESULT code;
    const char* text;
    int road;  // 0 start-up, 1 a stream, 2 an effect, 3 music, 4 a panned effect, 5 stopping
  } cases[] = {
      {"SetCooperativeLevel", DSERR_GENERIC, "SetCooperativeLevel() failed.", 0},
      {"CreateSoundBuffer", DSERR_BADFORMAT, "CreateSoundBuffer() failed (DSERR_BADFORMAT).", 0},
      {"CreateSoundBuffer", DSERR_GENERIC, "CreateSoundBuffer() failed (other).", 0},
      {"Stop", DSERR_GENERIC, "Stop() failed!", 1},
      {"SetVolume", DSERR_GENERIC, "SetVolume Failed", 1},
      {"Lock", DSERR_GENERIC, "Lock() failed!", 1},
      {"Unlock", DSERR_GENERIC, "Unlock() failed!", 1},
      {"Play", DSERR_GENERIC, "Play() failed!", 1},
      {"GetCurrentPosition", DSERR_GENERIC, "GetCurrentPosition() failed!", 1},
      {"Lock", DSERR_GENERIC, "Lock() failed!", 2},
      {"GetStatus", DSERR_GENERIC, "GetStatus() failed!", 2},
      {"SetVolume", DSERR_GENERIC, "SetVolume Failed", 3},
      {"SetPan", DSERR_GENERIC, "SetPan() Failed", 4},
      {"Stop", DSERR_GENERIC, "Stop() failed!", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.text);
    dir_ = glimtest::StartOnSample("sound-fail");
    // A start-up failure has to be set before StartPlatform. The other roads set theirs after
    // start-up, so that the calls made there succeed and the failure meets the sound under test.
    if (c.road == 0) host::test::FailDirectSoundCall(c.call, 1, c.code);
    auto e = Catch([&] {
      StartPlatform();
      ReadIndexFile();
      ReadMasterChunks();
      glimtest::DeclareSampleFonts();
      CheckSceneChange(1);
      if (c.road != 0) host::test::FailDirectSoundCall(c.call, 1, c.code);
      switch (c.road) {
        case 1:
          PlaySample(1, glimdata::kArrivalLineSample, 0, 0, -1, -1);
          break;
        case 2:
          PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1);
          if (std::string(c.call) == "GetStatus") ServiceSound();
          break;
        case 3:
          NewScene(kHarbour, 1);
          Scheduler();
          break;
        case 4:
          // A position off the centre is given because this road needs the sound to be panned.
          PlaySample(0, glimdata::kCreakSample, 0, 0, PlayfieldCentreX(0) + 100, -1);
          break;
        case 5:
          PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1);
          ServiceSound();
          // The failure is set again after the service has started the creak, right before the
          // stop that is to meet it.
          host::test::FailDirectSoundCall(c.call, 1, c.code);
          StopSample(glimdata::kCreakSample, 0);
          break;
      }
      // Some calls, such as asking for the play position of a stream, are made while the sound is
      // serviced, so the passes give those failures their chance to occur.
      for (int i = 0; i < 100; ++i) Pass();
    });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, 25u);
    EXPECT_EQ(e.box, std::string("Direct Sound problem: ") + c.text);
    // The music road leaves the harbour as the scene, and it must not be carried into the next
    // case's start.
    SetSceneHandle(0);
  }
}

TEST_F(Sound, BadSampleAndMusicDataIsReportedByFileName) {
  struct Case {
    const char* fault;
    std::function<void(const fs::path&)> spoil;
    int road;  // 0 start-up, 1 an effect, 2 the harbour's music
    // Code 4 goes with a missing file and code 5 with a corrupt one.
    unsigned code;
    const char* box;
  };
  // Overwrites one 32-bit word and leaves the file's size as it was, so each patched case differs
  // from good data in that word alone.
  auto patch = [](const fs::path& file, size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = glimdata::ReadBytes(file);
    glimdata::SetU32(bytes, at, value);
    glimdata::WriteBytes(file, bytes);
  };
  const std::vector<Case> cases = {
      {"no index", [](const fs::path& d) { fs::remove(d / "english.idx"); }, 0, 4,
       "Cannot find the file english.idx!"},
      {"empty index", [](const fs::path& d) { glimdata::WriteBytes(d / "english.idx", {}); }, 0, 5,
       "File english.idx is corrupt!"},
      {"no samples", [](const fs::path& d) { fs::remove(d / "english.smp"); }, 0, 4,
       "Cannot find the file english.smp!"},
      {"offset past the file", [&](const fs::path& d) { patch(d / "english.idx", 4 * glimdata::kCreakSample, 0x7FFFFFF0); },
       1, 5, "File english.smp is corrupt!"},
      {"length past the file",
       [&](const fs::path& d) {
         // The creak's index word gives the place of its length word in the .smp file. The vector
         // from ReadBytes lives until the end of this statement, by which time the word has been
         // read.
         const uint32_t at = ReadU32(glimdata::ReadBytes(d / "english.idx").data() + 4 * glimdata::kCreakSample);
         // The top bit stays clear, so the word is still read as a plain length, of 16,777,215
         // bytes, and not as the mark of a sample in parts.
         patch(d / "english.smp", at, 0x00FFFFFF);
       },
       1, 5, "File english.smp is corrupt!"},
      {"part length past the file",
       [&](const fs::path& d) {
         const uint32_t at = ReadU32(glimdata::ReadBytes(d / "english.idx").data() + 4 * glimdata::kTwoPartLineSample);
         // The marked word is at the sample's offset, so 4 bytes on is the length of part 0.
         patch(d / "english.smp", at + 4, 0x7FFFFFFF);
       },
       3, 5, "File english.smp is corrupt!"},
      {"no music file", [](const fs::path& d) { fs::remove(d / "harbour.mus"); }, 2, 4,
       "Cannot find the file harbour.mus!"},
      {"short music file", [](const fs::path& d) { glimdata::WriteBytes(d / "harbour.mus", std::vector<uint8_t>(100)); },
       2, 5, "File harbour.mus is corrupt!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    dir_ = glimtest::StartOnSample("sound-bad");
    // The sample data is started again for every case, since the one before has removed or changed
    // files, and it is spoiled before start-up reads it.
    c.spoil(Data());
    auto e = Catch([&] {
      StartPlatform();
      ReadIndexFile();
      ReadMasterChunks();
      glimtest::DeclareSampleFonts();
      CheckSceneChange(1);
      if (c.road == 1) PlaySample(0, glimdata::kCreakSample, 0, 0, -1, -1);
      // Part 1 is asked for because reaching it means stepping over part 0 by its length, which is
      // the spoiled word.
      if (c.road == 3) PlaySample(0, glimdata::kTwoPartLineSample, 1, 0, -1, -1);
      if (c.road == 2) {
        NewScene(kHarbour, 1);
        Scheduler();
      }
      for (int i = 0; i < 20; ++i) Pass();
    });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
    SetSceneHandle(0);
  }
}

TEST_F(Sound, ARepeatingLongSampleComesBackAtTheVolumeItFirstHad) {
  StartUp();
  // 400 px right of the centre halves the volume asked for, once: each repeat is asked
  // for with the first volume again, not the halved one.
  ASSERT_EQ(PlaySample(0, glimdata::kSeaSample, 0, 1, PlayfieldCentreX(0) + 400, 80), 1);
  ServiceSound();
  EXPECT_EQ(ChannelVolume(2), SoundVolume(40));
  // The first play is streaming too, so that state alone does not show a repeat. The ending state
  // must have been seen first, and `ended` remembers it.
  bool ended = false, again = false;
  for (int i = 0; i < 200 && !again; ++i) {
    Pass();
    ended = ended || ChannelState(2) == SOUND_ENDING;
    again = ended && ChannelState(2) == SOUND_STREAMING;
  }
  ASSERT_TRUE(again);
  EXPECT_EQ(ChannelSample(2), glimdata::kSeaSample);
  // Halving the already halved volume would give 20 here.
  EXPECT_EQ(ChannelVolume(2), SoundVolume(40));
}

// The conversation window dims the music while it is open, by the music setting; the
// escape that closes it gives the music back.
TEST_F(Sound, TheConversationWindowDimsTheMusicWhileItIsOpen) {
  StartUp();
  NewScene(kHarbour, 1);
  Scheduler();
  ServiceSound();
  ASSERT_EQ(ChannelVolume(0), SoundVolume(100));
  InitPlayfields();
  InitUserEvents();
  // A setting of 2 takes half the volume away, so the open window can be told from the full volume
  // checked before.
  SetSystemVar(21, 2);
  const int32_t declared[] = {-1, 150, 1, 1, 1, 1, 10, 6};
  DeclareInventory(kConversationWindow, declared);
  OpenInvWindow(kConversationWindow);
  ASSERT_EQ(ConversationIsOpen(), 1);
  EXPECT_EQ(ChannelVolume(0), SoundVolume(50));
  PlayerEvent(4, POINT{0, 0});
  EXPECT_EQ(ConversationIsOpen(), 0);
  EXPECT_EQ(ChannelVolume(0), SoundVolume(100));
  // An inventory leaves the music as it is.
  DeclareInventory(1, declared);
  // Variable 21 is still 2, so the unchanged volume shows that the dimming belongs to the
  // conversation window and not to windows in general.
  OpenInvWindow(1);
  EXPECT_EQ(ChannelVolume(0), SoundVolume(100));
  // Closed here so that no window outlives this test's scene.
  CloseInventory();
}
