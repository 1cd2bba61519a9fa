// A small program that makes sound the ways the games do, all at once: a looping
// DirectSound buffer from 0.5 s, CD track 2 from 1 s, and a sample through the sound
// library "sos9503.dll" from 1.5 s; it ends at 3 s. Run it with HOST_AUDIO_CAPTURE to
// hear it, and with HOST_DRIVE_D=<folder>,cdrom holding "Track02.wav".
//
// The buffer plays 8,000 on the left only; the track is whatever its file holds; the
// sample is 0.5 s of 8-bit 0xA0 (8,192) at half volume (4,096) on both sides.
#include <vector>

#include "host/dsound.h"
#include "host/mmsystem.h"
#include "host/sos.h"
#include "host/windows.h"
#include "host/winmain.h"

namespace {

// Exit codes of the steps that can fail.
enum { kOk, kNoWindow, kNoDirectSound, kNoBuffer, kNoCd, kNoLibrary, kNoDriver, kNoSample };

template <typename T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Runs the message loop until the clock reaches `ms`.
void WaitUntil(DWORD start, DWORD ms) {
  while (static_cast<int32_t>(timeGetTime() - start - ms) < 0) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    DWORD left = start + ms - timeGetTime();
    Sleep(left > 10 || static_cast<int32_t>(left) < 0 ? 10 : left);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = "AudioDemo";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "AudioDemo", "Audio demo", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                               instance, nullptr);
  if (!window) return kNoWindow;
  DWORD start = timeGetTime();

  // DirectSound: a primary buffer and a 100 ms looping buffer, panned hard left.
  LPDIRECTSOUND ds = nullptr;
  if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) return kNoDirectSound;
  ds->SetCooperativeLevel(window, DSSCL_PRIORITY);
  DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  LPDIRECTSOUNDBUFFER primary = nullptr;
  if (ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr) != DS_OK) return kNoBuffer;
  PCMWAVEFORMAT format{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, 4410, 0,
                    reinterpret_cast<LPWAVEFORMATEX>(&format)};
  LPDIRECTSOUNDBUFFER loop = nullptr;
  if (ds->CreateSoundBuffer(&desc, &loop, nullptr) != DS_OK) return kNoBuffer;
  LPVOID part1, part2;
  DWORD bytes1, bytes2;
  if (loop->Lock(0, 4410, &part1, &bytes1, &part2, &bytes2, 0) != DS_OK) return kNoBuffer;
  for (DWORD i = 0; i < bytes1 / 2; ++i) static_cast<int16_t*>(part1)[i] = 8000;
  loop->Unlock(part1, bytes1, part2, bytes2);
  loop->SetPan(DSBPAN_LEFT);

  // The sound library, started as the demo game starts it.
  HMODULE sos = LoadLibraryA((GetVersion() & 0x80000000u) && (GetVersion() & 0xFF) < 4 ? "sos32s03.dll" : "sos9503.dll");
  if (!sos) return kNoLibrary;
  Entry<PSOSTIMERINITSYSTEM>(sos, "sosTIMERInitSystem")(0);
  _SOS_DIGI_DRIVER driverRecord{};
  WORD driver = SOS_NO_HANDLE;
  if (Entry<PSOSDIGIDETECTINIT>(sos, "sosDIGIDetectInit")(2, 0) ||
      Entry<PSOSDIGIDETECTFINDFIRST>(sos, "sosDIGIDetectFindFirst")(&driverRecord) ||
      Entry<PSOSDIGIDETECTUNINIT>(sos, "sosDIGIDetectUnInit")())
    return kNoDriver;
  Entry<PSOSDIGIINITSYSTEM>(sos, "sosDIGIInitSystem")(0, 0);
  if ((driverRecord.wCapabilities & 0x19) != 0x19) return kNoDriver;
  driverRecord.wCapsWanted = 0x19;
  driverRecord.hWndMain = driverRecord.hWndFocus = window;
  if (Entry<PSOSDIGIINITDRIVER>(sos, "sosDIGIInitDriver")(&driverRecord, &driver)) return kNoDriver;
  Entry<PSOSDIGISETACTIVEWINDOW>(sos, "sosDIGISetActiveWindow")(driver, window);
  Entry<PSOSDIGIACQUIREDRIVER>(sos, "sosDIGIAcquireDriver")(0);
  std::vector<uint8_t> sampleData(11025 / 2, 0xA0);

  WaitUntil(start, 500);
  if (loop->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) return kNoBuffer;

  WaitUntil(start, 1000);
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "cdaudio";
  if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open))) return kNoCd;
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_TMSF;
  MCI_PLAY_PARMS play{};
  play.dwFrom = MCI_MAKE_TMSF(2, 0, 0, 0);
  if (mciSendCommand(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)) ||
      mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play)))
    return kNoCd;

  WaitUntil(start, 1500);
  _SOS_SAMPLE sample{};
  sample.pSample = reinterpret_cast<PSTR>(sampleData.data());
  sample.wLength = static_cast<DWORD>(sampleData.size());
  sample.wKind = 10;
  sample.wVolume = 0x40004000;
  sample.wRate = 11025;
  sample.wBitsPerSample = 8;
  sample.wChannels = 1;
  sample.wFormat = SOS_FORMAT_UNSIGNED;
  sample.wPanPosition = SOS_PAN_CENTRE;
  WORD handle = SOS_NO_HANDLE;
  if (Entry<PSOSDIGISTARTSAMPLE>(sos, "sosDIGIStartSample")(driver, &sample, &handle)) return kNoSample;

  WaitUntil(start, 3000);
  Entry<PSOSDIGISTOPSAMPLE>(sos, "sosDIGIStopSample")(driver, handle);
  Entry<PSOSDIGIUNINITDRIVER>(sos, "sosDIGIUnInitDriver")(driver);
  Entry<PSOSDIGIRELEASEDRIVER>(sos, "sosDIGIReleaseDriver")(0, 0);
  Entry<PSOSDIGIUNINITSYSTEM>(sos, "sosDIGIUnInitSystem")();
  Entry<PSOSTIMERUNINITSYSTEM>(sos, "sosTIMERUnInitSystem")();
  FreeLibrary(sos);
  mciSendCommand(open.wDeviceID, MCI_STOP, 0, 0);
  mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0);
  loop->Stop();
  loop->Release();
  primary->Stop();
  primary->Release();
  ds->Release();
  DestroyWindow(window);
  return kOk;
}
