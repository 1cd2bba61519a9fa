// "Prefs.txt" and the key configuration files on the start-up road, and the
// "Configure Keyboard" dialog scripted by control id.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KeyInputTestFixture.h"
#include "host/filesizelimit.h"
#include "graphics/Vector.h"
#include "shell/ControlsDialog.h"
#include "plans/AnimCameraActions.h"
#include "tools/vantorix/KeyConfigFormat.h"
#include "world/Motion.h"

namespace {

bool AnyBoxWith(const std::string& text);

// Keeps only the log lines that begin with "MessageBox " and cuts each to the part from "text="
// on, so a search cannot match what stands before the text. Such a line must hold "text=", for
// substr throws when find answers npos.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox ", 0) == 0) out.push_back(line.substr(line.find("text=")));
  return out;
}

// Looks through all boxes in the log, whereas the checks on BoxTexts().back() concern only the
// latest one.
bool AnyBoxWith(const std::string& text) {
  for (const std::string& box : BoxTexts())
    if (box.find(text) != std::string::npos) return true;
  return false;
}

class KeyConfig : public KeyInputFixture {
 protected:
  const char* Preferences() override { return preferences; }
  const char* preferences = "Data\\DftKeybd.cfg";
};

TEST_F(KeyConfig, TheSampleFilesReadBackAsTheBuilderWroteThem) {
  // The loaded table is held against two sources: the program's built-in bindings, in all three
  // fields, and the builder's table, in the key alone.
  vxdata::KeyConfigFile keyboard = vxdata::DefaultKeyConfig();
  for (int i = 0; i < kKeyBindingCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(KeyBindings[i].flags, DefaultKeyBindings[i].flags);
    EXPECT_EQ(KeyBindings[i].key, DefaultKeyBindings[i].key);
    EXPECT_EQ(KeyBindings[i].listIndex, DefaultKeyBindings[i].listIndex);
    EXPECT_EQ(KeyBindings[i].key, keyboard.bindings[static_cast<size_t>(i)].key);
  }
  // The joystick file, read as the dialog's radio button reads it.
  LoadKeyConfig(window, kJoystickConfigFile, kKeyboardConfigFile, KeyBindings);
  vxdata::KeyConfigFile stick = vxdata::JoystickKeyConfig();
  EXPECT_EQ(KeyBindings[12].key, stick.bindings[12].key);
  EXPECT_EQ(KeyBindings[15].listIndex, stick.bindings[15].listIndex);
  // The file carries view settings and plan vectors besides the bindings, and one load sets them
  // all.
  EXPECT_EQ(impactviewOn, 1);
  EXPECT_FLOAT_EQ(viewSteepnessFactor, 2.5f);
  EXPECT_FLOAT_EQ(PlanVectors[0].y, 1.5f);
  EXPECT_FLOAT_EQ(PlanVectors[0].z, -4.0f);
  // Loading the keyboard file again must overwrite what the joystick file left: impactviewOn goes
  // from 1 back to 0 and the steepness from 2.5 to 2.0.
  LoadKeyConfig(window, kKeyboardConfigFile, kKeyboardConfigFile, KeyBindings);
  EXPECT_EQ(impactviewOn, 0);
  EXPECT_FLOAT_EQ(viewSteepnessFactor, 2.0f);
}

