// The sample assemblies in the sample match: a dromer skating, stepped each frame as
// the match's animation process steps it, handing over to a queued shot at its sync
// point; and the Animation Peek dialog on that match, driven by control id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DeveloperDialogsScript.h"
#include "WorldTestFixture.h"
#include "graphics/AnimPlayer.h"
#include "graphics/AnimationPeek.h"
#include "graphics/Camera.h"
#include "host/mmsystem.h"
#include "host/resources.h"
#include "shell/MainWndProc.h"
#include "tools/vantorix/AnimFormat.h"

namespace {

std::vector<std::string> seen;

class AnimationMatch : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    std::filesystem::copy(std::string(DX_PROGRAM_DIR) + "/Data", dir + "/Data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    theAnimList = new CAnimList;
    ASSERT_TRUE(theAnimList->LoadAssembly("animdata\\AnimAssm.txt"));
    ASSERT_TRUE(world->Init("game.cfg"));
    world->StartMatch();
    ASSERT_TRUE(BoxTexts().empty());
    dromer = world->ObjectAt(0);
    ASSERT_NE(dromer, nullptr);
  }
  void TearDown() override {
    delete theAnimList;
    theAnimList = nullptr;
    WorldFolderTest::TearDown();
  }
  // One game frame: the clock and the world's update, which steps the animations.
  void Frame() {
    host::test::AdvanceMs(55);
    world->Update();
  }

  CGameObject* dromer = nullptr;
};

// The controlled skater's behaviour plays the skate from its start, and the world's
// frames step it: each frame poses the frame the player stood on, round the loop.
TEST_F(AnimationMatch, TheWorldsFramesStepTheSkatersAnimation) {
  const std::vector<vxdata::AnimSpec> samples = vxdata::SampleAnimations();
  const vxdata::AnimSpec& skate = samples[0];
  const vxdata::AnimSpec& shoot = samples[2];
  CAnimPlayer& player = *dromer->animPlayer;
  CAnimPlayer& goalie = *world->ObjectAt(4)->animPlayer;
  Frame();  // the behaviours' starts are delivered
  ASSERT_EQ(player.current, theAnimList->FindAssemblyPtr("AA_Skate"));
  // The hips' height and the left arm's swing (component 2, about its x axis) as the
  // sample animation has them.
  auto expectPose = [&](const vxdata::AnimSpec& a, int f) {
    SCOPED_TRACE(a.name + " frame " + std::to_string(f));
    const float z = a.tracks[0].translations[static_cast<size_t>(f)].z;
    EXPECT_NEAR(dromer->components[0].local.M(2, 3), z, 0.0001f);
    const float swing = a.tracks[2].angles[static_cast<size_t>(f)].z * 0.017453292f;
    EXPECT_NEAR(dromer->components[2].local.M(1, 1), std::cos(swing), 0.002f);
    EXPECT_NEAR(dromer->components[2].local.M(2, 1), std::sin(swing), 0.002f);
  };
  std::vector<int> posed, goalieFrames;
  for (int i = 0; i < 40; ++i) {
    int f = player.frame;
    Frame();
    ASSERT_EQ(player.current, theAnimList->FindAssemblyPtr("AA_Skate"));  // nothing else started it
    expectPose(skate, f);
    posed.push_back(f);
    goalieFrames.push_back(goalie.frame);
  }
  EXPECT_EQ(*std::max_element(posed.begin(), posed.end()), 15);
  // It loops: a little more than two rounds, every frame posed in each.
  for (int f = 0; f <= 15; ++f) EXPECT_GE(std::count(posed.begin(), posed.end(), f), 2) << f;
  // The computer's goalie stands idle on its guard, breathing.
  EXPECT_EQ(goalie.current, theAnimList->FindAssemblyPtr("AA_Idle"));
  EXPECT_GT(*std::max_element(goalieFrames.begin(), goalieFrames.end()),
            *std::min_element(goalieFrames.begin(), goalieFrames.end()));
  // A shot queued: the skate goes on to its sync trigger at frame 8, then the shot
  // takes over at its frame 3; played out, its finish message has the skater skate on.
  while (player.frame != 9) Frame();
  dromer->SetAnimation(theAnimList->FindAssembly("AA_Shoot"), 0.0f, 1);
  EXPECT_EQ(player.current, theAnimList->FindAssemblyPtr("AA_Skate"));
  int frames = 0;
  while (player.current != theAnimList->FindAssemblyPtr("AA_Shoot") && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 14);  // round the loop from 9 to 8
  EXPECT_EQ(player.previous, theAnimList->FindAssemblyPtr("AA_Skate"));
  EXPECT_EQ(player.frame, 3);
  std::vector<int> shot;
  while (player.current == theAnimList->FindAssemblyPtr("AA_Shoot") && frames < 80) {
    int f = player.frame;
    Frame();
    ++frames;
    if (player.current == theAnimList->FindAssemblyPtr("AA_Shoot") && player.GetState() == CAnimPlayer::kPlaying) {
      expectPose(shoot, f);
      shot.push_back(f);
    }
  }
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(shot.front(), 3);
  EXPECT_GE(*std::max_element(shot.begin(), shot.end()), 10);  // its last frame ends it
  EXPECT_EQ(player.current, theAnimList->FindAssemblyPtr("AA_Skate"));
  EXPECT_EQ(player.GetState(), CAnimPlayer::kPlaying);
  EXPECT_TRUE(BoxTexts().empty());
}

