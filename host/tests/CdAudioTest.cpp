// CD audio through MCI: the program's CD-ROM drive is a folder whose Track<nn>.wav
// files are its audio tracks, heard through the mixer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/mmsystem.h"
#include "host/sound.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

// Opens "cdaudio" with track positions (TMSF), as the games do.
MCIDEVICEID OpenCd() {
  // A fatal ASSERT can only stand in a function that returns void, so the checks here are EXPECTs.
  // MCI_OPEN writes the new device id into the structure it was given.
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "cdaudio";
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  // A device just opened refuses track positions: without this step PlayFrom gets
  // MCIERR_UNSUPPORTED_FUNCTION, as CommandsAreChecked shows.
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)), 0u);
  return open.wDeviceID;
}

// Returns the MCI error as it comes, so that callers can check refusals too. MCI_TO is not passed,
// so the play has no end position and runs on into the following track.
MCIERROR PlayFrom(MCIDEVICEID id, DWORD tmsf) {
  MCI_PLAY_PARMS play{};
  play.dwFrom = tmsf;
  return mciSendCommand(id, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
}

// One folder serves as the program's folder and as CD drive D. Tests add tracks after Start, some
// even after the device is open, so a track's file has to be found when the play is asked for.
class CdAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::TempDir("cdaudio");
    host::SetSetting("DRIVE_D", dir_ + ",cdrom");
    host::test::Start(dir_);
  }
  // Cleared so that the drive does not reach a later test in the same process;
  // WithoutACdRomDriveEveryTrackIsOutOfRange needs there to be none.
  void TearDown() override { host::SetSetting("DRIVE_D", ""); }

  void PutTrack(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the next one runs.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // The mix is interleaved stereo: frame n has its left sample at 2n and its right at 2n + 1. A
  // frame not mixed yet gives -99999, which no 16-bit sample can equal, so it is never taken for
  // silence.
  static int LeftAt(uint64_t frame) {
    std::vector<int16_t> a = host::test::MixedAudio();
    return frame * 2 < a.size() ? a[frame * 2] : -99999;
  }
  // The number of stereo frames mixed so far, and so the index of the next one. Read it just
  // before a play to know where that play's first sample lands.
  static uint64_t Now() { return host::test::MixedAudio().size() / 2; }

  std::string dir_;
};

TEST_F(CdAudio, PlaysATrackFromItsFileThenTheNextTrack) {
  // Track 2: 200 ms at the mixer's rate; track 3: 100 ms of 8-bit stereo at 11,025 Hz.
  PutTrack("TRACK02.WAV", host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(4410, 1000))));
  std::string t3;
  // 8-bit samples are unsigned around 0x80: 0xA0 on the left is +0x20, heard as 0x20 << 8 = 8192,
  // and 0x60 on the right is -8192. The opposite signs show swapped channels.
  for (int i = 0; i < 1102; ++i) t3 += std::string{char(0xA0), char(0x60)};
  PutTrack("Track03.wav", host::test::MakeWave(11025, 8, 2, t3));
  MCIDEVICEID id = OpenCd();
  uint64_t start = Now();
  ASSERT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 0)), 0u);
  // 400 ms are 8820 frames at 22,050 Hz, past the 4410 + 2204 = 6614 that both tracks fill, so the
  // silence after the last track is in the mix too.
  host::test::AdvanceMs(400);
  EXPECT_EQ(LeftAt(start + 10), 1000);
  EXPECT_EQ(LeftAt(start + 4409), 1000);
  EXPECT_EQ(LeftAt(start + 4410), 0x20 << 8);  // track 3 follows at once
  std::vector<int16_t> a = host::test::MixedAudio();
  EXPECT_EQ(a[(start + 4500) * 2 + 1], -(0x20 << 8));
  // 1102 frames at 11,025 Hz double to 2204 at the mixer's rate, so 2203 is the last one heard.
  EXPECT_EQ(LeftAt(start + 4410 + 2203), 0x20 << 8);
  EXPECT_EQ(LeftAt(start + 4410 + 2204), 0);  // the end of the disc

  // From a position inside the track: 6 CD frames are 80 ms.
  PutTrack("Track02.wav", host::test::MakeWave(22050, 16, 1, [] {
             std::vector<int16_t> ramp(4410);
             // Each sample's value is its own index, so a value heard tells the position it was
             // read from.
             for (int i = 0; i < 4410; ++i) ramp[i] = static_cast<int16_t>(i);
             return host::test::Samples16(ramp);
           }()));
  start = Now();
  ASSERT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 6)), 0u);
  host::test::AdvanceMs(10);
  // 80 ms at 22,050 Hz are 1764 samples, the ramp's value there.
  EXPECT_EQ(LeftAt(start), 1764);

  // Stop: silence at once; play without a position goes on where it stopped.
  EXPECT_EQ(mciSendCommand(id, MCI_STOP, 0, 0), 0u);
  uint64_t stopped = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(LeftAt(stopped + 10), 0);
  MCI_PLAY_PARMS resume{};
  start = Now();
  ASSERT_EQ(mciSendCommand(id, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&resume)), 0u);
  host::test::AdvanceMs(10);
  // The 10 ms played before the stop are 220 whole frames, so the play goes on at 1984; the 10 ms
  // of silence after the stop do not move the position.
  EXPECT_EQ(LeftAt(start), 1764 + 220);
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
  uint64_t closed = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(LeftAt(closed + 10), 0);
  // A closed id is refused by later commands.
  EXPECT_EQ(mciSendCommand(id, MCI_STOP, 0, 0), DWORD(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(CdAudio, TwoDeviceIdsShareTheOneDrive) {
  // One second each, far longer than the test plays, and at different levels: 1000 is track 1,
  // 3000 is track 2 and 4000 would be both at once.
  PutTrack("Track01.wav", host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(22050, 1000))));
  PutTrack("Track02.wav", host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(22050, 3000))));
  MCIDEVICEID first = OpenCd();
  MCIDEVICEID second = OpenCd();
  ASSERT_NE(first, second);
  ASSERT_EQ(PlayFrom(first, MCI_MAKE_TMSF(1, 0, 0, 0)), 0u);
  host::test::AdvanceMs(50);
  uint64_t start = Now();
  ASSERT_EQ(PlayFrom(second, MCI_MAKE_TMSF(2, 0, 0, 0)), 0u);
  host::test::AdvanceMs(50);
  EXPECT_EQ(LeftAt(start + 10), 3000);  // the second play alone, not the two summed
  // Going on where the first stopped takes the drive back.
  MCI_PLAY_PARMS resume{};
  start = Now();
  // Without MCI_FROM the first id goes on from its own position in track 1, though the drive has
  // been playing track 2 for the second id since.
  ASSERT_EQ(mciSendCommand(first, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&resume)), 0u);
  host::test::AdvanceMs(50);
  EXPECT_EQ(LeftAt(start + 10), 1000);
  mciSendCommand(first, MCI_CLOSE, 0, 0);
  mciSendCommand(second, MCI_CLOSE, 0, 0);
}

