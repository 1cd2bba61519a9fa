/*
 * Checks how glimmer.ini and the drives it names become the globals Settings and Location, and
 * which values go back into the file. A test first sets up a named sample or empty folder, writes
 * an ini there if it needs one, and then calls the platform code. Calls that may end the program
 * run inside Catch, which hands back the exit code and the message box text. The disc tests follow
 * a fixed order: SetupDrives, DiscForMask to choose a disc, ChangeDisc, then SetDataDirectory,
 * which moves to the disc's folder and waits if the wrong disc is in the drive.
 */
#include <filesystem>
#include <fstream>

#include "glim2dx/tests/GlimTest.h"
#include "host/host.h"
#include "host/windows.h"
#include "host/mmsystem.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

// A missing key comes back as "(absent)", so a test can tell a key that was never written from one
// that holds a default. Values longer than 127 characters would be cut.
std::string Ini(const char* section, const char* key) {
  char buf[128];
  GetPrivateProfileStringA(section, key, "(absent)", buf, sizeof buf, "glimmer.ini");
  return buf;
}

// Replaces the whole file, so no key of an earlier ini survives. Binary mode keeps the line ends
// as given.
void WriteIni(const std::string& dir, const std::string& text) {
  std::ofstream(fs::path(dir) / "glimmer.ini", std::ios::binary | std::ios::trunc) << text;
}

std::string CurrentDir() {
  char buf[260];
  GetCurrentDirectoryA(sizeof buf, buf);
  return buf;
}

}  // namespace

// Between them the two calls must write the missing keys as well as fill the globals.
TEST(Settings, AnEmptyIniGainsEveryDefault) {
  std::string dir = glimtest::StartOnSample("ini-empty");
  WriteIni(dir, "");
  auto e = Catch([] {
    SetupDrives();
    ReadSettings();
  });
  ASSERT_FALSE(e.ended) << e.box;
  // The last two groups differ from the rest: "No Sound" and the Develop "Drive" get no default in
  // the file and must stay absent.
  struct {
    const char *section, *key, *value;
  } expect[] = {
      {"Marrowick 2", "Music Volume", "100"}, {"Marrowick 2", "SoundFX Volume", "100"},
      {"Marrowick 2", "Voice Volume", "100"}, {"Marrowick 2", "Subtitles", "No"},
      {"Marrowick 2", "Hard Drive", "C"},     {"Marrowick 2", "Hard Drive Directory", "\\"},
      {"Marrowick 2", "CD Drive", "D"},       {"Marrowick 2", "CD Directory", "\\zq2"},
      {"Memory", "Specify", "No"},            {"Memory", "Minimum", "0"},
      {"Memory", "Verbose", "No"},            {"Marrowick 2", "No Sound", "(absent)"},
      {"Develop", "Drive", "(absent)"},
  };
  for (auto& x : expect) EXPECT_EQ(Ini(x.section, x.key), x.value) << x.key;
  EXPECT_EQ(Settings.musicVolume, 100);
  EXPECT_EQ(Settings.subtitles, 0);
  EXPECT_EQ(Settings.memoryMaximumKb, kDefaultPoolCapKb);
  // The default CD drive letter and CD directory joined: D and \zq2.
  EXPECT_EQ(Location.dataDirectory, "D:\\zq2");
  EXPECT_EQ(CurrentDisc(), 1);
  EXPECT_EQ(CurrentDir(), "D:\\zq2");
}

