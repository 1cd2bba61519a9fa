/*
 * Carries out script calls that make actors talk, walk and stand, show text, play films and
 * samples, scroll the view and change scenes. The waiting calls run in the caller's process and
 * sleep a tick at a time, checking for an escape and for a pending fatal error. On an escape,
 * walks and scrolls jump to their end state, through Stand and SetViewPosition, so the scene ends
 * up as if they had finished. Wrong use by a script is reported through FatalError and the call
 * returns early. Flags shared between processes let object texts make way for each other and let
 * an older scroll notice a newer one.
 */
#include "runtime/Speech.h"

#include "host/windows.h"
#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/Films.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Library.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/SystemVars.h"
#include "runtime/TaggedActors.h"
#include "runtime/Tags.h"
#include "runtime/Text.h"
#include "runtime/UserEvents.h"
#include "runtime/Walking.h"

namespace {

constexpr int32_t kEventTalkStart = 15;
// Marks a tag number that stands for an actor: actor 5 has tag 0x1000005. SendToBlock and
// TalkEvent set the bit; Play and Conversation clear it to get the actor back.
constexpr int32_t kTagActorBit = 0x1000000;
constexpr int32_t kTextDepthOverWindow = 995;
constexpr int32_t PID_SCROLL_WATCHER = 0x80B0;
// Processes a scene change leaves running: the master script's and two spare ones.
constexpr int32_t kSparedByGoToScene[] = {PID_MASTER, 48, 80};

// Set from outside and used up by the next voiced part, which then skips its opening delay.
int g_talkEscape;
// 1 while an object's own line has the screen; HoldObjectText takes its text down until this is 0
// again.
int g_objectText;
// Raised by each gliding Scroll. A wait that holds an older number knows that another scroll has
// replaced its own.
int32_t g_scrollGeneration;

// A context's escape is the count when it began, or 0 if it cannot be escaped: one begun at 3 is
// escaped once EscapeCount() gives 4.
bool Escaped(const InterpretContext* c) { return c && c->escape != 0 && c->escape != EscapeCount(); }
// The lead may be given by its alias or its real number. The test for 0 keeps "no actor" from
// matching when no lead is set.
bool IsLead(int32_t actor) { return actor == LEAD_ACTOR_MOVER || (actor && actor == LeadActor()); }

// Sleeps one tick; false once a fatal error is pending.
bool Sleep1() {
  ProcessSleep(CurrentProcess(), 1);
  return !PendingFatalCode();
}

// Film codes 1-4 face the directions 3, 2, 0, 1.
int32_t Facing(int32_t code) {
  static const int32_t kFacing[] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
  // -1 tells the caller that the code is not a direction, so it is either 0 for none or a real
  // film.
  return code >= 1 && code <= 4 ? kFacing[code - 1] : -1;
}

// A text can consist of several linked parts, and each has a depth of its own.
void SetTextDepth(DisplayObject* text, int32_t depth) {
  for (DisplayObject* o = text; o; o = o->nextPart) SetObjectDepth(o, depth);
}

// A text object in playfield 1 at the scene point (x, y), kept on screen.
DisplayObject* ShowText(const char* text, int32_t x, int32_t y, DataHandle font, const char* failure) {
  // Playfield 1 does not scroll with the scene, so the view's position is taken off to get a
  // screen position.
  int32_t vx = 0, vy = 0;
  GetPlayfieldPosition(0, &vx, &vy);
  x -= vx;
  y -= vy;
  DisplayObject* o = ObjectTextOut(PlayfieldList(1), text, GetTalkColour(), x, y, font, TEXT_CENTRE);
  if (!o) {
    FatalError(27, failure);
    return nullptr;
  }
  KeepTextOnScreen(o, &x, &y);
  if (ConfigIsOpen()) SetTextDepth(o, kTextDepthOverWindow);
  return o;
}

// The mover of a walk, once its process has made its object; none for a hidden one.
MoverRecord* WalkingMover(int32_t actor, const char* noMover) {
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, noMover);
    return nullptr;
  }
  // Null without a fatal error is normal here, and the callers just return.
  if (MoverHidden(m)) return nullptr;
  // Outside a process nothing can sleep, so a mover that is not live yet gives null at once.
  while (CurrentProcess() && !MoverIsLive(m))
    if (!Sleep1()) return nullptr;
  return MoverIsLive(m) ? m : nullptr;
}

// Sleeps while the mover walks its walk `count`: 1 arrived or stopped, 0 escaped; a walk
// that took the mover over ends the calling process.
int WaitForWalk(MoverRecord* m, int32_t count, const InterpretContext* c, bool (*arrived)(MoverRecord*, int32_t),
                int32_t polygon) {
  // Arrival is tested before the first sleep, so a mover already inside the polygon causes no
  // wait.
  while (MoverIsWalking(m) && !(arrived && arrived(m, polygon))) {
    if (Escaped(c)) return 0;
    // A different count means that a newer walk owns the mover, and the script that asked for the
    // old one must not carry on as if it had arrived.
    if (MoverWalkCount(m) != count) {
      AbortProcess(CurrentProcess());
      return 1;
    }
    // A fatal error also answers 1, which keeps the callers from placing the actor as they do
    // after an escape.
    if (!Sleep1()) return 1;
  }
  return 1;
}

// Gives MoverInPolygon the signature WaitForWalk expects of an arrival test.
bool InsidePolygon(MoverRecord* m, int32_t polygon) { return MoverInPolygon(m, polygon) != 0; }

