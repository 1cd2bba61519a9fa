// The game object base: construction, the model binding, plans, detail selection and
// drawing. The message side is in the message stand-in until it is built.
#include "world/GameObject.h"

#include <algorithm>
#include <cmath>

#include "graphics/Display.h"
#include "graphics/GPalette.h"
#include "graphics/Clipper.h"
#include "graphics/ModelLibrary.h"
#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "graphics/ViewTransform.h"
#include "host/crt.h"
#include "net/Player.h"
#include "shell/AppErrors.h"
#include "plans/Behavior.h"
#include "plans/Plan.h"
#include "world/Bubble.h"
#include "world/ObjectDef.h"
#include "world/Process.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int32_t kNetworkMode = 3;  // driven by the state records of another machine

// One shared identity, built at the first call and handed out as const, so that no caller can
// change it for the others.
const CTransform& IdentityTransform() {
  static const CTransform identity;
  return identity;
}

bool IsOdd(int slot) { return (slot & 1) != 0; }
}  // namespace

CSceneObject::~CSceneObject() = default;

// The order matters. Clear makes the animation player, and the motion has to exist before
// InitModel, which measures the model through motion->position. InitModel's result is not looked
// at: an object whose model fails still exists, flagged as not drawn. The definition isn't const
// because its plan names are moved out.
CGameObject::CGameObject(int newSlot, CObjectDef& definition) {
  Clear();
  animPlayer->SetOwner(this);
  motion = std::make_unique<CMotion>();
  motion->Init(this, definition);
  InitModel(newSlot, definition);
  name = definition.name;
  if (definition.collision) InitCollision(definition.collision.get());
  // Clear left this at 2; ChooseStartPlan later changes it to kNetworkMode for an object played
  // from another machine.
  controlMode = 1;
}

// Puts every field listed here into its empty state, except that the animation player is made
// anew, so the constructor can give it an owner at once.
void CGameObject::Clear() {
  slot = typeId = 0;
  name.clear();
  modelData = nullptr;
  model = nullptr;
  componentCount = detailLevel = 0;
  detailDistance = 0;
  animPlayer = std::make_unique<CAnimPlayer>();
  materials = nullptr;
  shadowVertexComponents.clear();
  shadowVertices = nullptr;
  shadowPolygons = nullptr;
  shadowVertexCount = shadowPolygonCount = 0;
  boundingRadius = 0;
  centroid = {};
  rootComponent = 0;
  components.reset();
  bubble.reset();
  controlMode = 2;
  renderFlag = 0;
  flags = 0;
  // The accessors for position, velocity and the process chain use motion without a check, so none
  // of them may be called between here and the constructor's new CMotion.
  motion.reset();
  // currentPlan points into the plans array, so it is dropped before the array is.
  currentPlan = nullptr;
  plans.reset();
  planWords.clear();
  planNames.clear();
  planCount = 0;
  ClearMessageInteractors();
  outgoing = NetRing();
  incoming = NetRing();
}

// Gives the model back unless kObjectNoModel says that none was kept. The processes are detached
// from the head of the chain one by one; the loop relies on Detach moving processChain on, and
// would not end otherwise.
CGameObject::~CGameObject() {
  if (!(flags & kObjectNoModel) && model && theModelLibrary &&
      !theModelLibrary->ReleaseModel(model, materials))
    AppErrorf(&theApp, "Error deactivating model %s. Check model directory.",
              modelData ? modelData->name : name.c_str());
  // The processes go back to their pools with the object.
  if (motion)
    while (CProcess* first = motion->processChain) first->Detach();
}

