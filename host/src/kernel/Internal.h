// Shared pieces of the host kernel.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "host/wintypes.h"

namespace host {

// ---- start-up state
const std::string& ProgramDir();   // host folder of drive C:
const std::string& ProgramName();  // base name of the program file
const std::string& CommandLineText();
bool IsMainThread();

// ---- clock events: multimedia timers and scripted input, run in time order
uint64_t NextTimerDue();        // UINT64_MAX when none
void RunDueTimers(uint64_t now);
uint64_t NextScriptDue();       // UINT64_MAX when none
void RunDueScript(uint64_t now);
void CheckExitDeadline(uint64_t now);
void ResetTimers();
void ResetScript();
void LoadScriptText(const std::string& text, const std::string& origin);

// ---- a program's own waiting loops (Waiting.cpp), main thread only
void NoteOtherHostCall();  // a message call, a sleep, a timer period: not a clock read
// A picture was presented; `drawn` false when only its colours changed (a fade's step).
void NotePresented(bool drawn = true);
// A clock read at `now`: in a long run of reads with nothing else between, waits for
// the clock's next millisecond first, where the backend can. Answers the time.
uint64_t SpinClockRead(uint64_t now);
// A look at the queue found it empty at `now`: in a long or tight run of such looks
// with no picture presented, waits a little for input, another thread, a timer or the
// clock's next millisecond, where the backend can. Answers whether it waited.
bool SpinEmptyLook(uint64_t now);
// When such a wait ends at the latest: `watchesClock`, the loop reads the clock between
// its looks; `presentedAt`, when it last presented; `timer` and `windowTimer`, when the
// next multimedia and window timers are due (UINT64_MAX for none).
uint64_t EmptyLookWaitEnd(uint64_t now, bool watchesClock, uint64_t presentedAt, uint64_t timer, uint64_t windowTimer);
// Any thread: the main thread waits in such a look and wakes by itself no later than `t`.
bool MainWakesBy(uint64_t t);

// ---- exit
[[noreturn]] void EndProgram(UINT code);
void WatchStopSignals();  // SIGTERM and SIGINT, for a program's own process
void TakeStopOnClock();   // a stop the message calls left untaken ends the program here
void ResetExitState(bool catchExits);
void ReleaseHeldAtoms();  // a process's end lets go of every atom it holds

// ---- message boxes
int DefaultMessageBoxAnswer(UINT type);
bool MessageBoxHasButton(UINT type, int answer);
int TakeQueuedMessageBoxAnswer();  // 0 when none
void ResetMessageBoxQueue();
void QueueMessageBoxAnswerValue(int answer);
int MessageBoxAnswerByName(const std::string& name);  // 0 when unknown

// ---- misc
void ResetLog();
bool LogHas(const std::string& text);  // a line of the log holds the text
void ResetPriorities();
void ResetPaths();
std::string ToLower(std::string s);
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace host
