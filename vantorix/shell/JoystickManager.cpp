/*
 * Turns joystick messages into key presses. The manager counts the answering devices and builds
 * their records, and BindJoysticks captures them so that the window receives their messages. Stick
 * moves go through MoveAxis to the keyboard controller; buttons go there too while the scene's
 * runState is 1, and are otherwise typed as system keystrokes. The last key of each axis and the
 * last button message are kept between calls, because a release must lift the key that was pressed
 * earlier.
 */
#include "shell/JoystickManager.h"

#include "shell/KeyboardController.h"
#include "world/Sceneman.h"

CJoystickManager* theJoystickManager = nullptr;
int joystick1Device = -1;
int joystick2Device = -1;
int evenSlotPlayer = -1;
int oddSlotPlayer = -1;
int lastStickX = 0;
int lastStickY = 0;

namespace {

constexpr DWORD kInfoFlags = JOY_RETURNALL | JOY_RETURNPOVCTS | JOY_RETURNCENTERED | JOY_USEDEADZONE;

// joyGetPosEx needs the size and flags filled in before the call, so each query starts from this
// record.
JOYINFOEX EmptyInfo() {
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = kInfoFlags;
  return info;
}

bool MatchRunning() { return theSceneman && theSceneman->runState == 1; }

void Press(int key) {
  if (theKeyboardController) theKeyboardController->KeyDown(key);
}
void Release(int key) {
  if (theKeyboardController) theKeyboardController->KeyUp(key);
}
// Goes into the system's keyboard input, not to the keyboard controller, so the window with the
// focus receives it.
void Type(BYTE key, bool down) { keybd_event(key, 0, down ? 0 : KEYEVENTF_KEYUP, 0); }

// One axis: the key of the side the stick is on, pressed once; back in the middle the
// key goes up. A swing straight across lets the old side go first.
void MoveAxis(int position, int last, int centre, int deadZone, int lowKey, int highKey, int& lastKey) {
  // With centre 32 and dead zone 15, positions 17 to 47 are the middle: 16 gives lowKey and 48
  // gives highKey.
  int key = position < centre - deadZone ? lowKey : position > centre + deadZone ? highKey : 0;
  if (key) {
    if (lastKey && lastKey != key) Release(lastKey);
    // Sent again for each message while the stick stays on this side; KeyDown drops the repeats.
    Press(key);
    lastKey = key;
  } else if (position != last && lastKey) {
    Release(lastKey);
    lastKey = 0;
  }
}

}  // namespace

CJoystickDevice::CJoystickDevice() : current(EmptyInfo()), previous(EmptyInfo()) {}

int CJoystickDevice::Init(UINT joystickId) {
  JOYINFOEX info = EmptyInfo();
  if (joyGetPosEx(joystickId, &info) != JOYERR_NOERROR) return 0;
  current = info;
  previous = info;
  joyGetDevCaps(joystickId, &caps, sizeof caps);
  // Centres in raw units; SetThreshold replaces them with centres in shifted units once the driver
  // accepts a threshold.
  centreX = static_cast<int>((caps.wXmax - caps.wXmin) >> 1);
  centreY = static_cast<int>((caps.wYmax - caps.wYmin) >> 1);
  joyGetThreshold(joystickId, &threshold);
  id = joystickId;
  return 1;
}

CJoystickManager::CJoystickManager(HWND window, bool capture) : window(window), captureEnabled(capture ? 1 : 0) {
  driverCount = joyGetNumDevs();
  for (UINT id = 0; id < driverCount; ++id) {
    JOYINFOEX info = EmptyInfo();
    if (joyGetPosEx(id, &info) == JOYERR_NOERROR) ++deviceCount;
  }
  // With no device the array stays null, so Device answers null and the message handlers return
  // early.
  if (deviceCount == 0) return;
  devices = new CJoystickDevice[static_cast<size_t>(deviceCount)];
  int filled = 0;
  // A failed Init does not advance filled, so the next id tries the same record.
  for (UINT id = 0; id < driverCount && filled < deviceCount; ++id)
    if (devices[filled].Init(id)) ++filled;
}

CJoystickManager::~CJoystickManager() { delete[] devices; }

void CJoystickManager::ReleaseAll() {
  for (int id = 0; id < deviceCount; ++id) joyReleaseCapture(static_cast<UINT>(id));
  delete[] devices;
  // The null pointer makes the destructor's delete[] do nothing and lets Device turn away messages
  // that still arrive.
  devices = nullptr;
}

CJoystickDevice* CJoystickManager::Device(int deviceIndex) {
  return devices && deviceIndex >= 0 && deviceIndex < deviceCount ? &devices[deviceIndex] : nullptr;
}

MMRESULT CJoystickManager::Capture(int deviceIndex, HWND captureWindow) {
  if (!captureEnabled) return JOYERR_NOCANDO;
  window = captureWindow;
  // Period 0 with TRUE asks for move messages when the position has changed by more than the
  // threshold, instead of at a fixed interval. The exponent 10 below sets that threshold to 1024.
  MMRESULT result = joySetCapture(captureWindow, static_cast<UINT>(deviceIndex), 0, TRUE);
  SetThreshold(deviceIndex, 10);
  return result;
}

