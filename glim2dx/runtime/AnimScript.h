// Animation scripts: the words in the game data that drive a multi-part object frame by
// frame. A frame word (or a blank) ends a step; the commands between take no time.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

struct DisplayObject;

// Script words; any other value is a frame handle.
constexpr int32_t ANIM_END = 0;
constexpr int32_t ANIM_JUMP = 1;  // offset: from the offset word
constexpr int32_t ANIM_FLIP_X = 2;
constexpr int32_t ANIM_FLIP_Y = 3;
constexpr int32_t ANIM_FLIP_XY = 4;
constexpr int32_t ANIM_MOVE_X = 5;  // dx, facing-relative
constexpr int32_t ANIM_MOVE_Y = 6;  // dy
constexpr int32_t ANIM_MOVE_XY = 7;  // dx, dy
constexpr int32_t ANIM_CALL = 9;  // routine
constexpr int32_t ANIM_BLANK = 10;

// Words one step may read before it must have reached a frame, a blank or the end.
constexpr int kMaxAnimWordsPerStep = 1000;

struct AnimState {
  int32_t ticksPerFrame;
  int32_t countdown;
  DisplayObject* object;  // the first part
  DataHandle script;
  int32_t position;  // index of the next word
};

void InitAnimScript(AnimState* state, DisplayObject* object, DataHandle script, int32_t ticksPerFrame);
// 1 while the script goes on, 0 at its end.
int StepAnimScript(AnimState* state);
int RunAnimScript(AnimState* state);
// Moves on over n frames without showing them; -1: to the end or the first jump.
void SkipAnimFrames(AnimState* state, int32_t n);
bool AnimScriptAtEnd(const AnimState* state);
