/*
 * Turns the sound list into entries numbered by their place in it, finds each one's wave format
 * and data, and hands entries to theSoundSystem when a number or a group is asked for. Init has to
 * come first: until it has built the list, such requests do nothing. The channels that play an
 * entry write its state back into it, and Play reads that state to decide about a second copy. CD
 * music shares nothing with the entries and goes straight to MCI.
 */
#include "shell/SoundManager.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/host.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/RefString.h"
#include "shell/SoundSystem.h"
#include "shell/Wave.h"

CSoundManager* theSoundManager = nullptr;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A sound line as "%s %d %d %d" reads it: the name, then up to three numbers; the
// answer is the number of fields read.
int ScanSoundLine(const char* line, std::string& name, int (&numbers)[3]) {
  const char* p = line;
  while (IsBlank(*p)) ++p;
  const char* start = p;
  while (*p && !IsBlank(*p)) ++p;
  if (p == start) return 0;
  name.assign(start, p);
  int fields = 1;
  // The first field that is not a number ends the scan and leaves the rest at the caller's values:
  // "boom 1200 3 1" gives 4 fields, "boom 1200 x" gives 2.
  for (int& number : numbers) {
    while (IsBlank(*p)) ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-') ++digits;
    if (*digits < '0' || *digits > '9') break;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    number = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    p = end;
    ++fields;
  }
  return fields;
}

// One number for all groups, kept for the program's life: any group alternates
// between its first two sounds.
int16_t g_groupCounter = 0;

}  // namespace

// ---- list

CSoundList::CSoundList() {
  for (int g = 0; g < kSoundGroups; ++g) {
    groupFirst[g] = kNoGroupSounds;
    groupCount[g] = 0;
  }
}

CSoundList::~CSoundList() { Free(); }

int16_t CSoundList::Load(const char* fileName) {
  CDiskFile file;
  CRefString path = theApp.dataFolder + fileName;
  if (!file.Open(path, CDiskFile::kRead)) {
    AppErrorf(&theApp, "ERROR OPENING SOUND LIST FILE ");
    return 0;
  }
  char* line = nullptr;
  file.ReadLine(&line);  // the header: a number and a word, not used
  int prev = -1, start = 0;
  while (file.ReadLine(&line) > 0) {
    if (line[0] == '#') continue;
    std::string name;
    int numbers[3] = {0, -1, 0};
    int fields = ScanSoundLine(line, name, numbers);
    if (fields == 0) continue;
    // The line's place among the sound lines is the number the plans know it by, so a
    // short line keeps its slot and only joins no group.
    auto* entry = new SoundEntry;
    int i = static_cast<int>(entries.size());
    entry->index = i;
    entry->name = name;
    entry->length = fields >= 2 ? numbers[0] : 0;
    entry->group = fields >= 3 ? numbers[1] : -1;
    entry->resident = fields == 4 ? numbers[2] : 0;
    entries.push_back(entry);
    if (i >= INT16_MAX) break;

    int group = entry->group;
    // A change of group closes the run before it. With sounds 0 to 2 in group 0 and 3 to 4 in
    // group 1, sound 3 sets groupCount[0] to 3 - 0 and groupFirst[1] to 3. A group's sounds must
    // stand together, since a later run of the same group overwrites the first.
    if (group >= 0 && group < kSoundGroups && group != prev) {
      groupFirst[group] = static_cast<int16_t>(i);
      if (prev >= 0) {
        groupCount[prev] = static_cast<int16_t>(i - start);
        start = i;
      }
      prev = group;
    }
  }
  soundCount = static_cast<int16_t>(entries.size());
  if (prev >= 0) groupCount[prev] = static_cast<int16_t>(soundCount - start);
  file.Close();
  return soundCount;
}

// Gives the group's first and second sound in turn: with first 10 and count 2, an even counter
// yields 10 and an odd one 11. A group of one falls back to its first sound. Calls for other
// groups move the same counter, so a sound can come twice running.
SoundEntry* CSoundList::NextInGroup(int group) {
  if (group < 0 || group >= kSoundGroups) return nullptr;
  int k = g_groupCounter % 2;
  g_groupCounter = static_cast<int16_t>(g_groupCounter + 1);
  int first = groupFirst[group];
  if (first < 0 || first >= soundCount) return nullptr;
  // Once the counter has wrapped, k is -1: the group's first sound, not the one before.
  int j = first + (k < 0 ? -k : k);
  if (j < first + groupCount[group] && j < soundCount) return entries[static_cast<size_t>(j)];
  return entries[static_cast<size_t>(first)];
}

void CSoundList::Free() {
  for (SoundEntry* e : entries) delete e;
  entries.clear();
  soundCount = 0;
}

// ---- manager

CSoundManager::~CSoundManager() {
  // The channels hold bare pointers to the entries and write to them on stopping, so they must let
  // go before the list is deleted.
  theSoundSystem.Shutdown();
  if (soundList) {
    soundList->Free();
    delete soundList;
    soundList = nullptr;
  }
}

