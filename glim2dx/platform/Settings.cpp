/*
 * Fills Settings and Location from the ini file and makes the right directory current for code
 * that opens files by bare name. SetupDrives rebuilds Location, from the developer section when
 * its drive key exists, otherwise from the hard drive and CD keys, and returns early after a fatal
 * error. A disc change runs in order: DiscForMask notes the wanted disc, ChangeDisc makes it
 * current and marks the change pending, and the next SetDataDirectory waits until the volume byte
 * matches.
 */
#include "platform/Settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/crt.h"
#include "host/windows.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

GameSettings Settings;
DiscLocation Location;

namespace {

// Text read when a key is absent: no real value is ever this.
constexpr const char* kAbsent = "Kestrimor";
constexpr const char* kGame = "Marrowick 2";
constexpr const char* kMemory = "Memory";
constexpr const char* kDevelop = "Develop";

// A missing key comes back as kAbsent, so callers test with Absent before using the text. A key
// that is present but empty gives an empty string, which is not absent. Text beyond 255 characters
// is cut.
std::string ReadText(const char* section, const char* key) {
  char buf[256];
  GetPrivateProfileStringA(section, key, kAbsent, buf, sizeof buf, kIniFile);
  return buf;
}

bool Absent(const std::string& value) { return value == kAbsent; }

void WriteText(const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, kIniFile);
}

bool EqualsNoCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// 101 lies just outside the valid range and marks a missing key, for which 100 is stored and used.
// Other values are clamped on reading only: 250 gives 100 while the ini still holds 250.
int ReadVolume(const char* key) {
  int v = static_cast<int>(GetPrivateProfileIntA(kGame, key, 101, kIniFile));
  if (v == 101) {
    WriteText(kGame, key, "100");
    return 100;
  }
  // The volumes index 101-entry tables: keep them in range.
  return v < 0 ? 0 : v > 100 ? 100 : v;
}

// "yes" turns it on; anything else is off, and is rewritten as "No" unless it was "no".
int ReadYesNo(const char* section, const char* key) {
  std::string v = ReadText(section, key);
  if (EqualsNoCase(v, "yes")) return 1;
  if (!EqualsNoCase(v, "no")) WriteText(section, key, "No");
  return 0;
}

// An empty value gives a space. The cast to unsigned char matters because toupper is undefined for
// negative char values.
char DriveLetter(const std::string& value) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(value.empty() ? ' ' : value[0])));
}

std::string DrivePath(char letter, const std::string& dir) { return std::string(1, letter) + ":" + dir; }

bool MakeCurrent(const std::string& path) {
  if (SetCurrentDirectoryA(path.c_str())) return true;
  FatalError(21, path.c_str());
  return false;
}

// The first byte of "volume" in the current directory; 0 when it cannot be read.
char ReadVolumeByte() {
  FILE* f = fopen("volume", "rb");
  if (!f) return 0;
  int c = std::fgetc(f);
  std::fclose(f);
  return c == EOF ? 0 : static_cast<char>(c);
}

std::string DiscFolder(char disc) { return Location.hardDriveDirectory + "\\CD" + std::string(1, disc); }

}  // namespace

void ReadSettings() {
  Settings.musicVolume = ReadVolume("Music Volume");
  Settings.effectsVolume = ReadVolume("SoundFX Volume");
  Settings.voiceVolume = ReadVolume("Voice Volume");
  std::string sub = ReadText(kGame, "Subtitles");
  Settings.subtitles = EqualsNoCase(sub, "yes");
  if (!Settings.subtitles && !EqualsNoCase(sub, "no")) WriteText(kGame, "Subtitles", "No");

  Settings.memorySpecify = ReadYesNo(kMemory, "Specify");
  UINT minimum = GetPrivateProfileIntA(kMemory, "Minimum", 1515, kIniFile);
  if (minimum == 1515) {
    WriteText(kMemory, "Minimum", "0");
    minimum = 0;
  }
  Settings.memoryMinimumKb = minimum;
  Settings.memoryVerbose = ReadYesNo(kMemory, "Verbose");
  // Unlike the minimum, a missing maximum is not written back; the default cap is simply used.
  Settings.memoryMaximumKb = GetPrivateProfileIntA(kMemory, "Maximum", kDefaultPoolCapKb, kIniFile);
}

void WriteSettings() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", Settings.musicVolume);
  WriteText(kGame, "Music Volume", buf);
  std::snprintf(buf, sizeof buf, "%d", Settings.effectsVolume);
  WriteText(kGame, "SoundFX Volume", buf);
  std::snprintf(buf, sizeof buf, "%d", Settings.voiceVolume);
  WriteText(kGame, "Voice Volume", buf);
  WriteText(kGame, "Subtitles", Settings.subtitles ? "Yes" : "No");
}

