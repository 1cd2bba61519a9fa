/*
 * Keeps the displayed palette in CurrentPalette and matches colours against palettes. Changes to
 * the screen go through SetPaletteEntries, which clips them to the entries the program may set,
 * stores them and sends them on to the display. A fade is a run of such changes with waits between
 * them, and the resource versions lock a palette, use it and release it. The table builders work
 * only on the palettes passed in and leave the screen alone.
 */
#include "lib/Palette.h"

#include <cstring>
#include <string>

#include "lib/Display.h"
#include "lib/Input.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/ResourceFile.h"

uint8_t CurrentPalette[768] = {};
int PaletteFirstFree = 1, PaletteEndFree = 255;
void (*FadeCallback)(int step) = nullptr;
uint32_t FadeStepTicks = 4;

void SetProtectedPaletteRange(bool fullScreen) {
  PaletteFirstFree = fullScreen ? 1 : 10;
  PaletteEndFree = fullScreen ? 255 : 245;
}

void SetPaletteEntries(int first, int count, const uint8_t* rgb) {
  if (count <= 0) return;
  if (first < PaletteFirstFree) {
    // Clipping at the front moves rgb as well, so that colours stay with their entries. In a
    // window, 256 entries from 0 become 246 from 10, then 235 after the cut at the end.
    int skipped = PaletteFirstFree - first;
    if (skipped >= count) return;
    rgb += 3 * skipped;
    count -= skipped;
    first = PaletteFirstFree;
  }
  if (first >= PaletteEndFree) return;
  if (count > PaletteEndFree - first) count = PaletteEndFree - first;
  std::memmove(CurrentPalette + 3 * first, rgb, static_cast<size_t>(3 * count));
  SendPaletteToDisplay(first, count);
}

void SetScreenPalette(const uint8_t* rgb) { SetPaletteEntries(0, 256, rgb); }

void FadeToPalette(const uint8_t* rgb) {
  if (std::memcmp(CurrentPalette, rgb, 768) != 0) {
    uint8_t target[768];
    int difference[768];
    // Target and differences are settled before the first wait, so a palette change made by the
    // callback does not bend the rest of the fade.
    std::memcpy(target, rgb, 768);
    for (int i = 0; i < 768; ++i) difference[i] = CurrentPalette[i] - target[i];
    uint8_t step[768];
    for (int k = 15; k >= 0; --k) {
      // k sixteenths of the difference remain: from 200 to 40, k = 15 gives 190, and k = 0 lands
      // exactly on the target.
      for (int i = 0; i < 768; ++i) step[i] = static_cast<uint8_t>(target[i] + ((difference[i] * k) >> 4));
      WaitTicks(FadeStepTicks);
      if (FadeCallback) FadeCallback(16 - k);
      SetScreenPalette(step);
    }
  }
  FadeCallback = nullptr;
}

void FadeToBlack() {
  static const uint8_t kBlack[768] = {};
  FadeToPalette(kBlack);
}

namespace {

// A palette resource of at least 768 bytes, locked; none (and the error recorded)
// otherwise.
const uint8_t* LockPalette(uint32_t id) {
  uint32_t size = 0;
  const uint8_t* p = LockShapeResource(id, &size);
  if (!p || size >= 768) return p;
  ReleaseResource(id, kTypeGraphics);
  char number[12];
  FormatDecimal(id, number, 0);
  RecordLibraryError((std::string("Resource #") + number + " is not a palette\n").c_str());
  return nullptr;
}

}  // namespace

void ShowPaletteResource(uint32_t id) {
  if (const uint8_t* p = LockPalette(id)) {
    SetScreenPalette(p);
    ReleaseResource(id, kTypeGraphics);
  }
}

void FadeToPaletteResource(uint32_t id) {
  if (const uint8_t* p = LockPalette(id)) {
    uint8_t copy[768];
    std::memcpy(copy, p, 768);  // the fade's waits pump messages, which may allocate
    ReleaseResource(id, kTypeGraphics);
    FadeToPalette(copy);
  } else {
    FadeCallback = nullptr;
  }
}

int NearestColour(const uint8_t* palette, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    long dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
    long d = dr * dr + dg * dg + db * db;
    // Strictly less, so the lowest index wins a tie; -1 means that nothing has been compared yet.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

void BuildRemapTable(uint8_t* out, const uint8_t* palette, const uint8_t* colours) {
  for (int i = 0; i < 256; ++i)
    out[i] = static_cast<uint8_t>(NearestColour(palette, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]));
}

void BuildBrightnessTable(uint8_t* out, const uint8_t* palette, int redPercent, int greenPercent, int bluePercent) {
  // Percentages become 64ths: 150 gives 96, so a component of 200 becomes 300 and is capped at
  // 255.
  const int scale[3] = {redPercent * 64 / 100, greenPercent * 64 / 100, bluePercent * 64 / 100};
  for (int i = 0; i < 256; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = palette[3 * i + k] * scale[k] / 64;
      if (c[k] > 255) c[k] = 255;
    }
    out[i] = static_cast<uint8_t>(NearestColour(palette, c[0], c[1], c[2]));
  }
}
