/*
 * Carries out the numbered library functions that scripts call. CallLibraryFunction looks the
 * number up in LibraryTable, points `args` at the deepest argument on the interpreter's stack and
 * runs the entry's body. The bodies check or rearrange their arguments and hand them to the actor,
 * scene, sound, text and inventory code, and some put the current process to sleep while they
 * wait. A result replaces the deepest argument, and the entry's stack change goes back to the
 * interpreter. The resume word lets a call that was cut by a save go on without repeating its
 * effect, while g_instantScroll and g_skipPlay carry state from one call to later ones.
 */
#include "runtime/Library.h"

#include <cstdio>

#include "platform/Sound.h"
#include "platform/ClipRects.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/RemapTables.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/Speech.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/SystemVars.h"
#include "runtime/TaggedActors.h"
#include "runtime/Text.h"
#include "runtime/Timers.h"
#include "runtime/UserEvents.h"
#include "runtime/Walking.h"

// The resume word as it stood when the latest library call began, kept because a body may change
// the word itself.
int LastLibraryResume;

namespace {

// 0 or 1, set by InstantScroll() and read through InstantScrolling().
int g_instantScroll;
// Set by a CDload() that was escaped and used up by the next Play() or PlayAbove(), which then
// plays nothing.
int g_skipPlay;
int32_t g_storedValue;  // number 36 keeps it; nothing reads it

constexpr int32_t kEventEndScene = 2;
constexpr int32_t kInventoryConversation = 0;
// 5 and 6 lie beyond the window records 0 to 3. They are targets for AddToInventory only and must
// not be used as window numbers elsewhere.
constexpr int32_t kInventoryOpen = 5;
constexpr int32_t kInventoryHome = 6;

using Call = LibraryCall&;

// Sleeps `ticks` ticks one at a time, stopping when the block is escaped.
void SleepEscapable(int64_t ticks, const LibraryCall& c) {
  ProcessRecord* self = CurrentProcess();
  // The escape is tested before each tick, so a block that is already escaped does not sleep at
  // all. The 64-bit count leaves room for a long wait given in seconds.
  for (int64_t i = 0; i < ticks && !c.Escaped(); ++i) {
    ProcessSleep(self, 1);
    // Other processes run during the sleep and may raise a fatal error, so the wait has to end
    // here for the call to return.
    if (PendingFatalCode()) return;
  }
}
// Sleeps a tick at a time while `busy` holds, stopping when escaped.
template <typename Busy>
void SleepWhile(const LibraryCall& c, Busy busy) {
  ProcessRecord* self = CurrentProcess();
  // The escape comes first, so `busy` is not evaluated again once the block is escaped. If `busy`
  // is false at the start the call returns without giving up a tick.
  while (!c.Escaped() && busy()) {
    ProcessSleep(self, 1);
    if (PendingFatalCode()) return;
  }
}

// The actor's mover, or a fatal error with `text`.
MoverRecord* MoverOf(int32_t actor, const char* text) {
  MoverRecord* m = GetMover(actor);
  // FatalError returns, so a null still reaches the caller, which has to test it before using the
  // mover.
  if (!m) FatalError(27, text);
  return m;
}

// A tag argument: 0 is the polygon of the running block.
int32_t TagId(const LibraryCall& c, int32_t tag) { return tag ? tag : GetTagPolyId(c.context->polygon); }
// The same rule as TagId, but it gives a polygon handle where TagId gives a tag number. The point
// lookups take a handle; moving, enabling and disabling take the number.
int32_t TagHandle(const LibraryCall& c, int32_t tag) { return tag ? TagPolygonById(tag) : c.context->polygon; }

// Sets the saved position together with the current one, so that both name the same playfield
// point.
void MoveCursorTo(int32_t x, int32_t y) {
  SetCursorPlayfieldPosition(x, y);
  SetSavedCursorPosition(x, y);
}

// The send family: post starts the block, send waits and answers whether it ended
// normally; a resumed send only waits for the block it started before the save.
int32_t Send(Call c, int target) {
  if (*c.resume == 1) {
    *c.resume = 0;
    // The arguments are not sent again: the target block was started before the save, and a second
    // send would run it twice.
    return WaitForResult(c.context) ? 1 : 0;
  }
  // The 1 asks SendToBlock to wait for the block; Post passes 0 in the same place.
  return SendToBlock(target, c.args[0], c.args[1], 1, c.context);
}
// The call family: a send whose block did not end normally ends the caller too.
int32_t CallBlock(Call c, int target) {
  // With a fatal error pending the 0 from Send may not mean that the block was cut short, so the
  // caller is left alone and the error is handled first.
  if (!Send(c, target) && !PendingFatalCode()) ProcessKill(CurrentProcess());
  return 0;
}
// The resume word is not looked at, as a post does not wait for its block and has nothing to
// continue.
int32_t Post(Call c, int target) {
  SendToBlock(target, c.args[0], c.args[1], 0, c.context);
  return 0;
}

// `layer` is 0 for Play() and 1 for PlayAbove(). The film is checked before the skip flag, so a
// null film is an error even when the play would have been skipped.
int32_t PlayIn(Call c, int layer) {
  if (!c.args[0]) {
    FatalError(27, "Play(): Trying to play NULL film");
    return 0;
  }
  if (g_skipPlay) {
    // The flag covers one play: after an escaped CDload() the first play is dropped and the second
    // one runs as usual.
    g_skipPlay = 0;
    return 0;
  }
  Play(c.args[0], c.args[1], c.args[2], c.args[3], layer, c.context);
  return 0;
}

// `node` picks the polygon's node point instead of its tag point, and `wantY` picks which
// coordinate is returned. The tag text that GetPolyTag also gives is dropped.
int32_t TagPoint(Call c, bool node, bool wantY) {
  const int32_t handle = TagHandle(c, c.args[0]);
  int32_t text = 0, x = 0, y = 0;
  if (node)
    GetPolyNode(handle, &x, &y);
  else
    GetPolyTag(handle, &text, &x, &y);
  return wantY ? y : x;
}

// PrintTag and PrintTagAtPointer: the block's tag polygon, else its tagged actor.
int32_t PrintTagText(Call c, int followsPointer) {
  const InterpretContext* b = c.context;
  // A polygon of -1 means that the block has none, and an actor of 0 likewise. When a block has
  // both, the polygon is used, and an actor that is not tagged ends in the fatal error.
  if (b->polygon != -1)
    SetPolyTagText(b->polygon, 1, followsPointer, c.args[0]);
  else if (b->actor && IsTaggedActor(b->actor))
    SetActorTagText(b->actor, 1, followsPointer, c.args[0]);
  else
    FatalError(27, "PrintTag() may only be called from a polygon or moving actor code block");
  return 0;
}

// Returns 0 so that a table body can be a single return statement; CallLibraryFunction then sees
// the pending code and leaves the stack alone.
int32_t Refuse(const char* text) {
  FatalError(28, text);
  return 0;
}

// One coordinate for ActorX() and ActorY(), each of which asks for the whole position and keeps
// half of it.
int32_t ActorCoordinate(int32_t actor, bool wantY) {
  int32_t x = 0, y = 0;
  GetActorPos(actor, &x, &y);
  return wantY ? y : x;
}

// The position of playfield 0, which PointActor() adds to turn a place in the view into a
// playfield place.
int32_t ViewCoordinate(bool wantY) {
  int32_t x = 0, y = 0;
  GetPlayfieldPosition(0, &x, &y);
  return wantY ? y : x;
}

int32_t CursorCoordinate(bool wantY) {
  int x = 0, y = 0;
  GetCursorPosition(&x, &y, 1);
  return wantY ? y : x;
}

}  // namespace

