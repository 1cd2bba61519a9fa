// Sound effects and streamed music through the sound library, played into the
// headless mixer on the virtual clock.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "host/host.h"
#include "host/sound.h"
#include "host/windows.h"
#include "lib/Files.h"
#include "lib/Input.h"
#include "lib/Paths.h"
#include "lib/ResourceFile.h"
#include "lib/Sound.h"
#include "tools/quelldemo/RezWriter.h"
#include "tools/quelldemo/SoundArt.h"

namespace {

// 16-bit mono at the mixer's rate, so that one sample is one mixed frame.
rez::Bytes Level16(size_t frames, int16_t value) {
  rez::Bytes b;
  for (size_t i = 0; i < frames; ++i) {
    // Low byte first, as WAV data is stored: 8000 is 0x1F40 and goes in as 0x40, then 0x1F. The
    // cast to unsigned makes the shift work on the plain bit pattern of a negative value.
    b.push_back(static_cast<uint8_t>(value));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
  }
  return b;
}

// One frame is two bytes here, so 441 frames make 882 bytes of data behind the 44-byte header and
// last 20 ms.
rez::Bytes Wave16(size_t frames, int16_t value) { return sample::WaveFile(22050, 16, 1, Level16(frames, value)); }

// Overwrites bytes in place and never grows the buffer, so the header has to be there already. The
// tests aim these two at WAV header fields: 22 is the channel count, 24 the rate, 34 the bits per
// sample and 40 the data length in bytes.
void Put16(rez::Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(rez::Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// What the mixer makes of a sample at full effects or music volume (255 << 7 of 0x8000).
int Scaled(int v) { return v * (255 << 7) / 0x8000; }

}  // namespace

// Each test gets a fresh resource file of made-up sounds and an empty Music folder, but sound
// itself stays off until the test calls StartSound. That leaves room to choose a driver or write
// songs first.
class SoundTest : public LibraryTest {
 protected:
  static constexpr uint32_t kLong = 1, kShort = 2, kRaw = 3, kBadChannels = 4, kBadBits = 5, kBadRate = 6,
                            kOverlong = 7;

  void SetUp() override {
    // Both settings have to be in place before StartSound looks for a driver.
    host::SetSetting("SOS_DRIVER", driver_);
    host::SetSetting("AUDIO", audio_);
    LibraryTest::SetUp();
    HandleRecordCount = 500;
    SuperChunkRequest = 4 << 20;
    InitMemory();
    // The channel table is global and outlives a test. Ages must be a permutation of the channel
    // numbers, 0 being the oldest, or the choice of a channel to take over would depend on the
    // test before.
    for (int ch = 0; ch < kEffectChannels; ++ch) SoundChannels[ch].age = static_cast<uint32_t>(ch);
    EffectsVolume = MusicVolume = 255;
    IdleHook = nullptr;
    std::map<uint32_t, rez::Resource> sounds;
    auto add = [&](uint32_t id, rez::Bytes b) { sounds[id] = rez::Resource{id, std::move(b), 0, false}; };
    add(kLong, Wave16(22050 * 2, 8000));  // 2 s
    add(kShort, Wave16(441, 4000));       // 20 ms
    add(kRaw, rez::Bytes(1103, 0xC0));    // 100 ms of raw 8-bit at 11,025 Hz
    // A new wave is built before each patch, so that every bad sound has exactly one wrong field
    // and a refusal can be put down to it.
    rez::Bytes bad = Wave16(100, 1000);
    Put16(bad, 22, 3);
    add(kBadChannels, bad);
    bad = Wave16(100, 1000);
    Put16(bad, 34, 12);
    add(kBadBits, bad);
    bad = Wave16(100, 1000);
    Put32(bad, 24, 0);
    add(kBadRate, bad);
    bad = Wave16(100, 1000);
    Put32(bad, 40, 1000000);  // claims far more than it holds
    add(kOverlong, bad);
    // One second each, and each at its own level (id 10 at 1000, id 19 at 1900), so the sum in the
    // mix shows which of them are playing.
    for (uint32_t id = 10; id < 20; ++id) add(id, Wave16(22050, static_cast<int16_t>(100 * id)));
    rez::Bytes file = rez::BuildFile(rez::GroupByIds(kTypeSound, sounds));
    WriteFile("QuelDemo.Rez", std::string(file.begin(), file.end()));
    ASSERT_EQ(OpenDefaultResourceFile(), 0);
    InitPrefixes();
    std::filesystem::create_directories(root_ + "/Music");
  }

  // The base goes first because its exit hooks stop the samples, which play from resources, before
  // the files are closed. The settings are cleared last so that a chosen driver does not carry
  // over into the next test.
  void TearDown() override {
    LibraryTest::TearDown();  // the exit hooks shut sound down
    CloseAllResourceFiles();
    host::SetSetting("SOS_DRIVER", "");
    host::SetSetting("AUDIO", "");
  }

  // With errors not fatal, a missing driver leaves its text in LastLibraryError and the test goes
  // on. Fatal errors are switched back on at once, as the rest of a test expects them.
  void StartSound() {
    SetErrorsFatal(false);
    StartSoundEffects();
    StartMusicSystem();
    SetErrorsFatal(true);
  }

  // The name has two digits, so track 5 becomes Music/Song05.Wav. Pass the number below 100 that
  // the player reduces the track to, not the track itself: 106 is written as 6.
  void WriteSong(uint32_t track, const rez::Bytes& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "Music/Song%02u.Wav", track);
    WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }

  // Read this just before starting a sound: the frame count so far is where that sound begins in
  // the mix.
  static uint64_t Now() { return host::test::MixedFrames(); }
  std::string driver_, audio_;  // the host's settings for the sound device and the library
  // The mix holds left and right in turn, so frame 100 is at 200 and 201. Past the end it gives
  // -99999, which no 16-bit sample can equal, so a mix that is too short fails the comparison
  // instead of passing as silence.
  static std::pair<int, int> At(uint64_t frame) {
    std::vector<int16_t> a = host::test::MixedAudio();
    if (frame * 2 + 1 >= a.size()) return {-99999, -99999};
    return {a[frame * 2], a[frame * 2 + 1]};
  }
  // Stops quietly where the mix ends, so callers check the size of the result before they index
  // into it.
  static std::vector<int> Left(uint64_t from, uint64_t count) {
    std::vector<int16_t> a = host::test::MixedAudio();
    std::vector<int> l;
    for (uint64_t f = from; f < from + count && f * 2 < a.size(); ++f) l.push_back(a[f * 2]);
    return l;
  }
};

TEST_F(SoundTest, StartUpFindsTheDriverAndTheExitHookTakesItAllDown) {
  StartSound();
  EXPECT_NE(SoundDriver, SOS_NO_HANDLE);
  EXPECT_EQ(SoundState, kSoundMusicStarted | kSoundEffectsStarted | kSoundSetUp | kSoundLibraryLoaded);
  EXPECT_EQ(LastLibraryError, "");
  WriteSong(5, Wave16(20000, 1000));
  StartMusicTrack(5);
  ASSERT_EQ(MusicTrack, 5u);
  EXPECT_EQ(PlaySoundEffect(kLong), 0);
  // A two-second effect and a song are both still playing at this point, so the hooks have live
  // samples to stop and not just a driver to close.
  RunExitHooks();
  EXPECT_EQ(SoundState, 0u);
  EXPECT_EQ(SoundDriver, SOS_NO_HANDLE);
  EXPECT_EQ(MusicTrack, 0u);
  EXPECT_EQ(IdleHook, nullptr);
  EXPECT_EQ(SoundChannels[0].id, 0);
  uint64_t from = Now();
  // 50 ms is about 1,102 frames, so frame 100 lies well inside what was mixed after the shutdown.
  host::test::AdvanceMs(50);
  EXPECT_EQ(At(from + 100), std::make_pair(0, 0));
}

TEST_F(SoundTest, WithoutAUsableDriverTheGameIsSilent) {
  struct Case {
    const char* audio;
    const char* driver;
    const char* error;
  } cases[] = {{"", "none", "Can't find a digital driver\n"},
               {"", "nocaps", "Digital driver can't handle my needs\n"},
               {"none", "", "Can't find a digital driver\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "audio '" << c.audio << "' driver '" << c.driver << "'");
    // The framework has already run SetUp once, with the default settings. That round is undone
    // here and set-up repeated for the case; the framework's own TearDown then matches the last
    // SetUp.
    TearDown();
    audio_ = c.audio;
    driver_ = c.driver;
    SetUp();
    WriteSong(5, Wave16(20000, 1000));
    StartSound();
    EXPECT_EQ(LastLibraryError, c.error);
    EXPECT_EQ(SoundState & (kSoundMusicStarted | kSoundEffectsStarted), 0u);
    EXPECT_EQ(SoundDriver, SOS_NO_HANDLE);
    EXPECT_EQ(PlaySoundEffect(kLong), -1);
    StartMusicTrack(5);
    EXPECT_EQ(MusicTrack, 0u);
    EXPECT_EQ(IdleHook, nullptr);
    // Game code makes these calls without asking whether sound came up, so they have to do nothing
    // when there is no driver.
    ReapSounds(kLong);
    SetMusicLevel(100);
    RunExitHooks();
    EXPECT_EQ(SoundState, 0u);
  }
}

TEST_F(SoundTest, AnEffectPlaysAtItsPanWhichEveryPlayResets) {
  StartSound();
  struct Case {
    uint32_t pan;
    int left, right;
  } cases[] = {{kPanCentre, Scaled(8000), Scaled(8000)}, {0, Scaled(8000), 0}, {0xFFFF, 0, Scaled(8000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    // The pan is a global that the next play uses up. It must be set again before every play, or
    // the sound comes from the centre.
    NextSoundPan = c.pan;
    uint64_t start = Now();
    int ch = PlaySoundEffect(kLong);
    ASSERT_EQ(ch, 0);
    EXPECT_EQ(NextSoundPan, kPanCentre);
    host::test::AdvanceMs(20);
    // Pan 0 is full left and 0xFFFF full right. The centre does not halve the sides: both get 8000
    // * 32640 / 32768 = 7968.
    EXPECT_EQ(At(start + 100), std::make_pair(c.left, c.right));
    ReapSounds(kLong);
    EXPECT_EQ(SoundChannels[0].id, 0);
  }
}

TEST_F(SoundTest, ANinthEffectTakesTheOldestChannel) {
  StartSound();
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(PlaySoundEffect(10 + k), static_cast<int>(k));
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(SoundChannels[ch].age, static_cast<uint32_t>(ch));
  // All eight channels are busy, so the one with age 0 is cut and becomes the youngest with age 7,
  // while the others move down by one. Channel 1 then has age 0 and is the next to go.
  EXPECT_EQ(PlaySoundEffect(18), 0);  // channel 0 played longest
  EXPECT_EQ(SoundChannels[0].id, 18);
  EXPECT_EQ(SoundChannels[0].age, 7u);
  for (int ch = 1; ch < 8; ++ch) EXPECT_EQ(SoundChannels[ch].age, static_cast<uint32_t>(ch - 1));
  EXPECT_EQ(PlaySoundEffect(19), 1);
  uint64_t from = Now();
  host::test::AdvanceMs(10);
  int sum = 0;
  for (uint32_t id : {18, 19, 12, 13, 14, 15, 16, 17}) sum += static_cast<int>(100 * id);
  // The levels add up to 12,400, which scales to 12,351. Each of the eight sounds may lose a
  // fraction when it is scaled by itself, hence the tolerance of 8.
  EXPECT_NEAR(At(from + 50).first, Scaled(sum), 8);  // ids 10 and 11 are cut off
}

TEST_F(SoundTest, TheStopFirstFlagCutsTheSameSoundAndReapingFreesChannels) {
  StartSound();
  EXPECT_EQ(PlaySoundEffect(kLong), 0);
  // With the flag the copy on channel 0 is stopped first, so the new one gets channel 0 again.
  // Without it, on the next line, a second copy plays beside the first on channel 1.
  EXPECT_EQ(PlaySoundEffect(kLong | kStopSoundFirst), 0);
  EXPECT_EQ(PlaySoundEffect(kLong), 1);
  EXPECT_EQ(PlaySoundEffect(kShort), 2);
  host::test::AdvanceMs(30);
  EXPECT_EQ(PlaySoundEffect(kRaw), 2);  // the short one played out: its channel is free again
  // With kReapChannel the low bits are a channel number; without it the argument is a sound id and
  // stops that sound wherever it plays.
  ReapSounds(kReapChannel | 1);
  EXPECT_EQ(SoundChannels[1].id, 0);
  EXPECT_EQ(SoundChannels[0].id, static_cast<int32_t>(kLong));
  ReapSounds(kReapChannel | 9);  // no such channel
  ReapSounds(kLong);
  EXPECT_EQ(SoundChannels[0].id, 0);
  EXPECT_EQ(SoundChannels[2].id, static_cast<int32_t>(kRaw));
  // The released resource may be purged; a sound not in the file is no channel.
  EXPECT_EQ(PlaySoundEffect(0), -1);
  EXPECT_EQ(PlaySoundEffect(299), -1);
  EXPECT_NE(LastLibraryError.find("not in map"), std::string::npos);
}

TEST_F(SoundTest, EffectsVolumeZeroStopsNewEffectsOnly) {
  StartSound();
  ASSERT_EQ(PlaySoundEffect(kLong), 0);
  SetEffectsLevel(0);
  EXPECT_EQ(PlaySoundEffect(kShort), -1);
  // The level is looked at when an effect starts, so the long sound goes on at the volume it began
  // with, even at level 0.
  uint64_t from = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(At(from + 50).first, Scaled(8000));
  SetEffectsLevel(1000);
  EXPECT_EQ(EffectsVolume, 255u);
  SetEffectsLevel(128);
  EXPECT_EQ(PlaySoundEffect(kShort), 1);
  // The volume word carries the level twice, once for each side: 128 << 7 is 0x4000 in the low
  // half and 128 << 23 puts the same in the high half.
  EXPECT_EQ(SoundChannels[1].descriptor.wVolume, SoundVolumeWord(128));
  EXPECT_EQ(SoundVolumeWord(128), (128u << 7) | (128u << 23));
}

TEST_F(SoundTest, SoundResourcesOfEachFormAndBadHeaders) {
  StartSound();
  struct Case {
    uint32_t id;
    int channel;
    DWORD length, rate, bits, format;
  } cases[] = {
      {kRaw, 0, 1103, 11025, 8, SOS_FORMAT_UNSIGNED},
      {kShort, 1, 882, 22050, 16, 0},
      {kOverlong, 2, 200, 22050, 16, 0},  // cut to what the resource holds
      {kBadChannels, -1, 0, 0, 0, 0},
      {kBadBits, -1, 0, 0, 0, 0},
      {kBadRate, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int ch = PlaySoundEffect(c.id);
    ASSERT_EQ(ch, c.channel);
    // Refused sounds take no channel, so the three good ones sit on channels 0 to 2 and are still
    // playing together for the check of the mix below.
    if (ch < 0) continue;
    const _SOS_SAMPLE& d = SoundChannels[ch].descriptor;
    EXPECT_EQ(d.wLength, c.length);
    EXPECT_EQ(d.wRate, c.rate);
    EXPECT_EQ(d.wBitsPerSample, c.bits);
    EXPECT_EQ(d.wChannels, 1u);
    EXPECT_EQ(d.wFormat, c.format);
    EXPECT_EQ(d.wKind, 10u);
  }
  uint64_t from = Now();
  host::test::AdvanceMs(5);
  // Raw bytes are unsigned around 0x80, so 0xC0 is 0x40 above the middle, or 16,384 in 16 bits.
  // Scaled one by one the three give 16,320 + 3,984 + 996 = 21,300.
  EXPECT_EQ(At(from + 10).first, Scaled(0x40 << 8) + Scaled(4000) + Scaled(1000));
}

// The music's samples count up so that every mixed frame tells where in the file it came from.
rez::Bytes CountingSong(size_t frames) {
  rez::Bytes data;
  for (size_t i = 0; i < frames; ++i) {
    // Values run from 10 to 32,006, so they fit 16 bits and are never 0, which sets them apart
    // from silence. Neighbours differ by 4, enough to show a slip of one frame.
    int16_t v = static_cast<int16_t>((i % 8000) * 4 + 10);
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return sample::WaveFile(22050, 16, 1, data);
}

TEST_F(SoundTest, MusicStreamsThroughTheRingAndLoopsToTheDataStart) {
  struct Case {
    const char* what;
    size_t frames;
  } cases[] = {{"the data ends inside a block", 10000},
               {"the data ends with a block", (2 * 16384 - 44) / 2},
               {"the data is shorter than a block", (16390 - 44) / 2}};
  StartSound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSong(6, CountingSong(c.frames));
    uint64_t start = Now();
    StartMusicTrack(6);
    ASSERT_EQ(MusicTrack, 6u);
    EXPECT_EQ(IdleHook, RefillMusic);
    const uint64_t total = 22050 * 4;  // over 10 blocks and several loops
    // Each round mixes 50 ms and then polls for a key, which runs the idle hook that refills the
    // ring. A block lasts about 372 ms, so the refill keeps well ahead of the playing.
    for (uint64_t played = 0; played < total; played += 22050 / 20) {
      host::test::AdvanceMs(50);
      PeekKey();
    }
    std::vector<int> mixed = Left(start, total);
    ASSERT_EQ(mixed.size(), total);
    int wrong = 0;
    for (uint64_t f = 0; f < total; ++f) {
      // The modulo says that the song returns to its first sample and not to the file's start: the
      // 44 header bytes, played as 22 frames, would show up as wrong values.
      int expected = Scaled(static_cast<int>((f % c.frames) % 8000) * 4 + 10);
      if (std::abs(mixed[f] - expected) > 1 && wrong++ < 5) ADD_FAILURE() << "frame " << f << ": " << mixed[f] << " not " << expected;
    }
    StartMusicTrack(0);
    EXPECT_EQ(IdleHook, nullptr);
  }
}

TEST_F(SoundTest, WithoutPollingTheLastFilledBlockRepeats) {
  StartSound();
  WriteSong(6, CountingSong(40000));
  uint64_t start = Now();
  StartMusicTrack(6);
  // 3,398 ms is 74,926 frames, a little more than the nine blocks of 8,192 looked at below.
  // PeekKey is not called, so nothing refills the ring.
  host::test::AdvanceMs(9 * 372 + 50);  // blocks 0-6 and twice block 6 again
  const uint64_t block = kMusicBlockSize / 2;
  std::vector<int> mixed = Left(start, 9 * block);
  ASSERT_EQ(mixed.size(), 9 * block);
  for (uint64_t f = 0; f < block; f += 97) {
    SCOPED_TRACE(f);
    EXPECT_EQ(mixed[6 * block + f], mixed[7 * block + f]);
    EXPECT_EQ(mixed[7 * block + f], mixed[8 * block + f]);
  }
  // Blocks 5 and 6 must differ, otherwise the equal blocks above could come from a ring that holds
  // the same block throughout.
  EXPECT_NE(mixed[5 * block], mixed[6 * block]);
}

TEST_F(SoundTest, MusicFilesThatDoNotPlay) {
  StartSound();
  rez::Bytes threeChannels = CountingSong(10000);
  Put16(threeChannels, 22, 3);
  struct Case {
    const char* what;
    rez::Bytes file;
  } cases[] = {{"shorter than a block", CountingSong(8000)}, {"three channels", threeChannels}, {"missing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use track 7, so the file of the case before has to go or "missing" would find it.
    // Removing a file that isn't there is no error.
    std::filesystem::remove(root_ + "/Music/Song07.Wav");
    if (!c.file.empty()) WriteSong(7, c.file);
    StartMusicTrack(7);
    EXPECT_EQ(MusicTrack, 0u);
    EXPECT_EQ(IdleHook, nullptr);
    EXPECT_EQ(SoundChannels[kMusicChannel].id, 0);
  }
}

TEST_F(SoundTest, TheSameTrackGoesOnAndTheVolumeFollowsTheLevel) {
  StartSound();
  WriteSong(6, sample::WaveFile(22050, 16, 1, Level16(30000, 16000)));
  WriteSong(7, sample::WaveFile(22050, 16, 1, Level16(30000, 2000)));
  StartMusicTrack(106);  // the track number is taken modulo 100
  ASSERT_EQ(MusicTrack, 106u);
  host::test::AdvanceMs(500);
  PeekKey();
  // The sample handle and the play index together show whether a song was started afresh; asking
  // for the track that is already playing must leave both alone.
  WORD sample = SoundChannels[kMusicChannel].sample;
  uint32_t play = MusicPlayIndex.load();
  StartMusicTrack(106);
  EXPECT_EQ(SoundChannels[kMusicChannel].sample, sample);
  EXPECT_EQ(MusicPlayIndex.load(), play);
  uint64_t from = Now();
  SetMusicLevel(64);
  host::test::AdvanceMs(10);
  // Level 64 is a quarter of full: 16000 * 8192 / 32768 = 4000. The next song starts at that same
  // level, so its 2000 comes out as 500.
  EXPECT_EQ(At(from + 50).first, 16000 * (64 << 7) / 0x8000);
  StartMusicTrack(7);
  from = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(At(from + 50).first, 2000 * (64 << 7) / 0x8000);
}

TEST_F(SoundTest, OpeningTheMusicLeavesTheCurrentDirectoryWhereItWas) {
  StartSound();
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  WriteSong(6, CountingSong(10000));
  StartMusicTrack(6);
  ASSERT_EQ(MusicTrack, 6u);
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, before);
  // The log is written after a song was opened, so if opening had left the process in the Music
  // folder, the log would end up there.
  EXPECT_EQ(ExitCodeOf([] { FatalLibraryError("Out of memory\n"); }), 55);
  EXPECT_NE(LogText().find("Out of memory"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Music/LogFile.Txt"));
}

TEST(SoundFormats, MusicTrackPaths) {
  // The longest path is 18 characters and its terminator, so 20 bytes are enough as long as the
  // track stays at two digits.
  char path[20];
  for (auto [track, expected] : std::vector<std::pair<uint32_t, const char*>>{
           {2, "8:Music:Song02.Wav"}, {34, "8:Music:Song34.Wav"}, {100, "8:Music:Song00.Wav"}, {199, "8:Music:Song99.Wav"}}) {
    MusicTrackPath(track, path);
    EXPECT_STREQ(path, expected);
  }
}
