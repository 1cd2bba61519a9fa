// Settings, the host log, start-up and the program's exit.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "host/handles.h"
#include "host/host.h"
#include "host/screen.h"
#include "kernel/Settings.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "kernel/AudioBackend.h"
#include "kernel/Backend.h"
#include "kernel/Display.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

// Holds the process-wide state of a run: settings, log, program identity and exit. Starting a run
// resets the other subsystems first and then loads message box answers and the script from
// settings. After that the clock drives things: each time the main thread reads it, the backend is
// polled, due script events run and the exit deadline is checked. Ending the program runs the exit
// hooks once, then either throws to an in-process caller or leaves the process.
std::mutex g_settingsLock;
std::map<std::string, std::string> g_settings;

// Log takes the settings lock while holding this one, so code holding the settings lock must not
// log, or two threads could deadlock.
std::mutex g_logLock;
std::vector<std::string> g_log;

std::string g_programDir = ".";
std::string g_programName = "program";
std::string g_commandLine;
// Provisional: StartCommon replaces it with whichever thread starts the program.
std::thread::id g_mainThread = std::this_thread::get_id();

std::mutex g_exitLock;
std::vector<std::function<void()>> g_exitHooks;
bool g_exiting = false;
bool g_catchExits = false;
// UINT64_MAX stands for no deadline.
uint64_t g_exitAfterUs = UINT64_MAX;

}  // namespace

std::string ToLower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 0x7F
  // can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ToLower(a) == ToLower(b);
}

// ---- settings

std::string Setting(const char* name, const char* deflt) {
  std::string key = std::string("HOST_") + name;
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    auto it = g_settings.find(key);
    // An override wins even when empty, so setting "" hides the environment's value.
    if (it != g_settings.end()) return it->second;
  }
  const char* v = std::getenv(key.c_str());
  return v ? std::string(v) : std::string(deflt);
}

// Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. An empty value or trailing text, as in
// "12ms", gives the default.
long SettingInt(const char* name, long deflt) {
  std::string v = Setting(name);
  if (v.empty()) return deflt;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  return (end && *end == '\0') ? n : deflt;
}

void SetSetting(const char* name, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_settings[std::string("HOST_") + name] = value;
}

void ClearSetting(const char* name) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_settings.erase(std::string("HOST_") + name);
}

bool HasSetting(const char* name) {
  std::string key = std::string("HOST_") + name;
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    if (g_settings.count(key)) return true;
  }
  return std::getenv(key.c_str()) != nullptr;
}

// ---- log

void Log(const char* format, ...) {
  // Longer messages are cut to 2047 characters, in memory and in the file alike.
  char buf[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(g_logLock);
  g_log.emplace_back(buf);
  std::string path = Setting("LOG");
  if (!path.empty()) {
    // Opened and closed for every line, so nothing waits in a buffer if the process ends abruptly.
    if (FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "%s\n", buf);
      std::fclose(f);
    }
  }
}

std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_log;
}

void ResetLog() {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_log.clear();
}

// A case-sensitive search for the text anywhere in a line; the script's waitlog event relies on
// it.
bool LogHas(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_logLock);
  return std::any_of(g_log.begin(), g_log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// ---- start-up

const std::string& ProgramDir() { return g_programDir; }
const std::string& ProgramName() { return g_programName; }
const std::string& CommandLineText() { return g_commandLine; }
bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }
HINSTANCE ProgramInstance() { return MakeHandle<HINSTANCE>(0x400000); }
const char* BackendName() { return TheBackend().Name(); }

// On the main thread a clock read is also where events happen: it can run script handlers and may
// not return at all if the program ends here. Other threads only get the time.
uint64_t NowMicros() {
  Backend& b = TheBackend();
  const bool onMain = IsMainThread();
  if (onMain) b.Poll();
  uint64_t now = b.Now();
  if (onMain) {
    // The script and the deadline below use this adjusted time, and it is also what the caller
    // gets.
    now = SpinClockRead(now);
    if (now >= NextScriptDue()) RunDueScript(now);
    CheckExitDeadline(now);
    TakeStopOnClock();
  }
  display::ClockRead(now);
  return now;
}

