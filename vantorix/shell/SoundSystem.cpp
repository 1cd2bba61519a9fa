/*
 * Plays entries by copying their wave bytes into DirectSound buffers, one buffer to a channel.
 * Start opens the device and a timer, Play gives an entry to a channel, and each timer call lets
 * the busy channels take in more data or end. The timer has no window, so its calls come only
 * while the thread dispatches messages; a long halt there makes a streaming sound repeat old data.
 * Shutdown undoes Start, which may then be called again.
 */
#include "shell/SoundSystem.h"

#include <algorithm>
#include <cstring>

#include "host/mmsystem.h"
#include "shell/Application.h"
#include "shell/RefString.h"
#include "shell/SoundManager.h"

CSoundSystem theSoundSystem;

namespace {

constexpr const char* kCreateFailed = "Direct Sound Creation Failed.  Sound will be turned off";
constexpr const char* kCooperativeFailed = "Direct Sound Set Cooperative Level Failed";
constexpr const char* kPrimaryFailed = "Cannot create primary Direct Sound buffer";
constexpr DWORD kDescSize = 20;

int g_refillDepth = 0;

}  // namespace

// ---- channel

CSoundChannel::CSoundChannel() = default;
CSoundChannel::~CSoundChannel() { Stop(); }

int CSoundChannel::Start(LPDIRECTSOUND directSound, SoundEntry* newEntry, int loop) {
  Stop();
  int len = newEntry->dataLength;
  if (len <= 0 || !directSound) return 0;

  format.wf.wFormatTag = WAVE_FORMAT_PCM;
  format.wf.nChannels = static_cast<WORD>(newEntry->channelCount);
  format.wf.nSamplesPerSec = static_cast<DWORD>(newEntry->sampleRate);
  format.wBitsPerSample = static_cast<WORD>(newEntry->bitsPerSample);
  format.wf.nBlockAlign = static_cast<WORD>(newEntry->bitsPerSample / 8 * newEntry->channelCount);
  format.wf.nAvgBytesPerSec = format.wf.nBlockAlign * format.wf.nSamplesPerSec;
  bufferDesc = DSBUFFERDESC{};
  bufferDesc.dwSize = kDescSize;
  bufferDesc.lpwfxFormat = reinterpret_cast<LPWAVEFORMATEX>(&format);
  readPos = 0;
  dataLength = len;

  if (len <= kWholeBufferLimit) {
    streamSize = 0;
    bufferDesc.dwBufferBytes = static_cast<DWORD>(len);
  } else {
    // Half a buffer must outlast the 54 ms timer: 15360 bytes of 16-bit stereo at 44100 Hz, 176400
    // bytes a second, last about 87 ms. Sounds of 102400 bytes or more read from a file get the
    // larger buffer and so fewer, bigger reads.
    streamSize = !newEntry->residentData && len >= kLongStreamBytes ? kLongStreamBytes : kStreamBytes;
    bufferDesc.dwBufferBytes = static_cast<DWORD>(streamSize);
  }
  if (directSound->CreateSoundBuffer(&bufferDesc, &buffer, nullptr) != DS_OK) {
    buffer = nullptr;
    Stop();
    return 0;
  }

  if (!newEntry->residentData) {
    CRefString path = FormatFileName(theApp.soundsFolder, newEntry->name.c_str(), "wav");
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) {
      Stop();
      return 0;
    }
    file = h;
    if (newEntry->dataOffset != 0 &&
        SetFilePointer(file, newEntry->dataOffset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      Stop();
      return 0;
    }
  }

  // Set only now, so that a failure above leaves the entry's state alone; another channel may be
  // playing the same entry.
  entry = newEntry;
  looping = loop;
  state = 1;
  if (streamSize != 0) {
    int h = streamSize / 2;
    // Both halves are filled before the cursor moves, and refillOffset 0 makes the first half the
    // next to be refilled, once the cursor has left it.
    Fill(h, 0);
    Fill(h, h);
    refillOffset = 0;
    if (buffer->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) {
      Stop();
      return 0;
    }
  } else {
    // A loop that fits one buffer loops in it; it has no refills to wrap it.
    if (!Fill(len, 0) || buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0) != DS_OK) {
      Stop();
      return 0;
    }
  }
  return 1;
}

