// Shared by the movers' and the walking tests: films for a walking actor and scene
// polygons from the sample set's builder, movers stood by the script library's Stand
// and walked by its Walk, ticks as the engine runs them.
#pragma once

#include <string>

#include "glim2dx/tests/InterpretTest.h"
#include "platform/Input.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Walking.h"

namespace movertest {

// Two walk films of six frames (the second's frames are other handles), a stand film
// and a film of two frames that ends, all of one picture 16 wide and 40 high with its
// anchor at its feet; `walk_left` is `walk_a` mirrored by its description.
inline std::string FilmSource() {
  std::string s = R"(
label stand_code
code
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  LOAD_GLOBAL 2
  LOAD_GLOBAL 3
  CALL_LIBRARY Stand
  HALT
end
label walk_code
code
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  LOAD_GLOBAL 2
  LOAD_GLOBAL 3
  LOAD_GLOBAL 4
  CALL_LIBRARY Walk
  HALT
end
palette pal harbour
image pic lead_walk_2_1_0 8 39 @none
)";
  for (const char* set : {"a", "b", "s", "o"})
    for (int i = 0; i < 6; ++i) s += "label f" + std::string(set) + std::to_string(i) + "\ndata @pic 0\n";
  auto film = [&](const std::string& name, const std::string& flags, const std::string& script) {
    s += "label " + name + "\ndata 24 1 @" + name + "_d @" + name + "_s\nlabel " + name + "_d\ndata @fa0 " + flags +
         " 1 0 0 0\nlabel " + name + "_s\ndata " + script + "\n";
  };
  film("walk_a", "0x01", "@fa0 @fa1 @fa2 @fa3 @fa4 @fa5 1 -7");
  film("walk_b", "0x01", "@fb0 @fb1 @fb2 @fb3 @fb4 @fb5 1 -7");
  film("walk_left", "0x11", "@fa0 @fa1 @fa2 @fa3 @fa4 @fa5 1 -7");
  film("stand", "0x01", "@fs0 1 -2");
  film("once", "0x01", "@fo0 @fo1 0");
  return s;
}

// A one-reel background film of an art picture, on the films' palette.
inline std::string BackgroundSource(const std::string& name, const std::string& picture) {
  return "image " + name + "_pic " + picture + " 0 0 @pal\nlabel " + name + "_frame\ndata @" + name + "_pic 0\nlabel " +
         name + "\ndata 24 1 @" + name + "_d @" + name + "_s\nlabel " + name + "_d\ndata @" + name +
         "_frame 0x01 -1 0 0 0\nlabel " + name + "_s\ndata @" + name + "_frame 1 -2\n";
}

class MoverFixture : public interptest::InterpretFixture {
 protected:
  void SetUp() override {
    InterpretFixture::SetUp();
    LoadScript("HALT");
    InitObjectPool();
    InitPlayfields();
  }
  // The films and `extra` source, then `polygons` (polygon lines) as the scene's polygons.
  void Build(const std::string& polygons, const std::string& extra = "") {
    int count = 0;
    for (size_t at = polygons.find("polygon "); at != std::string::npos; at = polygons.find("polygon ", at + 1)) ++count;
    LoadSource(FilmSource() + extra + "label polygons\n" + polygons);
    InitPolygons(codeLabels.at("polygons"), count, 0);
    InitObjectPool();
    InitPlayfields();
  }
  int32_t Film(const std::string& name) { return static_cast<int32_t>(codeLabels.at(name)); }
  // Every walk reel walk_a (left: walk_left), every stand reel `stand`.
  void GiveReels(int32_t actor) {
    MoverRecord* m = GetMover(actor);
    const int32_t walk[4] = {Film("walk_left"), Film("walk_a"), Film("walk_a"), Film("walk_a")};
    const int32_t stand[4] = {Film("stand"), Film("stand"), Film("stand"), Film("stand")};
    for (int32_t s = 1; s <= kMoverScales; ++s) {
      SetMoverWalkReels(m, s, walk);
      SetMoverStandReels(m, s, stand);
      SetMoverTalkReels(m, s, stand);
    }
  }
  // The library's Stand or Walk (with its arguments in globals 0-4) in a block of its
  // own; Run waits for its end, ticking meanwhile.
  ProcessRecord* Begin(const char* block, std::initializer_list<int32_t> args) {
    int i = 0;
    for (int32_t a : args) GlobalsBlock().address[i++] = a;
    interptest::Next = interptest::BlockSetup{};
    interptest::Next.code = codeLabels.at(block);
    return StartBlock();
  }
  void Run(const char* block, std::initializer_list<int32_t> args, int maxTicks = 400) {
    ProcessRecord* p = Begin(block, args);
    Tick();  // the block takes its context
    for (int i = 0; i < maxTicks && ContextOf(p); ++i) Tick();
  }
  // One engine tick as far as walking sees it: the route search, then the processes.
  void Tick() {
    ServiceRouteRequest();
    Scheduler();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // A mover for `actor` with the reels above, stood at (x, y) by the library's Stand.
  MoverRecord* StandAt(int32_t actor, int32_t x, int32_t y) {
    RegisterMover(actor);
    GiveReels(actor);
    Run("stand_code", {actor, x, y, 0});
    return GetMover(actor);
  }
};

}  // namespace movertest
