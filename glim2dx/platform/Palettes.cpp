// The palette slots, the update queue and the faders.
#include "platform/Palettes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/DDraw.h"
#include "platform/DataWords.h"
#include "runtime/Background.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"

// The slots in use lie in index order along the display palette, and AllocPalette depends on that
// when it places a run.
PaletteSlot PaletteSlots[kPaletteSlots];

namespace {

struct QueuedUpdate {
  uint32_t start;
  int count;
  uint32_t colours[256];
};

// Grows past the seven records of old only when a tick queues more.
std::vector<QueuedUpdate> g_queue;
uint32_t g_backgroundColour;

// Factors are 16.16 fixed point, with 0x10000 as full colour, and -1 ends a table. A fader uses
// one factor a tick, so this fade takes ten steps and the fast one six.
constexpr int32_t kFadeOutMedium[] = {0xEA00, 0xD000, 0xB600, 0x9C00, 0x8200, 0x6800, 0x4E00, 0x3400, 0x1A00, 0, -1};
constexpr int32_t kFadeOutFast[] = {0xD000, 0xA000, 0x7000, 0x4000, 0x1000, 0, -1};
constexpr int32_t kFadeInMedium[] = {0,      0x1A00, 0x3400, 0x4E00, 0x6800, 0x8200,
                                     0x9C00, 0xB600, 0xD000, 0xEA00, 0x10000, -1};
constexpr int32_t kFadeInFast[] = {0, 0x1000, 0x4000, 0x7000, 0xA000, 0xD000, 0x10000, -1};

struct FaderParameters {
  const int32_t* table;
  PaletteSlot* slot;
};

uint32_t SlotStart(const PaletteSlot& s) { return s.start & ~PALETTE_MOVED; }

// While a slot fades, its fader sends the colours; a full-strength update in between would flash.
void QueueSlot(const PaletteSlot& s) {
  if (!s.fading) QueuePaletteUpdate(s.start, s.count, s.colours);
}

bool Excepted(DataHandle palette, const DataHandle* exceptions) {
  for (; exceptions && *exceptions; ++exceptions)
    if (*exceptions == palette) return true;
  return false;
}

// Colour i (from 1) of the slot at the factor: the talk and tag entries keep their colours.
uint32_t FadedColour(const PaletteSlot& s, int i, int32_t factor) {
  if (i == GetTalkPaletteIndex()) return GetTalkColour();
  // Zero means that no entry is set aside for the tag colour.
  int32_t tagEntry = SystemVar(22);
  if (tagEntry != 0 && tagEntry == i) return GetTagColour();
  uint32_t c = s.colours[i - 1];
  // At factor 0xEA00 a component of 255 becomes 233.
  auto scale = [factor](uint32_t v) { return static_cast<uint32_t>((static_cast<int64_t>(v & 0xFF) * factor) >> 16); };
  return scale(c) | scale(c >> 8) << 8 | scale(c >> 16) << 16;
}

void StartFade(const int32_t* table, const DataHandle* exceptions) {
  // Faders only: a mask would also take scene processes whose numbers share its bits.
  KillMatchingProcesses(PID_FADER, -1);
  // A killed fader never reaches the line that clears its slot's mark, so the marks are cleared
  // here before new faders start.
  ClearPaletteFading();
  for (PaletteSlot& s : PaletteSlots) {
    if (!s.handle || Excepted(s.handle, exceptions)) continue;
    FaderParameters p{table, &s};
    ProcessCreate(PID_FADER, FaderProcess, &p, sizeof p);
  }
}

}  // namespace

bool ReadPaletteData(DataHandle palette, int32_t& count, uint32_t* colours) {
  uint32_t n = 0;
  if (!DataWord(palette, 0, n)) return false;
  // The count is compared unsigned, so a negative one is rejected as too large.
  if (n > static_cast<uint32_t>(kMaxPaletteColours)) {
    CorruptData(palette);
    return false;
  }
  const uint8_t* p = LockedWords(palette, n + 1);
  if (!p) return false;
  count = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < n; ++i) colours[i] = ReadU32(p + 4 + 4 * i) & 0xFFFFFF;
  return true;
}

void ResetPalettes() {
  for (PaletteSlot& s : PaletteSlots) s = PaletteSlot{};
  g_queue.clear();
}

void QueuePaletteUpdate(uint32_t start, int count, const uint32_t* colours) {
  QueuedUpdate& u = g_queue.emplace_back();
  u.start = start & ~PALETTE_MOVED;
  u.count = std::clamp(count, 0, 256);
  std::memcpy(u.colours, colours, sizeof(uint32_t) * u.count);
}

void FlushPaletteQueue() {
  for (const QueuedUpdate& u : g_queue) {
    if (u.start >= 256) continue;
    // A run is cut at the end of the display palette: 20 colours from entry 250 send only 6.
    int count = std::min(u.count, 256 - static_cast<int>(u.start));
    if (count > 0) SetPaletteRange(static_cast<int>(u.start), count, u.colours);
  }
  g_queue.clear();
  for (PaletteSlot& s : PaletteSlots) s.start &= ~PALETTE_MOVED;
}

int QueuedPaletteUpdates() { return static_cast<int>(g_queue.size()); }

