// Stand-in for the input devices until they are built: one controller object serves
// the keyboard, gamepad, joystick and mouse kinds. It holds no keys; the actions and
// key expiries asked of it are recorded in the seam trace.
#pragma once

#include <cstdint>

#include "world/GameObject.h"

class CKeyboardController : public CGameObject {
 public:
  CKeyboardController(int slot, CObjectDef& definition);
  ~CKeyboardController() override;
  // -1 when the key is not one of the controller's.
  int KeyDown(int key);
  int KeyUp(int key);
  void LoadKeyMap(int table);
  void ClearHeldKeys();
  void TriggerAction(int action);
  void ExpireKeys();

  uint32_t heldKeys = 0;
};
extern CKeyboardController* theKeyboardController;