MMRESULT CJoystickManager::SetThreshold(int deviceIndex, int exponent) {
  MMRESULT result = joySetThreshold(static_cast<UINT>(deviceIndex), 1u << exponent);
  CJoystickDevice* d = Device(deviceIndex);
  // The record changes only if the driver took the threshold, so the two keep the same scale.
  if (result == JOYERR_NOERROR && d) {
    d->threshold = 1u << exponent;
    d->thresholdShift = exponent;
    d->deadZone = 15;
    // Half the range in shifted units: for 0 to 65535 and exponent 10, 65536 >> 11 is 32, the
    // middle of the positions 0 to 63 that OnMove computes.
    d->centreX = static_cast<int>((d->caps.wXmax - d->caps.wXmin + 1) >> (exponent + 1));
    d->centreY = static_cast<int>((d->caps.wYmax - d->caps.wYmin + 1) >> (exponent + 1));
  }
  return result;
}

// A message for a device without a record (the standard keyboard file names device 1
// even with one joystick) is let go.
void CJoystickManager::OnMove(int deviceIndex, WPARAM, LPARAM lParam, int) {
  CJoystickDevice* d = Device(deviceIndex);
  if (!d) return;
  // The low word holds x and the high word y. With shift 10 an x of 50000 becomes 48, just past
  // the dead zone, and presses VK_RIGHT.
  int x = static_cast<int>(LOWORD(lParam)) >> d->thresholdShift;
  int y = static_cast<int>(HIWORD(lParam)) >> d->thresholdShift;
  MoveAxis(x, static_cast<int>(d->previous.dwXpos), d->centreX, d->deadZone, VK_LEFT, VK_RIGHT, lastStickX);
  MoveAxis(y, static_cast<int>(d->previous.dwYpos), d->centreY, d->deadZone, VK_UP, VK_DOWN, lastStickY);
  // Stored after both axes are handled, since MoveAxis compares the new position with the old one.
  d->previous.dwXpos = static_cast<DWORD>(x);
  d->previous.dwYpos = static_cast<DWORD>(y);
}

void CJoystickManager::OnButtonDown(int deviceIndex, WPARAM wParam, LPARAM, int) {
  if (!Device(deviceIndex)) return;
  if (MatchRunning()) {
    // The high byte names the button that changed and the low byte the buttons now down: 0x101 is
    // button 1 pressed alone, 0x40C button 3 pressed while button 4 is held. Values are matched
    // whole, so another combination does nothing and leaves lastButtons as it was.
    switch (wParam) {
      case 0x101: Press(VK_SPACE); break;
      case 0x202: Press('C'); break;
      case 0x404: Press('D'); break;
      case 0x808: Press('S'); break;
      case 0x40C: Type('Q', true); break;
      default: return;
    }
  } else {
    switch (wParam) {
      case 0x101: Type(VK_TAB, true); break;
      case 0x105: Type(VK_MENU, true); break;
      case 0x202: Type(VK_RETURN, true); break;
      case 0x404: Type(VK_CANCEL, true); break;
      case 0x40C: Type('Q', true); break;
      case 0x808:
        // Shift goes down before Tab so that the pair reads as Shift+Tab; OnButtonUp lifts them in
        // reverse order.
        Type(VK_SHIFT, true);
        Type(VK_TAB, true);
        break;
      default: return;
    }
  }
  lastButtons = wParam;
}

void CJoystickManager::OnButtonUp(int deviceIndex, WPARAM wParam, LPARAM, int) {
  if (!Device(deviceIndex)) return;
  if (MatchRunning()) {
    switch (wParam) {
      case 0x100: Release(VK_SPACE); break;
      case 0x200: Release('C'); break;
      case 0x400: Release('D'); break;
      case 0x800: Release('S'); break;
      default: break;
    }
    return;
  }
  switch (wParam) {
    // The release value is the same for both presses of button 1, so lastButtons decides whether
    // Alt or Tab is lifted.
    case 0x100: Type(lastButtons == 0x105 ? VK_MENU : VK_TAB, false); break;
    case 0x200: Type(VK_RETURN, false); break;
    case 0x400: Type(lastButtons == 0x40C ? 'Q' : VK_CANCEL, false); break;
    case 0x800:
      Type(VK_TAB, false);
      Type(VK_SHIFT, false);
      break;
    default: break;
  }
}

void BindJoysticks(bool custom) {
  evenSlotPlayer = 0;
  CJoystickManager* m = theJoystickManager;
  if (!m) return;
  oddSlotPlayer = 1;
  // One joystick, or the standard keyboard file, captures device 0 alone and leaves
  // joystick2Device unchanged.
  if (m->deviceCount == 1 || !custom) {
    joystick1Device = custom ? 0 : 1;
    m->Capture(0, m->window);
    return;
  }
  joystick1Device = 0;
  m->Capture(0, m->window);
  joystick2Device = 1;
  m->Capture(1, m->window);
}
