/*
 * Takes a bitmap file to a device texture in stages. LoadTextureBitmap locks and checks the
 * bitmap, CreateSurface converts its pixels into a system-memory surface in the chosen format, and
 * Create loads that copy into a second surface, takes the handle the batches draw with, and drops
 * the copy. Reload repeats the path into the existing device surface after a loss. TextureItem
 * owns one such texture for the model library, and the menu functions switch mapping, filtering
 * and perspective. The device format must be chosen before a texture is created.
 */
#include "graphics/D3DTexture.h"

#include <cstring>

#include "graphics/Clipper.h"
#include "graphics/DDErrorText.h"
#include "graphics/DibFile.h"
#include "graphics/Direct3D.h"
#include "graphics/Display.h"
#include "graphics/ModelLibrary.h"
#include "graphics/RenderState.h"
#include "host/winbase.h"
#include "shell/Application.h"
#include "shell/MainWndProc.h"
#include "shell/Startup.h"

TextureSettings textureSettings;
bool bilinear = false;
bool perspectiveCorrect = true;

namespace {

// Flag for palette slots that no texel of the bitmap uses.
constexpr BYTE kUnusedEntry = 0x80;

// The position of the mask's lowest set bit, and 255 over the mask's largest value.
struct ChannelScale {
  int shift = 0;
  uint32_t divisor = 1;
};
// For the mask 0xF800 the shift is 11 and the largest value 31, so the divisor is 255 / 31 = 8 and
// a channel of 255 becomes 31. A mask wider than eight bits would give a divisor of 0, which is
// raised to 1 because ConvertPixels divides by it.
ChannelScale ScaleOf(uint32_t mask) {
  ChannelScale c;
  if (mask == 0) return c;
  while (!(mask >> c.shift & 1)) ++c.shift;
  c.divisor = 255 / (mask >> c.shift);
  if (c.divisor == 0) c.divisor = 1;
  return c;
}

UINT Enabled(bool on) { return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED); }
UINT Checked(bool on) { return MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED); }

// Null when no valid format is chosen. The pointer goes into the textureFormats vector, so it must
// not be kept across a change to that list.
const DDSURFACEDESC* ChosenFormat() {
  const Direct3DStateRecord& s = D3DState;
  if (s.textureFormatIndex < 0 || static_cast<size_t>(s.textureFormatIndex) >= s.textureFormats.size()) return nullptr;
  return &s.textureFormats[static_cast<size_t>(s.textureFormatIndex)];
}

bool Palettised(const DDPIXELFORMAT& f) { return (f.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) != 0; }

}  // namespace

CD3DTexture::CD3DTexture(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back)
    : CDDSurface(ddraw, front, back) {}

// deviceTexture came from QueryInterface on deviceSurface and holds a reference of its own, so
// both have to be released.
CD3DTexture::~CD3DTexture() {
  ReleaseSource();
  if (deviceTexture) deviceTexture->Release();
  if (deviceSurface) deviceSurface->Release();
  FreeDib();
}

// Can be called repeatedly. bits points into the locked block, so it is cleared together with the
// handle.
void CD3DTexture::FreeDib() {
  if (!dib) return;
  GlobalUnlock(dib);
  GlobalFree(dib);
  dib = nullptr;
  bits = nullptr;
}

void CD3DTexture::ReleaseSource() {
  if (sourceTexture) sourceTexture->Release();
  sourceTexture = nullptr;
  if (surface) {
    // Uses the current width and height, so these must still be the ones the surface was counted
    // with.
    systemMemoryPixels -= static_cast<long>(width) * height;  // the loading copy lives there
    surface->Release();
    surface = nullptr;
  }
}

