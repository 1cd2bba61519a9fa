// The command line's switches, the data folders and the single-instance atom.
#include <gtest/gtest.h>

#include <string>

#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "ShellTestFixture.h"

namespace {

// A snapshot of the six switch globals. The defaulted comparison covers each field, so a case also
// fails when a switch it did not name has changed. The fields are filled by position, so their
// order must match ReadSwitches and the rows of the table.
struct Switches {
  int fullScreen, emulationOnly, noDirect3D, emulatedCapsOnly, developerKeys, noSound;
  bool operator==(const Switches&) const = default;
};

Switches ReadSwitches() {
  return {fullScreen, emulationOnly, noDirect3D, emulatedCapsOnly, developerKeys, noSound};
}

// Each row is parsed from the start values and compared as a whole. In "-wx-d" the w clears
// fullScreen, the x straight after it has no effect, so noDirect3D stays 1, and -d still sets
// emulatedCapsOnly. In "-k w -s" the bare w ends the reading, so noSound stays 0.
TEST(ShellCommandLine, SwitchTable) {
  // Must equal what ResetSwitches sets, since it stands for a line that changes nothing.
  const Switches none{1, 0, 1, 0, 0, 0};
  struct Case {
    const char* line;
    Switches expect;
  } cases[] = {
      {"vantorix.exe", none},
      {"vantorix.exe-w", none},  // no blank: no switches
      {"vantorix.exe ", none},
      {"vantorix.exe -w", {0, 0, 1, 0, 0, 0}},
      {"vantorix.exe -w -x", {0, 0, 0, 0, 0, 0}},
      {"vantorix.exe -k -s", {1, 0, 1, 0, 1, 1}},
      {"vantorix.exe -e -d", {1, 1, 1, 1, 0, 0}},
      {"vantorix.exe -w -f", none},
      {"vantorix.exe -q -w", none},  // an unknown letter ends the reading
      {"vantorix.exe -wx-d", {0, 0, 1, 1, 0, 0}},
      {"vantorix.exe  \r\n-s\r\n-k", {1, 0, 1, 0, 1, 1}},
      {"vantorix.exe xx -w", {0, 0, 1, 0, 0, 0}},
      {"vantorix.exe -W", none},
      {"vantorix.exe -", none},
      {"vantorix.exe w", none},
      {"vantorix.exe -k w -s", {1, 0, 1, 0, 1, 0}},
      // The switches start at the first blank, inside the program path too.
      {"C:\\Program Files\\vantorix.exe -w", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The switches are globals, so without this a 0 left in fullScreen by one row would carry into
    // the next.
    ResetSwitches();
    ParseCommandLine(c.line);
    EXPECT_EQ(ReadSwitches(), c.expect);
  }
  ResetSwitches();
}

TEST(ShellFolders, DataFoldersSitBelowTheProgramFolder) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  // The model folder follows this flag, and the first check expects the untextured Mdlshd.
  textureMapping = 0;
  SetDataFolders(host::ProgramInstance());
  EXPECT_EQ(theApp.instance, host::ProgramInstance());
  EXPECT_STREQ(theApp.title, "Vantorix");
  EXPECT_STREQ(theApp.dataFolder, "C:\\Data\\");
  EXPECT_STREQ(theApp.bitmapsFolder, "C:\\Data\\assets8");
  EXPECT_STREQ(theApp.animDataFolder, "C:\\Data\\AnimData");
  EXPECT_STREQ(theApp.modelsFolder, "C:\\Data\\Models\\Mdlshd");
  EXPECT_STREQ(theApp.plansFolder, "C:\\Data\\Plans");
  EXPECT_STREQ(theApp.soundsFolder, "C:\\Data\\Sounds");
  EXPECT_STREQ(theApp.texturesFolder, "C:\\Data\\Textures");
  SelectModelFolder(1);
  EXPECT_STREQ(theApp.modelsFolder, "C:\\Data\\Models\\Mdltxt");
  // Going back shows that the path is replaced on each call, and leaves Mdlshd as the folder
  // looked up below.
  SelectModelFolder(0);
  EXPECT_STREQ(theApp.modelsFolder, "C:\\Data\\Models\\Mdlshd");
  // Every folder exists in the sample set.
  for (const CRefString* f : {&theApp.bitmapsFolder, &theApp.animDataFolder, &theApp.modelsFolder,
                              &theApp.plansFolder, &theApp.soundsFolder, &theApp.texturesFolder}) {
    DWORD attributes = GetFileAttributes(*f);
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would pass for a
    // missing folder.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << f->c_str();
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << f->c_str();
  }
}

TEST(ShellSingleInstance, AtomIsTakenThenReleased) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  host::SetSetting("ATOM_DIR", host::test::TempDir("atoms-in-process"));
  ResetSingleInstance();
  EXPECT_EQ(GlobalFindAtom(kAtomName), 0);
  // The first call answers false and leaves the atom registered, as the next lookup shows.
  EXPECT_FALSE(SingleInstanceCheck());
  EXPECT_NE(GlobalFindAtom(kAtomName), 0);
  EXPECT_TRUE(SingleInstanceCheck());  // the later call releases it
  EXPECT_EQ(GlobalFindAtom(kAtomName), 0);
  ResetSingleInstance();
  host::SetSetting("ATOM_DIR", "");
}

}  // namespace
