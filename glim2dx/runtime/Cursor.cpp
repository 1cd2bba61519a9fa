/*
 * Runs the on-screen pointer and the switch for player control, with their state in one shared
 * record. DeclareCursor supplies the film; CursorProcess then makes the pointer and, tick by tick,
 * steps the animations, drops finished trailers and follows the mouse. Objects live in interface
 * playfield coordinates, so screen positions gain that playfield's offset going in and lose it
 * coming out. At a scene change CursorSceneEnd asks for a restart, which the process completes
 * after CursorSceneStart. ControlOff and ControlOn use the hide and position calls to put the
 * pointer away and bring it back to its place in the scene.
 */
#include "runtime/Cursor.h"

#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Sprites.h"
#include "runtime/AnimScript.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Inventory.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/UserEvents.h"

namespace {

// Scroll-key speed is 16.16 and moves the mouse by its whole part: starting at 1.0 and gaining
// 0.625 per call, held keys move it 1, 1, 2, 2, then 3 pixels.
constexpr int32_t kRestSpeed = 0x10000;
constexpr int32_t kSpeedStep = 0xA000;
constexpr int32_t kAnimationTicks = 2;

// A null object marks an empty slot, whose animation state is then meaningless.
struct Animated {
  DisplayObject* object;
  AnimState anim;
};

struct CursorData {
  DataHandle film;
  int32_t trailers;
  Animated cursor;
  Animated held;
  // Subtracted from the pointer's position to place the held image's anchor.
  int32_t heldOffsetX, heldOffsetY;
  Animated trail[kMaxCursorTrailers];
  int nextTrailer;
  int trailsOff;
  int hidden, hiddenForTag, frozen;
  POINT lastMouse;
  int32_t speed;
  int restart;
  int32_t handshake;
  int control;
  // Playfield 0 coordinates, so the spot stays valid when the view scrolls.
  int32_t savedX, savedY;
  // One-shot: the next ControlOn leaves the pointer where it is and clears this.
  int keepPosition;
};

CursorData g;

DisplayList* Interface() { return PlayfieldList(1); }

void Remove(Animated& a) {
  if (a.object) RemoveMultiPartObject(Interface(), a.object);
  a.object = nullptr;
}

void RemoveTrailers() {
  for (Animated& t : g.trail) Remove(t);
}

void BlankAll() {
  if (g.cursor.object) BlankObject(g.cursor.object);
  if (g.held.object) BlankObject(g.held.object);
  for (Animated& t : g.trail)
    if (t.object) BlankObject(t.object);
}

// Reel n of the cursor film (or of `film`) as an object of the interface playfield,
// its anchor at (x, y), its animation at the film's rate.
bool MakeReelObject(DataHandle film, int32_t reel, int32_t depth, int32_t x, int32_t y, Animated& out) {
  // The slot is written after the last step that can fail, so a false return leaves `out` as it
  // was.
  DataHandle description = 0, script = 0;
  int32_t ticks = 0;
  if (!FilmReel(film, reel, &description, &script, &ticks)) return false;
  ObjectDescription d;
  if (!ReadObjectDescription(description, d)) return false;
  UseScenePalette(description);
  d.depth = depth;
  DisplayObject* o = CreateMultiPartObject(d);
  if (!o) return false;
  SetObjectDepth(o, depth);
  InsertMultiPartObject(Interface(), o);
  SetObjectPosition(o, x, y);
  InitAnimScript(&out.anim, o, script, ticks);
  out.object = o;
  return true;
}

// Screen and playfield-1 coordinates differ by the interface playfield's position.
void InterfaceOffset(int32_t* x, int32_t* y) { GetPlayfieldPosition(1, x, y); }

void PlaceAtScreen(DisplayObject* o, int32_t x, int32_t y) {
  int32_t px, py;
  InterfaceOffset(&px, &py);
  SetObjectPosition(o, x + px, y + py);
}

// Needs a live cursor object; callers test for one first.
void CursorScreenPosition(int32_t* x, int32_t* y) {
  int32_t px, py;
  InterfaceOffset(&px, &py);
  ObjectAnchorPosition(g.cursor.object, x, y);
  *x -= px;
  *y -= py;
}

POINT Mouse() {
  POINT p{};
  GetMousePos(&p);
  return p;
}

void StartTrailer(POINT at) {
  // A film of one reel has no trailers to leave.
  if (g.trailers <= 0) return;
  // Slots are reused in rotation, so the oldest trailer makes way. Slot n plays reel n + 1, reel 0
  // being the pointer itself: with three trailers the reels run 1, 2, 3, 1.
  Animated& t = g.trail[g.nextTrailer];
  Remove(t);
  int32_t px, py;
  InterfaceOffset(&px, &py);
  if (MakeReelObject(g.film, g.nextTrailer + 1, kTrailerDepth, at.x + px, at.y + py, t)) StepAnimScript(&t.anim);
  g.nextTrailer = (g.nextTrailer + 1) % g.trailers;
}

void InitCursorPosition() {
  // Taking the current position as the last one keeps the follow call below from seeing a jump and
  // leaving a trailer. That call may raise the speed if a scroll key is down, hence the reset at
  // the end.
  g.lastMouse = Mouse();
  SetObjectDepth(g.cursor.object, kCursorDepth);
  CursorFollowMouse();
  BlankObject(g.cursor.object);
  g.speed = kRestSpeed;
}

bool MakeCursor() {
  g.cursor.object = nullptr;
  const POINT m = Mouse();
  int32_t px, py;
  InterfaceOffset(&px, &py);
  if (!MakeReelObject(g.film, 0, kCursorDepth, m.x + px, m.y + py, g.cursor)) return false;
  InitCursorPosition();
  return true;
}

// Holds the process until CursorSceneStart has been called, then builds the new scene's pointer.
// Overwriting the handshake makes the next restart wait for a fresh start instead of accepting
// this one.
void CheckCursorRestart(ProcessRecord* self) {
  if (!g.restart) return;
  while (g.handshake != kCursorSceneStarted) ProcessSleep(self, 1);
  if (MakeCursor()) ShowHeldObject();
  g.handshake = kCursorRestarted;
  g.restart = 0;
}

void Step(Animated& a) {
  if (a.object) StepAnimScript(&a.anim);
}

}  // namespace

