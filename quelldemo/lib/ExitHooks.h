// The library's exit hooks: registered during start-up, run by the process exit
// in reverse order, so what was set up last is taken down first.
#pragma once

using ExitHook = void (*)();

void RegisterExitHook(ExitHook hook);

// Runs the registered hooks, the last registered first, and forgets them. The
// process exit calls this; tests call it to take the library down between cases.
void RunExitHooks();
