// A world folder for animation tests: the sample models and identifier files, the
// animation folder, a set frame time of 1/20 s, an animation list read from an
// assembly text the test writes, and a skater in slot 0 that writes down what it is
// sent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WorldTestFixture.h"
#include "graphics/AnimPlayer.h"
#include "tools/vantorix/AnimFormat.h"

class AnimationFolderTest : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    WriteSampleModels();
    PrepareForObjects();
    SetFrameRate(20.0f);
    WriteData("enumIDs.h", vxdata::EnumIDsText());
    WriteData("SndFiles.lst", vxdata::SoundListText());
    WriteData("infobtxt.lst", vxdata::InfoBarListText());
    std::filesystem::create_directories(dir + "/Data/AnimData");
  }
  void TearDown() override {
    if (skater) world->objectTable[0] = nullptr;
    skater.reset();
    delete theAnimList;
    theAnimList = nullptr;
    WorldFolderTest::TearDown();
  }

  void SetFrameRate(float rate) {
    world->frameRate = world->previousFrameRate = rate;
    world->frameTime = 1.0f / rate;
  }

  void WriteAnimation(const vxdata::AnimSpec& a) { WriteData("AnimData/" + a.name + ".vka", vxdata::EncodeAnimation(a)); }

  // The assembly file from its lines, read into a new animation list; false when the
  // load failed.
  bool LoadAssemblies(const std::vector<std::string>& lines) {
    WriteData("AnimData/AnimAssm.txt", vxdata::Lines(lines));
    delete theAnimList;
    theAnimList = new CAnimList;
    return theAnimList->LoadAssembly("animdata\\AnimAssm.txt");
  }

  // Track 0 moves the root up by the frame number (the animation offset keeps the
  // height); track 1 turns about z by 10 degrees a frame.
  static vxdata::AnimSpec Counter(const char* name, int16_t frames, int tracks = 2) {
    vxdata::AnimSpec a;
    a.name = name;
    a.frameCount = frames;
    vxdata::AnimTrackSpec height;
    height.code = 6;
    vxdata::AnimTrackSpec turn;
    turn.code = 2;
    turn.axes = "zxy";
    turn.translations.push_back({});
    for (int f = 0; f < frames; ++f) {
      height.translations.push_back({0, static_cast<float>(f), 0});
      turn.angles.push_back({10.0f * static_cast<float>(f), 0, 0});
    }
    a.tracks = {height, turn};
    for (int i = 2; i < tracks; ++i) a.tracks.push_back(turn);
    return a;
  }

  // The skater in slot 0, on the sample dromer model.
  CAnimPlayer& Skater() {
    if (!skater) {
      skater = std::make_unique<RecordingGameObject>(0, &sent, ModelDefinition("Dromer", "Vipers"));
      world->objectTable[0] = skater.get();
    }
    return *skater->animPlayer;
  }
  CAnimAssembly* Assembly(const char* name) { return theAnimList->FindAssemblyPtr(name); }
  // The frame the skater's root shows.
  int PosedFrame() { return static_cast<int>(skater->components[0].local.M(1, 3)); }

  std::vector<std::string> sent;
  std::unique_ptr<RecordingGameObject> skater;
};
