/*
 * Picks a Direct3D driver and display mode, builds a device on the back buffer, and turns
 * clip-space polygons into execute buffers for it. Start-up lists the modes, makes the interface,
 * lists the drivers, chooses a pair and only then creates the device, as each step reads what the
 * one before left in D3DState. While drawing, polygons gather in the vertex, triangle and batch
 * arrays until D3DFlush packs them into one buffer and executes it. D3DBeginScene and D3DEndScene
 * both empty those arrays, so a caller must flush before ending the scene. The last result of the
 * checked calls goes to DisplayState.lastResult, which the error messages read.
 */
#include "graphics/Direct3D.h"

#include <algorithm>
#include <cstring>

#include "graphics/Camera.h"
#include "graphics/Clipper.h"
#include "graphics/D3DTexture.h"
#include "graphics/DDErrorText.h"
#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "graphics/RenderState.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/GameObject.h"

Direct3DStateRecord D3DState;

namespace {

Direct3DStateRecord& S = D3DState;
DisplayStateRecord& D = DisplayState;

constexpr uint8_t kComponentPreLit = 0x08;
constexpr WORD kTriangleFlags = 31;

// Stores the result before testing it, so DDErrorText(D.lastResult) in a following message
// describes this very call. Calls wrapped in it as a bare statement record their result and carry
// on.
bool Failed(HRESULT result) {
  D.lastResult = result;
  return result != D3D_OK;
}

// Nulls the pointer after releasing it, so a second D3DReleaseAll, or one after a half-finished
// device creation, finds nothing left to release.
template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// The handle of -1 differs from 0, the handle that untextured polygons use, so an emptied fill
// never looks like a running untextured batch.
void ResetFill() {
  S.vertexCount = S.triangleCount = S.batchCount = 0;
  S.batchHandle = static_cast<D3DTEXTUREHANDLE>(-1);
}

// Needs both the driver's support and the current setting. D3DDrawPolygon asks when it packs a
// polygon and D3DFlush asks again when it writes the instructions.
bool Texturing() { return S.perspectiveTextures && textureMapping; }

// The viewport slot of the camera being drawn: 0 the main view, 1 the second camera's.
int CurrentSlot() {
  // Falls back to slot 0 when there is no camera, when its value is outside 0 to 1, or when the
  // second viewport has not been made yet.
  CCamera* camera = RenderState.currentCamera;
  int slot = camera ? camera->renderSurfaceValue : 0;
  return slot > 0 && slot < 2 && S.viewports[slot] ? slot : 0;
}

// Keeps only 8 and 16 bit modes. Once the table is full, further modes are passed over without an
// error.
HRESULT CALLBACK CollectMode(LPDDSURFACEDESC desc, LPVOID) {
  int depth = static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount);
  if ((depth == 8 || depth == 16) && D.modeCount < kDisplayModeSlots)
    D.modes[D.modeCount++] = DisplayModeEntry{static_cast<int32_t>(desc->dwWidth),
                                              static_cast<int32_t>(desc->dwHeight), depth, 0};
  return DDENUMRET_OK;
}

