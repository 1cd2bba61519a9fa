// The controls of the front-end screens: a rectangle showing one of its bitmap frames,
// stepping one frame per tick toward the target of its state (normal, highlighted,
// pressed), with an optional line of text.
#pragma once

#include <cstdint>

#include "host/windows.h"

class CScreen;

struct FrameRecord {
  HBITMAP bitmap;
  int32_t offsetX, offsetY;
  int32_t sourceX, sourceY;
  int32_t width, height;
  bool owned;  // freed with the control; the screen's background and shared bitmaps are not
};

// The control kinds.
enum : int32_t {
  kKindLatch = 0,
  kKindPush = 1,
  kKindRadio0 = 2,  // 2-5: radio groups 0-3
  kKindAnimation = 6,
  kKindLabel = 7,
};

class CControl {
 public:
  CControl(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex, int normalFrame,
           int highlightFrame, int pressedFrame, CScreen* screen);
  virtual ~CControl();
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  virtual bool HitTest(int x, int y);
  virtual bool OnMouseOver(int x, int y);
  virtual bool OnButtonDown() = 0;
  virtual bool OnButtonUp() = 0;
  virtual bool IsInert() = 0;
  virtual void Draw(HDC dc, HPALETTE palette, int index);

  // False (and nothing added) once the frames are full.
  bool AddFrame(HBITMAP bitmap, SIZE* size = nullptr);
  bool AddFrameRect(HBITMAP bitmap, int width, int height, int offsetX, int offsetY, int sourceX, int sourceY,
                    SIZE* size = nullptr);
  // A frame of a bitmap that another owner frees.
  bool AddSharedFrame(HBITMAP bitmap, int width, int height, int offsetX, int offsetY, int sourceX, int sourceY);
  void ClearFrames();
  void SetText(const char* text);
  bool Tick();

  void SetHighlighted(bool on) { highlighted = on; }
  bool IsHighlighted() const { return highlighted; }
  void SetPressed(bool on) { pressed = on; }
  bool IsPressed() const { return pressed; }
  void SetPressedFrame(int frame) { pressedFrame = frame; }
  int GetPressedFrame() const { return pressedFrame; }
  void SetCurrentFrame(int frame) { currentFrame = frame; }
  int GetCurrentFrame() const { return currentFrame; }
  void SetNeedsRedraw(bool on) { needsRedraw = on; }
  bool NeedsRedraw() const { return needsRedraw; }
  int GetKind() const { return kind; }
  int GetX() const { return x; }
  int GetY() const { return y; }
  void SetHidden(bool on) { hidden = on; }
  bool IsHidden() const { return hidden; }
  SIZE GetSize() const { return SIZE{width, height}; }
  void SetBigFont(bool on) { bigFont = on; }
  int GetFrameCount() const { return frameCount; }
  const FrameRecord& Frame(int i) const { return frames[i]; }
  const char* GetText() const { return text; }

 protected:
  void FreeFrameBitmaps();
  // Pressed or released, and to be drawn again; true.
  bool Press(bool on);

  int32_t kind;
  int32_t x, y;
  char* text;
  int32_t textOffsetX, textOffsetY;
  int32_t width, height;
  int32_t lastFrameIndex;
  int32_t hidden;
  int32_t highlighted;
  int32_t pressed;
  FrameRecord* frames;
  int32_t currentFrame;
  int32_t normalFrame, highlightFrame, pressedFrame;
  int32_t needsRedraw;
  int32_t frameCount;
  CScreen* screen;
  int32_t bigFont;
};

class CButton : public CControl {
 public:
  using CControl::CControl;
  bool OnButtonDown() override { return Press(true); }
  bool OnButtonUp() override { return Press(false); }
  bool IsInert() override { return false; }
};

// A push button that Enter never activates.
class CMouseButton : public CButton {
 public:
  using CButton::CButton;
  bool IsInert() override { return true; }
};

class CRadioButton : public CControl {
 public:
  CRadioButton(int group, int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
               int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen);
  bool OnButtonDown() override { return Press(true); }
  bool OnButtonUp() override;
  bool IsInert() override { return false; }
};

// Stays pressed until the screen lets go of it.
class CLatchButton : public CControl {
 public:
  CLatchButton(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
               int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen);
  bool OnButtonDown() override { return Press(true); }
  bool OnButtonUp() override { return false; }
  bool IsInert() override { return false; }
};

// Plays toward its end (pressed) frame while pressed and reports reaching it.
class CAnimControl : public CControl {
 public:
  CAnimControl(int x, int y, int width, int height, bool highlighted, bool pressed, int lastFrameIndex,
               int normalFrame, int highlightFrame, int pressedFrame, CScreen* screen, bool loop);
  bool HitTest(int, int) override { return false; }
  bool OnMouseOver(int, int) override { return false; }
  bool OnButtonDown() override { return false; }
  bool OnButtonUp() override { return false; }
  bool IsInert() override { return true; }
  void Draw(HDC dc, HPALETTE palette, int index) override;

  int32_t loop;
};

class CLabel : public CControl {
 public:
  CLabel(int x, int y, bool highlighted, bool pressed, CScreen* screen);
  bool HitTest(int, int) override { return false; }
  bool OnMouseOver(int, int) override { return false; }
  bool OnButtonDown() override { return false; }
  bool OnButtonUp() override { return false; }
  bool IsInert() override { return true; }
};
