// Shared by the films' tests: films written as the sample set's builder reads them, on
// three door-sized frames, played by script blocks through the library's Play.
#pragma once

#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "platform/Bytes.h"
#include "runtime/Background.h"
#include "runtime/Films.h"
#include "runtime/UserEvents.h"

namespace filmtest {

struct ReelText {
  int32_t actor;
  int32_t zFactor;
  uint32_t word6;
  std::string script;  // frames @f0 @f1 @f2, commands, sample words
};

// The film NAME at RATE frames a second with the given reels.
inline std::string FilmText(const std::string& name, int rate, const std::vector<ReelText>& reels) {
  std::string s = "label " + name + "\ndata " + std::to_string(rate) + " " + std::to_string(reels.size());
  for (size_t i = 0; i < reels.size(); ++i) s += " @" + name + "_d" + std::to_string(i) + " @" + name + "_s" + std::to_string(i);
  s += "\n";
  for (size_t i = 0; i < reels.size(); ++i) {
    const ReelText& r = reels[i];
    s += "label " + name + "_d" + std::to_string(i) + "\ndata @f0 0x01 " + std::to_string(r.actor) + " 0 0 " +
         std::to_string(r.zFactor) + " " + std::to_string(r.word6) + "\nlabel " + name + "_s" + std::to_string(i) +
         "\ndata " + r.script + "\n";
  }
  return s;
}

// Blocks that play the film in global 0 at (global 1, global 2) with wait global 3, and
// then set global 4; `escapable_play` does it with an escape value.
inline std::string PlayBlocks() {
  return R"(
label play_code
code
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  LOAD_GLOBAL 2
  LOAD_GLOBAL 3
  CALL_LIBRARY Play
  PUSH_ONE
  STORE_GLOBAL 4
  HALT
end
label escapable_play
code
  ESCAPE_ON
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  LOAD_GLOBAL 2
  LOAD_GLOBAL 3
  CALL_LIBRARY Play
  PUSH_ONE
  STORE_GLOBAL 4
  HALT
end
palette pal harbour
image door0 door_0 0 0 @pal
image door1 door_1 0 0 @pal
image door2 door_2 0 0 @pal
label f0
data @door0 0
label f1
data @door1 0
label f2
data @door2 0
)";
}

class FilmFixture : public interptest::InterpretFixture {
 protected:
  // The play blocks and `films` in file 4; a fresh object pool and playfields.
  void Build(const std::string& films) {
    LoadSource(PlayBlocks() + films);
    InitObjectPool();
    InitPlayfields();
  }
  DataHandle Handle(const std::string& label) { return codeLabels.at(label); }
  // A block playing `film`; it first runs in the next pass.
  ProcessRecord* Play(const std::string& film, int32_t x = -1, int32_t y = -1, int wait = 0,
                      const char* block = "play_code") {
    GlobalsBlock().address[0] = static_cast<int32_t>(Handle(film));
    GlobalsBlock().address[1] = x;
    GlobalsBlock().address[2] = y;
    GlobalsBlock().address[3] = wait;
    GlobalsBlock().address[4] = 0;
    interptest::Next = interptest::BlockSetup{};
    interptest::Next.code = Handle(block);
    return StartBlock();
  }
  void Ticks(int n) {
    for (int i = 0; i < n && !PendingFatalCode(); ++i) Scheduler();
  }
  // The reel processes of a film, in run-list order: their reel numbers.
  std::vector<int> Reels(const std::string& film) {
    std::vector<int> out;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) {
      if (GetProcessId(p) != PID_REEL) continue;
      const uint8_t* b = ProcessParameters(p);
      if (ReadU32(b) == Handle(film)) out.push_back(static_cast<int16_t>(ReadU16(b + 12)));
    }
    return out;
  }
};

}  // namespace filmtest