HRESULT CALLBACK CollectDriver(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                               LPD3DDEVICEDESC software, LPVOID) {
  // A non-zero colour model in the hardware description marks a hardware driver. With
  // emulatedCapsOnly set such drivers are skipped, leaving only the emulated ones to choose from.
  bool isHardware = hardware && hardware->dcmColorModel != 0;
  if (isHardware && emulatedCapsOnly) return D3DENUMRET_OK;
  D3DDriverRecord& r = S.drivers[S.driverCount];
  // The record is cleared first because strncpy copies at most size - 1 characters; the zero
  // already in the last byte ends a name that was cut short.
  r = D3DDriverRecord{};
  std::strncpy(r.name, name ? name : "", sizeof r.name - 1);
  std::strncpy(r.description, description ? description : "", sizeof r.description - 1);
  const D3DDEVICEDESC* desc = isHardware ? hardware : software;
  if (desc) r.desc = *desc;
  if (guid) r.guid = *guid;
  r.hardware = isHardware;
  r.perspectiveTextures = (r.desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) != 0;
  r.devCaps = r.desc.dwDevCaps;
  r.renderDepths = r.desc.dwDeviceRenderBitDepth;
  // Cancelling on the driver that fills the last slot keeps the index above within the array: with
  // five slots, the fifth driver is stored and the enumeration stops.
  return ++S.driverCount < kD3DMaxDrivers ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

HRESULT CALLBACK CollectFormat(LPDDSURFACEDESC desc, LPVOID) {
  S.textureFormats.push_back(*desc);
  return D3DENUMRET_OK;
}

// An execute buffer being filled: instructions and their records, written byte by byte.
class InstructionWriter {
 public:
  explicit InstructionWriter(uint8_t* at) : start_(at), at_(at) {}
  // The count is the number of records of the given size that must follow at once; the device
  // steps over them by size times count to find the next instruction.
  void Op(BYTE opcode, BYTE size, WORD count) {
    D3DINSTRUCTION i{opcode, size, count};
    Put(&i, sizeof i);
  }
  void State(DWORD type, DWORD value) {
    DWORD s[2] = {type, value};
    Put(s, sizeof s);
  }
  void Put(const void* data, size_t n) {
    std::memcpy(at_, data, n);
    at_ += n;
  }
  // Counts from where the writer began, not from the start of the buffer, so D3DFlush gets the
  // instruction length without the vertices in front.
  DWORD Length() const { return static_cast<DWORD>(at_ - start_); }

 private:
  uint8_t* start_;
  uint8_t* at_;
};

// Expects t between 0 and 1, since a larger value would carry one channel into the next. Each
// channel is cut down to a whole number: 0x804020 at 0.5 gives 0xFF402010.
uint32_t Scaled(uint32_t colour, float t) {
  auto byte = [&](int shift) { return static_cast<uint32_t>(static_cast<float>((colour >> shift) & 0xFF) * t) << shift; };
  return 0xFF000000u | byte(16) | byte(8) | byte(0);
}

// The light term's colour: full, scaled or black; alpha always 255.
D3DCOLOR LitColour(const Material& m, const CVector* normal, bool textured) {
  // A textured polygon starts from white because the texture is modulated by the vertex colour, so
  // white leaves the texels as they are and grey darkens them.
  const uint32_t full = textured ? 0xFFFFFFFFu : (static_cast<uint32_t>(m.colour) | 0xFF000000u);
  if (!normal) return full;
  // The normal and the light must be in the same space for the dot product to mean anything. With
  // a dot of 0.5, diffuse 0.5, ambient 0.25 and no emittance, t is 0.5 and a textured polygon gets
  // grey 127.
  float t = Dot(*normal, RenderState.localLight) * m.diffuse + m.ambient + m.emittance;
  if (t >= 1) return full;
  if (t <= 0) return 0xFF000000u;
  if (textured) {
    uint32_t grey = static_cast<uint32_t>(t * 255);
    return RGBA_MAKE(grey, grey, grey, 255);
  }
  return Scaled(full, t);
}

// Gives twice the signed area after dividing x and y by w. Screen y runs downwards, so a positive
// result means counter-clockwise: (0,0), (0,1), (1,0) with w of 1 gives 1. No w may be zero, which
// is why it is used after clipping.
float ScreenArea(const float* v0, const float* v1, const float* v2) {
  const float x0 = v0[0] / v0[3], y0 = v0[1] / v0[3];
  const float x1 = v1[0] / v1[3], y1 = v1[1] / v1[3];
  const float x2 = v2[0] / v2[3], y2 = v2[1] / v2[3];
  return (x2 - x0) * (y1 - y0) - (y2 - y0) * (x1 - x0);
}

}  // namespace

// Gives single bits so that depths can be joined into one mask and tested against a driver's
// renderDepths. The 0 for an unknown depth matches no driver.
DWORD DepthFlag(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return DDBD_1;
    case 2: return DDBD_2;
    case 4: return DDBD_4;
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
    default: return 0;
  }
}

// Overwrites the interface pointers without releasing them, so it belongs before anything is
// created or after D3DReleaseAll.
void D3DResetState() { D3DState = Direct3DStateRecord{}; }

void D3DRecordDisplayMode(IDirectDraw* ddraw) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (Failed(ddraw->GetDisplayMode(&desc))) {
    AppPrintf(&theApp, "Getting the current display mode failed.\n%s", DDErrorText(D.lastResult));
    return;
  }
  S.desktopWidth = static_cast<int32_t>(desc.dwWidth);
  S.desktopHeight = static_cast<int32_t>(desc.dwHeight);
  S.desktopDepth = static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount);
}