int CSoundChannel::ReadFile(void* destination, int count) {
  DWORD got = 0;
  if (!file || count <= 0 || !::ReadFile(file, destination, static_cast<DWORD>(count), &got, nullptr)) return 0;
  return static_cast<int>(got);
}

bool CSoundChannel::Deliver(BYTE* to, int count) {
  if (entry->residentData) {
    std::memcpy(to, entry->residentData.get() + readPos, static_cast<size_t>(count));
    return true;
  }
  int got = ReadFile(to, count);
  if (got >= count) return true;
  std::memset(to + std::max(got, 0), Silence(), static_cast<size_t>(count - std::max(got, 0)));
  return false;
}

bool CSoundChannel::Rewind() {
  if (entry->residentData) return true;
  return SetFilePointer(file, entry->dataOffset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

int CSoundChannel::Fill(int count, int offset) {
  if (!buffer || !entry || (!entry->residentData && !file) || count <= 0) return 0;
  LPVOID part[2] = {nullptr, nullptr};
  DWORD size[2] = {0, 0};
  HRESULT hr = buffer->Lock(static_cast<DWORD>(offset), static_cast<DWORD>(count), &part[0], &size[0], &part[1],
                            &size[1], 0);
  if (hr == DSERR_BUFFERLOST) {
    if (buffer->Restore() != DS_OK) return 0;
    hr = buffer->Lock(static_cast<DWORD>(offset), static_cast<DWORD>(count), &part[0], &size[0], &part[1], &size[1],
                      0);
  }
  if (hr != DS_OK) return 0;

  const int stateBefore = state;
  for (int r = 0; r < 2 && part[r]; ++r) {
    BYTE* to = static_cast<BYTE*>(part[r]);
    int n = static_cast<int>(size[r]);
    int rest = 0;
    // With 40000 bytes in halves of 15360, the first two fills reach 30720 and the third finds
    // 9280 left: n is 9280 and rest 6080. A loop takes those 6080 from the sound's start, leaving
    // readPos at 6080; otherwise they become silence and state turns 2.
    if (dataLength - readPos < n) {
      rest = n - (dataLength - readPos);
      n = dataLength - readPos;
    }
    if (n > 0) {
      if (!Deliver(to, n)) {
        // The file ended early: what follows in this fill is silence too.
        std::memset(to + n, Silence(), static_cast<size_t>(rest));
        if (r == 0 && part[1]) std::memset(part[1], Silence(), size[1]);
        state = 2;
        break;
      }
      readPos += n;
    }
    if (readPos < dataLength) continue;
    // A loop that ends exactly at the region's end has rest 0 and wraps at the next fill.
    if (looping && rest > 0) {
      // The loop goes on from the sound's first byte inside the same region.
      readPos = 0;
      if (rest <= dataLength && Rewind() && Deliver(to + n, rest)) {
        readPos = rest;
      } else {
        looping = 0;
        readPos = dataLength;
      }
    }
    if (looping) continue;
    std::memset(to + n, Silence(), static_cast<size_t>(rest));
    state = 2;
  }
  // Recorded only when the state first turns 2. Later fills add only silence and must not move the
  // mark, or Refill would wait for the wrong half.
  if (stateBefore != 2 && state == 2) lastDataHalf = offset;
  buffer->Unlock(part[0], size[0], part[1], size[1]);
  return 1;
}

void CSoundChannel::Refill() {
  if (!buffer) return;
  if (streamSize == 0) {
    DWORD status = 0;
    if (buffer->GetStatus(&status) == DS_OK && (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING))) return;
    Stop();
    return;
  }
  DWORD play = 0, write = 0;
  if (buffer->GetCurrentPosition(&play, &write) != DS_OK) {
    Stop();
    return;
  }
  const int h = streamSize / 2;
  const int playing = static_cast<int>(play) < h ? 0 : h;
  if (playing == refillOffset) return;
  // The last data is heard once the cursor has left the half holding it; until then
  // the half just left takes silence.
  if (state == 2 && refillOffset == lastDataHalf) {
    // With the 40000 bytes traced in Fill, the last data lies in the first half. When the cursor
    // leaves the second half, that one gets silence; when it next leaves the first, the sound has
    // been heard and the channel ends.
    Stop();
    return;
  }
  if (!Fill(h, refillOffset)) {
    Stop();
    return;
  }
  refillOffset = playing;
}

void CSoundChannel::Stop() {
  if (buffer) {
    buffer->Stop();
    buffer->Release();
    if (state != 0 && entry) entry->state = kSoundStopped;
  }
  if (file) CloseHandle(file);
  entry = nullptr;
  state = 0;
  buffer = nullptr;
  file = nullptr;
  looping = 0;
  readPos = 0;
  dataLength = 0;
  streamSize = 0;
  refillOffset = 0;
  lastDataHalf = 0;
}

// ---- system

CSoundSystem::~CSoundSystem() {
  bool busy = directSound || timerId;
  for (const CSoundChannel& c : channels) busy = busy || c.state != 0;
  if (busy) Shutdown();
}

int CSoundSystem::Start(HWND w) {
  window = w;
  if (directSound) return 1;
  const char* failure = nullptr;
  timerId = SetTimer(nullptr, 0, kSoundRefillMs, SoundTimerProc);
  if (timerId == 0) {
    failure = kCreateFailed;
  } else if (DirectSoundCreate(nullptr, &directSound, nullptr) != DS_OK) {
    directSound = nullptr;
    failure = kCreateFailed;
  } else if (directSound->SetCooperativeLevel(window, DSSCL_PRIORITY) != DS_OK) {
    failure = kCooperativeFailed;
  } else {
    DSBUFFERDESC desc{};
    desc.dwSize = kDescSize;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (directSound->CreateSoundBuffer(&desc, &primaryBuffer, nullptr) != DS_OK) {
      primaryBuffer = nullptr;
      failure = kPrimaryFailed;
    }
  }
  if (!failure) return 1;
  AppPrintf(&theApp, "%s", failure);
  // This also clears what the earlier steps made, the timer included, so a failed start leaves
  // nothing open and may be tried again.
  Shutdown();
  return 0;
}

void CSoundSystem::Play(SoundEntry* entry) {
  CSoundChannel* channel = FindFreeChannel();
  if (!channel || !channel->Start(directSound, entry, entry->group == kLoopingGroup)) return;
  // Set after Start, since freeing a channel may just have marked this same entry stopped.
  entry->state = kSoundPlaying;
  entry->startTime = timeGetTime();
}

CSoundChannel* CSoundSystem::FindFreeChannel() {
  for (CSoundChannel& c : channels)
    if (c.state == 0) return &c;
  // State 2 means delivered, not yet heard: a short sound that does not loop is in it from its
  // start. With no idle channel, the first such one in the array is cut off for the new sound. If
  // all are in state 1, the new sound is dropped.
  for (CSoundChannel& c : channels)
    if (c.state == 2) {
      c.Stop();
      return &c;
    }
  return nullptr;
}

void CSoundSystem::RefillAll() {
  for (CSoundChannel& c : channels)
    if (c.state != 0) c.Refill();
}

void CSoundSystem::Shutdown() {
  for (CSoundChannel& c : channels) c.Stop();
  if (primaryBuffer) {
    primaryBuffer->Stop();
    primaryBuffer->Release();
  }
  if (directSound) directSound->Release();
  primaryBuffer = nullptr;
  directSound = nullptr;
  // A timer message already queued can still arrive after KillTimer; by then the channels are idle
  // and RefillAll passes them over.
  if (timerId) {
    KillTimer(nullptr, timerId);
    timerId = 0;
  }
}

void CALLBACK SoundTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // A timer call that comes in while another is running leaves the refilling to the outer one.
  if (g_refillDepth++ == 0) theSoundSystem.RefillAll();
  --g_refillDepth;
}
