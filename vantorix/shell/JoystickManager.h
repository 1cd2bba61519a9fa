// Joysticks and gamepads turned into keys: during a match their moves and buttons press
// the keyboard controller's keys, outside one the buttons type the keys that drive the
// front-end screens.
#pragma once

#include "host/joystick.h"
#include "host/windows.h"

class CJoystickDevice {
 public:
  CJoystickDevice();
  // 1 when the joystick answers, else 0.
  int Init(UINT joystickId);

  UINT id = 0;
  UINT threshold = 0;
  int thresholdShift = 10;
  int deadZone = 15;
  int centreX = 0, centreY = 0;
  JOYINFOEX current;
  JOYINFOEX previous;  // its x and y hold the last shifted position seen
  JOYCAPS caps = {};
};

class CJoystickManager {
 public:
  CJoystickManager(HWND window, bool capture);
  ~CJoystickManager();
  void ReleaseAll();
  MMRESULT Capture(int deviceIndex, HWND window);
  MMRESULT SetThreshold(int deviceIndex, int exponent);
  void OnMove(int deviceIndex, WPARAM wParam, LPARAM lParam, int high);
  void OnButtonDown(int deviceIndex, WPARAM wParam, LPARAM lParam, int high);
  void OnButtonUp(int deviceIndex, WPARAM wParam, LPARAM lParam, int high);

  HWND window;
  int captureEnabled;
  CJoystickDevice* devices = nullptr;
  UINT driverCount = 0;
  int deviceCount = 0;
  WPARAM lastButtons = 0;

 private:
  CJoystickDevice* Device(int deviceIndex);
};

extern CJoystickManager* theJoystickManager;
extern int joystick1Device;
extern int joystick2Device;
extern int evenSlotPlayer;
extern int oddSlotPlayer;
extern int lastStickX;
extern int lastStickY;

// Captures the joysticks for the loaded key configuration; `custom` when it is not the
// standard keyboard file.
void BindJoysticks(bool custom);