void D3DEnumDisplayModes(IDirectDraw* ddraw) {
  DDCAPS hw{}, hel{};
  hw.dwSize = hel.dwSize = sizeof(DDCAPS);
  if (Failed(ddraw->GetCaps(&hw, &hel))) {
    fullScreen = 0;
    AppPrintf(&theApp, "GetCaps failed while enumerating display modes.\n%s", DDErrorText(D.lastResult));
  }
  // Reset here because CollectMode appends. The handler above does not return: when the
  // capabilities cannot be read, the modes are still listed, but for a windowed game.
  D.modeCount = 0;
  if (Failed(ddraw->EnumDisplayModes(0, nullptr, nullptr, CollectMode)))
    AppPrintf(&theApp, "EnumDisplayModes failed.\n%s", DDErrorText(D.lastResult));
  // Deepest first, then widest, then tallest. D3DChooseDriverAndMode relies on this order, since
  // it takes the first mode that a driver can render.
  std::stable_sort(D.modes, D.modes + D.modeCount, [](const DisplayModeEntry& a, const DisplayModeEntry& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.width != b.width) return a.width > b.width;
    return a.height > b.height;
  });
  // Must follow the sort, which moves the entries. With 1024x768x16, 640x480x16 and 800x600x8 in
  // the list, the default becomes index 1; without a 640x480x16 entry it stays 0.
  D.defaultModeIndex = 0;
  for (int i = 0; i < D.modeCount; ++i)
    if (D.modes[i].width == 640 && D.modes[i].height == 480 && D.modes[i].depth == 16) D.defaultModeIndex = i;
}

void D3DCreateInterface(IDirectDraw* ddraw) {
  if (noDirect3D) return;
  if (Failed(ddraw->QueryInterface(IID_IDirect3D, reinterpret_cast<LPVOID*>(&S.d3d)))) {
    // A null interface is how the later steps learn that there is no Direct3D: D3DEnumDrivers then
    // leaves the driver list empty and D3DCreateDevice refuses.
    S.d3d = nullptr;
    AppPrintf(&theApp, "Creation of Direct3D interface failed.\n%s", DDErrorText(D.lastResult));
  }
}

void D3DEnumDrivers() {
  S.driverCount = 0;
  if (!S.d3d) return;
  if (Failed(S.d3d->EnumDevices(CollectDriver, nullptr)))
    AppPrintf(&theApp, "Enumeration of drivers failed.\n%s", DDErrorText(D.lastResult));
}

// Only drivers that can render at the depth of some listed mode take part. Among those hardware
// beats emulation, and between two of the same kind an RGB colour model beats another; on a tie
// the earlier one stays. The chosen driver is stored only when a mode was found too.
int D3DChooseDriverAndMode() {
  DWORD wanted = 0;
  for (int i = 0; i < D.modeCount; ++i) wanted |= DepthFlag(D.modes[i].depth);
  int chosen = -1;
  for (int i = 0; i < S.driverCount; ++i) {
    const D3DDriverRecord& r = S.drivers[i];
    if (!(r.renderDepths & wanted)) continue;
    if (chosen < 0) {
      chosen = i;
      continue;
    }
    const D3DDriverRecord& c = S.drivers[chosen];
    bool rgb = (r.desc.dcmColorModel & D3DCOLOR_RGB) != 0, chosenRgb = (c.desc.dcmColorModel & D3DCOLOR_RGB) != 0;
    if ((r.hardware && !c.hardware) || (r.hardware == c.hardware && rgb && !chosenRgb)) chosen = i;
  }
  if (chosen < 0) {
    AppPrintf(&theApp,
              "Cannot find a D3D device driver which is compatible with the current display depth or any supported "
              "fullscreen mode.\n");
    return -1;
  }
  DWORD renders = S.drivers[chosen].renderDepths;
  int mode = -1;
  for (int i = 0; i < D.modeCount && mode < 0; ++i)
    if (renders & DepthFlag(D.modes[i].depth)) mode = i;
  if (mode < 0) {
    AppPrintf(&theApp,
              "The selected D3D device driver is not compatible with the current display depth or any supported "
              "fullscreen modes.\n");
    return -1;
  }
  // Prefers 640x480x16 over the largest mode. The search may start at the first match because
  // earlier entries have depths that the driver cannot render.
  for (int i = mode; i < D.modeCount; ++i) {
    const DisplayModeEntry& m = D.modes[i];
    if (m.width == 640 && m.height == 480 && m.depth == 16 && (renders & DDBD_16)) {
      mode = i;
      break;
    }
  }
  S.currentDriver = chosen;
  return mode;
}

