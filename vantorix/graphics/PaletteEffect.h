// Palette effects: one band of the game palette is reserved and its colours are
// swapped in with AnimatePalette, so the screen changes without a redraw. The
// blinker alternates the band's own colours with a ramp of one colour; the fader
// takes the green of the ramp down to nothing and back up to the band's own.
// Deleting an effect gives the band back.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/GPalette.h"
#include "host/windows.h"

class CPaletteEffect {
 public:
  explicit CPaletteEffect(const CPaletteRange& band);
  virtual ~CPaletteEffect();
  CPaletteEffect(const CPaletteEffect&) = delete;
  CPaletteEffect& operator=(const CPaletteEffect&) = delete;

  // Answers whether the effect runs: false when its band was taken or is empty.
  virtual bool SetColor(DWORD colour) = 0;
  virtual int Update() = 0;
  virtual void Restore();
  virtual int Apply(int state) = 0;

  int32_t kind = 0;  // 2 blinker, 3 fader
  int32_t first = 0;
  int32_t count = 0;
  std::unique_ptr<PALETTEENTRY[]> saved;
  int32_t altFirst = 0;
  int32_t altCount = 0;
  std::unique_ptr<PALETTEENTRY[]> alternate;
  int32_t intervalMs = 1000;
  DWORD lastTime = 0;
  int32_t state = 1;
  bool active = false;

 protected:
  // The ramp of the colour from a tenth of it to all of it becomes the alternate colours.
  bool SetRamp(DWORD colour);
};

class CPaletteBlinker : public CPaletteEffect {
 public:
  explicit CPaletteBlinker(const CPaletteRange& band);
  bool SetColor(DWORD colour) override { return SetRamp(colour); }
  int Update() override;
  int Apply(int state) override;
};

class CPaletteFader : public CPaletteEffect {
 public:
  explicit CPaletteFader(const CPaletteRange& band);
  bool SetColor(DWORD colour) override { return SetRamp(colour); }
  int Update() override;
  int Apply(int fadeOut) override;

  BYTE maxGreen = 0;
  BYTE greenStep = 1;

 private:
  // The step that takes the largest green to nothing in one interval at the world's
  // frame rate; at least 1, so that every fade ends.
  BYTE StepForFrameRate() const;
};
