// The 22 behaviour classes: each brings its components, its removal mask and the
// motion mode its Run sets, from one table; a few add fields or steps of their own.
#pragma once

#include "graphics/Vector.h"
#include "plans/Behavior.h"

// The shape every class shares, driven by its row of the class table.
class TableBehavior : public Behavior {
 public:
  explicit TableBehavior(int16_t cls);
  void Setup(CGameObject* newOwner, const Instruction& declaration, void* unused = nullptr) override;
  void Run() override;

 protected:
  // A class's own step at the end of its set-up.
  virtual void SetupOwn() {}
};

template <int Class>
class ClassBehavior : public TableBehavior {
 public:
  ClassBehavior() : TableBehavior(Class) {}
};

class GlideToObject : public ClassBehavior<0> {
 public:
  void Start() override;
};
class Glide : public ClassBehavior<1> {};
class RailSlide : public ClassBehavior<2> {};
class Fly : public ClassBehavior<3> {
 public:
  void Start() override;
};
class MonitorKeyboard : public ClassBehavior<4> {
 public:
  void Start() override;
};
class UpdateAttached : public ClassBehavior<5> {
 public:
  void SetInteractorState(int32_t newState) override;
};
class SetInPlace : public ClassBehavior<6> {};
class OpenAndClose : public ClassBehavior<7> {
 public:
  void Start() override;
};
class Tracking : public ClassBehavior<8> {};
class Watch : public ClassBehavior<9> {};
class TrackTrajectory : public ClassBehavior<10> {};
class GlideToPosition : public ClassBehavior<11> {
 public:
  CVector targetPoint;
};
class FlyToward : public ClassBehavior<12> {};
class TrackPassPrep : public ClassBehavior<13> {};
class Avoidance : public ClassBehavior<14> {};
class UpdateRelativePos : public ClassBehavior<15> {};
class SetFlatInPlace : public ClassBehavior<16> {};
class DoNothing : public ClassBehavior<17> {};
class SetMovingInPlace : public ClassBehavior<18> {};
class GlideBetweenFacing : public ClassBehavior<19> {
 public:
  CGameObject* objects[3] = {};
  float blend = 0;
};
class Tracking2 : public ClassBehavior<20> {};
class CoachTheTeam : public ClassBehavior<21> {};
