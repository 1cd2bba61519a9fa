// Keyboard and mouse state shared by the queue and the input code.
#pragma once

#include "host/winuser.h"

namespace host {

// The queue calls this for each input message it hands out, so that GetKeyState
// follows the messages read, and WM_SETCURSOR goes out ahead of mouse messages.
void NoteInputMessageRead(const MSG& msg);
POINT CursorScreenPos();
// The windows under the pointer changed (a modal dialog came or went): the pointer
// takes the shape of the window now under it, as a move there would give.
void RefreshCursorUnderPointer();
// The character a key down gives with the current shift states; 0 for none.
int CharForKey(int vk);

}  // namespace host
