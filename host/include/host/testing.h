// In-process test controls for the host layer (headless backend only).
#pragma once

#include <string>

#include "host/host.h"

namespace host::test {

// Thrown by ExitProcess while exits are caught, after the exit hooks ran.
struct ProcessExit {
  unsigned code;
};

// Starts (or restarts) the host on the headless backend for an in-process test: the
// virtual clock at 0, empty log, no queued answers, exits caught.
void Start(const std::string& programDir, const std::string& programName = "test",
           const std::string& commandLine = "");

void AdvanceMs(uint64_t ms);
void AdvanceMicros(uint64_t us);

// Answers for the next message boxes, in order (IDOK, IDYES, ...).
void QueueMessageBoxAnswer(int answer);

// Loads script lines as HOST_SCRIPT would.
void LoadScript(const std::string& text);

int LastPriorityClass();
int LastThreadPriority();

}  // namespace host::test

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace host::test {

// Runs a program as its own process, headless unless env says otherwise, and
// collects its exit code and what it wrote to stderr and to its host log. The limit
// only catches a hung program: a match run under the sanitizers on a busy machine
// can take a minute.
struct RunResult {
  int exitCode = -1;  // -1 when it did not end by itself in time
  std::string stderrText;
  std::vector<std::string> log;
  std::string stdoutText;  // only where the test reads it (StartedProgram)
};
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds = 240);

// A program started as its own process and left running, headless unless env says
// otherwise: the test reads the lines it writes to stdout, may end it from outside,
// and collects its end. A program still running when this goes is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& exe, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Reads stdout until a line that is exactly `line`; false when the program closes
  // its stdout first or the limit passes.
  bool AwaitLine(const std::string& line, int timeoutSeconds = 60);
  // Waits until a line of its host log, after the last line an earlier wait found,
  // holds the text; false when the program ends first or the limit passes.
  bool AwaitLog(const std::string& text, int timeoutSeconds = 60);
  int Pid() const { return pid_; }
  // Ends the program at once, as a crash or a kill from outside would (SIGKILL).
  void Kill();
  // Waits for the end: the exit code (128 + signal when killed, -1 when it did not end
  // in time and was killed), stderr, the host log and everything written to stdout.
  RunResult Wait(int timeoutSeconds = 60);
  // What it wrote to stdout so far.
  const std::string& Output() const { return out_; }

 private:
  bool ReadSome(int timeoutMs);
  int pid_ = -1;
  int stdout_ = -1;
  std::string out_;
  size_t seen_ = 0;  // the part of out_ already looked through for a line
  std::string errPath_, logPath_;
  size_t logSeen_ = 0;  // bytes of the log an earlier AwaitLog looked through
  int exitCode_ = -1;
  bool ended_ = false;
};

// Runs a program on the sdl backend on a virtual X display of its own (Xvfb), waits
// until it has shown a frame, then ends it from outside: the display server dies, or
// the program gets SIGTERM; and waits for the program to end. `skipped` is set when
// no virtual display can start here.
enum class EndFromOutside { kDisplayLost, kTerminate };
RunResult RunOnVirtualDisplay(const std::string& exe, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env, EndFromOutside how, bool* skipped,
                              int timeoutSeconds = 60);
// What was wrong with how such a run ended; empty when it ended soundly. A lost display
// ends the program with code 1 and a word on stderr, after its exit hooks ran; SIGTERM
// ends it as a close request (code 0), or for good when it did not close.
std::string FaultInEndingFromOutside(const RunResult& r, EndFromOutside how);

// The size of a virtual display's screen.
struct ScreenSize {
  int width = 1024;
  int height = 768;
};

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

struct Bmp8;

// What an X screen shows, 0x00RRGGBB a pixel, rows from the top.
struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A program on the sdl backend on a virtual X display of its own (Xvfb), played from
// outside with the display's real pointer and keyboard (xdotool), as a player would.
// The test waits on what the program writes to its host log and on the pictures it
// asks for, never on the wall clock. The program's HOST_SCRIPT is the session's own:
// a chain of waits on trigger files, each followed by a screenshot.
class VirtualDisplaySession {
 public:
  VirtualDisplaySession(const std::string& exe, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, int timeoutSeconds = 240);
  // The same on a screen of another size than 1024 x 768.
  VirtualDisplaySession(const std::string& exe, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, ScreenSize screen, int timeoutSeconds = 240);
  ~VirtualDisplaySession();
  VirtualDisplaySession(const VirtualDisplaySession&) = delete;
  VirtualDisplaySession& operator=(const VirtualDisplaySession&) = delete;

