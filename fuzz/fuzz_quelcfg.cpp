// The settings file on arbitrary bytes: only a whole file with every value in range
// is taken, it writes back as it was read (but the reserved word), and the bindings it
// gives index the key states safely.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/Settings.h"
#include "lib/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Settings s;
  if (!ParseSettings(data, static_cast<uint32_t>(size), &s)) return 0;
  if (size != kSettingsFileSize) std::abort();
  uint8_t again[kSettingsFileSize];
  EncodeSettings(s, again);
  uint8_t original[kSettingsFileSize];
  std::memcpy(original, data, sizeof original);
  std::memset(original + 16, 0, 4);
  if (std::memcmp(again, original, sizeof again) != 0) std::abort();
  std::memcpy(KeyBindings, s.bindings, sizeof KeyBindings);
  uint8_t keys[kKeyCodes];
  for (int i = 0; i < kKeyCodes; ++i) keys[i] = data[i % size];
  bool crouch = false;
  InputMaskFromKeys(keys, &crouch);
  return 0;
}
