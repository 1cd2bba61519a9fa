// Stand-in for the set-up dialog's handlers of the position and readiness messages
// until the dialog is built: each takes the message and does nothing.
#include "net/NetSetup.h"

void OnPositionRequest(DPID, int) {}
void OnAccept(int) {}
void OnReject(int) {}
void OnReady(int) {}
void OnStartCheck() {}
