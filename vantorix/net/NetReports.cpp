/*
 * Formats a network report and either boxes it or sends it to the host log. While g_sessions is
 * above zero, g_shown remembers the format strings already boxed; the begin and end calls empty
 * it, and g_lock guards both.
 */
#include "net/NetReports.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "host/host.h"
#include "shell/AppErrors.h"

namespace {

std::mutex g_lock;
std::set<std::string> g_shown;  // the texts boxed in the sessions that live
int g_sessions = 0;

std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

}  // namespace

void NetReportsSessionBegins() {
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_sessions;
  g_shown.clear();
}

void NetReportsSessionEnds() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_sessions > 0) --g_sessions;
  g_shown.clear();
}

void NetPrintf(const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  va_end(args);
  bool shownBefore;
  {
    // Released before the box opens, so an open box does not keep the lock; outside a session
    // nothing is remembered.
    std::lock_guard<std::mutex> hold(g_lock);
    // The text is the report's kind, whatever its numbers.
    shownBefore = g_sessions > 0 && !g_shown.insert(format).second;
  }
  if (shownBefore)
    host::Log("network report not shown again: \"%s\"", OneLine(text).c_str());
  else
    AppPrintf(&theApp, "%s", text.c_str());
}
