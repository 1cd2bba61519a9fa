// Scrolling: the scroll process follows the focus actor into the margins near the
// screen's edges and glides playfield 0 a fixed distance that way, held by the
// background's edges and the scene's no-scroll lines; scripts may scroll to a point.
#pragma once

#include <cstdint>

// The saved form: both line tables, their counts and the seven parameters.
constexpr int kScrollStateBytes = 276;
constexpr int kMaxNoScrollLines = 10;

// Parameters in the order of system variables 13-19.
enum ScrollParameter {
  SCROLL_X_MARGIN,
  SCROLL_X_DISTANCE,
  SCROLL_X_SPEED,
  SCROLL_TOP_MARGIN,
  SCROLL_BOTTOM_MARGIN,
  SCROLL_Y_DISTANCE,
  SCROLL_Y_SPEED,
  SCROLL_PARAMETERS
};

// Body of the scene's scroll process.
void ScrollProcess();
void SetScrollFocus(int32_t actor);
int32_t ScrollFocus();
// A vertical (x1 = x2) or horizontal (y1 = y2) line no scroll crosses; slanting lines
// and lines past the tenth of a kind are ignored.
void AddNoScrollLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Speeds of 0 take the parameter speeds.
void ScrollTo(int32_t x, int32_t y, int32_t xSpeed, int32_t ySpeed);
void StopScroll();
int IsScrolling();
// All seven 0 reads system variables 13-19 again; else each nonzero value replaces its parameter.
void SetScrollParameters(const int32_t* seven);
void ReadScrollParameters();
int32_t GetScrollParameter(int parameter);
void ResetScroll();
void StartPointerFollow();
void StopPointerFollow();
int PointerFollowsScroll();
void SaveScrollState(uint8_t* block);
void RestoreScrollState(const uint8_t* block);
