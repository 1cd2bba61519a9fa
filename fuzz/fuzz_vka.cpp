// An animation file of any bytes loaded through the library as a segment's file is:
// it loads, or shows a box and gives nothing; a loaded one holds what its codes say
// (a rotation of 9 elements a frame stored, the translations its code keeps) and
// poses every frame, those past its end included.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/Animation.h"
#include "graphics/Transform.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Startup.h"

namespace {
int Boxes() {
  int n = 0;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox", 0) == 0) ++n;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = host::test::TempDir("fuzz-vka");
  static int runs = 0;
  if (runs++ % 512 == 0) {
    host::test::Start(root, "vantorix");  // keeps the host log small
    SetDataFolders(host::ProgramInstance());
    std::filesystem::create_directories(root + "/Data/AnimData");
  }
  std::ofstream(root + "/Data/AnimData/Fuzz.vka", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CAnimList list;
  const int before = Boxes();
  CAnimation* a = list.FindOrLoadAnimation("Fuzz");
  const int shown = Boxes() - before;
  if (!a) {
    if (shown < 1 || list.animationCount != 0) std::abort();
    return 0;
  }
  if (list.animationCount != 1 || static_cast<int>(a->tracks.size()) != a->header.trackCount) std::abort();
  const int n = a->header.frameCount;
  for (const CAnimTrack& t : a->tracks) {
    const size_t rotations = t.code == 2 || t.code == 3 || t.code == 4 ? static_cast<size_t>(n) : 0;
    const size_t translations = t.code == 1 || t.code == 3 || t.code == 6 ? static_cast<size_t>(n) : 1;
    if (t.code < 1 || t.code > 6 || t.rotations.size() != 9 * rotations || t.translations.size() != translations)
      std::abort();
    CTransform m;
    for (int f = -1; f <= n + 1 && f < 40; ++f) {
      t.GetFrame(m, f);
      t.GetFrameFull(m, f);
    }
  }
  return 0;
}
