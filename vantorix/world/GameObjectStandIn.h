// Stand-in for the rok level until it is built: the names the world calls, with the
// least bodies that let a world be read from its files and stepped frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/AnimPlayer.h"
#include "graphics/Vector.h"
#include "graphics/Camera.h"
#include "world/GameObject.h"
#include "world/Process.h"

class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;

// The rok's level.
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