int16_t CGameObject::GetIndex() const { return static_cast<int16_t>(slot); }
CMotion* CGameObject::GetMotion() { return motion.get(); }
CTransform* CGameObject::GetTransform() { return &placementTransform; }
CProcess* CGameObject::GetProcessChain() { return motion->processChain; }
void CGameObject::SetProcessChain(CProcess* first) { motion->processChain = first; }
void CGameObject::SetAnimation(int assembly, float blendTime, int queueFlag) {
  animPlayer->SetAnimation(assembly, blendTime, queueFlag);
}
void CGameObject::SetAnimChannel(int i, float x, float y, float z) { animPlayer->SetAnimChannel(i, x, y, z); }
Plan* CGameObject::GetPlan() { return currentPlan; }
int32_t CGameObject::GetControlMode() const { return controlMode; }
const CVector& CGameObject::GetPosition() const { return motion->position; }
uint8_t CGameObject::GetRenderFlag() const { return renderFlag; }
void CGameObject::SetRenderFlag(uint8_t flag) { renderFlag = flag; }
int16_t CGameObject::GetShadowVertexCount() const { return shadowVertexCount; }
int16_t CGameObject::GetComponentCount() const { return componentCount; }
// Works out where the components stand, starting from the root. Handing them to the camera is a
// separate step, in SelectDetail.
void CGameObject::Render() { RenderComponent(rootComponent); }

// The position is the last column of component 0's world matrix, so it is as old as the last
// Render, while GetPosition gives the motion's current one. An object without components answers
// with the zero vector.
CVector CGameObject::GetRootPosition() {
  if (componentCount < 1) return {};
  const CTransform& t = components[0].world;
  return {t.M(0, 3), t.M(1, 3), t.M(2, 3)};
}

// Binds the object to its slot, plans and model. The plans come first so that an object with no
// model, or with one that fails to load, still has them. After that come materials, start
// rotation, components, links, shadow and bounding sphere, where the later steps use what the
// earlier ones set up.
bool CGameObject::InitModel(int newSlot, CObjectDef& definition) {
  slot = newSlot;
  typeId = definition.typeId;
  if (!definition.planNames.empty()) {
    // planWords and planNames stay parallel: CompilePlans pairs the words at index j with the name
    // at index j.
    for (const std::string& plan : definition.planNames) planWords.push_back(LoadBinaryPlan(plan.c_str()));
    planNames = std::move(definition.planNames);
    // A moved-from vector may hold anything valid, so it is emptied explicitly.
    definition.planNames.clear();
    planCount = static_cast<int16_t>(planNames.size());
  }
  // The file name "null" asks for an object without a model, so this is a success and nothing is
  // reported.
  if (_stricmp(definition.modelFile.c_str(), "null") == 0) {
    flags |= kObjectNoModel | kObjectNotDrawn;
    return true;
  }
  model = theModelLibrary ? theModelLibrary->LoadModel(definition.modelFile.c_str()) : nullptr;
  if (!model) {
    AppErrorf(&theApp, "Could not find model: %s in model database.  Check model directory.",
              definition.modelFile.c_str());
    flags |= kObjectNoModel | kObjectNotDrawn;
    return false;
  }
  ++model->useCount;
  materials = theModelLibrary->LoadMaterials(
      model, definition.hasMaterialList ? definition.materialList.c_str() : nullptr);
  if (!materials) {
    if (definition.hasMaterialList)
      AppErrorf(&theApp, "Could not get material list %s for model: %s!", definition.materialList.c_str(),
                definition.modelFile.c_str());
    else
      AppErrorf(&theApp, "Could not get material list for model: %s!", definition.modelFile.c_str());
    // Takes back the count added above. With the model null and the flag set, the destructor won't
    // release it a second time.
    --model->useCount;
    model = nullptr;
    flags |= kObjectNoModel | kObjectNotDrawn;
    return false;
  }
  if (definition.usePalette && thePalette)
    thePalette->LoadPaletteEntries(definition.modelFile.c_str(), IsOdd(newSlot));
  // Materials are shared between objects, and their colours are rewritten in place from palette
  // index to final value. A count below 2 means that this is the first user. A second pass would
  // take a finished colour for an index: 0xFF204060 would be read as index 0x60.
  if (materials->useCount < 2 && thePalette) {
    const CGPalette& palette = *thePalette;
    for (Material& m : materials->materials) {
      int index = m.colour & 0xFF;
      if (!palette.IsRampStart(index))
        AppPrintf(&theApp,
                  "ERROR! Material index %d does not reference a valid starting ramp value!\n\nModel File\t\t%s\n"
                  "Material File\t\t%s\n",
                  index, definition.modelFile.c_str(), materials->name.c_str());
      const CPaletteRange& window = palette.ranges[CGPalette::TeamRemapWindow];
      if (IsOdd(newSlot) && index >= window.first && index <= window.count)
        index += palette.ranges[CGPalette::TeamA].count;
      if (DisplayState.Direct3DActive) {
        PALETTEENTRY top = palette.GetRampTopEntry(index);
        // Packs the ramp's top colour as opaque ARGB: red 0x20, green 0x40 and blue 0x60 become
        // 0xFF204060.
        m.colour = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(top.peRed) << 16 |
                                        static_cast<uint32_t>(top.peGreen) << 8 | top.peBlue);
      } else {
        m.colour = index;
      }
    }
  }
  modelData = model->record.get();
  // The angles are in radians and stored in the order Z, X, Y, which is also the order in which
  // they are applied. Rotations do not commute, so another order would turn the model differently.
  const float* angles = modelData->startAngles;
  if (angles[0] != 0) {
    baseTransform.cosZ = std::cos(angles[0]);
    baseTransform.sinZ = std::sin(angles[0]);
    baseTransform.ApplyRotationZ();
  }
  if (angles[1] != 0) {
    baseTransform.cosX = std::cos(angles[1]);
    baseTransform.sinX = std::sin(angles[1]);
    baseTransform.ApplyRotationX();
  }
  if (angles[2] != 0) {
    baseTransform.cosY = std::cos(angles[2]);
    baseTransform.sinY = std::sin(angles[2]);
    baseTransform.ApplyRotationY();
  }
  componentCount = modelData->componentCount;
  // A negative count is held at 0, because the cast to size_t would turn it into a huge array
  // size. The loops over the components then run no rounds.
  components = std::make_unique<CModComp[]>(static_cast<size_t>(std::max<int16_t>(componentCount, 0)));
  for (int i = 0; i < componentCount; ++i) {
    // On this way out kObjectNoModel is not set, so the destructor still releases the model and
    // its materials.
    if (!components[i].Bind(theModelLibrary, model, this, i)) {
      AppErrorf(&theApp, "InitModel: Could not find component for Model %s!", definition.modelFile.c_str());
      return false;
    }
  }
  if (componentCount > 1) LinkComponents();
  // Has to follow the binding, since it looks components up by id and keeps pointers to their
  // world matrices.
  LoadShadowVertices();
  for (int i = 0; i < componentCount; ++i)
    if (components[i].flags & kModCompNoMesh) components[i].SetFlags(kModCompHidden);
  renderFlag = 1;
  // Cleared before the sphere is measured, because the Render in there sets kObjectDrawnThisFrame.
  flags = 0;
  ComputeBoundingSphere();
  return true;
}

