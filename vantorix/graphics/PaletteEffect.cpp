/*
 * Animates a band of the game palette by replacing its colours at intervals. The constructor saves
 * the band's colours and reserves it; if that fails, active stays false and SetColor, Update and
 * Restore do nothing. SetColor replaces the alternate colours, Update is then called repeatedly to
 * blink or fade, and destruction restores the band.
 */
#include "graphics/PaletteEffect.h"

#include <algorithm>

#include "host/mmsystem.h"
#include "world/Sceneman.h"

CPaletteEffect::CPaletteEffect(const CPaletteRange& band)
    : first(band.first), count(band.count), altFirst(band.first), altCount(band.count), lastTime(timeGetTime()) {
  // An empty band, or one outside the palette, makes an effect that does nothing.
  if (!thePalette || band.count <= 0 || band.first < 0 || band.first > kPaletteEntries - band.count) {
    count = altCount = 0;
    return;
  }
  saved = std::make_unique<PALETTEENTRY[]>(static_cast<size_t>(count));
  UINT got = GetPaletteEntries(thePalette->hpalette, static_cast<UINT>(first), static_cast<UINT>(count), saved.get());
  if (got != static_cast<UINT>(count)) return;
  // Another effect holds the band.
  if (saved[0].peFlags & PC_RESERVED) return;
  active = true;
  for (int i = 0; i < count; ++i) saved[i].peFlags = PC_RESERVED;
  thePalette->SetEntries(first, count, saved.get());
  thePalette->SelectAndRealize();
  alternate = std::make_unique<PALETTEENTRY[]>(static_cast<size_t>(count));
  // Read back after the entries are reserved, so the copies carry PC_RESERVED too; until SetColor
  // is called they are the band's own colours.
  GetPaletteEntries(thePalette->hpalette, static_cast<UINT>(altFirst), static_cast<UINT>(altCount), alternate.get());
  intervalMs = 1000;
  lastTime = timeGetTime();
  state = 1;
}

CPaletteEffect::~CPaletteEffect() { CPaletteEffect::Restore(); }

void CPaletteEffect::Restore() {
  if (!active || !thePalette) return;
  // Colours go back while the entries are still reserved, because AnimatePalette changes only
  // reserved ones. The flags are released after that.
  thePalette->AnimateEntries(first, count, saved.get());
  for (int i = 0; i < count; ++i) saved[i].peFlags = PC_NOCOLLAPSE;
  thePalette->SetEntries(first, count, saved.get());
  thePalette->SelectAndRealize();
  active = false;
}

bool CPaletteEffect::SetRamp(DWORD colour) {
  if (!active) return false;
  CGPalette::BuildRamp(alternate.get(), altCount, colour, 0.1f);
  return active;
}

// ---- blinker

CPaletteBlinker::CPaletteBlinker(const CPaletteRange& band) : CPaletteEffect(band) {
  kind = 2;
  intervalMs = 500;
}

// Answers the state to show next, the opposite of the one given.
int CPaletteBlinker::Apply(int shown) {
  if (shown)
    thePalette->AnimateEntries(first, count, saved.get());
  else
    thePalette->AnimateEntries(altFirst, altCount, alternate.get());
  return shown ? 0 : 1;
}

int CPaletteBlinker::Update() {
  if (!active) return 0;
  DWORD now = timeGetTime();
  // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
  if (now - lastTime <= static_cast<DWORD>(intervalMs)) {
    Apply(state);
    return 0;
  }
  state = Apply(state);
  lastTime = now;
  return 1;
}

// ---- fader

CPaletteFader::CPaletteFader(const CPaletteRange& band) : CPaletteEffect(band) {
  kind = 3;
  for (int i = 0; i < count && saved; ++i) maxGreen = std::max(maxGreen, saved[i].peGreen);
  intervalMs = 500;
  greenStep = StepForFrameRate();
}

// A largest green of 200 over 500 ms at 25 frames a second is 200 / 12.5 = 16 a frame. Without a
// frame rate the whole fade takes one step.
BYTE CPaletteFader::StepForFrameRate() const {
  double rate = theSceneman ? theSceneman->frameRate : 0.0;
  double frames = intervalMs * 0.001 * rate;
  double step = frames > 0 ? std::min(maxGreen / frames, static_cast<double>(maxGreen)) : maxGreen;
  return static_cast<BYTE>(std::max(1.0, step));
}

// The done tests look at the whole band, so longer bands finish their fades whole.
int CPaletteFader::Apply(int fadeOut) {
  bool going = false;
  for (int i = 0; i < altCount; ++i) {
    BYTE& green = alternate[i].peGreen;
    if (fadeOut) {
      green = green > greenStep ? static_cast<BYTE>(green - greenStep) : 0;
      going |= green != 0;
    } else {
      // Added as int, so 250 + 16 is capped at the saved green rather than wrapping past 255.
      green = static_cast<BYTE>(std::min<int>(green + greenStep, saved[i].peGreen));
      going |= green != saved[i].peGreen;
    }
  }
  thePalette->AnimateEntries(altFirst, altCount, alternate.get());
  return fadeOut ? (going ? 1 : 0) : (going ? 0 : 1);
}

// The state turns only when a fade is complete: fading out answers 1 until all greens are 0,
// fading in answers 0 until all match the saved ones.
int CPaletteFader::Update() {
  if (!active) return 0;
  int result = Apply(state);
  if (result != state) {
    greenStep = StepForFrameRate();
    state = result;
  }
  return result;
}