TEST_F(KeyConfig, ConfigurationTextsOfEveryShape) {
  vxdata::KeyConfigFile full = vxdata::DefaultKeyConfig();
  // 70000 does not fit in 16 bits and comes back as 70000 - 65536 = 4464, the value the cases
  // expect for the first key.
  full.bindings[0] = {9, 70000, -2};  // numbers go into 16 bits
  full.motion = {1.5f, 2, 3, 4};
  full.impactview = 1;
  // The fifth setting, 9, is what the cases expect in viewSteepnessFactor. Likewise the first
  // motion number, 1.5, belongs to forceIncrement and the last vector's z, 12, to
  // PlanVectors[3].z.
  full.settings = {5, 6, 7, 8, 9};
  full.vectors = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  const std::string text = vxdata::KeyConfigText(full);
  struct Case {
    const char* what;
    std::string text;
    // The first binding's key and the last binding's flags show how far reading came. With the
    // text cut at 30 characters the first key is already 4464, while the last flags keep their 77.
    int16_t firstKey, lastFlags;
    // force changes as soon as the motion numbers are read; steepness, lastVectorZ and impactview
    // need the "@v02" part. Under "@v03" that part's numbers are left alone, so the force is 1.5
    // but the steepness stays 0.5.
    float force, steepness, lastVectorZ;
    int impactview;
  } cases[] = {
      {"whole", text, static_cast<int16_t>(70000), 5, 1.5f, 9, 12, 1},
      {"empty: everything kept", "", 77, 77, 0.25f, 0.5f, 0.75f, 3},
      {"cut in the bindings", text.substr(0, 30), static_cast<int16_t>(70000), 77, 0.25f, 0.5f, 0.75f, 3},
      {"cut after the bindings", text.substr(0, text.find("  @v02") - 6), static_cast<int16_t>(70000), 5, 1.5f,
       0.5f, 0.75f, 3},
      {"another version", text.substr(0, text.find("@v02")) + "@v03 0 1 1 1 1 1 :", static_cast<int16_t>(70000), 5,
       1.5f, 0.5f, 0.75f, 3},
      {"words where numbers go", "x y z: " + text, 77, 77, 0.25f, 0.5f, 0.75f, 3},
      {"a Ctrl-Z ends the text", text.substr(0, 100) + "\x1a" + text.substr(100), static_cast<int16_t>(70000), 77,
       0.25f, 0.5f, 0.75f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The values set here differ from those in the text, so a field that was not read can be told
    // from one that was. They are set anew for each case because the load before has changed these
    // globals.
    for (KeyBinding& b : KeyBindings) b = KeyBinding{77, 77, 77};
    forceIncrement = 0.25f;
    viewSteepnessFactor = 0.5f;
    PlanVectors[3].z = 0.75f;
    impactviewOn = 3;
    WriteFile("Data/Test.cfg", c.text);
    // The answer is 1 for every shape, even for an empty text or one with words in it, so it does
    // not tell whether the file was complete.
    EXPECT_EQ(LoadKeyConfig(window, "Data\\Test.cfg", kKeyboardConfigFile, KeyBindings), 1);
    EXPECT_EQ(KeyBindings[0].key, c.firstKey);
    EXPECT_EQ(KeyBindings[39].flags, c.lastFlags);
    EXPECT_FLOAT_EQ(forceIncrement, c.force);
    EXPECT_FLOAT_EQ(viewSteepnessFactor, c.steepness);
    EXPECT_FLOAT_EQ(PlanVectors[3].z, c.lastVectorZ);
    EXPECT_EQ(impactviewOn, c.impactview);
  }
  // The loop leaves the last case's values in the globals; this load replaces them with the
  // keyboard file's.
  LoadKeyConfig(window, kKeyboardConfigFile, kKeyboardConfigFile, KeyBindings);
}

TEST_F(KeyConfig, AMissingConfigurationFileEndsTheProgram) {
  // The end of the program reaches the test as a ProcessExit exception. If none comes, FAIL()
  // records the failure and returns from the test at once.
  try {
    LoadKeyConfig(window, "Data\\Nothing.cfg", kKeyboardConfigFile, KeyBindings);
    FAIL() << "a missing configuration file did not end the program";
  } catch (const host::test::ProcessExit&) {
  }
  EXPECT_NE(BoxTexts().back().find("Configuration file \"Data\\Nothing.cfg\" is missing or cannot be opened."),
            std::string::npos);
  window = nullptr;
}

struct PrefsCase {
  const char* what;
  const char* prefs;  // null: no file
  // Null where `ends` is true, since that branch of the loop never compares the name.
  const char* name;   // the key configuration file taken
  const char* box;    // the box shown, or null
  // Picks the branch of the loop: true calls LoadPreferences directly and expects false with a
  // box, false goes through the whole SetUp and checks the name taken.
  bool ends;
};

class PrefsRoads : public KeyInputFixture {
 protected:
  const char* Preferences() override { return prefs; }
  const char* prefs = nullptr;
};

TEST_F(PrefsRoads, ThePreferencesFileNamesTheConfiguration) {
  // 5 + 295 = 300 characters, more than the 259 that are read.
  const std::string longName = "Data\\" + std::string(295, 'a');
  const PrefsCase cases[] = {
      {"missing", nullptr, "Data\\DftKeybd.cfg", "is missing or cannot be opened.", false},
      {"a name and more", "Data\\DftStick.cfg and the rest\r\n", "Data\\DftStick.cfg", nullptr, false},
      {"blanks first", "  \r\n\tData\\DftStick.cfg", "Data\\DftStick.cfg", nullptr, false},
      {"empty", "", nullptr, "Zero bytes read from ", true},
      {"only blanks", " \r\n ", nullptr, "Zero bytes read from ", true},
  };
  // The framework has already run SetUp with `prefs` null. That start is taken down first, because
  // each case makes its own.
  FrontEndFixture::TearDown();
  for (const PrefsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before either branch starts the program, for Preferences() is the only way the
    // case's text gets there.
    prefs = c.prefs;
    if (c.ends) {
      // The world is not up yet when the preferences are read: the error box shows
      // and the start-up goes on without ending (no main window to end).
      host::test::Start(ProgramFolder(), "vantorix", "-w");
      SetDataFolders(host::ProgramInstance());
      EXPECT_FALSE(LoadPreferences(nullptr, "Prefs.txt"));
      EXPECT_TRUE(AnyBoxWith(c.box));
      continue;
    }
    SetUp();
    // The name is the first word of the file: blanks, tabs and line ends before it are skipped,
    // and what follows the next blank is dropped. Without a file the keyboard configuration is
    // taken.
    EXPECT_STREQ(keyConfigName, c.name);
    // Checked both ways: the box must show for the missing file and must not show for the others.
    // The missing case runs first, so its box may not linger in the log of the next start.
    EXPECT_EQ(AnyBoxWith("Prefs.txt\" is missing or cannot be opened."), c.box != nullptr);
    KeyInputFixture::TearDown();
  }
  // The word is read to at most 259 characters: a longer one names a file cut short.
  host::test::Start(ProgramFolder(), "vantorix", "-w");
  SetDataFolders(host::ProgramInstance());
  WriteFile("Data/Prefs.txt", longName);
  // "Data\" and 254 letters make 259 characters, so this empty file bears exactly the name that is
  // left after the cut.
  WriteFile("Data/" + std::string(254, 'a'), "");
  EXPECT_TRUE(LoadPreferences(nullptr, "Prefs.txt"));
  EXPECT_EQ(std::string(keyConfigName.c_str()), longName.substr(0, 259));
  // `prefs` still holds the blanks of the last case. A usable name is needed for the SetUp below,
  // which leaves a started program for the framework's own TearDown.
  prefs = "Data\\DftKeybd.cfg";
  SetUp();
}

TEST_F(KeyConfig, SavePreferencesWritesTheNameForTheNextStart) {
  EXPECT_TRUE(SavePreferences(window, "Data\\DftStick.cfg"));
  // The file holds the bare name, with no line end after it.
  EXPECT_EQ(ReadFile("Data/Prefs.txt"), "Data\\DftStick.cfg");
  // A name is written as it stands, never as a format.
  EXPECT_TRUE(SavePreferences(window, "%s%n"));
  EXPECT_EQ(ReadFile("Data/Prefs.txt"), "%s%n");
  // A preferences file that cannot be made: the error is shown and false answered.
  std::filesystem::remove(folder + "/Data/Prefs.txt");
  // A folder under the file's name makes the write fail. The file from the saves above has to be
  // removed first, or the folder could not be created.
  std::filesystem::create_directory(folder + "/Data/Prefs.txt");
  EXPECT_FALSE(SavePreferences(window, "Data\\DftStick.cfg"));
  // An ASSERT, not an EXPECT: it leaves the test here when there is no box, since back() on an
  // empty vector is undefined.
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_NE(BoxTexts().back().find("Access is denied."), std::string::npos) << BoxTexts().back();
}

TEST_F(KeyConfig, AFailedWriteLeavesThePreferencesAsTheyWere) {
  namespace fs = std::filesystem;
  const std::string old = "Data\\DftKeybd.cfg";
  WriteFile("Data/Prefs.txt", old);
  // The temporary file's name taken by a folder: the open's own error is shown, never success.
  fs::create_directory(folder + "/Data/Prefs.txt.tmp");
  EXPECT_FALSE(SavePreferences(window, "Data\\DftStick.cfg"));
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_NE(BoxTexts().back().find("Access is denied."), std::string::npos) << BoxTexts().back();
  EXPECT_EQ(ReadFile("Data/Prefs.txt"), old);
  // Frees the temporary name again, or the second half would meet the same open error instead of
  // the full disk.
  fs::remove(folder + "/Data/Prefs.txt.tmp");
  // A file that cannot grow, as on a full disk: the program ends with the box, and the
  // next start still finds the old name.
  bool ended = false;
  {
    // `full` lives only in the inner block, so the limit object is gone before the checks below
    // read the files.
    host::test::FileSizeLimit full(0);
    try {
      SavePreferences(window, "Data\\DftStick.cfg");
    } catch (const host::test::ProcessExit&) {
      ended = true;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(AnyBoxWith("Zero bytes written to Preferences!"));
  EXPECT_EQ(ReadFile("Data/Prefs.txt"), old);
  // The failed save must not leave its temporary file behind either.
  for (const auto& entry : fs::directory_iterator(folder + "/Data"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  window = nullptr;
}

// ---- the dialog

// What the dialog showed when its Accept or Cancel came.
struct Shown {
  // The dialog cannot give these starting values: a check state is 0, 1 or 2 and a list without a
  // selection answers -1. A 9 or -9 in a failure therefore means that neither Accept nor Cancel
  // arrived.
  UINT keyboardRadio = 9, joystickRadio = 9, ctrl = 9, shift = 9;
  int function = -9, key = -9, functions = 0, keys = 0;
  std::string customFile = "?";
};
// A global, because the dialog procedure is a plain callback and Run passes it no pointer to the
// test.
Shown g_shown;

// Reads the controls before handing the message on, since ControlsDlgProc may close the dialog on
// Accept or Cancel. Every message is passed on unchanged, so the dialog behaves as without the
// watcher.
INT_PTR CALLBACK WatchedControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    g_shown.keyboardRadio = IsDlgButtonChecked(dialog, kControlKeyboardFile);
    g_shown.joystickRadio = IsDlgButtonChecked(dialog, kControlJoystickFile);
    g_shown.ctrl = IsDlgButtonChecked(dialog, kControlCtrl);
    g_shown.shift = IsDlgButtonChecked(dialog, kControlShift);
    g_shown.function = static_cast<int>(SendDlgItemMessage(dialog, kControlFunctions, CB_GETCURSEL, 0, 0));
    g_shown.key = static_cast<int>(SendDlgItemMessage(dialog, kControlKeys, CB_GETCURSEL, 0, 0));
    g_shown.functions = static_cast<int>(SendDlgItemMessage(dialog, kControlFunctions, CB_GETCOUNT, 0, 0));
    g_shown.keys = static_cast<int>(SendDlgItemMessage(dialog, kControlKeys, CB_GETCOUNT, 0, 0));
    char text[128] = "";
    GetDlgItemText(dialog, kControlCustomFile, text, sizeof text);
    g_shown.customFile = text;
  }
  return ControlsDlgProc(dialog, message, wParam, lParam);
}

class ControlsDialog : public KeyConfig {
 protected:
  // Runs the dialog over the main window with the script's lines, one each 20 ms.
  INT_PTR Run(const std::vector<std::string>& lines) {
    g_shown = Shown{};
    std::string script;
    // The step is added before the time is used, so the first line comes 70 ms from now, the
    // second 90 and the third 110.
    DWORD at = timeGetTime() + 50;
    for (const std::string& line : lines) script += std::to_string(at += 20) + " " + line + "\n";
    // The script has to be loaded first: DialogBoxParam returns only when the dialog is closed, so
    // the script must end by pressing 1 (Accept) or 2 (Cancel).
    host::test::LoadScript(script);
    return DialogBoxParam(theApp.instance, MAKEINTRESOURCE(kDialogControls), window, WatchedControlsDlgProc, 0);
  }
};

TEST_F(ControlsDialog, ScriptedByControlId) {
  struct Case {
    const char* what;
    // Control 1008 is the function list, 1009 the key list, 1014 the Ctrl box and 1020 the
    // joystick file's button. With 1050 checked, Accept also writes the configuration name to
    // "Prefs.txt"; without it "Data\Before.cfg" stays, even when the joystick file was chosen.
    std::vector<std::string> script;
    INT_PTR result;
    UINT keyboardRadio, joystickRadio, ctrl, shift;
    int function, key;
    const char* customFile;
    const char* prefs;       // "Prefs.txt" afterwards
    const char* configName;  // `keyConfigName` afterwards
  } cases[] = {
      {"the keyboard file in use", {"dlgpress 1"}, 1, 1, 0, 0, 0, 0, 0, "", "Data\\Before.cfg", "Data\\DftKeybd.cfg"},
      {"a function's binding shows", {"dlgselect 1008 9", "dlgpress 2"}, 0, 1, 0, 1, 0, 9, 2, "",
       "Data\\Before.cfg", "Data\\DftKeybd.cfg"},
      {"Shift of Spin 180 Left", {"dlgselect 1008 4", "dlgpress 2"}, 0, 1, 0, 0, 1, 4, 2, "", "Data\\Before.cfg",
       "Data\\DftKeybd.cfg"},
      {"a key chosen: no standard file", {"dlgselect 1008 3", "dlgselect 1009 F1", "dlgcheck 1050", "dlgpress 1"}, 1,
       0, 0, 0, 0, 3, 10, "", "Data\\DftKeybd.cfg", "Data\\DftKeybd.cfg"},
      {"the joystick file made the default", {"dlgcheck 1020", "dlgcheck 1050", "dlgpress 1"}, 1, 0, 1, 0, 0, 0, 0,
       "", "Data\\DftStick.cfg", "Data\\DftStick.cfg"},
      {"Ctrl left over from another function", {"dlgselect 1008 9", "dlgcheck 1020", "dlgcheck 1014 0", "dlgpress 1"},
       1, 0, 0, 0, 0, 0, 0, "", "Data\\Before.cfg", "Data\\DftStick.cfg"},
      {"the buttons that only show the name", {"dlgpress 1011", "dlgpress 1012", "dlgpress 2"}, 0, 0, 0, 0, 0, 0, 0,
       "Data\\DftKeybd.cfg", "Data\\Before.cfg", "Data\\DftKeybd.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Edits go straight into KeyBindings, so the bindings, the name and the preferences are put
    // back before each case.
    LoadKeyConfig(window, kKeyboardConfigFile, kKeyboardConfigFile, KeyBindings);
    keyConfigName = kKeyboardConfigFile;
    WriteFile("Data/Prefs.txt", "Data\\Before.cfg");
    EXPECT_EQ(Run(c.script), c.result);
    EXPECT_EQ(g_shown.functions, 40);
    EXPECT_EQ(g_shown.keys, 59);
    EXPECT_EQ(g_shown.keyboardRadio, c.keyboardRadio);
    EXPECT_EQ(g_shown.joystickRadio, c.joystickRadio);
    EXPECT_EQ(g_shown.ctrl, c.ctrl);
    EXPECT_EQ(g_shown.shift, c.shift);
    EXPECT_EQ(g_shown.function, c.function);
    EXPECT_EQ(g_shown.key, c.key);
    EXPECT_EQ(g_shown.customFile, c.customFile);
    EXPECT_EQ(ReadFile("Data/Prefs.txt"), c.prefs);
    EXPECT_STREQ(keyConfigName, c.configName);
  }
}

TEST_F(ControlsDialog, EditsGoStraightInAndCancelPutsEveryBindingBack) {
  // A key with Ctrl for "Turn Left", then Cancel: every binding as it was.
  KeyBinding before[kKeyBindingCount];
  // A copy of the whole table, so that a change to any binding shows, not just one to function 2.
  std::memcpy(before, KeyBindings, sizeof before);
  EXPECT_EQ(Run({"dlgselect 1008 2", "dlgcheck 1014", "dlgselect 1009 z", "dlgpress 2"}), 0);
  EXPECT_EQ(std::memcmp(before, KeyBindings, sizeof before), 0);
  // The same with Accept keeps it: flags 1 + 8, 'Z', list index 42.
  EXPECT_EQ(Run({"dlgselect 1008 2", "dlgcheck 1014", "dlgselect 1009 z", "dlgpress 1"}), 1);
  EXPECT_EQ(KeyBindings[2].flags, 9);
  // The list entry is chosen as "z", but the binding holds the key code, which is the capital
  // letter.
  EXPECT_EQ(KeyBindings[2].key, 'Z');
  EXPECT_EQ(KeyBindings[2].listIndex, 42);
  // Unchecking Ctrl of function 0 after the joystick file reset the selection.
  KeyBindings[0].flags = 9;
  // Going to function 5 and back to 0 makes the dialog take up function 0 afresh before its Ctrl
  // box is cleared.
  EXPECT_EQ(Run({"dlgcheck 1020", "dlgselect 1008 5", "dlgselect 1008 0", "dlgcheck 1014 0", "dlgpress 1"}), 1);
  // Only bit 8, Ctrl, is tested; the other flags are whatever the joystick file gave.
  EXPECT_EQ(KeyBindings[0].flags & 8, 0);
}

TEST_F(ControlsDialog, BeforeAnyFileWasReadItShowsTheBuiltInBindingsAndACustomName) {
  // An all-zero table stands for bindings never read. Opening the dialog fills in the built-in
  // ones, and Cancel keeps those instead of bringing the zeros back.
  std::memset(KeyBindings, 0, sizeof KeyBindings);
  // This name is neither of the two standard files, so both radio buttons stay clear and the name
  // appears in the custom field.
  keyConfigName = "Data\\Mine.cfg";
  EXPECT_EQ(Run({"dlgpress 2"}), 0);
  EXPECT_EQ(std::memcmp(KeyBindings, DefaultKeyBindings, sizeof KeyBindings), 0);
  EXPECT_EQ(g_shown.keyboardRadio, 0u);
  EXPECT_EQ(g_shown.joystickRadio, 0u);
  EXPECT_EQ(g_shown.customFile, "Data\\Mine.cfg");
  keyConfigName = kKeyboardConfigFile;
}

TEST_F(ControlsDialog, TheMenuItemOpensIt) {
  // Loaded before the menu command is sent, because SendMessage does not return until the dialog
  // it opens has closed.
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgcheck 1020\n" +
                         std::to_string(timeGetTime() + 70) + " dlgcheck 1050\n" +
                         std::to_string(timeGetTime() + 90) + " dlgpress 1\n");
  EXPECT_EQ(SendMessage(window, WM_COMMAND, kMenuControls, 0), 0);
  // The menu opens the dialog without the watcher, so g_shown is not filled and the written file
  // is the proof that the script reached the dialog.
  EXPECT_EQ(ReadFile("Data/Prefs.txt"), "Data\\DftStick.cfg");
}

}  // namespace