// Two kinds of bad value are told apart. Music Volume=101 is replaced by 100 in the file too,
// while Voice Volume=250 stays in the file and only the field is limited to 100, as -3 is to 0.
// Yes and no are accepted in either case and keep their spelling; another word, or 1, is rewritten
// as No.
TEST(Settings, ValuesAreReadAndOddOnesRewritten) {
  struct Case {
    const char* line;  // in [Marrowick 2] or [Memory]
    const char* section;
    const char* key;
    const char* written;
    // A pointer to member lets one loop check a different field of Settings in each row.
    int GameSettings::*field;
    int value;
  } cases[] = {
      {"[Marrowick 2]\nSubtitles=YES\n", "Marrowick 2", "Subtitles", "YES", &GameSettings::subtitles, 1},
      {"[Marrowick 2]\nSubtitles=no\n", "Marrowick 2", "Subtitles", "no", &GameSettings::subtitles, 0},
      {"[Marrowick 2]\nSubtitles=maybe\n", "Marrowick 2", "Subtitles", "No", &GameSettings::subtitles, 0},
      {"[Marrowick 2]\nMusic Volume=101\n", "Marrowick 2", "Music Volume", "100", &GameSettings::musicVolume, 100},
      {"[Marrowick 2]\nMusic Volume=40\n", "Marrowick 2", "Music Volume", "40", &GameSettings::musicVolume, 40},
      {"[Marrowick 2]\nVoice Volume=250\n", "Marrowick 2", "Voice Volume", "250", &GameSettings::voiceVolume, 100},
      {"[Marrowick 2]\nVoice Volume=-3\n", "Marrowick 2", "Voice Volume", "-3", &GameSettings::voiceVolume, 0},
      {"[Memory]\nSpecify=Yes\n", "Memory", "Specify", "Yes", &GameSettings::memorySpecify, 1},
      {"[Memory]\nVerbose=NO\n", "Memory", "Verbose", "NO", &GameSettings::memoryVerbose, 0},
      {"[Memory]\nVerbose=1\n", "Memory", "Verbose", "No", &GameSettings::memoryVerbose, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string dir = glimtest::StartEmpty("ini-values");
    WriteIni(dir, c.line);
    ReadSettings();
    EXPECT_EQ(Settings.*c.field, c.value);
    EXPECT_EQ(Ini(c.section, c.key), c.written);
  }
}

TEST(Settings, WriteSettingsWritesVolumesAndSubtitles) {
  std::string dir = glimtest::StartEmpty("ini-write");
  // Settings is global, so it is reset to keep values from other tests out of the file.
  Settings = GameSettings{};
  Settings.musicVolume = 7;
  // The volumes include both ends of the range, 0 and 100.
  Settings.effectsVolume = 0;
  Settings.voiceVolume = 100;
  Settings.subtitles = 1;
  WriteSettings();
  EXPECT_EQ(Ini("Marrowick 2", "Music Volume"), "7");
  EXPECT_EQ(Ini("Marrowick 2", "SoundFX Volume"), "0");
  EXPECT_EQ(Ini("Marrowick 2", "Voice Volume"), "100");
  EXPECT_EQ(Ini("Marrowick 2", "Subtitles"), "Yes");
}

// Code 22 means the hard drive is not a fixed one, 21 a folder that cannot be entered, and 14 that
// no game CD was found. D counts as a CD drive until the "disc1,fixed" row makes it a fixed one,
// so that row fails even with an empty ini. The Develop row gives no directory, and the path tried
// is then C:Kestrimor, without a backslash.
TEST(Settings, DriveFailuresAreFatal) {
  struct Case {
    const char* ini;
    const char* drives;  // HOST_DRIVE_D
    unsigned code;
    const char* box;
  } cases[] = {
      {"[Marrowick 2]\nHard Drive=d\n", "", 22, "D:\\: Specified Hard Drive is not a fixed drive"},
      {"[Marrowick 2]\nHard Drive Directory=\\nowhere\n", "", 21, "Cannot change directory to C:\\nowhere"},
      {"[Marrowick 2]\nCD Directory=\\gone\n", "", 21, "Cannot change directory to D:\\gone"},
      {"[Marrowick 2]\nCD Drive=C\nCD Directory=\\Marrowick\n", "", 14, "Marrowick cannot locate the Marrowick CD"},
      {"", "disc1,fixed", 14, "Marrowick cannot locate the Marrowick CD"},
      {"[Develop]\nDrive=c\n", "", 21, "Cannot change directory to C:Kestrimor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    host::SetSetting("DRIVE_D", c.drives);
    std::string dir = glimtest::StartOnSample("ini-drives");
    WriteIni(dir, c.ini);
    auto e = Catch([] { SetupDrives(); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
  // The setting outlives the test, so it is cleared for the tests that follow.
  host::SetSetting("DRIVE_D", "");
}

TEST(Settings, DeveloperModeKeepsOneFolderPerDisc) {
  std::string dir = glimtest::StartOnSample("ini-develop");
  // Both discs' folders move to the hard drive as CD1 and CD2, the names developer mode adds to
  // its directory.
  fs::rename(fs::path(dir) / "disc1" / "zq2", fs::path(dir) / "Marrowick" / "CD1");
  fs::rename(fs::path(dir) / "disc2" / "zq2", fs::path(dir) / "Marrowick" / "CD2");
  WriteIni(dir, "[Develop]\nDrive=c\nDirectory=\\Marrowick\nSample Drive=d\nSample Directory=\\snd\n");
  auto e = Catch([] { SetupDrives(); });
  ASSERT_FALSE(e.ended) << e.box;
  EXPECT_TRUE(Location.developerMode);
  EXPECT_EQ(Location.hardDriveDirectory, "C:\\Marrowick");
  EXPECT_EQ(Location.dataDirectory, "C:\\Marrowick\\CD1");
  EXPECT_EQ(Location.sampleDirectory, "D:\\snd");
  EXPECT_EQ(GetHardDriveLetter(), 'C');
  EXPECT_EQ(CurrentDir(), "C:\\Marrowick");
  EXPECT_EQ(Ini("Marrowick 2", "Hard Drive"), "(absent)");  // nothing written back

  // Mask 3 allows either disc and yields the current one: 1 here, but 2 at the end, once the disc
  // has changed.
  EXPECT_EQ(DiscForMask(3), 1);
  EXPECT_EQ(DiscForMask(2), 2);
  ChangeDisc();
  EXPECT_EQ(Location.dataDirectory, "C:\\Marrowick\\CD2");
  // ChangeDisc has only changed the stored path; this call makes it the current directory.
  SetDataDirectory();
  EXPECT_EQ(CurrentDisc(), 2);
  EXPECT_EQ(CurrentDir(), "C:\\Marrowick\\CD2");
  EXPECT_EQ(DiscForMask(3), 2);
}

TEST(Settings, DiscMasksAndTheDiscCheck) {
  glimtest::StartOnSample("ini-masks");
  SetupDrives();
  EXPECT_EQ(DiscForMask(3), 1);
  EXPECT_EQ(DiscForMask(1), 1);
  EXPECT_EQ(Location.wantedDisc, '1');
  EXPECT_EQ(DiscForMask(2), 2);
  EXPECT_EQ(Location.wantedDisc, '2');
  // Of 0x12 the bit for disc 2 counts, and 0x10 does not disturb the answer.
  EXPECT_EQ(DiscForMask(0x12), 2);
  // Disc 2 was the last one asked for, but no change was made, so the check still passes for disc
  // 1.
  EXPECT_FALSE(Catch([] { CheckDiscHoldsFile(1); }).ended);
  // None of these masks has the bit of disc 1 or 2 set, so there is no disc to choose and the
  // program ends with code 27.
  for (int mask : {0, 0x100, 4, 0x80}) {
    SCOPED_TRACE(mask);
    auto e = Catch([&] { DiscForMask(mask); });
    EXPECT_EQ(e.code, 27u);
    EXPECT_EQ(e.box, "Assert Message: Oh dear!");
  }
  auto e = Catch([] { CheckDiscHoldsFile(2); });
  EXPECT_EQ(e.code, 28u);
  EXPECT_EQ(e.box, "Fatal Message: Yo");
}

// The player swaps the disc while the program waits: the drive now holds disc 2.
TEST(Settings, ADiscChangeWaitsForTheVolumeFile) {
  std::string dir = glimtest::StartOnSample("ini-swap");
  SetupDrives();
  ASSERT_EQ(CurrentDisc(), 1);
  fs::path volume = fs::path(dir) / "disc1" / "zq2" / "volume";
  // Stands in for the swap by overwriting the volume file, which tells the discs apart. The path
  // is captured by value because the handler runs later, from the script.
  host::RegisterScriptKind("swapdisc", [volume](const std::vector<std::string>&) {
    std::ofstream(volume, std::ios::binary | std::ios::trunc) << "2";
  });
  host::test::LoadScript("5000 swapdisc\n");
  DiscForMask(2);
  ChangeDisc();
  EXPECT_EQ(Location.dataDirectory, "D:\\zq2");
  // The wait happens here, so the script's swap at 5000 ms must come first; the clock check below
  // shows that the call did not return early.
  auto e = Catch([] { SetDataDirectory(); });
  EXPECT_FALSE(e.ended) << e.box;
  EXPECT_EQ(CurrentDisc(), 2);
  EXPECT_GE(timeGetTime(), 5000u);
  EXPECT_FALSE(Location.discChangePending);
}

// The disc never changes, so only the quit request set at 3000 ms can end the wait. The exit code
// is 14, the same as for a CD that cannot be found.
TEST(Settings, AQuitEndsTheWaitForADiscThatNeverComes) {
  glimtest::StartOnSample("ini-nodisc");
  SetupDrives();
  host::RegisterScriptKind("quitword", [](const std::vector<std::string>&) { Loop.quitRequest = 1; });
  host::test::LoadScript("3000 quitword\n");
  DiscForMask(2);
  ChangeDisc();
  auto e = Catch([] { SetDataDirectory(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 14u);
}
