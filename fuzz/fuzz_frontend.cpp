// Random mouse, key, tick and paint sequences on each room, each tabbed screen and a
// tabbed screen of the test's own, with some of their pictures missing and catalogues
// of 1 to 15 teams: no crash, no leak, no out-of-bounds access.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/HolographicViewer.h"
#include "frontend/MenuScreens.h"
#include "frontend/Rooms.h"
#include "frontend/ScreenManager.h"
#include "frontend/SetupScreens.h"
#include "frontend/TabScreen.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/windows.h"
#include "shell/Application.h"
#include "shell/Startup.h"

namespace {

// A small 8-bit picture of one colour.
void WriteBitmap(const std::string& path, int width, int height, uint8_t index) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 30 gives 32, and 640 stays 640.
  int row = (width + 3) / 4 * 4;
  std::string d;
  auto u16 = [&](uint32_t v) { d += static_cast<char>(v & 0xFF), d += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // The pixels follow the 14-byte file header, the 40-byte info header and 256 palette entries of
  // four bytes, so they start at 1078.
  uint32_t offset = 14 + 40 + 1024;
  u16(0x4D42), u32(offset + row * height), u32(0), u32(offset);
  u32(40), u32(width), u32(height), u16(1), u16(8), u32(0), u32(row * height), u32(0), u32(0), u32(0), u32(0);
  // A grey ramp: entry 40 is 0x282828, with the fourth byte zero.
  for (int i = 0; i < 256; ++i) u32(static_cast<uint32_t>(i * 0x010101));
  d += std::string(static_cast<size_t>(row) * height, static_cast<char>(index));
  std::ofstream(path, std::ios::binary) << d;
}

// A tabbed screen that uses a few of its controls, as the set-up screens do.
class FuzzTabScreen : public CTabScreen {
 public:
  // Button 14 gets three frames in place of its own and control 9 is hidden, so random clicks meet
  // both a changed and a hidden control.
  FuzzTabScreen() {
    HPALETTE pal = nullptr;
    HBITMAP bg = LoadScreenBitmapAndPalette("Lounge", &pal);
    SetBackground(bg, pal);
    controls[14]->ClearFrames();
    for (const char* name : {"Okay", "Okayr", "Okayd"}) controls[14]->AddFrame(LoadScreenBitmap(name));
    controls[9]->SetHidden(true);
  }
  void OnButton14() override { ShowSelection(); }
};

// With no current screen, painting falls through to the default handler; that covers the time
// before the first screen is built and between inputs.
LRESULT CALLBACK FuzzWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && CurrentScreen) {
    CurrentScreen->PaintScreen();
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Set by StartOnce before its first call of WriteCatalogue, which builds its path from it.
std::string dataDir;

// "teams.cat" of the first n of 15 small team files.
void WriteCatalogue(int n) {
  // The count last written, so the file is rewritten only when the number of teams changes. It
  // starts at 0 and callers pass 1 to 15, so the first call does write.
  static int written = 0;
  if (n == written) return;
  written = n;
  std::ofstream cat(dataDir + "/teams.cat", std::ios::trunc);
  for (int i = 0; i < n; ++i) cat << "T" << i << ".tea\r\n";
}

// Runs once for the whole process. The pictures, team files and first catalogue are on disk before
// the host starts, and the window and theApp's fields are ready before any screen is built.
HWND StartOnce() {
  std::string dir = host::test::TempDir("fuzz-frontend");
  dataDir = dir + "/Data";
  std::string bitmaps = dir + "/Data/assets8";
  std::filesystem::create_directories(bitmaps);
  // Backgrounds and some frames; the others are missing.
  for (const char* name : {"Lounge", "Lobby", "DemoInt1", "DemoInt3", "Jumbo1"})
    WriteBitmap(bitmaps + "/" + name + ".bmp", 640, 480, 40);
  for (const char* name : {"Dadoor1", "Dadoor3", "Pldoor1", "ltlite2", "gs01", "gs05", "Singl", "Multir", "Exhibd",
                           "Perlite", "1data3", "3gray3", "Okay", "Okayd", "cntbkg", "Homtem", "Stleft", "Strite",
                           "Chipl01", "Chipl04", "chiplsl", "startr", "cntjs02", "playbkg", "Drmlchi", "info",
                           "gamclpd", "play", "camra3r", "infobkd", "pcchicb", "objdes", "objdsta", "rok01", "rok07",
                           "armor01", "Drmpchi", "2three3", "4gamcl1"})
    WriteBitmap(bitmaps + "/" + name + ".bmp", 30, 20, 200);
  WriteBitmap(bitmaps + "/Qviewp.bmp", 640, 480, 60);
  // All 15 team files stay in place for good; only the catalogue decides how many of them are
  // listed.
  for (int i = 0; i < 15; ++i)
    std::ofstream(dataDir + "/T" + std::to_string(i) + ".tea") << "DefineTeam name=T" << i << "\r\n";
  WriteCatalogue(3);
  host::test::Start(dir, "vantorix");
  SetDataFolders(host::ProgramInstance());
  WNDCLASS wc{};
  wc.lpfnWndProc = FuzzWndProc;
  wc.hInstance = host::ProgramInstance();
  wc.lpszClassName = "FuzzFrontEnd";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "FuzzFrontEnd", "FuzzFrontEnd", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, wc.hInstance, nullptr);
  theApp.mainWindow = window;
  theApp.windowDC = GetDC(window);
  theApp.instance = wc.hInstance;
  return window;
}

