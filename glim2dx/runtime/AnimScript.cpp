/*
 * Runs an animation script over a display object: words are read through the position in
 * AnimState, and commands change the object until a frame, a blank or the end stops the step.
 * InitAnimScript must fill the state first; StepAnimScript then counts ticks down and hands over
 * to RunAnimScript when a frame is due. SkipAnimFrames moves the same position on, while
 * AnimScriptAtEnd looks ahead without changing object or state.
 */
#include "runtime/AnimScript.h"

#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "runtime/DisplayObjects.h"

namespace {

// The word at the position, which then moves past it.
bool Next(AnimState* s, int32_t& word) {
  uint32_t w = 0;
  if (!DataWord(s->script, s->position, w)) return false;
  ++s->position;
  word = static_cast<int32_t>(w);
  return true;
}

// Commands 1-7 and 9 that act as they do in a step (9 calls nothing); false when the
// script's data ended.
bool Command(AnimState* s, int32_t word) {
  int32_t a = 0, b = 0;
  switch (word) {
    case ANIM_JUMP: {
      int32_t from = s->position;
      if (!Next(s, a)) return false;
      // The offset counts from its own word, not from the one after it: with the offset word at
      // index 6, an offset of -6 goes back to word 0.
      s->position = from + a;
      return true;
    }
    case ANIM_FLIP_X: FlipObjectX(s->object); return true;
    case ANIM_FLIP_Y: FlipObjectY(s->object); return true;
    case ANIM_FLIP_XY:
      FlipObjectX(s->object);
      FlipObjectY(s->object);
      return true;
    case ANIM_MOVE_X:
      if (!Next(s, a)) return false;
      MoveObjectFacing(s->object, a, 0);
      return true;
    case ANIM_MOVE_Y:
      if (!Next(s, a)) return false;
      MoveObjectFacing(s->object, 0, a);
      return true;
    case ANIM_MOVE_XY:
      if (!Next(s, a) || !Next(s, b)) return false;
      MoveObjectFacing(s->object, a, b);
      return true;
    case ANIM_CALL:
      // Scripts have no way to name a routine of the program: the operand is passed over.
      return Next(s, a);
  }
  return false;
}

bool IsCommand(int32_t word) { return (word >= ANIM_JUMP && word <= ANIM_MOVE_XY) || word == ANIM_CALL; }

void ShowFrame(AnimState* s, int32_t frame) {
  s->object->frame = static_cast<DataHandle>(frame);
  ApplyObjectFrame(s->object);
}

}  // namespace

void InitAnimScript(AnimState* state, DisplayObject* object, DataHandle script, int32_t ticksPerFrame) {
  // Starts at 1 so that the first StepAnimScript brings it to zero and reads the script at once,
  // not ticksPerFrame ticks later.
  state->countdown = 1;
  state->object = object;
  state->script = script;
  state->position = 0;
  state->ticksPerFrame = ticksPerFrame;
  for (DisplayObject* p = object; p; p = p->nextPart)
    SetObjectImageFlags(p, p->flags & ~(OBJECT_FLIPPED_X | OBJECT_FLIPPED_Y), p->image);
}

int StepAnimScript(AnimState* state) {
  if (--state->countdown != 0) return 1;
  state->countdown = state->ticksPerFrame;
  return RunAnimScript(state);
}

int RunAnimScript(AnimState* s) {
  // The bound stops a script whose jumps loop without reaching a frame, which would otherwise
  // never return.
  for (int read = 0; read < kMaxAnimWordsPerStep; ++read) {
    int32_t word = 0;
    if (!Next(s, word)) return 0;
    if (word == ANIM_END) return 0;
    if (word == ANIM_BLANK) {
      BlankObject(s->object);
      return 1;
    }
    if (IsCommand(word)) {
      if (!Command(s, word)) return 0;
      continue;
    }
    ShowFrame(s, word);
    return 1;
  }
  FatalError(28, "Animation script runs on without a frame!");
  return 0;
}

// With n = 2, two frame words are passed and the third is left for the next step. Moves and flips
// on the way still act, blanks are not counted, and a jump ends the skip even when frames remain.
void SkipAnimFrames(AnimState* s, int32_t n) {
  for (;;) {
    const int32_t at = s->position;
    int32_t word = 0;
    if (!Next(s, word)) return;
    if (word == ANIM_END) {
      // Put back on the end word, so the next step reads it and returns 0.
      s->position = at;
      return;
    }
    if (word == ANIM_JUMP) {
      Command(s, word);
      return;
    }
    if (word == ANIM_CALL) {
      if (!Next(s, word)) return;
      continue;
    }
    if (word == ANIM_BLANK) continue;
    if (IsCommand(word)) {
      if (!Command(s, word)) return;
      continue;
    }
    if (n == 0) {
      s->position = at;
      return;
    }
    if (n == -1) continue;
    if (n > 0) {
      --n;
      continue;
    }
    ShowFrame(s, word);
    return;
  }
}

bool AnimScriptAtEnd(const AnimState* state) {
  // At any other countdown the coming step only waits and reads no words.
  if (state->countdown != 1) return false;
  for (int32_t at = state->position;;) {
    uint32_t w = 0;
    if (!DataWord(state->script, at, w)) return false;
    int32_t word = static_cast<int32_t>(w);
    if (word == ANIM_END || word == ANIM_JUMP) return true;
    if (word >= ANIM_FLIP_X && word <= ANIM_FLIP_XY)
      at += 1;
    else if (word == ANIM_MOVE_X || word == ANIM_MOVE_Y)
      at += 2;
    else if (word == ANIM_MOVE_XY)
      at += 3;
    else
      return false;
  }
}
