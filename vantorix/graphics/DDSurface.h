// One off-screen DirectDraw surface drawn onto the back buffer at a position: the
// base of the heads-up display's pieces, the second camera's target and the
// Direct3D textures. Every instance shares the DirectDraw object, the primary and
// the back buffer, stored by the display-binding constructor.
#pragma once

#include <cstdint>

#include "host/ddraw.h"

class CDDSurface {
 public:
  CDDSurface();
  explicit CDDSurface(CDDSurface* anchor);
  CDDSurface(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);
  virtual ~CDDSurface();
  CDDSurface(const CDDSurface&) = delete;
  CDDSurface& operator=(const CDDSurface&) = delete;

  virtual HRESULT Restore();
  // Video-memory pixels used (0 for a system-memory surface or a failure).
  virtual int Create(int width, int height, bool transparent, bool systemMemory);
  virtual bool Clear();
  virtual bool ClearToIndex(int paletteIndex);
  virtual int Draw();
  virtual void Update();
  virtual void SetVisible(bool show);
  virtual void SetPosition(int newX, int newY);
  virtual void GetPosition(int* outX, int* outY) const;
  virtual int Align(int left, int top, int right, int bottom);
  virtual int Realign(int left, int top, int right, int bottom);
  virtual IDirectDrawSurface* GetSurface() const;
  virtual CDDSurface* GetAnchor() const;
  virtual void GetSize(int* outWidth, int* outHeight) const;
  virtual uint32_t GetColorKey() const;
  virtual uint32_t GetFillColor() const;
  virtual void SetColorKey(COLORREF color);
  virtual void SetColorKeyIndex(int paletteIndex);
  virtual void SetFillIndex(int paletteIndex);
  virtual void SetSourceOffset(bool use, int offsetX, int offsetY);
  virtual void GetSourceOffset(int* outX, int* outY) const;
  virtual uint8_t* Lock(int32_t* pitch);
  virtual HRESULT Unlock();
  virtual int RestoreContents();
  virtual IDirectDrawSurface* CreateSurface(int width, int height, bool transparent, bool systemMemory);

  static IDirectDraw* theDDraw;
  static IDirectDrawSurface* theFront;
  static IDirectDrawSurface* theBack;
  static long videoMemoryPixels;
  static long systemMemoryPixels;

  CDDSurface* anchor = nullptr;
  IDirectDrawSurface* surface = nullptr;
  DDBLTFX bltFx{};
  uint32_t driverSurfaceCaps = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  RECT* destRect = nullptr;
  RECT* srcRect = nullptr;
  bool transparent = false;
  uint32_t bltFastFlags = DDBLTFAST_WAIT;
  bool useSourceOffset = false;
  int32_t sourceX = 0;
  int32_t sourceY = 0;
  bool inSystemMemory = true;
  bool visible = true;
  uint32_t colorKey = 251;
  uint32_t fillColor = 248;
  uint32_t keyLow = 0;
  uint32_t keyDivo = 0;
  HRESULT lastResult = DD_OK;

 private:
  void Init();
  bool Fill(uint32_t pixel);
  uint32_t IndexPixel(int paletteIndex);
};