// Still returns -1 after reporting, so each caller has to test the result before using it.
int32_t NeedPolygon(const InterpretContext* c, const char* text) {
  if (c->polygon == -1) FatalError(27, text);
  return c->polygon;
}

// Corner codes: the view position they name, or (x, y) itself.
void ViewTarget(int32_t corner, int32_t* x, int32_t* y) {
  int32_t sx = 0, sy = 0;
  GetPlayfieldPosition(0, &sx, &sy);
  // Any other code, 0 included, leaves the caller's (x, y) untouched.
  if (corner < 1 || corner > 8) return;
  // The furthest position that still fills the view: a background of 1280 by 864 gives (640, 432),
  // which is corner 3. Codes 1, 4, 5 and 6 keep the current position on one axis.
  const int32_t right = BackgroundWidth() - 640, bottom = BackgroundHeight() - 432;
  switch (corner) {
    case 1: *x = sx, *y = bottom; break;
    case 2: *x = 0, *y = bottom; break;
    case 3: *x = right, *y = bottom; break;
    case 4: *x = 0, *y = sy; break;
    case 5: *x = right, *y = sy; break;
    case 6: *x = sx, *y = 0; break;
    case 7: *x = 0, *y = 0; break;
    case 8: *x = right, *y = 0; break;
    default: break;
  }
}

bool ViewAt(int32_t x, int32_t y) {
  int32_t sx = 0, sy = 0;
  GetPlayfieldPosition(0, &sx, &sy);
  return sx == x && sy == y;
}

// One tick of a scroll's wait: 1 on (or the scroll given up), -1 on escape, -2 when
// another Scroll took over, 0 still going.
int ScrollWaitState(int32_t x, int32_t y, int32_t generation, int32_t escape) {
  // Escape is tested first, so it wins if another scroll took over in the same tick.
  if (escape != 0 && escape != EscapeCount()) return -1;
  if (generation != g_scrollGeneration) return -2;
  // A target beyond the background is never reached: the wait ends with the scroll.
  if (ViewAt(x, y) || !IsScrolling()) return 1;
  return 0;
}

// Stands in for the caller of a Scroll that did not wait, so that an escape still brings the view
// to its target. The four parameter words are in the order Scroll packs them: x, y, generation,
// escape.
void ScrollWatcher() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* p = ProcessParameters(self);
  const int32_t x = static_cast<int32_t>(ReadU32(p)), y = static_cast<int32_t>(ReadU32(p + 4));
  const int32_t generation = static_cast<int32_t>(ReadU32(p + 8)), escape = static_cast<int32_t>(ReadU32(p + 12));
  for (;;) {
    ProcessSleep(self, 1);
    const int state = ScrollWaitState(x, y, generation, escape);
    if (state == -1) SetViewPosition(0, x, y);
    if (state != 0) ProcessKill(self);
  }
}

}  // namespace

void SetTalkEscape() { g_talkEscape = 1; }
int TalkEscapeFlag() { return g_talkEscape; }
void ResetSpeechFlags() {
  g_talkEscape = 0;
  g_objectText = 0;
  g_scrollGeneration = 0;
}

namespace {

// A tag polygon's code for the event, with no actor.
int32_t SendToTag(int32_t id, int32_t event, int wait, const InterpretContext* c) {
  int32_t polygon = c->polygon;
  // A number of 0 means the polygon whose code is running, so it needs a context that has one.
  if (id == 0 && polygon == -1) {
    FatalError(27, wait ? "SendTag() with default tag may only be called from a polygon code block"
                        : "PostTag() with default tag may only be called from a polygon code block");
    return 0;
  }
  if (id != 0) {
    if (!TagPolygonExists(id)) {
      FatalError(27, wait ? "SendTag(): must be a tag polygon" : "PostTag(): must be a tag polygon");
      return 0;
    }
    polygon = TagPolygonById(id);
  }
  return PolygonEvent(polygon, event, 0, wait, c->escape) ? 1 : 0;
}

}  // namespace

