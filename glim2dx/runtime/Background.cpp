// The playfields, the frame redraw, the background and its process, and the
// colour-index settings.
#include "runtime/Background.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/DDraw.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/RemapTables.h"
#include "platform/Sprites.h"
#include "runtime/Cursor.h"
#include "runtime/Scheduler.h"
#include "runtime/Text.h"

const DisplayLayout SceneDisplayLayout{
    0, {{0, 0, {0, 0, kDrawWidth, kDrawHeight}}, {0, 0, {0, 0, kDrawWidth, kDrawHeight}}}};

namespace {

Playfield g_playfields[kNumPlayfields];
bool g_layoutTaken;
bool g_fullRedraw;

DataHandle g_film;
DataHandle g_palette;
DisplayObject* g_object;
AnimState g_anim;
int32_t g_ticksPerFrame = 1;
int g_fadeIn;

int32_t g_translucentIndex = 228;
int32_t g_talkPaletteIndex = 233;
uint32_t g_talkColour;
uint32_t g_tagColour;
int32_t g_ghostBase;

struct BackgroundParameters {
  DataHandle description;
  DataHandle script;
};

int32_t Whole(int32_t fixed) { return fixed >> 16; }

Playfield* Field(int playfield) {
  return playfield >= 0 && playfield < kNumPlayfields ? &g_playfields[playfield] : nullptr;
}

}  // namespace

void InitPlayfields(const DisplayLayout& layout) {
  SetBackgroundColour(layout.backgroundColour);
  for (int i = 0; i < kNumPlayfields; ++i) {
    const PlayfieldLayout& l = layout.playfields[i];
    g_playfields[i] = Playfield{nullptr, static_cast<int32_t>(static_cast<uint32_t>(l.x) << 16),
                                static_cast<int32_t>(static_cast<uint32_t>(l.y) << 16), l.window, 0};
  }
  g_layoutTaken = true;
}

DisplayList* PlayfieldList(int playfield) {
  Playfield* p = Field(playfield);
  return p ? &p->list : nullptr;
}

void SetPlayfieldPosition(int playfield, int32_t x, int32_t y) {
  if (Playfield* p = Field(playfield)) {
    p->x = static_cast<int32_t>(static_cast<uint32_t>(x) << 16);
    p->y = static_cast<int32_t>(static_cast<uint32_t>(y) << 16);
    p->moved = 1;
  }
}

void GetPlayfieldPosition(int playfield, int32_t* x, int32_t* y) {
  Playfield* p = Field(playfield);
  *x = p ? Whole(p->x) : 0;
  *y = p ? Whole(p->y) : 0;
}

int32_t PlayfieldCentreX(int playfield) {
  Playfield* p = Field(playfield);
  return (p ? Whole(p->x) : 0) + 320;
}

