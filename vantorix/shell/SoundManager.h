// The game's one sound object: the sound list "SndFiles.lst", each sound's format and
// data found in its wave file, the resident ones kept in memory, playing by number or
// by group, the sound-off switch, and CD music through MCI.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/mmsystem.h"
#include "host/windows.h"

constexpr int kSoundGroups = 15;
constexpr int16_t kNoGroupSounds = -9999;
constexpr int kSoundLoaded = 2;  // entry states
constexpr int kSoundPlaying = 4;
constexpr int kSoundStopped = 1;

struct SoundEntry {
  int index = 0;
  std::string name;
  int length = 0;  // milliseconds, as the list says
  int group = -1;
  int pan = 0;
  int volume = 0;
  unsigned startTime = 0;
  int state = kSoundLoaded;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int channelCount = 0;
  int dataLength = 0;
  int dataOffset = 0;
  std::unique_ptr<BYTE[]> residentData;
  int resident = 0;
};

class CSoundList {
 public:
  CSoundList();
  ~CSoundList();
  int16_t Load(const char* fileName);
  SoundEntry* NextInGroup(int group);
  void Free();

  int16_t groupFirst[kSoundGroups];
  int16_t groupCount[kSoundGroups];
  int16_t soundCount = 0;
  std::vector<SoundEntry*> entries;
};

class CSoundInterface {
 public:
  virtual ~CSoundInterface() = default;
  virtual void Init(HWND window) = 0;
  virtual void PlayFromGroup(int group) = 0;
  virtual void Play(int n) = 0;
  virtual int PlayCDTrack(int track) = 0;
  virtual void StopCD() = 0;
};

class CSoundManager : public CSoundInterface {
 public:
  ~CSoundManager() override;
  void Init(HWND window) override;
  void PlayFromGroup(int group) override;
  void Play(int n) override;
  int PlayCDTrack(int track) override;
  void StopCD() override;
  int IsPlaying(int n) const;

  CSoundList* soundList = nullptr;
  int16_t soundOff = 0;
  int16_t cdOff = 0;
  HWND window = nullptr;
  int16_t cdDevice = 0;

 private:
  void ReadFormat(SoundEntry& entry);
};
extern CSoundManager* theSoundManager;
