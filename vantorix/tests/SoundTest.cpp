// The sound list, the eight DirectSound channels with their whole buffers and streams,
// and CD music, heard through the host's headless mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dsound.h"
#include "host/sound.h"
#include "host/testing.h"
#include "host/windows.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/SoundSystem.h"
#include "shell/Startup.h"

namespace {

// A missing parent folder is created first, because an ofstream does not make folders. An existing
// file is replaced, which lets a test rewrite its list or cut a wave short.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps the "\r\n" and sample bytes exactly as given. The temporary stream closes at
  // the end of this statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// 8-bit sound data: `bytes` of `body`, the last `tailBytes` of them `tail` instead.
std::string Pcm8(int bytes, uint8_t body, int tailBytes = 0, uint8_t tail = 0) {
  std::string s(static_cast<size_t>(bytes), static_cast<char>(body));
  // Overwrites the end in place: 34,816 bytes with a tail of 400 change indices 34,416 to 34,815.
  // `tailBytes` must not exceed `bytes`, or the index starts below zero.
  for (int i = bytes - tailBytes; i < bytes; ++i) s[static_cast<size_t>(i)] = static_cast<char>(tail);
  return s;
}

// The mixer's 16-bit level of an 8-bit sample.
int Level8(uint8_t sample) { return (sample - 0x80) << 8; }

std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  // The prefix must stand at position 0, so a line that mentions a message box further in is not
  // counted.
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line);
  return boxes;
}

