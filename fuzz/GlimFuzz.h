// Set-up shared by the adventure engine's fuzz targets: a game folder in developer
// mode (data on drive C: under \game, disc 1 in place), and a good object file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "glim2dx/tests/FreshStart.h"
#include "host/testing.h"
#include "platform/Fatal.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/GlimData.h"

// A developer's game folder; without `sound` the ini turns sound off, so a target that
// writes no sample files does not end at their absence.
inline std::string StartDevelopGame(const std::string& name, bool sound = false) {
  std::string r = host::test::TempDir(name);
  host::test::Start(r, "glim2dx");
  std::string ini = "[Develop]\nDrive=C\nDirectory=\\game\n";
  if (!sound) ini += "[Marrowick 2]\nNo Sound=yes\n";
  glimdata::WriteBytes(r + "/glimmer.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  glimdata::WriteBytes(r + "/game/CD1/volume", {'1'});
  return r;
}

// A developer's game folder with the sample set's gdata; `files` gets the sample set's
// files, which the target changes and writes to the disc folder itself.
inline std::string StartSampleGame(const std::string& name, std::vector<glimdata::SampleFile>& files) {
  std::string r = StartDevelopGame(name);
  files = glimdata::ReadSampleList(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample");
  std::vector<int32_t> globals = glimdata::ReadGdataSource(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample/gdata.txt");
  glimdata::WriteBytes(r + "/game/CD1/gdata", glimdata::GdataBytes(globals));
  return r;
}

// Engine ticks as the main loop runs them, the scene check first when asked.
inline void TickEngine(int ticks, bool sceneChanges) {
  for (int tick = 0; tick < ticks; ++tick) {
    if (sceneChanges) CheckSceneChange(0);
    Scheduler();
    CheckFatalError();
    RedrawFrame();
  }
}

// An object file with one zeroed object.
inline void WriteGoodObjectFile(const std::string& root) {
  glimdata::WriteBytes(root + "/game/CD1/objects.dat",
                       glimdata::ChainBytes({{CHUNK_TOTAL_OBJECTS, glimdata::I32(1)},
                                             {CHUNK_OBJECTS, std::vector<uint8_t>(16, 0)}}));
}

// A font without characters in "font.dat" (file 2), for the fonts a background needs.
constexpr uint32_t kFuzzFont = 2u << 23;

// The input as the disc's "film.dat" (handle 1, after an 8-byte dummy file), indexed,
// and the font after it.
inline void WriteFilmFile(const std::string& root, const uint8_t* data, size_t size) {
  glimdata::WriteBytes(root + "/game/CD1/film.dat", std::vector<uint8_t>(data, data + size));
  std::vector<uint8_t> font;
  const uint32_t templateImage = kFuzzFont + 44 + 4 * 256;
  for (uint32_t w : {1u, 2u, 0u, 0u, 4u, templateImage, 1u, 0u, 0u, 0u, 990u}) glimdata::PutU32(font, w);
  font.resize(font.size() + 4 * 256, 0);
  for (uint32_t w : {0x00010001u, 0u, 0u, 0u}) glimdata::PutU32(font, w);  // a 1 x 1 image record
  std::vector<uint8_t> index;
  glimdata::AppendIndexRecord(index, "dummy.dat", 8, 0x00, 1);
  glimdata::AppendIndexRecord(index, "film.dat", static_cast<uint32_t>(size), 0x00, 1);
  glimdata::AppendIndexRecord(index, "font.dat", static_cast<uint32_t>(font.size()), 0x00, 1);
  glimdata::WriteBytes(root + "/game/CD1/dummy.dat", std::vector<uint8_t>(8, 0));
  glimdata::WriteBytes(root + "/game/CD1/font.dat", font);
  glimdata::WriteBytes(root + "/game/CD1/index", index);
}

// A bad film file may end the program with out of memory, a data fault or a bad
// handle; any other exit is a fault of the engine.
inline void ExpectFilmFatal(unsigned code) {
  if (code != 5 && code != 27 && code != 28) std::abort();
}
