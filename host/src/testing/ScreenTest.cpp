// A session's X screen as a test looks at it: the layouts the sdl backend logs, the
// windows' places, grabs of the screen and their comparison with the program's picture.
#include "host/screentest.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace host::test {

// Takes env by value, so the caller's map stays as it was. An entry already under kScreenSizeKey
// is replaced; a screen of 640 by 480 is written "640x480".
std::map<std::string, std::string> OnScreen(const ScreenSize& screen, std::map<std::string, std::string> env) {
  env[kScreenSizeKey] = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  return env;
}

// Walks the log from its newest line back, so the layout given is the last one logged for the
// window. Without a line that parses the answer is empty.
std::optional<ViewLayout> LayoutOf(const VirtualDisplaySession& session, const std::string& window) {
  const std::vector<std::string> lines = session.Log();
  // The space after the name keeps window 12 from matching a line about window 123.
  const std::string head = "view " + window + " ";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->rfind(head, 0) != 0) continue;
    ViewLayout l;
    char kind[16] = "";
    // The kind runs up to the colon and may hold a space, as "full screen" does; 15 characters
    // leave room for the terminator. A line that does not yield all nine values is passed over for
    // an older one.
    if (std::sscanf(it->c_str() + head.size(), "%15[^:]: %dx%d at %d,%d as %dx%d in %dx%d", kind, &l.pictureWidth,
                    &l.pictureHeight, &l.x, &l.y, &l.width, &l.height, &l.windowWidth, &l.windowHeight) != 9)
      continue;
    l.full = std::string(kind) == "full screen";
    return l;
  }
  return std::nullopt;
}

// Only the newest layout counts: a full screen layout followed by a windowed one does not satisfy
// a wait for full screen. The log is read before the deadline is looked at, so it is read at least
// once even with a timeout of 0.
bool AwaitLayout(const VirtualDisplaySession& session, const std::string& window, bool full, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    std::optional<ViewLayout> l = LayoutOf(session, window);
    if (l && l->full == full) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Each label is looked up on its own, so the order of the two lines does not matter. A failed
// command or a missing number gives no place at all, not a half-filled one.
std::optional<WindowPlace> PlaceOf(VirtualDisplaySession& session, const std::string& window) {
  auto text = session.Xdo({"getwindowgeometry", window});
  if (!text) return std::nullopt;
  WindowPlace p;
  const size_t at = text->find("Position:"), size = text->find("Geometry:");
  if (at == std::string::npos || size == std::string::npos ||
      std::sscanf(text->c_str() + at, "Position: %d,%d", &p.x, &p.y) != 2 ||
      std::sscanf(text->c_str() + size, "Geometry: %dx%d", &p.width, &p.height) != 2)
    return std::nullopt;
  return p;
}

// After the deadline this returns the last place read, right or not, so the caller must compare
// it. An empty result means that the last query failed.
std::optional<WindowPlace> AwaitPlace(VirtualDisplaySession& session, const std::string& window,
                                      const WindowPlace& place, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    std::optional<WindowPlace> now = PlaceOf(session, window);
    if ((now && *now == place) || std::chrono::steady_clock::now() > deadline) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Returns an empty string on success and otherwise the reason. The log is awaited first, then the
// X server is asked until the window covers the screen from 0,0; the log line alone does not prove
// that.
std::string AwaitScreenFilled(VirtualDisplaySession& session, const ScreenSize& screen) {
  const std::string window = session.MainWindow();
  if (window.empty()) return "no main window";
  if (!session.AwaitLog("view " + window + " full screen")) return "never full screen:\n" + LogText(session.Log());
  const WindowPlace whole{0, 0, screen.width, screen.height};
  std::optional<WindowPlace> at = AwaitPlace(session, window, whole);
  if (!at) return "no place for the window";
  if (!(*at == whole))
    return "window at " + std::to_string(at->x) + "," + std::to_string(at->y) + " " + std::to_string(at->width) + "x" +
           std::to_string(at->height);
  return "";
}

// With --sync xdotool waits for the pointer to move before it returns, so what follows finds it in
// its new place.
bool MovePointerOnScreen(VirtualDisplaySession& session, int x, int y) {
  return session.Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y)}).has_value();
}

// Gives an empty ScreenImage when the process's environment cannot be read or holds no DISPLAY.
ScreenImage GrabScreen(const VirtualDisplaySession& session) {
  // The display is the one the session gave the program.
  std::ifstream in("/proc/" + std::to_string(session.Pid()) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 0; at < all.size();) {
    // Entries in environ are separated by null bytes. A last entry without one takes the rest of
    // the text and ends the loop.
    const size_t end = all.find('\0', at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The name must stand at the start of the entry, so WAYLAND_DISPLAY= is not taken for it.
    // "DISPLAY=:99" passes on ":99".
    if (entry.rfind("DISPLAY=", 0) == 0) return GrabXScreen(entry.substr(8));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ScreenImage{};
}

// Returns an empty string as soon as one try matches, otherwise the reason of the last try that
// gave one.
std::string ScreenShowsPicture(VirtualDisplaySession& session, const WindowPlace& picture, int tries) {
  std::string why = "no picture came\n";
  for (int i = 0; i < tries; ++i) {
    Bmp8 before, after;
    // The grab must lie between the two screenshots: only then does a pixel equal in both count as
    // still while the screen was read.
    const std::string first = session.Screenshot();
    const ScreenImage screen = GrabScreen(session);
    const std::string second = session.Screenshot();
    // A missing or unreadable screenshot ends the tries at once, with the reason left by the try
    // before.
    if (first.empty() || second.empty() || !LoadBmp8(first, before) || !LoadBmp8(second, after)) return why;
    if (before.width != after.width || before.height != after.height) {
      why = "the picture changed its size while the screen was read\n";
      continue;
    }
    // What moved between the two pictures (a gull, the water) may show any frame of
    // its own on the screen: those pixels take the screen's colour, so only what stood
    // still all the while is compared.
    std::vector<uint8_t> moved(static_cast<size_t>(before.width) * before.height);
    // One flag a pixel, row by row: in a picture 640 wide, pixel 3,2 has flag 2 * 640 + 3 = 1283.
    for (int y = 0; y < before.height; ++y)
      for (int x = 0; x < before.width; ++x) moved[static_cast<size_t>(y) * before.width + x] = before.Colour(x, y) != after.Colour(x, y);
    why.clear();
    const int wrong =
        ScreenMismatches(screen, before, picture.x, picture.y, picture.width, picture.height, &why, 5, &moved);
    if (wrong == 0) return "";
    why = std::to_string(wrong) + " pixels of the screen are wrong, against " + first + ":\n" + why;
  }
  return why;
}

}  // namespace host::test
