// The SDL2 backend: a real clock, and real boxes and windows. It also sees the program
// end soundly when the display goes away or a signal asks it to stop.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/winuser.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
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

// SIGTERM and SIGINT: first a close request to the program's main window, as the
// window's close box would send; a program that has not ended a few seconds later, or
// a second signal, ends for good.
constexpr int kCloseGraceMs = 3000;
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int sig) {
  char c = static_cast<char>(sig);
  ssize_t written = ::write(g_signalPipe[1], &c, 1);
  (void)written;
}

void WatchStopSignals() {
  if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
  std::thread([] {
    char sig = 0;
    ssize_t got;
    do got = ::read(g_signalPipe[0], &sig, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1) return;
    std::fprintf(stderr, "host: %s: asking the program to close\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    pollfd again{g_signalPipe[0], POLLIN, 0};
    ::poll(&again, 1, kCloseGraceMs);
    std::fprintf(stderr, "host: the program did not close; ending it\n");
    std::fflush(stderr);
    ::signal(sig, SIG_DFL);
    ::kill(::getpid(), sig);
    ::_exit(128 + sig);
  }).detach();
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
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

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours, below: SDL's only queue a quit
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "host: SDL_Init failed: %s\n", SDL_GetError());
    return nullptr;
  }
  sdl::InitEvents();
  WatchTheDisplay();
  static bool watching = false;  // one watcher serves the process, whatever backends follow
  if (!watching) {
    watching = true;
    WatchStopSignals();
  }
  return std::make_unique<SdlBackend>();
}

}  // namespace host
