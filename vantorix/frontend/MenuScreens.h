// The match menu's screens, whose left column leads between the viewer (11), the
// replay screen (12), the post-match screen (13) and back to the intermission; and
// the two screens that offer only Okay and Cancel.
#pragma once

#include "frontend/TabScreen.h"

// The column: "info", "gamclp", "award" and "done" on controls 4-7.
class CMatchColumnScreen : public CTabScreen {
 public:
  void OnButton4() override;
  void OnButton5() override;
  void OnButton6() override;
  void OnButton7() override;

 protected:
  // The column's button of this screen (4-7, drawn pressed and doing nothing), or 0.
  explicit CMatchColumnScreen(int own);
  // Loads "Qviewl" and gives the column its pictures.
  void SetUpColumn();

 private:
  int own;
};

class CMatchMenuScreen : public CMatchColumnScreen {
 public:
  CMatchMenuScreen();
};

// Tape-deck (radio group 1), clip and camera (group 2) buttons that act on nothing.
class CReplayScreen : public CMatchColumnScreen {
 public:
  CReplayScreen();
};

class CPostMatchScreen : public CMatchColumnScreen {
 public:
  CPostMatchScreen();
};

// Okay and Cancel do the same: request the screen given, or ReturnScreen for 0.
class COkayCancelScreen : public CTabScreen {
 public:
  void OnButton14() override;
  void OnButton15() override;

 protected:
  explicit COkayCancelScreen(int request);

 private:
  int request;
};

class COkayCancelScreenB : public COkayCancelScreen {
 public:
  COkayCancelScreenB();
};

class COkayCancelScreenA : public COkayCancelScreen {
 public:
  COkayCancelScreenA();
};
