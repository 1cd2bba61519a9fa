// Catching glim2dx's fatal end in a test: the host throws on ExitProcess while a test
// runs, after the fatal road showed its box.
#pragma once

#include <functional>

#include "host/testing.h"

namespace glimtest {

// Runs f; the fatal code it ended the program with, or 0 when it did not.
inline unsigned FatalCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const host::test::ProcessExit& e) {
    return e.code;
  }
  return 0;
}

}  // namespace glimtest
