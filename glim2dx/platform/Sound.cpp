/*
 * Plays music, speech and effects through DirectSound, one buffer to a channel. PlaySample and
 * PlayMusic only fill in a channel and mark it queued; ServiceSound, called repeatedly from the
 * main loop, moves each channel through its states and does the reading, decoding and writing.
 * Channel 0 streams music, 1 speech and 2 long samples in parts, while 3 and 4 hold a short effect
 * whole. Music follows a list of segments that can jump or end, and g_listIndex keeps the place in
 * it. With sound off g_sound is null and the playing calls return at once.
 */
#include "platform/Sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/crt.h"
#include "host/windows.h"
#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/SampleDecoders.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "runtime/Background.h"
#include "runtime/SystemVars.h"

namespace {

// The decoded size of one streamed part: 690 blocks of 64 bytes, about one second at 44100 bytes a
// second. A stream buffer holds three such parts, an effect buffer two.
constexpr DWORD kHalf = 44160;
constexpr DWORD kStreamBufferBytes = 3 * kHalf;
constexpr DWORD kEffectBufferBytes = 2 * kHalf;
// About half a second of silence, written behind the last data so that old buffer contents are not
// heard before the end is noticed.
constexpr DWORD kSilenceBytes = 22080;
constexpr uint32_t kSpeechPart = 17250;  // 690 blocks of 25
constexpr uint32_t kMusicPart = 22770;   // 690 blocks of 33
// One byte more than a speech part. Anything shorter decodes to at most kHalf and so fits an
// effect buffer; this length and above is streamed.
constexpr uint32_t kLongSample = 17251;
constexpr int kMaxPan = 320;
constexpr int kMaxHeard = 640;
constexpr int kMusicChannel = 0, kSpeechChannel = 1, kLongChannel = 2;
constexpr int kSegmentWords = 5;
constexpr const char* kSampleFile = "english.smp";
constexpr const char* kIndexFile = "english.idx";

struct Channel {
  IDirectSoundBuffer* buffer;
  DWORD size;
  // The offset where the next data goes, kept by this code; it is not DirectSound's own write
  // cursor.
  DWORD writeCursor;
  // The free space seen at the previous service while ending; a drop below it shows that the play
  // cursor has passed the write cursor.
  DWORD lastFree;
  int state;
  int32_t sample, subSample;
  int repeat;
  int32_t x;
  int32_t volume;       // as it plays, after the position test
  int32_t askedVolume;  // as asked, for a repeat
  uint32_t compressedLeft;
  long filePosition;
  uint32_t startTick;
  DecoderState decoder;
  uint32_t decodedLeft;    // music: of the segment; effects: the decoded length
  LONG sentVolume;
};

IDirectSound* g_sound;
Channel g_channels[kSoundChannels];
uint8_t* g_scratch;
FILE* g_sampleFile;
long g_sampleFileSize;
const uint8_t* g_index;
uint32_t g_sampleCount;
FILE* g_musicFile;
long g_musicFileSize;
char g_musicName[64];
DataHandle g_musicList, g_segments;
int32_t g_musicNumber = -1;
// Counted from the start of the current list, whose word 0 is the link to the next list. While a
// segment plays this already stands on the word after it.
int32_t g_listIndex;
int g_dimmed;
int32_t g_dimLevel;
int32_t g_fadeLevel, g_fadeStep;
LONG g_volumeTable[101];

void DirectSoundProblem(const char* text) { FatalError(25, text); }

// Maps 0-100 to DirectSound's hundredths of a decibel. 100 gives 0, 50 gives 3333.3 * log10(0.5) =
// -1003, and 0 is set apart because its logarithm does not exist.
void BuildVolumeTable() {
  g_volumeTable[0] = DSBVOLUME_MIN;
  for (int v = 1; v <= 100; ++v)
    g_volumeTable[v] = static_cast<LONG>(std::lround(10000.0 / 3.0 * std::log10(v / 100.0)));
}

bool SetVolume(Channel& c, LONG volume) {
  if (c.buffer->SetVolume(volume) != DS_OK) {
    DirectSoundProblem("SetVolume Failed");
    return false;
  }
  c.sentVolume = volume;
  return true;
}

bool Stop(Channel& c) {
  if (c.buffer->Stop() != DS_OK) {
    DirectSoundProblem("Stop() failed!");
    return false;
  }
  return true;
}

bool Play(Channel& c, DWORD flags) {
  if (c.buffer->Play(0, 0, flags) != DS_OK) {
    DirectSoundProblem("Play() failed!");
    return false;
  }
  return true;
}

// The buffer's free space behind its play cursor, from our write cursor; -1 after a fatal error.
int64_t FreeSpace(Channel& c) {
  DWORD play = 0, write = 0;
  if (c.buffer->GetCurrentPosition(&play, &write) != DS_OK) {
    DirectSoundProblem("GetCurrentPosition() failed!");
    return -1;
  }
  // The buffer is a ring, so a negative difference wraps. With size 132480, our cursor at 44160
  // and play at 1000, the difference is -43160 and 89320 bytes are free. Equal cursors read as 0,
  // a full buffer, which is right after three parts are written at the start.
  int64_t free = static_cast<int64_t>(play) - c.writeCursor;
  return free < 0 ? free + c.size : free;
}

// Reads `bytes` at `position` of a file, else fatal 5 with its name.
bool ReadAt(FILE* f, long position, uint8_t* into, size_t bytes, const char* name) {
  if (!f || std::fseek(f, position, SEEK_SET) != 0 || std::fread(into, 1, bytes, f) != bytes) {
    FatalError(5, name);
    return false;
  }
  return true;
}

bool ReadWordAt(long position, uint32_t& out) {
  uint8_t b[4];
  // Testing against the size minus 4 keeps the whole word inside the file. ReadAt raises its own
  // fatal error, so another is raised only when none is pending.
  if (position < 0 || position > g_sampleFileSize - 4 || !ReadAt(g_sampleFile, position, b, 4, kSampleFile)) {
    if (!PendingFatalCode()) FatalError(5, kSampleFile);
    return false;
  }
  out = ReadU32(b);
  return true;
}

// Writes `bytes` at the write cursor from `from`, or silence when none; the cursor wraps.
bool WriteAtCursor(Channel& c, const uint8_t* from, DWORD bytes) {
  if (bytes == 0) return true;
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A range that crosses the buffer's end comes back as two pieces: p1 up to the end and p2 from
  // the start. The source is split at n1 to match.
  if (c.buffer->Lock(c.writeCursor, bytes, &p1, &n1, &p2, &n2, 0) != DS_OK) {
    DirectSoundProblem("Lock() failed!");
    return false;
  }
  if (from) {
    std::memcpy(p1, from, n1);
    if (p2) std::memcpy(p2, from + n1, n2);
  } else {
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
  }
  c.writeCursor += bytes;
  if (c.writeCursor >= c.size) c.writeCursor -= c.size;
  if (c.buffer->Unlock(p1, n1, p2, n2) != DS_OK) {
    DirectSoundProblem("Unlock() failed!");
    return false;
  }
  return true;
}

// One streamed part: `compressed` bytes from the channel's file position, read into the
// end of the scratch block and decoded into its start; `decoded` of them are written.
bool WritePart(Channel& c, bool music, uint32_t compressed, uint32_t decoded) {
  const int blockBytes = music ? kBlock8Bytes : kBlock6Bytes;
  const int blocks = static_cast<int>(compressed / blockBytes);
  // The coded bytes sit at the end of the block so that decoding from the front never overtakes
  // unread input. For a full music part input starts at 21390; after n blocks output is at 64n and
  // input at 21390 + 33n, and the two meet only at n = 690.
  uint8_t* coded = g_scratch + kHalf - compressed;
  if (!ReadAt(music ? g_musicFile : g_sampleFile, c.filePosition, coded, compressed,
              music ? g_musicName : kSampleFile))
    return false;
  int16_t* out = reinterpret_cast<int16_t*>(g_scratch);
  if (music)
    DecodeBlocks8(out, coded, blocks, &c.decoder);
  else
    DecodeBlocks6(out, coded, blocks, &c.decoder);
  // Position and remainder advance together, so the next part carries on where this one stopped,
  // with the decoder state kept in the channel.
  c.filePosition += static_cast<long>(compressed);
  c.compressedLeft -= compressed;
  return WriteAtCursor(c, g_scratch, decoded);
}

// Speech and long samples: a full half while more than one is left, else the rest.
bool WriteSamplePart(Channel& c) {
  // Exactly 17250 bytes left counts as the last part, so no empty part follows. 40000 bytes go as
  // 17250, 17250 and 5500; the last is 220 blocks, or 14080 decoded bytes.
  const bool last = c.compressedLeft < kLongSample;
  const uint32_t part = last ? c.compressedLeft : kSpeechPart;
  if (!WritePart(c, false, part, part / kBlock6Bytes * kBlockOutputBytes)) return false;
  c.state = last ? SOUND_LAST_PART : SOUND_STREAMING;
  return true;
}

// The last part writes decodedLeft bytes, not whole blocks, so that padding in the final block is
// not heard between segments. A segment of 100000 bytes has 1563 blocks: two full parts leave 183
// blocks, which decode to 11712 bytes, of which 11680 are written.
bool WriteMusicPart(Channel& c) {
  if (c.compressedLeft > kMusicPart) {
    if (!WritePart(c, true, kMusicPart, kHalf)) return false;
    c.decodedLeft -= kHalf;
    c.state = SOUND_STREAMING;
    return true;
  }
  if (!WritePart(c, true, c.compressedLeft, c.decodedLeft)) return false;
  c.decodedLeft = 0;
  c.state = SOUND_LAST_PART;
  return true;
}

// Volumes of -1, 0 and 100 all mean the player's setting unchanged. Others scale it: a setting of
// 80 with a volume of 50 gives 40.
LONG StartVolume(int channel, int32_t volume) {
  const int setting = channel == kSpeechChannel ? Settings.voiceVolume : Settings.effectsVolume;
  if (volume == -1 || volume == 0 || volume == 100) return SoundVolume(setting);
  return SoundVolume(static_cast<int64_t>(setting) * volume / 100);
}

bool StartSound(Channel& c, int channel) {
  c.decoder = {};
  if (!Stop(c)) return false;
  c.buffer->SetCurrentPosition(0);
  c.writeCursor = 0;
  if (!SetVolume(c, StartVolume(channel, c.volume))) return false;
  SetSamplePan(c.buffer, c.x);
  // SetSamplePan returns nothing, so its failure is picked up from the pending fatal code.
  return !PendingFatalCode();
}

// Ends a looping stream in two stages. Once there is room, silence is written behind the data;
// from then on nothing is written, so the free space grows until the play cursor crosses the write
// cursor and it falls back, say from 132000 to 300. That fall is the end.
void DrainAndEnd(Channel& c, int channel) {
  if (c.state == SOUND_DRAINING) {
    const int64_t free = FreeSpace(c);
    if (free < static_cast<int64_t>(kSilenceBytes)) return;
    if (!WriteAtCursor(c, nullptr, kSilenceBytes)) return;
    c.lastFree = static_cast<DWORD>(free - kSilenceBytes);
    c.state = SOUND_ENDING;
    return;
  }
  const int64_t free = FreeSpace(c);
  if (free < 0) return;
  if (free >= c.lastFree) {
    c.lastFree = static_cast<DWORD>(free);
    return;
  }
  // The play cursor has passed the silence after the data.
  if (!Stop(c)) return;
  c.state = SOUND_IDLE;
  if (channel == kMusicChannel) {
    g_musicNumber = -1;
  } else if (c.repeat) {
    // The channel is already idle here, so the sample can be queued afresh. The volume as asked is
    // passed because PlaySample repeats the position test: 80 halved to 40 would otherwise become
    // 20 on the next round.
    PlaySample(0, c.sample, c.subSample, c.repeat, c.x, c.askedVolume);
  }
}

void ServiceStream(int channel) {
  Channel& c = g_channels[channel];
  switch (c.state) {
    case SOUND_QUEUED:
      // WriteSamplePart sets the next state itself, and data is in the buffer before it starts to
      // play.
      if (!StartSound(c, channel) || !WriteSamplePart(c)) return;
      Play(c, DSBPLAY_LOOPING);
      break;
    case SOUND_STREAMING: {
      const int64_t free = FreeSpace(c);
      // A failed position query gives -1, which is below kHalf, so nothing is written then either.
      if (free >= static_cast<int64_t>(kHalf)) WriteSamplePart(c);
      break;
    }
    case SOUND_LAST_PART:
      c.state = SOUND_DRAINING;
      break;
    case SOUND_DRAINING:
    case SOUND_ENDING:
      DrainAndEnd(c, channel);
      break;
  }
}

void ServiceEffect(int channel) {
  Channel& c = g_channels[channel];
  if (c.state == SOUND_QUEUED) {
    if (!StartSound(c, channel)) return;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The write cursor was just set to 0, so locking the full size gives one piece with no wrap; a
    // second piece is treated as an error.
    if (c.buffer->Lock(c.writeCursor, c.size, &p1, &n1, &p2, &n2, 0) != DS_OK) {
      DirectSoundProblem("Lock() failed!");
      return;
    }
    if (p2 && n2) {
      DirectSoundProblem("This is surprising!");
      return;
    }
    const uint32_t blocks = c.compressedLeft / kBlock6Bytes;
    c.decodedLeft = blocks * kBlockOutputBytes;
    if (!ReadAt(g_sampleFile, c.filePosition, g_scratch, c.compressedLeft, kSampleFile)) return;
    // The effect is decoded straight into the sound buffer and the rest is zeroed. 10000 coded
    // bytes are 400 blocks, or 25600 decoded bytes, leaving 62720 bytes of silence.
    DecodeBlocks6(static_cast<int16_t*>(p1), g_scratch, static_cast<int>(blocks), &c.decoder);
    std::memset(static_cast<uint8_t*>(p1) + c.decodedLeft, 0, n1 - c.decodedLeft);
    if (c.buffer->Unlock(p1, n1, p2, n2) != DS_OK) {
      DirectSoundProblem("Unlock() failed!");
      return;
    }
    if (!Play(c, 0)) return;
    c.state = SOUND_DRAINING;
    return;
  }
  if (c.state != SOUND_DRAINING) return;
  // Finished once the play cursor has passed the decoded sound or the buffer stopped at
  // its end; the rest of the buffer is silence.
  DWORD status = 0, play = 0, write = 0;
  if (c.buffer->GetStatus(&status) != DS_OK) {
    DirectSoundProblem("GetStatus() failed!");
    return;
  }
  if (c.buffer->GetCurrentPosition(&play, &write) != DS_OK) {
    DirectSoundProblem("GetCurrentPosition() failed!");
    return;
  }
  if ((status & DSBSTATUS_PLAYING) && play < c.decodedLeft) return;
  if (!Stop(c)) return;
  // The decoded sound is still in the buffer, so a repeat only rewinds and plays, without touching
  // the file.
  if (c.repeat) {
    c.buffer->SetCurrentPosition(0);
    Play(c, 0);
  } else {
    c.state = SOUND_IDLE;
  }
}

// Word `index` of the music list chain; false after fatal 5.
bool ListWord(int64_t index, int32_t& out) {
  uint32_t w = 0;
  if (!DataWord(g_musicList, index, w)) return false;
  out = static_cast<int32_t>(w);
  return true;
}

// The start of list `music` in the chain: each list's word 0 is where the next one starts.
bool FindList(int32_t music, int64_t& start) {
  start = 0;
  for (int32_t n = 0; n < music; ++n) {
    int32_t next = 0;
    if (!ListWord(start, next)) return false;
    // Starts must rise along the chain. A link that stays or goes back would give a wrong list, so
    // it is reported as corrupt data.
    if (next <= start) {
      CorruptData(g_musicList);
      return false;
    }
    start = next;
  }
  return true;
}

// The next segment of the list: its record checked, the music file open and the
// channel's counters set for it.
bool StartSegment(Channel& c) {
  // Returns false both on a fatal error and when the list has ended; in the second case the
  // channel has been made idle.
  int64_t start = 0;
  int32_t segment = 0;
  if (!FindList(g_musicNumber, start) || !ListWord(start + g_listIndex, segment)) return false;
  // A restored list index may stand on the list's jump or its end rather than on a
  // segment: the jump is followed (a few at most, so a loop of jumps is refused) and the
  // end is silence.
  for (int jumps = 0; segment == -1 || segment == -2; ++jumps) {
    if (segment == -2) {
      c.state = SOUND_IDLE;
      return false;
    }
    int32_t k = 0;
    if (!ListWord(start + g_listIndex + 1, k)) return false;
    if (k < 0 || jumps >= 4) {
      CorruptData(g_musicList);
      return false;
    }
    g_listIndex = k;
    if (!ListWord(start + g_listIndex, segment)) return false;
  }
  // The index moves on before the segment plays, so SOUND_LAST_PART finds the following word
  // there, and a saved state resumes after this segment.
  ++g_listIndex;
  if (segment < 0) {
    CorruptData(g_musicList);
    return false;
  }
  // A segment record is five words. Segment 3 needs 20 words to be present and its record starts
  // at byte 60.
  const uint8_t* record = LockedWords(g_segments, (static_cast<uint32_t>(segment) + 1) * kSegmentWords);
  if (!record) return false;
  record += static_cast<size_t>(segment) * kSegmentWords * 4;
  if (ReadU32(record) != 1 || ReadU32(record + 8) != 16) {
    FatalError(27, "Music not 16 bit single channel!");
    return false;
  }
  const uint32_t decoded = ReadU32(record + 12), offset = ReadU32(record + 16);
  // The file is opened on the first segment after SetMusicFile and then kept open.
  // SetDataDirectory comes first because the name is relative, and it may wait for a disc.
  if (!g_musicFile) {
    SetDataDirectory();
    g_musicFile = fopen(g_musicName, "rb");
    if (!g_musicFile) {
      FatalError(4, g_musicName);
      return false;
    }
    std::fseek(g_musicFile, 0, SEEK_END);
    g_musicFileSize = std::ftell(g_musicFile);
  }
  // The decoded length is rounded up to whole blocks to get the coded length. The sum with the
  // offset is made in 64 bits so that large values cannot wrap past the size check.
  const uint64_t compressed = (static_cast<uint64_t>(decoded) + kBlockOutputBytes - 1) / kBlockOutputBytes * kBlock8Bytes;
  if (static_cast<uint64_t>(offset) + compressed > static_cast<uint64_t>(g_musicFileSize)) {
    FatalError(5, g_musicName);
    return false;
  }
  c.decoder = {};
  c.compressedLeft = static_cast<uint32_t>(compressed);
  c.decodedLeft = decoded;
  c.filePosition = static_cast<long>(offset);
  return true;
}

void ServiceMusic() {
  Channel& c = g_channels[kMusicChannel];
  switch (c.state) {
    case SOUND_NEXT_SEGMENT:
      // A part can be up to kHalf long, so the next segment waits until that much has been played.
      if (FreeSpace(c) < static_cast<int64_t>(kHalf)) return;
      [[fallthrough]];
    case SOUND_QUEUED: {
      const bool first = c.state == SOUND_QUEUED;
      if (!StartSegment(c)) return;
      // Only newly queued music rewinds the buffer and resets the volume. A following segment is
      // written at the current cursor while the previous one still plays, which joins them without
      // a gap.
      if (first) {
        if (!Stop(c)) return;
        c.buffer->SetCurrentPosition(0);
        c.writeCursor = 0;
        if (!SetVolume(c, SoundVolume(Settings.musicVolume))) return;
      }
      if (!WriteMusicPart(c)) return;
      Play(c, DSBPLAY_LOOPING);
      break;
    }
    case SOUND_STREAMING:
      if (FreeSpace(c) >= static_cast<int64_t>(kHalf)) WriteMusicPart(c);
      break;
    // The word after the segment decides what follows: -2 ends the music, -1 jumps to the index in
    // the word after it, and any other word is left for StartSegment to take.
    case SOUND_LAST_PART: {
      int64_t start = 0;
      int32_t word = 0;
      if (!FindList(g_musicNumber, start) || !ListWord(start + g_listIndex, word)) return;
      if (word == -2) {
        c.state = SOUND_DRAINING;
        return;
      }
      if (word == -1) {
        int32_t k = 0;
        if (!ListWord(start + g_listIndex + 1, k)) return;
        if (k < 0) {
          CorruptData(g_musicList);
          return;
        }
        g_listIndex = k;
      }
      c.state = SOUND_NEXT_SEGMENT;
      break;
    }
    case SOUND_DRAINING:
    case SOUND_ENDING:
      DrainAndEnd(c, kMusicChannel);
      break;
  }
}

bool MusicPlays() { return g_sound && g_channels[kMusicChannel].state != SOUND_IDLE; }


uint32_t SampleOffset(int32_t sample) {
  // 0 doubles as the answer for a number outside the index and for an entry without a sample.
  if (sample < 0 || static_cast<uint32_t>(sample) >= g_sampleCount) return 0;
  return ReadU32(g_index + 4 * static_cast<size_t>(sample));
}

}  // namespace