bool D3DCreateViewport(int slot, IDirect3DDevice* device, int width, int height, int x, int y) {
  if (slot < 0 || slot > 1 || !S.d3d || !device) return false;
  // The slot is emptied first, so calling this again for the same slot replaces the viewport
  // instead of leaking the old one.
  Release(S.viewports[slot]);
  if (Failed(S.d3d->CreateViewport(&S.viewports[slot], nullptr))) {
    S.viewports[slot] = nullptr;
    AppPrintf(&theApp, "Direct3D CreateViewport failed.\n%s", DDErrorText(D.lastResult));
    return false;
  }
  if (Failed(device->AddViewport(S.viewports[slot]))) {
    AppPrintf(&theApp, "Direct3D AddViewport failed.\n%s", DDErrorText(D.lastResult));
    return false;
  }
  D3DVIEWPORT v{};
  v.dwSize = sizeof v;
  v.dwX = static_cast<DWORD>(x);
  v.dwY = static_cast<DWORD>(y);
  v.dwWidth = static_cast<DWORD>(width);
  v.dwHeight = static_cast<DWORD>(height);
  v.dvScaleX = static_cast<D3DVALUE>(width) / 2;
  v.dvScaleY = static_cast<D3DVALUE>(height) / 2;
  v.dvMaxX = 1.0f;
  v.dvMaxY = 1.0f;
  v.dvMinZ = 0.0f;
  v.dvMaxZ = 0.0f;
  if (Failed(S.viewports[slot]->SetViewport(&v))) {
    AppPrintf(&theApp, "Direct3D SetViewport failed.\n%s", DDErrorText(D.lastResult));
    return false;
  }
  // A camera's viewport made again replaces its rectangle.
  S.viewportRects[slot] = RECT{x, y, x + width, y + height};
  // Holds the highest slot made plus one, so remaking slot 0 does not hide the second viewport.
  S.viewportCount = std::max(S.viewportCount, slot + 1);
  return true;
}

// Sends the whole set of states through a small buffer of its own, which is released again at
// once. The viewport must already exist, because Execute needs one even when nothing is drawn.
bool D3DSetRenderStates(IDirect3DDevice* device, IDirect3DViewport* viewport, DWORD perspective) {
  if (!device || !viewport) return false;
  D3DEXECUTEBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = D3DDEB_BUFSIZE;
  // Exactly full: one 4-byte instruction, 15 states of 8 bytes and a 4-byte exit make 128. Another
  // state in the table needs a larger buffer.
  desc.dwBufferSize = 128;
  IDirect3DExecuteBuffer* buffer = nullptr;
  if (Failed(device->CreateExecuteBuffer(&desc, &buffer, nullptr))) return false;
  if (Failed(buffer->Lock(&desc))) {
    buffer->Release();
    return false;
  }
  std::memset(desc.lpData, 0, desc.dwBufferSize);
  InstructionWriter w(static_cast<uint8_t*>(desc.lpData));
  // With zEnable at 0 no depth test takes place, so polygons cover each other purely in the order
  // they are sent. The compare function is NEVER, so switching zEnable on alone would reject every
  // pixel.
  const std::pair<DWORD, DWORD> states[] = {
      {D3DRENDERSTATE_SHADEMODE, S.shadeMode},     {D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective},
      {D3DRENDERSTATE_ZENABLE, S.zEnable},         {D3DRENDERSTATE_ZWRITEENABLE, 0},
      {D3DRENDERSTATE_ZFUNC, D3DCMP_NEVER},        {D3DRENDERSTATE_TEXTUREMAG, S.filter},
      {D3DRENDERSTATE_TEXTUREMIN, S.filter},       {D3DRENDERSTATE_TEXTUREMAPBLEND, S.mapBlend},
      {D3DRENDERSTATE_FILLMODE, S.fillMode},       {D3DRENDERSTATE_DITHERENABLE, S.dither},
      {D3DRENDERSTATE_SPECULARENABLE, S.specular}, {D3DRENDERSTATE_FOGENABLE, S.fog},
      {D3DRENDERSTATE_FOGCOLOR, S.fogColor},       {D3DRENDERSTATE_ANTIALIAS, S.antialias},
      {D3DRENDERSTATE_CULLMODE, S.cullMode}};
  w.Op(D3DOP_STATERENDER, sizeof(D3DSTATE), static_cast<WORD>(std::size(states)));
  for (const auto& [type, value] : states) w.State(type, value);
  w.Op(D3DOP_EXIT, 0, 0);
  // The buffer has to be unlocked before its execute data is set and before it is run.
  buffer->Unlock();
  D3DEXECUTEDATA data{};
  data.dwSize = sizeof data;
  data.dwInstructionOffset = 0;
  data.dwInstructionLength = w.Length();
  bool ok = !Failed(buffer->SetExecuteData(&data)) && !Failed(device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED));
  buffer->Release();
  return ok;
}