// Turns the link ids of the component headers into pointers. The first component with a matching
// id is taken; an id without a match is reported and left out, so links can be shorter than the
// header's list. The pointers go into the components array and hold for as long as that array
// does.
void CGameObject::LinkComponents() {
  for (int i = 0; i < componentCount; ++i) {
    CModComp& c = components[i];
    c.links.clear();
    for (int16_t id : c.header->links) {
      CModComp* match = nullptr;
      for (int k = 0; k < componentCount && !match; ++k)
        if (components[k].Id() == id) match = &components[k];
      if (!match) {
        AppErrorf(&theApp, "No match for linkID in while setting up model component links!");
        continue;
      }
      c.links.push_back(match);
    }
  }
}

// Finds for each shadow vertex the component that carries it. componentIds runs parallel to the
// vertices, as RenderShadow uses the same index for both.
void CGameObject::LoadShadowVertices() {
  shadowVertexComponents.clear();
  shadowVertices = nullptr;
  shadowPolygons = nullptr;
  shadowVertexCount = shadowPolygonCount = 0;
  if (!modelData || !modelData->hasShadow) return;
  const ShadowDescription& shadow = modelData->shadow;
  // Filled locally and moved into the object once all ids are found. An early return thus leaves
  // shadowVertices null, which RenderShadow takes as no shadow.
  std::vector<CTransform*> carriers;
  for (int16_t id : shadow.componentIds) {
    CTransform* carrier = nullptr;
    for (int k = 0; k < componentCount && !carrier; ++k)
      if (components[k].Id() == id) carrier = &components[k].world;
    if (!carrier) {
      AppErrorf(&theApp, "DB ERROR: Missing shadow vertex component - Model %s Comp %d!", modelData->name, id);
      return;  // no shadow rather than one with a vertex on nothing
    }
    carriers.push_back(carrier);
  }
  shadowVertexComponents = std::move(carriers);
  // Borrowed from the model's record, as are the polygons, so they hold while the model stays
  // loaded.
  shadowVertices = shadow.vertices.data();
  shadowVertexCount = static_cast<int16_t>(shadow.vertices.size());
  shadowPolygons = shadow.polygons.data();
  shadowPolygonCount = static_cast<int16_t>(shadow.polygons.size());
  // Four floats a vertex, x, y, z and w, which RenderShadow refills on each call.
  shadowScratch.assign(4 * static_cast<size_t>(shadowVertexCount), 0.0f);
}