LONG SoundVolume(int64_t percent) {
  // Callers hand in products of settings and script values: keep them on the table.
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  return g_volumeTable[percent];
}

void ReleaseSound() {
  // The buffers are released before the DirectSound object that made them. Null pointers are
  // passed over, so this also works when sound never started or came up only in part.
  for (Channel& c : g_channels)
    if (c.buffer) c.buffer->Release();
  if (g_sound) g_sound->Release();
  if (g_sampleFile) std::fclose(g_sampleFile);
  if (g_musicFile) std::fclose(g_musicFile);
  g_sound = nullptr;
  g_sampleFile = g_musicFile = nullptr;
  for (Channel& c : g_channels) c = Channel{};
  g_scratch = nullptr;
  g_index = nullptr;
  g_sampleCount = 0;
  g_musicNumber = -1;
  g_listIndex = 0;
  g_dimmed = 0;
  g_musicList = g_segments = 0;
  g_musicName[0] = 0;
}

void InitSound() {
  ReleaseSound();
  BuildVolumeTable();
  char noSound[16];
  GetPrivateProfileStringA("Marrowick 2", "No Sound", "", noSound, sizeof noSound, kIniFile);
  // Leaving g_sound null is how sound is switched off. A failing DirectSoundCreate likewise only
  // warns and the game runs silent, whereas later set-up failures are fatal.
  if (_stricmp(noSound, "yes") == 0) return;
  if (DirectSoundCreate(nullptr, &g_sound, nullptr) != DS_OK) {
    g_sound = nullptr;
    MessageBoxA(MainWindow, "Could not initialise DirectSound", "Marrowick 2", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (g_sound->SetCooperativeLevel(MainWindow, DSSCL_NORMAL) != DS_OK) {
    DirectSoundProblem("SetCooperativeLevel() failed.");
    return;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  // The derived fields must agree: 22050 samples of 2 bytes make 44100 bytes a second.
  format.nSamplesPerSec = 22050;
  format.nAvgBytesPerSec = 44100;
  format.nBlockAlign = 2;
  format.wBitsPerSample = 16;
  for (int i = 0; i < kSoundChannels; ++i) {
    Channel& c = g_channels[i];
    c.size = i <= kLongChannel ? kStreamBufferBytes : kEffectBufferBytes;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = c.size;
    desc.lpwfxFormat = &format;
    const HRESULT r = g_sound->CreateSoundBuffer(&desc, &c.buffer, nullptr);
    if (r != DS_OK) {
      c.buffer = nullptr;
      DirectSoundProblem(r == DSERR_BADFORMAT ? "CreateSoundBuffer() failed (DSERR_BADFORMAT)."
                                              : "CreateSoundBuffer() failed (other).");
      return;
    }
  }
  g_scratch = static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, kHalf));
  if (!g_scratch) FatalError(7, "sound buffer\n");
}

int SoundIsOn() { return g_sound ? 1 : 0; }

void ReadSampleIndex() {
  if (!g_sound || g_sampleFile) return;
  SetDataDirectory();
  // This comes second so that a sample directory, when one is set, replaces the data directory;
  // without one the index is read from the data directory.
  SetSampleDirectory();
  FILE* f = fopen(kIndexFile, "rb");
  if (!f) {
    FatalError(4, kIndexFile);
    return;
  }
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  uint8_t* block = size > 0 ? static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, static_cast<uint32_t>(size))) : nullptr;
  if (size > 0 && !block) {
    std::fclose(f);
    FatalError(7, "sample index\n");
    return;
  }
  const size_t got = block ? std::fread(block, 1, static_cast<size_t>(size), f) : 0;
  std::fclose(f);
  if (size <= 0 || got != static_cast<size_t>(size)) {
    FatalError(5, kIndexFile);
    return;
  }
  g_index = block;
  g_sampleCount = static_cast<uint32_t>(size / 4);
  OpenSampleFile();
}

