/*
 * Creates, places and draws the display laid over the game view: radar, scores, damage bars,
 * meters, clock and messages. Creation stores the surfaces in DisplayState, layout positions them
 * from their loaded sizes, and the drawing functions then feed them values from the scene for each
 * frame. Fonts come before texts, and a border comes before whatever is anchored to it. A surface
 * that could not be made stays out of the picture, which is why its pointer is tested before use.
 * A few variables remember what was last shown, so that costly text and bar updates are skipped
 * when nothing changed.
 */
#include "frontend/Hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/InfoBar.h"
#include "frontend/Radar.h"
#include "graphics/Camera.h"
#include "graphics/DDBitMap.h"
#include "graphics/DDMeter.h"
#include "graphics/DDText.h"
#include "graphics/FrameStats.h"
#include "host/mmsystem.h"
#include "net/NetSetup.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

char HudFontFace[64] = "";
namespace {
char hudFontPath[MAX_PATH] = "";
}
// Points at the buffer itself, so it reads as empty until CreateHUDText writes the path there.
const char* HudFontFile = hudFontPath;
POINT HudClockPosition{0, 0};
POINT HudFrameRatePosition{0, 0};
const POINT HudMargin{2, 2};
const POINT HudFrameRateOffset{20, 20};
char HudClockText[kHudClockTextSize] = "";
const POINT RokIndicatorPositions[8] = {{554, 325}, {598, 346}, {620, 393}, {598, 435},
                                        {553, 460}, {500, 435}, {484, 393}, {500, 346}};

int hudFailingAllocation = -1;
int hudAllocations = 0;

CDamageBar::~CDamageBar() = default;

namespace {

HudSurfaces& Hud() { return DisplayState.hud; }
bool SystemMemory() { return DisplayState.backBufferInSystemMemory; }

template <typename T>
T* Bound() {
  return NewHudObject<T>(DisplayState.ddraw, DisplayState.primary, DisplayState.backBuffer);
}
// An unchecked cast: the caller must know which class was stored in that pointer. Null stays null.
template <typename T>
T* As(CDDSurface* s) {
  return static_cast<T*>(s);
}

// Between frames.
DWORD lastFrameRateRefresh = 0;
int lastSecondShown = 0;
// Starts at a value other than an expected level, so the first multiplier drawn also gets its
// position.
int lastMultiplierShown = 100;
// -1 stands for no slot recorded; the first real controlled slot then counts as a change and
// refreshes the bars.
int recordedControlled = -1;

// The damage bars' three colours as pixels of their surfaces, matched once: matching
// goes through GDI, too dear for every bar of every frame.
constexpr COLORREF kBarColours[3] = {RGB(255, 255, 0), RGB(200, 0, 0), RGB(255, 0, 0)};
uint32_t barPixels[3] = {};

// The sizing string is a sample passed at creation, not necessarily what will be shown. Returns
// null if the object could not be made.
CDDText* NewText(CDDSurface* anchor, const char* sizing, int height) {
  auto* text = anchor ? NewHudObject<CDDText>(anchor) : NewHudObject<CDDText>();
  if (text) text->Create(HudFontFace, height, sizing, true, SystemMemory());
  return text;
}

// Counts one byte per pixel, and 0 when there is no surface behind the object.
int Bytes(const CDDSurface* s) { return s && s->surface ? s->width * s->height : 0; }

CGameObject* Object(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }

void DrawIf(CDDSurface* s) {
  if (s) s->Draw();
}

}  // namespace

// Restores the starting values above, so the next frame treats its second, multiplier and
// controlled slot as new. The matched bar pixels are left alone; CreateDamageBars sets those.
void ResetHudFrameState() {
  lastFrameRateRefresh = 0;
  lastSecondShown = 0;
  lastMultiplierShown = 100;
  recordedControlled = -1;
}

// ---- creation

