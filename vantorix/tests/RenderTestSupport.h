// A small frame for the renderer's tests: pixels with guard bytes round them, the
// render target and a drawing view transform over it, the edge tables sized to it by
// the display, and the frame read back as text.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "graphics/SoftRenderer.h"
#include "graphics/ViewTransform.h"

// The drawing view a camera at `eye` looking at `at` (world z up) has: the projection
// over the target, the turn into screen axes, the camera's basis and the eye.
inline void LookThrough(CViewTransform& view, const RenderTarget& target, CVector eye, CVector at,
                        float halfAngle = 42.5f * 0.017453292f) {
  view.Reset(false);
  view.InitView(true, target, halfAngle);
  CTransform turn;
  turn.Reset(true);
  turn.cosX = 0.0f;
  turn.sinX = 1.0f;
  turn.ApplyRotationX();
  view.PostMultiply(turn);
  CVector d = at - eye, up{0, 0, 1}, r, s;
  Normalize(d);
  NormalizeTo(Cross(d, up), r);
  NormalizeTo(Cross(r, d), s);
  CTransform basis;
  basis.Reset(true);
  const CVector rows[3] = {r, d, s};
  for (int i = 0; i < 3; ++i) {
    basis.M(i, 0) = rows[i].x;
    basis.M(i, 1) = rows[i].y;
    basis.M(i, 2) = rows[i].z;
  }
  basis.identity = false;
  view.PostMultiply(basis);
  view.SetEyePosition(eye);
}

class TestFrame {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  TestFrame(int w, int h) : width(w), height(h) {
    bytes.assign(kGuard + static_cast<size_t>(w * h) + kGuard, kGuardByte);
    std::fill_n(bytes.begin() + kGuard, w * h, uint8_t{0});
    MakeRenderTarget(&target, pixels(), w, h);
    view.Reset(false);
    view.InitView(true, target, 42.5f * 0.017453292f);
    target.viewTransform = &view;
    RenderState.height = h;
    ResizeRenderEngine(true);
    SetRenderTarget(target);
  }
  ~TestFrame() {
    FreeSpanBuffers();
    RenderState = RenderStateRecord{};
  }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

  uint8_t* pixels() { return bytes.data() + kGuard; }
  uint8_t At(int x, int y) { return pixels()[y * width + x]; }

  void LookFrom(CVector eye, CVector at) {
    LookThrough(view, target, eye, at);
    SetRenderTarget(target);
  }

  // One character a pixel: '.' for 0, the legend's character, else '#'.
  std::vector<std::string> Picture(const std::map<uint8_t, char>& legend = {}) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        uint8_t p = At(x, y);
        auto it = legend.find(p);
        row += p == 0 ? '.' : it != legend.end() ? it->second : '#';
      }
      rows.push_back(row);
    }
    return rows;
  }

  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != kGuardByte || bytes[bytes.size() - 1 - i] != kGuardByte) return false;
    return true;
  }

  int width, height;
  std::vector<uint8_t> bytes;
  RenderTarget target;
  CViewTransform view;
};
