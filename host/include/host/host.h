// Host controls that have no Windows counterpart: settings, the log that tests read,
// exit hooks and the scripted-input hook. Game code rarely needs this header; tests
// and the host's own main() do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/wintypes.h"

namespace host {

// Settings come from the environment (HOST_<NAME>), or from SetSetting in tests.
std::string Setting(const char* name, const char* deflt = "");
long SettingInt(const char* name, long deflt);
void SetSetting(const char* name, const std::string& value);

// The host log: one line per event a test may want to check (message boxes, the
// set-up library, restarts, exits). Written to HOST_LOG when set, and kept in memory.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::vector<std::string> LogLines();

// Exit hooks run in the order they were added, once, when the program ends through
// ExitProcess or a run control.
void AddExitHook(std::function<void()> hook);

// The backend in use ("sdl" or "headless").
const char* BackendName();

// Milliseconds on the program's clock (virtual on the headless backend).
uint64_t NowMicros();

// Scripted input (HOST_SCRIPT): lines "<ms> <kind> <args...>", '#' starts a comment.
// Each kind has a handler, called on the thread that moves the clock past the event's time.
using ScriptHandler = std::function<void(const std::vector<std::string>& args)>;
void RegisterScriptKind(const std::string& kind, ScriptHandler handler);
// The same for a program's own kind: its handler runs from the program's message loop,
// in time order with the input events, as the window kinds do.
void RegisterLoopScriptKind(const std::string& kind, ScriptHandler handler);
// An event of a gated kind waits, and every event after it, until its gate answers
// true (a dialog to act on, say), for at most kScriptGateMs past its time; so a
// script on the real clock does not race what the program has yet to show.
constexpr unsigned kScriptGateMs = 2000;
void RegisterScriptGate(const std::string& kind, std::function<bool()> ready);
// A wait kind holds every event after it until its condition, given the event's
// arguments, holds; after HOST_SCRIPT_WAIT_S real seconds (120) it says on stderr and
// in the log that it gave up and lets them go. Two programs' scripts meet this way.
using ScriptCondition = std::function<bool(const std::vector<std::string>& args)>;
void RegisterScriptWait(const std::string& kind, ScriptCondition holds);

// Starts the platform for a program: its folder, the backend, the script. Called by
// the host's main() before WinMain, and by in-process tests through host::test::Start.
struct StartOptions {
  std::string programDir;   // host folder that drive C: maps to
  std::string programName;  // base name of the program file
  std::string commandLine;  // the text after the program name
};
void Start(const StartOptions& options);
HINSTANCE ProgramInstance();

}  // namespace host
