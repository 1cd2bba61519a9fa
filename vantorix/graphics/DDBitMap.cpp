/*
 * Loads a GDI bitmap into a DirectDraw surface and keeps its name so the image can be loaded
 * again. Load stores the name and passes the bitmap to Create, which sizes the surface and leaves
 * the pixel copy to RestoreBitMap; RestoreContents sends the stored name through the loader into
 * that same copy. An optional caption surface is restored, drawn and moved together with the
 * bitmap.
 */
#include "graphics/DDBitMap.h"

#include <cstring>

#include "graphics/DDErrorText.h"
#include "graphics/Display.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"

CDDBitMap::~CDDBitMap() {
  // The inner rectangle is ours, not the base's to free.
  if (destRect == &innerRect) destRect = nullptr;
  delete caption;
  delete fileName;
}

// The base call already reloads the pixels through the virtual RestoreContents, so the Draw at the
// end shows the fresh image.
HRESULT CDDBitMap::Restore() {
  CDDSurface::Restore();
  if (caption) caption->Restore();
  Draw();
  return 1;
}

int CDDBitMap::Draw() {
  if (caption) caption->Draw();
  // The base Draw hands the surface to BltFast without a null test, so it has to be stopped here.
  if (!surface) return 0;
  return CDDSurface::Draw();
}

void CDDBitMap::SetPosition(int newX, int newY) {
  CDDSurface::SetPosition(newX, newY);
  if (!caption) return;
  int captionWidth = 0, captionHeight = 0;
  caption->GetSize(&captionWidth, &captionHeight);
  int spare = width - captionWidth;
  // A caption 3 pixels wider than the bitmap gives spare -3 and half -((3 + 1) / 2) = -2; plain
  // division would give -1.
  int half = spare >= 0 ? spare / 2 : -((-spare + 1) / 2);  // toward minus infinity
  caption->SetPosition(x + half, y + height + 2);
}

void CDDBitMap::SetSourceOffset(bool use, int offsetX, int offsetY) {
  CDDSurface::SetSourceOffset(use, offsetX, offsetY);
  if (!use) return;
  // A 100 x 20 bitmap with offsets 2, 2 gives {2, 2, 98, 18}. Colour fills of the surface use it
  // as destRect and so leave the border alone.
  innerRect = RECT{sourceX, sourceY, width - sourceX, height - sourceY};
  // An earlier heap rectangle is freed once; on later calls the test keeps delete away from our
  // own member.
  if (destRect != &innerRect) {
    delete destRect;
    destRect = &innerRect;
  }
}

int CDDBitMap::Load(const char* name, bool isTransparent, bool systemMemory) {
  delete fileName;
  fileName = new CRefString(name);
  return Create(theApp.LoadBitmapFile(name), isTransparent, systemMemory);
}

int CDDBitMap::Create(HBITMAP bitmap, bool isTransparent, bool systemMemory) {
  if (!bitmap) {
    AppPrintf(&theApp, "CDDBitMap::Create FAILED! No BitMap loaded!\n");
    return 0;
  }
  BITMAP info{};
  if (!GetObject(bitmap, sizeof info, &info)) {
    DeleteObject(bitmap);
    return 0;
  }
  int result = CDDSurface::Create(info.bmWidth, info.bmHeight, isTransparent, systemMemory);
  // Called even when no surface was made, because RestoreBitMap is also what frees the bitmap.
  RestoreBitMap(bitmap);
  return result;
}

int CDDBitMap::ChangeBitMap(const char* name, bool isTransparent) {
  if (fileName && name && lstrcmpi(*fileName, name) == 0) return 0;
  bool systemMemory = inSystemMemory;
  // Must come before Load: CDDSurface::Create overwrites the surface pointer, width and height,
  // and the pixel total has to drop by the old size.
  ReleaseSurface();
  delete fileName;
  fileName = nullptr;
  return Load(name, isTransparent, systemMemory);
}

// The new caption stays at 0, 0 until the next SetPosition centres it.
void CDDBitMap::SetCaption(const char* face, int captionHeight, const char* string, bool bright) {
  delete caption;
  caption = new CDDText;
  caption->Create(face, captionHeight, string, bright, inSystemMemory);
  // Create can end with a fill that covers the letters; Restore draws them again through
  // RestoreContents.
  caption->Restore();
}

int CDDBitMap::RestoreContents() {
  return RestoreBitMap(fileName ? theApp.LoadBitmapFile(*fileName) : nullptr);
}

int CDDBitMap::RestoreBitMap(HBITMAP bitmap) {
  if (!bitmap) return 0;
  if (!surface) {
    DeleteObject(bitmap);  // handed over: nobody else frees it
    return 0;
  }
  HDC dc = nullptr;
  HRESULT result = surface->GetDC(&dc);
  if (result == DDERR_SURFACELOST) {
    result = surface->Restore();
    if (result != DD_OK)
      AppErrorf(&theApp, "CDDBitMap::RestoreContents Surface Restore failed!\n%s\n", DDErrorText(result));
    result = surface->GetDC(&dc);
    if (result == DDERR_SURFACELOST)
      AppErrorf(&theApp, "CDDBitMap::RestoreContents Surface GetDC failed!\n%s\n", DDErrorText(result));
  }
  if (result != DD_OK) {
    DeleteObject(bitmap);
    return 0;
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a DC, so the old object goes back
  // first.
  SelectObject(memory, old);
  DeleteDC(memory);
  // The DC keeps the surface locked, so it must be released before the Lock below.
  surface->ReleaseDC(dc);

  if (transparent) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (result == DDERR_SURFACELOST) {
      result = surface->Restore();
      if (result != DD_OK) AppErrorf(&theApp, "CDDBitMap::RestoreBitMap Surface Restore failed %d!", result & 0xFFF);
      result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    if (result == DD_OK) {
      uint32_t pixel = 0;
      int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
      // Only the bytes of one pixel are copied: 16 bits give (16 + 7) / 8 = 2 bytes and the mask
      // 0xFFFF. The mask is skipped at 32 bits, where the shift would be undefined.
      std::memcpy(&pixel, desc.lpSurface, static_cast<size_t>((bits + 7) / 8));
      if (bits < 32) pixel &= (1u << bits) - 1;
      surface->Unlock(nullptr);
      keyLow = keyDivo = pixel;
      DDCOLORKEY key{pixel, pixel};
      lastResult = surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
  }
  DeleteObject(bitmap);
  return 1;
}

void CDDBitMap::ReleaseSurface() {
  if (!surface) return;
  (inSystemMemory ? systemMemoryPixels : videoMemoryPixels) -= static_cast<long>(width) * height;
  surface->Release();
  surface = nullptr;
}