TEST_F(CdAudio, ATrackWithoutAFileIsOutOfRange) {
  PutTrack("Track02.wav", host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(4410, 1))));
  // A chunk that claims more bytes than the file has.
  std::string bad = host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(100, 1)));
  // In the usual 44-byte header, byte 40 is the low byte of the data size. 100 samples are 200
  // bytes (0xC8), so 0xFF there claims 255.
  bad[40] = char(0xFF);
  PutTrack("Track04.wav", bad);
  MCIDEVICEID id = OpenCd();
  struct Case {
    const char* what;
    DWORD from;
  } cases[] = {{"no file", MCI_MAKE_TMSF(5, 0, 0, 0)},
               {"the data track", MCI_MAKE_TMSF(1, 0, 0, 0)},
               {"a damaged file", MCI_MAKE_TMSF(4, 0, 0, 0)},
               {"past the track's end (200 ms is 15 CD frames)", MCI_MAKE_TMSF(2, 0, 0, 15)},
               {"track 0", MCI_MAKE_TMSF(0, 0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlayFrom(id, c.from), DWORD(MCIERR_OUTOFRANGE));
  }
  // Frame 14 is the last of the track's 15, the other side of the limit from the refused 15. It
  // also shows that the refusals left the device fit to play.
  EXPECT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 14)), 0u);
  mciSendCommand(id, MCI_CLOSE, 0, 0);
}

TEST_F(CdAudio, CommandsAreChecked) {
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "waveaudio";
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)),
            DWORD(MCIERR_INVALID_DEVICE_NAME));
  // The device name is matched without regard to case.
  open.lpstrDeviceType = "CDAudio";
  ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  MCIDEVICEID id = open.wDeviceID;
  PutTrack("Track02.wav", host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(100, 1))));
  // Positions are tracks only once the time format is TMSF.
  EXPECT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 0)), DWORD(MCIERR_UNSUPPORTED_FUNCTION));
  MCI_SET_PARMS set{};
  set.dwTimeFormat = 77;
  EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)),
            DWORD(MCIERR_BAD_TIME_FORMAT));
  // A null parameter block is answered with an error of its own.
  EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, 0), DWORD(MCIERR_MISSING_PARAMETER));
  EXPECT_EQ(mciSendCommand(id + 1, MCI_PLAY, 0, 0), DWORD(MCIERR_INVALID_DEVICE_ID));
  EXPECT_EQ(mciSendCommand(id, 0x0999, 0, 0), DWORD(MCIERR_UNRECOGNIZED_COMMAND));
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
}

TEST(CdAudioDrive, WithoutACdRomDriveEveryTrackIsOutOfRange) {
  host::test::Start(host::test::TempDir("cdaudio-none"));
  MCIDEVICEID id = OpenCd();
  // The device opens and closes without a drive; it is the play that fails.
  EXPECT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 0)), DWORD(MCIERR_OUTOFRANGE));
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
}

// A machine without sound still has its CD drive: the track plays into nothing.
TEST(CdAudioDrive, WithoutASoundDeviceTheCdPlaysIntoNothing) {
  std::string dir = host::test::TempDir("cdaudio-silent");
  std::ofstream(dir + "/Track02.wav", std::ios::binary)
      << host::test::MakeWave(22050, 16, 1, host::test::Samples16(std::vector<int16_t>(100, 1)));
  host::SetSetting("AUDIO", "none");
  host::SetSetting("DRIVE_D", dir + ",cdrom");
  host::test::Start(dir);
  MCIDEVICEID id = OpenCd();
  EXPECT_EQ(PlayFrom(id, MCI_MAKE_TMSF(2, 0, 0, 0)), 0u);
  // Far longer than the track's 100 samples, which last under 5 ms.
  host::test::AdvanceMs(100);
  EXPECT_TRUE(host::test::MixedAudio().empty());
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
  // No fixture tidies up here, so both settings are put back by hand. The checks above are
  // EXPECTs, which let a failing test still reach these lines.
  host::SetSetting("AUDIO", "");
  host::SetSetting("DRIVE_D", "");
}

}  // namespace
