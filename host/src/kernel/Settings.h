// Settings beyond host.h's: whether one is given at all, and taking back a test's.
#pragma once

namespace host {

// Whether the setting is given at all: an empty one is.
bool HasSetting(const char* name);
// Takes back what SetSetting gave (the environment's stands again).
void ClearSetting(const char* name);

}  // namespace host