void SetupDrives() {
  Location = DiscLocation{};
  Location.currentDisc = Location.wantedDisc = '1';
  std::string develop = ReadText(kDevelop, "Drive");
  if (!Absent(develop)) {
    // A developer tree is taken as it stands: neither the drive type nor a volume byte is checked
    // here, and the disc starts as '1'.
    Location.developerMode = 1;
    Location.hardDriveLetter = Location.cdDriveLetter = DriveLetter(develop);
    Location.hardDriveDirectory = DrivePath(Location.hardDriveLetter, ReadText(kDevelop, "Directory"));
    if (!MakeCurrent(Location.hardDriveDirectory)) return;
    Location.dataDirectory = DiscFolder('1');
  } else {
    std::string hard = ReadText(kGame, "Hard Drive");
    if (Absent(hard)) {
      hard = "C";
      WriteText(kGame, "Hard Drive", "C");
    }
    Location.hardDriveLetter = DriveLetter(hard);
    char root[4] = {Location.hardDriveLetter, ':', '\\', 0};
    // GetDriveTypeA wants a root with its trailing backslash, hence the four-byte array with room
    // for the final zero.
    if (GetDriveTypeA(root) != DRIVE_FIXED) {
      FatalError(22, root);
      return;
    }
    std::string hardDir = ReadText(kGame, "Hard Drive Directory");
    if (Absent(hardDir)) {
      hardDir = "\\";
      WriteText(kGame, "Hard Drive Directory", "\\");
    }
    Location.hardDriveDirectory = DrivePath(Location.hardDriveLetter, hardDir);
    if (!MakeCurrent(Location.hardDriveDirectory)) return;

    std::string cd = ReadText(kGame, "CD Drive");
    if (Absent(cd)) {
      cd.clear();
      // The first CD-ROM drive from C upwards wins and is stored, so the next start skips this
      // search.
      for (char l = 'C'; l <= 'Z'; ++l) {
        char r[4] = {l, ':', '\\', 0};
        if (GetDriveTypeA(r) == DRIVE_CDROM) {
          cd = std::string(1, l);
          WriteText(kGame, "CD Drive", cd.c_str());
          break;
        }
      }
      if (cd.empty()) {
        FatalError(14, nullptr);
        return;
      }
    }
    Location.cdDriveLetter = DriveLetter(cd);
    std::string cdDir = ReadText(kGame, "CD Directory");
    if (Absent(cdDir)) {
      cdDir = "\\zq2";
      WriteText(kGame, "CD Directory", "\\zq2");
    }
    Location.dataDirectory = DrivePath(Location.cdDriveLetter, cdDir);
    // This must come before ReadVolumeByte, which opens "volume" relative to the current
    // directory.
    if (!MakeCurrent(Location.dataDirectory)) return;
    char disc = ReadVolumeByte();
    // Only a disc of this game says '1' or '2'.
    if (disc != '1' && disc != '2') {
      FatalError(14, nullptr);
      return;
    }
    Location.currentDisc = Location.wantedDisc = disc;
  }
  std::string sampleDrive = ReadText(kDevelop, "Sample Drive");
  std::string sampleDir = ReadText(kDevelop, "Sample Directory");
  // Both keys are needed; with either one missing the directory stays empty and SetSampleDirectory
  // does nothing.
  if (!Absent(sampleDrive) && !Absent(sampleDir)) Location.sampleDirectory = DrivePath(DriveLetter(sampleDrive), sampleDir);
}

void SetDataDirectory() {
  if (Location.discChangePending) {
    // The sample file is closed before the wait, so no handle is held on the disc being swapped,
    // and is reopened only once the wanted disc answers.
    CloseSampleFile();
    Location.discChangePending = 0;
    // The player has to put the other disc in; the window stays alive meanwhile, and a
    // quit gives up the wait.
    for (;;) {
      if (SetCurrentDirectoryA(Location.dataDirectory.c_str()) && ReadVolumeByte() == Location.currentDisc) break;
      if (!KeepWindowAlive()) {
        FatalError(14, nullptr);
        return;
      }
    }
    OpenSampleFile();
  }
  // OpenSampleFile may have moved to the sample directory, so the data directory is made current
  // again as the last step.
  MakeCurrent(Location.dataDirectory);
}

void SetHardDriveDirectory() { MakeCurrent(Location.hardDriveDirectory); }

void SetSampleDirectory() {
  if (!Location.sampleDirectory.empty()) MakeCurrent(Location.sampleDirectory);
}

char GetHardDriveLetter() { return Location.hardDriveLetter; }

int CurrentDisc() { return Location.currentDisc - '0'; }

// Bit 0 of the mask stands for disc 1 and bit 1 for disc 2: with disc 2 current the test is mask &
// 2, so a mask of 1 is fatal and a mask of 3 passes.
void CheckDiscHoldsFile(int discMask) {
  if (!(discMask & (1 << (CurrentDisc() - 1)))) FatalError(28, "Yo");
}

// The current disc is preferred, which avoids a swap when the mask names both. Otherwise the
// lowest disc named is noted in wantedDisc; nothing changes over until ChangeDisc is called.
int DiscForMask(int discMask) {
  if (discMask & (1 << (CurrentDisc() - 1))) return CurrentDisc();
  // There are two discs: a mask naming neither could never be satisfied.
  for (int disc = 1; disc <= 2; ++disc)
    if (discMask & (1 << (disc - 1))) {
      Location.wantedDisc = static_cast<char>('0' + disc);
      return disc;
    }
  FatalError(27, "Oh dear!");
  return CurrentDisc();
}

// Only the records change here. The waiting is left to the next SetDataDirectory, which compares
// the volume byte with the new currentDisc, in a developer tree as well.
void ChangeDisc() {
  Location.currentDisc = Location.wantedDisc;
  if (Location.developerMode) Location.dataDirectory = DiscFolder(Location.currentDisc);
  Location.discChangePending = 1;
}
