/*
 * Turns key presses and releases into numbered actions. InitKeyInput expands the event table into
 * press and release lists, one pair per key in each input map. KeyDown and KeyUp find the key's
 * slot in the current map, update the held bits and times, then walk that key's list and post the
 * events whose key conditions fit. A hold is merely noted by KeyDown; ExpireKeys must be called
 * later to post it. Maps, held bits and times all use the same slot numbers, so bit i stands for
 * keys[i].
 */
#include "shell/KeyboardController.h"

#include <new>

#include "host/mmsystem.h"
#include "host/winuser.h"
#include "shell/AppErrors.h"
#include "world/Sceneman.h"

CKeyboardController* theKeyboardController = nullptr;
int twoPlayerMode = 0;

namespace {

constexpr int32_t kUp = 1 << 0, kDown = 1 << 1, kLeft = 1 << 2, kRight = 1 << 3;
constexpr int32_t kK4 = 1 << 4, kK5 = 1 << 5, kK6 = 1 << 6, kK7 = 1 << 7;
constexpr int32_t kAllKeys = 0xFF;
// Inverted into a test mask this adds no bits, so the required keys alone are checked.
constexpr int32_t kAny = -1;  // every key may be down as well
constexpr int32_t kNone = 0;
constexpr uint32_t kHoldBits = 0x60000000u;  // bits 29 and 30
constexpr uint32_t kTapBit = 0x40000000u;
constexpr uint32_t kReleaseBit = 0x80000000u;
constexpr uint32_t kKeyBits = 0x7FFF;

enum Kind { kPress, kDoubleTap, kHold, kRelease, kTap, kReleaseTap };

// One event before expansion: key sets it off, required must be down, also may be down, and the
// remaining keys must be up.
struct Row {
  int map;
  Kind kind;
  int32_t key;
  int32_t required;
  int32_t also;
  int32_t action;
};

// The events of the seven maps, in each map's order; a release-and-tap row stands
// for a release event followed by a tap event.
const Row kRows[] = {
    {0, kHold, kDown, kDown, kUp | kK7, 8},
    {0, kReleaseTap, kRight, kDown, kUp | kK7, 8},
    {0, kReleaseTap, kLeft, kDown, kUp | kK7, 8},
    {0, kDoubleTap, kUp, kUp, kDown | kK4 | kK7, 9},
    {0, kDoubleTap, kDown, kDown, kUp | kK4 | kK7, 10},
    {0, kPress, kK5, kK5, kUp | kDown | kLeft | kRight | kK4 | kK7, 11},
    {0, kTap, kK5, kNone, kUp | kDown | kLeft | kRight | kK4 | kK7, 12},
    {0, kPress, kLeft, kLeft | kK5, kUp | kDown | kRight | kK4 | kK7, 13},
    {0, kPress, kRight, kRight | kK5, kUp | kDown | kLeft | kK4 | kK7, 14},
    {0, kPress, kUp, kUp | kK5, kLeft | kRight | kK4 | kK7, 15},
    {0, kPress, kDown, kDown | kK5, kUp | kLeft | kRight | kK4 | kK7, 16},
    {0, kDoubleTap, kLeft, kLeft, kUp | kRight | kK4 | kK7, 17},
    {0, kDoubleTap, kRight, kRight, kUp | kLeft | kK4 | kK7, 18},
    {0, kDoubleTap, kUp, kUp | kK5, kLeft | kRight | kK4 | kK7, 19},
    {0, kPress, kK4, kK4, kUp | kLeft | kRight | kK5 | kK7, 20},
    {0, kReleaseTap, kK4, kNone, kAny, 21},
    {0, kPress, kK6, kK6, kUp | kLeft | kRight | kK4 | kK7, 22},
    {0, kReleaseTap, kK6, kNone, kAny, 23},
    {0, kPress, kK7, kK7, kAllKeys & ~kK6, 24},
    {0, kReleaseTap, kK7, kNone, kAny, 25},
    {1, kPress, kUp, kUp | kK6, kK4 | kK5 | kK7, 1},
    {1, kPress, kLeft, kLeft | kK6, kRight | kK4 | kK5 | kK7, 2},
    {1, kPress, kRight, kRight | kK6, kLeft | kK4 | kK5 | kK7, 3},
    {1, kPress, kUp, kUp | kLeft | kK6, kK4 | kK5 | kK7, 4},
    {1, kPress, kUp, kUp | kRight | kK6, kK4 | kK5 | kK7, 5},
    {1, kPress, kLeft, kUp | kLeft | kK6, kRight | kK4 | kK5 | kK7, 4},
    {1, kPress, kRight, kUp | kRight | kK6, kLeft | kK4 | kK5 | kK7, 5},
    {1, kPress, kDown, kDown | kK6, kK4 | kK5 | kK7, 6},
    {1, kPress, kDown, kDown | kLeft | kK6, kK4 | kK5 | kK7, 7},
    {1, kPress, kDown, kDown | kRight | kK6, kK4 | kK5 | kK7, 8},
    {1, kPress, kLeft, kDown | kLeft | kK6, kK4 | kK5 | kK7, 7},
    {1, kPress, kRight, kDown | kRight | kK6, kK4 | kK5 | kK7, 8},
    {1, kReleaseTap, kK6, kNone, kAny, 9},
    {2, kPress, kLeft, kLeft, kAny, 0},
    {2, kPress, kRight, kRight, kAny, 0},
    {2, kRelease, kLeft, kNone, kAny, 1},
    {2, kRelease, kRight, kNone, kAny, 2},
    {3, kPress, kK4, kK4, kAny, 0},
    {4, kPress, kUp, kUp, kAny, 0},
    {4, kPress, kDown, kDown, kAny, 0},
    {4, kPress, kLeft, kLeft, kAny, 0},
    {4, kPress, kRight, kRight, kAny, 0},
    {4, kPress, kK4, kK4, kAny, 0},
    {4, kPress, kK5, kK5, kAny, 0},
    {4, kPress, kK6, kK6, kAny, 0},
    {4, kPress, kK7, kK7, kAny, 0},
    {5, kRelease, -1, kNone, kAny, 0},  // every bit: matches no key of a map without keys
    {6, kPress, kK6, kK6, kAny, 0},
    {6, kReleaseTap, kK6, kNone, kAny, 1},
};

const int32_t kKeyCounts[kInputMapCount] = {8, 8, 8, 8, 8, 0, 8};

// The order fixes the bits: slot 0, VK_UP, is kUp and slot 7, 'C', is kK7. A replacement table
// must follow it.
const int32_t kDefaultKeys[8] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'D', 'S', VK_SPACE, 'C'};
const int32_t kAlternateKeys[8] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SHIFT, VK_CONTROL, VK_SPACE, 'Z'};

