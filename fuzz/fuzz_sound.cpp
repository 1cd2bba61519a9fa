// glim2dx's sound on arbitrary data: the input holds a few play requests, then
// "english.idx", "english.smp", a music list, a segment table and the music file. The
// samples and the music are asked for as scripts and scenes ask, and serviced as the
// main loop services them on the headless mixer until every channel is idle (or for
// a few seconds of music that loops); bad data ends the program with fatal 5, 7 or 27,
// never with a crash, a wild access, a DirectSound failure or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "runtime/Chunks.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  switch (code) {
    case 5: case 7: case 27: return;
    default: std::abort();
  }
}

// A section of the input: a 16-bit little-endian length and that many bytes (fewer at
// the end); the last section is the rest.
std::vector<uint8_t> Take(const uint8_t*& p, const uint8_t* end, bool last) {
  size_t n = static_cast<size_t>(end - p);
  if (!last) {
    if (n < 2) return {};
    n = std::min<size_t>(static_cast<size_t>(p[0] | p[1] << 8), n - 2);
    p += 2;
  }
  std::vector<uint8_t> out(p, p + n);
  p += n;
  return out;
}

bool AllIdle() {
  for (int c = 0; c < kSoundChannels; ++c)
    if (ChannelState(c) != SOUND_IDLE) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<glimdata::SampleFile> files;
  static std::string root = [] {
    std::string r = StartDevelopGame("fuzz-sound", true);
    files = glimdata::ReadSampleList(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample");
    files.push_back(glimdata::SampleFile{"music.dat", 0, 3, {}});
    std::vector<int32_t> globals =
        glimdata::ReadGdataSource(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample/gdata.txt");
    glimdata::WriteBytes(r + "/game/CD1/gdata", glimdata::GdataBytes(globals));
    return r;
  }();
  constexpr size_t kControl = 12;
  if (size < kControl || size > 0x100000) return 0;
  const uint8_t* control = data;
  const uint8_t* p = data + kControl;
  const uint8_t* end = data + size;
  const std::vector<uint8_t> index = Take(p, end, false), samples = Take(p, end, false);
  const std::vector<uint8_t> list = Take(p, end, false), segments = Take(p, end, false);
  const std::vector<uint8_t> music = Take(p, end, true);
  std::vector<uint8_t> musicData = list;
  musicData.insert(musicData.end(), segments.begin(), segments.end());
  musicData.resize(musicData.size() + 8, 0);  // never an empty file: its handles name data
  files.back().bytes = musicData;
  const std::string disc = root + "/game/CD1";
  glimdata::WriteDisc(disc, files, 1);
  glimdata::WriteBytes(disc + "/english.idx", index);
  glimdata::WriteBytes(disc + "/english.smp", samples);
  glimdata::WriteBytes(disc + "/fuzz.mus", music);
  const uint32_t file = static_cast<uint32_t>(files.size() - 1);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  // A fresh host for each input: an earlier input's fatal end closed its sound device,
  // and the mixer keeps what it mixed.
  host::test::Start(root, "glim2dx");
  try {
    Loop = MainLoopState{};
    StartPlatform();
    ReadIndexFile();
    ReadMasterChunks();
    SetMusicFile(MakeHandle(file, 0), MakeHandle(file, static_cast<uint32_t>(list.size())), "fuzz.mus");
    if (control[0] & 0x80) PlayMusic(control[0] & 0x7F);
    // Three requests of five bytes' worth: type and repeat, sample, part, x, volume.
    for (int r = 0; r < 3; ++r) {
      const uint8_t* q = control + 1 + 3 * r;
      const int type = q[0] & 1, repeat = q[0] >> 1 & 1;
      const int32_t x = (q[0] & 4) ? 320 + static_cast<int8_t>(q[2]) * 6 : -1;
      const int32_t volume = static_cast<int8_t>(control[10 + r % 2]);
      PlaySample(type, q[1] & 0x3F, q[2] >> 6, repeat, x, volume);
    }
    for (int pass = 0; pass < 150 && !AllIdle(); ++pass) {
      ServiceSound();
      ServiceSound();
      ++Loop.tickCounter;
      host::test::AdvanceMs(41);
    }
    StopAllSamples();
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