int32_t SendToBlock(int target, int32_t number, int32_t event, int wait, const InterpretContext* c) {
  switch (target) {
    case SEND_ACTOR:
      // Only the posting form accepts -1 for "the actor whose code this is"; it then needs a
      // tagged actor as its context.
      if (!wait && number == -1) {
        if (!c->actor || !IsTaggedActor(c->actor)) {
          FatalError(27, "PostActor() with no actor must be from tagged actor");
          return 0;
        }
        number = c->actor;
      }
      if (number == 0) {
        FatalError(27, wait ? "SendActor(): no actor" : "PostActor(): no actor");
        return 0;
      }
      // A tagged actor has code of its own. Any other actor is reached through the tag polygon
      // that carries its number with the actor bit set.
      if (IsTaggedActor(number)) return ActorEvent(number, event, wait, c->escape) ? 1 : 0;
      return SendToTag(number | kTagActorBit, event, wait, c);
    case SEND_TAG:
      return SendToTag(number, event, wait, c);
    // A process number the lists lack starts nothing and so did not end normally.
    case SEND_GLOBAL_PROCESS:
      return RunGlobalProcess(number, event, wait, c->escape) ? 1 : 0;
    case SEND_SCENE_PROCESS:
      return RunSceneProcess(number, event, wait, c->escape) ? 1 : 0;
    case SEND_OBJECT:
      // Objects are handed 0 where the other targets get the caller's escape.
      return ObjectEvent(number, event, wait, 0) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

constexpr int32_t kEventTalkEnd = 16;
// At the 24 ticks a second that Print counts with, this caps one part of a line at 15 seconds,
// even if its voice is still playing.
constexpr int kMaxTalkTicks = 360;
constexpr int kTalkDelayVar = 20;
constexpr int kWaitScrollBeforeTalkVar = 10;
constexpr int kLeadSpeakerVar = 23;
constexpr int kWaitScrollBeforeConversationVar = 9;

// Events 15 and 16 go to a tagged actor's code, else to the tag polygon of its number.
void TalkEvent(int32_t actor, int32_t event, int32_t escape) {
  // An actor with neither code nor a tag polygon simply gets no event.
  if (IsTaggedActor(actor)) {
    ActorEvent(actor, event, 0, escape);
    return;
  }
  if (TagPolygonExists(actor | kTagActorBit)) PolygonEvent(TagPolygonById(actor | kTagActorBit), event, 0, 0, escape);
}

// Has to come before the text is made, since SpeakPart passes GetTalkColour() to ObjectTextOut.
// The queued update changes the single palette entry kept for talk text.
void SetSpeakerColour(int32_t actor) {
  const uint32_t colour = static_cast<uint32_t>(GetActorRGB(actor));
  SetTalkColour(colour);
  QueuePaletteUpdate(static_cast<uint32_t>(GetTalkPaletteIndex()), 1, &colour);
}

// One part of a line: shown and/or voiced until it ends; false when escaped.
struct TalkLine {
  // Modes 0 and 2 place the text above the speaker, 1 and 3 at (x, y). Modes 0 and 1 send the
  // start and end events, 2 plays a talk film directly, and 3 does neither.
  int mode;
  int32_t speaker, x, y, text, sustain;
  const InterpretContext* context;
  int voiced;
  // The click count already dealt with. It moves on when a click ends a part, so one click skips
  // one part and not the whole line.
  int32_t clicks;
  bool filmRunning;
  // Set only in mode 2 for a live mover; null sends EndTalkFilm down the path for plain actors.
  MoverRecord* mover;
};

void EndTalkFilm(TalkLine& t) {
  // Called both when a voice ends and at the end of Talk; the flag makes the second call do
  // nothing.
  if (!t.filmRunning) return;
  t.filmRunning = false;
  if (t.mover) {
    StandMover(t.mover);
    SetMoverFilm(t.mover, 0, 2);
  } else {
    SetActorTalking(t.speaker, 0);
    // A plain actor goes back to the film it has on record, if there is one.
    if (const int32_t film = GetActorPlayFilm(t.speaker)) PlayFilm(static_cast<DataHandle>(film), -1, -1, 0, 0);
  }
}

void SpeakPart(TalkLine& t, int part) {
  DisplayObject* shown = nullptr;
  int32_t time = 0;
  // An unvoiced line is shown even with subtitles off, so a line is either heard or seen.
  if (Settings.subtitles || !t.voiced) {
    int32_t px = t.x, py = t.y;
    // Asked again for each part, so the text follows an actor that has moved between parts.
    if (t.mode == 0 || t.mode == 2) GetActorMidTop(t.speaker, &px, &py);
    SetSpeakerColour(t.speaker);
    char* buffer = GetTextBuffer();
    LoadSubText(t.text, part, buffer, kTextBufferSize);
    time = TextTime(buffer);
    int32_t vx = 0, vy = 0;
    GetPlayfieldPosition(0, &vx, &vy);
    int32_t sx = px - vx, sy = py - vy;
    shown = ObjectTextOut(PlayfieldList(1), buffer, GetTalkColour(), sx, sy, TalkFont(), TEXT_CENTRE);
    if (!shown) {
      FatalError(27, "Talk() string produced NULL text");
      return;
    }
    if (ConfigIsOpen()) SetTextDepth(shown, kTextDepthOverWindow);
    // Puts the text's lower edge 2 pixels above the speaker: with the speaker's top at 200 and the
    // text's bottom at 230 the move is -32, to 198. Keeping it on screen comes afterwards, because
    // this move can push it over the top edge.
    if (t.mode == 0 || t.mode == 2) MoveObject(shown, 0, sy - 2 - ObjectBottom(shown));
    KeepTextOnScreen(shown, &sx, &sy);
  }
  if (t.voiced) {
    // After a talk escape the voice starts at once, for this one part. Otherwise it waits the
    // ticks in system variable 20, or 1 if that is not positive.
    if (g_talkEscape)
      g_talkEscape = 0;
    else
      ProcessSleep(CurrentProcess(), SystemVar(kTalkDelayVar) > 0 ? SystemVar(kTalkDelayVar) : 1);
    PlaySample(1, t.text, part, 0, -1, -1);
  }
  int32_t vx = 0, vy = 0;
  GetPlayfieldPosition(0, &vx, &vy);
  for (int tick = 0; tick < kMaxTalkTicks; ++tick) {
    int32_t nx = 0, ny = 0;
    GetPlayfieldPosition(0, &nx, &ny);
    // Shifts the text against the scroll so that it stays over its scene point: a view going from
    // 100 to 116 moves it by -16.
    if (shown && (nx != vx || ny != vy)) MoveObject(shown, vx - nx, vy - ny);
    vx = nx, vy = ny;
    if (!Sleep1() || Escaped(t.context)) break;
    if (!t.sustain && ClickSince(t.clicks)) {
      t.clicks = ClickCount();
      break;
    }
    if (t.voiced) {
      // While the voice plays, the text's own time is not looked at, so the voice decides the
      // length.
      if (SampleIsPlaying(t.text)) continue;
      // With no text, or a text speed of 0, the part ends together with its voice.
      if (!shown || TextSpeed() == 0) break;
      EndTalkFilm(t);  // the text stays on for the rest of its time
    }
    if (shown && tick + 1 >= time) break;
  }
  if (shown) RemoveMultiPartObject(PlayfieldList(1), shown);
  // Needed when a click, an escape or the tick limit ended the part before its voice did.
  if (t.voiced) StopSample(t.text, part);
}

}  // namespace

void Talk(int mode, int32_t speaker, int32_t x, int32_t y, int32_t text, int32_t sustain,
          const InterpretContext* context) {
  // System variable 10 makes a line wait until the view is at rest.
  if (SystemVar(kWaitScrollBeforeTalkVar))
    while (IsScrolling() && !Escaped(context))
      if (!Sleep1()) return;
  if (Escaped(context)) return;
  TalkLine t{mode, speaker, x, y, text, sustain, context, 0, ClickCount(), false, nullptr};
  int32_t film = 0, direction = 0;
  if (mode == 2) {
    // In mode 2 the speaker argument is not an actor: below 5 it is a direction for the lead,
    // otherwise a film whose first actor speaks.
    if (speaker < 5) {
      direction = speaker;
      t.speaker = LeadActor();
    } else {
      film = speaker;
      t.speaker = FilmFirstActor(static_cast<DataHandle>(film));
      if (!t.speaker) {
        FatalError(27, "Talk() - no actor ID in the reel");
        return;
      }
    }
  }
  // With system variable 23 set, the lead's film modes turn into the matching event modes, 2 into
  // 0 and 3 into 1, so its own event code picks the film.
  if (SystemVar(kLeadSpeakerVar) && IsLead(t.speaker)) {
    t.speaker = LeadActor();
    if (t.mode == 2) t.mode = 0;
    if (t.mode == 3) t.mode = 1;
  }
  // Remembers whether this call took control away, so that only then is it given back. The early
  // returns all lie above this point and have nothing to restore.
  const int tookControl = IsLead(t.speaker) && ControlIsOn();
  if (tookControl) ControlOff();
  const int tagsWereOn = TagDisplayTakeOff();
  t.voiced = SampleExists(1, text);
  if (t.mode == 0 || t.mode == 1) {
    TalkEvent(t.speaker, kEventTalkStart, context->escape);
    // Lets the event's code run before the first part, so that a Play() in it can set the talk
    // film in time.
    ProcessGiveWay(CurrentProcess());
  } else if (t.mode == 2) {
    t.mover = GetMover(t.speaker);
    if (t.mover && MoverIsLive(t.mover)) {
      if (!film) {
        // Directions are 0 to 3, and the mask turns 4 into 0.
        SetMoverDirection(t.mover, direction & 3);
        film = GetMoverTalkReel(t.mover, 0);
      }
      SetMoverFilm(t.mover, film, 1);
    } else {
      t.mover = nullptr;
      SetActorTalking(t.speaker, 1);
      SetActorTalkFilm(t.speaker, film);
      if (film) PlayFilm(static_cast<DataHandle>(film), -1, -1, 0, 0);
    }
    t.filmRunning = true;
    ProcessGiveWay(CurrentProcess());
  }
  // A text without sub-texts counts as a single part.
  const int parts = TextSubCount(text) > 0 ? TextSubCount(text) : 1;
  for (int i = 0; i < parts && !Escaped(context) && !PendingFatalCode(); ++i) SpeakPart(t, i);
  // An unvoiced line's film is still running here, as is that of a line cut short; after a
  // finished voice it may have been ended already.
  EndTalkFilm(t);
  if (t.mode == 0 || t.mode == 1) {
    SetActorTalking(t.speaker, 0);
    TalkEvent(t.speaker, kEventTalkEnd, context->escape);
  }
  if (tookControl) ControlOn();
  if (tagsWereOn) TagDisplayOn();
}

void Print(int32_t x, int32_t y, int32_t text, int32_t time, int32_t sustain, const InterpretContext* context) {
  if (Escaped(context)) return;
  // Taken before the text appears, so only clicks made from here on can end it.
  const int32_t clicks = ClickCount();
  char* buffer = GetTextBuffer();
  LoadText(text, buffer, kTextBufferSize);
  // The script's time is in seconds; taken wide so that a huge one is a long wait, not an overflow.
  const int64_t ticks = time ? int64_t{time} * 24 : TextTime(buffer);
  DisplayObject* o = ShowText(buffer, x, y, TalkFont(), "Print(): string produced NULL text");
  if (!o) return;
  // A time of 3 seconds gives 72 ticks and so 74 turns of the loop. With sustain set, clicks are
  // ignored and only the time, an escape or a fatal error ends it.
  for (int64_t i = 0; i < ticks + 2; ++i) {
    if (Escaped(context) || (!sustain && ClickSince(clicks))) break;
    if (!Sleep1()) break;
  }
  RemoveMultiPartObject(PlayfieldList(1), o);
}

namespace {

// The icon under the pointer: its object, -1 none.
int32_t PointedIcon(POINT* at) {
  int x = 0, y = 0;
  GetCursorPosition(&x, &y, 0);
  return InventoryIconUnder(POINT{x, y}, at);
}

// The point is used as it stands, without taking off the view's position as ShowText does. The
// text is raised over the window whether or not the configuration window is open.
DisplayObject* ShowObjectText(int32_t text, int part, POINT at) {
  char* buffer = GetTextBuffer();
  LoadSubText(text, part, buffer, kTextBufferSize);
  DisplayObject* o = ObjectTextOut(PlayfieldList(1), buffer, GetTalkColour(), at.x, at.y, TagFont(), TEXT_CENTRE);
  if (!o) {
    FatalError(27, "printobj() string produced NULL text");
    return nullptr;
  }
  int32_t x = at.x, y = at.y;
  KeepTextOnScreen(o, &x, &y);
  SetTextDepth(o, kTextDepthOverWindow);
  return o;
}

// Clearing the caller's pointer lets PrintObj remove the text again after HoldObjectText has
// already done so.
void RemoveText(DisplayObject** o) {
  if (*o) RemoveMultiPartObject(PlayfieldList(1), *o);
  *o = nullptr;
}

// Pointer on (event 3): the text stays while the pointer stays on the icon, making way
// for a line another object's code shows meanwhile.
void HoldObjectText(DisplayObject** shown, int32_t text, int part, int32_t object, POINT at,
                    const InterpretContext* c) {
  // Also ends once the object is picked up. The text is passed by address because it can be
  // replaced in here, and PrintObj must then remove the new one.
  while (GetHeldObject() != object && !Escaped(c)) {
    // Another object's line is on: take this text down, wait for the flag to clear, and show it
    // again only if the pointer is still on the same icon.
    if (g_objectText == 1) {
      RemoveText(shown);
      while (g_objectText != 0)
        if (!Sleep1()) return;
      POINT now{};
      if (PointedIcon(&now) != object) return;
      *shown = ShowObjectText(text, part, at);
    }
    if (!Sleep1()) return;
    POINT now{};
    if (PointedIcon(&now) != object) return;
  }
}

// Other events: until a click, the line's time or its voice's end, or the conversation
// window hidden.
void WaitObjectText(DisplayObject* shown, int32_t text, int voiced, const InterpretContext* c) {
  const int32_t clicks = ClickCount();
  const int tookControl = TakeControlIfOn();
  // The text buffer still holds the part ShowObjectText has just loaded, so its time can be worked
  // out without loading it again.
  const int32_t time = shown ? TextTime(GetTextBuffer()) : 0;
  for (int tick = 0; tick < kMaxTalkTicks; ++tick) {
    if (!Sleep1() || Escaped(c) || ClickSince(clicks) || ConversationHidden()) break;
    // The voice comes first, as in SpeakPart; after it, a shown text stays for the rest of its
    // reading time.
    if (voiced && SampleIsPlaying(text)) continue;
    if (voiced && (!shown || TextSpeed() == 0)) break;
    if (tick + 1 >= time) break;
  }
  if (tookControl) ControlOn();
}

}  // namespace

void PrintObj(int32_t text, const InterpretContext* context) {
  if (context->kind != CONTEXT_OBJECT) {
    FatalError(27, "PrintObj() may only be called from and object code block");
    return;
  }
  // These two numbers are signals and no texts: -1 claims the screen for an object's line and -2
  // releases it.
  if (text == -1 || text == -2) {
    g_objectText = text == -1 ? 1 : 0;
    return;
  }
  if (Escaped(context)) return;
  POINT at{};
  const int32_t object = PointedIcon(&at);
  if (object < 0) return;
  const bool pointerOn = context->event == EVENT_POINTED_ON;
  // Raising the flag and then sleeping one tick gives a waiting HoldObjectText the chance to
  // remove its text before this one appears.
  if (!pointerOn) {
    g_objectText = 1;
    if (!Sleep1()) return;
  }
  const int voiced = SampleExists(1, text);
  const int parts = TextSubCount(text) > 0 ? TextSubCount(text) : 1;
  for (int i = 0; i < parts && !Escaped(context) && !PendingFatalCode(); ++i) {
    if (voiced) PlaySample(1, text, i, 0, -1, -1);
    DisplayObject* shown = nullptr;
    // A pointed-on text is shown even when subtitles are off and a voice exists.
    if (pointerOn || Settings.subtitles || !voiced) {
      shown = ShowObjectText(text, i, at);
      if (!shown) return;
    }
    if (pointerOn)
      HoldObjectText(&shown, text, i, object, at, context);
    else
      WaitObjectText(shown, text, voiced, context);
    RemoveText(&shown);
    if (voiced) StopSample(text, i);
  }
  // Releases the pointed-on text that HoldObjectText may be keeping back.
  if (!pointerOn) g_objectText = 0;
}

int ObjectTextFlag() { return g_objectText; }

void Walk(int32_t actor, int32_t x, int32_t y, int32_t film, int32_t noWait, const InterpretContext* context) {
  // The walk is skipped, but the actor is still put at its destination, since later script code
  // may count on it being there.
  if (Escaped(context)) {
    Stand(actor, x, y, 0);
    return;
  }
  MoverRecord* m = WalkingMover(actor, "Can't walk a non-moving actor");
  if (!m) return;
  if (InPolygonOfType(m->x, m->y, POLY_PATH) < 0) {
    FatalError(27, "walk() moving actor not in path");
    return;
  }
  // Keeps the number of this walk, by which WaitForWalk can tell it from a later one.
  const int32_t count = WorkOutDestination(m, x, y, 0, film);
  StopPointerFollow();
  if (noWait || !CurrentProcess()) return;
  if (!WaitForWalk(m, count, context, nullptr, -1)) Stand(actor, x, y, 0);
}

int32_t Walked(int32_t actor, int32_t x, int32_t y, int32_t film, const InterpretContext* context) {
  // An escaped walk counts as completed, so the script takes its normal branch.
  if (Escaped(context)) {
    Stand(actor, x, y, 0);
    return 1;
  }
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, "Walked(): Can't walk a non-moving actor");
    return 0;
  }
  if (MoverHidden(m) || !(m = WalkingMover(actor, ""))) return 0;
  if (InPolygonOfType(m->x, m->y, POLY_PATH) < 0) {
    FatalError(27, "Walked(): Moving actor not in path");
    return 0;
  }
  const int32_t count = WorkOutDestination(m, x, y, 0, film);
  StopPointerFollow();
  // Taken over by another walk, this one answers 0 rather than ending its caller.
  while (MoverIsWalking(m) && MoverWalkCount(m) == count) {
    if (Escaped(context)) {
      Stand(actor, x, y, 0);
      return 1;
    }
    if (!Sleep1()) return 0;
  }
  int32_t mx = 0, my = 0;
  GetMoverPosition(m, &mx, &my);
  // Answers 1 only if this walk was not replaced and ended exactly on (x, y); stopping short of it
  // gives 0.
  return MoverWalkCount(m) == count && mx == x && my == y ? 1 : 0;
}