const char* const kMap0Names[] = {
    "amg_SKATE_FORWARD", "amg_SKATE_LEFT", "amg_SKATE_RIGHT", "amg_GLIDE_FORWARD", "amg_GLIDE_LEFT",
    "amg_GLIDE_RIGHT", "amg_SHARP_LEFT", "amg_SHARP_RIGHT", "amg_SPEED_STOP", "amg_JUMP", "amg_DUCK",
    "amg_PREP_ATTACK", "amg_PUNCH", "amg_LEFT_SHLDR_CHK", "amg_RIGHT_SHLDR_CHK", "amg_HIP_CHECK", "amg_LEG_SWEEP",
    "amg_LEFT_CLTHS_LINE", "amg_RIGHT_CLTHS_LINE", "amg_SPECIAL", "amg_SPEED_BURST", "amg_END_SPEED_BURST",
    "amg_SHOT_POWER_UP", "amg_FIRE_SHOT", "amg_PASS_POWER_UP", "amg_PASS", nullptr};
// Map 1's actions count from 1.
const char* const kMap1Names[] = {"amg_RETICLE_UP",     "amg_RETICLE_LEFT",   "amg_RETICLE_RIGHT",
                                  "amg_RETICLE_UP_LF",  "amg_RETICLE_UP_RT",  "amg_RETICLE_DOWN",
                                  "amg_RETICLE_DN_LF",  "amg_RETICLE_DN_RT",  "amg_FIRE_SHOT_w_RETICLE", nullptr};
const char* const kMap2Names[] = {"amg_StartGunPowerUp", "amg_StartGunLeft", "amg_StartGunRight", nullptr};
const char* const kMap3Names[] = {"amg_WaitForSpeedBurst", nullptr};
const char* const kMap4Names[] = {"amg_WaitForAnyInput", nullptr};
const char* const kMap5Names[] = {"amg_ProvideNoInput", nullptr};
const char* const kMap6Names[] = {"amg_THROW_PREP", nullptr};
const char* const* const kMapNames[kInputMapCount] = {kMap0Names, kMap1Names, kMap2Names, kMap3Names,
                                                      kMap4Names, kMap5Names, kMap6Names};
