#include "runtime/TaggedActors.h"
#include "runtime/Tags.h"

#include "platform/Fatal.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"
#include "runtime/Text.h"

namespace {

struct ControlToken {
  ProcessRecord* holder;
  int32_t state;  // 0 free, 2 held, 3 held with the keep flag
};
ControlToken g_tokens[kControlTokens];
// On at start-up, as the player starts with control.
int g_tagDisplay = 1;

// The shown tag text and the points it was last placed for: the actor's tag point, or
// the pointer and the view.
DisplayObject* g_shown;
int32_t g_tagX, g_tagY;
int32_t g_pointerX, g_pointerY;
int32_t g_viewX, g_viewY;

constexpr int32_t kTokenFree = 0;
constexpr int32_t kTokenHeld = 2;
constexpr int32_t kTokenKept = 3;

bool ValidToken(int token) { return token >= 0 && token < kControlTokens; }

// Ends the calling process; the window procedure, outside any process, is never ended.
void EndCaller() {
  if (ProcessRecord* self = CurrentProcess()) KillTokenProcess(self);
}

void RemoveShownTag() {
  if (!g_shown) return;
  RemoveMultiPartObject(PlayfieldList(1), g_shown);
  g_shown = nullptr;
}

// The text `id` in the tag font, centred on (x, y) of playfield 1; fatal when nothing of
// it shows.
DisplayObject* ShowTagText(int32_t id, int32_t x, int32_t y, const char* failure) {
  LoadText(id, GetTextBuffer(), kTextBufferSize);
  DisplayObject* o = ObjectTextOut(PlayfieldList(1), GetTextBuffer(), GetTagColour(), x, y, TagFont(), TEXT_CENTRE);
  if (!o) {
    FatalError(27, failure);
    return nullptr;
  }
  for (DisplayObject* part = o; part; part = part->nextPart) SetObjectDepth(part, kTagTextDepth);
  return o;
}

bool PointActorTags() {
  const int32_t actor = PointedTaggedActor();
  if (!actor) {
    SetPointedActor(0);
    return false;
  }
  const int32_t text = TaggedActorText(actor);
  if (actor != PointedActor() || (text && !g_shown)) {
    SetPointedActor(actor);
    SetPointedPolygon(-1);
    RemoveShownTag();
    if (text) {
      TaggedActorTagPoint(actor, &g_tagX, &g_tagY);
      g_shown = ShowTagText(text, g_tagX, g_tagY, "Actor tag string produced NULL text");
      RestoreCursorAfterTag();
    }
  } else if (g_shown) {
    int32_t x = 0, y = 0;
    TaggedActorTagPoint(actor, &x, &y);
    if (x != g_tagX || y != g_tagY) MoveObject(g_shown, x - g_tagX, y - g_tagY);
    g_tagX = x;
    g_tagY = y;
  }
  return true;
}

// A polygon's text: the one its code set, else its own.
int32_t PolygonTagText(int32_t handle, const PolygonRecord& r) {
  int32_t text = 0, x = 0, y = 0;
  GetPolyTag(handle, &text, &x, &y);
  return r.flags & FLAG_TAG_TEXT ? r.tagText : text;
}

// Moves a polygon's tag text back inside the background, which the view shows from
// (vx, vy).
void KeepTagOnBackground(DisplayObject* text, int32_t vx, int32_t vy) {
  int32_t dx = 0, dy = 0;
  if (ObjectRight(text) + vx + 2 >= BackgroundWidth())
    dx = BackgroundWidth() - (ObjectRight(text) + vx + 2);
  else if (ObjectLeft(text) + vx < 2)
    dx = 1 - (ObjectLeft(text) + vx);
  if (ObjectBottom(text) + vy > BackgroundHeight()) dy = BackgroundHeight() - (ObjectBottom(text) + vy);
  MoveObject(text, dx, dy);
}

bool PointPolygonTags() {
  int32_t handle = -1;
  for (int32_t h = 0; h < kMaxPolys; ++h) {
    const PolygonRecord* r = PolygonAt(h);
    if (!r || r->type != POLY_TAG || !(r->flags & FLAG_POINTED)) continue;
    if (!PolygonTagText(h, *r)) {
      if (PointedPolygon() != h) {
        RemoveShownTag();
        SetPointedActor(0);
        SetPointedPolygon(h);
      }
      return true;
    }
    handle = h;
    break;
  }
  if (handle < 0) {
    SetPointedPolygon(-1);
    return false;
  }
  const PolygonRecord& r = *PolygonAt(handle);
  const bool follows = r.flags & FLAG_TAG_FLAG;
  int32_t vx = 0, vy = 0;
  GetPlayfieldPosition(0, &vx, &vy);
  if (handle == PointedPolygon() && g_shown) {
    if (follows) {
      int x = 0, y = 0;
      GetCursorPosition(&x, &y, 0);
      MoveObject(g_shown, x - g_pointerX, y - g_pointerY);
      g_pointerX = x;
      g_pointerY = y;
    } else {
      MoveObject(g_shown, g_viewX - vx, g_viewY - vy);
    }
    g_viewX = vx;
    g_viewY = vy;
    return true;
  }
  RemoveShownTag();
  SetPointedActor(0);
  SetPointedPolygon(handle);
  g_viewX = vx;
  g_viewY = vy;
  const int32_t text = PolygonTagText(handle, r);
  int32_t x = 0, y = 0;
  if (follows) {
    HideCursorForTag();
    ProcessGiveWay(CurrentProcess());
    int cx = 0, cy = 0;
    GetCursorPosition(&cx, &cy, 0);
    x = g_pointerX = cx;
    y = g_pointerY = cy;
  } else {
    RestoreCursorAfterTag();
    int32_t unused = 0;
    GetPolyTag(handle, &unused, &x, &y);
    x -= vx;
    y -= vy;
  }
  g_shown = ShowTagText(text, x, y, "Polygon tag string produced NULL text");
  if (g_shown) KeepTagOnBackground(g_shown, vx, vy);
  return true;
}

}  // namespace