PaletteSlot* AllocPalette(DataHandle palette) {
  int32_t count = 0;
  static uint32_t colours[256];
  if (!ReadPaletteData(palette, count, colours)) return nullptr;
  // A palette already in a slot is shared, and each AllocPalette needs its own FreePalette.
  if (PaletteSlot* held = FindPalette(palette)) {
    ++held->useCount;
    return held;
  }
  uint32_t next = 1;  // entry 0 is the background colour
  for (int i = 0; i < kPaletteSlots; ++i) {
    PaletteSlot& s = PaletteSlots[i];
    if (s.handle) {
      // The new run starts right behind the nearest used slot before it.
      next = SlotStart(s) + s.count;
      continue;
    }
    s = PaletteSlot{};
    s.handle = palette;
    s.useCount = 1;
    s.start = next;
    s.count = count;
    std::memcpy(s.colours, colours, sizeof(uint32_t) * count);
    QueuePaletteUpdate(s.start, s.count, s.colours);
    // The slots after it that it now overlaps move along behind it.
    uint32_t end = next + count;
    for (int j = i + 1; j < kPaletteSlots; ++j) {
      PaletteSlot& t = PaletteSlots[j];
      if (!t.handle) continue;
      // Later slots move only as far as the overlap reaches. If 32 colours go in at 1, a 50-colour
      // slot at 17 moves to 33 and ends before 83, and a third slot starting at 83 or beyond stays
      // put.
      if (SlotStart(t) >= end) break;
      t.start = end | PALETTE_MOVED;
      QueueSlot(t);
      end += t.count;
    }
    return &s;
  }
  FatalError(28, "AllocPalette(): formerly 'Assert(0)!'");
  return nullptr;
}

void FreePalette(PaletteSlot* slot) {
  if (!slot || !slot->handle) return;
  // The last release only marks the slot free; nothing is queued, so the display keeps its colours
  // until other updates replace them.
  if (--slot->useCount <= 0) slot->handle = 0;
}

PaletteSlot* FindPalette(DataHandle palette) {
  for (PaletteSlot& s : PaletteSlots)
    if (s.handle && s.handle == palette) return &s;
  return nullptr;
}

PaletteSlot* NextPalette(PaletteSlot* slot) {
  // Null starts the walk at the first slot, and passing each result back in visits the used slots
  // in order.
  for (int i = slot ? static_cast<int>(slot - PaletteSlots) + 1 : 0; i < kPaletteSlots; ++i)
    if (PaletteSlots[i].handle) return &PaletteSlots[i];
  return nullptr;
}

void SwapPalette(PaletteSlot* slot, DataHandle palette) {
  int32_t count = 0;
  static uint32_t colours[256];
  if (!slot || !ReadPaletteData(palette, count, colours)) return;
  // The run keeps its start, so a larger palette would spill into the next slot. The count shrinks
  // with a smaller palette, which then becomes the limit for the next swap.
  if (count > slot->count) {
    FatalError(28, "SwapPalette(): new palette is larger than old!");
    return;
  }
  slot->handle = palette;
  slot->count = count;
  std::memcpy(slot->colours, colours, sizeof(uint32_t) * count);
  QueueSlot(*slot);
}

void SetBackgroundColour(uint32_t colour) {
  g_backgroundColour = colour;
  // Entry 0 lies outside the slots' runs, so fades leave the background colour alone.
  QueuePaletteUpdate(0, 1, &g_backgroundColour);
}

uint32_t BackgroundColour() { return g_backgroundColour; }

void SetPaletteFading(PaletteSlot* slot, int fading) {
  if (slot) slot->fading = fading;
}

void ClearPaletteFading() {
  for (PaletteSlot& s : PaletteSlots) s.fading = 0;
}

uint32_t ScaleColour(uint32_t colour, int tenths) {
  if (tenths == 10) return colour;
  if (tenths == 0) return 0;
  auto scale = [tenths](uint32_t v) { return static_cast<uint32_t>(static_cast<int>(v & 0xFF) * tenths / 10) & 0xFF; };
  return scale(colour) | scale(colour >> 8) << 8 | scale(colour >> 16) << 16;
}

void SetPaletteBrightness(DataHandle palette, int first, int count, int tenths) {
  PaletteSlot* s = FindPalette(palette);
  if (!s || first < 1 || count < 0 || first - 1 + count > s->count) return;
  int32_t n = 0;
  static uint32_t colours[256];
  if (!ReadPaletteData(palette, n, colours) || first - 1 + count > n) return;
  // Scales from the palette data and not from the slot, so repeated calls do not add up: 200 at 5
  // tenths is 100 however often it is set.
  for (int i = first - 1; i < first - 1 + count; ++i) s->colours[i] = ScaleColour(colours[i], tenths);
  // Colours 3 and 4 of a slot starting at 17 go to entries 19 and 20. During a fade they are only
  // stored, and the fader's next step picks them up.
  if (!s->fading) QueuePaletteUpdate(SlotStart(*s) + first - 1, count, s->colours + first - 1);
}

void FadeOutMedium(const DataHandle* exceptions) { StartFade(kFadeOutMedium, exceptions); }
void FadeOutFast(const DataHandle* exceptions) { StartFade(kFadeOutFast, exceptions); }
void FadeInMedium(const DataHandle* exceptions) { StartFade(kFadeInMedium, exceptions); }
void FadeInFast(const DataHandle* exceptions) { StartFade(kFadeInFast, exceptions); }

void FaderProcess() {
  ProcessRecord* self = CurrentProcess();
  FaderParameters p;
  std::memcpy(&p, ProcessParameters(self), sizeof p);
  PaletteSlot& s = *p.slot;
  s.fading = 1;
  uint32_t faded[256];
  for (const int32_t* factor = p.table; *factor != -1; ++factor) {
    // Each step reads the slot's start, count and colours afresh, so the fade follows a slot that
    // moves or is swapped. The slot's own colours stay unfaded, and a later QueueSlot sends them
    // at full strength.
    for (int i = 1; i <= s.count; ++i) faded[i - 1] = FadedColour(s, i, *factor);
    QueuePaletteUpdate(s.start, s.count, faded);
    ProcessSleep(self, 1);
  }
  // Cleared one tick after the last step was queued, because the loop sleeps after that step too.
  s.fading = 0;
  ProcessKill(self);
}
