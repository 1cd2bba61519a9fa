// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

#include "platform/Input.h"

bool StandInRecording;
std::vector<std::string> StandInCalls;

// ---- cursor: the mouse position stands for the cursor, and the player has control.
int StandInControlOn = 1;
void GetCursorPosition(int* x, int* y, int) {
  POINT p{};
  GetMousePos(&p);
  *x = p.x;
  *y = p.y;
}
int ControlIsOn() { return StandInControlOn; }
