// Set-up shared by the game's network fuzz targets: the host in a folder of the
// target's own, and a world with its timing, field and id table and no objects yet.
#pragma once

#include <memory>
#include <string>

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

// Makes `world` the running one.
inline void StartEmptyWorld(Sceneman& world) {
  theSceneman = &world;
  world.InitTiming();
  world.environment = std::make_unique<EnvironmentRecord>();
  world.environment->surface = &fieldEllipsoid;
  world.InitIdTable();
}
