// The settings in "glimmer.ini" and where the data lies: the hard-drive directory, the
// CD drive's data directory (or a developer tree with one folder per disc) and the
// disc in the drive, learnt from the one-byte file "volume".
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kIniFile = "glimmer.ini";

struct GameSettings {
  int musicVolume;    // 0-100
  int effectsVolume;  // 0-100
  int voiceVolume;    // 0-100
  int subtitles;
  int memorySpecify;
  uint32_t memoryMinimumKb;
  int memoryVerbose;
  uint32_t memoryMaximumKb;  // the pool's cap
};
extern GameSettings Settings;

struct DiscLocation {
  int developerMode;
  char hardDriveLetter;
  std::string hardDriveDirectory;  // "C:\..."
  char cdDriveLetter;
  std::string dataDirectory;
  std::string sampleDirectory;  // empty: none
  char currentDisc;             // '1' or '2'
  char wantedDisc;
  int discChangePending;
};
extern DiscLocation Location;

void ReadSettings();
void WriteSettings();
void SetupDrives();
void SetDataDirectory();
void SetHardDriveDirectory();
void SetSampleDirectory();
char GetHardDriveLetter();
int CurrentDisc();
void CheckDiscHoldsFile(int discMask);
int DiscForMask(int discMask);
void ChangeDisc();
