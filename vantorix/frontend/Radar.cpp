/*
 * Draws a small turned map into a surface of its own, or straight onto the back buffer when that
 * surface cannot take a fill. LoadBackground comes first, since it sets the scale, the blip square
 * and the colours. For each picture Orient must then run before DrawBlip: it wipes the previous
 * blips and sets the centre, sine and cosine that OffsetOf turns world points with. blipOffset
 * carries the place of the current blip from there to FillBlip.
 */
#include "frontend/Radar.h"

#include <algorithm>
#include <cmath>

#include "frontend/Hud.h"
#include "graphics/Camera.h"
#include "graphics/Display.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

const COLORREF kRadarColors[8] = {RGB(0, 255, 0),   RGB(0, 200, 200), RGB(0, 255, 255), RGB(200, 0, 0),
                                  RGB(255, 0, 0),   RGB(255, 255, 0), RGB(0, 0, 0),     RGB(255, 255, 255)};

namespace {
constexpr COLORREF kPenColor = RGB(239, 255, 255);
// Colour slot of each blip kind: dromers 0-3, then the ball (6).
int ColorSlot(int kind) {
  // Kinds 0 and 2 get the two cyan shades, 1 and 3 the two reds. The table has four entries, so
  // DrawBlip turns away other kinds before asking.
  static const int slots[4] = {1, 3, 2, 4};
  return kind == 6 ? 5 : slots[kind];
}

// Radar pixels of a turned, scaled offset, truncated toward zero. An object however far
// away (a bad file, a blown-up motion) saturates a long way outside the radar, where
// sums with the radar's own coordinates still fit; not-a-number counts as the centre.
LONG RadarPixels(double offset) {
  constexpr double kFar = 1 << 24;
  // Has to come before the clamp, which would hand not-a-number through to the cast.
  if (std::isnan(offset)) return 0;
  return static_cast<LONG>(std::trunc(std::clamp(offset, -kFar, kFar)));
}
}  // namespace

CRadar::CRadar() { InitRadar(); }
CRadar::CRadar(CDDSurface* anchorSurface) : CDDSurface(anchorSurface) { InitRadar(); }
CRadar::CRadar(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back)
    : CDDSurface(ddraw, front, back) {
  InitRadar();
}

CRadar::~CRadar() { delete background; }

void CRadar::InitRadar() {
  background = nullptr;
  centre = CVector();
  scaleX = scaleY = 0;
  sine = cosine = 0.0;
  blipOffset = POINT{0, 0};
  unused = POINT{0, 0};
}

void CRadar::SetPosition(int newX, int newY) {
  CDDSurface::SetPosition(newX, newY);
  if (background) background->SetPosition(newX, newY);
}

bool CRadar::CanBlit() const { return (driverSurfaceCaps & DDSCAPS_OFFSCREENPLAIN) != 0; }

