// Scripted input for headless runs (HOST_SCRIPT): timed events handed to the handler
// of their kind when the clock passes their time. The events a wait held come later
// by as long as it waited, so they keep their spacing.
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"

namespace host {
namespace {

struct ScriptEvent {
  uint64_t due;
  std::string kind;
  std::vector<std::string> args;
  uint64_t held = 0;  // the time it was first held at its gate, 0 while not held
  bool waiting = false;  // a wait kind's condition has been found false
  uint64_t waitFrom = 0;  // the time it began to wait
  std::chrono::steady_clock::time_point waitingSince{};
};

std::recursive_mutex g_scriptLock;
std::map<std::string, ScriptHandler>& Handlers() {
  static std::map<std::string, ScriptHandler> handlers;
  return handlers;
}
std::map<std::string, std::function<bool()>>& Gates() {
  static std::map<std::string, std::function<bool()>> gates;
  return gates;
}
std::map<std::string, ScriptCondition>& Waits() {
  static std::map<std::string, ScriptCondition> waits;
  return waits;
}
std::vector<ScriptEvent> g_events;  // in time order
size_t g_nextEvent = 0;
// The next event's due time, kept beside the list so that a clock read can see that
// nothing is due without taking the lock.
std::atomic<uint64_t> g_nextDue{UINT64_MAX};

// With g_scriptLock held, after the list or the next event's time changed.
void PublishNextDue() {
  g_nextDue.store(g_nextEvent < g_events.size() ? g_events[g_nextEvent].due : UINT64_MAX, std::memory_order_release);
}

// Words split on blanks; a word in double quotes may hold blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) w += line[i];
      ++i;
    } else {
      for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) w += line[i];
    }
    out.push_back(w);
  }
  return out;
}

void RegisterBuiltInKinds() {
  static bool done = false;
  if (done) return;
  done = true;
  // "msgbox yes": the answer for the next message box.
  Handlers()["msgbox"] = [](const std::vector<std::string>& args) {
    for (const std::string& a : args) {
      int v = MessageBoxAnswerByName(a);
      if (v) QueueMessageBoxAnswerValue(v);
      else std::fprintf(stderr, "host: script: unknown message box answer '%s'\n", a.c_str());
    }
  };
  // pollstep <µs>: how far each read of a virtual clock moves it from now on, so that
  // a program that polls in a tight loop spends its frames at a chosen pace.
  Handlers()["pollstep"] = [](const std::vector<std::string>& args) {
    char* end = nullptr;
    long us = args.empty() ? -1 : std::strtol(args[0].c_str(), &end, 10);
    if (us < 0 || us > 1000000 || !end || *end)
      std::fprintf(stderr, "host: script: pollstep wants microseconds 0-1000000\n");
    else
      TheBackend().SetPollStep(static_cast<uint64_t>(us));
  };
  // waitlog "<text>": waits until a line of the log holds the text.
  Waits()["waitlog"] = [](const std::vector<std::string>& args) { return !args.empty() && LogHas(args[0]); };
  // waitfile "<path>": waits until the file is there, written by another program.
  Waits()["waitfile"] = [](const std::vector<std::string>& args) {
    std::error_code error;
    return !args.empty() && std::filesystem::exists(args[0], error);
  };
}

}  // namespace

void RegisterScriptKind(const std::string& kind, ScriptHandler handler) {
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  Handlers()[kind] = std::move(handler);
}

void RegisterScriptGate(const std::string& kind, std::function<bool()> ready) {
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  Gates()[kind] = std::move(ready);
}

void RegisterScriptWait(const std::string& kind, ScriptCondition holds) {
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  Waits()[kind] = std::move(holds);
}

void ResetScript() {
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  g_events.clear();
  g_nextEvent = 0;
  PublishNextDue();
}

void LoadScriptText(const std::string& text, const std::string& origin) {
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  RegisterBuiltInKinds();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<ScriptEvent> loaded;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    char* end = nullptr;
    unsigned long long ms = std::strtoull(w[0].c_str(), &end, 10);
    if (w.size() < 2 || !end || *end) {
      std::fprintf(stderr, "host: %s:%d: expected \"<ms> <kind> <args...>\"\n", origin.c_str(), number);
      continue;
    }
    loaded.push_back(ScriptEvent{ms * 1000, w[1], std::vector<std::string>(w.begin() + 2, w.end())});
  }
  g_events.insert(g_events.end(), loaded.begin(), loaded.end());
  std::stable_sort(g_events.begin() + static_cast<long>(g_nextEvent), g_events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.due < b.due; });
  PublishNextDue();
}

uint64_t NextScriptDue() { return g_nextDue.load(std::memory_order_acquire); }

void RunDueScript(uint64_t now) {
  if (now < NextScriptDue()) return;
  std::lock_guard<std::recursive_mutex> lock(g_scriptLock);
  struct Publish {
    ~Publish() { PublishNextDue(); }
  } publish;
  while (g_nextEvent < g_events.size() && g_events[g_nextEvent].due <= now) {
    ScriptEvent& next = g_events[g_nextEvent];
    auto gate = Gates().find(next.kind);
    if (gate != Gates().end() && !gate->second()) {
      if (!next.held) next.held = next.due;
      if (now < next.held + kScriptGateMs * 1000ull) {
        next.due = now + 10000;  // look again in 10 ms; the events after it wait too
        return;
      }
    }
    auto wait = Waits().find(next.kind);
    if (wait != Waits().end()) {
      if (!wait->second(next.args)) {
        const auto real = std::chrono::steady_clock::now();
        if (!next.waiting) {
          next.waiting = true;
          next.waitFrom = next.due;
          next.waitingSince = real;
        }
        const long limit = SettingInt("SCRIPT_WAIT_S", 120);
        if (real - next.waitingSince < std::chrono::seconds(limit)) {
          next.due = now + 10000;
          // What it waits for comes from outside this program: let it come.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return;
        }
        std::string what = next.kind;
        for (const std::string& a : next.args) what += " " + a;
        std::fprintf(stderr, "host: script: %s did not come in %ld s\n", what.c_str(), limit);
        Log("script wait gave up: %s", what.c_str());
      }
      // The events it held keep their spacing from its end: a long wait must not
      // let them all go at once.
      if (next.waiting)
        for (size_t i = g_nextEvent + 1; i < g_events.size(); ++i) g_events[i].due += now - next.waitFrom;
      ++g_nextEvent;
      continue;
    }
    ScriptEvent e = next;
    ++g_nextEvent;
    PublishNextDue();  // what the handler does may read it
    auto it = Handlers().find(e.kind);
    if (it == Handlers().end()) {
      std::fprintf(stderr, "host: script: no handler for event kind '%s'\n", e.kind.c_str());
      continue;
    }
    it->second(e.args);
  }
}

}  // namespace host
