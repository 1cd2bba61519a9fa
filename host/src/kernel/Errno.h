// Win32 error codes for the C library's errno values, shared by the file calls.
#pragma once

#include "host/wintypes.h"

// The code a full disk or a file grown past its limit gives.
#define ERROR_DISK_FULL 112L

namespace host {

DWORD ErrorFromErrno(int e);  // the Win32 error code of a failed C library call's errno
void SetErrorFromErrno();     // the last error from errno

}  // namespace host
