/*
 * Plays sound effects on a set of channels and streams one music track from disk, through a sound
 * library loaded at run time. Effects and music share one driver: StartSoundDriver brings it up
 * for whichever starts first, and ReleaseSoundDriver takes it down once neither is running.
 * Effects play straight from locked resources, which StopChannel releases. Music goes through
 * MusicRing, filled by RefillMusic from the idle hook and emptied by NextMusicBlock, which the
 * library calls. ShutdownSound runs as an exit hook and undoes the setup.
 */
#include "lib/Sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/windows.h"
#include "lib/Display.h"
#include "lib/ExitHooks.h"
#include "lib/Input.h"
#include "lib/Memory.h"
#include "lib/Paths.h"
#include "lib/ResourceFile.h"

uint32_t SoundState = 0;
WORD SoundDriver = SOS_NO_HANDLE;
// The ages rank the effect channels from 0, used longest ago, to 7, used last. The last element is
// the music channel, which takes no part in the ranking.
SoundChannel SoundChannels[kEffectChannels + 1] = {
    {0, SOS_NO_HANDLE, {}, 0}, {0, SOS_NO_HANDLE, {}, 1}, {0, SOS_NO_HANDLE, {}, 2}, {0, SOS_NO_HANDLE, {}, 3},
    {0, SOS_NO_HANDLE, {}, 4}, {0, SOS_NO_HANDLE, {}, 5}, {0, SOS_NO_HANDLE, {}, 6}, {0, SOS_NO_HANDLE, {}, 7},
    {0, SOS_NO_HANDLE, {}, 0}};
uint32_t EffectsVolume = 255, MusicVolume = 255;
uint32_t NextSoundPan = kPanCentre;
uint32_t MusicTrack = 0;
uint8_t MusicRing[kMusicBlocks][kMusicBlockSize];
// MusicWriteIndex is the next block to fill and is moved by RefillMusic; MusicPlayIndex is the
// block being played and is moved by NextMusicBlock. While music plays, each side stores only its
// own index.
std::atomic<uint32_t> MusicWriteIndex{0}, MusicPlayIndex{0};

