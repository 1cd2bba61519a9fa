/*
 * Defines the single application object, through which the program shows its problems and ends
 * itself. A formatted message passes through a shared scratch string into a modal box; a fatal one
 * takes the same path and then runs the shut-down. SetMainWindow supplies the default owner of the
 * boxes and the callback that ends the program, so before it a fatal error only shows its text and
 * returns.
 */
#include "shell/Application.h"

#include <utility>

#include "graphics/DibFile.h"
#include "graphics/Presentation.h"
#include "shell/SoundManager.h"

CApplication theApp(2);

namespace {
void ReserveFolder(CRefString& folder) {
  folder.GetBuffer(MAX_PATH);
  folder.ReleaseBuffer(0);
}
}  // namespace

CApplication::CApplication(int ringSize)
    : lightDirection{0, 0, 0},
      framesPerSecond(0),
      mainWindow(nullptr),
      instance(nullptr),
      paletteHandle(nullptr),
      windowDC(nullptr),
      menu(nullptr),
      RequestedScreen(3),
      active(0),
      savedRunState(1),
      activationCursorState(1),
      strings(ringSize),
      shutdownCallback(nullptr),
      fatalEnd(false) {
  for (CRefString* folder :
       {&dataFolder, &bitmapsFolder, &animDataFolder, &modelsFolder, &plansFolder, &soundsFolder, &texturesFolder})
    ReserveFolder(*folder);
}

CApplication::~CApplication() = default;

// The window and the shut-down callback are stored before init runs, so an error raised inside
// init already has an owner for its box and a way to end the program.
void CApplication::SetMainWindow(HWND window, Callback init, Callback shutdown) {
  mainWindow = window;
  shutdownCallback = shutdown;
  if (init) init();
}

void CApplication::Shutdown() {
  if (theSoundManager) theSoundManager->StopCD();
  if (shutdownCallback) shutdownCallback();
}

void CApplication::MessageV(HWND owner, const char* format, va_list args) {
  CRefString& scratch = strings.Scratch();
  scratch.FormatV(format, args);
  // The text moves to a local string and the scratch is emptied before the box opens. The modal
  // box dispatches messages while it is up, and one of them may format another text into the same
  // scratch.
  CRefString text(scratch);
  scratch.Empty();
  ErrorBox(owner, text);
}

void CApplication::FatalErrorV(HWND owner, const char* format, va_list args) {
  CRefString& scratch = strings.Scratch();
  scratch.FormatV(format, args);
  CRefString text(scratch);
  scratch.Empty();
  FatalBox(owner, text);
}

void CApplication::Message(HWND owner, const char* format, ...) {
  CRefString text(format);
  va_list args;
  va_start(args, format);
  MessageV(owner, text, args);
  va_end(args);
}

void CApplication::FatalError(HWND owner, const char* format, ...) {
  CRefString text(format);
  va_list args;
  va_start(args, format);
  FatalErrorV(owner, text, args);
  va_end(args);
}

void CApplication::ErrorBox(HWND owner, const char* text) {
  bool cursorWasShown = ShowSystemCursor(true);
  CRefString caption = title + " " + strings.Load(instance, kStringAlert);
  MessageBeep(MB_ICONHAND);
  // Without an owner the box belongs to the main window; before that is set the handle is null and
  // the box has no owner.
  MessageBox(owner ? owner : mainWindow, text, caption, MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_OK);
  ShowSystemCursor(cursorWasShown);
}

void CApplication::FatalBox(HWND owner, const char* text) {
  ErrorBox(owner, text);
  // Only an end that the callback carries out is the program's fatal end.
  if (shutdownCallback) fatalEnd = true;
  // The flag has to be set before this call, since the callback may end the process and never come
  // back.
  Shutdown();
}

void CApplication::ShowLastError() {
  char* text = nullptr;
  DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, GetLastError(),
                          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  // No system text for the error code means no box at all. Otherwise FormatMessage allocated the
  // text, and LocalFree below has to release it.
  if (n == 0 || !text) return;
  ErrorBox(mainWindow, text);
  LocalFree(text);
}

// The caller owns the bitmap it gets. Null means failure, and the user has then already seen a box
// about it.
HBITMAP CApplication::LoadBitmapFile(const char* name) {
  CRefString path = FormatFileName(bitmapsFolder, name, "bmp");
  void* dib = LoadDib(path);
  if (!dib) {
    AppPrintf(this, "Cannot open %s!", name);
    return nullptr;
  }
  // The bits follow the colour table of DibColourCount entries (none above 8 bits).
  auto* info = static_cast<const BITMAPINFO*>(dib);
  HBITMAP bitmap = CreateDIBitmap(windowDC, &info->bmiHeader, CBM_INIT, DibBits(dib), info, DIB_RGB_COLORS);
  // CBM_INIT has copied the pixels into the bitmap, so the DIB can go now, whether or not the
  // creation worked.
  GlobalUnlock(dib);
  GlobalFree(dib);
  if (!bitmap) AppPrintf(this, "Problem Creating DIBitmap %s, check palette!", name);
  return bitmap;
}

void AppPrintf(CApplication* app, const char* format, ...) {
  va_list args;
  va_start(args, format);
  app->MessageV(app->mainWindow, format, args);
  va_end(args);
}

void AppErrorf(CApplication* app, const char* format, ...) {
  va_list args;
  va_start(args, format);
  app->FatalErrorV(app->mainWindow, format, args);
  va_end(args);
}
