// Ending a program from outside, for the tests of its shut-down road.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/testing.h"

namespace host::test {

// Runs a program as RunProgram does, waits until a line of its host log holds
// `running` (the program has got that far), sends it the signal and collects its end.
// The exit code is -1 when the text never came or the program did not end in time.
RunResult RunAndSignal(const std::string& exe, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& running, int sig,
                       int timeoutSeconds = 120);

}  // namespace host::test