void CursorProcess() {
  ProcessRecord* self = CurrentProcess();
  while (!g.film || !BackgroundPaletteHandle()) ProcessSleep(self, 1);
  if (MakeCursor()) ShowHeldObject();
  g.restart = 0;
  g.handshake = 0;
  for (;;) {
    ProcessSleep(self, 1);
    CheckCursorRestart(self);
    Step(g.cursor);
    Step(g.held);
    // A step that returns false means the trailer's animation is over, and its slot is freed.
    for (Animated& t : g.trail)
      if (t.object && !StepAnimScript(&t.anim)) Remove(t);
    if (!g.frozen) CursorFollowMouse();
    // `hidden` parks the process in the inner loop, where restarts are still answered so that a
    // scene change gets its pointer. `hiddenForTag` blanks on each pass of the outer loop, while
    // the pointer goes on following the mouse.
    if (g.hidden || g.hiddenForTag) {
      BlankAll();
      while (g.hidden) {
        ProcessSleep(self, 1);
        CheckCursorRestart(self);
      }
    }
  }
}

void DeclareCursor(DataHandle film) {
  const uint8_t* p = LockedWords(film, 2);
  if (!p) return;
  // The film's second word counts its reels. Eleven reels give the pointer and ten trailers, the
  // limit; twelve are fatal.
  const int32_t reels = static_cast<int32_t>(ReadU32(p + 4));
  if (reels - 1 > kMaxCursorTrailers) {
    FatalError(27, "Too many cursor trailers!");
    return;
  }
  g.film = film;
  g.trailers = reels > 0 ? reels - 1 : 0;
}

void GetCursorPosition(int* x, int* y, int inPlayfield) {
  while (!g.cursor.object) {
    ProcessRecord* self = CurrentProcess();
    if (!self) {
      *x = 0;
      *y = 0;
      return;
    }
    ProcessSleep(self, 1);
  }
  int32_t cx, cy;
  CursorScreenPosition(&cx, &cy);
  if (inPlayfield) {
    int32_t vx, vy;
    GetPlayfieldPosition(0, &vx, &vy);
    cx += vx;
    cy += vy;
  }
  *x = cx;
  *y = cy;
}

bool MouseInPlayArea(int32_t* x, int32_t* y) {
  const POINT m = Mouse();
  *x = m.x;
  *y = m.y;
  return m.x >= 0 && m.x < kDrawWidth && m.y >= 0 && m.y < kDrawHeight;
}