// The block remembers the escape count it started under, and any other count now means an escape
// since then. With 5 remembered, a count of 5 is not escaped and 6 is; a remembered 0 marks a
// block that cannot be escaped.
bool LibraryCall::Escaped() const { return context->escape != 0 && context->escape != EscapeCount(); }

int InstantScrolling() { return g_instantScroll; }
int SkipPlayFlag() { return g_skipPlay; }
void ResetLibraryState() {
  g_instantScroll = 0;
  g_skipPlay = 0;
  g_storedValue = 0;
  LastLibraryResume = 0;
}

// The compiler-only and refused numbers take nothing: they stop before they read.
const LibraryFunction LibraryTable[kLibraryFunctions] = {
    {"ActorBrightness", 2, -2, false, [](Call c) {
       // Brightness runs from 0 to 10 inclusive. The actor is checked first, so only one of the
       // two errors is raised for a call.
       if (MoverRecord* m = MoverOf(c.args[0], "ActorBrightness() - not a moving actor")) {
         if (c.args[1] < 0 || c.args[1] > 10)
           FatalError(27, "ActorBrightness() - dodgy brightness!");
         else
           SetMoverBrightness(m, c.args[1]);
       }
       return 0;
     }},
    {"ActorDirection", 1, 0, true, [](Call c) {
       MoverRecord* m = MoverOf(c.args[0], "ActorDirection() - not a moving actor");
       // The 0 for a missing mover does not reach the script, since the fatal error is pending and
       // CallLibraryFunction drops the result.
       return m ? MoverDirection(m) : 0;
     }},
    {"ActorPalette", 3, -3, false, [](Call c) {
       if (MoverRecord* m = MoverOf(c.args[0], "ActorPalette() - not a moving actor"))
         SetMoverPalette(m, c.args[1], c.args[2]);
       return 0;
     }},
    {"ActorZFactor", 2, -2, false, [](Call c) {
       SetActorZfactor(c.args[0], c.args[1]);
       return 0;
     }},
    {"ActorRef", 0, 0, false, [](Call) { return Refuse("ActorRef isn't a real function!"); }},
    {"ActorColour", 2, -2, false, [](Call c) {
       SetActorRGB(c.args[0], c.args[1]);
       return 0;
     }},
    {"ActorScale", 1, 0, true, [](Call c) {
       MoverRecord* m = MoverOf(c.args[0], "ActorScale() - not a moving actor");
       return m ? MoverScale(m) : 0;
     }},
    {"ActorX", 1, 0, true, [](Call c) { return ActorCoordinate(c.args[0], false); }},
    {"ActorY", 1, 0, true, [](Call c) { return ActorCoordinate(c.args[0], true); }},
    {nullptr, 2, -2, false, nullptr},
    {"AddToHomeInv", 1, -1, false, [](Call c) {
       AddToInventory(kInventoryHome, c.args[0]);
       return 0;
     }},
    {"AddToInv1", 1, -1, false, [](Call c) {
       AddToInventory(1, c.args[0]);
       return 0;
     }},
    {"AddToInv2", 1, -1, false, [](Call c) {
       AddToInventory(2, c.args[0]);
       return 0;
     }},
    {"AddOpenInv", 1, -1, false, [](Call c) {
       AddToInventory(kInventoryOpen, c.args[0]);
       return 0;
     }},
    {"AddToConvList", 1, -1, false, [](Call c) {
       AddToInventory(kInventoryConversation, c.args[0]);
       return 0;
     }},
    {"SetBackground", 1, -1, false, [](Call c) {
       // A scene's script also runs for the event that ends the scene. A script that does not test
       // Event() would start a new background at that moment, so the call is refused.
       if (c.context->event == kEventEndScene)
         FatalError(27, "You probably need to test Event() in scene script!");
       else
         StartBackground(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"CallActor", 2, -2, false, [](Call c) { return CallBlock(c, SEND_ACTOR); }},
    {"CallGlobalProcess", 2, -2, false, [](Call c) { return CallBlock(c, SEND_GLOBAL_PROCESS); }},
    {"CallObject", 2, -2, false, [](Call c) { return CallBlock(c, SEND_OBJECT); }},
    {"CallSceneProcess", 2, -2, false, [](Call c) { return CallBlock(c, SEND_SCENE_PROCESS); }},
    {"CallScene", 0, 0, false, [](Call) { return Refuse("CallScene isn't a real function!"); }},
    {"CallTag", 2, -2, false, [](Call c) { return CallBlock(c, SEND_TAG); }},
    {"FollowActor", 1, -1, false, [](Call c) {
       SetScrollFocus(c.args[0]);
       return 0;
     }},
    {"DiscChangeScene", 1, -1, false, [](Call c) {
       SetDiscChangeScene(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"SwapDisc", 0, 0, false, [](Call) {
       SwapDisc();
       return 0;
     }},
    {"CDload", 2, -2, false, [](Call c) {
       // An escaped CDload() sets no range. It marks the following play to be skipped instead,
       // because that play would be the one to use the range.
       if (c.Escaped()) {
         g_skipPlay = 1;
       } else if (!c.args[0] || !c.args[1] || c.args[0] == c.args[1]) {
         // Both ends of the range must be given and must differ. This is tested only when the
         // block is not escaped.
         FatalError(27, "CDload() fault");
       } else {
         SetCdPlayRange(static_cast<DataHandle>(c.args[0]), static_cast<DataHandle>(c.args[1]));
       }
       return 0;
     }},
    {"CdPlay", 0, 0, false, [](Call) { return Refuse("CdPlay isn't a real function!"); }},
    {"ClearHookedScene", 0, 0, false, [](Call) {
       HookScene(0, 0, 0);
       return 0;
     }},
    {"CloseInventoryWindow", 0, 0, false, [](Call) {
       CloseInventory();
       return 0;
     }},
    {"Control", 1, -1, false, [](Call c) {
       // Only exactly 0 and 1 are taken; any other number is an error and not a form of "on".
       if (c.args[0] == 1)
         ControlOn();
       else if (c.args[0] == 0)
         ControlOff();
       else
         FatalError(27, "Control() invalid parameter");
       return 0;
     }},
    {"Conversation", 1, -1, false, [](Call c) {
       Conversation(c.args[0], c.context);
       return 0;
     }},
    {"Cursor", 1, -1, false, [](Call c) {
       if (c.args[0] == 1)
         UnhideCursor();
       else if (c.args[0] == 0)
         HideCursor();
       else
         FatalError(27, "Cursor(): invalid parameter");
       return 0;
     }},
    {"CursorX", 1, 0, true, [](Call) { return CursorCoordinate(false); }},
    {"CursorY", 1, 0, true, [](Call) { return CursorCoordinate(true); }},
    {"DeclareConversationWindow", 8, -8, false, [](Call c) {
       // The eight arguments go on as they lie on the stack, so their order must stay the one
       // DeclareInventory expects, with the title first and the maximum rows last.
       DeclareInventory(kInventoryConversation, c.args);
       return 0;
     }},
    {"DeclareCursor", 1, -1, false, [](Call c) {
       DeclareCursor(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {nullptr, 1, -1, false, [](Call c) {
       g_storedValue = c.args[0];
       return 0;
     }},
    {"DeclareInventory1", 8, -8, false, [](Call c) {
       DeclareInventory(1, c.args);
       return 0;
     }},
    {"DeclareInventory2", 8, -8, false, [](Call c) {
       DeclareInventory(2, c.args);
       return 0;
     }},
    {"DeclareWindowFilm", 1, -1, false, [](Call c) {
       DeclareWindowFilm(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"DeclareLeadActor", 1, -1, false, [](Call c) {
       SetLeadActor(c.args[0]);
       // The lead is registered as a mover here as well, so a script needs no DeclareMover() call
       // for it.
       RegisterMover(c.args[0]);
       return 0;
     }},
    {"DecScale", 14, -14, false, [](Call c) {
       if (MoverRecord* m = MoverOf(c.args[0], "DecScale() call for a non-moving actor")) {
         // Argument 0 is the actor and 1 the scale; twelve reels follow in groups of four: 2 to 5
         // for walking, 6 to 9 for standing and 10 to 13 for talking.
         SetMoverWalkReels(m, c.args[1], c.args + 2);
         SetMoverStandReels(m, c.args[1], c.args + 6);
         SetMoverTalkReels(m, c.args[1], c.args + 10);
       }
       return 0;
     }},
    {"DeclareTagFont", 1, -1, false, [](Call c) {
       SetTagFont(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"DeclareTalkFont", 1, -1, false, [](Call c) {
       SetTalkFont(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"DeleteFromConvList", 1, -1, false, [](Call c) {
       RemoveFromInventory(kInventoryConversation, c.args[0]);
       return 0;
     }},
    {"DimMusic", 0, 0, false, [](Call) {
       DimMusic();
       return 0;
     }},
    {"DeleteFromInventory", 1, -1, false, [](Call c) {
       // -1 stands for the held object. It is turned into a real number here, before the windows
       // are searched.
       const int32_t object = c.args[0] == -1 ? GetHeldObject() : c.args[0];
       // Window 2 is tried only when window 1 did not have the object.
       if (!RemoveFromInventory(1, object)) RemoveFromInventory(2, object);
       // Holding an object is kept apart from the window lists, so taking it out of a window does
       // not empty the hand. Without this line a deleted object could still be held.
       if (object == GetHeldObject()) LoseObject(object);
       return 0;
     }},
    {nullptr, 1, -1, false, nullptr},
    {"EffectActor", 1, 0, true, [](Call c) {
       // Only the walk-in and walk-out events are accepted, since those are the ones for which the
       // block's actor is the one that crossed the polygon.
       if (c.context->event != EVENT_WALKIN && c.context->event != EVENT_WALKOUT) {
         FatalError(27, "EffectActor() must be from WalkIn/WalkOut event");
         return 0;
       }
       return c.context->actor;
     }},
    {"EnableOptionsKey", 0, 0, false, [](Call) {
       ArmOptionsKey();
       return 0;
     }},
    {"EndActorFilm", 1, -1, false, [](Call c) {
       EndActor(c.args[0]);
       return 0;
     }},
    {"EscapeOff", 0, 0, false, [](Call) { return Refuse("EscapeOff isn't a real function!"); }},
    {"EscapeOn", 0, 0, false, [](Call) { return Refuse("EscapeOn isn't a real function!"); }},
    {"Event", 1, 0, true, [](Call c) { return c.context->event; }},
    {"FaceTag", 1, -1, false, [](Call c) {
       FaceTag(c.args[0], c.context);
       return 0;
     }},
    {"FadeIn", 0, 0, false, [](Call) {
       FadeInMedium(nullptr);
       return 0;
     }},
    {"FadeOut", 0, 0, false, [](Call) {
       FadeOutMedium(nullptr);
       return 0;
     }},
    {nullptr, 1, -1, false, nullptr},
    {"FreezeCursor", 1, -1, false, [](Call c) {
       FreezeCursor(c.args[0]);
       return 0;
     }},
    {"InventoryLimit", 1, 0, true, [](Call c) { return GetInvLimit(c.args[0]); }},
    {"GhostActor", 3, -3, false, [](Call c) {
       SetGhostActor(c.args[0]);
       SetGhostColour(c.args[1], c.args[2]);
       // The ghost table is built from the background palette in use at this moment, after the
       // actor and its colour are set.
       CreateGhostTable(static_cast<DataHandle>(BackgroundPaletteHandle()));
       return 0;
     }},
    {"GlobalVar", 0, 0, false, [](Call) { return Refuse("GlobalVar isn't a real function!"); }},
    {nullptr, 1, 0, true, [](Call) { return 0; }},
    {"InInventory", 1, 0, true, [](Call c) {
       const int32_t o = c.args[0];
       // A held object counts as being in the inventory even when neither window lists it.
       return ObjectInWindow(o, 1) || ObjectInWindow(o, 2) || GetHeldObject() == o ? 1 : 0;
     }},
    {"HeldObject", 1, 0, true, [](Call) { return GetHeldObject(); }},
    {"HideActor", 1, -1, false, [](Call c) {
       HideActor(c.args[0]);
       return 0;
     }},
    {"DisableBlocking", 1, -1, false, [](Call c) { return DisablePolygon(POLY_BLOCKING, c.args[0]), 0; }},
    {"DisableEffect", 1, -1, false, [](Call c) { return DisablePolygon(POLY_EFFECT, c.args[0]), 0; }},
    {"DisablePath", 1, -1, false, [](Call c) { return DisablePolygon(POLY_PATH, c.args[0]), 0; }},
    {"DisableReferral", 1, -1, false, [](Call c) { return DisablePolygon(POLY_REFERRAL, c.args[0]), 0; }},
    {"DisableTag", 1, -1, false, [](Call c) { return DisablePolygon(POLY_TAG, TagId(c, c.args[0])), 0; }},
    {"HoldObject", 1, -1, false, [](Call c) {
       SetHeldObject(c.args[0]);
       return 0;
     }},
    {"HookScene", 3, -3, false, [](Call c) {
       HookScene(static_cast<DataHandle>(c.args[0]), c.args[1], c.args[2]);
       return 0;
     }},
    {"IdleTime", 1, 0, true, [](Call) {
       // Time without control must not count as the player being idle, so the clock starts again
       // each time a script asks during it.
       if (!ControlIsOn()) ResetIdleClock();
       // Whole seconds, with the remainder dropped: one tick short of two seconds still gives 1.
       return static_cast<int32_t>(IdleTicks() / kTicksPerSecond);
     }},
    {"InstantScroll", 1, -1, false, [](Call c) {
       if (c.args[0] != 0 && c.args[0] != 1)
         FatalError(27, "InstantScroll() with other than 'on' or 'off'!");
       else
         g_instantScroll = c.args[0];
       return 0;
     }},
    {"OpenInventory", 1, -1, false, [](Call c) {
       // An escaped block opens nothing, so that no window is left standing after the skipped
       // scene. The number is not checked in that case either.
       if (c.Escaped()) return 0;
       // Only the two object windows may be opened from here; the conversation and configuration
       // windows have calls of their own.
       if (c.args[0] != 1 && c.args[0] != 2)
         FatalError(27, "Trying to open illegal inventory");
       else
         OpenInvWindow(c.args[0]);
       return 0;
     }},
    {"SetObjectFilm", 2, -2, false, [](Call c) {
       SetObjectIcon(c.args[0], static_cast<DataHandle>(c.args[1]));
       return 0;
     }},
    {"WhichInventory", 1, 0, true, [](Call c) {
       const int32_t o = c.args[0];
       // The held object is tested first and gives 0 even if a window lists it too. Otherwise the
       // answer is the window's number, or -1 when the object is in neither.
       if (GetHeldObject() == o) return 0;
       if (ObjectInWindow(o, 1)) return 1;
       if (ObjectInWindow(o, 2)) return 2;
       return -1;
     }},
    {"KillActor", 0, 0, false, [](Call) { return Refuse("KillActor() was not expected to be required!"); }},
    {"KillGlobalProcess", 1, -1, false, [](Call c) {
       KillGlobalProcess(c.args[0]);
       return 0;
     }},
    {"KillSceneProcess", 1, -1, false, [](Call c) {
       KillSceneProcess(c.args[0]);
       return 0;
     }},
    {"LocalVar", 0, 0, false, [](Call) { return Refuse("LocalVar isn't a real function!"); }},
    {"SetCursorPosition", 2, -2, false, [](Call c) {
       MoveCursorTo(c.args[0], c.args[1]);
       return 0;
     }},
    {"MoveTag", 3, -3, false, [](Call c) {
       // Tag 0 becomes the running block's own tag through TagId, so a tag's script can move
       // itself without knowing its number.
       MovePolygon(POLY_TAG, TagId(c, c.args[0]), c.args[1], c.args[2]);
       return 0;
     }},
    {"SetTagOffset", 3, -3, false, [](Call c) {
       SetPolygonOffset(POLY_TAG, TagId(c, c.args[0]), c.args[1], c.args[2]);
       return 0;
     }},
    {"GoToScene", 3, -3, false, [](Call c) {
       // A 2 is what a resumed PushScene left: the scene change happened before the save.
       if (*c.resume == 2) {
         *c.resume = 0;
         return 0;
       }
       GoToScene(static_cast<DataHandle>(c.args[0]), c.args[1], c.args[2], c.context);
       return 0;
     }},
    {"IgnoreOtherMovers", 0, 0, false, [](Call) {
       SetMoverAvoidance(1);
       return 0;
     }},
    {"SkipSpeechPause", 0, 0, false, [](Call) {
       SetTalkEscape();
       return 0;
     }},
    {"AddScrollStop", 4, -4, false, [](Call c) {
       AddNoScrollLine(c.args[0], c.args[1], c.args[2], c.args[3]);
       return 0;
     }},
    {"SetViewPosition", 3, -3, false, [](Call c) {
       SetViewPosition(c.args[0], c.args[1], c.args[2]);
       return 0;
     }},
    {"OtherObj", 1, 0, true, [](Call c) { return OtherObj(c.context); }},
    {"WaitTick", 0, 0, false, [](Call c) {
       // Two sleeps of one tick each, with a chance to stop between them when the block is
       // escaped.
       SleepEscapable(2, c);
       return 0;
     }},
    {"Play", 4, -4, false, [](Call c) { return PlayIn(c, 0); }},
    {"PlayMusic", 1, -1, false, [](Call c) {
       PlayMusic(c.args[0]);
       return 0;
     }},
    {"playrtf", 0, 0, false, [](Call) { return Refuse("playrtf only applies to cdi!"); }},
    {"PlayEffectSample", 4, -4, false, [](Call c) {
       PlayEffectSample(c.args[0], c.args[1], c.args[2], c.args[3], c.context);
       return 0;
     }},
    {"PointActor", 1, -1, false, [](Call c) {
       // System variable 11 switches both PointActor() and PointTag(). While it is 0 the cursor
       // stays where it is and the argument is not even checked.
       if (!SystemVar(11)) return 0;
       if (!IsTaggedActor(c.args[0])) {
         FatalError(27, "PointActor() with non-tagged actor");
         return 0;
       }
       int32_t x = 0, y = 0;
       TaggedActorTagPoint(c.args[0], &x, &y);
       // The actor's tag point is relative to the view, while the cursor is placed in playfield
       // coordinates. With the view at 320, a point 100 across puts the cursor at 420.
       MoveCursorTo(x + ViewCoordinate(false), y + ViewCoordinate(true));
       return 0;
     }},
    {"PointTag", 1, -1, false, [](Call c) {
       if (!SystemVar(11)) return 0;
       int32_t text = 0, x = 0, y = 0;
       GetPolyTag(TagHandle(c, c.args[0]), &text, &x, &y);
       // A polygon's tag point is used as it comes, with no view position added, unlike the one in
       // PointActor().
       MoveCursorTo(x, y);
       return 0;
     }},
    {"PostActor", 2, -2, false, [](Call c) { return Post(c, SEND_ACTOR); }},
    {"PostGlobalProcess", 2, -2, false, [](Call c) { return Post(c, SEND_GLOBAL_PROCESS); }},
    {"PostObject", 2, -2, false, [](Call c) { return Post(c, SEND_OBJECT); }},
    {"PostSceneProcess", 2, -2, false, [](Call c) { return Post(c, SEND_SCENE_PROCESS); }},
    {"PostTag", 2, -2, false, [](Call c) { return Post(c, SEND_TAG); }},
    {"Print", 5, -5, false, [](Call c) {
       Print(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.context);
       return 0;
     }},
    {"PrintTagAtPointer", 1, -1, false, [](Call c) { return PrintTagText(c, 1); }},
    {"PrintObj", 1, -1, false, [](Call c) {
       PrintObj(c.args[0], c.context);
       return 0;
     }},
    {"PrintTag", 1, -1, false, [](Call c) { return PrintTagText(c, 0); }},
    {"RequestQuit", 0, 0, false, [](Call) {
       // Only raises a flag in Loop; the call returns and the script goes on to its next
       // instruction.
       Loop.quitRequest = 1;
       return 0;
     }},
    {"RandomNumber", 3, -2, true, [](Call c) { return GetRandom(c.args[0], c.args[1], c.args[2]); }},
    {"ResetIdleTime", 0, 0, false, [](Call) {
       ResetIdleClock();
       return 0;
     }},
    {"RequestRestart", 0, 0, false, [](Call) {
       Loop.restartRequest = 1;
       return 0;
     }},
    {"PopScene", 1, -1, false, [](Call c) {
       PopScene(c.args[0]);
       return 0;
     }},
    {nullptr, 1, 0, true, [](Call) { return 0; }},
    {"PushScene", 0, 0, false, [](Call c) {
       // Resumed after the save it made: the scene is already pushed; tell the next call.
       if (*c.resume == 1) {
         *c.resume = 2;
         return 0;
       }
       // In a script that pushes the scene and then goes to another, a restored run enters here
       // with 1 and leaves 2; GoToScene() finds the 2, sets it to 0 and returns, and the script
       // carries on after both calls.
       PushScene();
       return 0;
     }},
    {"Speak", 2, -2, false, [](Call c) {
       // The first argument of Talk tells the four calls apart: 0 Speak(), 1 SpeakAt(), 2 Talk()
       // and 3 TalkAt(). The two short forms pass 0 in the three places that only the "At" forms
       // fill.
       Talk(0, c.args[0], 0, 0, c.args[1], 0, c.context);
       return 0;
     }},
    {"SpeakAt", 5, -5, false, [](Call c) {
       Talk(1, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.context);
       return 0;
     }},
    {"ScalingReels", 7, -7, false, [](Call c) {
       // The last four of the seven arguments are passed as one array, straight from the stack.
       ScalingReels(c.args[0], c.args[1], c.args[2], c.args + 3);
       return 0;
     }},
    {"ViewX", 1, 0, true, [](Call) { return ViewCoordinate(false); }},
    {"ViewY", 1, 0, true, [](Call) { return ViewCoordinate(true); }},
    {"Scroll", 6, -6, false, [](Call c) {
       Scroll(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.context);
       return 0;
     }},
    {"ScrollParameters", 7, -7, false, [](Call c) {
       SetScrollParameters(c.args);
       return 0;
     }},
    {"SendActor", 2, -1, true, [](Call c) { return Send(c, SEND_ACTOR); }},
    {"SendGlobalProcess", 2, -1, true, [](Call c) { return Send(c, SEND_GLOBAL_PROCESS); }},
    {"SendObject", 2, -1, true, [](Call c) { return Send(c, SEND_OBJECT); }},
    {"SendSceneProcess", 2, -1, true, [](Call c) { return Send(c, SEND_SCENE_PROCESS); }},
    {"SendTag", 2, -1, true, [](Call c) { return Send(c, SEND_TAG); }},
    {nullptr, 3, -3, false, nullptr},
    {"SetInvLimit", 2, -2, false, [](Call c) {
       SetInvLimit(c.args[0], c.args[1]);
       return 0;
     }},
    {"SetInvSize", 7, -7, false, [](Call c) {
       // Argument 0 is the window, and the six sizes start at argument 1 in the order SetInvSize
       // reads them.
       SetInvSize(c.args[0], c.args + 1);
       return 0;
     }},
    {"SetLanguage", 1, -1, false, [](Call c) {
       // The range has to be checked here: ChangeLanguage frees the loaded texts before it looks
       // at the number, and an unknown one would leave the game without texts and without an
       // error.
       if (c.args[0] < 0 || c.args[0] > 4)
         FatalError(27, "SetLanguage() - Unknown language");
       else
         ChangeLanguage(c.args[0]);
       return 0;
     }},
    {"SetPalette", 3, -3, false, [](Call c) {
       if (c.Escaped()) return 0;
       // The other two arguments would select part of a palette. Only whole palettes are handled,
       // so both have to be 0.
       if (c.args[1] || c.args[2])
         FatalError(27, "Sorry, partial SetPalette() not coded yet!");
       else
         ChangeBackgroundPalette(static_cast<DataHandle>(c.args[0]));
       return 0;
     }},
    {"SetSystemString", 2, -2, false, [](Call c) { return SetSystemString(c.args[0], c.args[1]), 0; }},
    {"SetSystemVar", 2, -2, false, [](Call c) {
       SetSystemVar(c.args[0], c.args[1]);
       return 0;
     }},
    {"Shell", 1, 0, false, [](Call c) {
       // The loaded text is script data: it goes in as an argument, never as a format.
       char text[256];
       // The text holds at most 255 characters and the words around it 31, so with the terminator
       // the message needs 287 bytes and fits.
       char message[320];
       // For a missing or empty text LoadText returns 0 but still writes a replacement text, which
       // is cleared here so that it does not show up in the message.
       if (!LoadText(c.args[0], text, sizeof text)) text[0] = 0;
       std::snprintf(message, sizeof message, "Shell(%s) [printf() is confused!]", text);
       FatalError(28, message);
       return 0;
     }},
    {"ShowActor", 1, -1, false, [](Call c) {
       ShowActor(c.args[0]);
       return 0;
     }},
    {"EnableBlocking", 1, -1, false, [](Call c) { return EnablePolygon(POLY_BLOCKING, c.args[0]), 0; }},
    {"EnableEffect", 1, -1, false, [](Call c) { return EnablePolygon(POLY_EFFECT, c.args[0]), 0; }},
    {"EnablePath", 1, -1, false, [](Call c) { return EnablePolygon(POLY_PATH, c.args[0]), 0; }},
    {"EnableReferral", 1, -1, false, [](Call c) { return EnablePolygon(POLY_REFERRAL, c.args[0]), 0; }},
    {"EnableTag", 1, -1, false, [](Call c) { return EnablePolygon(POLY_TAG, TagId(c, c.args[0])), 0; }},
    {"Stand", 4, -4, false, [](Call c) {
       Stand(c.args[0], c.args[1], c.args[2], c.args[3]);
       return 0;
     }},
    {"StandTag", 1, -1, false, [](Call c) {
       StandTag(c.args[0], c.context);
       return 0;
     }},
    {"StartGlobalProcess", 1, -1, false, [](Call c) {
       RunGlobalProcess(c.args[0], 1, 0, 0);
       return 0;
     }},
    {"StartSceneProcess", 1, -1, false, [](Call c) {
       RunSceneProcess(c.args[0], 1, 0, 0);
       return 0;
     }},
    {"StartTimer", 4, -4, false, [](Call c) {
       StartTimer(c.args[0], c.args[1], c.args[2], c.args[3]);
       return 0;
     }},
    {"StopWalk", 1, -1, false, [](Call c) {
       if (MoverRecord* m = MoverOf(c.args[0], "Trying to stop a null actor"))
         if (!MoverHidden(m)) RequestMoverStop(m);
       return 0;
     }},
    {"Subtitles", 1, -1, false, [](Call c) {
       // Checked here because the value goes directly into the shared settings, where other code
       // reads it.
       if (c.args[0] != 0 && c.args[0] != 1)
         FatalError(27, "Subtitles() problem");
       else
         Settings.subtitles = c.args[0];
       return 0;
     }},
    {"Swalk", 6, -6, false, [](Call c) {
       Swalk(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5], c.context);
       return 0;
     }},
    {"SystemVar", 1, 0, true, [](Call c) { return SystemVar(c.args[0]); }},
    {"TagPointX", 1, 0, true, [](Call c) { return TagPoint(c, false, false); }},
    {"TagPointY", 1, 0, true, [](Call c) { return TagPoint(c, false, true); }},
    {"TagNodeX", 1, 0, true, [](Call c) { return TagPoint(c, true, false); }},
    {"TagNodeY", 1, 0, true, [](Call c) { return TagPoint(c, true, true); }},
    {"Talk", 2, -2, false, [](Call c) {
       Talk(2, c.args[0], 0, 0, c.args[1], 0, c.context);
       return 0;
     }},
    {"TalkAt", 5, -5, false, [](Call c) {
       Talk(3, c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.context);
       return 0;
     }},
    {"TalkPaletteIndex", 1, -1, false, [](Call c) {
       // 255 is the highest index accepted, as a palette has 256 entries.
       if (c.args[0] >= 256)
         FatalError(27, "TalkPaletteIndex(): invalid index");
       else
         SetTalkPaletteIndex(c.args[0]);
       return 0;
     }},
    {"TalkColour", 3, -3, false, [](Call c) {
       if (c.Escaped()) return 0;
       // Only the third argument, the whole colour, is used; the first two are on the stack and
       // are removed with it.
       const uint32_t colour = static_cast<uint32_t>(c.args[2]);
       SetTalkColour(colour);
       // The colour is also written to the palette entry that talk uses now, so a script that
       // wants another entry must call TalkPaletteIndex() before this.
       QueuePaletteUpdate(static_cast<uint32_t>(GetTalkPaletteIndex()), 1, &colour);
       return 0;
     }},
    {"SetLeadSpeaker", 1, -1, false, [](Call c) {
       // The lead speaker is kept as system variable 23, so SetSystemVar() with 23 does the same.
       SetSystemVar(23, c.args[0]);
       return 0;
     }},
    {"ThisObj", 1, 0, true, [](Call c) {
       // The block's object is taken only in an object's own code, so any other kind of block is
       // an error and not an answer of 0.
       if (c.context->kind != CONTEXT_OBJECT) {
         FatalError(27, "ThisObj() may only be called from and object code block");
         return 0;
       }
       return c.context->object;
     }},
    {"ThisTag", 1, 0, true, [](Call c) { return ThisTag(c.context); }},
    {"TimerValue", 1, 0, true, [](Call c) { return TimerValue(c.args[0]); }},
    {"ActedObject", 1, 0, true, [](Call) { return ActedObject(); }},
    {"PlayAbove", 4, -4, false, [](Call c) { return PlayIn(c, 1); }},
    {"ConfigurationWindow", 1, -1, false, [](Call c) {
       // 0 closes whatever window is open and 1 closes it before the configuration window opens,
       // as one window is open at a time. Other numbers do nothing.
       if (c.args[0] == 0 || c.args[0] == 1) CloseInventory();
       if (c.args[0] == 1) OpenConfigWindow(kConfigFrameWindow);
       return 0;
     }},
    {"TranslucentIndex", 1, -1, false, [](Call c) {
       if (c.args[0] >= 256)
         FatalError(27, "TranslucentIndex(): invalid index");
       else
         SetTranslucentIndex(c.args[0]);
       return 0;
     }},
    {"UndimMusic", 0, 0, false, [](Call) {
       UndimMusic();
       return 0;
     }},
    {"UnhookScene", 0, 0, false, [](Call) {
       UnhookScene();
       return 0;
     }},
    {"WaitSteps", 2, -2, false, [](Call c) {
       // Reads the step count again after every tick. Waiting for 5 sleeps while the count is 0 to
       // 4 and ends at 5 or above, or when the block is escaped.
       SleepWhile(c, [&] { return GetActorSteps(c.args[0]) < c.args[1]; });
       return 0;
     }},
    {"WaitForPlayer", 0, 0, false, [](Call c) {
       // An escaped block must not stop for the player, or skipping a scene would hang at this
       // call.
       if (!c.Escaped()) WaitForPlayer();
       return 0;
     }},
    {"WaitScroll", 0, 0, false, [](Call c) {
       SleepWhile(c, [] { return IsScrolling() != 0; });
       return 0;
     }},
    {"WaitTime", 2, -2, false, [](Call c) {
       // Widened to 64 bits before the multiplication below, so a large number of seconds cannot
       // overflow.
       const int64_t count = c.args[0];
       // A second argument other than 0 means that the first counts ticks, otherwise seconds. One
       // tick is added in both cases: 10 ticks sleep 11 times, and a count of 0 still sleeps once.
       SleepEscapable(c.args[1] ? count + 1 : count * kTicksPerSecond + 1, c);
       return 0;
     }},
    {"Walk", 5, -5, false, [](Call c) {
       Walk(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.context);
       return 0;
     }},
    {"Walked", 4, -3, true, [](Call c) { return Walked(c.args[0], c.args[1], c.args[2], c.args[3], c.context); }},
    {nullptr, 2, -2, false, nullptr},
    {nullptr, 2, -2, false, nullptr},
    {"DeclareMover", 1, -1, false, [](Call c) {
       RegisterMover(c.args[0]);
       return 0;
     }},
    {"WalkPoly", 2, -2, false, [](Call c) {
       WalkPoly(c.args[0], c.args[1], c.context);
       return 0;
     }},
    {"WalkTag", 2, -2, false, [](Call c) {
       WalkTag(c.args[0], c.args[1], c.context);
       return 0;
     }},
    {"LastDestX", 1, 0, true, [](Call) { return LastDestinationX(); }},
    {"LastDestY", 1, 0, true, [](Call) { return LastDestinationY(); }},
    {"CurrentDiscNumber", 1, 0, true, [](Call) { return CurrentDisc(); }},
    {"OpenWindowNumber", 1, 0, true, [](Call) { return OpenWindowNumber(); }},
    {nullptr, 1, -1, false, nullptr},
};

int CallLibraryFunction(int32_t number, int32_t* top, InterpretContext* context, int* resume) {
  // Taken before the body runs, because Send, PushScene() and GoToScene() change the word while
  // they handle it.
  LastLibraryResume = *resume;
  // The number comes from script code and is used as an index, so it is checked before the table
  // is touched.
  if (number < 0 || number >= kLibraryFunctions) {
    FatalError(28, "Unsupported library function");
    return 0;
  }
  // `top` is the last argument. With three arguments `args` starts at top - 2, with one it is
  // `top` itself; an entry with none also gets `top`, which its body must not read.
  const LibraryFunction& f = LibraryTable[number];
  // The interpreter has checked that the arguments are there; the first is deepest.
  LibraryCall call{top - (f.arguments > 0 ? f.arguments - 1 : 0), context, resume};
  // An entry without a body does nothing, yet its stack change is still returned, so its arguments
  // leave the stack and the script stays in step.
  if (f.body) {
    const int32_t result = f.body(call);
    // After a fatal error nothing is written and the change is 0, so the stack stays as the call
    // found it.
    if (PendingFatalCode()) return 0;
    // The result takes the deepest argument's slot. SendActor() with arguments in slots 8 and 9
    // writes slot 8, and its change of -1 makes that slot the new top. This is why functions that
    // need no input, such as CursorX(), still declare one argument: it provides the slot.
    if (f.gives) call.args[0] = result;
  }
  return f.stackChange;
}
