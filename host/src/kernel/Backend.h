// What differs between a real window and a headless run: one table, one folder per
// backend, chosen once at start-up from HOST_BACKEND.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/testing.h"
#include "host/wintypes.h"

namespace host {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int defaultAnswer;  // what pressing Enter gives
};

// How a box was answered, for the log: `why` says why no one pressed a button (the
// default button answered), empty when a person or a script chose the answer.
struct MessageBoxAnswer {
  int answer;
  std::string why;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // ---- clock
  // Microseconds since the program started.
  virtual uint64_t Now() = 0;
  // Called on each clock read from the main thread: a virtual clock moves a little,
  // so that a loop polling the clock ends.
  virtual void Poll() = 0;
  // How far Poll moves a virtual clock, in µs; a real clock ignores it.
  virtual void SetPollStep(uint64_t) {}
  virtual void SleepMicros(uint64_t us) = 0;
  // Wall-clock time, microseconds since 1970, and whether it is to be shown as local time.
  virtual int64_t WallClockMicros() = 0;
  virtual bool WallClockIsLocal() const = 0;
  // How long a wait with this timeout really blocks, and what happens when it times out.
  virtual DWORD RealWaitMs(DWORD timeoutMs) = 0;
  virtual void WaitTimedOut(DWORD timeoutMs) = 0;
  // True when multimedia timers need a thread of their own (a real clock).
  virtual bool TimersNeedThread() const = 0;
  // The main thread reads the clock in a loop that does nothing else: a real clock
  // sleeps until its next millisecond after `now` and answers true; a virtual clock,
  // which the reads move, answers false.
  virtual bool AwaitNextTick(uint64_t now) = 0;
  // The main thread looks at an empty queue in a loop that presents nothing: a real
  // window waits as WaitInput does, until `untilUs` at the latest (a tenth of a second
  // at most), and answers true; a virtual clock answers false.
  virtual bool AwaitInputBriefly(uint64_t untilUs) = 0;

  // ---- boxes
  virtual MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) = 0;

  // ---- windows and input
  // A top-level window was created, shown, hidden, moved, resized, retitled or restyled;
  // or is going away.
  virtual void WindowChanged(HWND top) = 0;
  virtual void WindowDestroyed(HWND top) = 0;
  // The menu bar or a dialog over the window changed: draw it again.
  virtual void RedrawWindow(HWND top) = 0;
  // The program presented a new picture for the window.
  virtual void ShowPresented(HWND top) = 0;
  // Takes in what a person did at the real windows (keys, mouse, focus, closing).
  virtual void PumpInput() = 0;
  // The queue is empty: wait until there is input, another thread wakes the loop, or
  // the clock reaches `untilUs` (a window timer's due time, UINT64_MAX for none).
  // A virtual clock moves on to the next due event instead.
  virtual void WaitInput(uint64_t untilUs) = 0;
  virtual void WakeInput() = 0;
  // Whether a pointer shows; none does for a program's own cursor, which has no picture.
  virtual void SetCursorVisible(bool visible) = 0;
  // The system cursor to show (IDC_ numbers).
  virtual void SetCursorShape(int systemId) = 0;
  virtual void WarpCursor(HWND top, int clientX, int clientY) = 0;
  virtual void SetMouseGrab(bool grab) = 0;  // capture or a clip rectangle holds the mouse
  virtual void SetScreenSaver(bool enabled) = 0;
  // The keyboard opens the menu bar (or the system menu); `key` is the mnemonic typed with Alt, or 0.
  virtual void OpenMenu(HWND top, bool system, int key) = 0;
  // Writes what the window shows, menus and dialogs included, as a BMP; false when the
  // backend shows nothing.
  virtual bool SaveWindowPicture(HWND top, const std::string& path) = 0;

  // ---- joysticks
  // Opens the attached joysticks and answers how many there are; they are numbered
  // from 0 and report through JoystickMoved and JoystickButton (kernel/Window.h).
  virtual int OpenJoysticks() = 0;

  // What it did to show pictures since it started; none where nothing is shown.
  virtual test::ShownPictures ShownPictureCounts() const { return {}; }
};

Backend& TheBackend();
void SelectBackend(const std::string& name);  // "sdl", "headless" or "" (pick)

std::unique_ptr<Backend> CreateHeadlessBackend();
std::unique_ptr<Backend> CreateSdlBackend();  // null when SDL cannot start

}  // namespace host