namespace {

// A redraw of one rectangle (a scroll step redraws the whole play area as one) with no
// colours to send first. The rows where the first object drawn (the background, as a
// rule) is the only one, across the rectangle's width, and whose image is kept
// decoded, are drawn and sent a row at a time; every other object is drawn as it
// always is, in list order and before anything is sent. The buffers, the screen and
// its one lock end as the plain redraw leaves them. False when the redraw is not of
// that kind: nothing was done.
bool RedrawRowsAtOnce() {
  if (ClipRectCount() != 1 || QueuedPaletteUpdates()) return false;
  const ClipRect all = NextClipRect(nullptr)->rect;
  if (all.left < 0 || all.top < 0 || all.right > kDrawWidth || all.bottom > kDrawHeight || all.right <= all.left ||
      all.bottom <= all.top)
    return false;
  const DisplayObject* first = nullptr;
  DrawRequest held{};
  bool others[kDrawHeight] = {};
  std::vector<DrawRequest> over;  // the other objects' requests, in drawing order
  for (Playfield& p : g_playfields) {
    ClipRect r;
    if (!IntersectRects(r, all, p.window)) continue;
    for (DisplayObject* o = p.list; o; o = o->link) {
      DrawRequest q;
      if (!ObjectRequest(*o, Whole(p.x), Whole(p.y), r, q)) continue;
      if (!first) {
        first = o;
        held = q;
        continue;
      }
      over.push_back(q);
      const int32_t rows = q.height - q.clipTop - q.clipBottom;
      for (int32_t y = std::max<int32_t>(q.screenY, 0); y < std::min(q.screenY + rows, kDrawHeight); ++y)
        others[y] = true;
    }
  }
  if (!first || held.screenX != all.left || held.width - held.clipLeft - held.clipRight != all.right - all.left)
    return false;
  const int32_t heldTop = held.screenY, heldBottom = held.screenY + held.height - held.clipTop - held.clipBottom;
  bool alone = false;
  for (int32_t y = heldTop; y < heldBottom && !alone; ++y) alone = !others[y];
  if (!alone || !HoldDecodedImage(held)) return false;
  // Over the whole area, other objects kept decoded are laid over the held image's
  // rows as they are drawn and sent, with no band drawn first and read back.
  bool laid = all.left == 0 && all.right == kDrawWidth && heldTop == all.top && heldBottom == all.bottom;
  for (const DrawRequest& q : over) laid = laid && HoldDecodedLayer(q);
  std::vector<ClipRect> bands, atOnce;
  if (laid) {
    atOnce.push_back(all);
  } else {
    auto sentAtOnce = [&](int32_t y) { return y >= heldTop && y < heldBottom && !others[y]; };
    // Bands of rows drawn the ordinary way: the first object's share of them, and every
    // other object whole (none of them reaches a row sent at once).
    for (int32_t y = all.top; y < all.bottom;) {
      const bool alone = sentAtOnce(y);
      int32_t end = y;
      while (end < all.bottom && sentAtOnce(end) == alone) ++end;
      (alone ? atOnce : bands).push_back(ClipRect{all.left, y, all.right, end});
      y = end;
    }
    bool firstSeen = false;
    for (Playfield& p : g_playfields) {
      ClipRect r;
      if (!IntersectRects(r, all, p.window)) continue;
      for (DisplayObject* o = p.list; o; o = o->link) {
        if (o == first && !firstSeen) {
          firstSeen = true;
          for (const ClipRect& band : bands) {
            ClipRect cut;
            DrawRequest q;
            if (IntersectRects(cut, band, r) && ObjectRequest(*o, Whole(p.x), Whole(p.y), cut, q)) DrawObject(q);
          }
          continue;
        }
        DrawRequest q;
        if (ObjectRequest(*o, Whole(p.x), Whole(p.y), r, q)) DrawObject(q);
      }
    }
  }
  FlushPaletteQueue();
  // The bands drawn the ordinary way go first, while their rows are still at hand.
  const bool send = BeginScreenRect(all);
  if (send)
    for (const ClipRect& band : bands) CopyChangedRows(band);
  for (const ClipRect& band : atOnce) DrawHeldRows(band.top, band.bottom, send);
  ReleaseHeldImage();
  if (send) EndScreenRect();
  return true;
}

}  // namespace

void RedrawFrame() {
  if (!g_layoutTaken) return;
  for (Playfield& p : g_playfields) {
    SortObjectList(&p.list);
    FindMovedObjects(p.list, Whole(p.x), Whole(p.y), p.window, p.moved);
    p.moved = 0;
  }
  MergeClipRects();
  if (!RedrawRowsAtOnce()) {
    for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e))
      for (Playfield& p : g_playfields) {
        ClipRect r;
        if (IntersectRects(r, e->rect, p.window)) DrawObjectList(p.list, Whole(p.x), Whole(p.y), r);
      }
    FlushPaletteQueue();
    for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e)) ForwardRectToScreen(e->rect);
  }
  if (g_fullRedraw) {
    g_fullRedraw = false;
    ClearScreenBorders();
    ForwardRectToScreen(ClipRect{0, 0, kDrawWidth, kDrawHeight});
  }
  ResetClipRects();
}

void ForceFullRedraw() {
  ClearCompareBuffer();
  g_fullRedraw = true;
}

