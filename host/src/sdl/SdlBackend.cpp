// The SDL2 backend: a real clock, and real boxes and windows. It also sees the program
// end soundly when the display goes away.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "host/winuser.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Screen.h"
#include "kernel/Window.h"
#include "sdl/SdlUi.h"
#include "sdl/SdlWindows.h"

namespace host {
namespace {

// Set once the X connection broke: from then on nothing here touches the display.
std::atomic<bool> g_displayLost{false};

// Xlib calls this when the connection to the X server is gone, and ends the process
// when it returns, running static destructors that would talk to the dead server.
// Instead the program's exit hooks run, with every backend call a no-op, and the
// process ends with code 1.
int OnDisplayLost(void*) {
  g_displayLost = true;
  static const char kMessage[] = "host: the display is gone (the X connection broke); ending the program\n";
  ssize_t written = ::write(2, kMessage, sizeof kMessage - 1);
  (void)written;
  EndProgram(1);
}

void WatchTheDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  if (auto set = reinterpret_cast<SetIoErrorHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
}

bool Lost() { return g_displayLost.load(); }

class SdlBackend final : public Backend {
 public:
  SdlBackend() : start_(std::chrono::steady_clock::now()) {}
  ~SdlBackend() override {
    if (Lost()) return;
    sdl::CloseAll();
    SDL_Quit();
  }

  const char* Name() const override { return "sdl"; }
  uint64_t Now() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  void Poll() override {}
  void SleepMicros(uint64_t us) override {
    if (us)
      std::this_thread::sleep_for(std::chrono::microseconds(us));
    else
      std::this_thread::yield();
  }
  int64_t WallClockMicros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  bool WallClockIsLocal() const override { return true; }
  DWORD RealWaitMs(DWORD timeoutMs) override { return timeoutMs; }
  void WaitTimedOut(DWORD) override {}
  bool TimersNeedThread() const override { return true; }
  bool AwaitNextTick(uint64_t now) override {
    std::this_thread::sleep_until(start_ + std::chrono::microseconds((now / 1000 + 1) * 1000));
    return true;
  }
  bool AwaitInputBriefly(uint64_t untilUs) override {
    if (Lost()) return false;
    sdl::WaitInput(untilUs, Now(), 100);
    return true;
  }

  MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& r) override {
    if (Lost()) {
      std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
      return {r.defaultAnswer, "the display is gone"};
    }
    // The box is the host's own dialog, over the program's window when one is shown
    // (so the program's timers keep coming while it is up), else in a window of its
    // own. SDL's own box is only for a box from another thread, which the window
    // system does not serve.
    if (IsMainThread()) {
      int answer = RunMessageBoxDialog(r.owner, r.text, r.caption, r.type, r.defaultAnswer);
      if (Lost()) return {r.defaultAnswer, "the display went while the box was up"};
      return {answer, ""};
    }
    static const struct {
      UINT type;
      std::vector<std::pair<int, const char*>> buttons;
    } kinds[] = {
        {MB_OK, {{IDOK, "OK"}}},
        {MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
        {MB_ABORTRETRYIGNORE, {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}},
        {MB_YESNOCANCEL, {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}},
        {MB_YESNO, {{IDYES, "Yes"}, {IDNO, "No"}}},
        {MB_RETRYCANCEL, {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}},
    };
    const std::vector<std::pair<int, const char*>>* buttons = &kinds[0].buttons;
    for (auto& k : kinds)
      if (k.type == (r.type & 0xF)) buttons = &k.buttons;
    std::vector<SDL_MessageBoxButtonData> data;
    for (auto& [id, text] : *buttons) {
      Uint32 flags = 0;
      if (id == r.defaultAnswer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (id == IDCANCEL || (id == IDNO && buttons->size() == 2)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back(SDL_MessageBoxButtonData{flags, id, text});
    }
    UINT icon = r.type & 0xF0;
    Uint32 flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                   : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData box{flags, nullptr, r.caption.c_str(), r.text.c_str(), static_cast<int>(data.size()),
                           data.data(), nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed <= 0) {
      std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
      return {r.defaultAnswer, std::string("SDL's box from another thread failed: ") + SDL_GetError()};
    }
    return {pressed, ""};
  }

  // ---- windows and input (SdlWindows.cpp); none once the display is gone
  void WindowChanged(HWND top) override {
    if (!Lost()) sdl::WindowChanged(top);
  }
  void WindowDestroyed(HWND top) override {
    if (!Lost()) sdl::WindowDestroyed(top);
  }
  void RedrawWindow(HWND top) override {
    if (!Lost()) sdl::Redraw(top);
  }
  void ShowPresented(HWND top) override {
    if (!Lost()) sdl::ShowPresented(top);
  }
  void PumpInput() override {
    if (!Lost()) sdl::PumpInput();
  }
  void WaitInput(uint64_t untilUs) override {
    if (!Lost()) sdl::WaitInput(untilUs, Now());
  }
  void WakeInput() override {
    if (!Lost()) sdl::WakeInput();
  }
  void SetCursorVisible(bool visible) override {
    if (!Lost()) sdl::SetCursorVisible(visible);
  }
  void SetCursorShape(int systemId) override {
    if (!Lost()) sdl::SetCursorShape(systemId);
  }
  void WarpCursor(HWND top, int x, int y) override {
    if (!Lost()) sdl::WarpCursor(top, x, y);
  }
  void SetMouseGrab(bool grab) override {
    if (!Lost()) sdl::SetMouseGrab(grab);
  }
  void SetScreenSaver(bool enabled) override {
    if (!Lost()) sdl::SetScreenSaver(enabled);
  }
  void OpenMenu(HWND top, bool system, int key) override {
    if (!Lost()) sdl::OpenMenu(top, system, key);
  }
  bool SaveWindowPicture(HWND top, const std::string& path) override {
    return !Lost() && sdl::SavePicture(top, path);
  }
  int OpenJoysticks() override { return Lost() ? 0 : sdl::OpenJoysticks(); }
  test::ShownPictures ShownPictureCounts() const override { return sdl::ShownPictureCounts(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the kernel's end the program; SDL's only queue a quit
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "host: SDL_Init failed: %s\n", SDL_GetError());
    return nullptr;
  }
  sdl::InitEvents();
  WatchTheDisplay();
  return std::make_unique<SdlBackend>();
}

}  // namespace host