int CRadar::RestoreContents() {
  if (CanBlit()) Clear();
  if (!background || !background->GetSurface() || !surface) return 1;
  // The art into the radar surface, keyed like the art itself.
  RECT whole{0, 0, background->width, background->height};
  surface->BltFast(0, 0, background->GetSurface(), &whole, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
  return 1;
}

int CRadar::LoadBackground(const char* name, const CVector& extent, bool systemMemory) {
  int bytes = 0;
  background = NewHudObject<CDDBitMap>();
  if (!background) {
    AppPrintf(&theApp, "Cannot create surface for radar bacground art!");
    return 0;
  }
  bytes += background->Load(name, true, systemMemory);
  int w = background->width, h = background->height;
  // For art of 100 by 100 the square is left 47, top 48, right 51, bottom 52.
  blipSquare = RECT{w / 2 - kBlipSize / 2 - 1, h / 2 - kBlipSize / 2, 0, 0};
  blipSquare.right = blipSquare.left + kBlipSize;
  blipSquare.bottom = blipSquare.top + kBlipSize;
  // One extent serves both axes. With 200 and art of 100 by 100, scaleX is 47 / 200 = 0.235 and
  // scaleY 48 / 200 = 0.24, so an unturned point 200 away along one axis moves the blip square
  // just to the edge: 47 - 47 = 0 on the left, 52 + 48 = 100 at the bottom.
  float s = std::fmax(extent.x, extent.y);
  // A zero extent would divide by zero: no scale, every blip on the centre.
  scaleX = s > 0 ? (w / 2 - 3) / s : 0;
  scaleY = s > 0 ? (h / 2 - 2) / s : 0;
  if (w > 0 && h > 0) bytes += Create(w, h, true, true);
  for (int i = 0; i < 8; ++i) {
    // Matched against the radar's own surface, so this has to follow Create. Without a surface, or
    // when the match answers 0xFFFFFFFF, the colour becomes 0.
    uint32_t pixel = surface ? MatchSurfaceColor(surface, kRadarColors[i]) : 0xFFFFFFFFu;
    colors[i] = pixel != 0xFFFFFFFFu ? pixel : 0;
  }
  return bytes;
}

POINT CRadar::OffsetOf(float worldX, float worldY) const {
  double u = (worldX - centre.x) * scaleX, v = (worldY - centre.y) * scaleY;
  // The vertical part is negated because pixel rows grow downward. With the camera heading along
  // +x, sine is 1 and cosine 0, so a point with u = 10, v = 0 lands at (0, -10), straight up.
  return POINT{RadarPixels(cosine * u - sine * v), -RadarPixels(cosine * v + sine * u)};
}

POINT CRadar::OnRadar(POINT offset) const {
  return POINT{blipSquare.left + kBlipSize / 2 + offset.x, blipSquare.top + kBlipSize / 2 + offset.y};
}

void CRadar::FillBlip(uint32_t color) {
  RECT r{blipSquare.left + blipOffset.x, blipSquare.top + blipOffset.y, blipSquare.right + blipOffset.x,
         blipSquare.bottom + blipOffset.y};
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = color;
  HRESULT result;
  if (CanBlit() && surface) {
    result = surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  } else {
    // On the back buffer the rectangle needs the radar's screen position added; it also sits one
    // pixel further up and left.
    scratch = RECT{x + r.left - 1, y + r.top - 1, x + r.right - 1, y + r.bottom - 1};
    result = theBack ? theBack->Blt(&scratch, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) : DD_OK;
  }
  if (result == DDERR_SURFACELOST) RestoreContents();
}

int CRadar::Orient(int slot) {
  RestoreContents();
  CGameObject* object = theSceneman ? theSceneman->ObjectAt(slot) : nullptr;
  // An empty slot keeps the centre of the call before.
  if (object) centre = object->GetPosition();
  auto* camera = dynamic_cast<CCamera*>(theSceneman ? theSceneman->ObjectAt(Sceneman::kMainCameraSlot) : nullptr);
  // The heading's x goes first, so the angle is measured from +y: a camera looking along +y gives
  // 0 and no turning. No camera gives 0 as well.
  double angle = camera ? std::atan2(camera->meanHeading.x, camera->meanHeading.y) : 0.0;
  sine = std::sin(angle);
  cosine = std::cos(angle);
  if (!background || !background->GetSurface()) {
    // FillBlip adds blipOffset, which may still hold the last blip's place; zero puts this mark in
    // the centre.
    blipOffset = POINT{0, 0};
    FillBlip(colors[0]);
  }
  return 1;
}

int CRadar::DrawBlip(int kind) {
  if (!(kind >= 0 && kind <= 3) && kind != 6) return 0;
  // The kind doubles as the object's slot in the scene.
  CGameObject* object = theSceneman ? theSceneman->ObjectAt(kind) : nullptr;
  if (!object) return 1;  // an empty slot shows nothing
  int controlled = theSceneman->controlledSlot;
  uint32_t color = colors[ColorSlot(kind)];
  if (kind == 6) {
    CMotion* motion = object->GetMotion();
    CAttachRecord* held = motion ? motion->attachment : nullptr;
    if (held && held->slot == controlled) {
      // The ball is ours: point at the goal we are heading for.
      int end = controlled % 2 ? 1 : -1;
      // Offsets from the radar's middle, not world points: centre is not subtracted, so the
      // triangle shows a direction wherever the dromer stands. An odd slot points to +y, an even
      // one to -y. With scaleY 0.24 and no turn, the tip lies 45 pixels from the middle and the
      // base 33.
      const float corners[3][2] = {{0, 190.0f * end}, {15, 140.0f * end}, {-15, 140.0f * end}};
      POINT points[3];
      for (int i = 0; i < 3; ++i) {
        double u = corners[i][0] * scaleX, v = corners[i][1] * scaleY;
        points[i] = POINT{blipSquare.left + 2 + RadarPixels(cosine * u - sine * v),
                          blipSquare.top + 2 - RadarPixels(cosine * v + sine * u)};
      }
      HDC dc = nullptr;
      if (surface && surface->GetDC(&dc) == DD_OK) {
        HPEN pen = CreatePen(PS_SOLID, 0, kPenColor);
        HGDIOBJ old = SelectObject(dc, pen);
        Polygon(dc, points, 3);
        // The pen must be out of the device context before it is deleted, and the context released
        // before the surface can be blitted again.
        SelectObject(dc, old);
        DeleteObject(pen);
        surface->ReleaseDC(dc);
      }
      return 1;
    }
  }
  const CVector& at = object->GetPosition();
  blipOffset = OffsetOf(at.x, at.y);
  // The fill comes before GetDC below, since the surface cannot be blitted to while its device
  // context is held.
  FillBlip(color);
  if (kind == 6) {
    HDC dc = nullptr;
    if (surface && surface->GetDC(&dc) == DD_OK) {
      // Both ends are middles of the blip square, so the line runs from the radar's centre into
      // the middle of the ball's blip.
      POINT from = OnRadar(POINT{0, 0}), to = OnRadar(blipOffset);
      HPEN pen = CreatePen(PS_SOLID, 0, kPenColor);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, from.x, from.y, nullptr);
      LineTo(dc, to.x, to.y);
      SelectObject(dc, old);
      DeleteObject(pen);
      surface->ReleaseDC(dc);
    }
  }
  return 1;
}
