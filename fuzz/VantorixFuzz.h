// Set-up shared by the game's fuzz targets: the host in a folder of the target's own,
// and a world with its timing, field and id table and no objects yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/dplay.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

inline void StartGameHost(const std::string& name) {
  static const std::string root = host::test::TempDir(name);
  host::test::Start(root, "vantorix");
  SetDataFolders(host::ProgramInstance());
}

// For targets that read a file of the game's Data folder: the host started in the
// target's folder every 256th run (which keeps its log small), the input written as
// Data\<file>; the folder's path.
inline const std::string& StartHostWithDataFile(const std::string& name, const char* file, const uint8_t* data,
                                                 size_t size) {
  static const std::string root = host::test::TempDir(name);
  static int runs = 0;
  if (runs++ % 256 == 0) {
    host::test::Start(root, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
  static const bool made = std::filesystem::create_directories(root + "/Data");
  (void)made;
  std::ofstream(root + "/Data/" + file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return root;
}

// Makes `world` the running one.
inline void StartEmptyWorld(Sceneman& world) {
  theSceneman = &world;
  world.InitTiming();
  world.environment = std::make_unique<EnvironmentRecord>();
  world.environment->surface = &fieldEllipsoid;
  world.InitIdTable();
}

// The host in the target's folder and an empty running world, started on the first
// call and kept for all the target's runs.
inline Sceneman& StartKeptWorld(const std::string& name) {
  static Sceneman* const world = [&name] {
    StartGameHost(name);
    auto* made = new Sceneman;
    StartEmptyWorld(*made);
    return made;
  }();
  return *world;
}

// A DirectPlay session with nothing on the wire: sends are taken, nothing arrives.
class QuietDirectPlay : public IDirectPlay {
 public:
  HRESULT QueryInterface(REFIID, LPVOID*) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Close() override { return DP_OK; }
  HRESULT CreatePlayer(LPDPID, LPSTR, LPSTR, LPHANDLE) override { return DPERR_CANTCREATEPLAYER; }
  HRESULT DestroyPlayer(DPID) override { return DP_OK; }
  HRESULT EnumPlayers(DWORD, LPDPENUMPLAYERSCALLBACK, LPVOID, DWORD) override { return DP_OK; }
  HRESULT EnumSessions(LPDPSESSIONDESC, DWORD, LPDPENUMSESSIONSCALLBACK, LPVOID, DWORD) override { return DP_OK; }
  HRESULT GetMessageCount(DPID, LPDWORD count) override {
    *count = 0;
    return DP_OK;
  }
  HRESULT Open(LPDPSESSIONDESC) override { return DP_OK; }
  HRESULT Receive(LPDPID, LPDPID, DWORD, LPVOID, LPDWORD) override { return DPERR_NOMESSAGES; }
  HRESULT Send(DPID, DPID, DWORD, LPVOID, DWORD) override { return DP_OK; }
};
