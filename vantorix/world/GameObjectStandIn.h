// Stand-in for the animation player and the rok level until they are built: the
// names the world calls, with the least bodies that let a world be read from its
// files and stepped frame by frame. Each is replaced by its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Vector.h"
#include "graphics/Camera.h"
#include "world/GameObject.h"
#include "world/Process.h"

class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;

// The animation player bound to an object.
class CAnimPlayer {
 public:
  void SetOwner(CGameObject* newOwner) { owner = newOwner; }
  void SetAnimation(int a, int b, int c);
  void SetAnimChannel(int i, float x, float y, float z);
  // Once a frame; true unless there is no assembly.
  bool Step();

  CGameObject* owner = nullptr;
};

// The rok's level.
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