int CreateHUDText() {
  HudSurfaces& h = Hud();
  // The face name has to be loaded before the first text is created, since NewText passes it on.
  LoadString(theApp.instance, 24, HudFontFace, sizeof HudFontFace);
  char fileName[64] = "";
  LoadString(theApp.instance, 23, fileName, sizeof fileName);
  std::snprintf(hudFontPath, sizeof hudFontPath, "%s%s", static_cast<const char*>(theApp.dataFolder), fileName);
  // Registers the font file with GDI before the texts below ask for its face by name.
  AddFontResource(hudFontPath);
  int bytes = 0;
  if (auto* fps = Bound<CDDText>()) {
    bytes += fps->CreateDefault(HudFontFace, "FPS 00000.00", true, SystemMemory());
    DisplayState.fpsText = fps;
  }
  std::snprintf(HudClockText, sizeof HudClockText, "%d:%02d", 0, 0);
  if ((h.ClockText = NewText(nullptr, HudClockText, 18))) bytes += Bytes(h.ClockText);
  return bytes;
}

// A failed indicator is reported and skipped; the others are still made. Picture "radar3" goes
// with position 3, and so on.
int CreateRadarIndicators() {
  int bytes = 0;
  for (int i = 0; i < 8; ++i) {
    auto* indicator = Bound<CDDBitMap>();
    if (!indicator) {
      AppPrintf(&theApp, "Cannot create surface for left ROK indicator %d!", i);
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "radar%d", i);
    bytes += indicator->Load(name, true, SystemMemory());
    indicator->SetPosition(RokIndicatorPositions[i].x, RokIndicatorPositions[i].y);
    DisplayState.rokIndicators[i] = indicator;
  }
  return bytes;
}

int CreateSpeedMeters() {
  HudSurfaces& h = Hud();
  auto* speed = Bound<CDDFrameBitMap>();
  if (!speed) return 0;
  int bytes = speed->Load("speed", 10, true);
  speed->SetSourceOffset(true, 1, 1);
  h.SpeedMeter = speed;
  auto* pass = NewHudObject<CDDMeter>();
  if (!pass) return 0;
  bytes += pass->Create("PassMtr", "PassNdl", true, SystemMemory());
  pass->SetSourceOffset(true, 7, 10);
  pass->SetVisible(false);
  h.PassMeter = pass;
  return bytes;
}

int CreateDamageBars() {
  HudSurfaces& h = Hud();
  static const char* const names[4] = {"BDamgBar", "BDamgBar", "RDamgBar", "RDamgBar"};
  int bytes = 0;
  for (int i = 0; i < 4; ++i) {
    // Only the first bar is bound to the display's own surfaces; the other three are made without
    // them.
    CDamageBar* bar = i == 0 ? Bound<CDamageBar>() : NewHudObject<CDamageBar>();
    // Leaving here also means that DamageBars[0] is known to exist when its colours are matched
    // below.
    if (!bar) return 0;
    bytes += bar->LoadSegmented(names[i], 10, true, SystemMemory());
    bar->SetSourceOffset(true, 2, 2);
    bar->SetColorKey(RGB(255, 0, 0));
    h.DamageBars[i] = bar;
  }
  for (int c = 0; c < 3; ++c) {
    uint32_t pixel = MatchSurfaceColor(h.DamageBars[0]->surface, kBarColours[c]);
    // All bits set is taken as no match, and the bar's colour key is used instead.
    barPixels[c] = pixel != 0xFFFFFFFFu ? pixel : h.DamageBars[0]->colorKey;
  }
  auto* radar = NewHudObject<CRadar>();
  if (!radar) return 0;
  CVector extent{arenaEllipsoid.a, arenaEllipsoid.b, arenaEllipsoid.c};
  bytes += radar->LoadBackground("frradar", extent, SystemMemory());
  h.Radar = radar;
  return bytes;
}

