// Effect polygons: script code run as movers walk into and out of them. A watcher with
// every scene notices the entries; one effect process per mover waits for the exit.
#pragma once

#include <cstdint>

struct MoverRecord;

constexpr int32_t PID_EFFECT_WATCHER = 32880;
constexpr int32_t PID_EFFECT = 32944;

void EffectWatcher();
// An effect process for the mover of slot `slot` at (x, y), unless it has one already
// or stands in no effect polygon.
void CheckEffect(int32_t x, int32_t y, int32_t slot, MoverRecord* mover);
// Parameters: the polygon, the mover's slot (for the mover) and the slot, 32-bit each.
void EffectProcess();
