/*
 * Gives the keyboard controller object bodies that handle no input: key queries answer -1 and the
 * remaining calls only write a line to the seam trace.
 */
#include "world/ControllerStandIn.h"

#include "shell/Seams.h"

CKeyboardController* theKeyboardController = nullptr;

CKeyboardController::CKeyboardController(int slot, CObjectDef& definition) : CGameObject(slot, definition) {}
CKeyboardController::~CKeyboardController() {
  // Only the controller the global points to clears it, so destroying another one leaves the
  // pointer intact.
  if (theKeyboardController == this) theKeyboardController = nullptr;
}
int CKeyboardController::KeyDown(int) { return -1; }
int CKeyboardController::KeyUp(int) { return -1; }
void CKeyboardController::LoadKeyMap(int table) { SeamTrace("CKeyboardController::LoadKeyMap %d", table); }
void CKeyboardController::ClearHeldKeys() { SeamTrace("CKeyboardController::ClearHeldKeys"); }
void CKeyboardController::TriggerAction(int action) { SeamTrace("CKeyboardController::TriggerAction %d", action); }
void CKeyboardController::ExpireKeys() { SeamTrace("CKeyboardController::ExpireKeys"); }
