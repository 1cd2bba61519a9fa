// The rok level's colours and components.
#include "world/RokLevel.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/DataFile.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "world/GameObject.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"

namespace {
constexpr uint16_t kComponentOffModel = 16;

struct {
  bool wanted = true;
  int16_t m1 = 0, m2 = 0;
} saved;
}  // namespace

void ForgetRokLevelColours() { saved.wanted = true; }

void ApplyRokLevel(int level) {
  CGameObject* o = theSceneman ? theSceneman->ObjectAt(kMultiplierSlot) : nullptr;
  MaterialList* list = o ? o->materials : nullptr;
  if (!list || list->materials.size() < 3) return;
  int32_t& m1 = list->materials[1].colour;
  int32_t& m2 = list->materials[2].colour;
  if (saved.wanted) {
    saved.m1 = static_cast<int16_t>(m1);
    saved.m2 = static_cast<int16_t>(m2);
    saved.wanted = false;
  }
  switch (level) {
    case 4: m1 = m2 = kPositiveLevelColour; break;
    case 2: m1 = saved.m1; m2 = kPositiveLevelColour; break;
    case -4: m1 = m2 = kNegativeLevelColour; break;
    case -2: m1 = saved.m1; m2 = kNegativeLevelColour; break;
    default: m1 = saved.m1; m2 = saved.m2; break;
  }
}

void ShowRokLevel(int level) {
  auto* rok = dynamic_cast<CRok*>(theSceneman ? theSceneman->ObjectAt(Sceneman::kRokSlot) : nullptr);
  if (!rok || rok->teamTag != -1 || !rok->components) return;
  const int n = std::min<int>(kRokComponents, rok->componentCount);
  for (int i = 0; i < n; ++i) rok->components[i].SetFlags(kComponentOffModel);
  const int a = std::abs(level);
  const int shown = a <= 1 ? 0 : a == 2 ? 7 : a == 4 ? 8 : -1;
  if (shown >= 0 && shown < n) rok->components[shown].ClearFlags(kComponentOffModel);
}

void SetRokLevel(CGameObject* rok, int16_t level) {
  if (auto* r = dynamic_cast<CRok*>(rok)) r->level = level;
}