// Measures the model in its start pose. The object is put at the origin for one Render, so the
// vertices come out relative to its position, and is then put back. The components must be bound
// and linked by now.
void CGameObject::ComputeBoundingSphere() {
  CVector saved = motion->position, savedPrevious = motion->previousPosition;
  motion->position = motion->previousPosition = {};
  renderFlag = 1;
  Render();
  motion->position = saved;
  motion->previousPosition = savedPrevious;
  std::vector<CVector> points;
  for (int i = 0; i < componentCount; ++i) {
    const CModComp& c = components[i];
    if ((c.flags & kModCompNoMesh) || !c.mesh) continue;
    for (const CVector& v : c.mesh->vertices) {
      CVector p;
      c.world.TransformPoint(v.x, v.y, v.z, p);
      points.push_back(p);
    }
  }
  // No vertex at all: a sphere of nothing at the origin.
  centroid = {};
  boundingRadius = 0;
  if (points.empty()) return;
  for (const CVector& p : points) centroid = centroid + p;
  // The centre is the average of the vertices, not the middle of their extent. Three points at x
  // 0, 0 and 3 give a centre of 1, a largest distance of 2 and, with the factor below, a radius of
  // 2.4.
  centroid = centroid * (1.0f / static_cast<float>(points.size()));
  float largest = 0;
  for (const CVector& p : points) {
    CVector d = p - centroid;
    largest = std::max(largest, std::sqrt(Dot(d, d)));
  }
  // The sphere is a fifth larger than the start pose needs.
  boundingRadius = largest * 1.2f;
}

// Bubble types 1, 4 and 5 can be an object's own bubble. With another type the error is reported
// and the object goes on without one.
void CGameObject::InitCollision(CBubbleDesc* description) {
  if (description->bubbleType != 1 && description->bubbleType != 4 && description->bubbleType != 5) {
    AppErrorf(&theApp, "InitCollision - BAD TYPE!");
    return;
  }
  bubble = std::make_unique<CBoundBubble>(this, *description);
  // A face set on the model's detail gets the record its faces are filled into.
  if (description->bubbleType == 5 && (description->attachMarker >> 16) == (kUseDetailMarker >> 16)) {
    bubble->faces = std::make_unique<CFaceRecord>();
    // The lower half of the marker is a number of its own: a marker with a lower half of 3 gives a
    // skipWord of 3.
    bubble->faces->skipWord = description->attachMarker & 0xFFFF;
    bubble->faces->owner = this;
  }
}

// Makes one Plan for each set of words loaded by InitModel, in the same order, so that an index
// from FindPlan fits the plans array. An object without words keeps its plans as they are.
void CGameObject::CompilePlans() {
  if (planWords.empty()) return;
  // Dropped before the new array replaces the one it points into.
  currentPlan = nullptr;
  plans = std::make_unique<Plan[]>(static_cast<size_t>(planCount));
  for (int j = 0; j < planCount; ++j) {
    Plan& plan = plans[j];
    plan.owner = this;
    plan.name = planNames[static_cast<size_t>(j)];
    plan.index = static_cast<int16_t>(j);
    std::unique_ptr<InstructionArray> instructions;
    try {
      instructions = plan.DecodeWords(planWords[static_cast<size_t>(j)]);
    } catch (const std::string&) {
      // Words that do not decode are reported as a plan that did not compile.
    }
    if (!instructions) {
      AppPrintf(&theApp, "Failed to compile %s. in %s\n", planNames[static_cast<size_t>(j)].c_str(), name.c_str());
      // The first plan that fails ends the loop. The plans after it have their place in the array
      // but no owner, name or instructions.
      return;
    }
    plan.SetInstructions(this, std::move(instructions));
  }
}

