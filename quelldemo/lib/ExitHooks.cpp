#include "lib/ExitHooks.h"

#include <vector>

#include "host/host.h"

namespace {

std::vector<ExitHook> g_exitHooks;

}  // namespace

void RegisterExitHook(ExitHook hook) {
  if (!hook) return;
  // One runner per batch of hooks: the host runs its hooks in the order added,
  // ours must run in reverse.
  if (g_exitHooks.empty()) host::AddExitHook([] { RunExitHooks(); });
  g_exitHooks.push_back(hook);
}

void RunExitHooks() {
  std::vector<ExitHook> hooks;
  hooks.swap(g_exitHooks);
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}