// Opens by bare name. Without a sample directory the current directory decides, so callers make
// the data directory current first.
void OpenSampleFile() {
  if (!g_sound || g_sampleFile) return;
  SetSampleDirectory();
  g_sampleFile = fopen(kSampleFile, "rb");
  if (!g_sampleFile) {
    FatalError(4, kSampleFile);
    return;
  }
  std::fseek(g_sampleFile, 0, SEEK_END);
  g_sampleFileSize = std::ftell(g_sampleFile);
}

void CloseSampleFile() {
  if (g_sampleFile) std::fclose(g_sampleFile);
  g_sampleFile = nullptr;
}

// Checks and queues a sample, answering 1 when queued and 0 when nothing will play. It finds the
// data and its length in the sample file, then picks a channel; the sound itself begins at the
// next ServiceSound.
int PlaySample(int type, int32_t sample, int32_t subSample, int repeat, int32_t x, int32_t volume) {
  if (!g_sound || (type != 0 && type != 1)) return 0;
  const uint32_t offset = SampleOffset(sample);
  if (sample < 1 || offset == 0) return 0;
  const int32_t askedVolume = volume;
  if (x != -1) {
    const int64_t d = static_cast<int64_t>(x) - PlayfieldCentreX(0);
    const int64_t distance = d < 0 ? -d : d;
    // Up to 320 from the playfield's centre the volume is kept, from 321 to 640 it is halved, with
    // 50 standing in for one that is not positive, and beyond 640 the sample is dropped.
    if (distance > kMaxHeard) return 0;
    if (distance > kMaxPan) volume = volume > 0 ? volume / 2 : 50;
  }
  // An earlier run of the same sample is stopped first, so asking again restarts it instead of
  // layering a second copy.
  StopSample(sample, subSample);
  if (PendingFatalCode()) return 0;
  uint32_t word = 0;
  long position = static_cast<long>(offset);
  if (!ReadWordAt(position, word)) return 0;
  position += 4;
  uint32_t length = word;
  // A set top bit marks a sample of several parts, the other bits giving their number, and each
  // part is its length followed by its data. With 0x80000003 at 1000, part 0's length is at 1004
  // and its data at 1008; if that is 500 bytes long, part 1's length is at 1508.
  if (word & 0x80000000u) {
    const uint32_t parts = word & 0x7FFFFFFFu;
    if (subSample < 0 || static_cast<uint32_t>(subSample) >= parts) return 0;
    if (!ReadWordAt(position, length)) return 0;
    position += 4;
    for (int32_t part = 0; part < subSample; ++part) {
      if (length > static_cast<uint32_t>(g_sampleFileSize - position)) {
        FatalError(5, kSampleFile);
        return 0;
      }
      position += static_cast<long>(length);
      if (!ReadWordAt(position, length)) return 0;
      position += 4;
    }
  }
  // ReadWordAt has proved that the word just read lies inside the file, so size minus position is
  // not negative and the cast is sound.
  if (length > static_cast<uint32_t>(g_sampleFileSize - position)) {
    FatalError(5, kSampleFile);
    return 0;
  }
  if (length == 0) return 0;

  int channel = kSpeechChannel;
  if (type == 0) {
    if (length >= kLongSample) {
      channel = kLongChannel;
    } else if (g_channels[3].state == SOUND_IDLE) {
      channel = 3;
    } else if (g_channels[4].state == SOUND_IDLE) {
      channel = 4;
    } else {
      // With both effect channels busy the older one gives way, and channel 3 on a tie. The signed
      // difference stays right when the tick counter wraps: 5 minus 0xFFFFFFFE is 7, so channel 3
      // is the older.
      channel = static_cast<int32_t>(g_channels[4].startTick - g_channels[3].startTick) < 0 ? 4 : 3;
    }
  }
  Channel& c = g_channels[channel];
  c.state = SOUND_QUEUED;
  c.sample = sample;
  c.subSample = subSample;
  c.repeat = repeat;
  c.x = x;
  c.volume = volume;
  c.askedVolume = askedVolume;
  c.compressedLeft = length;
  c.filePosition = position;
  c.startTick = CurrentTick();
  return 1;
}

