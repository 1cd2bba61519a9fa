// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

bool StandInRecording;
std::vector<std::string> StandInCalls;