// Accepts 24-bit images whose sides are powers of two from 2 to 32768. Each refusal frees the DIB
// again, so after false both dib and bits are null. After true they stay until the next load or
// the destructor.
bool CD3DTexture::LoadTextureBitmap(const char* file) {
  FreeDib();
  dib = LoadDib(file);
  if (!dib) {
    AppErrorf(&theApp, "Texture Map %s cannot be opened!", file);
    return false;
  }
  const DibInfoHeader h = DibHeader(dib);
  if (h.bitCount != 8 && h.bitCount != 24) {
    AppPrintf(&theApp, "Texture Map %s is a %d bit/pixel bit map!", file, h.bitCount);
    FreeDib();
    return false;
  }
  // A negative height marks a bitmap stored top row first; its magnitude is the number of rows.
  const int rows = h.height < 0 ? -h.height : h.height;
  widthLog2 = PowerOfTwoLog2(h.width);
  heightLog2 = PowerOfTwoLog2(rows);
  if (widthLog2 == 0) {
    AppErrorf(&theApp, "Texture Map %s width is not a power of 2!", file);
    FreeDib();
    return false;
  }
  if (heightLog2 == 0) {
    AppErrorf(&theApp, "Texture Map %s height is not a power of 2!", file);
    FreeDib();
    return false;
  }
  // An 8-bit bitmap passes the first depth test but is turned away here, after its size has been
  // checked, so a bad size is reported first.
  if (h.bitCount == 8) {
    AppPrintf(&theApp, "Texture Map is a %d bit/pixel bit map! Expecting 24 bit/pixel!\n%s\n", h.bitCount, file);
    FreeDib();
    return false;
  }
  // Rows of whole words, as the file stores them; a compressed image may hold fewer bytes.
  if (h.sizeImage < DibImageSize(h)) {
    AppErrorf(&theApp, "Texture Map %s cannot be opened!", file);
    FreeDib();
    return false;
  }
  bottomUp = h.height > 0;
  bits = DibBits(dib);
  // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8.
  rowBytes = (h.width * 3 + 3) & ~3;
  rowMask = rowBytes - 1;
  // As the row count is a power of two, ANDing with this wraps a row number: with 64 rows, 70 & 63
  // is 6.
  heightMask = rows - 1;
  return true;
}

// Needs a loaded bitmap, and returns null on any failure with nothing left allocated. The two
// flags are ignored, as the loading copy is made in system memory regardless. ConvertPixels goes
// by the width and height members, so they must match the size asked for here.
IDirectDrawSurface* CD3DTexture::CreateSurface(int newWidth, int newHeight, bool, bool) {
  ReleaseSource();
  const DDSURFACEDESC* format = ChosenFormat();
  if (!format || !theDDraw || !bits) return nullptr;
  DDSURFACEDESC desc = *format;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(newWidth);
  desc.dwHeight = static_cast<DWORD>(newHeight);
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* made = nullptr;
  lastResult = theDDraw->CreateSurface(&desc, &made, nullptr);
  if (lastResult != DD_OK) {
    AppPrintf(&theApp, "CD3DTexture::CreateSurface FAILED!\n%s\n", DDErrorText(lastResult));
    return nullptr;
  }
  // Lock fills this in with the surface's real pitch and pixel format, and the conversion relies
  // on those rather than on what was requested.
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  lastResult = made->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
  if (lastResult != DD_OK) {
    made->Release();
    return nullptr;
  }
  bool converted = ConvertPixels(locked);
  made->Unlock(nullptr);
  if (converted && !colours.empty()) {
    const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
    DWORD caps = (f.dwFlags & DDPF_PALETTEINDEXED4) ? DDPCAPS_4BIT : DDPCAPS_8BIT | DDPCAPS_ALLOW256;
    IDirectDrawPalette* palette = nullptr;
    converted = theDDraw->CreatePalette(caps, colours.data(), &palette, nullptr) == DD_OK &&
                made->SetPalette(palette) == DD_OK;
    // The surface holds its own reference to an attached palette, so this one can go whether or
    // not SetPalette worked.
    if (palette) palette->Release();
  }
  if (!converted) {
    made->Release();
    return nullptr;
  }
  return made;
}

