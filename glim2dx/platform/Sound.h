// Speech, effects and music through DirectSound: five channels, each with its own
// secondary buffer (0 music, 1 speech, 2 long samples, 3 and 4 short effects), fed
// from the sample file "english.smp" and the scene's music file in the block formats
// of SampleDecoders.h. Music and long samples stream through their buffers in halves
// of a second; short effects are decoded whole. The main loop services every channel
// once a pass; nothing runs on a thread of its own.
#pragma once

#include <cstdint>

#include "host/dsound.h"
#include "platform/DataHandles.h"

constexpr int kSoundChannels = 5;
constexpr int kMusicStateBytes = 12;

// Channel states.
enum {
  SOUND_IDLE = 0,
  SOUND_QUEUED = 1,
  SOUND_STREAMING = 2,
  SOUND_LAST_PART = 3,
  SOUND_DRAINING = 4,  // streams; effects: playing
  SOUND_ENDING = 5,
  SOUND_NEXT_SEGMENT = 6,
};

// Unless "No Sound" is "yes": the DirectSound object, its five buffers and the scratch
// block. Without a sound device the engine runs silent.
void InitSound();
// The DirectSound object, its buffers and the open files given back; silent afterwards.
void ReleaseSound();
int SoundIsOn();
// Reads "english.idx" and opens "english.smp" (nothing while the sample file is open).
void ReadSampleIndex();
void OpenSampleFile();
void CloseSampleFile();

// Type 1 speech, type 0 an effect; x -1 means no pan; a volume of -1, 0 or 100 means the
// setting itself. 1 when the sound was queued.
int PlaySample(int type, int32_t sample, int32_t subSample, int repeat, int32_t x, int32_t volume);
void StopSample(int32_t sample, int32_t subSample);
void StopAllSamples();
int SampleIsPlaying(int32_t sample);
int SampleExists(int type, int32_t sample);
void SetSamplePan(IDirectSoundBuffer* buffer, int32_t x);

void PlayMusic(int32_t music);
void SetMusicFile(DataHandle list, DataHandle segments, const char* name);
void SetMusicVolume();
void DimMusic();
void UndimMusic();
void FadeOutMusic(int ticks);
void FadeMusicStep();
void SaveMusicState(uint8_t* destination);
void RestoreMusicState(const uint8_t* source);

void ServiceSound();

// The volume-table entry of a percentage (limited to 0-100), in hundredths of a decibel.
LONG SoundVolume(int64_t percent);

// For tests: a channel's state, the last volume sent to a channel and the sample it holds.
int ChannelState(int channel);
LONG ChannelVolume(int channel);
int32_t ChannelSample(int channel);
