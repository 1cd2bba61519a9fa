// How the program ends when asked to from outside: SIGTERM and SIGINT end it as its
// own shut-down does, without a question.
#pragma once

#include <functional>

namespace host {

// The handler runs on the main thread from its next message call (or, when a second
// passes without one, its next read of the clock); then, when it has not ended the
// process itself, the program ends with code 0 after its exit hooks. Without a
// handler only the exit hooks run.
void SetStopHandler(std::function<void()> handler);

}  // namespace host
