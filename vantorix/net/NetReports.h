// The network's reports. A peer that keeps sending bad messages must not hold the
// game up box after box: while a session lives each text is shown once, and its later
// reports go to the host log only.
#pragma once

// Shows the report as AppPrintf does, or logs it when its text was shown already in
// this session.
void NetPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A session begins or ends: its texts may be shown again.
void NetReportsSessionBegins();
void NetReportsSessionEnds();
