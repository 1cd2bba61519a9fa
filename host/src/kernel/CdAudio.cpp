// MCI's "cdaudio" device over the program's CD-ROM drive: track n is the PCM wave file
// "Track<nn>.wav" in the drive's root, played through the mixer from the position
// asked for to the end of the disc (the following tracks in turn).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "host/mmsystem.h"
#include "host/winbase.h"
#include "kernel/AudioBackend.h"
#include "kernel/Internal.h"
#include "kernel/Paths.h"
#include "kernel/WaveFile.h"

namespace host::cdaudio {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The track's file on the first CD-ROM drive; false when there is no drive, no file,
// or the file is not a PCM wave.
bool ReadTrack(int track, audio::WaveData& out) {
  const Drive* cd = nullptr;
  for (const Drive& d : Drives())
    if (d.type == DRIVE_CDROM) {
      cd = &d;
      break;
    }
  if (!cd || track < 1 || track > 99) return false;
  char name[32];
  std::snprintf(name, sizeof name, "%c:\\Track%02d.wav", cd->letter, track);
  std::string path = ResolvePath(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!audio::ParseWave(bytes.data(), bytes.size(), out, error)) {
    std::fprintf(stderr, "host: CD track %s: %s\n", name, error.c_str());
    return false;
  }
  return true;
}

struct CdDevice {
  DWORD timeFormat = MCI_FORMAT_MSF;
  int track = 0;
  audio::WaveData data;
  audio::Voice voice;

  void Load(int n, audio::WaveData&& w) {
    track = n;
    data = std::move(w);
    voice.data = data.samples.data();
    voice.bits = data.bits;
    voice.channels = data.channels;
    voice.unsigned8 = true;
    voice.SetRate(static_cast<uint32_t>(data.rate));
    voice.frames = static_cast<uint32_t>(data.samples.size() / static_cast<size_t>(voice.BlockAlign()));
    voice.pos = 0;
  }
};

std::map<MCIDEVICEID, std::unique_ptr<CdDevice>> g_devices;
MCIDEVICEID g_nextId = 1;

// One drive plays one place on the disc: a play through any device id takes it over.
void TakeTheDrive() {
  for (auto& [id, other] : g_devices) audio::Caught().Stop(other->voice);
}

MCIERROR Play(CdDevice& dev, DWORD flags, const MCI_PLAY_PARMS* parms) {
  if (flags & MCI_TO) return MCIERR_UNSUPPORTED_FUNCTION;
  int track = 1;
  uint64_t offsetFrames75 = 0;  // CD frames of 1/75 s into the track
  if (flags & MCI_FROM) {
    if (!parms) return MCIERR_MISSING_PARAMETER;
    if (dev.timeFormat != MCI_FORMAT_TMSF) return MCIERR_UNSUPPORTED_FUNCTION;
    DWORD from = parms->dwFrom;
    track = MCI_TMSF_TRACK(from);
    offsetFrames75 = (static_cast<uint64_t>(MCI_TMSF_MINUTE(from)) * 60 + MCI_TMSF_SECOND(from)) * 75 +
                     MCI_TMSF_FRAME(from);
  } else if (dev.track) {
    TakeTheDrive();
    audio::Caught().Start(dev.voice);  // goes on from where it stopped
    return 0;
  }
  audio::WaveData w;
  if (!ReadTrack(track, w)) return MCIERR_OUTOFRANGE;
  uint64_t start = offsetFrames75 * static_cast<uint64_t>(w.rate) / 75;
  uint64_t frames = w.samples.size() / static_cast<size_t>(w.bits / 8 * w.channels);
  if (start >= frames) return MCIERR_OUTOFRANGE;
  audio::Mixer& mixer = audio::Caught();
  TakeTheDrive();
  dev.Load(track, std::move(w));
  dev.voice.pos = start << 16;
  CdDevice* d = &dev;
  dev.voice.atEnd = [d](audio::Voice&) {
    audio::WaveData next;
    if (!ReadTrack(d->track + 1, next)) return false;
    d->Load(d->track + 1, std::move(next));
    return true;
  };
  mixer.Start(dev.voice);
  return 0;
}

}  // namespace

void Reset() {
  Guard g(audio::TheMixer().Lock());
  for (auto& [id, dev] : g_devices) audio::TheMixer().Stop(dev->voice);
  g_devices.clear();
  g_nextId = 1;
}

}  // namespace host::cdaudio

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
  using namespace host::cdaudio;
  // One lock over the whole command: the mixer's thread moves a playing disc on to its
  // next track.
  host::audio::OpenDevice();
  Guard g(host::audio::TheMixer().Lock());
  if (message == MCI_OPEN) {
    auto* parms = reinterpret_cast<MCI_OPEN_PARMS*>(params);
    if (!parms) return MCIERR_MISSING_PARAMETER;
    if (!(flags & MCI_OPEN_TYPE) || (flags & MCI_OPEN_TYPE_ID) || !parms->lpstrDeviceType ||
        !host::EqualsNoCase(parms->lpstrDeviceType, "cdaudio"))
      return MCIERR_INVALID_DEVICE_NAME;
    MCIDEVICEID id = g_nextId++;
    g_devices[id] = std::make_unique<CdDevice>();
    parms->wDeviceID = id;
    return 0;
  }
  auto it = g_devices.find(device);
  if (it == g_devices.end()) return MCIERR_INVALID_DEVICE_ID;
  CdDevice* dev = it->second.get();
  switch (message) {
    case MCI_SET: {
      auto* parms = reinterpret_cast<MCI_SET_PARMS*>(params);
      if (!(flags & MCI_SET_TIME_FORMAT)) return 0;
      if (!parms) return MCIERR_MISSING_PARAMETER;
      DWORD f = parms->dwTimeFormat;
      if (f != MCI_FORMAT_TMSF && f != MCI_FORMAT_MSF && f != MCI_FORMAT_MILLISECONDS) return MCIERR_BAD_TIME_FORMAT;
      dev->timeFormat = f;
      return 0;
    }
    case MCI_PLAY:
      return Play(*dev, static_cast<DWORD>(flags), reinterpret_cast<MCI_PLAY_PARMS*>(params));
    case MCI_STOP:
      host::audio::Caught().Stop(dev->voice);
      return 0;
    case MCI_CLOSE: {
      host::audio::Caught().Stop(dev->voice);
      g_devices.erase(device);
      return 0;
    }
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}
