// The Animation Peek dialog's procedure.
#include "graphics/AnimationPeek.h"

#include <cmath>

#include "graphics/AnimPlayer.h"
#include "graphics/Camera.h"
#include "shell/GdiHelpers.h"
#include "shell/MainWndProc.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

namespace {
// The name fields have consecutive ids, 1128 to 1133 and then 1134 to 1139, so a seventh player
// would write its current name into the first previous field.
constexpr int kPeekedPlayers = 6;

// Null without a scene, with an empty slot, or when the object there is no CCamera; both users
// test for it.
CCamera* PeekedCamera() {
  return theSceneman ? dynamic_cast<CCamera*>(theSceneman->ObjectAt(Sceneman::kMainCameraSlot)) : nullptr;
}

// The three fields must have consecutive ids: a first of 1205 puts x, y and z in 1205, 1206 and
// 1207.
void SetVector(HWND dialog, int first, const CVector& v) {
  SetDlgItemFloat(dialog, first, v.x);
  SetDlgItemFloat(dialog, first + 1, v.y);
  SetDlgItemFloat(dialog, first + 2, v.z);
}

CVector GetVector(HWND dialog, int first) {
  return {GetDlgItemFloat(dialog, first), GetDlgItemFloat(dialog, first + 1), GetDlgItemFloat(dialog, first + 2)};
}

// Truncated and held to the 25 samples the camera's rings keep (a factor typed as
// anything at all still gives a lag).
int Lag(float frames) {
  // Written as a negation so that NaN, which fails every comparison, also ends up as 1 instead of
  // reaching the cast.
  if (!(frames >= 1.0f)) return 1;
  if (frames >= 25.0f) return 25;
  return static_cast<int>(frames);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// An empty slot, a missing player or one with no assembly gives an empty text, so each name field
// is always written. Without a camera its fields are left alone, while the global tuning values
// are still shown.
void Fill(HWND dialog) {
  for (int slot = 0; slot < kPeekedPlayers; ++slot) {
    CGameObject* o = theSceneman ? theSceneman->ObjectAt(slot) : nullptr;
    const CAnimPlayer* player = o ? o->animPlayer.get() : nullptr;
    SetDlgItemText(dialog, kPeekCurrentAnimation + slot, player && player->current ? player->current->name : "");
    SetDlgItemText(dialog, kPeekPreviousAnimation + slot, player && player->previous ? player->previous->name : "");
  }
  if (CCamera* camera = PeekedCamera()) {
    SetVector(dialog, kPeekPosition, camera->GetMotion()->position);
    SetVector(dialog, kPeekDirection, camera->GetMotion()->heading);
    SetVector(dialog, kPeekOffset, {camera->offset[0], camera->offset[1], camera->offset[2]});
    SetDlgItemFloat(dialog, kPeekBungeeLength, camera->camBungeeLength);
  }
  SetDlgItemFloat(dialog, kPeekLookHeight, lookHeight);
  SetDlgItemFloat(dialog, kPeekTrackingHeight, trackingHeight);
  SetDlgItemFloat(dialog, kPeekMinHeight, minHeight);
  SetDlgItemFloat(dialog, kPeekSteadyCamBuffer, steadyCamBufferFactor);
  SetDlgItemFloat(dialog, kPeekSolarWind, solarWindFactor);
  CheckDlgButton(dialog, kPeekWatchRok, watchRok ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPeekSmartCam, smartCam ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPeekScanningModes, scanningModes ? BST_CHECKED : BST_UNCHECKED);
}

// The reverse of Fill, run only on OK. The player names are display only and aren't read back.
void Apply(HWND dialog) {
  CCamera* camera = PeekedCamera();
  if (camera) {
    camera->GetMotion()->position = GetVector(dialog, kPeekPosition);
    CVector offset = GetVector(dialog, kPeekOffset);
    camera->offset[0] = offset.x;
    camera->offset[1] = offset.y;
    camera->offset[2] = offset.z;
    camera->GetMotion()->heading = GetVector(dialog, kPeekDirection);
    camera->camBungeeLength = GetDlgItemFloat(dialog, kPeekBungeeLength);
  }
  watchRok = Checked(dialog, kPeekWatchRok) ? 1 : 0;
  smartCam = Checked(dialog, kPeekSmartCam) ? 1 : 0;
  scanningModes = Checked(dialog, kPeekScanningModes) ? 1 : 0;
  lookHeight = GetDlgItemFloat(dialog, kPeekLookHeight);
  trackingHeight = GetDlgItemFloat(dialog, kPeekTrackingHeight);
  minHeight = GetDlgItemFloat(dialog, kPeekMinHeight);
  solarWindFactor = GetDlgItemFloat(dialog, kPeekSolarWind);
  const float factor = GetDlgItemFloat(dialog, kPeekSteadyCamBuffer);
  // An unchanged factor leaves the lags alone, so other edits don't disturb the camera's averages.
  if (factor == steadyCamBufferFactor) return;
  steadyCamBufferFactor = factor;
  if (!camera) return;
  const float rate = theSceneman ? theSceneman->frameRate : 0.0f;
  // At 30 frames a second a factor of 0.9 gives 0.9 * 30 * 0.5 = 13.5, so 13 position samples, and
  // 10.8, so 10 heading samples. The heading therefore catches up sooner than the position.
  camera->SetPositionLag(Lag(factor * rate * 0.5f));
  camera->SetTargetLag(Lag(rate * factor * 0.4f));
}
}  // namespace

// Nothing is written back before OK, so Cancel has nothing to undo.
INT_PTR CALLBACK AnimationPeekDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog, GetParent(dialog));
    Fill(dialog);
    // A nonzero answer here lets Windows set the keyboard focus.
    return 1;
  }
  // A zero high word is a button click; other control notifications, such as edits in a text
  // field, are left to the default handling.
  if (message != WM_COMMAND || HIWORD(wParam) != 0) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      Apply(dialog);
      EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