// ---- Animation Peek

std::string Look(HWND dialog, int id) {
  if (id == kPeekWatchRok || id == kPeekSmartCam || id == kPeekScanningModes)
    return std::to_string(IsDlgButtonChecked(dialog, id));
  char text[128] = "";
  GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
  return text;
}

class AnimationPeek : public AnimationMatch {
 protected:
  void SetUp() override {
    AnimationMatch::SetUp();
    host::RegisterLoopScriptKind("look", [](const std::vector<std::string>& args) {
      seen.push_back(Look(GetActiveWindow(), std::stoi(args[0])));
    });
    seen.clear();
    camera = dynamic_cast<CCamera*>(world->ObjectAt(9));
    ASSERT_NE(camera, nullptr);
    saved = {lookHeight, trackingHeight, minHeight, steadyCamBufferFactor, solarWindFactor};
    savedFlags = {watchRok, smartCam, scanningModes};
  }
  void TearDown() override {
    lookHeight = saved[0], trackingHeight = saved[1], minHeight = saved[2];
    steadyCamBufferFactor = saved[3], solarWindFactor = saved[4];
    watchRok = savedFlags[0], smartCam = savedFlags[1], scanningModes = savedFlags[2];
    AnimationMatch::TearDown();
  }
  INT_PTR Run(const std::vector<std::string>& lines) { return RunScriptedDialog(462, AnimationPeekDlgProc, lines); }
  CCamera* camera = nullptr;
  std::vector<float> saved;
  std::vector<uint8_t> savedFlags;
};

TEST_F(AnimationPeek, ShowsThePlayersAssembliesAndTheCamera) {
  dromer->SetAnimation(theAnimList->FindAssembly("AA_Skate"), 0.0f, -1);
  dromer->SetAnimation(theAnimList->FindAssembly("AA_Fall"), 0.0f, -1);
  world->ObjectAt(4)->animPlayer->Stop();
  world->ObjectAt(4)->animPlayer->previous = nullptr;
  world->ObjectAt(4)->SetAnimation(theAnimList->FindAssembly("AA_Idle"), 0.0f, -1);
  world->ObjectAt(5)->animPlayer->Stop();
  world->ObjectAt(5)->animPlayer->previous = nullptr;
  camera->GetMotion()->position = {1.5f, -2.0f, 3.25f};
  camera->camBungeeLength = 7.5f;
  std::vector<std::string> lines;
  for (int id : {1128, 1134, 1132, 1138, 1133, 1139, 1205, 1206, 1207, 1194, 1193, 1197, 1198, 1199, 1200, 1208,
                 1195, 1196})
    lines.push_back("look " + std::to_string(id));
  lines.push_back("dlgpress 2");
  EXPECT_EQ(Run(lines), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"AA_Fall", "AA_Skate", "AA_Idle", "", "", "", "1.500000", "-2.000000",
                                            "3.250000", "7.500000", "2.000000", "0.500000", "1.000000", "0.900000",
                                            "30.000000", "1", "0", "0"}));
}

TEST_F(AnimationPeek, OkAppliesTheValuesAndSetsTheLagsFromAChangedFactor) {
  world->frameRate = 18.0f;
  struct Case {
    const char* name;
    const char* factor;
    int button;
    INT_PTR result;
    int positionLag, headingLag;
  } cases[] = {
      {"0.9 at 18 fps", "0.9", 1, 1, 8, 6},
      {"5.0 at 18 fps", "5.0", 1, 1, 25, 25},
      {"an unchanged factor", "5.0", 1, 1, 3, 2},
      {"cancel", "0.9", 2, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "an unchanged factor" && std::string(c.name) != "cancel") steadyCamBufferFactor = 0.5f;
    camera->SetPositionLag(3);
    camera->SetTargetLag(2);
    lookHeight = 2.0f;
    watchRok = 1;
    scanningModes = 0;
    const float bungee = camera->camBungeeLength;
    EXPECT_EQ(Run({"dlgtext 1199 \"" + std::string(c.factor) + "\"", "dlgtext 1193 \"4.5\"", "dlgtext 1205 \"10\"",
                   "dlgtext 1216 \"-1\"", "dlgtext 1211 \"0.25\"", "dlgtext 1194 \"20\"", "dlgcheck 1208 0",
                   "dlgcheck 1196 1", "dlgpress " + std::to_string(c.button)}),
              c.result);
    EXPECT_EQ(camera->nPos, c.positionLag);
    EXPECT_EQ(camera->nDir, c.headingLag);
    const bool applied = c.button == 1;
    EXPECT_EQ(lookHeight, applied ? 4.5f : 2.0f);
    EXPECT_EQ(watchRok, applied ? 0 : 1);
    EXPECT_EQ(scanningModes, applied ? 1 : 0);
    if (applied) {
      EXPECT_EQ(steadyCamBufferFactor, std::stof(c.factor));
      EXPECT_EQ(camera->GetMotion()->position.x, 10.0f);
      EXPECT_EQ(camera->GetMotion()->heading.z, -1.0f);
      EXPECT_EQ(camera->offset[2], 0.25f);
      EXPECT_EQ(camera->camBungeeLength, 20.0f);
    } else {
      EXPECT_EQ(camera->camBungeeLength, bungee);
    }
  }
}

}  // namespace
