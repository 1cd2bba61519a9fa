// The player controllers: game objects of types 20-23 that turn a player's keys into
// action messages (message 67) for the plans of the dromer they steer. Only the
// keyboard controller has input maps; the others never post anything.
#pragma once

#include <cstdint>

#include "host/wintypes.h"
#include "world/GameObject.h"

// One recognised key event: the trigger bits, the keys that must be down, the mask of
// keys looked at, and the action posted.
struct KeyEvent {
  int32_t trigger;
  int32_t required;
  int32_t testMask;
  int32_t action;
};

struct InputMap {
  int32_t keyCount;
  KeyEvent* pressLists[16];
  KeyEvent* releaseLists[16];
  int32_t releaseCounts[16];
  int32_t pressCounts[16];
  int32_t eventCount;
  int16_t keys[16];
};

constexpr int kMessageAction = 67;
constexpr int kInputMapCount = 7;

// 1 plus the number of the highest set bit among bits 0 to 15; 0 for none.
int HighestBitIndex(uint32_t bits);
// Builds the seven maps; the caller frees them with FreeKeyInput.
bool InitKeyInput(InputMap** maps, int16_t* count);
void FreeKeyInput(InputMap* maps, int16_t count);
// The action names of a map, for diagnostics; null past the last name.
const char* ActionName(int map, int action);
const char* KeyIndexName(int index);

// The two built-in key tables (8 virtual keys each): the default one and F9's.
const int32_t* GetDefaultKeyMap();
const int32_t* GetAlternateKeyMap();

class CController : public CGameObject {
 public:
  CController(int slot, CObjectDef& definition);
  ~CController() override = default;
  void ExpireKeys();

  InputMap* inputMaps = nullptr;
  int16_t inputMapCount = 0;
  int16_t currentMapIndex = 0;
  InputMap* currentMap = nullptr;
  CGameObject* controlledObject;
  CGameObject* messageTarget;

  // What the keyboard controller keeps; a controller without maps never uses it.
  uint32_t heldKeys = 0;
  uint32_t previousHeldKeys = 0;
  uint32_t pendingHolds = 0;
  DWORD previousPressTime[16] = {};
  DWORD lastPressTime[16] = {};
  DWORD previousReleaseTime[16] = {};
  DWORD lastReleaseTime[16] = {};
  DWORD doubleTapWindow = 250;
  const KeyEvent* holdEvent[16] = {};

 protected:
  void PostAction(int32_t action);
};

class CKeyboardController : public CController {
 public:
  CKeyboardController(int slot, CObjectDef& definition);
  ~CKeyboardController() override;
  // -1 when the key is not in the current map's key table, 1 when an action was
  // posted, else 0.
  int KeyDown(int key);
  int KeyUp(int key);
  // Presses a held key again; -1 when the index is past the keys or the key is up.
  int TriggerAction(int keyIndex);
  void LoadKeyMap(const int32_t* table);
  // Pausing forgets the keys held.
  void ClearHeldKeys() { heldKeys = 0; }

 private:
  int KeyIndex(int key) const;
};

class CGamepadController : public CController {
 public:
  using CController::CController;
};
class CJoystickController : public CController {
 public:
  using CController::CController;
};
class CMouseController : public CController {
 public:
  using CController::CController;
};

extern CKeyboardController* theKeyboardController;
// Read by the plans and the motion code; the shell never sets it.
extern int twoPlayerMode;
