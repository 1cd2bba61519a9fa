// The started shell with a program folder of its own: the sample set, with the
// preferences file and the joysticks the test asks for.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrontEndTestFixture.h"
#include "shell/JoystickManager.h"
#include "shell/KeyConfig.h"
#include "shell/KeyboardController.h"
#include "shell/MainWndProc.h"

class KeyInputFixture : public FrontEndFixture {
 protected:
  // What "Prefs.txt" holds (null: no such file) and how many joysticks are attached.
  virtual const char* Preferences() { return "Data\\DftKeybd.cfg"; }
  virtual int JoystickCount() { return 0; }

  std::string ProgramFolder() override {
    namespace fs = std::filesystem;
    folder = host::test::TempDir("key-input");
    fs::path from = fs::path(DX_PROGRAM_DIR);
    fs::create_directories(fs::path(folder) / "Data");
    for (const auto& entry : fs::directory_iterator(from / "Data"))
      if (entry.path().filename() != "Prefs.txt")
        fs::create_symlink(entry.path(), fs::path(folder) / "Data" / entry.path().filename());
    if (fs::exists(from / "CD")) fs::create_directory_symlink(from / "CD", fs::path(folder) / "CD");
    if (const char* text = Preferences()) WriteFile("Data/Prefs.txt", text);
    return folder;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::remove(folder + "/" + name);
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void SetUp() override {
    joystick1Device = joystick2Device = evenSlotPlayer = oddSlotPlayer = -1;
    lastStickX = lastStickY = 0;
    alternateKeys = 0;
    keyConfigName = kKeyboardConfigFile;
    std::memset(KeyBindings, 0, sizeof KeyBindings);
    host::SetSetting("JOYSTICKS", std::to_string(JoystickCount()));
    FrontEndFixture::SetUp();
  }
  void TearDown() override {
    FrontEndFixture::TearDown();
    host::SetSetting("JOYSTICKS", "");
  }

  void RunMatch() {
    theApp.RequestedScreen = kScreenRunning;
    theSceneman->runState = 1;
  }
  // Runs the message queue dry.
  void Drain() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Runs one script line at `at` (absolute ms) and the clock on until just after it.
  void PlayAt(DWORD at, const std::string& line) {
    host::test::LoadScript(std::to_string(at) + " " + line + "\n");
    while (timeGetTime() < at + 5) {
      host::test::AdvanceMs(1);
      Drain();
    }
  }
  std::vector<std::string> LogWith(const std::string& start) {
    std::vector<std::string> out;
    for (const std::string& line : host::LogLines())
      if (line.rfind(start, 0) == 0) out.push_back(line);
    return out;
  }

  std::string folder;
};

// A keyboard controller in the world's slot 86 that writes down the actions it posts
// to itself, with the clock at each.
struct PostedAction {
  int action, third, sender, flag;
  DWORD at;
};
class RecordingKeyboard : public CKeyboardController {
 public:
  RecordingKeyboard() : CKeyboardController(86, Definition()) {}
  void HandleMessage(int message, int value, int third, int sender, int flag) override {
    if (message == kMessageAction) posts.push_back({value, third, sender, flag, timeGetTime()});
  }
  std::vector<PostedAction> posts;

 private:
  static CObjectDef& Definition() {
    static CObjectDef d("null");
    return d;
  }
};

// Puts the recording controller in slot 86 in place of the world's.
inline RecordingKeyboard* InstallRecordingKeyboard() {
  CGameObject* old = theSceneman->ObjectAt(86);
  if (old) {
    theSceneman->Deactivate(86);
    theSceneman->RemoveObject(86);
    for (auto& device : theSceneman->inputDevices)
      if (device == old) device = nullptr;
    delete old;
  }
  auto* keys = new RecordingKeyboard;
  theSceneman->AddObject(86, keys);
  theKeyboardController = keys;
  return keys;
}
