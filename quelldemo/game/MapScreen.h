// The full-screen map shown instead of the view: the level's seen lines around a
// centre that follows the player, the player's arrow, and a panel of the owned
// weapons with their ammunition.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct PlayerState;

constexpr uint32_t kMapImages = 18;  // 0 the background, 1 the frame, 2-7 the weapon icons
constexpr uint32_t kMapPalette = 19;
constexpr uint32_t kMapFont = 20;
constexpr uint32_t kViewPalette = 4;
constexpr uint8_t kMapLineColour = 231;
constexpr uint8_t kMapArrowColour = 233;
// The window the lines are drawn in, and its centre pixel.
constexpr int kMapWindowLeft = 66, kMapWindowTop = 89;
constexpr int kMapWindowWidth = 508, kMapWindowHeight = 333;
constexpr int kMapCentreX = 254, kMapCentreY = 166;  // from the window's corner
constexpr Fixed kMinMapScale = kFixedOne / 2;
constexpr Fixed kMaxMapScale = 4 * kFixedOne;

extern Fixed MapScale;  // screen pixels per map unit

void InitMapScreen();
void MapScreenInput(PlayerState* player);
void DrawMapScreen();
// A line between points in pixels from the window's centre, y upward, clipped to
// the window.
void DrawMapLine(int x1, int y1, int x2, int y2, uint8_t colour);
