// The least bodies of the calls into the subsystems that are not built yet (see
// Seams.h). Each subsystem's own work replaces its section.
#include "shell/Seams.h"

#include <cstdarg>
#include <cstdio>

#include "host/mmsystem.h"
#include "plans/PlanCompiler.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"

std::vector<std::string>* seamTrace = nullptr;
bool seamTraceClock = false;

void SeamTrace(const char* format, ...) {
  if (!seamTrace) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  seamTrace->emplace_back(line);
  if (seamTraceClock) seamTrace->back() += " @" + std::to_string(timeGetTime());
}

// ---- graphics

CGPalette* thePalette = nullptr;
bool Direct3DActive = false;
void* gameDDraw = nullptr;
void* gamePrimary = nullptr;
void* gameBackBuffer = nullptr;
CFrameStats theFrameStats;
CModelLibrary* theModelLibrary = nullptr;
CAnimList* theAnimList = nullptr;

bool gameOwnsScreen = false;

CGPalette::CGPalette() : windowDC(nullptr), handle(nullptr) {}
CGPalette::~CGPalette() { SeamTrace("delete palette"); }
HPALETTE CGPalette::Install(int mode) {
  SeamTrace("CGPalette::Install %d", mode);
  return handle;
}
UINT CGPalette::Realize() { return 0; }

int InitDisplay(HWND, HDC, HPALETTE) {
  SeamTrace("InitDisplay");
  return 1;  // no display comes up yet
}

bool ShowSystemCursor(bool show) {
  bool before = !gameOwnsScreen;
  gameOwnsScreen = !show;
  SeamTrace("ShowSystemCursor %d", show ? 1 : 0);
  return before;
}

int ActivateDisplay(int event) {
  SeamTrace("ActivateDisplay %d", event);
  return 0;
}
void SetWindowMode(HWND, bool windowed) { SeamTrace("SetWindowMode %d", windowed ? 1 : 0); }
void SetScreenRect(int left, int top, int right, int bottom) {
  SeamTrace("SetScreenRect %d %d %d %d", left, top, right, bottom);
}
void InitCameraViews() { SeamTrace("InitCameraViews"); }
void ResizeRenderEngine(bool reallocate) { SeamTrace("ResizeRenderEngine %d", reallocate ? 1 : 0); }
void PresentFrame() { SeamTrace("PresentFrame"); }
HRESULT DDRestoreSurfaces() {
  SeamTrace("DDRestoreSurfaces");
  return 0;
}
const char* DDErrorText(HRESULT) { return "Unrecognized error value."; }
void DDReleaseAll() { SeamTrace("DDReleaseAll"); }
void FreeSpanBuffers() { SeamTrace("FreeSpanBuffers"); }
void InitLights() { SeamTrace("InitLights"); }
void OnTextureMenu(HMENU, int id) { SeamTrace("OnTextureMenu %d", id); }
void D3DBeginScene() {}
void D3DEndScene() {}
void DrawEnergyText(HDC) {}
void ClearFrameBuffer(BYTE) {}

double CFrameStats::CountFrame() {
  ++counts;
  return 0;
}
void CFrameStats::Calibrate(HWND, HDC) {
  SeamTrace("CFrameStats::Calibrate");
  enabled = 0;
  clearGdiFrame = 0;
}
void CFrameStats::Reset() {
  frames = clockReads = counts = 0;
  updateTime = presentTime = 0;
  startTime = timeGetTime();
}

CModelLibrary::~CModelLibrary() { SeamTrace("delete model library"); }
void CModelLibrary::FreeAll() {}
bool CAnimList::Load(const char* assemblyFile) {
  SeamTrace("CAnimList::Load %s", assemblyFile);
  return true;
}
CAnimList::~CAnimList() { SeamTrace("delete animation list"); }
void CAnimList::FreeAll() {}

// ---- world

void InitFieldReferencePoints() { SeamTrace("InitFieldReferencePoints"); }

// ---- sound

CSoundManager* theSoundManager = nullptr;

CSoundManager::~CSoundManager() { SeamTrace("delete sound manager"); }
bool CSoundManager::Init(HWND) {
  SeamTrace("CSoundManager::Init");
  return true;
}
int CSoundManager::StopCD() {
  SeamTrace("CSoundManager::StopCD");
  return 0;
}
int CSoundManager::PlayCDTrack(int track) {
  SeamTrace("CSoundManager::PlayCDTrack %d", track);
  return 0;
}

// ---- input

CJoystickManager* theJoystickManager = nullptr;
int joystick1Device = 0;
int joystick2Device = 1;
CKeyboardController* theKeyboardController = nullptr;

CJoystickManager::CJoystickManager(HWND, bool) {}  // no joystick answers yet
void CJoystickManager::ReleaseAll() { SeamTrace("CJoystickManager::ReleaseAll"); }
void CJoystickManager::OnMove(int, WPARAM, LPARAM, int) {}
void CJoystickManager::OnButtonDown(int, WPARAM) {}
void CJoystickManager::OnButtonUp(int, WPARAM) {}

int CKeyboardController::KeyDown(int) { return -1; }
int CKeyboardController::KeyUp(int) { return -1; }
void CKeyboardController::LoadKeyMap(int table) { SeamTrace("CKeyboardController::LoadKeyMap %d", table); }
void CKeyboardController::ClearHeldKeys() { SeamTrace("CKeyboardController::ClearHeldKeys"); }

bool LoadPreferences(HWND, const char* name) {
  SeamTrace("LoadPreferences %s", name);
  return true;
}

// ---- front end: the heads-up display and the info bar

CInfoBar* theInfoBar = nullptr;

void DrawFrameRate(BYTE) {}
void DrawHud() {}
void DrawClock() {}

bool CInfoBar::Load(const char* file) {
  SeamTrace("CInfoBar::Load %s", file);
  return true;
}
void CInfoBar::Destroy() { SeamTrace("CInfoBar::Destroy"); }

// ---- network play

NetSetup NetSetupState;
void CheckGodsInventory() { SeamTrace("CheckGodsInventory"); }
void EndNetSession(int) {
  SeamTrace("EndNetSession");
  NetSetupState.active = 0;
  NetSetupState.playerIds = 0;
}

// ---- developer dialogs: each closes on OK or Cancel

namespace {
INT_PTR CloseOnButton(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) return 1;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
    return 1;
  }
  return 0;
}
}  // namespace

INT_PTR CALLBACK ControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
INT_PTR CALLBACK PhysicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
INT_PTR CALLBACK RatingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
// The network dialogs' procedures (their templates are not built yet, so neither opens).
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
INT_PTR CALLBACK PlanDebugDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLong(dialog, DWL_USER, lParam);
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    delete reinterpret_cast<PlanCompiler*>(GetWindowLong(dialog, DWL_USER));
  return CloseOnButton(dialog, message, wParam);
}
