// The playfields, the frame redraw, the background and its process, and the
// colour-index settings.
#include "runtime/Background.h"

#include <cstring>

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

void RedrawFrame() {
  if (!g_layoutTaken) return;
  for (Playfield& p : g_playfields) {
    SortObjectList(&p.list);
    FindMovedObjects(p.list, Whole(p.x), Whole(p.y), p.window, p.moved);
    p.moved = 0;
  }
  MergeClipRects();
  for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e))
    for (Playfield& p : g_playfields) {
      ClipRect r;
      if (IntersectRects(r, e->rect, p.window)) DrawObjectList(p.list, Whole(p.x), Whole(p.y), r);
    }
  FlushPaletteQueue();
  for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e)) ForwardRectToScreen(e->rect);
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