bool D3DCreateCameraViewport(int slot, CDDSurface* surface) {
  if (!surface || !S.device) return false;
  // The surface's source offset is taken off both sides, which keeps the picture inside its
  // border. A width of 200 with a sourceX of 4 gives a viewport 192 wide that starts 4 pixels in.
  int w = surface->width - 2 * surface->sourceX, h = surface->height - 2 * surface->sourceY;
  if (!D3DCreateViewport(slot, S.device, w, h, surface->x + surface->sourceX, surface->y + surface->sourceY))
    return false;
  return D3DSetRenderStates(S.device, S.viewports[slot], S.perspective);
}

bool D3DCreateDevice(IDirectDrawSurface* backBuffer) {
  if (!S.d3d) {
    TextureMenuSetup(theApp.menu, false, false);
    D3DReleaseAll();
    return false;
  }
  // The index is tested before the driver table is read. An emulated driver is accepted only when
  // emulatedCapsOnly asks for it; otherwise the caller is left to draw in software.
  if (S.currentDriver < 0 || (!S.drivers[S.currentDriver].hardware && !emulatedCapsOnly)) {
    D3DReleaseAll();
    return false;
  }
  const D3DDriverRecord& driver = S.drivers[S.currentDriver];
  // Asking the back buffer for the driver's GUID is what creates the device, so the device is
  // bound to that surface and must be released before it.
  if (Failed(backBuffer->QueryInterface(driver.guid, reinterpret_cast<LPVOID*>(&S.device)))) {
    S.device = nullptr;
    AppErrorf(&theApp, "QueryInterface for Direct3D Driver failed!\nChange your video mode to 16 bpp.\n%s\n",
              DDErrorText(D.lastResult));
    D3DReleaseAll();
    return false;
  }
  bool bilinearAvailable = false;
  S.textureFormats.clear();
  S.textureFormatIndex = -1;
  if (driver.perspectiveTextures && !Failed(S.device->EnumTextureFormats(CollectFormat, nullptr))) {
    for (size_t i = 0; i < S.textureFormats.size(); ++i) {
      const DDPIXELFORMAT& f = S.textureFormats[i].ddpfPixelFormat;
      // The first format is the fallback, and a 16 bit RGB format replaces it. The flags must
      // equal DDPF_RGB exactly, which keeps out formats with alpha or a palette.
      if (i == 0 || (f.dwFlags == DDPF_RGB && f.dwRGBBitCount == 16)) S.textureFormatIndex = static_cast<int>(i);
    }
    S.perspectiveTextures = true;
    textureMapping = 1;
    bilinearAvailable = (driver.desc.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR) != 0;
  }
  TextureMenuSetup(theApp.menu, S.perspectiveTextures, bilinearAvailable);
  S.filter = D3DFILTER_NEAREST;

  // The steps are chained so that the first failure skips the rest, and the single exit below then
  // releases whatever was made.
  bool made = D3DCreateViewport(0, S.device, D.modeWidth, D.modeHeight, 0, 0) &&
              D3DSetRenderStates(S.device, S.viewports[0], S.perspective) &&
              !Failed(S.d3d->CreateMaterial(&S.background, nullptr));
  if (made) {
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.diffuse = D3DCOLORVALUE{0.0f, 0.6f, 0.6f, 0.0f};
    m.dwRampSize = 1;
    made = !Failed(S.background->SetMaterial(&m)) && !Failed(S.background->GetHandle(S.device, &S.backgroundHandle)) &&
           !Failed(S.viewports[0]->SetBackground(S.backgroundHandle));
  }
  if (made) {
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = D3DDEB_BUFSIZE | D3DDEB_CAPS;
    desc.dwCaps = D3DDEBCAPS_SYSTEMMEMORY;
    desc.dwBufferSize = kD3DExecuteBufferSize;
    made = !Failed(S.device->CreateExecuteBuffer(&desc, &S.executeBuffer, nullptr));
  }
  if (!made) {
    // Drawn in software after all: the texture menu goes back to how it is without Direct3D.
    S.perspectiveTextures = false;
    textureMapping = 0;
    TextureMenuSetup(theApp.menu, false, false);
    D3DReleaseAll();
    return false;
  }
  // Sized once to their full length and then filled by index. An empty vertex array is also how
  // D3DDrawPolygon knows that there is no device.
  S.vertices.assign(kD3DVertexSlots, D3DTLVERTEX{});
  S.triangles.assign(kD3DTriangleSlots, D3DTRIANGLE{});
  S.batches.assign(kD3DBatchSlots, D3DTextureBatch{});
  ResetFill();
  AppPrintf(&theApp, "%s\n\n%s\n", driver.description,
            S.perspectiveTextures ? "Perspective Texture Support" : "No Perspective Texture Support");
  return true;
}