namespace {

constexpr WORD kCapsNeeded = SOS_CAPS_MIXING | SOS_CAPS_16BIT | SOS_CAPS_STEREO;  // 0x19

// The library's entry points; all set or all none.
struct SoundLibrary {
  HMODULE module;
  PSOSTIMERINITSYSTEM timerInit;
  PSOSDIGIDETECTINIT detectInit;
  PSOSDIGIDETECTFINDFIRST detectFindFirst;
  PSOSDIGIDETECTUNINIT detectUnInit;
  PSOSDIGIINITSYSTEM initSystem;
  PSOSDIGIINITDRIVER initDriver;
  PSOSDIGISETACTIVEWINDOW setActiveWindow;
  PSOSDIGIACQUIREDRIVER acquireDriver;
  PSOSDIGISTARTSAMPLE startSample;
  PSOSDIGISAMPLEDONE sampleDone;
  PSOSDIGISTOPSAMPLE stopSample;
  PSOSDIGISETSAMPLEVOLUME setSampleVolume;
  PSOSDIGIUNINITDRIVER unInitDriver;
  PSOSDIGIRELEASEDRIVER releaseDriver;
  PSOSDIGIUNINITSYSTEM unInitSystem;
  PSOSTIMERUNINITSYSTEM timerUnInit;
};
SoundLibrary g_sos{};
_SOS_DIGI_DRIVER g_driverRecord{};

// Set when music or effects are started, so that ShutdownSound stops just what was used.
void (*g_musicStopHook)() = nullptr;
void (*g_effectsStopHook)() = nullptr;

// Music.
HANDLE g_musicFile = INVALID_HANDLE_VALUE;
uint32_t g_musicSize = 0;
// Byte offset in the music file of the next read, kept in step with the file pointer.
uint32_t g_musicPosition = 0;
bool g_refillInstalled = false;
// The idle hook found when music started; RefillMusic passes control on to it.
void (*g_previousIdleHook)() = nullptr;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool Playable(const SoundFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate != 0;
}

template <typename T>
bool Find(HMODULE module, const char* name, T* entry) {
  *entry = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  // A missing export gives false, which ends the chain of lookups in LoadSoundLibrary.
  return *entry != nullptr;
}

// Win32s answers the high bit with a major version below 4.
const char* SoundLibraryName() {
  DWORD version = GetVersion();
  // Windows 95 sets the high bit too, but with major version 4, so it gets the second name.
  bool win32s = (version & 0x80000000u) && (version & 0xFF) < 4;
  return win32s ? "sos32s03.dll" : "sos9503.dll";
}

void LoadSoundLibrary() {
  HMODULE m = LoadLibraryA(SoundLibraryName());
  if (!m) return;
  // Collected in a local copy, so g_sos never holds a partly filled table.
  SoundLibrary l{};
  l.module = m;
  bool all = Find(m, "sosTIMERInitSystem", &l.timerInit) && Find(m, "sosDIGIDetectInit", &l.detectInit) &&
             Find(m, "sosDIGIDetectFindFirst", &l.detectFindFirst) &&
             Find(m, "sosDIGIDetectUnInit", &l.detectUnInit) && Find(m, "sosDIGIInitSystem", &l.initSystem) &&
             Find(m, "sosDIGIInitDriver", &l.initDriver) &&
             Find(m, "sosDIGISetActiveWindow", &l.setActiveWindow) &&
             Find(m, "sosDIGIAcquireDriver", &l.acquireDriver) && Find(m, "sosDIGIStartSample", &l.startSample) &&
             Find(m, "sosDIGISampleDone", &l.sampleDone) && Find(m, "sosDIGIStopSample", &l.stopSample) &&
             Find(m, "sosDIGISetSampleVolume", &l.setSampleVolume) &&
             Find(m, "sosDIGIUnInitDriver", &l.unInitDriver) && Find(m, "sosDIGIReleaseDriver", &l.releaseDriver) &&
             Find(m, "sosDIGIUnInitSystem", &l.unInitSystem) && Find(m, "sosTIMERUnInitSystem", &l.timerUnInit);
  if (!all) {  // an incomplete library is as good as none
    FreeLibrary(m);
    return;
  }
  g_sos = l;
  SoundState |= kSoundLibraryLoaded;
}

bool Loaded() { return (SoundState & kSoundLibraryLoaded) != 0; }

void StopEffects() {
  for (int ch = 0; ch < kEffectChannels; ++ch) StopChannel(ch);
  // The flag has to go before the release, because ReleaseSoundDriver does nothing while a started
  // flag is set. Channels are stopped earlier still, while the driver exists.
  SoundState &= ~kSoundEffectsStarted;
  ReleaseSoundDriver();
}

void StopMusic() {
  // Track 0 stops the playing one, closes its file and takes RefillMusic off the idle hook.
  StartMusicTrack(0);
  SoundState &= ~kSoundMusicStarted;
  ReleaseSoundDriver();
}

bool ReadMusic(void* into, uint32_t n) {
  DWORD got = 0;
  // A short read counts as failure, so callers never use a partly filled buffer as if it were
  // whole.
  return n == 0 || (ReadFile(g_musicFile, into, n, &got, nullptr) && got == n);
}

void CloseMusicFile() {
  if (g_musicFile != INVALID_HANDLE_VALUE) CloseHandle(g_musicFile);
  g_musicFile = INVALID_HANDLE_VALUE;
}

// Fills one block from the file position, going on from byte 44 at the file's end.
void FillMusicBlock(uint8_t* block) {
  uint32_t filled = 0;
  while (filled < kMusicBlockSize) {
    if (g_musicPosition >= g_musicSize) {
      SetFilePointer(g_musicFile, static_cast<LONG>(kWaveHeaderSize), nullptr, FILE_BEGIN);
      g_musicPosition = kWaveHeaderSize;
    }
    // Reads up to the end of the block or of the file, whichever is nearer. With 1000 bytes left
    // in the file, the block gets those and the loop takes the rest from after the header.
    uint32_t n = std::min(kMusicBlockSize - filled, g_musicSize - g_musicPosition);
    if (!ReadMusic(block + filled, n)) {  // a file that shrank or will not read: silence
      std::memset(block + filled, 0, kMusicBlockSize - filled);
      // Marks the end as reached, so the next block seeks back to the start of the sound data and
      // tries again.
      g_musicPosition = g_musicSize;
      return;
    }
    filled += n;
    g_musicPosition += n;
  }
}

}  // namespace