// Counting starts at 1, so the music channel, which has no sample number, is never matched.
void StopSample(int32_t sample, int32_t subSample) {
  if (!g_sound) return;
  for (int i = 1; i < kSoundChannels; ++i) {
    Channel& c = g_channels[i];
    if (c.state == SOUND_IDLE || c.sample != sample || c.subSample != subSample) continue;
    if (c.state != SOUND_QUEUED && !Stop(c)) return;
    c.state = SOUND_IDLE;
  }
}

// The loop takes in channel 0 as well, so this stops the music along with the samples.
void StopAllSamples() {
  if (!g_sound) return;
  for (Channel& c : g_channels) {
    if (!Stop(c)) return;
    c.state = SOUND_IDLE;
  }
}

int SampleIsPlaying(int32_t sample) {
  if (!g_sound) return 0;
  for (int i = 1; i < kSoundChannels; ++i)
    if (g_channels[i].state != SOUND_IDLE && g_channels[i].sample == sample) return 1;
  return 0;
}

// A setting of 0 for the sample's kind answers 0 even when the index has the sample.
int SampleExists(int type, int32_t sample) {
  if (!g_sound) return 0;
  if ((type == 1 ? Settings.voiceVolume : Settings.effectsVolume) == 0) return 0;
  return SampleOffset(sample) != 0 ? 1 : 0;
}