void Swalk(int32_t actor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t film,
           const InterpretContext* context) {
  if (Escaped(context)) return;
  const int took = IsLead(actor) ? TakeControlIfOn() : 0;
  int32_t tx = x1, ty = y1;
  // With a second point of (-1, -1) the actor walks from where it is to the first point. Otherwise
  // it is placed on the first and walks to the second.
  if (x2 != -1 || y2 != -1) {
    // If the start is off the paths, the end must be on one, and the actor is stood there before
    // being moved to the start.
    if (InPolygonOfType(x1, y1, POLY_PATH) < 0) {
      if (InPolygonOfType(x2, y2, POLY_PATH) < 0) {
        FatalError(27, "Swalk() - one co-ordinate must be in a legal path");
        return;
      }
      Stand(actor, x2, y2, 0);
    }
    Stand(actor, x1, y1, 0);
    tx = x2, ty = y2;
  }
  if (MoverRecord* m = WalkingMover(actor, "Can't walk a non-moving actor")) {
    const int32_t count = WorkOutDestination(m, tx, ty, 1, film);
    StopPointerFollow();
    if (!WaitForWalk(m, count, context, nullptr, -1)) Stand(actor, tx, ty, 0);
  }
  if (took) ControlOn();
}

void WalkPoly(int32_t actor, int32_t film, const InterpretContext* context) {
  const int32_t polygon = NeedPolygon(context, "WalkPoly() may only be called from a polygon code block");
  if (polygon == -1) return;
  MoverRecord* m = WalkingMover(actor, "WalkPoly(): Can't walk a non-moving actor");
  if (!m) return;
  int32_t nx = 0, ny = 0;
  GetPolyNode(polygon, &nx, &ny);
  const int32_t count = WorkOutDestination(m, nx, ny, 0, film);
  // While this is on, ScrollStep moves the pointer along with the scene, so it stays over the tag
  // as the view follows the walk.
  StartPointerFollow();
  // The script goes on as soon as the mover is inside the polygon, without waiting for it to reach
  // the node it is heading for.
  if (!WaitForWalk(m, count, context, InsidePolygon, polygon)) StandTag(actor, context);
}

