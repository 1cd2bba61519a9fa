// The process scheduler: all game logic runs as cooperative processes on the one
// thread, each on a stack of its own. One pass per engine tick visits the run list in
// order; a process keeps control until it sleeps, gives way or ends.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxProcesses = 74;
constexpr int kProcessParamBytes = 32;
// Deep enough for the deepest library call (file loads included) under the sanitizers.
constexpr size_t kProcessStackSize = 128 * 1024;

// Process states.
constexpr int32_t PROCESS_FREE = 0;
constexpr int32_t PROCESS_RUNNING = 1;
constexpr int32_t PROCESS_READY = 2;
constexpr int32_t PROCESS_SLEEPING = 3;

// Identifiers of the processes started at engine start.
constexpr int32_t PID_CURSOR = 0x60;
constexpr int32_t PID_INVENTORY = 0x80;
constexpr int32_t PID_MASTER = 0xC0;
// Bit of the processes that belong to the current scene.
constexpr int32_t PID_SCENE = 0x8000;

// A process body: takes its arguments from its parameter block and never returns; it
// ends with ProcessKill(CurrentProcess()).
typedef void (*ProcessBody)();

struct ProcessRecord {
  ProcessRecord* next;  // run list or free list
  void* context;        // where the suspended process resumes
  int32_t state;
  int32_t sleepCount;
  int32_t identifier;
  uint8_t parameters[kProcessParamBytes];
  ProcessBody body;
  // The record's own stack: [stackLimit, stackTop), a guard page below it.
  uint8_t* stackLimit;
  uint8_t* stackTop;
  void* sanitizerStack;  // the sanitizer's own record of the suspended stack
};

void InitScheduler();
// Readies a free record to begin at `start` (when given) with sleep count 1.
void InitProcessRecord(ProcessRecord* record, int32_t identifier, ProcessBody start, const void* parameters,
                       int length);
void Scheduler();

ProcessRecord* ProcessCreate(int32_t identifier, ProcessBody body, const void* parameters, int length);
void ProcessKill(ProcessRecord* process);
void AbortProcess(ProcessRecord* process);
void ReleaseProcess(ProcessRecord* process);
void ProcessSleep(ProcessRecord* process, int ticks);
void ProcessGiveWay(ProcessRecord* process);
void ProcessRunNext(ProcessRecord* process);
void ProcessRunFirst();
int KillMatchingProcesses(int32_t value, int32_t mask);

ProcessRecord* CurrentProcess();
int32_t GetProcessId(const ProcessRecord* process);
uint8_t* ProcessParameters(ProcessRecord* process);

typedef void (*ProcessEndCallback)(ProcessRecord* process);
void SetProcessEndCallback(ProcessEndCallback callback);

// The run list in order, for tests and the verbose report: the first record, or none.
ProcessRecord* FirstProcess();
int LiveProcessCount();