// Pan uses the volume table, so the far side fades as the source moves away. At 160 right of
// centre 100 - 50 gives entry 50, -1003, negated to 1003; at 320 it reaches 10000, fully right.
// Sources on the left get the negative.
void SetSamplePan(IDirectSoundBuffer* buffer, int32_t x) {
  if (x == -1 || !buffer) return;
  const int64_t d = static_cast<int64_t>(x) - PlayfieldCentreX(0);
  const int64_t distance = d < 0 ? -d : d;
  LONG pan = 0;
  if (distance > kMaxPan)
    pan = DSBPAN_RIGHT;
  else if (distance > 0)
    pan = -SoundVolume(100 - distance * 100 / kMaxPan);
  if (d < 0) pan = -pan;
  if (buffer->SetPan(pan) != DS_OK) DirectSoundProblem("SetPan() Failed");
}

void PlayMusic(int32_t music) {
  if (!g_sound || music == -1) return;
  g_musicNumber = music;
  // Word 0 of a list is the link to the next one, so its segments begin at 1.
  g_listIndex = 1;
  g_channels[kMusicChannel].state = SOUND_QUEUED;
}

void SetMusicFile(DataHandle list, DataHandle segments, const char* name) {
  g_musicList = list;
  g_segments = segments;
  std::snprintf(g_musicName, sizeof g_musicName, "%s", name ? name : "");
  // Closing the old file makes StartSegment open the new name when it next needs it.
  if (g_musicFile) std::fclose(g_musicFile);
  g_musicFile = nullptr;
  g_dimmed = 0;
}

