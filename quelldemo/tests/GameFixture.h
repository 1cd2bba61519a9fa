// The game's globals at their start values over a library with the render buffer
// as the drawing target; the screen is not open, so frames go nowhere.
#pragma once

#include <cstring>

#include "DisplayFixture.h"
#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/StatusBar.h"
#include "lib/Input.h"
#include "lib/Paths.h"
#include "lib/Sound.h"
#include "lib/Timer.h"

class GameTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    InitPrefixes();
    ResetKeyBindings();
    NewGameDifficulty = 1;
    ViewSize = 3;
    // A status bar loaded before named a font of another resource file.
    StatusBarVisible = false;
    StatusBarText = TextState{};
    ControlDevice = 0;
    ScreenshotNumber = 1;
    WeaponRequest = 0;
    CrouchHeld = false;
    Player = PlayerState{};
    CurrentLevel = 1;
    Difficulty = 1;
    Paused = 0;
    TickStep = 1;
    InputMask = PressedMask = PreviousInputMask = 0;
    KeyFilter = nullptr;
    IdleHook = nullptr;
    FadeCallback = nullptr;
    std::memset(KeyStates, 0, sizeof KeyStates);
    KeyQueue = KeyQueueRing{};
    MouseClicked = MouseButtons = 0;
    AppActive = false;
    RenderBuffer = screen_.data();
    LastShownTick = GetTicks();
  }

  void TearDown() override {
    UnloadLevel();
    FreeTickTasks();
    KeyFilter = nullptr;
    RenderBuffer = nullptr;
    LightTables = nullptr;
    DisplayTest::TearDown();
  }

  void QueueKeys(const std::string& keys) {
    for (char c : keys) QueueKey(static_cast<uint8_t>(c));
  }
};