void WalkTag(int32_t actor, int32_t film, const InterpretContext* context) {
  const int32_t polygon = NeedPolygon(context, "WalkTag() may only be called from a polygon code block");
  if (polygon == -1) return;
  MoverRecord* m = WalkingMover(actor, "WalkTag(): Can't walk a non-moving actor");
  if (!m) return;
  int32_t nx = 0, ny = 0;
  GetPolyNode(polygon, &nx, &ny);
  const int32_t count = WorkOutDestination(m, nx, ny, 0, film);
  StartPointerFollow();
  // Unlike WalkPoly, this waits for the whole walk, because the actor is turned or given a film at
  // its end.
  if (!WaitForWalk(m, count, context, nullptr, -1)) {
    StandTag(actor, context);
    return;
  }
  // WaitForWalk answers 1 for a fatal error too, so that case is sorted out here.
  if (PendingFatalCode()) return;
  const int32_t code = GetPolyFilm(polygon);
  if (code == 0) return;
  if (Facing(code) >= 0) {
    SetMoverDirection(m, Facing(code));
    StandMover(m);
  } else if (IsLead(actor)) {
    // Only the lead takes on a tag's real film; other actors just stand where they arrived.
    SetMoverFilm(m, code, 0);
  } else {
    StandMover(m);
  }
}