bool ReadSoundFormat(const uint8_t* data, uint32_t size, SoundFormat* format) {
  // Data without the "RIFF" mark is taken as raw 8-bit mono samples from its first byte; only an
  // empty resource fails then.
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
    // This also makes sure that there are 44 bytes, which the length field read at 40 needs.
    if (!ReadMusicHeader(data, size, format)) return false;
    format->length = std::min(Get32(data + 40), size - kWaveHeaderSize);  // never past the resource
    return true;
  }
  *format = SoundFormat{0, size, kRawSoundRate, 8, 1};
  return size != 0;
}

bool ReadMusicHeader(const uint8_t* header, uint32_t size, SoundFormat* format) {
  // The fields are read at fixed places, so the sound data must start at byte 44. StartMusicTrack
  // passes the header alone, which makes the length here 0, and sets its own block length.
  if (size < kWaveHeaderSize) return false;
  *format = SoundFormat{kWaveHeaderSize, size - kWaveHeaderSize, Get32(header + 24), Get16(header + 34),
                        Get16(header + 22)};
  return Playable(*format);
}

DWORD SoundVolumeWord(uint32_t volume) {
  // Scales 0-255 to 0-0x7F80 and puts it in both halves of the word: 255 gives 0x7F807F80, 128
  // gives 0x40004000.
  DWORD half = (std::min<uint32_t>(volume, 255) << 7) & 0xFFFF;
  return half | half << 16;
}

void FillSampleDescriptor(_SOS_SAMPLE* d, const uint8_t* data, const SoundFormat& format, uint32_t volume,
                          uint32_t pan) {
  *d = _SOS_SAMPLE{};
  // Points straight into the caller's data without a copy, so that memory must stay in place for
  // as long as the sample plays.
  d->pSample = reinterpret_cast<PSTR>(const_cast<uint8_t*>(data + format.offset));
  d->wLength = format.length;
  d->wKind = 10;
  d->wVolume = SoundVolumeWord(volume);
  d->wRate = format.rate;
  d->wBitsPerSample = format.bits;
  d->wChannels = format.channels;
  // Wave data is unsigned at 8 bits and signed at 16.
  d->wFormat = format.bits == 8 ? SOS_FORMAT_UNSIGNED : 0;
  d->wPanPosition = pan;
}

// On failure the cleanup is left to the caller: StartSoundEffects and StartMusicSystem answer
// false with their stop routine, which ends in ReleaseSoundDriver.
bool StartSoundDriver() {
  // Music or effects already run, so the shared driver is up.
  if (SoundState & (kSoundMusicStarted | kSoundEffectsStarted)) return true;
  // Done once until ShutdownSound clears the flag. If the library can't be loaded, later starts
  // fail at the next test without looking for it again.
  if (!(SoundState & kSoundSetUp)) {
    RegisterExitHook(ShutdownSound);
    SoundState |= kSoundSetUp;
    if (!Loaded()) LoadSoundLibrary();
    if (Loaded()) g_sos.timerInit(0);
  }
  if (!Loaded() || g_sos.detectInit(2, 0) != SOS_ERR_NO_ERROR) {
    RecordLibraryError("Can't init the digital detector\n");
    return false;
  }
  if (g_sos.detectFindFirst(&g_driverRecord) != SOS_ERR_NO_ERROR || g_sos.detectUnInit() != SOS_ERR_NO_ERROR) {
    RecordLibraryError("Can't find a digital driver\n");
    return false;
  }
  g_sos.initSystem(0, 0);
  g_driverRecord.wDriverType = 2;
  g_driverRecord.wInitialised = 1;
  // All three capabilities must be there; a driver with just one or two of them is refused.
  if ((g_driverRecord.wCapabilities & kCapsNeeded) != kCapsNeeded) {
    RecordLibraryError("Digital driver can't handle my needs\n");
    return false;
  }
  g_driverRecord.wCapsWanted = kCapsNeeded;
  g_driverRecord.wTimerRate = 120;
  g_driverRecord.hWndMain = DisplayWindow;
  g_driverRecord.hWndFocus = DisplayWindow;
  g_driverRecord.wBufferSize = 512;
  g_driverRecord.wBuffers = 64;
  g_driverRecord.wVoices = 24;
  if (g_sos.initDriver(&g_driverRecord, &SoundDriver) != SOS_ERR_NO_ERROR) {
    // Other functions compare SoundDriver with SOS_NO_HANDLE to see whether there is a driver, so
    // a failed start must leave that value.
    SoundDriver = SOS_NO_HANDLE;
    RecordLibraryError("Couldn't init the digital driver\n");
    return false;
  }
  g_sos.setActiveWindow(SoundDriver, DisplayWindow);
  g_sos.acquireDriver(0);
  return true;
}

