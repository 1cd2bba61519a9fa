// In-process test controls for the host layer (headless backend only).
#pragma once

#include <cstdint>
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

// What the backend did to show the programs' pictures since it started (the sdl
// backend; headless shows none): pictures converted and sent to a window's texture,
// the rows they held, and pictures put on the screen.
struct ShownPictures {
  uint64_t uploads = 0, rows = 0, presents = 0;
  uint64_t composed = 0;  // pictures drawn into the canvas (with what is over them) first
  uint64_t scaled = 0;    // pictures looked up and scaled straight into the window by the host
};
ShownPictures ShownPictureCounts();

// How many times another thread woke the main thread's message loop (a post, a
// message from the network); the wait returns once the count is past `after`, false
// only if that never comes.
uint64_t MessageLoopWakes();
bool AwaitMessageLoopWake(uint64_t after);

}  // namespace host::test

#include <functional>
#include <map>
#include <optional>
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

// A program on the sdl backend on a virtual X display of its own (Xvfb), played from
// outside with the display's real pointer and keyboard (xdotool), as a player would.
// The test waits on what the program writes to its host log and on the pictures it
// asks for, never on the wall clock. The program's HOST_SCRIPT is the session's own:
// a chain of waits on trigger files, each followed by a screenshot.
class VirtualDisplaySession {
 public:
  VirtualDisplaySession(const std::string& exe, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, int timeoutSeconds = 240);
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
  // The real pointer moves to a point of the main window as the display shows it
  // (its client area, below the menu bar when it has one; program pixels at
  // HOST_SCALE 1); buttons (1 left, 2 middle, 3
  // right) and keys (X key names: Tab, Escape, Return, a, F1) as a player presses them.
  bool MovePointer(int x, int y);
  // The same over another X window of the program (a box or dialog in a window of its
  // own, found with Xdo search), in that window's own pixels.
  bool MovePointer(const std::string& window, int x, int y);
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

 private:
  std::string unavailable_;
  std::string dir_, display_, window_;
  int xvfb_ = -1, pid_ = -1;
  std::string errPath_, logPath_;
  size_t logSeen_ = 0;  // bytes of the log an earlier AwaitLog looked through
  int shots_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
};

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