void Stand(int32_t actor, int32_t x, int32_t y, int32_t film) {
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, "Stand() only applies to moving actors!");
    return;
  }
  const int32_t facing = Facing(film);
  if (MoverIsLive(m)) {
    // Film 0 only moves a live mover, leaving its direction and film alone, and a y of -1 leaves
    // its place alone as well.
    if (film == 0) {
      if (y != -1) PositionMover(m, x, y);
    } else if (facing >= 0) {
      SetMoverDirection(m, facing);
      if (x != -1 && y != -1) PositionMover(m, x, y);
      StandMover(m);
    } else {
      // Placed first, so the film starts at the new position.
      if (x != -1 && y != -1) PositionMover(m, x, y);
      SetMoverFilm(m, film, 0);
    }
    return;
  }
  if (!m->starting) {
    // The slot's index, from the distance to the first slot: the third mover gives 2.
    const MoverParameters p{x, y, static_cast<int32_t>(m - MoverSlot(0))};
    if (!ProcessCreate(PID_MOVER, MoverProcess, &p, sizeof p)) return;
    // Keeps a second Stand from starting another process before the first has made the mover live.
    // It is set only after a successful start, so a failed one can be tried again.
    m->starting = 1;
  }
  if (film == 0) {
    StandMover(m);
    return;
  }
  // Gives the mover's process a turn before the mover is faced or given a film.
  if (ProcessRecord* self = CurrentProcess()) ProcessGiveWay(self);
  if (facing >= 0) {
    SetMoverDirection(m, facing);
    StandMover(m);
    return;
  }
  // A real film has to wait until the mover is live, unlike a direction, which is set straight
  // away.
  while (CurrentProcess() && !MoverIsLive(m))
    if (!Sleep1()) return;
  if (MoverIsLive(m)) SetMoverFilm(m, film, 0);
}

