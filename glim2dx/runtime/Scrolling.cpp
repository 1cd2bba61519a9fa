/*
 * Moves playfield 0, a 640 by 432 view onto the background, one step per tick of the scroll
 * process. Each tick compares the focus actor with the margins of the view and, where it has moved
 * outward, sets a signed distance and a speed for that axis; a step then spends some of the
 * distance. A scripted scroll fills in the same distances, so both kinds share one state and one
 * stepping routine. The background's size is read when the process starts, and the steps need it
 * as their limit.
 */
#include "runtime/Scrolling.h"

#include <algorithm>
#include <initializer_list>

#include "platform/Bytes.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"

namespace {

constexpr int kFirstScrollVar = 13;
constexpr int32_t kStartSpeed = 16;

// A vertical line {x, y1, y2} or a horizontal one {y, x1, x2}.
struct NoScrollLine {
  int32_t at, from, to;
};

struct LineTable {
  NoScrollLine lines[kMaxNoScrollLines];
  int32_t count;
};

// In enum order. The default distances, 320 and 216, are half the view's width and height.
int32_t g_params[SCROLL_PARAMETERS] = {100, 320, 16, 40, 40, 216, 16};
// Pixels still to scroll: positive is right or down, negative left or up, and 0 at rest.
int32_t g_remainX, g_remainY;
int32_t g_speedX = kStartSpeed, g_speedY = kStartSpeed;
LineTable g_horizontal, g_vertical;
int32_t g_focus;
int32_t g_lastX, g_lastY;
int32_t g_width, g_height;
int g_pointerFollows;

// Sorts the two ends so that Blocked can rely on from <= to.
void Add(LineTable& table, int32_t at, int32_t a, int32_t b) {
  if (table.count >= kMaxNoScrollLines) return;
  table.lines[table.count++] = NoScrollLine{at, std::min(a, b), std::max(a, b)};
}

// A line of `table` within a pixel of `edge` whose span meets [low, high].
bool Blocked(const LineTable& table, int32_t edge, int32_t low, int32_t high) {
  for (int i = 0; i < table.count; ++i) {
    const NoScrollLine& l = table.lines[i];
    if (l.at < edge - 1 || l.at > edge + 1) continue;
    // Three cases: either end lies in the range, or the line covers the whole of it. For 100 to
    // 531, a line from 50 to 600 has neither end inside and still blocks.
    if ((l.from >= low && l.from <= high) || (l.to >= low && l.to <= high) || (l.from < low && l.to > high))
      return true;
  }
  return false;
}

enum Direction { TO_RIGHT, TO_LEFT, DOWN, UP };

void TryScroll(Direction d, int32_t sx, int32_t sy) {
  switch (d) {
    case TO_RIGHT:
      // sx + 639 is the last visible column. A scroll already going right is not lengthened, while
      // one going left is overwritten and so reversed.
      if (Blocked(g_vertical, sx + 639, sy, sy + 431) || g_remainX > 0) return;
      g_speedX = g_params[SCROLL_X_SPEED];
      g_remainX = g_params[SCROLL_X_DISTANCE];
      return;
    case TO_LEFT:
      if (Blocked(g_vertical, sx, sy, sy + 431) || g_remainX < 0) return;
      g_speedX = g_params[SCROLL_X_SPEED];
      g_remainX = -g_params[SCROLL_X_DISTANCE];
      return;
    case DOWN:
      if (Blocked(g_horizontal, sy + 431, sx, sx + 639) || g_remainY > 0) return;
      g_speedY = g_params[SCROLL_Y_SPEED];
      g_remainY = g_params[SCROLL_Y_DISTANCE];
      return;
    case UP:
      if (Blocked(g_horizontal, sy, sx, sx + 639) || g_remainY < 0) return;
      g_speedY = g_params[SCROLL_Y_SPEED];
      g_remainY = -g_params[SCROLL_Y_DISTANCE];
      return;
  }
}

void CheckScrollTrigger() {
  MoverRecord* m = g_focus ? GetMover(g_focus) : nullptr;
  if (!m || MoverHidden(m) || !MoverIsLive(m)) return;
  int32_t ax = 0, ay = 0, sx = 0, sy = 0;
  GetActorPos(g_focus, &ax, &ay);
  // An actor standing still in a margin starts nothing, so the view does not creep on after a
  // scroll ends.
  if (ax == g_lastX && ay == g_lastY) return;
  GetPlayfieldPosition(0, &sx, &sy);
  // With the view at 0 and a margin of 100, the right zone starts at 541. Being in it is not
  // enough: the actor must also have moved right since the last check.
  if (ax > sx + 640 - g_params[SCROLL_X_MARGIN] && sx < g_width - 640) {
    if (ax > g_lastX) TryScroll(TO_RIGHT, sx, sy);
  } else if (ax < sx + g_params[SCROLL_X_MARGIN] && sx != 0) {
    if (ax < g_lastX) TryScroll(TO_LEFT, sx, sy);
  }
  // The actor's height is added to the top margin only.
  if (ay > sy + 432 - g_params[SCROLL_BOTTOM_MARGIN] && sy < g_height - 432) {
    if (ay > g_lastY) TryScroll(DOWN, sx, sy);
  } else if (sy != 0 && ay < sy + g_params[SCROLL_TOP_MARGIN] + (GetActorBottom(g_focus) - GetActorTop(g_focus))) {
    if (ay < g_lastY) TryScroll(UP, sx, sy);
  }
  g_lastX = ax;
  g_lastY = ay;
}

// One step of `remain` at `speed` along a view coordinate held within [0, limit]; the
// distance counts down even while the view is held.
int32_t Step(int32_t& remain, int32_t speed, int32_t at, int32_t limit) {
  // The last step is cut to what is left: 20 at speed 16 gives 16, then 4 - 16 = -12 shortens the
  // next step to 4.
  if (remain > 0) {
    int32_t step = speed;
    remain -= speed;
    if (remain < 0) {
      step += remain;
      remain = 0;
    }
    return std::min(at + step, std::max(limit, 0));
  }
  if (remain < 0) {
    int32_t step = speed;
    remain += speed;
    if (remain > 0) {
      step -= remain;
      remain = 0;
    }
    return std::max(at - step, 0);
  }
  return at;
}

void ScrollStep() {
  if (g_pointerFollows) {
    int px = 0, py = 0;
    GetCursorPosition(&px, &py, 1);
    if (InPolygonOfType(px, py, POLY_TAG) < 0) g_pointerFollows = 0;
  }
  int32_t sx = 0, sy = 0;
  GetPlayfieldPosition(0, &sx, &sy);
  const int32_t nx = Step(g_remainX, g_speedX, sx, g_width - 640);
  const int32_t ny = Step(g_remainY, g_speedY, sy, g_height - 432);
  // Uses the positions after clamping, so the pointer shifts by exactly what the view moved and
  // stays over the same scene point.
  if (g_pointerFollows) MoveCursorBy(sx - nx, sy - ny);
  SetPlayfieldPosition(0, nx, ny);
}

}  // namespace