// Returns the sum of the sizes its helpers and loads report. The order matters: the text step
// supplies the font, and each border is made before the surfaces that name it as anchor.
int CreateHUDSurfaces() {
  HudSurfaces& h = Hud();
  hudAllocations = 0;
  int bytes = CreateHUDText();
  bytes += CreateRadarIndicators();
  bytes += CreateSpeedMeters();
  bytes += CreateDamageBars();

  // Makes and loads one picture. bound wins over anchor, and a null anchor, perhaps from a border
  // that failed, gives an unanchored surface. On failure it logs the message and returns null, and
  // the remaining surfaces are still made.
  auto bitmap = [&](CDDSurface* anchor, bool bound, const char* name, bool transparent, const char* failure) {
    CDDBitMap* made = bound ? Bound<CDDBitMap>() : anchor ? NewHudObject<CDDBitMap>(anchor) : NewHudObject<CDDBitMap>();
    if (!made) {
      AppPrintf(&theApp, "%s", failure);
      return made;
    }
    bytes += made->Load(name, transparent, SystemMemory());
    return made;
  };
  auto text = [&](CDDSurface* anchor, const char* sizing, int height, const char* failure) {
    CDDText* made = NewText(anchor, sizing, height);
    if (!made) {
      // A null message means that a failure goes unreported, as for the multiplier text.
      if (failure) AppPrintf(&theApp, "%s", failure);
      return made;
    }
    bytes += Bytes(made);
    return made;
  };

  // Made first of team A's group: the logo, message border, score and multiplier are all anchored
  // to it.
  if ((h.LogoBorderA = bitmap(nullptr, true, "frdamgA", true, "Cannot create surface for team A logo borders!")))
    h.LogoBorderA->SetSourceOffset(true, 2, 2);
  h.LogoA = bitmap(h.LogoBorderA, false, "loshud1", true, "Cannot create surface for team A logos!\n");
  h.MessageBorder = bitmap(h.LogoBorderA, false, "frmsg", true, "Cannot create surface for Message border!\n");
  h.MessageShown = 0;
  h.MessageText = text(h.MessageBorder, "Length of Longest String.", 15, "Cannot create surface for Messages!");
  h.PeriodBorder = bitmap(nullptr, false, "frper", true, "Cannot create surface for Period border!\n");
  h.PeriodLight = bitmap(h.PeriodBorder, false, "period", false, "Cannot create surface for Period light!\n");
  // A two-digit score serves as the sizing sample for the score text.
  std::snprintf(blueScoreText, sizeof blueScoreText, "%d", 99);
  h.ScoreTextA = text(h.LogoBorderA, blueScoreText, 15, "Cannot create surface for team A Score Text!");
  h.MultiplierText = text(h.LogoBorderA, "x4", 9, nullptr);
  if ((h.LogoBorderB = bitmap(nullptr, false, "frdamgB", true, "Cannot create surface for team B logo borders!")))
    h.LogoBorderB->SetSourceOffset(true, 2, 2);
  h.LogoB = bitmap(h.LogoBorderB, false, "seahud1", true, "Cannot create surface for team B logos!");
  std::snprintf(redScoreText, sizeof redScoreText, "%d", 99);
  h.ScoreTextB = text(h.LogoBorderB, redScoreText, 15, "Cannot create surface for team B Score Text!");
  h.NetworkIcon = bitmap(nullptr, false, "network", true, "Cannot create surface for network icon!");

  // Without Direct3D the inset view is drawn by the software renderer: system memory.
  bool direct3D = DisplayState.Direct3DActive;
  if (auto* frame = NewHudObject<CDDBitMap>()) {
    bytes += frame->Load("frshot", true, direct3D ? SystemMemory() : true);
    frame->SetSourceOffset(true, 25, direct3D ? 24 : 23);
    frame->SetFillIndex(9);
    frame->SetCaption(HudFontFace, 10, "Shot Camera", true);
    h.ShotCameraFrame = frame;
  } else {
    AppPrintf(&theApp, "Cannot create surface for second camera!");
  }
  h.Reticle = bitmap(h.ShotCameraFrame, false, "Reticl2", true, "Cannot create surface for camera reticle icon!");
  if (auto* shot = NewHudObject<CDDBar>()) {
    bytes += shot->Load("frshotp", true);
    shot->SetSourceOffset(true, 1, 1);
    shot->SetColorKey(RGB(156, 191, 26));
    shot->SetVisible(false);
    h.ShotPowerMeter = shot;
  } else {
    AppPrintf(&theApp, "Cannot create surface for shot power meter!");
  }
  // The pause text has a surface of its own under the clock, wide enough for it.
  if (CDDText* pause = NewText(nullptr, "Game Paused.  Hit 'q' to continue.", 18)) {
    bytes += Bytes(pause);
    // Creating fills the surface; the text is drawn again only when it changes, and the
    // first pause shows the text it was made with.
    pause->RestoreContents();
    DisplayState.pauseText = pause;
  }
  return bytes;
}

// ---- layout