void ReleaseSoundDriver() {
  // Stopping music while effects are running ends here, since the effects still need the driver.
  if ((SoundState & (kSoundMusicStarted | kSoundEffectsStarted)) || !Loaded()) return;
  if (SoundDriver != SOS_NO_HANDLE) {
    g_sos.unInitDriver(SoundDriver);
    SoundDriver = SOS_NO_HANDLE;
  }
  g_sos.releaseDriver(0, 0);
  g_sos.unInitSystem();
}

void ShutdownSound() {
  void (*musicStop)() = g_musicStopHook;
  void (*effectsStop)() = g_effectsStopHook;
  // Cleared before the calls, so a second shutdown finds nothing left to stop.
  g_musicStopHook = g_effectsStopHook = nullptr;
  if (musicStop) musicStop();
  if (effectsStop) effectsStop();
  // The stop routines above still call into the library, so it is unloaded after them.
  if (Loaded()) {
    g_sos.timerUnInit();
    FreeLibrary(g_sos.module);
  }
  // Clears the entry points, which are invalid once the library is unloaded.
  g_sos = SoundLibrary{};
  SoundState &= ~(kSoundSetUp | kSoundLibraryLoaded);
}

void StartSoundEffects() {
  // Set before the driver is started, so the stop routine is known to ShutdownSound even if the
  // start fails.
  g_effectsStopHook = StopEffects;
  if (!StartSoundDriver()) {
    StopEffects();
    return;
  }
  NextSoundPan = kPanCentre;
  SoundState |= kSoundEffectsStarted;
  SetEffectsLevel(255);
}

void StartMusicSystem() {
  g_musicStopHook = StopMusic;
  if (!StartSoundDriver()) {
    StopMusic();
    return;
  }
  SoundState |= kSoundMusicStarted;
  SetMusicLevel(255);
}

// Returns the channel, or -1 if nothing was started. With kStopSoundFirst in the id, copies of the
// same sound are stopped first; without it, only finished channels are cleared.
int PlaySoundEffect(uint32_t id) {
  ReapSounds(id & kStopSoundFirst ? id & ~kStopSoundFirst : 0);
  id &= ~kStopSoundFirst;
  if (id == 0 || EffectsVolume == 0 || !(SoundState & kSoundEffectsStarted)) return -1;
  // A sound that is missing or won't load should just stay silent, so errors are made non-fatal
  // for the load and the former setting is restored after it.
  bool fatal = SetErrorsFatal(false);
  MemHandle h = LoadResourceHandle(id, kTypeSound);
  SetErrorsFatal(fatal);
  if (!h) return -1;
  auto* data = static_cast<const uint8_t*>(LockHandle(h));
  SoundFormat format;
  if (!data || !ReadSoundFormat(data, GetHandleSize(h), &format)) {
    if (data) ReleaseResource(id, kTypeSound);
    return -1;
  }
  int ch = -1;
  for (int i = 0; i < kEffectChannels && ch < 0; ++i)
    if (SoundChannels[i].id == 0) ch = i;
  // No channel is free, so the one with age 0, used longest ago, gives way.
  if (ch < 0) {
    ch = kEffectChannels - 1;
    for (int i = 0; i < kEffectChannels - 1; ++i)
      if (SoundChannels[i].age == 0) {
        ch = i;
        break;
      }
    StopChannel(ch);
  }
  SoundChannel& c = SoundChannels[ch];
  c.id = static_cast<int32_t>(id);
  FillSampleDescriptor(&c.descriptor, data, format, EffectsVolume, NextSoundPan);
  // The channel keeps its id even if the start fails; the next ReapSounds sees the missing sample
  // handle and frees it.
  if (g_sos.startSample(SoundDriver, &c.descriptor, &c.sample) != SOS_ERR_NO_ERROR) c.sample = SOS_NO_HANDLE;
  uint32_t previous = c.age;
  // Closes the gap the channel leaves in the ranking, so the ages stay distinct. If the channel of
  // age 2 is used, 3 to 7 become 2 to 6, 0 and 1 stay, and it gets 7.
  for (int i = 0; i < kEffectChannels; ++i)
    if (SoundChannels[i].age >= previous && SoundChannels[i].age > 0) --SoundChannels[i].age;
  c.age = kEffectChannels - 1;
  // A pan set by the caller holds for one sound.
  NextSoundPan = kPanCentre;
  return ch;
}

