// A world ready for objects made through its factory by hand, with the sample models
// in its folder.
#pragma once

#include "WorldTestFixture.h"

class FactoryWorldTest : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
    WriteSampleModels();
  }
  CGameObject* Create(CObjectDef d, int slot) { return world->CreateObject(d, slot); }
};
