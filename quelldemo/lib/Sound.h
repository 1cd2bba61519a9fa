// Sound effects on 8 channels and music streamed from WAV files, through the sound
// library loaded at run time. Without a usable driver everything stays silent.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/sos.h"

constexpr uint32_t kTypeSound = 5;

// PlaySoundEffect: first stop this sound on every channel. ReapSounds: stop the
// channel given in the low bits.
constexpr uint32_t kStopSoundFirst = 0x8000;
constexpr uint32_t kReapChannel = 0x4000;

constexpr int kEffectChannels = 8;
constexpr int kMusicChannel = 8;
constexpr int32_t kMusicSoundId = -1;
constexpr uint32_t kMusicBlockSize = 16384;
constexpr uint32_t kMusicBlocks = 8;
constexpr uint32_t kWaveHeaderSize = 44;
constexpr uint32_t kRawSoundRate = 11025;
constexpr uint32_t kPanCentre = 0x8000;

// SoundState bits.
constexpr uint32_t kSoundMusicStarted = 0x1;
constexpr uint32_t kSoundEffectsStarted = 0x2;
constexpr uint32_t kSoundSetUp = 0x8;  // the exit hook is registered
constexpr uint32_t kSoundLibraryLoaded = 0x10;

struct SoundChannel {
  int32_t id;     // 0 free; the music channel's is -1 while music plays
  WORD sample;    // the library's handle, SOS_NO_HANDLE none
  _SOS_SAMPLE descriptor;
  uint32_t age;   // effect channels: 0 the oldest, 7 the newest
};

extern uint32_t SoundState;
extern WORD SoundDriver;
extern SoundChannel SoundChannels[kEffectChannels + 1];
extern uint32_t EffectsVolume, MusicVolume;
extern uint32_t NextSoundPan;  // for the next effect started; every start resets it
extern uint32_t MusicTrack;    // 0 none
// The ring: the main thread only moves the write index, the library's callback
// only the play index.
extern uint8_t MusicRing[kMusicBlocks][kMusicBlockSize];
extern std::atomic<uint32_t> MusicWriteIndex, MusicPlayIndex;

// What a sound resource or a music file's header says; false when it cannot play.
struct SoundFormat {
  uint32_t offset;  // of the data
  uint32_t length;
  uint32_t rate, bits, channels;
};
bool ReadSoundFormat(const uint8_t* data, uint32_t size, SoundFormat* format);
bool ReadMusicHeader(const uint8_t* header, uint32_t size, SoundFormat* format);
void FillSampleDescriptor(_SOS_SAMPLE* d, const uint8_t* data, const SoundFormat& format, uint32_t volume,
                          uint32_t pan);
DWORD SoundVolumeWord(uint32_t volume);  // 0-255 in both halves

bool StartSoundDriver();
void ReleaseSoundDriver();
void ShutdownSound();
void StartSoundEffects();
void StartMusicSystem();

int PlaySoundEffect(uint32_t id);  // channel, or -1
void ReapSounds(uint32_t id);
void StopChannel(int channel);

void StartMusicTrack(uint32_t track);  // 0 stops the music
void MusicTrackPath(uint32_t track, char path[20]);
void RefillMusic();
void NextMusicBlock(_SOS_SAMPLE* descriptor);

void SetMusicLevel(uint32_t volume);
void SetEffectsLevel(uint32_t volume);
