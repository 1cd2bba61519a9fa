// The hot transforms of a frame: placing points with an object's transform and
// projecting them through the camera's view. Reports points per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/ViewTransform.h"
#include "world/Surface.h"

namespace {

// Fixed waves give the same points on each run: x within 80 of zero, y within 150, z from -90 to
// -10; point 0 is (0, 150, -50).
std::vector<CVector> Points(size_t n) {
  std::vector<CVector> points(n);
  for (size_t i = 0; i < n; ++i)
    points[i] = {std::sin(i * 0.37f) * 80, std::cos(i * 0.11f) * 150, std::sin(i * 0.05f) * 40 - 50};
  return points;
}

CTransform Placement() {
  CTransform t;
  t.cosZ = std::cos(0.6f), t.sinZ = std::sin(0.6f);
  t.translation = {10, -20, -90};
  t.scale = {1.5f, 1.5f, 1.5f};
  // The Apply calls take no arguments, so the angle, translation and scale must be set before
  // them.
  t.ApplyTranslation();
  t.ApplyRotationZ();
  t.ApplyScale();
  return t;
}

CViewTransform View() {
  RenderTarget target;
  target.width = target.right = 640;
  target.height = target.bottom = 480;
  // The clip limits are the last pixel itself, 639 and 479, while right and bottom lie one past
  // it.
  target.clipRight = 639;
  target.clipBottom = 479;
  CViewTransform v;
  v.Reset(false);
  // Half of 85 degrees in radians: 42.5 * 0.01745 is about 0.742.
  v.InitView(true, target, 85 * 0.5f * 0.017453292f);
  v.SetEyePosition({0, -170, -60});
  return v;
}

void BM_TransformPoints(benchmark::State& state) {
  std::vector<CVector> in = Points(size_t(state.range(0))), out(in.size());
  CTransform t = Placement();
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) t.TransformPoint(in[i].x, in[i].y, in[i].z, out[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TransformPoints)->Arg(4096);

void BM_PlaceAndProject(benchmark::State& state) {
  std::vector<CVector> in = Points(size_t(state.range(0)));
  std::vector<float> screen(in.size() * 3);
  CTransform placement = Placement();
  CViewTransform view = View();
  CTransform combined;
  for (auto _ : state) {
    // Timed too: each pass pays for one concatenation besides its 4,096 projections.
    view.Concatenate(combined, placement);
    const float* m = combined.GetMatrix();
    for (size_t i = 0; i < in.size(); ++i) {
      const CVector& p = in[i];
      float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
      // The matrix is read by rows, the fourth giving w. A zero w makes inv 0, so the point lands
      // on 0, 0, 0 instead of dividing by zero.
      float inv = w != 0.0f ? 1.0f / w : 0.0f;
      screen[3 * i] = (m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) * inv;
      screen[3 * i + 1] = (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) * inv;
      screen[3 * i + 2] = (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) * inv;
    }
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlaceAndProject)->Arg(4096);

void BM_SeatOnTheField(benchmark::State& state) {
  std::vector<CVector> in = Points(size_t(state.range(0)));
  CVector out;
  for (auto _ : state) {
    for (const CVector& p : in) {
      fieldEllipsoid.IntersectRay({0, 0, -1}, p, out);
      // Each point overwrites out, so every result is kept alive here, not once a pass as with the
      // arrays above.
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SeatOnTheField)->Arg(4096);

}  // namespace
