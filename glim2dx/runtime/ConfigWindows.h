// The conversation window's choices and placing, and the configuration windows: the
// options menu and the windows it leads to, each a fixed table of boxes shown in window
// record 3 of the inventory machinery.
#pragma once

#include <cstdint>

#include "host/windows.h"

constexpr int32_t EVENT_CONVERSATION = 12;
constexpr int kConfigWindows = 9;
constexpr int kConfigFrameWindow = 8;
// The note that a save could not be written: shown by the engine itself, after the
// windows the menus and scripts open; its title is this language text.
constexpr int kSaveFailedWindow = kConfigWindows;
constexpr int32_t kSaveFailedText = 40;
constexpr int kListSlots = 9;
constexpr int kMaxListFirst = 21;  // the last first listed save of 30

// Box types.
enum ConfigBoxType {
  BOX_SLOT = 0, BOX_TEXT1 = 1, BOX_TEXT2 = 2, BOX_TEXT3 = 3, BOX_IMAGE4 = 4, BOX_IMAGE5 = 5, BOX_SLIDER = 6,
  BOX_CHECK = 7, BOX_TOGGLE = 9,
};
// Text kinds.
enum ConfigTextKind { TEXT_OWN = 0, TEXT_SLOT = 1, TEXT_ID = 2, TEXT_NONE = 3 };
// The settings a box shows.
enum ConfigSetting {
  SET_NONE, SET_MUSIC, SET_EFFECTS, SET_VOICE, SET_CONTROL_SLIDER, SET_CONTROL_TOGGLE, SET_SWAP_BUTTONS,
  SET_TEXT_DELAY, SET_SUBTITLES,
};
// ConfigHitTest's codes beyond the box numbers.
constexpr int32_t HIT_KNOB = 1 << 29, HIT_LEFT_ARROW = 1 << 30, HIT_RIGHT_ARROW = 1 << 28;
constexpr int32_t HIT_LIST_UP = -2, HIT_LIST_DOWN = -3, HIT_LIST_KNOB = -4, HIT_LIST_PAGE_UP = -5,
                  HIT_LIST_PAGE_DOWN = -6;
// Slider drag phases.
enum SliderPhase { SLIDER_START = 0, SLIDER_MOVE = 1, SLIDER_END = 2 };

struct ConfigBox {
  int32_t type, action, textKind, text, x, y, width, height;
  ConfigSetting value;
  int32_t image;
};

struct ConfigWindowDescriptor {
  int32_t columns, rows, x, y;
  int32_t listSlider;
  const ConfigBox* boxes;
  int32_t boxCount;
  int32_t title;  // system string slot, -1 none
};
const ConfigWindowDescriptor& ConfigDescriptor(int32_t n);
int32_t ConfigSettingValue(ConfigSetting setting);

// ---- the conversation window
void SetConversation(int32_t mode, int32_t polygon, int32_t actor);
int32_t ConversationChoice();
void ConvAction(int32_t index);
void HideConversation(int hide);
// 1 while the conversation window is moved off the screen.
int ConversationHidden();
// The next showing places the window again.
void RepositionConversation();

// ---- the configuration windows
void OpenConfigWindow(int32_t n);
// A save could not be written: the player is told on a configuration window of its own.
void ShowSaveFailed();
// The configuration window shown, -1 none.
int32_t ConfigWindowNumber();
void FillSaveList(int32_t first);
void SaveFromMenu();
void RestoreFromMenu();
void SelectBox(int32_t index, int force);
int32_t SelectedBox();
int32_t FirstListed();
int32_t NewSaveOffset();
// The text of list slot `slot` ("" when it has none).
const char* ListSlotText(int slot);
// The description being typed, the cursor included.
const char* EditBuffer();
int32_t ConfigHitTest(int32_t x, int32_t y, int sliders);
void ActivateBox(int32_t code, int doubleClick);
void AddBoxes(int mode);
void ConfigSlider(int32_t motion, int phase);
void ListSlider(int32_t motion, int phase);
int ConfigTextInput(int character);
// The box chosen in the configuration windows (system variable 7).
int32_t ConfigurationBox();

// ---- what the inventory machinery asks of the configuration windows
// Input that reaches the open configuration window: the player event at a screen point.
void ConfigWindowInput(int event, POINT point);
void ConfigPointing(POINT point);
// The select button went down over the window: a slider drag may start.
void ConfigStartDrag(POINT point);
// The window was built: the list's frame and the boxes.
void ConfigWindowBuilt();
// Its display objects go.
void RemoveConfigObjects();
// Every tick while it is open: a held slider arrow.
void ConfigWindowTick();
// The open window was forgotten at opening; asked after it closed.
void ConfigWindowOpened();
void ConfigWindowClosed();
// Escape: the options menu opens after the window closes unless it is the options menu.
void ConfigEscape();

void ResetConfigWindows();