// Fixture that gives each test its own data folder and a freshly started host. A test writes its
// list and waves first, then calls StartManager, which reads them. It then plays sounds, moves the
// clock with Run and compares frames of the captured mix.
class Sound : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again for each case, on top of the call gtest makes. The
  // folder comes first because the host is started on it.
  void SetUp() override {
    dir_ = host::test::TempDir(std::string("sound-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    host::test::Start(dir_, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
  // Runs twice in a row after the tests that call it themselves. Resetting the pointer makes the
  // second delete act on null, which does nothing. The manager goes before the sound system it
  // plays through.
  void TearDown() override {
    delete theSoundManager;
    theSoundManager = nullptr;
    theSoundSystem.Shutdown();
  }

  // One header line, then a line per sound: name, length, group and resident flag. Group 666 marks
  // a looping sound, and groups 0 to 14 can be played by group.
  void WriteList(const std::string& text) { WriteFile(dir_ + "/Data/SndFiles.lst", text); }
  void WriteSound(const std::string& name, int bits, const std::string& data, int rate = 22050) {
    WriteFile(dir_ + "/Data/Sounds/" + name + ".wav", host::test::MakeWave(rate, bits, 1, data));
  }
  // The list and waves must be on disk by now, since Init reads them. The manager belongs to the
  // global pointer and TearDown deletes it, so call this once between SetUp and TearDown.
  CSoundManager& StartManager() {
    theSoundManager = new CSoundManager;
    theSoundManager->Init(nullptr);
    return *theSoundManager;
  }
  // Sounds are numbered from 0 in list order, with the header and comment lines left out. at()
  // throws on a number outside the list.
  SoundEntry* Entry(int n) { return theSoundManager->soundList->entries.at(static_cast<size_t>(n)); }

  // The clock moves on in small steps with the refill timer served from the loop.
  static void Run(int ms) {
    // Time moves 2 ms at a step, so an odd `ms` is rounded up. The queue is emptied after each
    // step, because a stream is refilled from timer messages; one big jump would let playback run
    // past the data delivered so far.
    for (int t = 0; t < ms; t += 2) {
      host::test::AdvanceMs(2);
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
  }
  // The mix is interleaved stereo, so two samples make one frame. Test positions are frames,
  // 22,050 to the second.
  static uint64_t Now() { return host::test::MixedAudio().size() / 2; }
  static int LeftAt(uint64_t frame) {
    std::vector<int16_t> a = host::test::MixedAudio();
    // The answer for a frame not yet mixed lies outside the 16-bit range, so it can't be taken for
    // silence or for an expected level.
    return frame * 2 < a.size() ? a[frame * 2] : -99999;
  }
  // The first frame from `from` on that is not silent.
  static uint64_t Onset(uint64_t from) {
    std::vector<int16_t> a = host::test::MixedAudio();
    for (uint64_t f = from; f * 2 < a.size(); ++f)
      if (a[f * 2] != 0) return f;
    // Nothing was heard. Callers assert against this value before they add offsets to it, since
    // the sum would wrap round.
    return UINT64_MAX;
  }
  static int ChannelsOf(const SoundEntry* e) {
    int n = 0;
    for (const CSoundChannel& c : theSoundSystem.channels) n += c.entry == e;
    return n;
  }
  // Counts channels in use: state 0 is idle, 1 still has data to deliver, and 2 has delivered
  // everything and is playing out.
  static int BusyChannels() {
    int n = 0;
    for (const CSoundChannel& c : theSoundSystem.channels) n += c.state != 0;
    return n;
  }

  std::string dir_;
};

// Whole buffers up to 34,816 bytes, streams above; a long sound read from its file
// streams through the large buffer. Each is heard to its last byte, then silence.
TEST_F(Sound, BufferSizesFollowTheLengthAndEverySoundIsHeardToItsEnd) {
  // `buffer` is the DirectSound buffer size expected and `stream` the channel's stream size, 0
  // when the sound sits whole in its buffer. The rows stand on both sides of each limit: 34,816
  // against 34,817 bytes, and 102,399 against 102,400 read from the file. A resident sound of
  // 102,400 bytes still gets the small buffer.
  struct Case {
    int bytes;
    int bits;
    int resident;
    DWORD buffer;
    int stream;
  } cases[] = {
      {34816, 8, 1, 34816, 0},         {34817, 8, 1, 30720, 30720},   {34817, 8, 0, 30720, 30720},
      {102400, 8, 0, 102400, 102400},  {102400, 8, 1, 30720, 30720},  {102399, 8, 0, 30720, 30720},
      {40000, 16, 0, 30720, 30720},    {1000, 16, 1, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.bits) + " bits, resident " +
                 std::to_string(c.resident));
    // Each case gets a fresh host and channels, so the sound under test lands in channel 0.
    SetUp();
    WriteList("1 sound\nTone 100 0 " + std::to_string(c.resident) + "\n");
    const int tailBytes = 400;
    std::string data;
    int bodyLevel, tailLevel;
    if (c.bits == 8) {
      // The tail has a level of its own, so a lost end shows up: 0xC0 is heard as 64 * 256 = 16384
      // and 0x50 as -48 * 256 = -12288.
      data = Pcm8(c.bytes, 0xC0, tailBytes, 0x50);
      bodyLevel = Level8(0xC0), tailLevel = Level8(0x50);
    } else {
      std::vector<int16_t> v(static_cast<size_t>(c.bytes / 2), 1000);
      // The same 400 tail bytes are 200 samples at 16 bits.
      for (size_t i = v.size() - tailBytes / 2; i < v.size(); ++i) v[i] = -2000;
      data = host::test::Samples16(v);
      bodyLevel = 1000, tailLevel = -2000;
    }
    WriteSound("Tone", c.bits, data);
    StartManager();
    uint64_t from = Now();
    theSoundManager->Play(0);
    EXPECT_EQ(Entry(0)->state, kSoundPlaying);
    EXPECT_EQ(theSoundSystem.channels[0].bufferDesc.dwBufferBytes, c.buffer);
    EXPECT_EQ(theSoundSystem.channels[0].streamSize, c.stream);
    const int frames = c.bytes / (c.bits / 8);
    // The sound's own time plus 1,600 ms: 34,816 frames take 1,578 ms. The rest covers the refill
    // tick that ends the channel and the check 5,000 frames (about 227 ms) past the end.
    Run(frames * 1000 / 22050 + 1600);
    uint64_t start = Onset(from);
    ASSERT_NE(start, UINT64_MAX);
    EXPECT_EQ(LeftAt(start + 10), bodyLevel);
    EXPECT_EQ(LeftAt(start + frames - 20), tailLevel);  // the last data is heard
    EXPECT_EQ(LeftAt(start + frames + 20), 0);          // and silence follows: 0x80 for 8 bits
    // A stream uses its buffer over and over, so old data coming round again would be heard here.
    EXPECT_EQ(LeftAt(start + frames + 5000), 0);
    // Finished channels stop at a refill tick and tell their sound.
    EXPECT_EQ(theSoundSystem.channels[0].state, 0);
    EXPECT_EQ(Entry(0)->state, kSoundStopped);
    TearDown();
  }
}

// A looping sound goes on from its first byte where its end falls; one that fits a
// buffer loops inside it.
TEST_F(Sound, ALoopWrapsToItsFirstByte) {
  // 40,000 bytes are too long for a whole buffer and stream, while 6,000 fit one. Both are tried
  // from memory and from the file.
  struct Case {
    int bytes;
    int resident;
  } cases[] = {{40000, 1}, {40000, 0}, {6000, 1}, {6000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, resident " + std::to_string(c.resident));
    SetUp();
    WriteList("1 sound\nLoop 100 666 " + std::to_string(c.resident) + "\n");
    std::string data = Pcm8(c.bytes, 0xC0);
    for (int i = 0; i < 500; ++i) data[static_cast<size_t>(i)] = static_cast<char>(0xE0);  // a marked start
    WriteSound("Loop", 8, data);
    StartManager();
    uint64_t from = Now();
    theSoundManager->Play(0);
    // Three full rounds and 200 ms more: 40,000 bytes need 5,442 ms, so the run is 5,642 ms.
    Run(3 * c.bytes * 1000 / 22050 + 200);
    uint64_t start = Onset(from);
    ASSERT_NE(start, UINT64_MAX);
    for (int round = 0; round < 3; ++round) {
      // Rounds follow each other without a gap. Round 2 of the 40,000-byte sound starts 80,000
      // frames in, so a byte lost or padded at a wrap shifts the marked start away from where it
      // is looked for.
      uint64_t at = start + static_cast<uint64_t>(round) * c.bytes;
      EXPECT_EQ(LeftAt(at + 100), Level8(0xE0)) << "round " << round;
      EXPECT_EQ(LeftAt(at + 1000), Level8(0xC0)) << "round " << round;
      EXPECT_EQ(LeftAt(at + c.bytes - 10), Level8(0xC0)) << "round " << round;
    }
    // A loop never has all its data delivered, so its channel stays in state 1.
    EXPECT_EQ(theSoundSystem.channels[0].state, 1);
    EXPECT_EQ(Entry(0)->state, kSoundPlaying);
    // Playing it again while it loops starts nothing.
    theSoundManager->Play(0);
    EXPECT_EQ(BusyChannels(), 1);
    TearDown();
  }
}

// The long sounds are 40,000 bytes and therefore stream. They stay in state 1 and can't be taken
// over, which is what makes the ninth one fail. The clock never moves here, so no channel finishes
// by itself.
TEST_F(Sound, ANinthSoundIsDroppedUnlessItCanTakeOverAFinishedTail) {
  std::string list = "10 sounds\n";
  for (int i = 0; i < 9; ++i) {
    list += "Long" + std::to_string(i) + " 2000 -1 1\n";
    WriteSound("Long" + std::to_string(i), 8, Pcm8(40000, 0xA0));
  }
  list += "Short 50 -1 1\n";
  WriteSound("Short", 8, Pcm8(1000, 0xA0));
  WriteList(list);
  StartManager();
  for (int i = 0; i < 8; ++i) theSoundManager->Play(i);
  EXPECT_EQ(BusyChannels(), 8);
  theSoundManager->Play(8);
  EXPECT_EQ(Entry(8)->state, kSoundLoaded);  // dropped, its state untouched
  EXPECT_EQ(ChannelsOf(Entry(8)), 0);

  // A whole short sound is all delivered at once (state 2): a new sound cuts it.
  theSoundSystem.channels[3].Stop();
  theSoundManager->Play(9);
  EXPECT_EQ(theSoundSystem.channels[3].entry, Entry(9));
  EXPECT_EQ(theSoundSystem.channels[3].state, 2);
  // Channels 0 to 2 and 4 to 7 still stream, so the one in state 2 is the only one to be had.
  theSoundManager->Play(8);
  EXPECT_EQ(theSoundSystem.channels[3].entry, Entry(8));
  EXPECT_EQ(Entry(8)->state, kSoundPlaying);
  // Losing its channel stops the short sound just as reaching its end would.
  EXPECT_EQ(Entry(9)->state, kSoundStopped);
}

TEST_F(Sound, PlayingAgainCopiesOnlyResidentOneShots) {
  // FromFile has no resident flag, which reads as 0.
  WriteList("3 sounds\nResident 100 0 1\nFromFile 100 1\nLooping 100 666 1\n");
  for (const char* name : {"Resident", "FromFile", "Looping"}) WriteSound(name, 8, Pcm8(20000, 0xA0));
  StartManager();
  struct Case {
    int n;
    int channels;
  } cases[] = {{0, 2}, {1, 1}, {2, 1}};
  // The cases pile up without a stop between them and take four of the eight channels. Channel 0
  // still holds the first copy of Resident after the loop.
  for (const Case& c : cases) {
    theSoundManager->Play(c.n);
    theSoundManager->Play(c.n);
    EXPECT_EQ(ChannelsOf(Entry(c.n)), c.channels) << "sound " << c.n;
  }
  // The first copy to stop marks the sound stopped while the other still plays.
  theSoundSystem.channels[0].Stop();
  // The state belongs to the sound and is shared by its copies, so it does not tell whether
  // another copy is still heard.
  EXPECT_EQ(Entry(0)->state, kSoundStopped);
  EXPECT_EQ(ChannelsOf(Entry(0)), 1);
}

TEST_F(Sound, NumbersOutsideTheListAndSoundOffPlayNothing) {
  WriteList("2 sounds\nA 100 0 1\nB 100 0 1\n");
  WriteSound("A", 8, Pcm8(2000, 0xA0));
  WriteSound("B", 8, Pcm8(2000, 0xA0));
  CSoundManager& manager = StartManager();
  // 2 is the first number past a list of two sounds.
  for (int n : {2, -1, 32767}) manager.Play(n);
  // 15 is the first number past the groups, and 666 marks loops without being a group that can be
  // played.
  for (int group : {-1, 15, 666, 3}) manager.PlayFromGroup(group);  // 3 has no sounds
  EXPECT_EQ(BusyChannels(), 0);
  EXPECT_EQ(manager.soundList->groupFirst[3], kNoGroupSounds);
  manager.soundOff = 1;
  manager.Play(0);
  manager.PlayFromGroup(0);
  EXPECT_EQ(BusyChannels(), 0);
  EXPECT_EQ(manager.IsPlaying(0), 0);
  EXPECT_EQ(manager.IsPlaying(2), 0);
}

// Every group call moves one shared counter: a group alternates its first two
// sounds, a third is never played.
TEST_F(Sound, GroupsAlternateTheirFirstTwoSoundsOnOneSharedCounter) {
  WriteList("6 sounds\nHum 100 666 1\nA 100 0 1\nB 100 0 1\nC 100 0 1\nD 100 1 1\nE 100 2 1\n");
  for (const char* name : {"Hum", "A", "B", "C", "D", "E"}) WriteSound(name, 8, Pcm8(2000, 0xA0));
  CSoundManager& manager = StartManager();
  // Plays from a group and names what started. All channels are stopped afterwards, so a sound
  // still playing can't affect the next call. Two sounds started at once would show as a joined
  // name such as "AB".
  auto played = [&](int group) {
    manager.PlayFromGroup(group);
    std::string name;
    for (CSoundChannel& c : theSoundSystem.channels)
      if (c.entry) name += c.entry->name;
    for (CSoundChannel& c : theSoundSystem.channels) c.Stop();
    return name;
  };
  std::string first = played(0);
  // The counter's starting value is left open, so either sound may come first; the later checks
  // are relative to it.
  ASSERT_TRUE(first == "A" || first == "B") << first;
  std::string second = first == "A" ? "B" : "A";
  EXPECT_EQ(played(0), second);
  EXPECT_EQ(played(1), "D");
  // Calls 2, 4 and 6 fall on the same side of the counter and give `second`, because the calls for
  // groups 1 and 2 in between each moved it by one. Call 7 comes straight after call 6 and gives
  // `first`.
  EXPECT_EQ(played(0), second);  // the group-1 call moved the counter too
  EXPECT_EQ(played(2), "E");
  EXPECT_EQ(played(0), second);
  EXPECT_EQ(played(0), first);
}

// However far the counter runs (it wraps into negative values), a group answers its
// own sounds: never the one before it nor one past the list.
TEST_F(Sound, TheGroupCounterNeverLeavesTheGroup) {
  WriteList("3 sounds\nHum 100 666 1\nA 100 0 1\nB 100 0 1\n");
  CSoundManager& manager = StartManager();
  CSoundList& list = *manager.soundList;
  // 65,539 calls take a 16-bit counter through all its values and past the wrap. In C++ -1 % 2 is
  // -1, so a plain remainder would turn index 1 into 0, which is Hum.
  for (int i = 0; i < 65536 + 3; ++i) {
    SoundEntry* e = list.NextInGroup(0);
    ASSERT_TRUE(e == list.entries[1] || e == list.entries[2]) << "call " << i;
  }
  // A group's run counted to the list's end, with its second slot past it.
  WriteList("2 sounds\nHum 100 666 1\nOnly 100 3 1\n");
  CSoundList other;
  ASSERT_EQ(other.Load("SndFiles.lst"), 2);
  // The first run is counted from the list's first sound, so Hum is included: 2 sounds in all,
  // though the run starts at index 1. Its second slot would be index 2, past the end.
  EXPECT_EQ(other.groupCount[3], 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(other.NextInGroup(3), other.entries[1]);
}

// The first line is a header and never a sound, and its number is not relied on. The count comes
// from the sound lines that follow. Expected values stand in one vector per field, indexed by
// sound.
TEST_F(Sound, TheListReaderCountsSoundLinesAndItsGroups) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> names;
    std::vector<int> groups;
    std::vector<int> residents;
    std::vector<int> lengths;
  } cases[] = {
      {"header and three lines", "3 sounds\nA 10 0 1\nB 20 1\nC 30 666 1\n", {"A", "B", "C"}, {0, 1, 666}, {1, 0, 1},
       {10, 20, 30}},
      {"comments anywhere", "2 x\n# one\nA 1 0\n# two\nB 2 0\n#three", {"A", "B"}, {0, 0}, {0, 0}, {1, 2}},
      {"no sound line", "0 sounds\n", {}, {}, {}, {}},
      {"only comments", "0 sounds\n# a\n# b\n", {}, {}, {}, {}},
      {"empty file", "", {}, {}, {}, {}},
      {"short lines keep their numbers", "3 x\nA\nB 5\nC 6 2 1\n", {"A", "B", "C"}, {-1, -1, 2}, {0, 0, 1}, {0, 5, 6}},
      {"line ends of every kind", "2 x\r\n\r\n\nA 1 0\rB 2 0\r\n", {"A", "B"}, {0, 0}, {0, 0}, {1, 2}},
      {"blanks and a resident flag not 1", "2 x\n  A\t1  4  2\n   \nB 2 4 junk\n", {"A", "B"}, {4, 4}, {2, 0},
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.text);
    CSoundList list;
    EXPECT_EQ(list.Load("SndFiles.lst"), static_cast<int16_t>(c.names.size()));
    EXPECT_EQ(list.soundCount, static_cast<int16_t>(c.names.size()));
    ASSERT_EQ(list.entries.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(list.entries[i]->index, static_cast<int>(i));
      EXPECT_EQ(list.entries[i]->name, c.names[i]);
      // A missing group reads as -1, since 0 is a real group. A missing length or resident flag
      // reads as 0.
      EXPECT_EQ(list.entries[i]->group, c.groups[i]);
      EXPECT_EQ(list.entries[i]->resident, c.residents[i]);
      EXPECT_EQ(list.entries[i]->length, c.lengths[i]);
      // This test writes no wave files, so the loaded state says that the line was read and not
      // that there is data to play.
      EXPECT_EQ(list.entries[i]->state, kSoundLoaded);
    }
  }
}

// In the first case group 3 starts at index 1 and its run ends where group 4 begins, at index 4.
// Counted from index 0 that makes 4, with the looping sounds included. Group 4 then runs from 4 to
// the end of the 5 sounds, a count of 1.
TEST_F(Sound, GroupRunsStandOnConsecutiveLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<int, std::pair<int, int>>> groups;  // group: first, count
  } cases[] = {
      // Sounds outside 0-14 between them join the run before; the first run counts
      // from the list's first sound line.
      {"looping sounds among the runs", "h\nA 1 666\nB 1 3\nC 1 666\nD 1 3\nE 1 4\n", {{3, {1, 4}}, {4, {4, 1}}}},
      {"a group that recurs moves to its later run", "h\nA 1 0\nB 1 1\nC 1 0\n", {{0, {2, 1}}, {1, {1, 1}}}},
      {"one group", "h\nA 1 7\nB 1 7\n", {{7, {0, 2}}, {8, {kNoGroupSounds, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.text);
    CSoundList list;
    list.Load("SndFiles.lst");
    for (const auto& [group, run] : c.groups) {
      EXPECT_EQ(list.groupFirst[group], run.first) << "group " << group;
      EXPECT_EQ(list.groupCount[group], run.second) << "group " << group;
    }
  }
}

TEST_F(Sound, AMissingListShowsItsTextAndAMissingWaveNeverPlays) {
  CSoundList list;
  // Without a list file the load gives no sounds and one message box.
  EXPECT_EQ(list.Load("SndFiles.lst"), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("text=\"ERROR OPENING SOUND LIST FILE \""), std::string::npos) << Boxes()[0];

  WriteList("4 sounds\nMissing 100 0 1\nNotWave 100 0 1\nAdpcm 100 0 0\nGood 100 0 0\n");
  WriteFile(dir_ + "/Data/Sounds/NotWave.wav", "RIFX this is not a wave file at all");
  std::string adpcm = host::test::MakeWave(22050, 8, 1, Pcm8(1000, 0xA0));
  // Byte 20 is the low byte of the format tag in the wave header, where 1 means PCM.
  adpcm[20] = 2;  // not plain PCM
  WriteFile(dir_ + "/Data/Sounds/Adpcm.wav", adpcm);
  WriteSound("Good", 8, Pcm8(1000, 0xA0));
  StartManager();
  // Each unusable wave keeps its place in the list with a data length of 0, so later sounds keep
  // their numbers. Playing it takes no channel.
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(Entry(n)->dataLength, 0) << n;
    theSoundManager->Play(n);
  }
  EXPECT_EQ(BusyChannels(), 0);
  EXPECT_EQ(Entry(3)->dataLength, 1000);
  // The samples follow 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
  EXPECT_EQ(Entry(3)->dataOffset, 44);
  EXPECT_EQ(Entry(3)->sampleRate, 22050);
  EXPECT_EQ(Entry(3)->bitsPerSample, 8);
  EXPECT_EQ(Entry(3)->channelCount, 1);
  EXPECT_EQ(Entry(3)->residentData, nullptr);
  theSoundManager->Play(3);
  EXPECT_EQ(BusyChannels(), 1);
}

// A wave file cut short after the list was read: what there is plays, then silence,
// and the sound ends.
TEST_F(Sound, AFileThatEndsEarlyPadsWithSilenceAndEnds) {
  WriteList("1 sound\nCut 100 0 0\n");
  std::string wave = host::test::MakeWave(22050, 8, 1, Pcm8(60000, 0xC0));
  WriteFile(dir_ + "/Data/Sounds/Cut.wav", wave);
  StartManager();
  EXPECT_EQ(Entry(0)->dataLength, 60000);
  // The file now ends after 40,000 sample bytes, but the entry keeps the 60,000 it read at the
  // start.
  wave.resize(44 + 40000);
  WriteFile(dir_ + "/Data/Sounds/Cut.wav", wave);
  uint64_t from = Now();
  theSoundManager->Play(0);
  // The full 60,000 frames last 2,721 ms. The padding counts as part of the sound, so the channel
  // ends after that time and not at the cut.
  Run(4000);
  uint64_t start = Onset(from);
  ASSERT_NE(start, UINT64_MAX);
  EXPECT_EQ(LeftAt(start + 39990), Level8(0xC0));
  for (uint64_t f = start + 40000; f < start + 60000; f += 500) EXPECT_EQ(LeftAt(f), 0) << f - start;
  EXPECT_EQ(theSoundSystem.channels[0].state, 0);
  EXPECT_EQ(Entry(0)->state, kSoundStopped);
}

TEST_F(Sound, ALostBufferIsRestoredOnceAFillAndAFailingRefillStopsTheStream) {
  WriteList("2 sounds\nLong 100 0 1\nShort 100 0 1\n");
  WriteSound("Long", 8, Pcm8(60000, 0xC0));
  WriteSound("Short", 8, Pcm8(2000, 0xC0));
  StartManager();
  // `lostLocks` is how many Lock calls in a row report a lost buffer. One is mended by a restore
  // and a second Lock. Two exhaust that single retry, and a failed restore ends it at once; in
  // both cases no channel is taken.
  struct Case {
    int lostLocks;
    bool restoreFails;
    bool plays;
  } cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lostLocks) + " lost locks" + (c.restoreFails ? ", restore fails" : ""));
    host::test::FailDirectSoundCall("Lock", c.lostLocks, DSERR_BUFFERLOST);
    if (c.restoreFails) host::test::FailDirectSoundCall("Restore", 1);
    theSoundManager->Play(1);
    EXPECT_EQ(ChannelsOf(Entry(1)), c.plays ? 1 : 0);
    // A count of 0 clears failures left unused, which would otherwise hit the next case.
    host::test::FailDirectSoundCall("Lock", 0);
    host::test::FailDirectSoundCall("Restore", 0);
    for (CSoundChannel& ch : theSoundSystem.channels) ch.Stop();
  }
  for (const char* call : {"GetCurrentPosition", "Lock"}) {
    SCOPED_TRACE(call);
    for (CSoundChannel& c : theSoundSystem.channels) c.Stop();
    theSoundManager->Play(0);
    ASSERT_EQ(theSoundSystem.channels[0].state, 1);
    host::test::FailDirectSoundCall(call, 1000);
    // Half of the 30,720-byte buffer is 15,360 frames, or 697 ms, so a refill falls due within the
    // second. The whole sound lasts 2,721 ms, so a stopped channel here can't have reached its
    // end.
    Run(1000);  // past a half, where the refill needs both calls
    host::test::FailDirectSoundCall(call, 0);
    EXPECT_EQ(theSoundSystem.channels[0].state, 0);
    EXPECT_EQ(Entry(0)->state, kSoundStopped);
  }
}

