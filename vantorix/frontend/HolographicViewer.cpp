/*
 * Shows pages from three books: roster, objects and arenas. Choosing a book sets active, turning
 * moves only that book's page index, and both end in ShowSelection, which loads the pictures
 * afresh into the backdrop and, for objects, into the animation and card. Each book keeps its
 * place while another is open.
 */
#include "frontend/HolographicViewer.h"

#include <cstdio>

#include "frontend/Rooms.h"
#include "frontend/ScreenManager.h"
#include "world/TeamCatalog.h"

namespace {
constexpr int kHidden[] = {2, 11, 12, 13, 14, 15, 18, 19, 20, 21, -1};
constexpr const char* kTab1[7] = {"2three3", "2three4", "2three5", "2gray6", "2three1", "2three2", "2three3"};
constexpr int kObjectFrames = 15;

// Pictures 1-3 of each roster group; picture 0 is "infobkd".
constexpr const char* kRosterGroups[14][3] = {
    {"pcchipe", "pcchicb", "pcchihv"}, {"pchoujw", "pchoukr", "pchoumg"}, {"pcjamjx", "pcjamnb", "pcjamhs"},
    {"pcvegjf", "pcvegvo", "pcvegbr"}, {"pclndnm", "pclndmp", "pclnddm"}, {"pclosjv", "pclosam", "pclosde"},
    {"pcmosik", "pcmosas", "pcmosfm"}, {"pcmunzm", "pcmunkw", "pcmunhb"}, {"pcnems", "pcnemd", "pcnemg"},
    {"pcnewbj", "pcnewjr", "pcnewtg"}, {"pcseasv", "pcseatk", "pcseatm"}, {"pctokht", "pctokhs", "pctokor"},
    {"pctorsk", "pctorjh", "pctorrz"}, {"pcwarvw", "pcwarws", "pcwarjm"},
};

struct ObjectPage {
  const char* card;
  const char* frames;  // the animation's pictures are this with 01-15
};
constexpr ObjectPage kObjectPages[24] = {
    {"objdsta", "strgn"}, {"objdsta", "rok"},   {"objdhur", "hurdl"}, {"objdram", "ramp"},  {"objdtur", "turns"},
    {"objdarm", "armor"}, {"objdsta", "mine"},  {"objdsta", "swarf"}, {"objdsta", "stun"},  {"objdsta", "confu"},
    {"objdsta", "elect"}, {"objdfas", "fstln"}, {"objdslo", "slwln"}, {"objdgre", "grnrd"}, {"objdred", "redrd"},
    {"objdsta", "lpass"}, {"objdsta", "lshot"}, {"objdsta", "slwrk"}, {"objdsta", "stick"}, {"objdsta", "kilrk"},
    {"objdkil", "kilba"}, {"objdmul", "multi"}, {"objdsta", "x2rok"}, {"objdsta", "x4rok"},
};

// The sixth arena has no picture of its own: it shows the first one's.
constexpr const char* kArenaPages[13] = {"Drmpchi", "DrmpHou", "DrmpJam", "DrmpLnd", "DrmpLos",
                                         "Drmpchi", "DrmpMun", "DrmpNew", "DrmpSea", "DrmpTok",
                                         "DrmpTor", "DrmpVeg", "DrmpWar"};

// Four pages make a group: page 6 is group 1, picture 2, "pchoukr". Pages below 0 or above 55 give
// null; the negative test matters because -1 / 4 is group 0 with a remainder of -1.
const char* RosterPicture(int page) {
  int group = page / 4, k = page % 4;
  if (page < 0 || group > 13) return nullptr;
  return k == 0 ? "infobkd" : kRosterGroups[group][k - 1];
}

// Arena pages wrap at teamCount, not at this table's length, so the range check is what guards the
// index.
const char* ArenaPicture(int page) { return page >= 0 && page < 13 ? kArenaPages[page] : nullptr; }
}  // namespace