void LayoutHudSurfaces() {
  // Anchors are positioned before the surfaces aligned to them, so moving a border below its
  // contents would align those to its old place.
  HudSurfaces& h = Hud();
  const int W = DisplayState.renderWidth, H = DisplayState.renderHeight;
  int xA = 0, yA = 0;
  if (h.LogoBorderA) {
    // Leaves room for both team borders and 5 pixels. With H 480 and both borders 40 high, A goes
    // to 480 - 80 - 5 = 395 and B to 395 + 40 - 2 = 433, overlapping it by 2.
    h.LogoBorderA->SetPosition(0, H - 2 * h.LogoBorderA->height - 5);
    // Team B's border and the damage bars are placed from this position; without border A it
    // remains 0, 0.
    h.LogoBorderA->GetPosition(&xA, &yA);
  }
  if (h.LogoA) h.LogoA->Align(-1, 22, 0, 0);
  if (h.ScoreTextA) h.ScoreTextA->Align(0, 5, -8, 0);
  if (h.MessageBorder) h.MessageBorder->Align(0, 32, 226, 0);
  if (h.MessageText) h.MessageText->Align(6, 3, 0, 0);
  if (h.LogoBorderB) h.LogoBorderB->SetPosition(0, yA + h.LogoBorderB->height - 2);
  if (h.LogoB) h.LogoB->Align(-1, 0, 0, 0);
  if (h.ScoreTextB) h.ScoreTextB->Align(0, 18, -8, 0);
  if (CDDSurface* first = h.DamageBars[0]) {
    int barH = first->height;
    int y = yA + barH + 12;
    // Each step adds to the last. For bars 10 high the offsets are 0, 9, 25 and 34: the bars of a
    // pair share one row of pixels, and 6 rows separate the pairs.
    const int steps[4] = {0, barH - 1, barH + 6, barH - 1};
    for (int i = 0; i < 4; ++i) {
      // The step is taken even for a missing bar, so the ones after it keep their places.
      y += steps[i];
      if (h.DamageBars[i]) h.DamageBars[i]->SetPosition(xA + 75, y);
    }
  }
  const int marginX = HudMargin.x + 18, marginY = HudMargin.y + 18;
  if (h.Radar) h.Radar->SetPosition(W - h.Radar->width - marginX, H - h.Radar->height - marginY);
  if (h.ClockText) {
    HudClockPosition = POINT{W / 2 - h.ClockText->width / 2, HudMargin.y + 5};
    h.ClockText->SetPosition(HudClockPosition.x, HudClockPosition.y);
  }
  if (h.PeriodBorder) h.PeriodBorder->SetPosition(W / 2 - h.PeriodBorder->width / 2, 1);
  if (h.PeriodLight) h.PeriodLight->Align(19, 40, 0, 0);
  if (h.PassMeter) {
    // The pass meter hangs just below the period border; without one, its own height serves as the
    // distance.
    int hp = h.PeriodBorder ? h.PeriodBorder->height : h.PassMeter->height;
    h.PassMeter->SetPosition(W / 2 - h.PassMeter->width / 2, HudMargin.y + hp + 1);
  }
  if (h.SpeedMeter) h.SpeedMeter->SetPosition(0, 0);
  if (DisplayState.fpsText) {
    int hs = h.SpeedMeter ? h.SpeedMeter->height : 0;
    // Sits below the speed meter: a meter 30 high puts the frame rate at y 20 + 20 + 30 = 70.
    HudFrameRatePosition = POINT{HudFrameRateOffset.x, HudFrameRateOffset.y + 20 + hs};
    DisplayState.fpsText->SetPosition(HudFrameRatePosition.x, HudFrameRatePosition.y);
  }
  if (h.NetworkIcon) h.NetworkIcon->SetPosition(W - h.NetworkIcon->width - marginX, marginY);
  if (CDDSurface* frame = h.ShotCameraFrame) {
    // Placed against the right edge first, since the reticle and the power meter take their
    // positions from it.
    frame->SetPosition(W - frame->width, 0);
    if (h.Reticle)
      h.Reticle->SetPosition(frame->x + frame->width / 2 - h.Reticle->width / 2,
                             frame->y + frame->height / 2 - h.Reticle->height / 2);
    if (h.ShotPowerMeter) h.ShotPowerMeter->SetPosition(frame->x + 35, frame->y + 16);
  }
  if (CDDSurface* pause = DisplayState.pauseText) {
    // Falls back to the height where the clock would have started.
    int below = h.ClockText ? h.ClockText->y + h.ClockText->height : HudMargin.y + 5;
    pause->SetPosition(W / 2 - pause->width / 2, below + 2);
  }
}

