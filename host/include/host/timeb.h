// The C run time's _ftime: the wall clock in seconds since 1970 and milliseconds,
// with the time zone as the program would see it.
#pragma once

#include <cstdint>

struct _timeb {
  int64_t time;            // seconds since 1970, UTC
  unsigned short millitm;  // milliseconds
  short timezone;          // minutes west of UTC
  short dstflag;           // daylight saving time in force
};

void _ftime(struct _timeb* out);