const char* const kKeyNames[8] = {"VK_UP", "VK_DOWN", "VK_LEFT", "VK_RIGHT", "D_KEY", "S_KEY", "VK_SPACE", "C_KEY"};

// Packs key and kind into one trigger word. A double tap repeats the key in the upper half, so kUp
// gives 0x00010001; a hold of kDown gives 0x60000002; a release of kRight gives 0x80000008, and
// its tap 0xC0000008.
KeyEvent MakeEvent(const Row& row, Kind kind) {
  uint32_t key = static_cast<uint32_t>(row.key);
  uint32_t trigger = key;
  switch (kind) {
    case kDoubleTap: trigger = key | ((key & 0xFFFF) << 16); break;
    case kHold: trigger = key | kHoldBits; break;
    case kRelease: trigger = key | kReleaseBit; break;
    case kTap: trigger = key | kReleaseBit | kTapBit; break;
    default: break;
  }
  return KeyEvent{static_cast<int32_t>(trigger), row.required, row.also, row.action};
}

bool IsRelease(const KeyEvent& e) { return (static_cast<uint32_t>(e.trigger) & kReleaseBit) != 0; }
// The list number is the slot plus one: kUp goes to list 1 and kK7 to list 8. List 0 means no key.
int Bucket(const KeyEvent& e) { return HighestBitIndex(static_cast<uint32_t>(e.trigger) & kKeyBits); }

bool Holds(const KeyEvent& e, uint32_t held) {
  // Among the keys the mask covers, exactly the required ones must be down; keys outside the mask
  // have no influence.
  return (static_cast<uint32_t>(e.testMask) & held) == static_cast<uint32_t>(e.required);
}

}  // namespace

// Counts from 1 so that 0 can mean that none of the low 16 bits is set: 0x20 gives 6.
int HighestBitIndex(uint32_t bits) {
  for (int bit = 15; bit >= 0; --bit)
    if (bits & (1u << bit)) return bit + 1;
  return 0;
}

const int32_t* GetDefaultKeyMap() { return kDefaultKeys; }
const int32_t* GetAlternateKeyMap() { return kAlternateKeys; }

const char* ActionName(int map, int action) {
  if (map < 0 || map >= kInputMapCount) return nullptr;
  // Moves map 1 to the zero-based name list, so its action 1 finds "amg_RETICLE_UP" and action 0
  // finds nothing.
  if (map == 1) --action;
  if (action < 0) return nullptr;
  const char* const* names = kMapNames[map];
  for (int i = 0; names[i]; ++i)
    if (i == action) return names[i];
  return nullptr;
}

const char* KeyIndexName(int index) { return index >= 0 && index < 8 ? kKeyNames[index] : nullptr; }

bool InitKeyInput(InputMap** out, int16_t* count) {
  // Value-initialised, so the counts start at zero and lists that get no events stay null.
  auto* maps = new InputMap[kInputMapCount]();
  for (int m = 0; m < kInputMapCount; ++m) {
    InputMap& map = maps[m];
    map.keyCount = kKeyCounts[m];
    for (int k = 0; k < map.keyCount; ++k) map.keys[k] = static_cast<int16_t>(kDefaultKeys[k]);
    // Map 0 is the largest: its 20 rows give 25 events, since five of them are release-and-tap
    // rows. Added rows must keep each map within 32.
    KeyEvent events[32];
    int n = 0;
    for (const Row& row : kRows) {
      if (row.map != m) continue;
      if (row.kind == kReleaseTap) {
        events[n++] = MakeEvent(row, kRelease);
        events[n++] = MakeEvent(row, kTap);
      } else {
        events[n++] = MakeEvent(row, row.kind);
      }
    }
    map.eventCount = n;
    // First pass: a press-type event needs its own key; count the lists.
    for (int i = 0; i < n; ++i) {
      KeyEvent& e = events[i];
      int bucket = Bucket(e);
      if (IsRelease(e)) {
        if (bucket == 0) {
          AppPrintf(&theApp, "NULL KEY UP KeyInput EVENT ENCOUNTERED IN InitKeyInput\n");
          continue;
        }
        ++map.releaseCounts[bucket];
      } else {
        e.required |= static_cast<int32_t>(static_cast<uint32_t>(e.trigger) & kKeyBits);
        ++map.pressCounts[bucket];
      }
    }
    for (int b = 0; b < 16; ++b) {
      // Sized from the first pass; a key without events gets no list, which KeyDown and KeyUp
      // check for.
      if (map.pressCounts[b]) map.pressLists[b] = new KeyEvent[static_cast<size_t>(map.pressCounts[b])];
      if (map.releaseCounts[b]) map.releaseLists[b] = new KeyEvent[static_cast<size_t>(map.releaseCounts[b])];
    }
    // Second pass: the test masks, and each event into its list in table order.
    int pressFill[16] = {}, releaseFill[16] = {};
    for (int i = 0; i < n; ++i) {
      KeyEvent e = events[i];
      int bucket = Bucket(e);
      // testMask arrives as the keys that may also be down and becomes the keys to check. For the
      // kK5 press of map 0, allowed 0x9F and required 0x20 give a low byte of 0x60: kK5 with kUp
      // fits, kK5 with kK6 does not.
      e.testMask = (e.required & 0xFFFF) | ~e.testMask;
      if (IsRelease(e)) {
        if (bucket) map.releaseLists[bucket][releaseFill[bucket]++] = e;
      } else {
        // Table order is kept because KeyDown walks the list from the front and stops once its
        // event limit is reached.
        map.pressLists[bucket][pressFill[bucket]++] = e;
      }
    }
  }
  *out = maps;
  *count = kInputMapCount;
  return true;
}

