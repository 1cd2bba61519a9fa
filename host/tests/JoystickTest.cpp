#include <gtest/gtest.h>

#include "host/joystick.h"

TEST(Joystick, NoDeviceIsAttached) {
  EXPECT_EQ(joyGetNumDevs(), 0u);
  JOYCAPS caps;
  JOYINFO info;
  JOYINFOEX ex = {};
  ex.dwSize = sizeof ex;
  EXPECT_EQ(sizeof ex, 52u);
  EXPECT_EQ(joyGetDevCaps(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  EXPECT_EQ(joyGetPos(0, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  EXPECT_EQ(joyGetPosEx(0, &ex), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  EXPECT_EQ(joyGetPosEx(0, nullptr), static_cast<MMRESULT>(JOYERR_PARMS));
}
