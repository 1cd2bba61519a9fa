// Shared by the tests that run the program whole and those that stand in for world
// objects: a script file, a count of log lines, and an object that writes down what
// it is sent.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"

inline std::string WriteScript(const std::string& name, const std::string& text) {
  std::string path = host::test::TempDir(name) + "/script.txt";
  std::ofstream(path) << text;
  return path;
}

inline int Count(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<int>(std::count_if(log.begin(), log.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// An object of the world that writes what it is sent into a list.
class RecordingGameObject : public CGameObject {
 public:
  RecordingGameObject(int slot, std::vector<std::string>* sink)
      : RecordingGameObject(slot, sink, CObjectDef("null")) {}
  RecordingGameObject(int slot, std::vector<std::string>* sink, CObjectDef&& definition)
      : CGameObject(slot, definition), slot_(slot), sink_(sink) {}
  void PostMessage1(int message, int value) override {
    sink_->push_back("slot " + std::to_string(slot_) + " message " + std::to_string(message) + " " +
                     std::to_string(value));
  }
  void PostMessage2(int message, int value, int sender) override {
    sink_->push_back("slot " + std::to_string(slot_) + " broadcast " + std::to_string(message) + " " +
                     std::to_string(value) + " " + std::to_string(sender));
  }

 private:
  int slot_;
  std::vector<std::string>* sink_;
};