// The count must be the one InitKeyInput gave. Lists that were not allocated are null, which
// delete[] accepts.
void FreeKeyInput(InputMap* maps, int16_t count) {
  if (!maps) return;
  for (int m = 0; m < count; ++m)
    for (int b = 0; b < 16; ++b) {
      delete[] maps[m].pressLists[b];
      delete[] maps[m].releaseLists[b];
    }
  delete[] maps;
}

// ---- controllers

CController::CController(int slot, CObjectDef& definition)
    : CGameObject(slot, definition), controlledObject(this), messageTarget(this) {}

// The target is the controller itself until messageTarget is set to another object.
void CController::PostAction(int32_t action) {
  messageTarget->HandleMessage(kMessageAction, action, -1, messageTarget->GetIndex(), 1);
}

void CController::ExpireKeys() {
  if (!currentMap) return;
  DWORD now = theSceneman ? theSceneman->currentTime : timeGetTime();
  for (int i = 0; i < currentMap->keyCount; ++i) {
    uint32_t bit = 1u << i;
    if (!(pendingHolds & bit)) continue;
    bool down = (heldKeys & bit) && lastReleaseTime[i] <= lastPressTime[i];
    if (down) {
      // With a window of 250, a key pressed at 1000 keeps waiting up to 1250 and posts its hold at
      // 1251 or later.
      if (now - lastPressTime[i] <= doubleTapWindow) continue;
      if (holdEvent[i]) PostAction(holdEvent[i]->action);
    }
    // Cleared after posting as well as after a release, so one press posts its hold at most once.
    pendingHolds &= ~bit;
    holdEvent[i] = nullptr;
  }
}

CKeyboardController::CKeyboardController(int slot, CObjectDef& definition) : CController(slot, definition) {
  InitKeyInput(&inputMaps, &inputMapCount);
  currentMapIndex = 0;
  currentMap = inputMaps;
  doubleTapWindow = 250;
  DWORD now = timeGetTime();
  for (int i = 0; i < 16; ++i) {
    lastPressTime[i] = now;
    // A release later than the press marks the key as up; otherwise KeyDown could take the first
    // press for a repeat.
    lastReleaseTime[i] = now + 50;
  }
}

CKeyboardController::~CKeyboardController() {
  FreeKeyInput(inputMaps, inputMapCount);
  // The global is cleared only if it names this controller, so destroying another one does not
  // disconnect the joystick code.
  if (theKeyboardController == this) theKeyboardController = nullptr;
}

int CKeyboardController::KeyIndex(int key) const {
  for (int i = 0; i < currentMap->keyCount; ++i)
    if (currentMap->keys[i] == key) return i;
  return -1;
}