void CGameObject::UseDefaultPlan() {
  // The plan in use goes with the array it lives in: a second start finds it gone.
  if (currentPlan) currentPlan->Reset();
  currentPlan = nullptr;
  planCount = 1;
  planNames.assign(1, "Default");
  plans = std::make_unique<Plan[]>(1);
  plans[0].name = planNames[0];
  plans[0].owner = this;
  plans[0].LoadDefault();
  // Comes last because SetPlan ignores an index that plans and planCount do not cover.
  SetPlan(0);
}

// Looks a plan up by name and makes it current. The missing text is used as a format and must hold
// exactly one %s, for the object's name. On false the current plan is unchanged, and the callers
// fall back on the default plan.
bool CGameObject::ResolvePlan(const char* planName, const char* missing) {
  int16_t index = FindPlan(planName);
  if (index < 0) {
    AppErrorf(&theApp, missing, name.c_str());
    return false;
  }
  SetPlan(index);
  return true;
}

// Picks the plan an object starts with and runs its first behaviour once. The choice depends on
// whether the object has plans, whether a network player belongs to it, and its slot. CompilePlans
// has to come before, or the object gets the default plan.
void CGameObject::ChooseStartPlan() {
  // Played from another machine, the object follows that machine's states.
  CPlayer* player = GetNetPlayer();
  if (player && player->record.remote) controlMode = kNetworkMode;
  // An object with no plans of its own runs the default minimal one.
  if (!plans || planCount < 1) {
    UseDefaultPlan();
  } else if (player) {
    // In a network game the player's record says who plays the dromer: a person here
    // or on another machine runs "Human", the computer "Defense".
    if (slot >= 0 && slot <= 3) {
      const bool human = player->record.human != 0;
      // Both human pointers go to the same object. When several local persons play, the object
      // started last holds them.
      if (human && !player->record.remote && theSceneman) theSceneman->humanPlayer1 = theSceneman->humanPlayer2 = this;
      if (!(human ? ResolvePlan("Human", "Could not find Human plan for %s")
                  : ResolvePlan("Defense", "Could not find Defense plan for %s")))
        UseDefaultPlan();
    } else {
      SetPlan(0);
    }
  } else if (slot == 0) {
    // Without a network player the slot alone decides: slot 0 runs "Human", slot 1 "Defense" and
    // the others their first plan.
    if (!ResolvePlan("Human", "Could not find Human plan for %s")) UseDefaultPlan();
  } else if (slot == 1) {
    if (!ResolvePlan("Defense", "Could not find Defense plan for %s")) UseDefaultPlan();
  } else {
    SetPlan(0);
  }
  if (currentPlan) {
    // Plans report errors by throwing a string. It is caught here so that one bad plan is printed
    // and the object stays in the world.
    try {
      currentPlan->ChangeToBehavior(0);
      if (currentPlan->currentBehavior) currentPlan->currentBehavior->Run();
    } catch (const std::string& text) {
      AppPrintf(&theApp, "%s", text.c_str());
    }
  }
  if (bubble && bubble->faces) ComputeFaceNormals(*bubble->faces);
}

// Makes a plan current and instantiates it. An index out of range, such as the -1 of FindPlan,
// changes nothing. If instantiation returns null or throws, the plan is turned into the default
// minimal one.
void CGameObject::SetPlan(int16_t index) {
  if (!plans || index < 0 || index >= planCount) return;
  bool instantiated = false;
  try {
    if (currentPlan) currentPlan->Reset();
    currentPlan = &plans[index];
    currentPlan->cursor = 0;
    instantiated = currentPlan->Instantiate() != nullptr;
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
  }
  if (instantiated) return;
  AppPrintf(&theApp, "Plan instantiation failed. Setting %s plan to default minimal.", name.c_str());
  try {
    // currentPlan can't be null here: either it was set to the new plan above, or the Reset of an
    // existing plan threw before that.
    currentPlan->Reset();
    currentPlan->SetInstructions(this, nullptr);
    currentPlan->LoadDefault();
    currentPlan->Instantiate();
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
  }
}

