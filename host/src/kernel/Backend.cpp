/*
 * Owns the one backend of the process. SelectBackend replaces it by name and falls back to
 * headless when the wanted one is unknown or cannot start; TheBackend makes a headless one if none
 * was selected before.
 */
#include "kernel/Backend.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {
std::unique_ptr<Backend> g_backend;
}

static bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void SelectBackend(const std::string& name) {
  // The old backend is destroyed first, so a reference taken from TheBackend earlier dangles after
  // this call.
  g_backend.reset();
  std::string want = name;
  if (want.empty()) want = DisplayAvailable() ? "sdl" : "headless";
  if (want == "sdl") {
    g_backend = CreateSdlBackend();
    if (!g_backend) std::fprintf(stderr, "host: the sdl backend could not start; running headless\n");
  } else if (want != "headless") {
    std::fprintf(stderr, "host: unknown HOST_BACKEND '%s'; running headless\n", want.c_str());
  }
  if (!g_backend) g_backend = CreateHeadlessBackend();
}

Backend& TheBackend() {
  if (!g_backend) SelectBackend("headless");
  return *g_backend;
}

}  // namespace host