// Takes a channel number with kReapChannel set, a sound id to stop wherever it plays, or 0 for
// neither. Finished channels are then cleared in all three cases, provided there is a driver to
// ask.
void ReapSounds(uint32_t id) {
  if (id & kReapChannel) {
    uint32_t ch = id & 0x3FFF;
    // The limit keeps the music channel out of reach here.
    if (ch < static_cast<uint32_t>(kEffectChannels)) StopChannel(static_cast<int>(ch));
  } else if (id != 0) {
    for (int ch = 0; ch < kEffectChannels; ++ch)
      if (SoundChannels[ch].id == static_cast<int32_t>(id)) StopChannel(ch);
  }
  if (!Loaded() || SoundDriver == SOS_NO_HANDLE) return;
  for (int ch = 0; ch < kEffectChannels; ++ch) {
    SoundChannel& c = SoundChannels[ch];
    if (c.id != 0 && (c.sample == SOS_NO_HANDLE || g_sos.sampleDone(SoundDriver, c.sample))) StopChannel(ch);
  }
}

void StopChannel(int channel) {
  if (channel < 0 || channel > kMusicChannel) return;
  SoundChannel& c = SoundChannels[channel];
  if (c.id == 0) return;
  if (c.sample != SOS_NO_HANDLE && Loaded()) g_sos.stopSample(SoundDriver, c.sample);
  c.sample = SOS_NO_HANDLE;
  int32_t id = c.id;
  // Cleared before the search below, so this channel doesn't count as a user of its own sound.
  c.id = 0;
  // Music plays from MusicRing and has no resource to release.
  if (id == kMusicSoundId) return;
  // The resource is shared by channels playing the same id. With sound 12 on channels 1 and 4,
  // stopping 1 keeps it and stopping 4 releases it.
  for (int ch = 0; ch < kEffectChannels; ++ch)
    if (SoundChannels[ch].id == id) return;
  ReleaseResource(static_cast<uint32_t>(id), kTypeSound);
}

void MusicTrackPath(uint32_t track, char path[20]) {
  // The remainder keeps the number to two digits, so "8:Music:Song07.Wav" and its end mark take 19
  // of the 20 bytes. The 8 is the start directory prefix.
  std::snprintf(path, 20, "8:Music:Song%02u.Wav", track % 100);
}

