// The set-up screens before a match: the home team, its controller and the arena
// (ids 5 and 8), with the visiting team (6) and its controller too (7). Choice
// buttons pick what the two arrows change; the middle shows the choice as a team's
// animated line-up, a controller picture or the arena.
#pragma once

#include <cstdint>

#include "frontend/TabScreen.h"

class CTeamCatalog;

class CTeamArenaScreen : public CTabScreen {
 public:
  // The active fields: what the arrows change.
  enum : int32_t { kFieldHomeTeam = 8, kFieldHomeController, kFieldArena, kFieldAwayTeam, kFieldAwayController };
  enum : int { kPortraits = 23, kController, kNamePlate, kSecondPlate, kStartPlate };

  // What tells the members of the family apart.
  struct Layout {
    const int* hidden;         // base controls hidden, ended by -1
    const char* tabFrames[7];  // tab 1's pictures, or all null to keep them
    int lastField;             // the last choice offered
    int okayRequest;           // 0: ReturnScreen
  };

  CTeamArenaScreen();
  ~CTeamArenaScreen() override;

  void ShowSelection() override;
  void OnOther(UINT message, int index) override;
  void OnButton8() override;
  void OnButton9() override;
  void OnButton10() override;
  void OnButton11() override;
  void OnButton12() override;
  void OnButton14() override;
  void OnButton15() override;
  void OnButton16() override;
  void OnButton17() override;

  // Fill the middle's controls (each emptied first).
  void ShowPortraits(int team);
  void ShowControllerIcons(int show);
  void ShowTeamLabels(int team);
  void ShowBackdrop();

  int32_t GetActiveField() const { return active; }
  int32_t GetTeamCount() const { return teamCount; }
  int32_t GetHomeController() const { return homeController; }
  int32_t GetVisitingController() const { return visitingController; }

 protected:
  explicit CTeamArenaScreen(const Layout& layout);

  CTeamCatalog* teamCatalog;
  int32_t teamCount;
  int32_t homeController;
  int32_t visitingController;

 private:
  void Choose(int field);
  void Arrow(int step);
  void Leave();

  const Layout& layout;
};

class CTeamArenaScreenB : public CTeamArenaScreen {
 public:
  CTeamArenaScreenB();
};

class CHomeVisitorCountScreen : public CTeamArenaScreen {
 public:
  CHomeVisitorCountScreen();
};

class CHomeVisitorScreen : public CTeamArenaScreen {
 public:
  CHomeVisitorScreen();
};