  // Why the session cannot run here (no Xvfb or no xdotool); empty when it runs.
  const std::string& Unavailable() const { return unavailable_; }
  // Waits until a line of the host log, after the last line an earlier wait found,
  // holds the text; false when the program ends first or the limit passes.
  bool AwaitLog(const std::string& text, int timeoutSeconds = 60);
  // The host log so far, a line each.
  std::vector<std::string> Log() const;
  // Runs xdotool on the session's display; its standard output, or nullopt when it failed.
  std::optional<std::string> Xdo(const std::vector<std::string>& args);
  // The X window the program showed first (its main window), waiting until it is mapped.
  std::string MainWindow();
  // The real pointer moves to a point of the main window's picture, in program pixels
  // (the menu bar's rows first when it has one), wherever and at whatever scale the
  // window shows it; buttons (1 left, 2 middle, 3
  // right) and keys (X key names: Tab, Escape, Return, a, F1) as a player presses them.
  bool MovePointer(int x, int y);
  // The same over another X window of the program (a box or dialog in a window of its
  // own, found with Xdo search).
  bool MovePointer(const std::string& window, int x, int y);
  // The real pointer to a point of the X screen.
  bool MovePointerOnScreen(int x, int y);
  // Where the window's picture shows, from the last layout the log gave for it.
  std::optional<ViewLayout> Layout(const std::string& window) const;
  // Waits until the window's last layout fills the display (or, `full` false, is a
  // window); false when it does not within the limit. It leaves AwaitLog's place alone.
  bool AwaitLayout(const std::string& window, bool full, int timeoutSeconds = 60);
  // The window's place on the screen; nullopt when xdotool could not say.
  std::optional<WindowPlace> Place(const std::string& window);
  // Waits until the window stands at `place` (the window system moves it a little after
  // the program asks); its last place, which differs when it never got there.
  std::optional<WindowPlace> AwaitPlace(const std::string& window, const WindowPlace& place, int timeoutSeconds = 30);
  // What the X screen shows now (XGetImage of the root window); empty when it cannot be read.
  ScreenImage GrabScreen();
  // Whether the X screen shows the program's picture scaled into `picture` with black
  // all around it (ScreenMismatches), compared with a picture the program took just
  // before the grab and found the same just after it: empty when it does, else what
  // was wrong with the last of `tries` grabs.
  std::string ScreenShowsPicture(const WindowPlace& picture, int tries = 10);
  bool Click(int button = 1);
  bool ButtonDown(int button = 1);
  bool ButtonUp(int button = 1);
  bool Key(const std::string& name);
  bool KeyDown(const std::string& name);
  bool KeyUp(const std::string& name);
  // Asks the program for a picture of its last presented frame and waits for it:
  // the path of the 8-bit BMP, or "" when none came.
  std::string Screenshot(int timeoutSeconds = 60);
  // Asks for pictures until one shows what the test waits for (`shows` answers on its
  // path): that picture's path, or "" when none did within the limit.
  std::string AwaitScreenshot(const std::function<bool(const std::string& path)>& shows, int timeoutSeconds = 60);
  // Ends the program: SIGTERM unless it is to end by itself (its own quit, its
  // HOST_EXIT_AFTER_MS), then its exit code, stderr and host log.
  RunResult End(bool terminate = true, int timeoutSeconds = 60);
  int Pid() const { return pid_; }
  const ScreenSize& Screen() const { return screen_; }

 private:
  ScreenSize screen_;
  std::string unavailable_;
  std::string dir_, display_, window_;
  int xvfb_ = -1, pid_ = -1;
  std::string errPath_, logPath_;
  size_t logSeen_ = 0;  // bytes of the log an earlier AwaitLog looked through
  int shots_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
};

// Pixels of `screen` that do not show `picture` scaled into the rectangle at (x, y) of
// width x height, with black all around it. A screen pixel shows the picture's pixel
// under its centre; where that lies within a quarter of a picture pixel of its edge, a
// neighbour passes too (a renderer's nearest filter may round either way there).
// Up to `samples` wrong pixels are described in `why`.
int ScreenMismatches(const ScreenImage& screen, const Bmp8& picture, int x, int y, int width, int height,
                     std::string* why = nullptr, int samples = 5);
// Reads an X display's whole screen, as VirtualDisplaySession::GrabScreen does.
ScreenImage GrabXScreen(const std::string& display);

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
// The screen point under the centre of program pixel (x, y) of a 640 x 480 picture shown at `picture`.
inline std::pair<int, int> ScreenPointOf(const WindowPlace& picture, int x, int y, int width = 640, int height = 480) {
  return {picture.x + (2 * x + 1) * picture.width / (2 * width), picture.y + (2 * y + 1) * picture.height / (2 * height)};
}

// A fresh empty folder under the test's temporary folder, removed when the process
// exits unless HOST_KEEP_TEST_DIRS=1.
std::string TempDir(const std::string& name);

}  // namespace host::test

namespace host::test {

// An 8-bit BMP as the host's screenshots write it: 54-byte headers, 256 palette
// entries, bottom-up rows padded to 4 bytes.
struct Bmp8 {
  int width = 0, height = 0;
  std::string bytes;
  size_t bits = 0;  // offset of the pixels
  int Index(int x, int y) const;             // y from the top
  uint32_t Colour(int x, int y) const;       // 0x00RRGGBB of the pixel
  std::vector<uint8_t> Entry(int i) const;   // red, green, blue of palette entry i
};
bool LoadBmp8(const std::string& path, Bmp8& out);

// A 24-bit BMP as the host writes a 16-bit screen: 54-byte headers, bottom-up rows of
// blue, green, red bytes padded to 4 bytes.
struct Bmp24 {
  int width = 0, height = 0;
  std::string bytes;
  size_t bits = 0;
  uint32_t Colour(int x, int y) const;  // 0x00RRGGBB, y from the top
};
bool LoadBmp24(const std::string& path, Bmp24& out);

}  // namespace host::test

namespace host::test {

// The bytes of a PCM RIFF WAVE file: a 16-byte "fmt " chunk and a "data" chunk.
std::string MakeWave(int rate, int bits, int channels, const std::string& samples);
// 16-bit little-endian samples as bytes.
std::string Samples16(const std::vector<int16_t>& values);

// The left channel of a HOST_AUDIO_CAPTURE file (16-bit stereo after a 44-byte header),
// and its loudest sample between two times on the mixer's clock.
std::vector<int16_t> CapturedLeft(const std::string& path);
int PeakLevel(const std::vector<int16_t>& left, uint32_t fromMs, uint32_t toMs);

}  // namespace host::test
