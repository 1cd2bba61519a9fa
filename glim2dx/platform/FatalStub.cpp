// Stand-in for the fatal-error unit until it is built: ends the program with the code.
#include "host/windows.h"
#include "platform/Fatal.h"

void FatalError(int code, const char*) { ExitProcess(static_cast<UINT>(code)); }
