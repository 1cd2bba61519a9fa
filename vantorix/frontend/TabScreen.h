// The common frame of the set-up, viewer and confirmation screens: one fixed set of
// 23 controls (four tab animations, a column of four buttons, a row of six choices,
// Okay and Cancel, two arrows, four camera buttons and a backdrop), with one handler
// per control that a subclass overrides for the controls it uses.
#pragma once

#include "frontend/Screen.h"

// An index one step along 0..count-1, wrapping at both ends; unchanged with no count.
int WrapIndex(int index, int step, int count);

class CTabScreen : public CScreen {
 public:
  static constexpr int kBaseControls = 23;
  static constexpr int kBackdrop = 22;

  CTabScreen();
  ~CTabScreen() override = default;

  void OnControl(UINT message, int index) override;

  virtual void ShowSelection() {}
  virtual void Spare() {}
  virtual void OnOther(UINT, int) {}
  virtual void OnTab0();
  virtual void OnTab1();
  virtual void OnTab2();
  virtual void OnTab3();
  virtual void OnButton4() {}
  virtual void OnButton5() {}
  virtual void OnButton6() {}
  virtual void OnButton7() {}
  virtual void OnButton8() {}
  virtual void OnButton9() {}
  virtual void OnButton10() {}
  virtual void OnButton11() {}
  virtual void OnButton12() {}
  virtual void OnButton13() {}
  virtual void OnButton14() {}
  virtual void OnButton15() {}
  virtual void OnButton16() {}
  virtual void OnButton17() {}
  virtual void OnButton18() {}
  virtual void OnButton19() {}
  virtual void OnButton20() {}
  virtual void OnButton21() {}

 protected:
  // Marks controls first..last for redrawing.
  void MarkForRedraw(int first, int last);
  // Hides the listed controls (the list ends at -1).
  void HideControls(const int* list);
  // Gives a control the pictures name, name "r" and name "d" in place of its own.
  void SetButtonPictures(int index, const char* name);
  // Gives a tab animation seven new pictures; it plays them from the start.
  void SetTabFrames(int tab, const char* const frames[7]);
  // Adds a hidden looping animation of `frames` empty frames, sized by a picture.
  CControl* AddLoopAnimation(int x, int y, const char* sizeName, int frames);
  // Shows an animation and plays it from its first frame.
  static void StartAnimation(CControl* animation);

  int32_t active;
};