// Writes the bitmap in the locked surface's format, in stored row order: a bottom-up bitmap is not
// flipped. In a palettised format it also fills colours, which stays empty otherwise; callers use
// that to tell whether a palette is needed.
bool CD3DTexture::ConvertPixels(const DDSURFACEDESC& locked) {
  const DDPIXELFORMAT& f = locked.ddpfPixelFormat;
  auto* out = static_cast<uint8_t*>(locked.lpSurface);
  const long pitch = locked.lPitch;
  colours.clear();
  if (Palettised(f)) {
    const size_t slots = (f.dwFlags & DDPF_PALETTEINDEXED4) ? 16 : 256;
    const bool nibbles = slots == 16;
    std::vector<uint32_t> seen;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * rowBytes;
      uint8_t* to = out + static_cast<ptrdiff_t>(y) * pitch;
      for (int x = 0; x < width; ++x) {
        const uint32_t c = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
        // A colour's index is its order of first appearance. The search is linear, but seen never
        // grows more than one entry past the palette size before the conversion gives up.
        size_t i = 0;
        while (i < seen.size() && seen[i] != c) ++i;
        if (i == seen.size()) seen.push_back(c);
        if (seen.size() > slots) return false;  // more colours than the palette holds
        if (!nibbles)
          to[x] = static_cast<uint8_t>(i);
        else if (x & 1)
          to[x / 2] = static_cast<uint8_t>((to[x / 2] & 0x0F) | i << 4);
        else
          to[x / 2] = static_cast<uint8_t>(i);
      }
    }
    // Sized to the full palette, because CreatePalette reads all 16 or 256 entries; Create also
    // tells the two formats apart by this size.
    colours.assign(slots, PALETTEENTRY{0, 0, 0, kUnusedEntry});
    for (size_t i = 0; i < seen.size(); ++i)
      colours[i] = PALETTEENTRY{static_cast<BYTE>(seen[i] >> 16), static_cast<BYTE>(seen[i] >> 8),
                                static_cast<BYTE>(seen[i]), 0};
    return true;
  }
  const DWORD depth = f.dwRGBBitCount;
  if (depth != 8 && depth != 16 && depth != 32) return false;
  const ChannelScale r = ScaleOf(f.dwRBitMask), g = ScaleOf(f.dwGBitMask), b = ScaleOf(f.dwBBitMask);
  const size_t bytes = depth / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * rowBytes;
    uint8_t* to = out + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      // The bitmap stores blue, green, red. In a 5-6-5 format, red 255, green 128 and blue 0 give
      // 31 << 11 | 32 << 5 = 0xFC00.
      const uint32_t pixel = (row[3 * x + 2] / r.divisor) << r.shift | (row[3 * x + 1] / g.divisor) << g.shift |
                             (row[3 * x] / b.divisor) << b.shift;
      // Written low byte first, the order in which a little-endian machine reads the pixel back.
      for (size_t k = 0; k < bytes; ++k) to[bytes * x + k] = static_cast<uint8_t>(pixel >> (8 * k));
    }
  }
  return true;
}

bool CD3DTexture::Create(const char* file, bool isTransparent, bool systemMemory) {
  if (!ChosenFormat()) return false;
  fileName = file;
  if (!LoadTextureBitmap(file)) {
    AppPrintf(&theApp, "CD3DTexture::Create FAILED! No BitMap loaded!\n%s\n", file);
    return false;
  }
  const DibInfoHeader h = DibHeader(dib);
  CDDSurface::Create(h.width, h.height < 0 ? -h.height : h.height, isTransparent, systemMemory);
  // Undoes every stage reached so far, so a failed Create leaves no device texture for Reload or
  // the destructor to find.
  auto fail = [this] {
    ReleaseSource();
    if (deviceTexture) deviceTexture->Release();
    if (deviceSurface) deviceSurface->Release();
    deviceTexture = nullptr;
    deviceSurface = nullptr;
    FreeDib();
    return false;
  };
  if (!surface) return fail();
  if (surface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&sourceTexture)) != DD_OK) {
    sourceTexture = nullptr;
    return fail();
  }
  // Keeps DDSCAPS_SYSTEMMEMORY out of the caps below: the caller's systemMemory flag does not
  // decide where the device surface goes.
  inSystemMemory = false;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // Describing the new surface from the loading copy gives both the same size and pixel format for
  // Load. With DDSCAPS_ALLOCONLOAD its memory is allocated only at that point.
  if (surface->GetSurfaceDesc(&desc) != DD_OK) return fail();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD | (inSystemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
  if ((lastResult = theDDraw->CreateSurface(&desc, &deviceSurface, nullptr)) != DD_OK) {
    deviceSurface = nullptr;
    return fail();
  }
  // Load copies texels only: the copy carries the same colours as the source.
  if (!colours.empty()) {
    const bool nibbles = colours.size() == 16;
    IDirectDrawPalette* palette = nullptr;
    bool attached = theDDraw->CreatePalette(nibbles ? DDPCAPS_4BIT : DDPCAPS_8BIT | DDPCAPS_ALLOW256, colours.data(),
                                            &palette, nullptr) == DD_OK &&
                    deviceSurface->SetPalette(palette) == DD_OK;
    if (palette) palette->Release();
    if (!attached) return fail();
  }
  if (deviceSurface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&deviceTexture)) != DD_OK) {
    deviceTexture = nullptr;
    return fail();
  }
  if ((lastResult = deviceTexture->GetHandle(D3DState.device, &handle)) != D3D_OK) return fail();
  if ((lastResult = deviceTexture->Load(sourceTexture)) != D3D_OK) return fail();
  ReleaseSource();
  return true;
}