void StandTag(int32_t actor, const InterpretContext* context) {
  const int32_t polygon = NeedPolygon(context, "StandTag() may only be called from a polygon code block");
  if (polygon == -1) return;
  int32_t nx = 0, ny = 0;
  GetPolyNode(polygon, &nx, &ny);
  int32_t film = GetPolyFilm(polygon);
  // For actors other than the lead, a tag's film counts only if it is one of the direction codes 1
  // to 4.
  if (!IsLead(actor) && Facing(film) < 0) film = 0;
  Stand(actor, nx, ny, film);
}

void FaceTag(int32_t actor, const InterpretContext* context) {
  const int32_t polygon = NeedPolygon(context, "FaceTag() may only be called from a polygon code block");
  if (polygon == -1) return;
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, "FaceTag() only applies to moving actors!");
    return;
  }
  if (MoverHidden(m)) return;
  ProcessRecord* self = CurrentProcess();
  RequestMoverStop(m);
  // The stop is only a request, so the position is read after two ticks, when the mover has had
  // time to act on it.
  ProcessSleep(self, 2);
  int32_t nx = 0, ny = 0, mx = 0, my = 0;
  GetPolyNode(polygon, &nx, &ny);
  GetMoverPosition(m, &mx, &my);
  // On the node itself the tag's own direction or film applies; from elsewhere the actor turns
  // towards the middle of the polygon's lower edge.
  if (mx == nx && my == ny) {
    StandTag(actor, context);
  } else {
    int32_t bx = 0, by = 0;
    GetPolyMidBottom(polygon, &bx, &by);
    SetMoverDirection(m, ChooseDirection(mx, my, bx, by, MoverDirection(m), m->path));
    StandMover(m);
  }
  ProcessSleep(self, 3);
}

void Play(int32_t film, int32_t x, int32_t y, int32_t wait, int layer, const InterpretContext* context) {
  // In a talking-start event the film is the talking actor's talk film.
  if (layer == 0 && context->event == kEventTalkStart) {
    int32_t actor = context->actor;
    // A polygon stands for an actor only if its tag number has the actor bit: 0x1000005 gives
    // actor 5.
    if (context->polygon != -1) {
      if (actor) return;
      const int32_t id = GetTagPolyId(context->polygon);
      if (!(id & kTagActorBit)) {
        FatalError(27, "New Play() problem 2");
        return;
      }
      actor = id & ~kTagActorBit;
    } else if (!IsTaggedActor(actor)) {
      FatalError(27, "New Play() problem 1");
      return;
    }
    // Marks the actor as talking; Talk takes the mark off again when the line ends.
    SetActorTalking(actor, 1);
    SetActorTalkFilm(actor, film);
  }
  if (wait)
    PlayFilmc(static_cast<DataHandle>(film), x, y, context->escape, layer);
  else
    PlayFilm(static_cast<DataHandle>(film), x, y, context->escape, layer);
}

void PlayEffectSample(int32_t sample, int32_t x, int32_t y, int32_t wait, const InterpretContext* context) {
  if (Escaped(context)) return;
  if (!SampleExists(0, sample)) {
    // A missing sample still costs a tick, so a script that repeats this call gives other
    // processes their turn.
    Sleep1();
    return;
  }
  PlaySample(0, sample, 0, 0, x, y);
  if (!wait) return;
  while (SampleIsPlaying(sample)) {
    // Only the waiting form cuts the sample off on an escape; without wait it plays on by itself.
    if (Escaped(context)) {
      StopSample(sample, 0);
      return;
    }
    if (!Sleep1()) return;
  }
}

void Conversation(int32_t mode, const InterpretContext* context) {
  if (context->polygon == -1 && context->actor == 0) {
    FatalError(27, "Conversation() must be called from a polygon or tagged actor code block");
    return;
  }
  // Mode 2 only closes an open conversation and needs none of the waiting below.
  if (mode == 2) {
    if (ConversationIsOpen()) CloseInventory();
    return;
  }
  if (mode < 0 || mode > 3) return;
  if (SystemVar(kWaitScrollBeforeConversationVar))
    while (IsScrolling() && !Escaped(context))
      if (!Sleep1()) return;
  // Tested after the wait, since an escape or another conversation may have come during it.
  if (Escaped(context) || ConversationIsOpen()) return;
  if (InventoryIsOpen()) CloseInventory();
  int32_t actor = context->actor;
  // Without an actor in the context, the partner is taken from the polygon's tag number, or is 0
  // if that tag does not stand for an actor.
  if (!actor && context->polygon != -1) {
    const int32_t id = GetTagPolyId(context->polygon);
    actor = id & kTagActorBit ? id & ~kTagActorBit : 0;
  }
  SetConversation(mode, context->polygon, actor);
  OpenInvWindow(kConversationWindow);
  ConvAction(-3);
}

