// The front end's reference book: the roster's team pages and player pictures, the 24
// kinds of arena object with an animation and a card each, and one picture per arena;
// the arrows turn the pages of the book chosen.
#pragma once

#include <cstdint>

#include "frontend/MenuScreens.h"

class CTeamCatalog;

class CHolographicViewer : public CMatchColumnScreen {
 public:
  enum : int32_t { kBookRoster = 8, kBookObjects, kBookArenas };
  enum : int { kObjectAnimation = 23, kObjectCard };

  CHolographicViewer();
  ~CHolographicViewer() override;

  void ShowSelection() override;
  void OnOther(UINT message, int index) override;
  void OnButton7() override;
  void OnButton8() override;
  void OnButton9() override;
  void OnButton10() override;
  void OnButton16() override;
  void OnButton17() override;

  int32_t GetActiveField() const { return active; }
  int32_t GetRosterPage() const { return rosterPage; }
  int32_t GetObjectPage() const { return objectPage; }
  int32_t GetArenaPage() const { return arenaPage; }
  int32_t GetRosterPageCount() const { return rosterPageCount; }

 private:
  void Choose(int book);
  void Turn(int step);

  CTeamCatalog* teamCatalog;
  int32_t rosterPage;
  int32_t teamCount;
  int32_t arenaPage;
  int32_t objectPage;
  int32_t objectPageCount;
  int32_t rosterPageCount;
};