TEST_F(Sound, StartUpFailuresShowTheirTextAndTurnSoundOff) {
  struct Case {
    const char* call;
    const char* text;
  } cases[] = {
      {"DirectSoundCreate", "Direct Sound Creation Failed.  Sound will be turned off"},
      {"SetCooperativeLevel", "Direct Sound Set Cooperative Level Failed"},
      {"CreateSoundBuffer", "Cannot create primary Direct Sound buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SetUp();
    WriteList("1 sound\nA 100 0 1\n");
    WriteSound("A", 8, Pcm8(2000, 0xA0));
    // Set after SetUp and before StartManager, because the calls that are to fail are made while
    // the manager starts.
    host::test::FailDirectSoundCall(c.call, 1);
    CSoundManager& manager = StartManager();
    EXPECT_EQ(manager.soundOff, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(std::string("text=\"") + c.text + "\""), std::string::npos) << Boxes()[0];
    // A failure at a later step also gives up what earlier steps made: after a failed primary
    // buffer neither the DirectSound object nor a timer is left.
    EXPECT_EQ(theSoundSystem.directSound, nullptr);
    EXPECT_EQ(theSoundSystem.primaryBuffer, nullptr);
    EXPECT_EQ(theSoundSystem.timerId, 0u);
    manager.Play(0);
    EXPECT_EQ(BusyChannels(), 0);
    TearDown();
  }
}

TEST_F(Sound, StartingAgainKeepsDirectSoundAndTakesTheWindow) {
  WriteList("0 sounds\n");
  StartManager();
  LPDIRECTSOUND first = theSoundSystem.directSound;
  ASSERT_NE(first, nullptr);
  // A made-up handle: it just has to differ from the null window the manager was started with.
  HWND other = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(theSoundSystem.Start(other), 1);
  EXPECT_EQ(theSoundSystem.directSound, first);
  EXPECT_EQ(theSoundSystem.window, other);
}

// Track n of the disc in drive D: (the folder "CD"); the low byte of the number
// names it; a track the disc lacks is answered with its MCI error and turns CD off.
TEST_F(Sound, CdMusicPlaysATrackAndStops) {
  WriteList("0 sounds\n");
  WriteFile(dir_ + "/CD/Track02.wav",
            host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(22050, 1200))));
  WriteFile(dir_ + "/CD/Track05.wav",
            host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(22050, 2500))));
  CSoundManager& manager = StartManager();
  struct Case {
    int track;
    int level;
  } cases[] = {{2, 1200}, {0x105, 2500}};
  // 0x105 has the low byte 5, so it plays Track05 at level 2500.
  for (const Case& c : cases) {
    uint64_t from = Now();
    EXPECT_EQ(manager.PlayCDTrack(c.track), 0);
    Run(100);
    EXPECT_EQ(LeftAt(from + 1000), c.level) << c.track;
    EXPECT_EQ(manager.cdOff, 0);
    manager.StopCD();
    uint64_t stopped = Now();
    Run(50);
    // Each track lasts a full second and only about 100 ms of it has played, so the silence comes
    // from StopCD and not from the track's end.
    EXPECT_EQ(LeftAt(stopped + 200), 0) << c.track;
  }
  // The disc folder has no track 9. This stands last because the failure leaves CD music turned
  // off.
  EXPECT_EQ(manager.PlayCDTrack(9), MCIERR_OUTOFRANGE);
  EXPECT_EQ(manager.cdOff, 1);
}

}  // namespace