void SetMusicVolume() {
  g_dimmed = 0;
  if (g_sound) SetVolume(g_channels[kMusicChannel], SoundVolume(Settings.musicVolume));
}

void DimMusic() {
  if (!g_sound || g_dimmed || Settings.musicVolume == 0 || !MusicPlays()) return;
  const int32_t divisor = SystemVar(21);
  if (divisor == 0) return;
  // Takes one part in `divisor` off the setting: 80 with a divisor of 4 gives 60. The clamp covers
  // a negative divisor, which would raise the level above 100.
  const int64_t level = Settings.musicVolume - Settings.musicVolume / static_cast<int64_t>(divisor);
  g_dimLevel = static_cast<int32_t>(level < 0 ? 0 : level > 100 ? 100 : level);
  if (!SetVolume(g_channels[kMusicChannel], SoundVolume(g_dimLevel))) return;
  g_dimmed = 1;
}

void UndimMusic() {
  if (!g_sound || !g_dimmed) return;
  g_dimmed = 0;
  // Music that is not playing needs no call, because newly queued music sets its volume from the
  // settings.
  if (MusicPlays()) SetVolume(g_channels[kMusicChannel], SoundVolume(Settings.musicVolume));
}

void FadeOutMusic(int ticks) {
  if (!MusicPlays() || Settings.musicVolume == 0) return;
  // The fade starts from the level now heard, so dimmed music does not jump up first. From 80 over
  // 20 ticks the step is 4, and the first step, to 76, is taken here.
  g_fadeLevel = g_dimmed ? g_dimLevel : Settings.musicVolume;
  g_dimmed = 0;
  // A fade of no ticks is silence at once.
  g_fadeStep = ticks > 0 ? g_fadeLevel / ticks : g_fadeLevel;
  FadeMusicStep();
}

