// _ftime over the backend's wall clock. A headless run's wall clock is UTC.
#include <ctime>

#include "host/timeb.h"
#include "kernel/Backend.h"

void _ftime(struct _timeb* out) {
  if (!out) return;
  host::Backend& b = host::TheBackend();
  int64_t us = b.WallClockMicros();
  out->time = us / 1000000;
  out->millitm = static_cast<unsigned short>((us / 1000) % 1000);
  out->timezone = 0;
  out->dstflag = 0;
  if (!b.WallClockIsLocal()) return;
  time_t secs = static_cast<time_t>(out->time);
  struct tm local;
  localtime_r(&secs, &local);
  out->timezone = static_cast<short>(-local.tm_gmtoff / 60);
  out->dstflag = static_cast<short>(local.tm_isdst > 0);
}
