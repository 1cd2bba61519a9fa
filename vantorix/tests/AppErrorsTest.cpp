// The application object's boxes and its two roads out: AppPrintf shows and goes on,
// AppErrorf shows and ends through the shut-down callback once one is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mmsystem.h"
#include "host/testing.h"
#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"

namespace {

std::vector<std::string> trace;

class AppErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    trace.clear();
    SetDataFolders(host::ProgramInstance());
    theApp.mainWindow = nullptr;
    theApp.shutdownCallback = nullptr;
    theApp.fatalEnd = false;
  }
  void TearDown() override {
    delete theSoundManager;
    theSoundManager = nullptr;
    theApp.shutdownCallback = nullptr;
    theApp.fatalEnd = false;
  }

  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& line : host::LogLines())
      if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line);
    return boxes;
  }
};

// The CD device the test opened, and whether it was closed before the shut-down ran.
MCIDEVICEID cdDevice = 0;
void RecordShutdown() {
  if (cdDevice && mciSendCommand(cdDevice, MCI_STOP, 0, 0) == MCIERR_INVALID_DEVICE_ID) trace.emplace_back("CD closed");
  trace.emplace_back("shutdown callback");
}

TEST_F(AppErrors, AppPrintfShowsOneSystemModalBoxCaptionedTitleAlert) {
  AppPrintf(&theApp, "Cannot open %s!", "SPLASHQM");
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("caption=\"Vantorix Alert\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("text=\"Cannot open SPLASHQM!\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("type=0x11010"), std::string::npos) << boxes[0];  // error icon, system modal, foreground
  EXPECT_TRUE(theApp.strings.Scratch().IsEmpty());
}

TEST_F(AppErrors, FormatMayBeAStringTableId) {
  theApp.Message(nullptr, MAKEINTRESOURCE(kStringOutOfMemory));
  theApp.Message(nullptr, "%d left", 3);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("text=\"Out of memory!\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("text=\"3 left\""), std::string::npos) << boxes[1];
}

TEST_F(AppErrors, BoxShowsTheCursorForItsDurationAndPutsTheStateBack) {
  ShowSystemCursor(false);  // a match hides it
  AppPrintf(&theApp, "during a match");
  EXPECT_TRUE(gameOwnsScreen);    // hidden again after the box
  EXPECT_LT(ShowCursor(FALSE), -1);  // the display count stayed negative
  ShowCursor(TRUE);
  ShowSystemCursor(true);
  AppPrintf(&theApp, "between screens");
  EXPECT_FALSE(gameOwnsScreen);
  EXPECT_GE(ShowCursor(TRUE), 1);
  ShowCursor(FALSE);
}

TEST_F(AppErrors, AppErrorfBeforeTheMainWindowShowsItsBoxAndReturns) {
  AppErrorf(&theApp, "too early %d", 1);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(theApp.FatalEnd());
}

TEST_F(AppErrors, AppErrorfStopsTheCdThenRunsTheShutdownCallback) {
  theSoundManager = new CSoundManager;
  ASSERT_EQ(theSoundManager->PlayCDTrack(2), 0);  // the sample disc's music
  cdDevice = static_cast<MCIDEVICEID>(theSoundManager->cdDevice);
  theApp.SetMainWindow(nullptr, nullptr, RecordShutdown);
  trace.clear();
  AppErrorf(&theApp, "BAD SURFACE NORMAL - %s", "ramp");
  cdDevice = 0;
  EXPECT_EQ(trace, (std::vector<std::string>{"CD closed", "shutdown callback"}));
  EXPECT_TRUE(theApp.FatalEnd());
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("text=\"BAD SURFACE NORMAL - ramp\""), std::string::npos);
}

TEST_F(AppErrors, SetMainWindowStoresThenRunsTheInitCallback) {
  static HWND seen;
  seen = nullptr;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  theApp.SetMainWindow(window, [] { seen = theApp.mainWindow; }, RecordShutdown);
  EXPECT_EQ(seen, window);
  EXPECT_EQ(theApp.shutdownCallback, &RecordShutdown);
  theApp.mainWindow = nullptr;
}

TEST_F(AppErrors, ShowLastErrorShowsTheSystemTextUnformatted) {
  // A system text holding a per-cent sign shows as it stands, not as a format.
  SetLastError(ERROR_BAD_EXE_FORMAT);
  theApp.ShowLastError();
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("text=\"%1 is not a valid Win32 application."), std::string::npos) << boxes[0];
}

TEST_F(AppErrors, StartUpCallbackWithoutAWindowSaysSoAndSetsNoLights) {
  struct Case {
    bool window;
    float lightY;  // light A's y once the lights are set
    size_t boxes;
  } cases[] = {{false, 0.0f, 1}, {true, -0.8387f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    trace.clear();
    RenderState.lightA = {};
    HWND window = c.window ? CreateWindowEx(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)
                           : nullptr;
    theApp.SetMainWindow(window, InitApp, nullptr);
    EXPECT_NEAR(RenderState.lightA.y, c.lightY, 1e-4);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (!boxes.empty()) {
      EXPECT_NE(boxes[0].find("text=\"InitApp - Null window handle.\""), std::string::npos) << boxes[0];
    }
    theApp.mainWindow = nullptr;
    if (window) DestroyWindow(window);
  }
}

TEST_F(AppErrors, OutOfMemoryBeforeTheMainWindowEndsTheProgramWithFailure) {
  // Before the window the fatal path returns; the handler must end the program
  // instead of letting the allocation retry into another box.
  try {
    OutOfMemoryHandler();
    FAIL() << "the handler returned";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, kFatalExitCode);
  }
  EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