void ScrollProcess() {
  ProcessRecord* self = CurrentProcess();
  g_width = BackgroundWidth();
  g_height = BackgroundHeight();
  // A background the size of the view has nowhere to scroll.
  if (g_width == 640 && g_height == 432) ProcessKill(self);
  if (!g_focus) g_focus = LeadActor();
  for (;;) {
    CheckScrollTrigger();
    if (g_remainX || g_remainY) ScrollStep();
    ProcessSleep(self, 1);
  }
}

void SetScrollFocus(int32_t actor) {
  if (actor == g_focus) return;
  // From (0, 0), the new actor's first check counts as a move right and down if its coordinates
  // are positive.
  g_lastX = g_lastY = 0;
  g_focus = actor;
}
int32_t ScrollFocus() { return g_focus; }

void AddNoScrollLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2)
    Add(g_vertical, x1, y1, y2);
  else if (y1 == y2)
    Add(g_horizontal, y1, x1, x2);
}

void ScrollTo(int32_t x, int32_t y, int32_t xSpeed, int32_t ySpeed) {
  int32_t sx = 0, sy = 0;
  GetPlayfieldPosition(0, &sx, &sy);
  g_speedX = xSpeed ? xSpeed : g_params[SCROLL_X_SPEED];
  g_speedY = ySpeed ? ySpeed : g_params[SCROLL_Y_SPEED];
  // The no-scroll lines are not tested here; Step still holds the view to the background.
  g_remainX = x - sx;
  g_remainY = y - sy;
}

void StopScroll() { g_remainX = g_remainY = 0; }
int IsScrolling() { return g_remainX != 0 || g_remainY != 0; }

void SetScrollParameters(const int32_t* seven) {
  if (std::all_of(seven, seven + SCROLL_PARAMETERS, [](int32_t v) { return v == 0; })) {
    ReadScrollParameters();
    return;
  }
  // A zero keeps the old value, so no parameter can be set to 0 this way.
  for (int i = 0; i < SCROLL_PARAMETERS; ++i)
    if (seven[i]) g_params[i] = seven[i];
}

void ReadScrollParameters() {
  for (int i = 0; i < SCROLL_PARAMETERS; ++i) g_params[i] = SystemVar(kFirstScrollVar + i);
}
int32_t GetScrollParameter(int parameter) { return g_params[parameter]; }

// The focus actor and the pointer following are left as they are.
void ResetScroll() {
  StopScroll();
  g_lastX = g_lastY = 0;
  ReadScrollParameters();
  g_horizontal.count = g_vertical.count = 0;
}

void StartPointerFollow() { g_pointerFollows = 1; }
void StopPointerFollow() { g_pointerFollows = 0; }
int PointerFollowsScroll() { return g_pointerFollows; }

// Whole tables are written whatever their counts, which keeps the size fixed: 2 x 10 lines x 12
// bytes, 8 for the counts and 28 for the parameters make 276.
void SaveScrollState(uint8_t* block) {
  uint8_t* at = block;
  auto put = [&](int32_t v) {
    PutU32(at, static_cast<uint32_t>(v));
    at += 4;
  };
  for (const LineTable* t : {&g_horizontal, &g_vertical})
    for (const NoScrollLine& l : t->lines) {
      put(l.at);
      put(l.from);
      put(l.to);
    }
  put(g_horizontal.count);
  put(g_vertical.count);
  for (int32_t p : g_params) put(p);
}

// A count out of the tables' range is held to it: the lines past it were never kept.
void RestoreScrollState(const uint8_t* block) {
  const uint8_t* at = block;
  auto get = [&] {
    const int32_t v = static_cast<int32_t>(ReadU32(at));
    at += 4;
    return v;
  };
  // Reads must keep the order SaveScrollState wrote: horizontal lines first, then vertical.
  for (LineTable* t : {&g_horizontal, &g_vertical})
    for (NoScrollLine& l : t->lines) {
      l.at = get();
      l.from = get();
      l.to = get();
    }
  g_horizontal.count = std::clamp(get(), 0, kMaxNoScrollLines);
  g_vertical.count = std::clamp(get(), 0, kMaxNoScrollLines);
  for (int32_t& p : g_params) p = get();
}