// Compares without regard to case and returns the first match, so of two plans with the same name
// the second is never found. A miss is printed and gives -1.
int16_t CGameObject::FindPlan(const char* planName) {
  for (int i = 0; i < static_cast<int>(planNames.size()); ++i)
    if (_stricmp(planNames[static_cast<size_t>(i)].c_str(), planName) == 0) return static_cast<int16_t>(i);
  AppPrintf(&theApp, "Could not find plan named %s!", planName);
  return -1;
}

// Returns the behaviour's place in the plan's list. Nameless behaviours can't match but are
// counted: if the first has no name, a match on the third still gives 2. A null plan is treated as
// an empty list.
int16_t CGameObject::FindBehavior(Plan* plan, const char* behaviorName) {
  int16_t i = 0;
  for (Behavior* b = plan ? plan->firstBehavior : nullptr; b; b = b->next, ++i)
    if (b->name && _stricmp(b->name, behaviorName) == 0) return i;
  AppErrorf(&theApp, "Could not find Behavior named %s!", behaviorName);
  return -1;
}

// The previous position is set back by one velocity, so that the two positions agree with the new
// speed: at x 10 with velocity 2 it becomes 8. At speed 0 the heading keeps its last direction, as
// there is none to derive.
void CGameObject::SetVelocity(float x, float y, float z) {
  motion->velocity = {x, y, z};
  motion->previousPosition = motion->position - motion->velocity;
  motion->speedMagnitude = std::sqrt(Dot(motion->velocity, motion->velocity));
  if (motion->speedMagnitude != 0) motion->heading = motion->velocity * (1.0f / motion->speedMagnitude);
}

// The point lies along the third column of the placement matrix, one bounding radius from the
// object's position when that column has unit length.
void CGameObject::PointAhead(CVector& out) {
  const CTransform& t = placementTransform;
  out = motion->position + CVector{t.M(0, 2), t.M(1, 2), t.M(2, 2)} * boundingRadius;
}

// Gives the distance to another object if it lies within a cone around the heading, and 0 if not.
// Zero is also the answer for a null object and for one with no direction to it, so callers can't
// tell these apart. The heading must have unit length for the cosine to hold.
float CGameObject::DistanceIfWithin(CGameObject* other, float cosineLimit) {
  if (!other) return 0;
  CVector d = other->GetPosition() - motion->position;
  float distance = std::sqrt(Dot(d, d));
  CVector direction = d;
  if (!Normalize(direction)) return 0;
  return Dot(motion->heading, direction) > cosineLimit ? distance : 0.0f;
}

// A cosine of 0.5 is 60 degrees to either side. With heading (1, 0, 0), an object at offset (3, 4,
// 0) has cosine 0.6 and gives 5; one at (1, 2, 0) has about 0.45 and gives 0.
float CGameObject::DistanceIfAhead(CGameObject* other) { return DistanceIfWithin(other, 0.5f); }

float CGameObject::DistanceTo(int16_t otherSlot) { return DistanceIfAhead(theSceneman->ObjectAt(otherSlot)); }

// The drawn mark is set even when the index is out of range, so it also appears on an object that
// has no components.
void CGameObject::RenderComponent(int16_t component) {
  flags |= kObjectDrawnThisFrame;
  if (component < 0 || component >= componentCount) return;
  placementTransform.Concatenate(worldTransform, baseTransform);
  worldTransform.Translate(motion->position);
  components[component].UpdateHierarchy(components[component].Id(), worldTransform, IdentityTransform());
}