void PointedTagProcess() {
  ProcessRecord* self = CurrentProcess();
  // A new scene's playfields hold no text of the last one.
  g_shown = nullptr;
  SetPointedActor(0);
  SetPointedPolygon(-1);
  for (;;) {
    if (!g_tagDisplay) {
      SetPointedActor(0);
      SetPointedPolygon(-1);
      RemoveShownTag();
    } else if (!PointActorTags() && !PointPolygonTags()) {
      RemoveShownTag();
      RestoreCursorAfterTag();
    }
    ProcessSleep(self, 1);
  }
}

void TagDisplayOn() { g_tagDisplay = 1; }
void TagDisplayOff() { g_tagDisplay = 0; }
int TagDisplayTakeOff() {
  const int was = g_tagDisplay;
  g_tagDisplay = 0;
  return was;
}
int TagDisplayIsOn() { return g_tagDisplay; }

void GetControlToken(int token, int keep) {
  if (!ValidToken(token)) {
    EndCaller();
    return;
  }
  ControlToken& t = g_tokens[token];
  if (t.state == kTokenKept) {
    EndCaller();
    return;
  }
  if (t.state == kTokenHeld) {
    ProcessRecord* holder = t.holder;
    t = ControlToken{};
    // A holder that ended otherwise has left its record: nothing to end.
    if (holder && holder != CurrentProcess() && holder->state != PROCESS_FREE) KillTokenProcess(holder);
  }
  t.state = keep ? kTokenKept : kTokenHeld;
  t.holder = CurrentProcess();
}

void FreeControlToken(int token) {
  if (!ValidToken(token) || g_tokens[token].holder != CurrentProcess()) {
    EndCaller();
    return;
  }
  g_tokens[token] = ControlToken{};
}

int TestControlToken(int token) { return ValidToken(token) && g_tokens[token].state == kTokenFree ? 1 : 0; }

void FreeAllTokens() {
  for (ControlToken& t : g_tokens) t = ControlToken{};
}

void KillTokenProcess(ProcessRecord* process) {
  if (!process) return;
  for (ControlToken& t : g_tokens)
    if (t.holder == process) t = ControlToken{};
  AbortProcess(process);
}
