/*
 * Ties the game window to the display surfaces, the cameras and the two renderers. InitDisplay
 * comes first: it stores the window handles, starts the display and creates the surfaces.
 * ResizeRenderEngine and InitCameraViews then point the cameras at their targets, and RenderFrame
 * and PresentFrame produce each picture. Polygon drawing goes to Direct3D or the software renderer
 * according to DisplayState.Direct3DActive, tested on each call. ShowSystemCursor decides who owns
 * the screen, and PresentFrame follows it.
 */
#include "graphics/Presentation.h"

#include <cstdlib>

#include "frontend/Hud.h"
#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "graphics/Direct3D.h"
#include "graphics/RenderState.h"
#include "graphics/SoftRenderer.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

HWND mainWindow = nullptr;
HDC mainDC = nullptr;
HPALETTE gamePaletteHandle = nullptr;
LONG_PTR windowId = 0;
bool surfacesCreated = false;
RECT ScreenRect = {0, 0, kRenderWidth, kRenderHeight};
bool gameOwnsScreen = false;

int16_t* left_stack = nullptr;
int16_t* right_stack = nullptr;

namespace {

constexpr int kShotCameraSlot = 25;
constexpr float kSecondCameraAngleScale = 0.16666667f;

CCamera* CameraAt(int slot) {
  // Null without a scene manager, and also when the object in the slot is not a camera.
  return theSceneman ? dynamic_cast<CCamera*>(theSceneman->ObjectAt(slot)) : nullptr;
}

void BindMainCamera(CCamera* camera) {
  MakeRenderTarget(&camera->renderTarget, RenderState.pixels, RenderState.width, RenderState.height);
  camera->SetupView();
}

}  // namespace

int InitDisplay(HWND window, HDC dc, HPALETTE palette) {
  mainWindow = window;
  mainDC = dc;
  gamePaletteHandle = palette;
  // Saved before SetWindowMode, which overwrites the window's id with 0 in full-screen mode.
  windowId = GetWindowLong(window, GWL_ID);
  SetWindowMode(window, false);
  // Answers 0 for success and 1 for failure. The HUD surfaces are created only once the main ones
  // exist.
  if (!DDInit(palette)) return 1;
  surfacesCreated = DDCreateSurfaces();
  if (surfacesCreated) {
    CreateHUDSurfaces();
    LayoutHudSurfaces();
  }
  return surfacesCreated ? 0 : 1;
}

// Gives each stack one 16-bit entry per row of the render height, so 480 rows take 960 bytes. The
// main camera is bound again even without reallocation, because its target is made from the
// current pixels, width and height in RenderState; call this after they change.
void ResizeRenderEngine(bool reallocate) {
  if (reallocate && RenderState.height != 0) {
    size_t bytes = static_cast<size_t>(RenderState.height) * sizeof(int16_t);
    std::free(left_stack);
    left_stack = static_cast<int16_t*>(std::calloc(1, bytes));
    if (!left_stack) AppErrorf(&theApp, "Insufficient memory for Graphics Render Engine! (left_stack)!");
    std::free(right_stack);
    right_stack = static_cast<int16_t*>(std::calloc(1, bytes));
    if (!right_stack) AppErrorf(&theApp, "Insufficient memory for Graphics Render Engine! (right_stack)!");
  }
  RenderState.currentCamera = nullptr;
  if (CCamera* camera = CameraAt(Sceneman::kMainCameraSlot)) BindMainCamera(camera);
}

// The pointers are nulled so that a second call, or a later ResizeRenderEngine, frees nothing
// twice.
void FreeSpanBuffers() {
  std::free(left_stack);
  left_stack = nullptr;
  std::free(right_stack);
  right_stack = nullptr;
}

void InitCameraViews() {
  CCamera* main = CameraAt(Sceneman::kMainCameraSlot);
  if (!main) return;
  BindMainCamera(main);
  CDDSurface* frame = DisplayState.hud.ShotCameraFrame;
  CCamera* second = CameraAt(kShotCameraSlot);
  if (!frame || !second) return;
  second->SetRenderSurface(1, frame);
  // One sixth of the main camera's half angle, so 30 becomes 5. It has to be set before SetupView.
  second->halfFieldOfView = main->halfFieldOfView * kSecondCameraAngleScale;
  second->SetupView();
  second->SetupView();
  if (DisplayState.Direct3DActive) D3DCreateCameraViewport(1, frame);
}

void RenderFrame() {
  DrawDrome();
  if (RenderState.currentCamera) RenderState.currentCamera->DrawObjects(&fieldEllipsoid);
}

// Answers 1 without presenting while the game doesn't own the screen.
int PresentFrame() { return gameOwnsScreen ? static_cast<int>(DDPresent()) : 1; }

int ActivateDisplay(int event) {
  if (event == 0) {
    if (DisplayState.gameDDraw && DisplayState.Direct3DActive) {
      DDSetDisplayMode(0);
      DDRestoreSurfaces();
    }
  } else if (event == 1) {
    DDSetDisplayMode(1);
  }
  return 0;
}

// Answers whether the cursor was shown before, so a caller can put that state back later.
bool ShowSystemCursor(bool show) {
  bool shownBefore = !gameOwnsScreen;
  gameOwnsScreen = !show;
  if (show) {
    ClipCursorToWindow(nullptr);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Windows keeps a display count for the cursor, which shows while the count is 0 or more.
    // Looping reaches the wanted side however many calls came before.
    while (ShowCursor(TRUE) < 0) {
    }
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    DDShowGdi(true);
  } else {
    ClipCursorToWindow(mainWindow);
    while (ShowCursor(FALSE) >= 0) {
    }
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
  }
  return shownBefore;
}

// Going windowed puts back the id that InitDisplay saved, so InitDisplay must have run first.
void SetWindowMode(HWND window, bool windowed) {
  if (windowed) {
    if (theApp.menu) SetMenu(window, theApp.menu);
    SetWindowLong(window, GWL_STYLE, WS_CAPTION);
    SetWindowLong(window, GWL_ID, windowId);
  } else {
    SetMenu(window, nullptr);
    SetWindowLong(window, GWL_STYLE, WS_POPUP);
    SetWindowLong(window, GWL_ID, 0);
  }
  RECT outer{};
  GetWindowRect(window, &outer);
  // SWP_FRAMECHANGED makes Windows apply the new style to the frame. The size passed is the
  // current one, and SWP_NOMOVE makes it ignore the zero position.
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE);
  DDRepaintWindow(window, windowed);
  PostMessage(window, WM_NCPAINT, 0, 0);
}

void SetScreenRect(int left, int top, int right, int bottom) { ScreenRect = RECT{left, top, right, bottom}; }

void DrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n) {
  if (DisplayState.Direct3DActive)
    D3DDrawPolygonList(component, queue, n);
  else
    SoftDrawPolygonList(component, queue, n);
}

void RenderPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                   const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                   const CVector* normal, uint8_t clipCode) {
  if (DisplayState.Direct3DActive)
    D3DDrawPolygon(components, reversed, polygon, material, backMaterial, cachedColour, vertices, normal, clipCode);
  else
    SoftDrawPolygon(components, reversed, polygon, material, backMaterial, cachedColour, vertices, normal, clipCode);
}

void DrawOffscreenStub(int) {}
