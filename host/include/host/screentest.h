// What a program on a virtual display (VirtualDisplaySession, host/testing.h) shows on
// the X screen: the screen's size, where the sdl backend puts a window's picture, the
// window's place, the screen's pixels, and how they compare with the program's own
// picture scaled onto them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/testing.h"

namespace host::test {

// A session's log, a line each, as one text for a failure's message.
inline std::string LogText(const std::vector<std::string>& log) {
  std::string all;
  for (const std::string& l : log) all += l + "\n";
  return all;
}

// The size of a virtual display's screen: a session started with the environment
// OnScreen gives runs on a screen of that size (1024 x 768 without).
struct ScreenSize {
  int width = 1024;
  int height = 768;
};
std::map<std::string, std::string> OnScreen(const ScreenSize& screen, std::map<std::string, std::string> env);
// The environment's key that carries the size to the session (`WxH`).
inline constexpr char kScreenSizeKey[] = "HOST_TEST_SCREEN";

// An X window's place on the screen (xdotool getwindowgeometry).
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlace&) const = default;
};

// Where the sdl backend shows a window's picture, as its log says: the picture in
// program pixels (the menu bar above it included), its place and size in the window,
// and the window's size.
struct ViewLayout {
  bool full = false;  // the window fills the display
  int pictureWidth = 0, pictureHeight = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int windowWidth = 0, windowHeight = 0;
};

// What an X screen shows, 0x00RRGGBB a pixel, rows from the top.
struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where the window's picture shows, from the last layout the session's log gave for it.
std::optional<ViewLayout> LayoutOf(const VirtualDisplaySession& session, const std::string& window);
// Waits until the window's last layout fills the display (or, `full` false, is a
// window); false when it does not within the limit. It leaves AwaitLog's place alone.
bool AwaitLayout(const VirtualDisplaySession& session, const std::string& window, bool full, int timeoutSeconds = 60);
// The window's place on the screen; nullopt when xdotool could not say.
std::optional<WindowPlace> PlaceOf(VirtualDisplaySession& session, const std::string& window);
// Waits until the window stands at `place` (the window system moves it a little after
// the program asks); its last place, which differs when it never got there.
std::optional<WindowPlace> AwaitPlace(VirtualDisplaySession& session, const std::string& window,
                                      const WindowPlace& place, int timeoutSeconds = 30);
// "" once the session's main window shows full screen and stands over the whole
// screen at 0,0; else what it did instead.
std::string AwaitScreenFilled(VirtualDisplaySession& session, const ScreenSize& screen);
// The real pointer to a point of the X screen.
bool MovePointerOnScreen(VirtualDisplaySession& session, int x, int y);
// What the session's X screen shows now (XGetImage of the root window); empty when it
// cannot be read (the program has ended).
ScreenImage GrabScreen(const VirtualDisplaySession& session);
// Reads an X display's whole screen.
ScreenImage GrabXScreen(const std::string& display);

// Pixels of `screen` that do not show `picture` scaled into the rectangle at (x, y) of
// width x height, with black all around it. A screen pixel shows the picture's pixel
// under its centre; where that lies within a quarter of a picture pixel of its edge, a
// neighbour passes too (a renderer's nearest filter may round either way there).
// Up to `samples` wrong pixels are described in `why`. Screen pixels over a picture
// pixel marked in `skip` (one byte a pixel, rows from the top) are not compared.
int ScreenMismatches(const ScreenImage& screen, const Bmp8& picture, int x, int y, int width, int height,
                     std::string* why = nullptr, int samples = 5, const std::vector<uint8_t>* skip = nullptr);
// Whether the X screen shows the program's picture scaled into `picture` with black
// all around it (ScreenMismatches), against pictures the program took just before and
// just after the grab: what stood still between them must show as it was (what moved
// may show any frame of its own). Empty when it does, else what was wrong with the last
// of `tries` grabs.
std::string ScreenShowsPicture(VirtualDisplaySession& session, const WindowPlace& picture, int tries = 10);

// The screens the full-screen tests run on, and where a program's 640 x 480 picture
// shows on each while it holds the screen: stretched 1.6 times to fill 1024 x 768
// (no whole multiple of two fits), twice its size in the middle of 1920 x 1080.
struct FullScreenCase {
  ScreenSize screen;
  WindowPlace picture;
};
inline const FullScreenCase kFullScreenCases[] = {
    {{1024, 768}, {0, 0, 1024, 768}},
    {{1920, 1080}, {320, 60, 1280, 960}},
};
// The screen point under the centre of program pixel (x, y) of a picture of width x
// height shown at `picture`.
inline std::pair<int, int> ScreenPointOf(const WindowPlace& picture, int x, int y, int width = 640, int height = 480) {
  return {picture.x + (2 * x + 1) * picture.width / (2 * width), picture.y + (2 * y + 1) * picture.height / (2 * height)};
}

}  // namespace host::test