void Scroll(int32_t corner, int32_t x, int32_t y, int32_t xSpeed, int32_t ySpeed, int32_t wait,
            const InterpretContext* context) {
  // Here the corner is passed on unresolved, and SetViewPosition works it out.
  if (InstantScrolling() || Escaped(context)) {
    SetViewPosition(corner, x, y);
    return;
  }
  // Turns the corner into a plain point first, so the waits can compare the view with it and an
  // escape can jump there with corner 0.
  ViewTarget(corner, &x, &y);
  // Raised for this scroll, which makes the waits of earlier ones answer -2.
  const int32_t generation = ++g_scrollGeneration;
  ScrollTo(x, y, xSpeed, ySpeed);
  if (wait) {
    for (;;) {
      const int state = ScrollWaitState(x, y, generation, context->escape);
      if (state == -1) SetViewPosition(0, x, y);
      // A waiting script whose scroll was replaced ends here and does not go on to its next step.
      if (state == -2) ProcessKill(CurrentProcess());
      if (state != 0 || !Sleep1()) return;
    }
  }
  // Reached only without wait. A scroll that can be escaped then needs a process of its own to
  // watch for it.
  if (context->escape) {
    uint8_t p[16];
    PutU32(p, static_cast<uint32_t>(x));
    PutU32(p + 4, static_cast<uint32_t>(y));
    PutU32(p + 8, static_cast<uint32_t>(generation));
    PutU32(p + 12, static_cast<uint32_t>(context->escape));
    ProcessCreate(PID_SCROLL_WATCHER, ScrollWatcher, p, sizeof p);
  }
}

void SetViewPosition(int32_t corner, int32_t x, int32_t y) {
  ViewTarget(corner, &x, &y);
  // Without this, distance left from a running scroll would carry the view away again on the next
  // tick.
  StopScroll();
  SetPlayfieldPosition(0, x, y);
}

int32_t OtherObj(const InterpretContext* context) {
  if (context->kind != CONTEXT_OBJECT) {
    FatalError(27, "OtherObj() may only be called from and object code block");
    return 0;
  }
  const int32_t held = GetHeldObject(), acted = ActedObject();
  // The two objects are the held one and the one it was used on; the caller gets whichever it is
  // not.
  if (context->object == held) return acted;
  if (context->object == acted) return held;
  FatalError(27, "OtherObject(): big problem");
  return 0;
}

int32_t ThisTag(const InterpretContext* context) {
  const int32_t polygon = NeedPolygon(context, "ThisTag() may only be called from a polygon code block");
  if (polygon == -1) return 0;
  if (PolygonType(polygon) != POLY_TAG) {
    FatalError(27, "ThisTag(): must be a tag polygon");
    return 0;
  }
  const int32_t id = GetTagPolyId(polygon);
  // The error is reported, and 0 still goes back to the caller.
  if (!id) FatalError(27, "ThisTag() - tag needs a unique I.D.");
  return id;
}

void WaitForPlayer() {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    const int32_t events = PlayerEventCount();
    int cx = 0, cy = 0, x = 0, y = 0;
    GetCursorPosition(&cx, &cy, 0);
    do {
      if (!Sleep1()) return;
      // Moving the pointer counts as a sign of the player, just as a counted event does.
      GetCursorPosition(&x, &y, 0);
    } while (PlayerEventCount() == events && x == cx && y == cy && !ConfigIsOpen());
    if (!ConfigIsOpen()) return;
    while (ConfigIsOpen())
      if (!Sleep1()) return;
    // After the configuration window closes, waits half a second at 24 ticks a second and starts
    // over with fresh values, so that using the window does not count as the player's answer.
    ProcessSleep(self, 12);
  }
}

void GoToScene(DataHandle scene, int32_t entrance, int32_t transition, InterpretContext*) {
  // A handle that is not valid restarts the current scene at entrance 1.
  if (!IsValidHandle(scene)) {
    scene = GetSceneHandle();
    entrance = 1;
  }
  if (!scene) {
    FatalError(27, "Non-existant first scene!");
    return;
  }
  SetNewScene(scene, entrance, transition);
  ResetControl();
  ProcessRecord* self = CurrentProcess();
  if (!self) return;
  for (int32_t spared : kSparedByGoToScene)
    if (GetProcessId(self) == spared) return;
  // The calling script ends here, so nothing after its GoToScene runs in the scene being left.
  ProcessKill(self);
}

void PushScene() {
  SceneSaving = 1;
  RunSceneEvent(EVENT_LEAVE);
  // The leave event's code gets its turn before the scene is saved, so the saved state includes
  // what it did. Outside a process there is nothing to give way from, and the scheduler is run
  // directly.
  if (ProcessRecord* self = CurrentProcess())
    ProcessGiveWay(self);
  else
    Scheduler();
  SaveScene();
}

void PopScene(int32_t transition) {
  SceneSaving = 0;
  RunSceneEvent(EVENT_ENDSCENE);
  // Only transition 2 is told apart here; any other value passes 0.
  RestoreScene(transition == 2 ? 1 : 0);
}
