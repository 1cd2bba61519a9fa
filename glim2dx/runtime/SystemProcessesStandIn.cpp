// Least bodies that let the engine start and tick until the units they stand for exist.
#include "runtime/SystemProcessesStandIn.h"

#include <string>

#include "platform/StandIns.h"

namespace {
void Logged(const char* name) {
  if (StandInRecording) StandInCalls.push_back(name);
}
}  // namespace

int32_t ConfigurationBox() { return 0; }
void RegisterTaggedActors(int32_t, uint32_t, int startEvents) {
  Logged(startEvents ? "RegisterTaggedActors" : "RegisterTaggedActors quiet");
}

