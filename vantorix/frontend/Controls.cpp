/*
 * Holds the frames, state flags and text of each control and paints them. Input handlers set
 * highlighted or pressed and ask for a redraw; Tick then moves currentFrame one step toward the
 * frame of that state, and Draw paints it and clears the request. Frames fill an array whose
 * capacity is fixed at construction, and each record says whether the control frees its bitmap.
 * The derived kinds set their kind after the base constructor has run.
 */
#include "frontend/Controls.h"

#include <cstring>

#include "frontend/Screen.h"
#include "shell/GdiHelpers.h"

namespace {
constexpr COLORREF kTextPressed = RGB(255, 0, 0);
constexpr COLORREF kTextHighlighted = RGB(255, 255, 255);
constexpr COLORREF kTextNormal = RGB(255, 255, 0);
}  // namespace

// lastFrameIndex is an index, not a count: 14 gives 15 slots, and a negative value becomes 0, so
// the array has at least one. The array size reads the member, not the parameter, so
// lastFrameIndex must stay declared before frames.
CControl::CControl(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
                   int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen)
    : kind(kKindPush),
      x(x),
      y(y),
      text(nullptr),
      textOffsetX(0),
      textOffsetY(0),
      width(width),
      height(height),
      lastFrameIndex(lastFrameIndex < 0 ? 0 : lastFrameIndex),
      hidden(0),
      highlighted(highlighted),
      pressed(pressed),
      frames(new FrameRecord[this->lastFrameIndex + 1]()),
      currentFrame(0),
      normalFrame(normalFrame),
      highlightFrame(highlightFrame),
      pressedFrame(pressedFrame),
      needsRedraw(1),
      frameCount(0),
      screen(screen),
      bigFont(0) {}

CControl::~CControl() {
  FreeFrameBitmaps();
  delete[] frames;
  delete[] text;
}

void CControl::FreeFrameBitmaps() {
  for (int i = 0; i < frameCount; ++i) {
    FrameRecord& f = frames[i];
    if (!f.owned || !f.bitmap) continue;
    // One bitmap may stand in several frames of the control: free it once.
    for (int j = i + 1; j < frameCount; ++j)
      if (frames[j].bitmap == f.bitmap) frames[j].owned = false;
    DeleteGdiObject(f.bitmap);
  }
  // frameCount is left to the caller, so the records are blanked to keep deleted handles out of
  // reach.
  for (int i = 0; i < frameCount; ++i) frames[i] = FrameRecord{};
}

// A null bitmap still takes a slot, as a frame of size 0 by 0 that Draw skips.
bool CControl::AddFrame(HBITMAP bitmap, SIZE* size) {
  BITMAP info{};
  if (bitmap) GetBitmapInfo(bitmap, &info);
  return AddFrameRect(bitmap, info.bmWidth, info.bmHeight, 0, 0, 0, 0, size);
}

// The control takes over the bitmap unless it is the screen's background. The size is written even
// when the frame is refused.
bool CControl::AddFrameRect(HBITMAP bitmap, int width, int height, int offsetX, int offsetY, int sourceX, int sourceY,
                            SIZE* size) {
  if (size) *size = SIZE{width, height};
  if (frameCount > lastFrameIndex) {
    // Full: the frame is refused, and a bitmap handed over with it is not leaked.
    if (bitmap && bitmap != screen->GetBackground()) DeleteGdiObject(bitmap);
    return false;
  }
  bool owned = bitmap && bitmap != screen->GetBackground();
  frames[frameCount++] = FrameRecord{bitmap, offsetX, offsetY, sourceX, sourceY, width, height, owned};
  return true;
}

// Nothing is deleted on refusal, since the bitmap remains its owner's.
bool CControl::AddSharedFrame(HBITMAP bitmap, int width, int height, int offsetX, int offsetY, int sourceX,
                              int sourceY) {
  if (frameCount > lastFrameIndex) return false;
  frames[frameCount++] = FrameRecord{bitmap, offsetX, offsetY, sourceX, sourceY, width, height, false};
  return true;
}

// Capacity, text and the hidden flag survive. The redraw request is dropped too, so a caller that
// refills the control must set it again afterwards.
void CControl::ClearFrames() {
  FreeFrameBitmaps();
  frameCount = 0;
  currentFrame = 0;
  highlighted = 0;
  pressed = 0;
  needsRedraw = 0;
}

