// One machine of a two-machine game, for the test that plays the game in two
// processes: "create" makes the match, "join" finds and joins it. Each side sends its
// dromer for a hundred frames and checks that it received the other's in order, then
// writes "held" on stdout. The host then waits to be ended from outside; the joiner
// waits for the host to go and takes its position over. Exits 0 when this side's
// checks hold, otherwise says what failed on stdout and exits 1.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/winbase.h"
#include "NetPlaySteps.h"
#include "net/NetSetup.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {

using namespace netplay;

int Fail(const std::string& what) {
  std::printf("failed: %s\n", what.c_str());
  std::fflush(stdout);
  return 1;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Dromers without models in slots 0 and 1, in a world set up as its Init would.
CGameObject* MakeDromer(Sceneman& world, int slot) {
  CObjectDef d("null");
  d.name = "dromer";
  CGameObject* o = world.CreateObject(d, slot);
  world.Activate(slot);
  return o;
}

int Play(bool creating) {
  auto world = std::make_unique<Sceneman>();
  theSceneman = world.get();
  world->InitTiming();
  world->gravityStep = 32.0f * world->frameTimeSquared;
  world->environment = std::make_unique<EnvironmentRecord>();
  world->environment->surface = &fieldEllipsoid;
  world->InitIdTable();
  CGameObject* hostsDromer = MakeDromer(*world, 0);
  CGameObject* joinersDromer = MakeDromer(*world, 1);
  if (!hostsDromer || !joinersDromer) return Fail("the dromers could not be made");
  netStaticObjects = NetObjectList();

  DirectPlayLibrary lib;
  std::string fault = LoadDirectPlay(lib);
  if (!fault.empty()) return Fail(fault);
  CDirectPlay* session = nullptr;
  if (creating) {
    fault = CreateMatch(lib, "Match", session);
  } else {
    LPDIRECTPLAY dp = nullptr;
    if (lib.create(&lib.provider, &dp, nullptr) != DP_OK) return Fail("DirectPlayCreate failed");
    // The host's match is there once it answers with its carrier in it.
    std::vector<DPSESSIONDESC> found;
    if (!AwaitReceived([&] {
          found = FindMatches(dp);
          return found.size() == 1 && found[0].dwCurrentPlayers >= 1;
        }))
      return Fail("no match was found");
    if (std::strcmp(found[0].szSessionName, "Match") != 0) return Fail("the match found is not named Match");
    fault = JoinMatch(dp, found[0], session);
  }
  if (!fault.empty()) return Fail(fault);
  const int other = creating ? kJoinerLead : kHostLead;
  if (!AwaitReceived([&] { return HoldsRemote(session, other); })) return Fail("the other machine's lead never came");

  NetSetupState.started = 1;
  CGameObject* ownDromer = creating ? hostsDromer : joinersDromer;
  for (int frame = 0; frame < kFrames; ++frame) {
    MoveAlong(ownDromer, creating ? 0 : 1, frame);
    if (session->Update() != 1) return Fail("frame " + std::to_string(frame) + " found no peers");
  }
  if (!AwaitReceived([&] { return RingCount(session->players[other]) == kFrames; }))
    return Fail("the ring holds " + std::to_string(RingCount(session->players[other])) + " of the other's frames");
  fault = TakeFramesInOrder(session->players[other], creating ? 1 : 0);
  if (!fault.empty()) return Fail(fault);
  Say("held");

  // The other machine goes without a word: its lost connection is its departure.
  if (!AwaitReceived([&] { return Dropped(session); }, 120)) return Fail("the other machine never left");
  if (creating) return 0;
  fault = TakeOverFromGoneHost(session, hostsDromer);
  session->Shutdown();
  theSceneman = nullptr;
  if (!fault.empty()) return Fail(fault);
  Say("took over");
  return 0;
}

}  // namespace

// Its own entry rather than the game's WinMain, which the game's library holds.
int main(int argc, char** argv) {
  const std::string role = argc == 2 ? argv[1] : "";
  const std::string dir = host::Setting("PROGRAM_DIR");
  host::Start(host::StartOptions{dir.empty() ? "." : dir, "netpeer", role});
  const int code = role == "create" || role == "join" ? Play(role == "create") : Fail("say create or join");
  ExitProcess(static_cast<UINT>(code));
}
