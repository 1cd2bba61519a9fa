// The animation files ("vka"): the data file header, the 14-byte animation header,
// then one track a component, each an 18-byte header and its data. The builder
// writes the sample animations with these encoders (Animations.cpp); tests build
// their fixtures from them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/vantorix/ModelFormat.h"

namespace vxdata {

struct AnimTrackSpec {
  int32_t code = 2;
  std::string axes = "xyz";
  std::vector<V3> translations;
  std::vector<V3> angles;  // degrees, one triple a frame, angle k about axis letter k
  int16_t first = 0, second = 0;
  int32_t sizeOverride = -1;  // the data size field as given, when not -1
};

struct AnimSpec {
  std::string name;
  HeaderSpec header{4, "", 1, 1, 0, 0};
  int16_t frameCount = 0;
  int16_t framesPerTrack = -1;  // -1: the frame count
  int16_t trackCountOverride = -1;
  std::vector<AnimTrackSpec> tracks;
};

inline std::string EncodeAnimTrack(const AnimTrackSpec& t) {
  Bytes data;
  for (const V3& v : t.translations) data.F32(v.x).F32(v.y).F32(v.z);
  for (const V3& a : t.angles) data.F32(a.x).F32(a.y).F32(a.z);
  Bytes b;
  const int32_t size = t.sizeOverride != -1 ? t.sizeOverride : static_cast<int32_t>(data.size());
  b.I16(t.first).I16(t.second).I16(static_cast<int16_t>(size)).Name(t.axes, 3).Name("", 5).I32(t.code);
  return b.str() + data.str();
}

inline std::string EncodeAnimation(const AnimSpec& a) {
  HeaderSpec h = a.header;
  if (h.name.empty()) h.name = a.name;
  Bytes b;
  b.Text(EncodeDataFileHeader(h));
  const int16_t tracks = a.trackCountOverride != -1 ? a.trackCountOverride : static_cast<int16_t>(a.tracks.size());
  b.I16(tracks).I16(a.framesPerTrack != -1 ? a.framesPerTrack : a.frameCount).I16(0).I32(0).I16(0).I16(a.frameCount);
  for (const AnimTrackSpec& t : a.tracks) b.Text(EncodeAnimTrack(t));
  return b.str();
}

inline const char* AnimationsFolder() { return "Data\\AnimData"; }

// How far each joint of the skater swings, in degrees, over one cycle of the animation.
struct Swing {
  float chest, arms, legs, lean;
};

// A 16-component skater's animation: the hips bob (translations and rotations), the
// limbs swing (rotations about their joints, in two axis orders), the scoop keeps
// one place.
inline AnimSpec SkaterAnimation(const char* name, int16_t frames, Swing swing) {
  AnimSpec a;
  a.name = name;
  a.frameCount = frames;
  const auto& body = DromerBody();
  const float kPi = 3.14159265f;
  for (size_t i = 0; i < body.size(); ++i) {
    AnimTrackSpec t;
    const V3 offset = body[i].offset;
    if (i == 0) {
      t.code = 3;
      t.axes = "zxy";
    } else if (i == body.size() - 1) {
      t.code = 5;
    } else {
      t.code = 2;
      t.axes = i % 2 ? "xyz" : "zyx";
    }
    for (int f = 0; f < frames; ++f) {
      const float phase = 2.0f * kPi * static_cast<float>(f) / static_cast<float>(frames);
      const float s = std::sin(phase), ramp = static_cast<float>(f) / static_cast<float>(frames - 1);
      if (t.code == 3) t.translations.push_back({offset.x, offset.y, offset.z + 0.03f * s});
      float about = 0;  // the joint's swing about its x axis
      if (i == 1) about = swing.chest * s + swing.lean * ramp;
      if (i >= 2 && i <= 5) about = (i < 4 ? 1.0f : -1.0f) * swing.arms * s;
      if (i >= 6 && i <= 8) about = (i < 8 ? 1.0f : -1.0f) * swing.legs * s;
      if (i == 10) about = -swing.legs * 0.5f * s;
      if (i == 0) t.angles.push_back({5.0f * s, swing.lean * ramp, 0});  // z, x, y
      else if (t.code == 2 && t.axes == "xyz") t.angles.push_back({about, 0, 0});
      else if (t.code == 2) t.angles.push_back({0, 0, about});  // zyx: the third letter is x
    }
    if (t.code != 3) t.translations.push_back(offset);
    a.tracks.push_back(t);
  }
  return a;
}

inline std::vector<AnimSpec> SampleAnimations() {
  return {SkaterAnimation("Skate", 16, {5, 20, 25, 0}), SkaterAnimation("Idle", 8, {2, 3, 0, 0}),
          SkaterAnimation("Shoot", 12, {10, 60, 5, 15}), SkaterAnimation("Fall", 10, {0, 30, 10, 80})};
}

}  // namespace vxdata