CHolographicViewer::CHolographicViewer()
    : CMatchColumnScreen(4),
      teamCatalog(nullptr),
      rosterPage(0),
      teamCount(0),
      arenaPage(0),
      objectPage(0),
      objectPageCount(24),
      rosterPageCount(0) {
  HideControls(kHidden);
  SetTabFrames(1, kTab1);
  SetUpColumn();
  SetButtonPictures(kBookRoster, "roster");
  SetButtonPictures(kBookObjects, "gamob1");
  SetButtonPictures(kBookArenas, "Arena");
  SetButtonPictures(16, "Stleft");
  SetButtonPictures(17, "Strite");

  // The two controls added next must land at indexes 23 and 24, because ShowSelection and OnOther
  // reach them by those numbers.
  lastControlIndex = kObjectCard;
  AddLoopAnimation(276, 96, "armor01", kObjectFrames);
  CControl* c = AddControl(new CLabel(13, 10, false, false, this));
  // This empty frame fills the label's only slot; ShowSelection clears it before adding a card.
  c->AddFrame(nullptr);
  c->SetHidden(true);

  teamCatalog = new CTeamCatalog;
  teamCount = teamCatalog->Count();
  // Four pages for each team and four more: 13 teams give 56, which is exactly the 14 groups of
  // RosterPicture.
  rosterPageCount = teamCount * 4 + 4;
}

CHolographicViewer::~CHolographicViewer() { delete teamCatalog; }

void CHolographicViewer::OnButton7() {
  ReturnScreen = kScreenIdLobby;
  RequestScreen(kScreenIdLobby);
}

void CHolographicViewer::Choose(int book) {
  active = book;
  ShowSelection();
}

void CHolographicViewer::OnButton8() { Choose(kBookRoster); }
void CHolographicViewer::OnButton9() { Choose(kBookObjects); }
void CHolographicViewer::OnButton10() { Choose(kBookArenas); }

// With no book chosen yet, the arrows do nothing.
void CHolographicViewer::Turn(int step) {
  switch (active) {
    case kBookRoster: rosterPage = WrapIndex(rosterPage, step, rosterPageCount); break;
    case kBookObjects: objectPage = WrapIndex(objectPage, step, objectPageCount); break;
    case kBookArenas: arenaPage = WrapIndex(arenaPage, step, teamCount); break;
    default: return;
  }
  ShowSelection();
}

void CHolographicViewer::OnButton16() { Turn(-1); }
void CHolographicViewer::OnButton17() { Turn(1); }

void CHolographicViewer::OnOther(UINT message, int index) {
  // Back at frame 0, the animation has its whole run ahead of it again.
  if (index == kObjectAnimation && message == kMessageAnimationEnd) controls[index]->SetCurrentFrame(0);
}

void CHolographicViewer::ShowSelection() {
  CControl* page = controls[kBackdrop];
  // Frees the previous page's bitmap and its slot; without this the frames would fill up and later
  // pages be refused.
  page->ClearFrames();
  const char* picture = active == kBookRoster    ? RosterPicture(rosterPage)
                        : active == kBookObjects ? "objdes"
                        : active == kBookArenas  ? ArenaPicture(arenaPage)
                                                 : nullptr;
  // Without a picture the backdrop keeps no frame, and Draw paints no bitmap for it.
  if (picture) page->AddFrame(LoadScreenBitmap(picture));
  // Must follow ClearFrames, which drops the redraw request.
  page->SetNeedsRedraw(true);

  CControl* animation = controls[kObjectAnimation];
  CControl* card = controls[kObjectCard];
  if (active == kBookRoster || active == kBookArenas) {
    animation->SetHidden(true);
    card->SetHidden(true);
  } else if (active == kBookObjects) {
    // An index outside the table shows the first object instead of reading past the end.
    const ObjectPage& object = kObjectPages[objectPage >= 0 && objectPage < 24 ? objectPage : 0];
    // Also resets the current frame and the pressed state, so the animation is started only after
    // its frames are loaded.
    animation->ClearFrames();
    for (int i = 1; i <= kObjectFrames; ++i) {
      char name[16];
      // Object page 2 loads "hurdl01" to "hurdl15", in playing order.
      std::snprintf(name, sizeof name, "%s%02d", object.frames, i);
      animation->AddFrame(LoadScreenBitmap(name));
    }
    card->ClearFrames();
    card->AddFrame(LoadScreenBitmap(object.card));
    StartAnimation(animation);
    card->SetNeedsRedraw(true);
    // The constructor and the other two books hide the card, so it has to be shown again here.
    card->SetHidden(false);
  }
}
