// glim2dx's scene start on arbitrary bytes: the input takes the harbour's place in the
// sample data (file 2) and is entered as a scene with entrance 1, then ticked with its
// scene changes, processes and frame redraw for 60 ticks; a bad scene file ends the
// program with one of its fatal codes, never with a crash, a wild access or a hang.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Text.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  switch (code) {
    case 5: case 15: case 19: case 27: case 28: return;
    default: std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<glimdata::SampleFile> files;
  static std::string root = StartSampleGame("fuzz-scene", files);
  // The fonts, as the sample master script declares them before any background.
  static const uint32_t font = [] {
    std::map<std::string, uint32_t> labels;
    glimdata::ChunkFileBytes(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample/master.chunks", 0, &labels,
                             [](const std::string&) { return 0u; });
    return labels.at("title_font");
  }();
  if (size < 8 || size > 0x100000) return 0;
  files[2].bytes.assign(data, data + size);
  glimdata::WriteDisc(root + "/game/CD1", files, 1);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    ReadIndexFile();
    ReadMasterChunks();
    SetTagFont(font);
    SetTalkFont(font);
    CheckSceneChange(1);
    SetSceneHandle(0);
    SceneEndingEvent = 0;
    ForgetBackground();
    InitPlayfields();
    NewScene(MakeHandle(2, 0), 1);
    TickEngine(60, true);
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