// One byte picks both the screen and the number of teams. For 37, 37 % 17 is 3, the intermission
// at slide 10, and 37 / 17 is 2, giving 3 teams. Values 0 to 254 give each pairing once, and 255
// repeats 0. The caller owns the new screen.
CScreen* Build(uint8_t which) {
  WriteCatalogue(1 + which / 17 % 15);
  switch (which % 17) {
    case 0: return new CLobby;
    case 1: return new CLounge;
    // The slide is a global, so it is set before the constructor runs.
    case 2: IntermissionSlide = 0; return new CIntermission;
    case 3: IntermissionSlide = 10; return new CIntermission;
    case 4: return new CArenaRoom;
    case 5: return new CEscapeMenu;
    case 6: return new CTeamArenaScreen;
    case 7: return new CTeamArenaScreenB;
    case 8: return new CHomeVisitorCountScreen;
    case 9: return new CHomeVisitorScreen;
    case 10: return new CMatchMenuScreen;
    case 11: return new CHolographicViewer;
    case 12: return new CReplayScreen;
    case 13: return new CPostMatchScreen;
    case 14: return new COkayCancelScreenB;
    case 15: return new COkayCancelScreenA;
    default: return new FuzzTabScreen;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HWND window = StartOnce();
  (void)window;
  if (size < 2) return 0;
  // The second byte is split into base-3 digits for three globals, set before the screen is built.
  // For 14 the menu level is 2, the last level 1 and the game mode 5.
  LoungeMenuLevel = data[1] % 3;
  LoungeLastLevel = data[1] / 3 % 3;
  GameMode = 4 + data[1] / 9 % 3;
  CurrentScreen = Build(data[0]);
  CurrentScreen->Invalidate();
  static const UINT kMouse[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
  // Each event takes four bytes: kind, x, y and an argument. At most 200 are played, and a tail
  // shorter than four bytes is ignored.
  for (size_t i = 2; i + 4 <= size && i < 2 + 4 * 200; i += 4) {
    // Scales a byte to the 640 by 480 window: 128 gives x 320, and 255 gives x 637 and y 478, so
    // points stay inside.
    int x = data[i + 1] * 640 / 256, y = data[i + 2] * 480 / 256;
    uint8_t kind = data[i] % 9;
    if (kind < 5) {
      // CurrentScreen is read afresh and tested before each event, so a handler that replaces or
      // clears it does not leave the loop with an old pointer.
      if (CurrentScreen) CurrentScreen->OnMouse(kMouse[kind], 0, MAKELONG(x, y));
    } else if (kind == 5) {
      // An even byte is the key code itself, while an odd one becomes Return, so that key comes up
      // often.
      if (CurrentScreen) CurrentScreen->OnKey(WM_KEYDOWN, data[i + 3] & 1 ? VK_RETURN : data[i + 3], 0);
    } else if (kind == 6 || kind == 7) {
      // The argument is milliseconds, 0 to 255, and the clock moves before the tick so that the
      // screen sees the time as passed.
      host::test::AdvanceMicros(static_cast<uint64_t>(data[i + 3]) * 1000);
      if (CurrentScreen) CurrentScreen->Tick();
    } else if (CurrentScreen) {
      CurrentScreen->SetRepaintBackground(data[i + 3] & 1);
      CurrentScreen->Invalidate();
    }
  }
  // Deletes whichever screen is current by now; null is fine here. Clearing the pointer keeps a
  // later paint message from reaching the deleted screen.
  delete CurrentScreen;
  CurrentScreen = nullptr;
  return 0;
}