// ---- drawing

void DrawFrameRate(BYTE visible) {
  CDDSurface* fps = DisplayState.fpsText;
  if (!theFrameStats.enabled || !fps) return;
  DWORD now = timeGetTime();
  // Renewing the text is limited to once in five seconds; in between, the finished surface is
  // drawn. The unsigned difference stays right when timeGetTime wraps: from 4294966296 to 4000 it
  // is 5000.
  if (now - lastFrameRateRefresh >= 5000) {
    lastFrameRateRefresh = now;
    if (visible) As<CDDText>(fps)->SetText(frameRateText);
  } else if (visible) {
    fps->Draw();
  }
}

void DrawRadar() {
  HudSurfaces& h = Hud();
  if (!h.Radar || !theSceneman) return;
  auto* radar = As<CRadar>(h.Radar);
  int controlled = theSceneman->controlledSlot;
  // Orient gets the controlled slot before any blip is drawn. That slot has no blip of its own.
  radar->Orient(controlled);
  for (int slot = 0; slot < 4; ++slot)
    if (slot != controlled) radar->DrawBlip(slot);
  radar->DrawBlip(6);
  radar->Draw();
}

namespace {

// The changed flag is raised elsewhere and consumed here, so the text is set once for each change
// and merely drawn otherwise. A change to 0 shows no entry in the info bar.
void DrawScore(CDDSurface* surface, int32_t& changed, const char* text, int32_t score, int entry, int color) {
  if (!surface) return;
  if (!changed) {
    surface->Draw();
    return;
  }
  // Uses the text as it stands in the caller's buffer, which must therefore be written before the
  // flag is raised.
  As<CDDText>(surface)->SetText(text);
  changed = 0;
  if (score > 0 && theInfoBar) theInfoBar->Show(entry, color);
}

// An empty slot rates 0.
float RatingOf(int slot, int rating) {
  CGameObject* dromer = Object(slot);
  return dromer ? RatingsOf(dromer)->GetRating(rating) : 0.0f;
}

}  // namespace

void DrawMultiplier() {
  HudSurfaces& h = Hud();
  // The cast gives null for an empty slot or another kind of object, and then nothing is drawn.
  auto* rok = dynamic_cast<CRok*>(Object(Sceneman::kRokSlot));
  if (!h.MultiplierText || !rok || rok->level == 0) return;
  int level = rok->level;
  char shown[8];
  // The sign of the level only tells the team, so -2 is shown as "x2".
  std::snprintf(shown, sizeof shown, "x%d", std::abs(level));
  if (level != lastMultiplierShown) {
    // Team A's multipliers above the score, team B's below it.
    h.MultiplierText->Align(0, level > 0 ? 32 : 47, -21, 0);
    lastMultiplierShown = level;
  }
  As<CDDText>(h.MultiplierText)->SetText(shown);
}