// Keeps its own copy; null removes the text. The old copy is freed first, so newText must not be
// the pointer GetText returned.
void CControl::SetText(const char* newText) {
  delete[] text;
  text = nullptr;
  if (!newText) return;
  size_t n = std::strlen(newText);
  text = new char[n + 1];
  std::memcpy(text, newText, n + 1);
}

// The right and bottom edges are outside: x 10 with width 5 accepts 10 to 14.
bool CControl::HitTest(int px, int py) {
  if (hidden) return false;
  return py >= y && py < y + height && px >= x && px < x + width;
}

bool CControl::OnMouseOver(int, int) {
  if (hidden || highlighted) return false;
  screen->ClearHighlights();
  // Set after the screen's clearing call, so this control ends highlighted whatever that call did
  // to it.
  highlighted = 1;
  needsRedraw = 1;
  return true;
}

// Pressed outranks highlighted. From frame 0 to a pressedFrame of 3 takes three calls returning
// true; the fourth returns false and asks for no redraw.
bool CControl::Tick() {
  if (hidden) return false;
  int target = highlighted ? highlightFrame : normalFrame;
  if (pressed) target = pressedFrame;
  if (currentFrame < target)
    ++currentFrame;
  else if (currentFrame > target)
    --currentFrame;
  else
    return false;
  needsRedraw = 1;
  return true;
}

void CControl::Draw(HDC dc, HPALETTE palette, int) {
  if (hidden || !needsRedraw) return;
  if (currentFrame >= 0 && currentFrame < frameCount && frames[currentFrame].bitmap) {
    const FrameRecord& f = frames[currentFrame];
    BlitBitmap(dc, x + f.offsetX, y + f.offsetY, f.width, f.height, f.bitmap, palette, f.sourceX, f.sourceY,
               SRCCOPY);
  }
  needsRedraw = 0;
  // Other kinds show their text only while highlighted.
  if (text && (highlighted || kind == kKindLatch || kind == kKindLabel)) {
    COLORREF colour = pressed ? kTextPressed : highlighted ? kTextHighlighted : kTextNormal;
    DrawTextAt(dc, colour, x + textOffsetX, y + textOffsetY, text, static_cast<int>(std::strlen(text)), bigFont);
  }
}

bool CControl::Press(bool on) {
  pressed = on;
  needsRedraw = 1;
  return true;
}

CRadioButton::CRadioButton(int group, int x, int y, int width, int height, bool highlighted, bool pressed,
                           int lastFrameIndex, int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen)
    : CControl(x, y, width, height, highlighted, pressed, lastFrameIndex, normalFrame, highlightFrame, pressedFrame,
               screen) {
  // The mask keeps the kind within 2 to 5: group 5 becomes group 1, kind 3.
  kind = kKindRadio0 + (group & 3);
}

bool CRadioButton::OnButtonUp() {
  // The group is dealt with before Press, so this button ends pressed even if the call releases
  // it.
  screen->EnableGroup(kind, 0);
  return Press(true);
}

CLatchButton::CLatchButton(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
                           int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen)
    : CControl(x, y, width, height, highlighted, pressed, lastFrameIndex, normalFrame, highlightFrame, pressedFrame,
               screen) {
  kind = kKindLatch;
}

CAnimControl::CAnimControl(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
                           int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen, bool loop)
    : CControl(x, y, width, height, highlighted, pressed, lastFrameIndex, normalFrame, highlightFrame, pressedFrame,
               screen),
      loop(loop) {
  kind = kKindAnimation;
}

void CAnimControl::Draw(HDC dc, HPALETTE palette, int index) {
  // The base repeats this test but returns silently; without it here, resting on the end frame
  // would report the end on every call.
  if (hidden || !needsRedraw) return;
  CControl::Draw(dc, palette, index);
  if (currentFrame != pressedFrame) return;
  // Rewound before the screen is told, so a frame set by its handler stands.
  if (loop) currentFrame = normalFrame;
  screen->OnControl(102, index);
}

CLabel::CLabel(int x, int y, bool highlighted, bool pressed, CScreen* screen)
    : CControl(x, y, 0, 0, highlighted, pressed, 0, 0, 0, 0, screen) {
  kind = kKindLabel;
}