void CSoundManager::Init(HWND w) {
  window = w;
  soundList = new CSoundList;
  soundList->Load("SndFiles.lst");
  // With sound already off the device is not opened; when it cannot be opened, sound is switched
  // off. The formats are read either way.
  if (soundOff == 0 && theSoundSystem.Start(w) == 0) soundOff = 1;
  for (SoundEntry* entry : soundList->entries) ReadFormat(*entry);

  // Test scripts play a sound by its number, as a plan action would.
  host::RegisterLoopScriptKind("sound", [](const std::vector<std::string>& args) {
    if (theSoundManager && !args.empty()) theSoundManager->Play(std::atoi(args[0].c_str()));
  });
}

// Starts from zeroes and fills in only what the file yields, so a missing, compressed or
// unreadable wave keeps dataLength 0 and CSoundChannel::Start turns it down. The entry itself
// stays, and with it the numbers of the others.
void CSoundManager::ReadFormat(SoundEntry& entry) {
  entry.sampleRate = entry.bitsPerSample = entry.channelCount = 0;
  entry.dataLength = entry.dataOffset = 0;
  entry.residentData.reset();
  CRefString path = FormatFileName(theApp.soundsFolder, entry.name.c_str(), "wav");
  HMMIO mmio = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, data{};
  if (WaveOpen(path, &mmio, &format, &riff) != kWaveOk) return;
  if (format->wFormatTag == WAVE_FORMAT_PCM && format->cbSize == 0) {
    entry.sampleRate = static_cast<int>(format->nSamplesPerSec);
    entry.channelCount = format->nChannels;
    entry.bitsPerSample = format->wBitsPerSample;
    if (WaveSeekData(&mmio, &data, &riff) == kWaveOk && data.cksize <= INT_MAX && data.dwDataOffset <= INT_MAX) {
      entry.dataLength = static_cast<int>(data.cksize);
      entry.dataOffset = static_cast<int>(data.dwDataOffset);
      if (entry.resident == 1) {
        // The reader has checked the chunk lies inside the file.
        UINT got = 0;
        entry.residentData.reset(new (std::nothrow) BYTE[static_cast<size_t>(entry.dataLength)]);
        bool read = entry.residentData &&
               WaveRead(mmio, data.cksize, entry.residentData.get(), &data, &got) == kWaveOk &&
               got == static_cast<UINT>(entry.dataLength);
        // A resident sound that cannot be read in full is left with no data; it is not streamed
        // from its file instead.
        if (!read) {
          entry.residentData.reset();
          entry.dataLength = entry.dataOffset = 0;
        }
      }
    }
  }
  WaveClose(&mmio, &format);
}

int CSoundManager::IsPlaying(int n) const {
  if (!soundList || n < 0 || n >= soundList->soundCount) return 0;
  return soundList->entries[static_cast<size_t>(n)]->state == kSoundPlaying ? 1 : 0;
}

void CSoundManager::Play(int n) {
  if (soundOff || !soundList || n < 0 || n >= soundList->soundCount) return;
  SoundEntry* entry = soundList->entries[static_cast<size_t>(n)];
  // A sound already playing is started again only from memory, and not in the looping group, where
  // a second loop would run on top of the first. One read from its file is left to finish.
  if (!IsPlaying(n)) {
    theSoundSystem.Play(entry);
  } else if (entry->group != kLoopingGroup && entry->residentData) {
    theSoundSystem.Play(entry);  // a second copy on a further channel
  }
}

void CSoundManager::PlayFromGroup(int group) {
  if (soundOff || !soundList) return;
  SoundEntry* entry = soundList->NextInGroup(group);
  if (entry) theSoundSystem.Play(entry);
}

int CSoundManager::PlayCDTrack(int track) {
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "cdaudio";
  MCIERROR result = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open));
  if (result != 0) {
    cdOff = 1;
    return static_cast<int>(result);
  }
  cdDevice = static_cast<int16_t>(open.wDeviceID);
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  result = mciSendCommand(static_cast<MCIDEVICEID>(cdDevice), MCI_SET, MCI_SET_TIME_FORMAT,
                          reinterpret_cast<DWORD_PTR>(&set));
  if (result == 0) {
    MCI_PLAY_PARMS play{};
    // The track goes in the lowest byte, so 2 means the start of track 2. With no MCI_TO the disc
    // plays on past that track to its end.
    play.dwFrom = MCI_MAKE_TMSF(track & 0xFF, 0, 0, 0);
    result = mciSendCommand(static_cast<MCIDEVICEID>(cdDevice), MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
    if (result == 0) return 0;
  }
  // Reached when the device opened but would not take the time format or the track. It is closed
  // here because StopCD does nothing once cdOff is set.
  mciSendCommand(static_cast<MCIDEVICEID>(cdDevice), MCI_CLOSE, 0, 0);
  cdOff = 1;
  return static_cast<int>(result);
}

void CSoundManager::StopCD() {
  if (cdOff) return;
  mciSendCommand(static_cast<MCIDEVICEID>(cdDevice), MCI_STOP, 0, 0);
  mciSendCommand(static_cast<MCIDEVICEID>(cdDevice), MCI_CLOSE, 0, 0);
}
