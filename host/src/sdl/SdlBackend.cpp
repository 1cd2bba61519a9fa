// The SDL2 backend: a real clock, and real boxes and windows.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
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

class SdlBackend final : public Backend {
 public:
  SdlBackend() : start_(std::chrono::steady_clock::now()) {}
  ~SdlBackend() override {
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

  int ShowMessageBox(const MessageBoxRequest& r) override {
    // Over a shown window the box is the host's own dialog, so the program's timers
    // keep coming while it is up; without one it is an SDL box.
    if (int answer = RunMessageBoxDialog(r.owner, r.text, r.caption, r.type, r.defaultAnswer)) return answer;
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
      return r.defaultAnswer;
    }
    return pressed;
  }

  // ---- windows and input (SdlWindows.cpp)
  void WindowChanged(HWND top) override { sdl::WindowChanged(top); }
  void WindowDestroyed(HWND top) override { sdl::WindowDestroyed(top); }
  void RedrawWindow(HWND top) override { sdl::Redraw(top); }
  void ShowPresented(HWND top) override { sdl::ShowPresented(top); }
  void PumpInput() override { sdl::PumpInput(); }
  void WaitInput(uint64_t untilUs) override { sdl::WaitInput(untilUs, Now()); }
  void WakeInput() override { sdl::WakeInput(); }
  void SetCursorVisible(bool visible) override { sdl::SetCursorVisible(visible); }
  void SetCursorShape(int systemId) override { sdl::SetCursorShape(systemId); }
  void WarpCursor(HWND top, int x, int y) override { sdl::WarpCursor(top, x, y); }
  void SetMouseGrab(bool grab) override { sdl::SetMouseGrab(grab); }
  void SetScreenSaver(bool enabled) override { sdl::SetScreenSaver(enabled); }
  void OpenMenu(HWND top, bool system, int key) override { sdl::OpenMenu(top, system, key); }
  bool SaveWindowPicture(HWND top, const std::string& path) override { return sdl::SavePicture(top, path); }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "host: SDL_Init failed: %s\n", SDL_GetError());
    return nullptr;
  }
  sdl::InitEvents();
  return std::make_unique<SdlBackend>();
}

}  // namespace host