void StartBackground(DataHandle film) {
  const uint8_t* f = LockedWords(film, 4);
  if (!f) return;
  const int32_t rate = static_cast<int32_t>(ReadU32(f));
  const int32_t reels = static_cast<int32_t>(ReadU32(f + 4));
  BackgroundParameters params{ReadU32(f + 8), ReadU32(f + 12)};
  g_film = film;
  if (rate <= 0) {
    CorruptData(film);
    return;
  }
  // Above 24 frames a second the film shows a frame every tick.
  g_ticksPerFrame = rate > 24 ? 1 : 24 / rate;
  ObjectDescription d;
  if (!ReadObjectDescription(params.description, d)) return;
  if (d.owner != -1) {
    FatalError(27, "Background hasn't background ID");
    return;
  }
  uint32_t image = 0, palette = 0;
  if (d.image && !DataWord(d.image, 0, image)) return;
  if (image && !DataWord(image, 3, palette)) return;
  SetBackgroundPalette(palette);
  ProcessCreate(PID_BACKGROUND, BackgroundProcess, &params, sizeof params);
  if (reels != 1) {
    FatalError(27, "Multi-reeled backgrounds withdrawn - Osric will re-instate on request!");
    return;
  }
  if (!g_object) ResetControl();
  if (ProcessRecord* self = CurrentProcess()) ProcessGiveWay(self);
}

void BackgroundProcess() {
  ProcessRecord* self = CurrentProcess();
  BackgroundParameters p;
  std::memcpy(&p, ProcessParameters(self), sizeof p);
  if (g_object) {
    // A second background of the scene: the first process steps the new script.
    InitAnimScript(&g_anim, g_object, p.script, g_ticksPerFrame);
    StepAnimScript(&g_anim);
    ProcessKill(self);
    return;
  }
  ObjectDescription d;
  if (!ReadObjectDescription(p.description, d)) return;
  DisplayObject* object = CreateMultiPartObject(d);
  if (!object) return;
  SetObjectDepth(object, 0);
  InsertMultiPartObject(PlayfieldList(0), object);
  g_object = object;
  InitAnimScript(&g_anim, object, p.script, g_ticksPerFrame);
  if (g_fadeIn == 1) {
    FadeInFast(nullptr);
    g_fadeIn = 0;
  }
  while (StepAnimScript(&g_anim)) ProcessSleep(self, 1);
  FatalError(28, "Background animation has finished!");
}

void SetBackgroundPalette(DataHandle palette) {
  g_palette = palette;
  if (!palette) return;
  SetFontPalette(palette);
  CreateTranslucentTable(palette);
}

void ChangeBackgroundPalette(DataHandle palette) {
  if (PaletteSlot* slot = FindPalette(g_palette)) SwapPalette(slot, palette);
  SetBackgroundPalette(palette);
}

int32_t BackgroundPaletteHandle() { return static_cast<int32_t>(g_palette); }
DataHandle BackgroundFilm() { return g_film; }

int32_t BackgroundWidth() {
  while (!g_object) ProcessSleep(CurrentProcess(), 1);
  return ObjectRight(g_object) + 1;
}

int32_t BackgroundHeight() {
  while (!g_object) ProcessSleep(CurrentProcess(), 1);
  return ObjectBottom(g_object) + 1;
}

void SetBackgroundFadeIn(int fadeIn) { g_fadeIn = fadeIn; }
void ForgetBackground() { g_object = nullptr; }
DisplayObject* BackgroundObject() { return g_object; }

int32_t GetTranslucentIndex() { return g_translucentIndex; }
int32_t GetTranslucentTopIndex() { return g_translucentIndex + 3; }
void SetTranslucentIndex(int32_t index) { g_translucentIndex = index; }
int32_t GetTalkPaletteIndex() { return g_talkPaletteIndex; }
void SetTalkPaletteIndex(int32_t index) { g_talkPaletteIndex = index; }
uint32_t GetTalkColour() { return g_talkColour; }
void SetTalkColour(uint32_t colour) { g_talkColour = colour; }
uint32_t GetTagColour() { return g_tagColour; }
void SetTagColour(uint32_t colour) { g_tagColour = colour; }

void SetGhostColour(int32_t key, int32_t base) {
  GhostKeyColour = static_cast<uint8_t>(key);
  g_ghostBase = base;
}

int32_t GetGhostColour() { return g_ghostBase; }