static void LoadScriptSetting() {
  std::string path = Setting("SCRIPT");
  if (path.empty()) return;
  std::ifstream in(path);
  // An unreadable script is reported but does not stop the start.
  if (!in) {
    std::fprintf(stderr, "host: cannot read HOST_SCRIPT file %s\n", path.c_str());
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  LoadScriptText(ss.str(), path);
}

static void LoadMessageBoxSetting() {
  std::stringstream ss(Setting("MSGBOX"));
  std::string item;
  // Answers queue in the order written, and empty items are skipped: "yes,,no" queues two.
  while (std::getline(ss, item, ',')) {
    if (item.empty()) continue;
    int answer = MessageBoxAnswerByName(item);
    if (answer)
      QueueMessageBoxAnswerValue(answer);
    else
      std::fprintf(stderr, "host: unknown message box answer '%s' in HOST_MSGBOX\n", item.c_str());
  }
}

// Order matters: the script and the message box queue are emptied before the settings refill them
// at the end, or the loaded entries would be lost.
static void StartCommon(const StartOptions& options, const std::string& backend, bool catchExits) {
  g_programDir = options.programDir.empty() ? "." : options.programDir;
  g_programName = options.programName;
  g_commandLine = options.commandLine;
  g_mainThread = std::this_thread::get_id();
  ResetExitState(catchExits);
  ResetTimers();
  ResetScript();
  ResetMessageBoxQueue();
  ResetPriorities();
  SelectBackend(backend);
  audio::ResetAudio(catchExits);
  ResetPaths();
  ResetWindowSystem();
  long exitAfter = SettingInt("EXIT_AFTER_MS", -1);
  // 1500 ms becomes 1500000 µs. Zero ends the program at the main thread's first clock read; a
  // negative value means no deadline.
  g_exitAfterUs = exitAfter >= 0 ? static_cast<uint64_t>(exitAfter) * 1000 : UINT64_MAX;
  LoadMessageBoxSetting();
  LoadScriptSetting();
}

void Start(const StartOptions& options) {
  // Done only for a real run; the in-process test start below does not set this up.
  WatchStopSignals();
  StartCommon(options, Setting("BACKEND"), false);
}

// ---- exit

void AddExitHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_exitLock);
  g_exitHooks.push_back(std::move(hook));
}

void ResetExitState(bool catchExits) {
  std::lock_guard<std::mutex> lock(g_exitLock);
  g_exitHooks.clear();
  g_exiting = false;
  g_catchExits = catchExits;
}

void CheckExitDeadline(uint64_t now) {
  if (now < g_exitAfterUs) return;
  // Cleared first, because exit hooks may read the clock and would otherwise land here again.
  g_exitAfterUs = UINT64_MAX;
  Log("exit after %llu ms", static_cast<unsigned long long>(now / 1000));
  EndProgram(0);
}

#ifdef DX_COVERAGE
extern "C" void __gcov_dump(void);
#endif

// Can be entered again, for instance from a hook: the second call finds g_exiting set, runs no
// hooks and goes straight on to end the program.
void EndProgram(UINT code) {
  std::vector<std::function<void()>> hooks;
  bool catching;
  {
    std::lock_guard<std::mutex> lock(g_exitLock);
    if (!g_exiting) {
      g_exiting = true;
      // Taken out under the lock but run after it is released, since a hook that called
      // AddExitHook or EndProgram would block on this non-recursive mutex.
      hooks.swap(g_exitHooks);
    }
    catching = g_catchExits;
  }
  for (auto& h : hooks) h();
  Log("ExitProcess %u", code);
  // A caught exit goes on in this process: let go of the atoms as the process's end
  // would, or the next in-process start would find its own atom held.
  ReleaseHeldAtoms();
  if (catching) throw test::ProcessExit{code};
  // _exit does not flush stdio, so buffered output would be lost without this.
  std::fflush(nullptr);
#ifdef DX_COVERAGE
  __gcov_dump();  // _exit skips the counters' own write at exit
#endif
  _exit(static_cast<int>(code));
}

namespace test {

void Start(const std::string& programDir, const std::string& programName, const std::string& commandLine) {
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    // Drops a script override left by an earlier test; other overrides stay in force.
    g_settings.erase("HOST_SCRIPT");
  }
  // Comes before StartCommon so that lines logged during the start are kept.
  ResetLog();
  StartCommon(StartOptions{programDir, programName, commandLine}, "headless", true);
  ResetDisplay();
}

void QueueMessageBoxAnswer(int answer) { QueueMessageBoxAnswerValue(answer); }
void LoadScript(const std::string& text) { LoadScriptText(text, "test script"); }

}  // namespace test
}  // namespace host

void ExitProcess(UINT code) { host::EndProgram(code); }

void OutputDebugStringA(LPCSTR text) {
  if (text) std::fputs(text, stderr);
}

DWORD GetVersion() {
  // Windows 95: 4.0, build 950, bit 31 set for the Windows 9x family.
  return 0xC3B60004u;
}

LPSTR GetCommandLineA() {
  // Static so that the returned pointer outlives the call; the next call rewrites the text. Name
  // "game" with arguments "-x" gives "game.exe -x".
  static std::string line;
  line = host::ProgramName() + ".exe";
  if (!host::CommandLineText().empty()) line += " " + host::CommandLineText();
  return line.data();
}

// The name is ignored: every module name yields the program's own instance.
HMODULE GetModuleHandleA(LPCSTR) { return host::ProgramInstance(); }