void D3DSetRenderOption(int option, int value) {
  if (!D.Direct3DActive) return;
  if (option == 1) S.perspective = static_cast<DWORD>(value);
  if (option == 2) S.filter = value ? D3DFILTER_LINEAR : D3DFILTER_NEAREST;
  // The filter is read back from the shared state, so it must be stored before this call. An
  // unknown option just sends the current states again.
  D3DSetRenderStates(S.device, S.viewports[0], S.perspective);
}

void D3DClearViewport() {
  if (!S.viewports[0]) return;
  // Clears to the background material set on the viewport. Only the colour target is cleared.
  const RECT& r = S.viewportRects[0];
  D3DRECT rect{r.left, r.top, r.right, r.bottom};
  Failed(S.viewports[0]->Clear(1, &rect, D3DCLEAR_TARGET));
}

void D3DBeginScene() {
  if (S.device) Failed(S.device->BeginScene());
  ResetFill();
}

void D3DEndScene() {
  if (S.device) Failed(S.device->EndScene());
  ResetFill();
}

// The queue is read from n down to 1 and entry 0 is never touched, so its entries count from 1.
// The shared vertex scratch must already hold this component's transformed vertices, four floats
// each.
void D3DDrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n) {
  const MeshRecord* mesh = component ? component->mesh : nullptr;
  if (!mesh || !theModelLibrary) return;
  const MaterialList* list = component->owner ? component->owner->materials : nullptr;
  if (!list) return;
  const float* vertices = &theModelLibrary->vertexScratch[0].x;
  const bool preLit = (component->flags & kComponentPreLit) != 0;
  for (int k = n; k >= 1; --k) {
    const PolygonQueueEntry& e = *queue[k];
    const size_t index = static_cast<size_t>(e.polygon);
    const PolygonRecord& polygon = mesh->polygons[index];
    if (polygon.material >= list->materials.size()) continue;
    const Material* m = &list->materials[polygon.material];
    const Material* back = m->backFace >= 0 && static_cast<size_t>(m->backFace) < list->materials.size()
                               ? &list->materials[static_cast<size_t>(m->backFace)]
                               : nullptr;
    const uint32_t* cached = nullptr;
    // The stored colours are used only for polygons seen from the front. A reversed one is lit
    // afresh with its normal turned round.
    if (preLit && !e.reversed && index < component->polygonColours.size()) cached = &component->polygonColours[index];
    D3DDrawPolygon(component, e.reversed, polygon, m, back, cached, vertices, &polygon.normal, e.clipCode);
  }
}

