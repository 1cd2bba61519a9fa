// What differs between a real window and a headless run: one table, one folder per
// backend, chosen once at start-up from HOST_BACKEND.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/wintypes.h"

namespace host {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int defaultAnswer;  // what pressing Enter gives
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
  virtual void SleepMicros(uint64_t us) = 0;
  // Wall-clock time, microseconds since 1970, and whether it is to be shown as local time.
  virtual int64_t WallClockMicros() = 0;
  virtual bool WallClockIsLocal() const = 0;
  // How long a wait with this timeout really blocks, and what happens when it times out.
  virtual DWORD RealWaitMs(DWORD timeoutMs) = 0;
  virtual void WaitTimedOut(DWORD timeoutMs) = 0;
  // True when multimedia timers need a thread of their own (a real clock).
  virtual bool TimersNeedThread() const = 0;

  // ---- boxes
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
};

Backend& TheBackend();
void SelectBackend(const std::string& name);  // "sdl", "headless" or "" (pick)

std::unique_ptr<Backend> CreateHeadlessBackend();
std::unique_ptr<Backend> CreateSdlBackend();  // null when SDL cannot start

}  // namespace host