void SetCursorPlayfieldPosition(int32_t x, int32_t y) {
  int32_t vx, vy;
  GetPlayfieldPosition(0, &vx, &vy);
  SetCursorScreenPosition(x - vx, y - vy);
}

// The mouse is moved only if it is already in the play area, so a mouse outside it is not pulled
// back in.
void SetCursorScreenPosition(int32_t x, int32_t y) {
  int32_t mx, my;
  if (MouseInPlayArea(&mx, &my)) SetMousePos(x, y);
  CursorFollowMouse();
}

void MoveCursorBy(int32_t dx, int32_t dy) {
  int32_t mx, my;
  if ((dx || dy) && MouseInPlayArea(&mx, &my)) SetMousePos(mx + dx, my + dy);
  CursorFollowMouse();
}

namespace {

void FollowMouse(bool scrollKeys) {
  // The old position is taken before anything moves, because the open inventory is told the
  // distance travelled.
  int32_t fromX = 0, fromY = 0;
  if (g.cursor.object) CursorScreenPosition(&fromX, &fromY);
  POINT m = Mouse();
  if (const int keys = scrollKeys ? GetScrollKeys() & (SCROLL_LEFT | SCROLL_RIGHT | SCROLL_UP | SCROLL_DOWN) : 0) {
    const int32_t step = g.speed >> 16;
    if (keys & SCROLL_LEFT) m.x -= step;
    if (keys & SCROLL_RIGHT) m.x += step;
    if (keys & SCROLL_UP) m.y -= step;
    if (keys & SCROLL_DOWN) m.y += step;
    g.speed += kSpeedStep;
    SetMousePos(m.x, m.y);
  } else {
    g.speed = kRestSpeed;
  }
  // Read again because the scroll keys may have moved the mouse, and the new position decides
  // whether it moved at all.
  m = Mouse();
  if (m.x != g.lastMouse.x || m.y != g.lastMouse.y) {
    ResetIdleClock();
    // The trailer starts at the place the pointer is leaving, not at the new one.
    if (!g.trailsOff && !g.hidden) StartTrailer(g.lastMouse);
  }
  if (g.cursor.object) {
    PlaceAtScreen(g.cursor.object, m.x, m.y);
    if (g.held.object) PlaceAtScreen(g.held.object, m.x - g.heldOffsetX, m.y - g.heldOffsetY);
    if (InventoryIsOpen()) {
      int32_t toX, toY;
      CursorScreenPosition(&toX, &toY);
      InventoryMotionX(toX - fromX);
      InventoryMotionY(toY - fromY);
    }
  }
  g.lastMouse = m;
}

}  // namespace

void CursorFollowMouse() { FollowMouse(true); }

void CursorFollowPress() {
  if (!g.frozen) FollowMouse(false);
}

void HideCursor() {
  g.hidden = 1;
  if (g.cursor.object) BlankObject(g.cursor.object);
  if (g.held.object) BlankObject(g.held.object);
  RemoveTrailers();
}

void UnhideCursor() { g.hidden = 0; }

void FreezeCursor(int32_t flag) { g.frozen = flag; }

void TrailsOff() {
  g.trailsOff = 1;
  RemoveTrailers();
}

void TrailsOn() { g.trailsOff = 0; }

void RestartCursorAnimation() {
  if (g.cursor.object && g.film) {
    DataHandle description = 0, script = 0;
    int32_t ticks = 0;
    if (FilmReel(g.film, 0, &description, &script, &ticks)) {
      InitAnimScript(&g.cursor.anim, g.cursor.object, script, ticks);
      // Stepped at once so the first step need not wait for the process's next tick.
      StepAnimScript(&g.cursor.anim);
    }
  }
  g.hidden = 0;
  g.frozen = 0;
}

// The script comes without a film to give its rate, so a fixed one is used.
void SetCursorAnimation(DataHandle script) {
  if (!g.cursor.object) return;
  InitAnimScript(&g.cursor.anim, g.cursor.object, script, kAnimationTicks);
}

