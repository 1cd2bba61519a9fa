/*
 * Runs a program as a child process for tests and gathers its exit code, stderr and log. Spawn
 * forks it with its output files in a fresh folder, WaitFor reaps it or kills it at a deadline,
 * and Collect reads the files back. On these are built a plain run, a run ended by a signal, a
 * started program whose stdout is read through a pipe, and runs on an Xvfb screen of their own. A
 * pid can be reaped only once, so the long-lived classes remember in `ended_` and `exitCode_` that
 * the child is gone.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "host/stoptest.h"
#include "host/testing.h"
#include "host/screentest.h"

namespace host::test {

namespace {

// The folders this process made, removed when it exits (a machine running the suites
// again and again would otherwise fill its disk). HOST_KEEP_TEST_DIRS=1 keeps them to
// look at after a failure.
struct MadeFolders {
  std::mutex lock;
  std::set<std::string> paths;
  // The process that first asked for a folder. A forked child inherits the set but has another
  // pid, which the exit handler compares.
  pid_t owner = ::getpid();
};

MadeFolders& Made() {
  static MadeFolders* made = [] {
    // Never deleted, so the set still exists when the exit handler runs, whatever the order of
    // static destruction.
    auto* m = new MadeFolders;
    std::atexit([] {
      MadeFolders& f = Made();
      const char* keep = std::getenv("HOST_KEEP_TEST_DIRS");
      // A forked child that exits without exec must not take its parent's folders.
      if ((keep && *keep && std::string(keep) != "0") || ::getpid() != f.owner) return;
      std::lock_guard<std::mutex> hold(f.lock);
      for (const std::string& p : f.paths) {
        // With an error_code a failed removal is not thrown, so the remaining folders still get
        // their turn.
        std::error_code error;
        std::filesystem::remove_all(p, error);
      }
    });
    return m;
  }();
  return *made;
}

}  // namespace

std::string TempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path p = std::filesystem::path(base && *base ? base : "/tmp") /
                            ("dxset-test-" + std::to_string(::getpid()) + "-" + name);
  // The path is made of the pid and the name, so a second call with the same name in one process
  // wipes what the first call's user wrote.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  MadeFolders& made = Made();
  std::lock_guard<std::mutex> hold(made.lock);
  made.paths.insert(p.string());
  return p.string();
}

// A file that cannot be opened gives "", which lets callers poll for a log the child has not
// created yet.
static std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

struct Child {
  // The fork's result, so it stays -1 when no child could be made.
  pid_t pid = -1;
  std::string errPath, logPath;
};

// With outWrite >= 0 the child's stdout goes there (the pipe's other end, outRead,
// is closed in the child).
Child Spawn(const std::string& exe, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, int outWrite = -1, int outRead = -1) {
  // A new number for each run, so that TempDir does not wipe the files of an earlier one.
  static int runs = 0;
  std::string dir = TempDir("run" + std::to_string(++runs));
  Child c{-1, dir + "/stderr.txt", dir + "/host.log"};
  c.pid = ::fork();
  if (c.pid == 0) {
    ::setenv("HOST_BACKEND", "headless", 1);
    ::setenv("HOST_LOG", c.logPath.c_str(), 1);
    ::setenv("HOST_ATOM_DIR", (dir + "/atoms").c_str(), 1);
    // Set after the defaults above, so the caller's values win: HOST_BACKEND=sdl replaces
    // headless.
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    int fd = ::open(c.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    // Without a pipe the child keeps the test's own stdout. With one, the copy that dup2 makes on
    // descriptor 1 is not close-on-exec, so it lasts into the program.
    if (outWrite >= 0) {
      ::dup2(outWrite, 1);
      ::close(outWrite);
      ::close(outRead);
    }
    // execv wants a null-terminated array and returns only on failure. The child then leaves with
    // 127 through _exit, which skips the exit handlers it inherited from the test.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  return c;
}

// Polls until the child ends (its exit code, 128 + signal when killed) or the
// deadline passes (-1, and the child is killed).
int WaitFor(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Tested after waitpid, so a child that has already ended still reports its own code when the
    // deadline has passed.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The blocking waitpid above has reaped the child, so no zombie is left and the pid must not
      // be used again.
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Call it once the child has ended; before that the files may still be growing.
void Collect(const Child& c, RunResult& result) {
  result.stderrText = ReadAll(c.errPath);
  std::istringstream log(ReadAll(c.logPath));
  for (std::string line; std::getline(log, line);) result.log.push_back(line);
}

}  // namespace

RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds) {
  Child c = Spawn(exe, args, env);
  RunResult result;
  // On a timeout the exit code is -1, but what the program wrote until it was killed is still
  // collected.
  result.exitCode = WaitFor(c.pid, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
  Collect(c, result);
  return result;
}

StartedProgram::StartedProgram(const std::string& exe, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env) {
  int out[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; only the copy on the
  // child's stdout passes through exec.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    // Nothing was started, so the destructor has nothing to kill or wait for.
    ended_ = true;
    return;
  }
  // The parent's write end is closed straight after the fork. While it stayed open, reading would
  // never come to an end of file.
  Child c = Spawn(exe, args, env, out[1], out[0]);
  ::close(out[1]);
  stdout_ = out[0];
  pid_ = c.pid;
  errPath_ = c.errPath;
  logPath_ = c.logPath;
  if (pid_ < 0) ended_ = true;
}

StartedProgram::~StartedProgram() {
  if (!ended_) {
    // Kill only sends the signal; Wait is what reaps the child.
    Kill();
    Wait(10);
  }
  if (stdout_ >= 0) ::close(stdout_);
}

// Takes at most 512 bytes into out_, waiting up to timeoutMs for them. False means nothing came in
// time, or the pipe ended or failed; in the latter cases stdout_ becomes -1 and later calls return
// at once.
bool StartedProgram::ReadSome(int timeoutMs) {
  if (stdout_ < 0) return false;
  pollfd p{stdout_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[512];
  const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
  if (n <= 0) {
    ::close(stdout_);
    stdout_ = -1;
    return false;
  }
  out_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool StartedProgram::AwaitLine(const std::string& line, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // Compares whole lines, and seen_ is the offset after the last line checked. With
    // "a\nready\nb" and "ready" wanted, seen_ goes to 2, then to 8 with a match; the unfinished
    // "b" stays for a later call. A line once passed is not looked at again.
    for (size_t end; (end = out_.find('\n', seen_)) != std::string::npos;) {
      const bool found = out_.compare(seen_, end - seen_, line) == 0;
      seen_ = end + 1;
      if (found) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // ReadSome gets only the time that is left, so many small reads cannot stretch the limit.
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
}

namespace {

// Waits until a line of a program's host log after the first `seen` bytes holds the
// text, moving `seen` past the lines it read; false once the program has ended
// without it (its end is noted in `ended` and `exitCode`) or the limit passes.
bool AwaitLogLine(const std::string& logPath, size_t& seen, int pid, bool& ended, int& exitCode,
                  const std::string& text, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // The whole log is read again each round; `seen` is a byte offset into it, which holds because
    // the log only grows.
    const std::string log = ReadAll(logPath);
    for (size_t end; (end = log.find('\n', seen)) != std::string::npos;) {
      // Any part of the line may match, unlike AwaitLine, which wants the whole line. A last line
      // without its newline is not looked at.
      const bool found = log.substr(seen, end - seen).find(text) != std::string::npos;
      seen = end + 1;
      if (found) return true;
    }
    int status = 0;
    // `ended` comes first because a child already reaped cannot be waited for again.
    if (ended || ::waitpid(pid, &status, WNOHANG) == pid) {
      if (!ended) {
        ended = true;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // What it wrote before it ended may still hold the text.
      if (ReadAll(logPath).size() == log.size()) return false;
      // The log grew between the read and the child's end. The next round reads the rest and, with
      // `ended` set, finishes once the size stays the same.
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

bool StartedProgram::AwaitLog(const std::string& text, int timeoutSeconds) {
  if (pid_ < 0) return false;
  // logSeen_ carries over between calls, so texts must be awaited in the order the program logs
  // them. An end noticed here is stored in ended_ and exitCode_, where Wait finds it.
  return AwaitLogLine(logPath_, logSeen_, pid_, ended_, exitCode_, text, timeoutSeconds);
}

void StartedProgram::Kill() {
  // The test for a positive pid matters: kill with 0 or a negative number addresses a whole group
  // of processes. ended_ is left alone, since the child still has to be reaped.
  if (!ended_ && pid_ > 0) ::kill(pid_, SIGKILL);
}

RunResult StartedProgram::Wait(int timeoutSeconds) {
  RunResult result;
  if (pid_ < 0) return result;
  // A child reaped earlier, by AwaitLog or a former Wait, keeps the code stored then.
  if (!ended_)
    exitCode_ = WaitFor(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
  result.exitCode = exitCode_;
  ended_ = true;
  // Takes what is left in the pipe. The zero timeout ends the loop even when a process the child
  // started still holds the write end open.
  while (ReadSome(0)) {
  }
  Collect(Child{pid_, errPath_, logPath_}, result);
  result.stdoutText = out_;
  return result;
}

RunResult RunAndSignal(const std::string& exe, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& running, int sig,
                       int timeoutSeconds) {
  Child c = Spawn(exe, args, env);
  RunResult result;
  // One deadline covers both reaching the log text and ending after the signal, so a slow start
  // leaves less time for the end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool ended = false, reached = false;
  int status = 0;
  while (!reached && !ended && std::chrono::steady_clock::now() < deadline) {
    // Searches the whole log, so the text may also stand in a line not yet finished.
    reached = ReadAll(c.logPath).find(running) != std::string::npos;
    ended = ::waitpid(c.pid, &status, WNOHANG) == c.pid;
    if (!reached && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended) {
    result.stderrText = "ended before its log held '" + running + "'\n";
  } else if (!reached) {
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &status, 0);
    result.stderrText = "its log never held '" + running + "'\n";
  } else {
    ::kill(c.pid, sig);
    result.exitCode = WaitFor(c.pid, deadline);
  }
  // Collect overwrites stderrText, so the message is kept in `result` and put in front of the
  // program's own output afterwards.
  RunResult collected = result;
  Collect(c, collected);
  collected.stderrText = result.stderrText + collected.stderrText;
  return collected;
}

// Starts Xvfb on a free display of its own: the display's number, "" when it cannot
// start here.
static std::string StartXvfb(pid_t* xvfb, std::chrono::steady_clock::time_point deadline,
                             ScreenSize screen = ScreenSize{}) {
  // Xvfb picks a free display itself and writes its number once it takes connections.
  int ready[2];
  *xvfb = -1;
  // A plain pipe without close-on-exec, because Xvfb must inherit the write end to report its
  // display number.
  if (::pipe(ready) != 0) return "";
  *xvfb = ::fork();
  if (*xvfb == 0) {
    ::close(ready[0]);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::string fd = std::to_string(ready[1]);
    // Width, height and colour depth in one word: 800 by 600 gives "800x600x24".
    std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    // -br: a black root window, so that black around a window is black on the screen.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-br", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // Reading blocks until the newline or the end of the pipe. As the parent's write end is closed,
  // an Xvfb that fails to start ends the loop with an empty number instead of hanging it.
  std::string number;
  char ch;
  while (::read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
  ::close(ready[0]);
  if (*xvfb < 0 || number.empty()) {
    // An Xvfb that gave no number is still reaped, and killed if it lasts to the deadline.
    if (*xvfb > 0) WaitFor(*xvfb, deadline);
    *xvfb = -1;
    return "";
  }
  return number;
}

RunResult RunOnVirtualDisplay(const std::string& exe, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env, EndFromOutside how, bool* skipped,
                              int timeoutSeconds) {
  RunResult result;
  *skipped = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pid_t xvfb = -1;
  std::string number = StartXvfb(&xvfb, deadline);
  // *skipped is still true here, which tells the caller that no display could be had and the
  // program never ran.
  if (number.empty()) return result;
  *skipped = false;

  // A screenshot at each of these times of the program's clock: the first one written
  // tells that the program is running and has shown a frame.
  std::map<std::string, std::string> all = env;
  std::string shotDir = TempDir("virtual-display-" + number);
  // Assigned over the copy of the caller's map, so these values win over the caller's.
  all["DISPLAY"] = ":" + number;
  all["HOST_BACKEND"] = "sdl";
  all["SDL_AUDIODRIVER"] = "dummy";
  all["HOST_SCREENSHOT"] = shotDir + "/shot.bmp,250,500,1000,2000,4000,8000,16000";
  Child c = Spawn(exe, args, all);
  bool shown = false;
  int status = 0;
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    // The program is gone without a frame, so the display is taken down here and the early end
    // reported with its code.
    if (::waitpid(c.pid, &status, WNOHANG) == c.pid) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      result.stderrText = "ended before it showed a frame\n";
      ::kill(xvfb, SIGKILL);
      WaitFor(xvfb, deadline);
      RunResult early = result;
      Collect(c, early);
      early.stderrText = result.stderrText + early.stderrText;
      return early;
    }
    shown = ReadAll(c.logPath).find(" written") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // When the display is to be lost, Xvfb dies first and the program has to end by itself.
  // Otherwise the program gets SIGTERM and Xvfb stays up until it has ended, so that its shut-down
  // still has a display. If no frame came before the deadline, this runs all the same and WaitFor
  // kills a program that does not end.
  if (how == EndFromOutside::kDisplayLost) {
    ::kill(xvfb, SIGKILL);
    WaitFor(xvfb, deadline);
    result.exitCode = WaitFor(c.pid, deadline);
  } else {
    ::kill(c.pid, SIGTERM);
    result.exitCode = WaitFor(c.pid, deadline);
    ::kill(xvfb, SIGTERM);
    WaitFor(xvfb, deadline);
  }
  Collect(c, result);
  std::filesystem::remove_all(shotDir);
  return result;
}

std::string FaultInEndingFromOutside(const RunResult& r, EndFromOutside how) {
  // Collects every fault found, not just the first, and adds the program's stderr; "" means the
  // ending was as expected. An exit code of 0 after a lost display gives "exit code 0, not 1; ".
  std::string why;
  std::string last = r.log.empty() ? "" : r.log.back();
  if (how == EndFromOutside::kDisplayLost) {
    if (r.exitCode != 1) why += "exit code " + std::to_string(r.exitCode) + ", not 1; ";
    if (r.stderrText.find("host: the display is gone") == std::string::npos) why += "nothing said on stderr; ";
    if (last != "ExitProcess 1") why += "the exit hooks did not finish (last log line '" + last + "'); ";
  } else {
    if (r.exitCode != 0) why += "exit code " + std::to_string(r.exitCode) + ", not 0; ";
    if (r.stderrText.find("host: SIGTERM: ending the program through its shut-down") == std::string::npos)
      why += "the signal was not taken; ";
    if (last != "ExitProcess 0") why += "the program did not end through its exit (last log line '" + last + "'); ";
  }
  return why.empty() ? why : why + "stderr:\n" + r.stderrText;
}

namespace {

// The trigger files and pictures of a session's screenshot chain: enough for a test
// that waits on what the program shows, a picture at a time.
constexpr int kSessionShots = 2048;

bool Available(const char* program) {
  // Looks in these three folders only, not along PATH, so a program installed elsewhere counts as
  // missing.
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

VirtualDisplaySession::VirtualDisplaySession(const std::string& exe, const std::vector<std::string>& args,
                                             const std::map<std::string, std::string>& given, int timeoutSeconds) {
  // OnScreen's size for the screen, not for the program.
  std::map<std::string, std::string> env = given;
  ScreenSize screen;
  if (auto it = env.find(kScreenSizeKey); it != env.end()) {
    // Text that does not parse leaves the defaults of ScreenSize; "800" alone changes just the
    // width.
    std::sscanf(it->second.c_str(), "%dx%d", &screen.width, &screen.height);
    env.erase(it);
  }
  if (!Available("Xvfb")) {
    // Once this is set, AwaitLog, Xdo and Screenshot fail at once, and no program is started.
    unavailable_ = "Xvfb is not installed";
    return;
  }
  if (!Available("xdotool")) {
    unavailable_ = "xdotool is not installed";
    return;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pid_t xvfb = -1;
  std::string number = StartXvfb(&xvfb, deadline, screen);
  if (number.empty()) {
    unavailable_ = "Xvfb cannot start here";
    return;
  }
  xvfb_ = xvfb;
  display_ = ":" + number;
  static int sessions = 0;
  dir_ = TempDir("session" + std::to_string(++sessions));
  std::string script;
  // Pair i makes the program wait for the file go<i> and then write shot<i>.bmp. Screenshot lets
  // it go on by creating that file, so the numbers must be used in order.
  for (int i = 1; i <= kSessionShots; ++i) {
    script += "0 waitfile \"" + dir_ + "/go" + std::to_string(i) + "\"\n";
    script += "0 screenshot " + dir_ + "/shot" + std::to_string(i) + ".bmp\n";
  }
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the program starts.
  std::ofstream(dir_ + "/script.txt") << script;
  std::map<std::string, std::string> all = env;
  all["DISPLAY"] = display_;
  all["HOST_BACKEND"] = "sdl";
  // Only a default: an audio driver named by the caller stays, unlike the display and the backend.
  if (!all.count("SDL_AUDIODRIVER")) all["SDL_AUDIODRIVER"] = "dummy";
  all["HOST_SCRIPT"] = dir_ + "/script.txt";
  all["HOST_SCRIPT_WAIT_S"] = "100000";  // the chain waits for the test, however long it plays
  Child c = Spawn(exe, args, all);
  pid_ = c.pid;
  errPath_ = c.errPath;
  logPath_ = c.logPath;
  if (pid_ < 0) ended_ = true;
}

VirtualDisplaySession::~VirtualDisplaySession() {
  // The program goes before its display. ended_ guards the pid, which may belong to another
  // process once it has been reaped.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
  if (xvfb_ > 0) {
    ::kill(xvfb_, SIGTERM);
    WaitFor(xvfb_, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
}

bool VirtualDisplaySession::AwaitLog(const std::string& text, int timeoutSeconds) {
  if (!unavailable_.empty()) return false;
  return AwaitLogLine(logPath_, logSeen_, pid_, ended_, exitCode_, text, timeoutSeconds);
}

// The whole log from its start; logSeen_ does not move, so this does not disturb a later AwaitLog.
std::vector<std::string> VirtualDisplaySession::Log() const {
  std::vector<std::string> lines;
  std::istringstream log(ReadAll(logPath_));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

// Gives what xdotool printed, which may be "" on success; nullopt when it could not run or exited
// with anything but 0.
std::optional<std::string> VirtualDisplaySession::Xdo(const std::vector<std::string>& args) {
  if (!unavailable_.empty()) return std::nullopt;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp("xdotool", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Read to the end before waiting for the exit: waiting first could leave xdotool blocked on a
  // full pipe.
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  // A search with --sync waits for its window; the limit catches one that never comes.
  int code = WaitFor(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  if (code != 0) return std::nullopt;
  return text;
}

std::string VirtualDisplaySession::MainWindow() {
  // Found once and kept. A failed search leaves window_ empty, so the next call searches again.
  if (!window_.empty()) return window_;
  auto found = Xdo({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid_)});
  if (!found) return "";
  std::istringstream lines(*found);
  // The search may print several windows, one a line; the first is taken.
  std::getline(lines, window_);
  // Keys go to the window with the focus; under a bare X server that is the
  // pointer's, so the program's window takes it once.
  if (!window_.empty()) Xdo({"windowfocus", "--sync", window_});
  return window_;
}

bool VirtualDisplaySession::MovePointer(int x, int y) { return MovePointer(MainWindow(), x, y); }

bool VirtualDisplaySession::MovePointer(const std::string& window, int x, int y) {
  if (window.empty()) return false;
  // The window pixel under the program pixel's centre.
  auto toWindow = [](long c, long shown, long picture) {
    // The centre of picture pixel c lies at (2c + 1) / 2, scaled by shown / picture. With 640
    // pixels shown across 1280, c = 10 gives 21 * 1280 / 1280 = 21. If either size is not
    // positive, c passes unscaled.
    return picture > 0 && shown > 0 ? static_cast<int>((2 * c + 1) * shown / (2 * picture)) : static_cast<int>(c);
  };
  int wx = x, wy = y;
  // l->x and l->y are where the picture starts inside the window. Without a layout x and y are
  // taken as window pixels.
  if (auto l = LayoutOf(*this, window)) {
    wx = l->x + toWindow(x, l->width, l->pictureWidth);
    wy = l->y + toWindow(y, l->height, l->pictureHeight);
  }
  return Xdo({"mousemove", "--sync", "--window", window, std::to_string(wx), std::to_string(wy)}).has_value();
}

// Buttons act wherever the pointer is, so MovePointer comes first.
bool VirtualDisplaySession::Click(int button) { return Xdo({"click", std::to_string(button)}).has_value(); }
bool VirtualDisplaySession::ButtonDown(int button) { return Xdo({"mousedown", std::to_string(button)}).has_value(); }
bool VirtualDisplaySession::ButtonUp(int button) { return Xdo({"mouseup", std::to_string(button)}).has_value(); }
bool VirtualDisplaySession::Key(const std::string& name) {
  // MainWindow is called for its effect too: its first success gives the window the focus, without
  // which the key could go elsewhere.
  return !MainWindow().empty() && Xdo({"key", name}).has_value();
}
bool VirtualDisplaySession::KeyDown(const std::string& name) {
  return !MainWindow().empty() && Xdo({"keydown", name}).has_value();
}
bool VirtualDisplaySession::KeyUp(const std::string& name) {
  return !MainWindow().empty() && Xdo({"keyup", name}).has_value();
}

std::string VirtualDisplaySession::Screenshot(int timeoutSeconds) {
  // The script holds just kSessionShots pairs, so a later request would wait for a picture that
  // never comes.
  if (!unavailable_.empty() || shots_ >= kSessionShots) return "";
  // Counted before the wait, so a request that times out has used up its number and the next one
  // takes a fresh file.
  ++shots_;
  std::string shot = dir_ + "/shot" + std::to_string(shots_) + ".bmp";
  std::ofstream(dir_ + "/go" + std::to_string(shots_)) << "";
  // The wait moves logSeen_ past the "written" line. Text logged before the picture must be
  // awaited before taking it, or read through Log.
  return AwaitLog("screenshot " + shot + " written", timeoutSeconds) ? shot : "";
}

std::string VirtualDisplaySession::AwaitScreenshot(const std::function<bool(const std::string& path)>& shows,
                                                   int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // Each picture may take the full timeout and the deadline is looked at only after one was
    // refused, so the call can last about twice timeoutSeconds.
    std::string shot = Screenshot(timeoutSeconds);
    if (shot.empty()) return "";
    if (shows(shot)) return shot;
    if (std::chrono::steady_clock::now() > deadline) return "";
    // A frame or two of the program's before the next look.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

RunResult VirtualDisplaySession::End(bool terminate, int timeoutSeconds) {
  RunResult result;
  if (pid_ < 0) return result;
  if (!ended_) {
    // Without terminate the program is expected to end by itself; either way WaitFor kills it at
    // the limit and gives -1.
    if (terminate) ::kill(pid_, SIGTERM);
    exitCode_ = WaitFor(pid_, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
    ended_ = true;
  }
  result.exitCode = exitCode_;
  // The display is left running for the destructor; only the program's files are read here.
  Collect(Child{pid_, errPath_, logPath_}, result);
  return result;
}

}  // namespace host::test
