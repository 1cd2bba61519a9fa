/*
 * Writes one match log line for an event, its own fields formatted last behind the time, rok,
 * holder and score; nothing is logged without a scene manager or unless MATCH_LOG is exactly 1.
 */
#include "world/MatchLog.h"

#include <cstdarg>
#include <cstdio>

#include "host/host.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/ObjectDef.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"

void LogMatchEventWith(const char* event, const char* format, ...) {
  if (!theSceneman || host::Setting("MATCH_LOG") != "1") return;
  // Longer fields are cut to 159 characters.
  char fields[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(fields, sizeof fields, format, args);
  va_end(args);
  CGameObject* rok = theSceneman->ObjectAt(Sceneman::kRokSlot);
  const CVector p = rok ? rok->GetPosition() : CVector{};
  const CAttachRecord* held = rok ? rok->GetMotion()->attachment : nullptr;
  host::Log("match %s t=%u rok=%.2f,%.2f,%.2f holder=%d score=%d:%d %s", event, theSceneman->currentTime, p.x, p.y,
            p.z, held ? held->slot : -1, blueScore, redScore, fields);
}