void FadeMusicStep() {
  if (!g_sound) return;
  // The level stops at 0. Only the volume changes, so the music goes on streaming silently.
  g_fadeLevel = g_fadeLevel > g_fadeStep ? g_fadeLevel - g_fadeStep : 0;
  SetVolume(g_channels[kMusicChannel], SoundVolume(g_fadeLevel));
}

// Writes 12 bytes: state, music number and list index. RestoreMusicState reads them in the same
// order.
void SaveMusicState(uint8_t* destination) {
  PutU32(destination, static_cast<uint32_t>(g_channels[kMusicChannel].state));
  PutU32(destination + 4, static_cast<uint32_t>(g_musicNumber));
  PutU32(destination + 8, static_cast<uint32_t>(g_listIndex));
}

void RestoreMusicState(const uint8_t* source) {
  const int32_t state = static_cast<int32_t>(ReadU32(source));
  // The buffer contents and file position are not saved, so any active state becomes queued and
  // the music starts afresh at the saved list index.
  g_channels[kMusicChannel].state = state ? SOUND_QUEUED : SOUND_IDLE;
  g_musicNumber = static_cast<int32_t>(ReadU32(source + 4));
  g_listIndex = static_cast<int32_t>(ReadU32(source + 8));
}

// Must be called often enough that a stream never plays out its written parts. It stops after the
// music when a fatal error is pending.
void ServiceSound() {
  if (!g_sound) return;
  ServiceMusic();
  if (PendingFatalCode()) return;
  ServiceStream(1);
  ServiceStream(2);
  ServiceEffect(3);
  ServiceEffect(4);
}

int ChannelState(int channel) { return g_channels[channel].state; }
// The last value DirectSound accepted, in hundredths of a decibel, not a 0-100 setting.
LONG ChannelVolume(int channel) { return g_channels[channel].sentVolume; }
int32_t ChannelSample(int channel) { return g_channels[channel].sample; }
