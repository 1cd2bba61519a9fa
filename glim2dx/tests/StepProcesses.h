// Shared by the scheduler's tests: processes that run a little program from their
// parameter block. The first byte is the process's name (upper case: a scene process,
// bit 15 in its identifier), the rest its steps. Each process writes its name to the
// log when it starts and whenever a sleep or give-way returns; when its steps are done
// it sleeps one tick at a time.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/Scheduler.h"

namespace steptest {

inline std::string g_log;
inline ProcessRecord* g_byName[128];

inline int32_t IdFor(char name) { return (name >= 'A' && name <= 'Z' ? PID_SCENE : 0) | name; }

inline ProcessRecord* Make(const std::string& nameAndSteps, ProcessBody body) {
  char params[kProcessParamBytes] = {};
  std::memcpy(params, nameAndSteps.data(), std::min(nameAndSteps.size(), sizeof params - 1));
  ProcessRecord* p = ProcessCreate(IdFor(params[0]), body, params, sizeof params);
  if (p) g_byName[static_cast<unsigned char>(params[0])] = p;
  return p;
}

// The steps every program knows; false when `*s` is none of them.
//   sN   sleep N ticks        g   give way         k   kill itself
//   xX   kill X               m   kill the scene processes (logs the count)
//   nX   run X next           f   run first
inline bool CommonStep(const char*& s, char name, ProcessRecord* self) {
  switch (*s) {
    case 's':
      ProcessSleep(self, *++s - '0');
      g_log += name;
      return true;
    case 'g':
      ProcessGiveWay(self);
      g_log += name;
      return true;
    case 'k':
      ProcessKill(self);
      g_log += '!';  // never reached
      return true;
    case 'x':
      ProcessKill(g_byName[static_cast<unsigned char>(*++s)]);
      return true;
    case 'm':
      g_log += static_cast<char>('0' + KillMatchingProcesses(PID_SCENE, PID_SCENE));
      return true;
    case 'n':
      ProcessRunNext(g_byName[static_cast<unsigned char>(*++s)]);
      return true;
    case 'f':
      ProcessRunFirst();
      return true;
  }
  return false;
}

[[noreturn]] inline void SleepOn(char name, ProcessRecord* self) {
  for (;;) {
    ProcessSleep(self, 1);
    g_log += name;
  }
}

}  // namespace steptest