DataHandle GetPim(DataHandle film, DataHandle* reel, DataHandle* frameList, DataHandle* filmRecord) {
  if (reel && (!frameList || !filmRecord)) {
    FatalError(27, "GetPim() - oh heck");
    return 0;
  }
  uint32_t description = 0, frame = 0, image = 0;
  // Follows handles from word 2 of the film to the reel's description, from there to its frame,
  // then to the image; a failed read at any stage gives 0.
  if (!DataWord(film, 2, description) || !DataWord(description, 0, frame) || !DataWord(frame, 0, image)) return 0;
  if (reel) *reel = description;
  if (frameList) *frameList = frame;
  if (filmRecord) *filmRecord = film;
  return image;
}

void ShowHeldImage(DataHandle film) {
  RemoveHeldImage();
  if (!film) return;
  const DataHandle image = GetPim(film);
  if (!image) return;
  const uint8_t* record = LockedWords(image, 4);
  if (!record) return;
  const ImageRecord r = ReadImageRecord(record);
  // Centres the image on the pointer: with width 40 and anchor 5 the offset is 15, so the anchor
  // goes 15 left of the pointer and the left edge 20 left.
  g.heldOffsetX = r.width / 2 - r.anchorX;
  g.heldOffsetY = r.height / 2 - r.anchorY;
  int32_t x, y;
  if (g.cursor.object) {
    CursorScreenPosition(&x, &y);
  } else {
    const POINT m = Mouse();
    x = m.x;
    y = m.y;
  }
  int32_t px, py;
  InterfaceOffset(&px, &py);
  if (!MakeReelObject(film, 0, kHeldImageDepth, x - g.heldOffsetX + px, y - g.heldOffsetY + py, g.held)) return;
  // A new object starts with its description's image, and a parked CursorProcess would not blank
  // it.
  if (g.hidden) BlankObject(g.held.object);
}

void RemoveHeldImage() { Remove(g.held); }

void ShowHeldObject() {
  const int32_t held = GetHeldObject();
  if (held == -1) return;
  if (const InventoryObjectRecord* o = InventoryObject(held)) ShowHeldImage(o->film);
}

// The held image goes in either case; system variable 12, when nonzero, keeps the pointer itself
// visible.
void HideCursorForTag() {
  RemoveHeldImage();
  if (!SystemVar(12)) g.hiddenForTag = 1;
}

void RestoreCursorAfterTag() {
  ShowHeldObject();
  g.hiddenForTag = 0;
}

void CursorSceneEnd() {
  g.cursor.object = nullptr;
  g.held.object = nullptr;
  g.hidden = 0;
  g.trailsOff = 0;
  RemoveTrailers();
  g.restart = 1;
}

void CursorSceneStart() { g.handshake = kCursorSceneStarted; }

// The film is forgotten too, so a CursorProcess started afterwards waits for DeclareCursor.
void ResetCursor() { g = CursorData{}; }

void ControlOff() {
  DisarmOptionsKey();
  if (!g.control) return;
  // Cleared before the position is asked for, since GetCursorPosition may sleep until there is a
  // pointer; a second ControlOff during that wait returns early.
  g.control = 0;
  int x = 0, y = 0;
  GetCursorPosition(&x, &y, 1);
  g.savedX = x;
  g.savedY = y;
  HideCursor();
  TagDisplayOff();
}

void ControlOn() {
  DisarmOptionsKey();
  if (g.control) return;
  g.control = 1;
  if (g.keepPosition)
    g.keepPosition = 0;
  else
    SetCursorPlayfieldPosition(g.savedX, g.savedY);
  // Shown after the move: FollowMouse leaves no trailers while hidden, so the jump back draws
  // none.
  UnhideCursor();
  if (!InventoryIsOpen()) TagDisplayOn();
}

void ResetControl() {
  DisarmOptionsKey();
  g.control = 0;
  HideCursor();
  TagDisplayOff();
  g.keepPosition = 1;
}

// The result tells the caller whether it took control, and so whether there is any to give back.
int TakeControlIfOn() {
  if (!g.control) return 0;
  ControlOff();
  return 1;
}

int ControlIsOn() { return g.control == 1; }

void SetSavedCursorPosition(int32_t x, int32_t y) {
  g.savedX = x;
  g.savedY = y;
}

CursorView CursorState() {
  int live = 0;
  for (const Animated& t : g.trail) live += t.object != nullptr;
  return CursorView{g.film,      g.trailers,     g.cursor.object, g.held.object, live,     g.hidden,
                    g.hiddenForTag, g.frozen,    g.trailsOff,     g.speed,       g.restart, g.handshake,
                    g.savedX,    g.savedY,       g.keepPosition};
}