// Refills the existing device texture, so the handle already given to the batches is kept. Restore
// must come before Load, since it brings back the surface's memory but not its contents. Returns
// false if Create never succeeded.
bool CD3DTexture::Reload(const char* file) {
  if (!deviceSurface || !deviceTexture || !LoadTextureBitmap(file)) return false;
  const DibInfoHeader h = DibHeader(dib);
  CDDSurface::Create(h.width, h.height < 0 ? -h.height : h.height, transparent, true);
  bool ok = surface &&
            surface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<LPVOID*>(&sourceTexture)) == DD_OK &&
            deviceSurface->Restore() == DD_OK && deviceTexture->Load(sourceTexture) == D3D_OK;
  ReleaseSource();
  return ok;
}

HRESULT CD3DTexture::Restore() {
  RestoreContents();
  return lastResult;
}

// The file name is the only record of the contents, so a texture without one is left as it is. The
// result is 0 in either case.
int CD3DTexture::RestoreContents() {
  if (!fileName.IsEmpty()) Reload(fileName);
  return 0;
}

// Without hardware texturing the item carries just its name. If Create fails, texture goes back to
// null while hardware stays true, so users of the item must test the pointer as well.
TextureItem::TextureItem(const char* itemName) : name(itemName) {
  hardware = DisplayState.Direct3DActive && D3DState.perspectiveTextures;
  if (!hardware) return;
  CRefString file = theApp.texturesFolder + "\\" + itemName + ".bmp";
  texture = new CD3DTexture(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
  if (!texture->Create(file, false, true)) {
    AppPrintf(&theApp, "TextureItem constuctor cannot create D3D texture!\n%s\n", file.c_str());
    ReleaseTexture();
  }
}

TextureItem::~TextureItem() {
  name.clear();
  ReleaseTexture();
}

void TextureItem::ReleaseTexture() {
  delete texture;
  texture = nullptr;
}

int RestoreAllTextures() {
  if (!theModelLibrary) return 0;
  for (TextureItem* item = theModelLibrary->textures; item; item = item->next)
    if (item->hardware && item->texture) item->texture->Restore();
  return 0;
}

// Perspective correction has no availability of its own and follows mapping. The bilinear entry is
// only enabled or greyed here; its check mark is left alone.
void TextureMenuSetup(HMENU menu, bool mappingAvailable, bool bilinearAvailable) {
  SelectModelFolder(mappingAvailable);
  textureSettings = TextureSettings{mappingAvailable, mappingAvailable, bilinearAvailable};
  EnableMenuItem(menu, kMenuTextureMapping, Enabled(mappingAvailable));
  EnableMenuItem(menu, kMenuPerspective, Enabled(mappingAvailable));
  EnableMenuItem(menu, kMenuBilinear, Enabled(bilinearAvailable));
  CheckMenuItem(menu, kMenuTextureMapping, Checked(mappingAvailable));
  CheckMenuItem(menu, kMenuPerspective, Checked(mappingAvailable));
}

int OnTextureMenu(HMENU menu, int command) {
  if (!textureSettings.mappingAvailable) return 0;
  switch (command) {
    case kMenuTextureMapping:
      // Mapping also decides which model folder is selected, so the flag, the folder and the menu
      // have to change together. Perspective and bilinear are greyed while mapping is off, and
      // bilinear comes back only if the device offers it.
      RenderState.relight = true;
      textureMapping = !textureMapping;
      SelectModelFolder(textureMapping);
      CheckMenuItem(menu, kMenuTextureMapping, Checked(textureMapping));
      EnableMenuItem(menu, kMenuPerspective, Enabled(textureMapping));
      if (textureSettings.bilinearAvailable) EnableMenuItem(menu, kMenuBilinear, Enabled(textureMapping));
      return textureMapping;
    case kMenuBilinear:
      bilinear = !bilinear;
      CheckMenuItem(menu, kMenuBilinear, Checked(bilinear));
      D3DSetRenderOption(2, bilinear);
      return bilinear;
    case kMenuPerspective:
      perspectiveCorrect = !perspectiveCorrect;
      CheckMenuItem(menu, kMenuPerspective, Checked(perspectiveCorrect));
      D3DSetRenderOption(1, perspectiveCorrect);
      return perspectiveCorrect;
    default: return 0;
  }
}