// Copies one polygon into the shared work area, clips it, settles its facing, makes room and
// appends it as a triangle fan. The order matters: clipping changes the vertex count, and room can
// only be judged from the final count.
void D3DDrawPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                    const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                    const CVector* normal, uint8_t clipCode) {
  if (!material || !vertices || S.vertices.empty() || clipCode == kClipOutside) return;
  const Material* m = reversed && backMaterial ? backMaterial : material;
  const MeshRecord* mesh = components ? components->mesh : nullptr;
  const size_t count = polygon.vertices.size();
  if (count < 3) return;
  bool textured = Texturing() && m->texture && m->texture->texture && (polygon.flags & kPolygonTextured) && mesh &&
                  polygon.texCoords.size() >= count;
  // One texture index out of range makes the whole polygon untextured, so the loops below can use
  // the indices unchecked.
  if (textured)
    for (size_t i = 0; i < count && textured; ++i)
      textured = polygon.texCoords[i] >= 0 && static_cast<size_t>(polygon.texCoords[i]) < mesh->texCoords.size();
  const D3DTEXTUREHANDLE handle = textured ? m->texture->texture->handle : 0;

  WorkPolygon& work = RenderState.work;
  // The work area only grows and is shared between polygons, so work.count, not the vector's size,
  // says how many vertices are valid.
  if (work.vertices.size() < count) work.vertices.resize(count);
  work.count = static_cast<int>(count);
  work.mask = textured ? kClipMaskXyzw | kClipMaskUv : kClipMaskXyzw;
  for (size_t i = 0; i < count; ++i) {
    ClipVertex& v = work.vertices[i];
    // Sixteen bytes are x, y, z and w, still undivided. Texture coordinates go to slots 7 and 8,
    // which the mask includes only for a textured polygon.
    std::memcpy(v.f, vertices + 4 * polygon.vertices[i], 16);
    v.f[4] = v.f[5] = v.f[6] = 0;
    if (textured) {
      const TexCoord& t = mesh->texCoords[static_cast<size_t>(polygon.texCoords[i])];
      v.f[7] = t.u;
      v.f[8] = t.v;
    } else {
      v.f[7] = v.f[8] = 0;
    }
  }
  // A clip code of 0 skips the clipper, and a true result from it drops the polygon.
  if (clipCode != 0 && ClipPolygon(clipCode, work)) return;
  const int n = work.count;
  // Clipping can add vertices as well as remove them. A polygon too large even for empty arrays is
  // refused here, so one flush below is always enough to make room.
  if (n < 3 || n > kD3DVertexSlots || n - 2 > kD3DTriangleSlots) return;
  // Facing is decided once the near plane has cut the polygon, as in software.
  if (clipCode & kClipNear) {
    // Written as a negated test so that an area that is not a number counts as facing away too.
    // Without a back material the polygon is dropped; otherwise its winding is reversed.
    if (!(ScreenArea(work.vertices[0].f, work.vertices[1].f, work.vertices[2].f) > 0)) {
      if (material->backFace < 0) return;
      reversed = 1;
    }
  }

  // Room first: a polygon must fit whole, whatever its size.
  const bool newBatch = S.batchCount == 0 || handle != S.batchHandle;
  // With 1010 vertices waiting, a polygon of 16 would reach 1026 and overrun the 1024 slots, so
  // the waiting ones go first.
  if (S.vertexCount + n > kD3DVertexSlots || S.triangleCount + n - 2 > kD3DTriangleSlots ||
      (newBatch && S.batchCount >= kD3DBatchSlots))
    D3DFlush();
  // Tested again rather than reusing newBatch, because a flush has just emptied the batches. Only
  // neighbours share a batch: textures A, B, A make three, as regrouping them would change which
  // polygon covers which.
  if (S.batchCount > 0 && handle == S.batchHandle) {
    S.batches[static_cast<size_t>(S.batchCount - 1)].triangles += static_cast<uint32_t>(n - 2);
  } else {
    S.batches[static_cast<size_t>(S.batchCount++)] = D3DTextureBatch{handle, static_cast<uint32_t>(n - 2)};
    S.batchHandle = handle;
  }

  D3DCOLOR colour;
  if (cachedColour) {
    colour = *cachedColour;
  } else if (reversed && normal) {
    CVector negated = -*normal;
    colour = LitColour(*m, &negated, textured);
  } else {
    colour = LitColour(*m, normal, textured);
  }

  // Clip-space positions of the second camera start at its own corner, so its viewport's left and
  // top are added to place them on the back buffer.
  const int slot = CurrentSlot();
  const float dx = slot > 0 ? static_cast<float>(S.viewportRects[slot].left) : 0.0f;
  const float dy = slot > 0 ? static_cast<float>(S.viewportRects[slot].top) : 0.0f;
  const int first = S.vertexCount;
  for (int i = 0; i < n; ++i) {
    const float* f = work.vertices[static_cast<size_t>(i)].f;
    D3DTLVERTEX& v = S.vertices[static_cast<size_t>(first + i)];
    const float w = f[3];
    // The clamp comes before the offset and keeps a tiny negative from rounding inside the
    // viewport's edge, since the buffer is executed unclipped.
    v.sx = std::max(f[0] / w, 0.0f) + dx;
    v.sy = std::max(f[1] / w, 0.0f) + dy;
    v.sz = f[2];
    // The reciprocal of w is what lets the device correct textures for perspective.
    v.rhw = 1.0f / w;
    v.color = colour;
    v.specular = 0;
    v.tu = textured ? f[7] : 0.0f;
    v.tv = textured ? f[8] : 0.0f;
  }
  // A front face runs counter-clockwise on the screen, and the device culls that way
  // round: its fan is laid out the other way, as the software walk takes a back face.
  for (int i = 1; i + 1 < n; ++i) {
    const WORD b = static_cast<WORD>(first + i), c = static_cast<WORD>(first + i + 1);
    S.triangles[static_cast<size_t>(S.triangleCount++)] =
        reversed ? D3DTRIANGLE{static_cast<WORD>(first), b, c, kTriangleFlags}
                 : D3DTRIANGLE{static_cast<WORD>(first), c, b, kTriangleFlags};
  }
  S.vertexCount += n;
  if (S.vertexCount > kD3DFlushVertices) D3DFlush();
}

