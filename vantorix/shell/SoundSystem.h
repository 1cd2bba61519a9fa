// The game's wave sounds on eight DirectSound channels. A short sound lies whole in
// one buffer and plays once; a long one streams through a buffer of two halves that
// a window-less 54 ms timer refills from memory or from its file.
#pragma once

#include "host/dsound.h"
#include "host/windows.h"

struct SoundEntry;

constexpr int kSoundChannels = 8;
constexpr UINT kSoundRefillMs = 54;
constexpr int kWholeBufferLimit = 34816;  // bytes of data that still fit one buffer
constexpr int kStreamBytes = 30720;
constexpr int kLongStreamBytes = 102400;  // for a long sound read from its file
constexpr int kLoopingGroup = 666;

class CSoundChannel {
 public:
  CSoundChannel();
  ~CSoundChannel();
  CSoundChannel(const CSoundChannel&) = delete;
  CSoundChannel& operator=(const CSoundChannel&) = delete;

  int Start(LPDIRECTSOUND directSound, SoundEntry* entry, int looping);
  int Fill(int count, int offset);
  void Refill();
  void Stop();
  int ReadFile(void* destination, int count);

  SoundEntry* entry = nullptr;
  int state = 0;  // 0 idle, 1 playing, 2 all data delivered
  LPDIRECTSOUNDBUFFER buffer = nullptr;
  DSBUFFERDESC bufferDesc{};
  PCMWAVEFORMAT format{};
  HANDLE file = nullptr;
  int looping = 0;
  int readPos = 0;
  int dataLength = 0;
  int streamSize = 0;    // 0: the whole sound is in the buffer
  int refillOffset = 0;  // the half the play cursor stood in at the last refill
  int lastDataHalf = 0;  // the half that took the sound's last data

 private:
  // Copies `count` bytes of sound into `to`; false (with the rest silent) when the
  // file ended first.
  bool Deliver(BYTE* to, int count);
  bool Rewind();
  BYTE Silence() const { return format.wBitsPerSample == 8 ? 0x80 : 0; }
};

class CSoundSystem {
 public:
  ~CSoundSystem();

  int Start(HWND window);
  void Play(SoundEntry* entry);
  CSoundChannel* FindFreeChannel();
  void RefillAll();
  void Shutdown();

  LPDIRECTSOUND directSound = nullptr;
  LPDIRECTSOUNDBUFFER primaryBuffer = nullptr;
  CSoundChannel channels[kSoundChannels];
  UINT_PTR timerId = 0;
  HWND window = nullptr;
};
extern CSoundSystem theSoundSystem;

void CALLBACK SoundTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
