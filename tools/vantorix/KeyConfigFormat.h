// Key configuration files and "Prefs.txt" as the game reads them: 40 binding lines
// "flags key index: ", the first four physics settings, the "@v02" line with the
// Impactview option and five more settings, and four tuning vectors.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace vxdata {

struct KeyConfigBinding {
  int flags, key, listIndex;
};

struct KeyConfigFile {
  std::array<KeyConfigBinding, 40> bindings{};
  // Force Increment, Maximum Acceleration, Maximum Speed, Force Relaxation Factor.
  std::array<float, 4> motion{1, 1, 1, 1};
  int impactview = 0;
  // Bandwidth, Net tracking "stiffness", Stop Force Factor, Speed Burst Factor, View Steepness Factor.
  std::array<float, 5> settings{1, 1, 1, 1, 2};
  std::array<std::array<float, 3>, 4> vectors{};
};

inline std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// The file's text, lines ended with CR LF as the game's own writer ends them.
inline std::string KeyConfigText(const KeyConfigFile& c) {
  std::string out;
  for (const KeyConfigBinding& b : c.bindings)
    out += std::to_string(b.flags) + " " + std::to_string(b.key) + " " + std::to_string(b.listIndex) + ": \r\n";
  out += " ";
  for (float v : c.motion) out += " " + Number(v);
  out += "\r\n  @v02 " + std::to_string(c.impactview);
  for (float v : c.settings) out += " " + Number(v);
  out += " :\r\n";
  for (const auto& v : c.vectors) out += " " + Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]) + " :\r\n";
  return out;
}

// The built-in bindings of the game, in function order.
inline KeyConfigFile DefaultKeyConfig() {
  enum { kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kReturn = 13, kSpace = 32, kTab = 9, kEscape = 27 };
  enum { kRButton = 2, kF2 = 113, kF4 = 115, kF7 = 118, kF8 = 119 };
  KeyConfigFile c;
  c.bindings = {{{1, kUp, 0},     {1, kDown, 1},    {1, kLeft, 2},     {1, kRight, 3},   {5, kLeft, 2},
                 {5, kRight, 3},  {5, kUp, 0},      {1, kReturn, 4},   {1, kSpace, 7},   {9, kLeft, 2},
                 {9, kRight, 3},  {9, kUp, 0},      {1, 0, 58},        {1, 0, 58},       {1, 0, 58},
                 {1, 0, 58},      {1, 'Q', 36},     {1, 'X', 42},      {5, 'X', 42},     {1, 'Y', 43},
                 {5, 'Y', 43},    {1, 'Z', 44},     {5, 'Z', 44},      {1, kTab, 6},     {1, 'A', 22},
                 {1, kEscape, 5}, {1, kRButton, 9}, {1, 'E', 26},      {1, 'F', 27},     {1, kF2, 11},
                 {1, kF4, 13},    {1, kF7, 16},     {1, kF8, 17},      {1, kReturn, 4},  {1, kSpace, 7},
                 {1, 'C', 24},    {1, 'O', 32},     {5, kReturn, 4},   {1, 'B', 23},     {5, 'B', 23}}};
  return c;
}

// The joystick file: the stick's buttons stand for the game pad's four, and the
// camera gets a steeper view.
inline KeyConfigFile JoystickKeyConfig() {
  KeyConfigFile c = DefaultKeyConfig();
  c.bindings[12] = {1, 32, 7};   // GamePad A: Space Bar
  c.bindings[13] = {1, 'C', 24};  // GamePad B: c
  c.bindings[14] = {1, 'D', 25};  // GamePad C: d
  c.bindings[15] = {1, 'S', 38};  // GamePad D: s
  c.impactview = 1;
  c.settings[4] = 2.5f;
  c.vectors[0] = {0, 1.5f, -4};
  return c;
}

inline const char* PreferencesName() { return "Prefs.txt"; }
inline const char* KeyboardConfigName() { return "Data\\DftKeybd.cfg"; }
inline const char* JoystickConfigName() { return "Data\\DftStick.cfg"; }

}  // namespace vxdata
