// The world's managers, created in one order and deleted in the reverse one, and the
// one game frame that runs a match step and presents it.
#include "frontend/Hud.h"
#include "frontend/InfoBar.h"
#include "graphics/Animation.h"
#include "graphics/Display.h"
#include "graphics/FrameStats.h"
#include "graphics/Direct3D.h"
#include "graphics/ModelLibrary.h"
#include "graphics/Presentation.h"
#include "graphics/SoftRenderer.h"
#include "host/mmsystem.h"
#include "plans/Selectors.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"

BYTE hudVisible = 1;
COLORREF backgroundColor = 0x00808080;  // mid grey: red, green and blue 128
BYTE backgroundIndex = 7;
HDC debugTextDC = nullptr;
int IntermissionSlide = 0;
float arenaScale = 1.5f;

void InitWorld(HWND window, HINSTANCE instance, HPALETTE palette, HDC) {
  theModelLibrary = new CModelLibrary;
  theSceneman = new Sceneman;
  theSceneman->Bind(instance, 0);
  theSoundManager = new CSoundManager;
  theSoundManager->Init(window);
  ResetScore();
  InitFieldReferencePoints();
  theAnimList = new CAnimList;
  theAnimList->LoadAssembly("animdata\\AnimAssm.txt");
  theModelLibrary->palette = palette;
  theSceneman->Init("game.cfg");
  theSceneman->StartMatch();
  theInfoBar = new CInfoBar;
  theInfoBar->Load("infobtxt.lst");
}

// Runs against the order of creation, so the model library, made first, goes last. Each manager is
// tested before it is deleted, which allows for a start-up that stopped early, and its pointer is
// nulled, which GameFrame relies on when it tests theSceneman.
void ShutdownWorld() {
  // The info bar's texts are freed; the object itself stays with its pointer.
  if (theInfoBar) theInfoBar->Destroy();
  if (theAnimList) {
    theAnimList->Free();
    delete theAnimList;
    theAnimList = nullptr;
  }
  if (theSoundManager) {
    delete theSoundManager;
    theSoundManager = nullptr;
  }
  if (theSceneman) {
    delete theSceneman;
    theSceneman = nullptr;
  }
  if (theModelLibrary) {
    theModelLibrary->FreeAll();
    delete theModelLibrary;
    theModelLibrary = nullptr;
  }
}

void GameFrame() {
  CFrameStats& stats = theFrameStats;
  DWORD phaseStart = 0;
  if (stats.enabled) {
    ++stats.clockReads;
    phaseStart = stats.frameStart = timeGetTime();
  }
  // The match step runs between begin and end because Direct3D takes drawing only inside a scene.
  if (DisplayState.Direct3DActive) D3DBeginScene();
  if (theSceneman) theSceneman->Update();
  if (DisplayState.Direct3DActive) D3DEndScene();
  if (stats.enabled) {
    // clockReads goes up with each timeGetTime call here, so a frame with statistics enabled adds
    // three.
    ++stats.clockReads;
    stats.updateTime += timeGetTime() - phaseStart;
  }
  if (!DisplayState.gameDDraw) {
    DrawEnergyText(debugTextDC);
    if (stats.clearGdiFrame) ClearFrameBuffer(backgroundIndex);
  }
  // Called even with the HUD hidden; it gets the flag and the other HUD parts are skipped.
  DrawFrameRate(hudVisible);
  if (hudVisible) {
    DrawHud();
    DrawClock();
    if (theSceneman) theSceneman->UpdateOffscreenIndicator(theApp.instance, debugTextDC);
  }
  PresentFrame();
  if (stats.enabled) {
    ++stats.clockReads;
    stats.presentTime += timeGetTime() - phaseStart;
  }
  // Counted whether or not the timing statistics are enabled.
  ++stats.frames;
}
