// A string drawn with a GDI font on a surface of its own: yellow letters, on white
// (the surface's colour key, so only the letters show) when bright, else on grey.
#pragma once

#include "graphics/DDSurface.h"
#include "shell/RefString.h"

class CDDText : public CDDSurface {
 public:
  using CDDSurface::CDDSurface;
  ~CDDText() override;

  // What CDDSurface::Create answered, or 0 when there is no font or the fill fails.
  using CDDSurface::Create;
  int Create(const char* face, int height, const char* string, bool bright, bool systemMemory);
  // Height 18 once the frame is wider than 320, else 12.
  int CreateDefault(const char* face, const char* string, bool bright, bool systemMemory);
  // Draws `text` once and answers the drawn extent.
  SIZE DrawText(bool bright);
  // A non-null string replaces the text, which is drawn again; then the surface is
  // drawn. The Draw result, or 0 when hidden or not created.
  int SetText(const char* string);
  int RestoreContents() override;

  CRefString text;
  HFONT font = nullptr;
  UINT textOptions = ETO_OPAQUE;
  UINT textAlign = 0;
};