// Chooses the level of detail by squared distance to the eye and hands the visible components to
// the camera. The level moves by one step a call at most.
void CGameObject::SelectDetail(CCamera* camera) {
  CVector eye;
  camera->view.GetEyePosition(eye);
  CVector d = motion->position - eye;
  float d2 = Dot(d, d);
  if (model && model->lodCount > 1) {
    int next = detailLevel + 1;
    // detailDistance holds the squared distance of the last change, so the level goes up only when
    // farther out than that and down only when nearer. With nearSquared[1] at 10000, an object at
    // 110 (12100) goes to level 1. With farSquared[1] at 8100, it returns to level 0 once nearer
    // than 90.
    if (detailDistance < d2 && next < model->lodCount && d2 > model->nearSquared[next]) {
      detailLevel = static_cast<int16_t>(next);
      detailDistance = d2;
    } else if (detailDistance > d2 && detailLevel > 0 && d2 < model->farSquared[detailLevel]) {
      --detailLevel;
      detailDistance = d2;
    }
  }
  for (int i = 0; i < componentCount; ++i)
    if (!(components[i].flags & (kModCompNoMesh | kModCompHidden))) components[i].pushModComp(camera);
}

// Projects the shadow in two passes: each vertex is placed by its component, dropped onto the
// surface and taken through the view, and then the polygons are drawn from the results in
// shadowScratch.
void CGameObject::RenderShadow(CSurface* surface) {
  if (!shadowVertices || shadowVertexCount == 0 || !surface || !RenderState.view) return;
  const CTransform& view = *RenderState.view;
  for (int i = 0; i < shadowVertexCount; ++i) {
    const CTransform& carrier = *shadowVertexComponents[static_cast<size_t>(i)];
    const CVector& v = shadowVertices[i];
    float p[4];
    for (int r = 0; r < 4; ++r) {
      // The bottom row of a matrix that is not projective is 0 0 0 1, so w is 1 without reading
      // it.
      if (r == 3 && !carrier.projective) {
        p[3] = 1.0f;
        break;
      }
      p[r] = carrier.M(r, 0) * v.x + carrier.M(r, 1) * v.y + carrier.M(r, 2) * v.z + carrier.M(r, 3);
    }
    // The height replaces z while x and y stay, so the shadow falls straight down whatever the
    // light.
    p[2] = surface->HeightAt(p[0], p[1]);
    float* out = &shadowScratch[4 * static_cast<size_t>(i)];
    for (int r = 0; r < 4; ++r) {
      bool affineRow = r == 3 && !view.projective;
      out[r] = affineRow ? p[3] : view.M(r, 0) * p[0] + view.M(r, 1) * p[1] + view.M(r, 2) * p[2] + view.M(r, 3) * p[3];
    }
  }
  for (int i = 0; i < shadowPolygonCount; ++i) {
    const PolygonRecord& polygon = shadowPolygons[i];
    uint8_t clip = PolygonClipCodes(polygon, shadowScratch.data());
    // 255 marks a polygon that is not drawn at all.
    if (clip == 255) continue;
    uint8_t reversed = 1;
    // With this bit set the facing is not worked out, and the polygon counts as reversed.
    if (clip & 0x01) {
      reversed = 1;
    } else {
      float x[3], y[3];
      for (int k = 0; k < 3; ++k) {
        const float* s = &shadowScratch[4 * static_cast<size_t>(polygon.vertices[static_cast<size_t>(k)])];
        // A w of 0 is replaced by 1 to keep the division defined.
        float w = s[3] != 0 ? s[3] : 1.0f;
        x[k] = s[0] / w;
        y[k] = s[1] / w;
      }
      // Twice the signed area of the first three vertices on the screen. For (0,0), (1,0), (0,1)
      // it is -1 and the polygon is reversed; with the last two swapped it is 1 and it is not. An
      // area of 0 counts as reversed.
      float z = (x[2] - x[0]) * (y[1] - y[0]) - (y[2] - y[0]) * (x[1] - x[0]);
      reversed = z > 0 ? 0 : 1;
    }
    const Material* material = nullptr;
    const Material* back = nullptr;
    // A material index beyond the list leaves both pointers null, and the polygon is still passed
    // on. A negative backFace means that there is no material for the back.
    if (materials && polygon.material < materials->materials.size()) {
      material = &materials->materials[polygon.material];
      if (material->backFace >= 0 && material->backFace < static_cast<int>(materials->materials.size()))
        back = &materials->materials[static_cast<size_t>(material->backFace)];
    }
    RenderPolygon(components.get(), reversed, polygon, material, back, nullptr, shadowScratch.data(), nullptr, clip);
  }
}