void StartMusicTrack(uint32_t track) {
  // Without a driver, any request becomes a stop.
  if (SoundDriver == SOS_NO_HANDLE) track = 0;
  // Asking for the track already playing lets it go on without a restart.
  if (track == MusicTrack) return;
  // The sample is stopped before its file is closed and the ring is filled anew.
  if (SoundChannels[kMusicChannel].id == kMusicSoundId) StopChannel(kMusicChannel);
  CloseMusicFile();
  if (g_refillInstalled) {
    IdleHook = g_previousIdleHook;
    g_refillInstalled = false;
  }
  // Stays 0 until the new track is set up, so one that failed can be asked for again.
  MusicTrack = 0;
  if (track == 0) return;

  char path[20];
  MusicTrackPath(track, path);
  // The walk to the file changes the current directory: open the file from where it
  // ends, then go back, so that later plain names stay beside the program.
  char saved[MAX_PATH];
  DWORD savedLength = GetCurrentDirectoryA(sizeof saved, saved);
  char* native = ToNativePath(path);
  if (native)
    g_musicFile = CreateFileA(native, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  FreePointer(native);
  if (savedLength > 0 && savedLength < sizeof saved) SetCurrentDirectoryA(saved);
  if (g_musicFile == INVALID_HANDLE_VALUE) return;
  DWORD size = GetFileSize(g_musicFile, nullptr);
  g_musicSize = size == INVALID_FILE_SIZE ? 0 : size;
  uint8_t header[kWaveHeaderSize];
  SoundFormat format;
  // Reading the header also leaves the file pointer at the first sound byte, which is why
  // g_musicPosition can start there without a seek.
  if (g_musicSize < kMusicBlockSize || !ReadMusic(header, kWaveHeaderSize) ||
      !ReadMusicHeader(header, kWaveHeaderSize, &format)) {
    CloseMusicFile();
    return;
  }
  SoundChannel& music = SoundChannels[kMusicChannel];
  format.length = kMusicBlockSize;
  FillSampleDescriptor(&music.descriptor, MusicRing[0], SoundFormat{0, kMusicBlockSize, format.rate, format.bits,
                                                                    format.channels},
                       MusicVolume, kPanCentre);
  music.descriptor.wKind = 0;
  // The library calls this for the next block, so the descriptor's one block becomes an endless
  // stream.
  music.descriptor.pfnNextBuffer = NextMusicBlock;

  MusicWriteIndex.store(0);
  // Playing is put at the last block so that the refill stops just short of it: with four blocks
  // it would fill 0, 1 and 2.
  MusicPlayIndex.store(kMusicBlocks - 1);
  g_musicPosition = kWaveHeaderSize;
  g_previousIdleHook = IdleHook;
  IdleHook = RefillMusic;
  g_refillInstalled = true;
  while (MusicWriteIndex.load() != kMusicBlocks - 1) RefillMusic();

  // Block 0 is the one in the descriptor. The index must be right before the sample starts, as
  // NextMusicBlock may be called from then on.
  MusicPlayIndex.store(0);
  music.id = kMusicSoundId;
  if (g_sos.startSample(SoundDriver, &music.descriptor, &music.sample) != SOS_ERR_NO_ERROR)
    music.sample = SOS_NO_HANDLE;
  MusicTrack = track;
}

void RefillMusic() {
  while (g_musicFile != INVALID_HANDLE_VALUE) {
    uint32_t write = MusicWriteIndex.load(std::memory_order_relaxed);
    // The block being played is never overwritten; reaching it means the ring is full.
    if (write == MusicPlayIndex.load(std::memory_order_acquire)) break;
    FillMusicBlock(MusicRing[write]);
    // Published after the block is filled; the release store pairs with the acquire load in
    // NextMusicBlock, so a block seen as ready has its data.
    MusicWriteIndex.store((write + 1) % kMusicBlocks, std::memory_order_release);
  }
  if (g_previousIdleHook && g_refillInstalled) g_previousIdleHook();
}

void NextMusicBlock(_SOS_SAMPLE* descriptor) {
  uint32_t play = MusicPlayIndex.load(std::memory_order_relaxed);
  uint32_t next = (play + 1) % kMusicBlocks;
  if (next == MusicWriteIndex.load(std::memory_order_acquire)) next = play;  // not filled yet: play it again
  descriptor->pSample = reinterpret_cast<PSTR>(MusicRing[next]);
  descriptor->wLength = kMusicBlockSize;
  MusicPlayIndex.store(next, std::memory_order_release);
}

void SetMusicLevel(uint32_t volume) {
  MusicVolume = std::min<uint32_t>(volume, 255);
  SoundChannel& music = SoundChannels[kMusicChannel];
  // A playing track changes at once; otherwise the stored level is used when the next one starts.
  if (music.id == kMusicSoundId && music.sample != SOS_NO_HANDLE && Loaded())
    g_sos.setSampleVolume(SoundDriver, music.sample, SoundVolumeWord(MusicVolume));
}

// Applies to effects started from now on, not to those already playing. At 0, PlaySoundEffect
// starts none.
void SetEffectsLevel(uint32_t volume) { EffectsVolume = std::min<uint32_t>(volume, 255); }