void DrawHud() {
  HudSurfaces& h = Hud();
  DrawRadar();
  DrawIf(h.LogoA);
  DrawIf(h.LogoB);
  DrawScore(h.ScoreTextA, blueScoreChanged, blueScoreText, blueScore, 0, 1);
  DrawScore(h.ScoreTextB, redScoreChanged, redScoreText, redScore, 1, 2);
  int controlled = theSceneman ? theSceneman->controlledSlot : -1;
  // The reserve is scaled by 100 and cut to a whole number: 0.75 becomes 75.
  if (h.SpeedMeter && Object(controlled))
    As<CDDFrameBitMap>(h.SpeedMeter)->SetValue(static_cast<int>(RatingOf(controlled, kBurstReserveRating) * 100));
  if (h.PassMeter) As<CDDMeter>(h.PassMeter)->Redraw();
  // Bars 0 and 1 show slots 0 and 2, bars 2 and 3 show slots 1 and 3, which matches the picture
  // pairs in CreateDamageBars.
  static const int dromers[4] = {0, 2, 1, 3};
  static const int colours[4] = {1, 2, 1, 2};  // dark red, red
  for (int i = 0; i < 4; ++i) {
    auto* bar = As<CDDBar>(h.DamageBars[i]);
    if (!bar || !Object(dromers[i])) continue;
    // The controlled slot's bar takes colour 0, yellow, whichever team it belongs to.
    bar->SetBarColor(barPixels[dromers[i] == controlled ? 0 : colours[i]]);
    // A change of control alters a bar's colour even if its value stays the same, so the bars are
    // invalidated as well.
    if (controlled != recordedControlled) bar->Invalidate();
    // Adding a half rounds to the nearest whole number: 41.6 gives 42.
    bar->SetValue(static_cast<int>(RatingOf(dromers[i], kDamageRating) + 0.5f));
  }
  // Recorded only after the loop, so that all four bars see the change.
  recordedControlled = controlled;
  auto* shotCamera = dynamic_cast<CCamera*>(Object(25));
  if (h.ShotPowerMeter && shotCamera) As<CDDBar>(h.ShotPowerMeter)->SetValue(shotCamera->charge);
  // Drawn after the logos, so a border lies on top where the two overlap.
  DrawIf(h.LogoBorderA);
  DrawIf(h.LogoBorderB);
  if (h.NetworkIcon && NetSetupState.peers > 0) h.NetworkIcon->Draw();
  DrawMultiplier();
}

void DrawClock() {
  HudSurfaces& h = Hud();
  if (!theSceneman) return;
  // The clock stops at 0: past the period's end it would read negative.
  long long left = static_cast<long long>(Sceneman::kPeriodMs) + theSceneman->periodStart - theSceneman->clockNow;
  if (left < 0) left = 0;
  // With 65500 ms left, the remainder 5500 gives 5 seconds and the whole gives 1 minute, shown as
  // "1:05".
  int seconds = static_cast<int>((left % 60000) * 0.001);
  int minutes = static_cast<int>(left * (1.0 / 60000));
  // The text is worked out once per second shown. Second 0 is let through on every frame, because
  // the remembered second starts at 0 and a clock starting on a full minute would otherwise not be
  // written.
  if (seconds != lastSecondShown || seconds == 0) {
    lastSecondShown = seconds;
    if (theSceneman->runState == 2) {
      // The clock's buffer is borrowed for the pause message. ClockText is not set in this branch,
      // so its surface keeps the last time shown.
      std::snprintf(HudClockText, sizeof HudClockText, "%s",
                    theSceneman->periodNumber > 3 ? "Game Over.  Hit 'q' to continue."
                                                  : "Game Paused.  Hit 'q' to continue.");
      // Drawn again only when the pause text changes: a text costs GDI work.
      auto* pause = As<CDDText>(DisplayState.pauseText);
      if (pause && std::strcmp(pause->text, HudClockText) != 0) {
        pause->text = HudClockText;
        pause->RestoreContents();
      }
    } else {
      std::snprintf(HudClockText, sizeof HudClockText, "%d:%02d", minutes, seconds);
      if (h.ClockText) As<CDDText>(h.ClockText)->SetText(HudClockText);
    }
  }
  DrawIf(h.PeriodBorder);
  // In period 0 the light stays where the layout put it. Period 2 moves it to offset 38, and
  // period 7 is held at index 4, offset 100.
  if (h.PeriodLight && theSceneman->periodNumber != 0) {
    static const int offsets[5] = {0, 19, 38, 57, 100};
    int period = theSceneman->periodNumber;
    // A period past the last takes the last light place.
    int index = period < 0 ? 0 : period > 4 ? 4 : period;
    h.PeriodLight->Align(offsets[index], 40, 0, 0);
  }
  DrawIf(h.PeriodLight);
  if (h.MessageShown && h.MessageBorder && h.MessageText) {
    // The border goes first so that the message lies over it.
    h.MessageBorder->Draw();
    if (theInfoBar) theInfoBar->Update();
    h.MessageText->Draw();
  }
  // Outside the once-per-second test, so the pause text is drawn on each frame while runState is
  // 2.
  if (theSceneman->runState == 2) DrawIf(DisplayState.pauseText);
  DrawIf(h.ClockText);
}