// Answers -1 for a key outside the current map, 1 when an action was posted and 0 otherwise, which
// includes a repeat and a press that only started a hold.
int CKeyboardController::KeyDown(int key) {
  previousHeldKeys = heldKeys;
  int i = KeyIndex(key);
  if (i < 0) return -1;
  if (lastPressTime[i] > lastReleaseTime[i]) return 0;  // a keyboard repeat
  DWORD now = timeGetTime();
  // The old press time is saved before it is overwritten, because the double-tap test needs the
  // length of the previous press.
  previousPressTime[i] = lastPressTime[i];
  lastPressTime[i] = now;
  const uint32_t bit = 1u << i;
  // Both the gap since the release and the previous press must be short: press at 1000, release at
  // 1100 and press at 1200 is a double tap.
  const bool doubleTap = now - lastReleaseTime[i] < doubleTapWindow &&
                         lastReleaseTime[i] - previousPressTime[i] < doubleTapWindow;
  heldKeys |= bit;
  int bucket = HighestBitIndex(bit);
  const KeyEvent* list = currentMap->pressLists[bucket];
  if (!list) return 0;
  // A double tap may use two events: in map 0, double-tapping Down alone starts the hold for
  // action 8 and posts action 10.
  int left = doubleTap ? 2 : 1;
  bool posted = false;
  for (int e = 0; e < currentMap->pressCounts[bucket] && left > 0; ++e) {
    const KeyEvent& event = list[e];
    if (!Holds(event, heldKeys)) continue;
    uint32_t trigger = static_cast<uint32_t>(event.trigger);
    // Tested before the double-tap case because the hold bits also lie in the upper half of the
    // trigger.
    if (trigger & kHoldBits) {
      holdEvent[i] = &event;
      pendingHolds |= bit;
      --left;
    } else if (trigger & 0xFFFF0000u) {
      // Skipped without lowering left, so a plain press event further down the list can still be
      // used.
      if (!doubleTap) continue;
      PostAction(event.action);
      posted = true;
      --left;
    } else {
      PostAction(event.action);
      posted = true;
      --left;
    }
  }
  return posted ? 1 : 0;
}

int CKeyboardController::KeyUp(int key) {
  previousHeldKeys = heldKeys;
  int i = KeyIndex(key);
  if (i < 0) return -1;
  DWORD now = timeGetTime();
  previousReleaseTime[i] = lastReleaseTime[i];
  lastReleaseTime[i] = now;
  const uint32_t bit = 1u << i;
  uint32_t bits;
  // A short press soon after the previous release also carries the key in the upper half. For kK5
  // a slow release gives 0x80000020, a tap 0xC0000020 and a second quick tap 0xC0200020.
  if (now - lastPressTime[i] < doubleTapWindow && lastPressTime[i] - previousReleaseTime[i] < doubleTapWindow)
    bits = bit | (bit << 16) | kReleaseBit | kTapBit;
  else
    bits = bit | kReleaseBit | (now - lastPressTime[i] < doubleTapWindow ? kTapBit : 0);
  // Cleared before the list is walked, so release events are tested against the keys that remain
  // down. Dropping the pending hold keeps ExpireKeys from posting it.
  heldKeys &= ~bit;
  pendingHolds &= ~bit;
  holdEvent[i] = nullptr;
  int bucket = HighestBitIndex(bit);
  const KeyEvent* list = currentMap->releaseLists[bucket];
  int posts = 0;
  for (int e = 0; list && e < currentMap->releaseCounts[bucket] && posts < 2; ++e) {
    const KeyEvent& event = list[e];
    uint32_t trigger = static_cast<uint32_t>(event.trigger);
    // The second comparison drops the double-tap half but keeps the tap bit, so a quick release
    // does not match a plain release trigger. Release-and-tap rows therefore become two events.
    if (trigger != bits && trigger != (bits & (kReleaseBit | kTapBit | kKeyBits))) continue;
    if (!Holds(event, heldKeys)) continue;
    PostAction(event.action);
    ++posts;
  }
  return posts ? 1 : 0;
}

int CKeyboardController::TriggerAction(int keyIndex) {
  if (keyIndex < 0 || keyIndex >= currentMap->keyCount || !(heldKeys & (1u << keyIndex))) return -1;
  // Makes the held key look released one millisecond after its press, so that KeyDown does not
  // drop the call as a repeat.
  lastReleaseTime[keyIndex] = lastPressTime[keyIndex] + 1;
  return KeyDown(currentMap->keys[keyIndex]);
}

// One table serves all maps, so it needs an entry for each slot of the largest, eight in all. The
// held bits are cleared because they stood for the old keys.
void CKeyboardController::LoadKeyMap(const int32_t* table) {
  for (int m = 0; m < inputMapCount; ++m)
    for (int k = 0; k < inputMaps[m].keyCount; ++k) inputMaps[m].keys[k] = static_cast<int16_t>(table[k]);
  heldKeys = 0;
}
