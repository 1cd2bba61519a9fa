// Shared by glim2dx's tests: a fresh program folder holding the sample data set, the
// host started on it, and a way to catch the program's fatal end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/testing.h"
#include "host/windows.h"
#include "FreshStart.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/Inventory.h"
#include "runtime/Library.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/Timers.h"
#include "runtime/UserEvents.h"
#include "runtime/Walking.h"
#include "tools/glim2dx/GlimChunks.h"
#include "tools/glim2dx/GlimData.h"

namespace glimtest {

inline std::string SampleSource() { return std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample"; }

// The program's window as WinMain makes it, with the given window procedure.
inline HWND OpenGameWindow(WNDPROC procedure) {
  WNDCLASSA wc{};
  wc.style = CS_BYTEALIGNCLIENT | CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.lpszClassName = "Marrowick";
  RegisterClassA(&wc);
  MainWindow = CreateWindowExA(WS_EX_TOPMOST, "Marrowick", "Marrowick 2", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0,
                               640, 480, nullptr, nullptr, nullptr, nullptr);
  return MainWindow;
}

struct Ending {
  bool ended = false;
  unsigned code = 0;
  std::string box;  // the last message box's text, as the host log writes it
};

inline std::string LastBoxText() {
  std::string text;
  for (const std::string& l : host::LogLines()) {
    size_t at = l.find(" text=\"");
    if (l.rfind("MessageBox ", 0) == 0 && at != std::string::npos) text = l.substr(at + 7, l.size() - at - 8);
  }
  return text;
}

// Runs f; reports whether the program ended in it, with what code and box.
inline Ending Catch(const std::function<void()>& f) {
  Ending e;
  try {
    f();
  } catch (const host::test::ProcessExit& x) {
    e.ended = true;
    e.code = x.code;
  }
  e.box = LastBoxText();
  return e;
}

// A program folder with the sample tree, the host started on it.
inline std::string StartOnSample(const std::string& name) {
  std::string dir = host::test::TempDir(name);
  glimdata::BuildSampleTree(SampleSource(), dir);
  ForgetEarlierRun();
  host::test::Start(dir, "glim2dx");
  return dir;
}

// An empty program folder, the host started on it.
inline std::string StartEmpty(const std::string& name) {
  std::string dir = host::test::TempDir(name);
  ForgetEarlierRun();
  host::test::Start(dir, "glim2dx");
  return dir;
}

// What the sample master script declares of the lead actor, for tests that enter the
// harbour, whose entrance stands him, without running the master script first.
inline void DeclareSampleLeadActor() {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(SampleSource() + "/master.chunks", 0, &labels, [](const std::string&) { return 0u; });
  SetLeadActor(1);
  RegisterMover(1);
  for (int32_t scale : {1, 2}) {
    int32_t reels[3][4];
    const char* kinds[3] = {"walk", "stand", "talk"};
    for (int k = 0; k < 3; ++k)
      for (int d = 0; d < 4; ++d)
        reels[k][d] = static_cast<int32_t>(labels.at(std::string("lead_") + kinds[k] + "_" + std::to_string(d) + "_" +
                                                      std::to_string(scale)));
    SetMoverWalkReels(GetMover(1), scale, reels[0]);
    SetMoverStandReels(GetMover(1), scale, reels[1]);
    SetMoverTalkReels(GetMover(1), scale, reels[2]);
  }
  SetMoverPalette(GetMover(1), glimdata::kLeadFirst, glimdata::kLeadColours);
}

// The player's control as a scene's scripts leave it: the pointer's state cleared,
// control reset, and given again when `on` (the pointer then stays at the mouse). The
// tag display stays as it was.
inline void SetPlayerControl(bool on) {
  const int tags = TagDisplayIsOn();
  ResetCursor();
  ResetControl();
  if (on) ControlOn();
  if (tags)
    TagDisplayOn();
  else
    TagDisplayOff();
}

// A label of the sample master file (file 0), as the master script's code names it.
inline DataHandle SampleMasterLabel(const std::string& name) {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(SampleSource() + "/master.chunks", 0, &labels, [](const std::string&) { return 0u; });
  return static_cast<DataHandle>(labels.at(name));
}

// The pointer as the game makes it: the sample cursor film declared as the master
// script does, the cursor's process started and run until its pointer exists (once a
// background's palette is there). False when it never came.
inline bool StartPointer(int passes = 4) {
  // The pointer of an earlier start goes first, with its state; control stays as it was.
  KillMatchingProcesses(PID_CURSOR, -1);
  SetPlayerControl(ControlIsOn());
  DeclareCursor(SampleMasterLabel("cursor_film"));
  ProcessCreate(PID_CURSOR, CursorProcess, nullptr, 0);
  for (int i = 0; i < passes && !CursorState().cursor; ++i) Scheduler();
  return CursorState().cursor != nullptr;
}

// The system pointer moved to (x, y) of the game's window and polled, and the game's
// pointer brought to it as its process does each tick.
inline void MovePointer(int x, int y) {
  SetCursorPos(x, y);
  PollMousePosition();
  CursorFollowMouse();
}

// The escape counter at n (1 or more), as the player's escapes bring it there from the
// start-up count.
inline void SetEscapeCount(int32_t n) {
  InitUserEvents();
  while (EscapeCount() < n) PlayerEvent(4, POINT{0, 0});
}

inline std::string ReadFile(const std::filesystem::path& p) {
  auto bytes = glimdata::ReadBytes(p);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace glimtest
