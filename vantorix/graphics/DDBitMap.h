// A bitmap file on a surface of its own, with an optional text caption centred under
// it. A transparent bitmap is keyed on its top-left pixel. The base of the gauges.
#pragma once

#include "graphics/DDSurface.h"
#include "graphics/DDText.h"
#include "shell/RefString.h"

class CDDBitMap : public CDDSurface {
 public:
  using CDDSurface::CDDSurface;
  ~CDDBitMap() override;

  // Base restore, then the caption's, then Draw. Answers 1.
  HRESULT Restore() override;
  // The caption first, then the bitmap.
  int Draw() override;
  void SetPosition(int newX, int newY) override;
  void SetSourceOffset(bool use, int offsetX, int offsetY) override;
  // Loads the file again by its name.
  int RestoreContents() override;
  // Copies a GDI bitmap into the surface and deletes it; 0 without a bitmap or a surface.
  virtual int RestoreBitMap(HBITMAP bitmap);

  // The name goes through the application's bitmap loader (Data\assets8).
  int Load(const char* name, bool transparent, bool systemMemory);
  // Takes the bitmap's size; the handle is the surface's to delete.
  using CDDSurface::Create;
  int Create(HBITMAP bitmap, bool transparent, bool systemMemory);
  // Another file in the same memory kind; the same name in any letter case does nothing.
  int ChangeBitMap(const char* name, bool transparent);
  void SetCaption(const char* face, int height, const char* string, bool bright);

  RECT innerRect{0, 0, 0, 0};
  CDDText* caption = nullptr;
  CRefString* fileName = nullptr;

 protected:
  void ReleaseSurface();
};