// Packs the waiting polygons as vertices first and instructions after them. The arrays are emptied
// on every way out, so after a failure the polygons are lost rather than sent twice.
void D3DFlush() {
  if (S.vertexCount == 0 || S.triangleCount == 0 || !S.executeBuffer || !S.device) {
    ResetFill();
    return;
  }
  D3DEXECUTEBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  if (Failed(S.executeBuffer->Lock(&desc))) {
    ResetFill();
    return;
  }
  auto* bytes = static_cast<uint8_t*>(desc.lpData);
  std::memset(bytes, 0, desc.dwBufferSize);
  const size_t vertexBytes = static_cast<size_t>(S.vertexCount) * sizeof(D3DTLVERTEX);
  std::memcpy(bytes, S.vertices.data(), vertexBytes);
  // The buffer cannot overflow here: 1024 vertices of 32 bytes, 800 triangles of 8 and at most 341
  // batches of 16, as each polygon has three vertices or more, stay below kD3DExecuteBufferSize.
  InstructionWriter w(bytes + vertexBytes);
  w.Op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
  // COPY tells the device that the vertices are already transformed and lit, so it only takes them
  // over.
  D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY | D3DPROCESSVERTICES_UPDATEEXTENTS, 0, 0,
                        static_cast<DWORD>(S.vertexCount), 0};
  w.Put(&pv, sizeof pv);
  auto triangles = [&](size_t from, uint32_t count) {
    w.Op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(count));
    w.Put(&S.triangles[from], count * sizeof(D3DTRIANGLE));
  };
  if (Texturing()) {
    // Batches hold counts, not positions; the running sum finds where each one starts. This works
    // because triangles are appended in the same order as their batches.
    size_t at = 0;
    for (int b = 0; b < S.batchCount; ++b) {
      const D3DTextureBatch& batch = S.batches[static_cast<size_t>(b)];
      w.Op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
      w.State(D3DRENDERSTATE_TEXTUREHANDLE, batch.handle);
      triangles(at, batch.triangles);
      at += batch.triangles;
    }
  } else {
    w.Op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    w.State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    triangles(0, static_cast<uint32_t>(S.triangleCount));
  }
  w.Op(D3DOP_EXIT, 0, 0);
  Failed(S.executeBuffer->Unlock());
  D3DEXECUTEDATA data{};
  data.dwSize = sizeof data;
  data.dwVertexCount = static_cast<DWORD>(S.vertexCount);
  // Instructions begin right behind the vertices: 100 waiting vertices put them at byte 3200.
  data.dwInstructionOffset = static_cast<DWORD>(vertexBytes);
  data.dwInstructionLength = w.Length();
  if (!Failed(S.executeBuffer->SetExecuteData(&data)))
    Failed(S.device->Execute(S.executeBuffer, S.viewports[CurrentSlot()], D3DEXECUTE_UNCLIPPED));
  ResetFill();
}

// Releases what was made from the device before the device, and the interface last. The driver
// list and choice survive, but the interface does not, so D3DCreateInterface must run again before
// another device can be made.
void D3DReleaseAll() {
  Release(S.background);
  S.backgroundHandle = 0;
  Release(S.executeBuffer);
  Release(S.viewports[0]);
  Release(S.viewports[1]);
  S.viewportCount = 0;
  Release(S.device);
  Release(S.d3d);
  S.vertices.clear();
  S.triangles.clear();
  S.batches.clear();
  ResetFill();
}
