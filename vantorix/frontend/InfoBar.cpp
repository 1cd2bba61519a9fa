/*
 * Splits each line of a list file into a number and a text, kept in two parallel arrays, and puts
 * one text at a time into the shared message surfaces of DisplayState.hud. Load has to fill the
 * arrays before Show can find an entry. Show hands over the text and notes the time in shownAt;
 * Update draws it at each call until kShowMs has passed, then sets shownAt back to 0, which stands
 * for no message.
 */
#include "frontend/InfoBar.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "graphics/DDText.h"
#include "graphics/Display.h"
#include "host/mmsystem.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "world/Sceneman.h"

CInfoBar* theInfoBar = nullptr;

namespace {

char* Copy(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* out = new char[n];
  std::memcpy(out, text, n);
  return out;
}

char* Formatted(const char* format, int index) {
  char text[64];
  std::snprintf(text, sizeof text, format, index);
  return Copy(text);
}

}  // namespace

int32_t InfoBarNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // One above INT_MAX leaves room for the lowest negative: "-4000000000" ends as -2147483648,
    // while "4000000000" is cut to 2147483647 below.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // held; no overflow
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int32_t>(value);
}

CInfoBar::~CInfoBar() { Destroy(); }

bool CInfoBar::Load(const char* file) {
  Destroy();
  CDiskFile list;
  if (!OpenDataFile(list, file)) {
    AppErrorf(&theApp, "ERROR OPENING INFOBAR LIST FILE ");
    return false;
  }
  char* line = nullptr;
  // A first pass counts the lines not starting with '#', so that the arrays can be sized before
  // the second pass fills them.
  int entries = 0;
  while (list.ReadLine(&line) > 0)
    if (line[0] != '#') ++entries;
  texts = new char*[entries > 0 ? entries : 1]();
  numbers = new int32_t[entries > 0 ? entries : 1]();
  list.Seek(0, CDiskFile::kFromBeginning);
  count = 0;
  while (count < entries && list.ReadLine(&line) > 0) {
    if (line[0] == '#') continue;
    const char* blank = std::strchr(line, ' ');
    if (!blank) {
      // The number printed is the entry's index from 0; '#' lines are not counted in it.
      texts[count] = Formatted("!EEK empty description on line: %d\n", count);
      numbers[count] = 0;
    } else {
      numbers[count] = InfoBarNumber(blank + 1);
      // Only the first two blanks split the line: "hit 7 Nice shot" gives 7 and "Nice shot".
      const char* second = std::strchr(blank + 1, ' ');
      texts[count] = second ? Copy(second + 1) : Formatted("!EEK no string on line: %d\n", count);
    }
    ++count;
  }
  list.Close();
  return true;
}

void CInfoBar::Show(int index, int colorCode) {
  HudSurfaces& h = DisplayState.hud;
  COLORREF color = colorCode == 0 ? RGB(0, 255, 0) : colorCode == 1 ? RGB(0, 255, 255) : RGB(255, 0, 0);
  if (h.MessageText) h.MessageText->SetColorKey(color);
  if (index < 0 || index >= count || !texts[index]) return;
  h.MessageShown = 1;
  // 0 stands for nothing shown: a show at the clock's first millisecond takes 1.
  shownAt = timeGetTime();
  if (!shownAt) shownAt = 1;
  if (h.MessageText) static_cast<CDDText*>(h.MessageText)->SetText(texts[index]);
}

void CInfoBar::Update() {
  HudSurfaces& h = DisplayState.hud;
  if (!shownAt) return;
  // The unsigned difference holds when the millisecond clock wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms.
  if (timeGetTime() - shownAt < kShowMs) {
    h.MessageShown = 1;
    if (h.MessageBorder && h.MessageText) {
      h.MessageBorder->Draw();
      h.MessageText->Draw();
    }
    return;
  }
  h.MessageShown = 0;
  shownAt = 0;
}

int32_t CInfoBar::GetNumber(int index) const { return index >= 0 && index < count ? numbers[index] : 0; }

// The text stays owned by the bar, so the pointer is good only until the next Load or Destroy.
const char* CInfoBar::GetText(int index) const { return index >= 0 && index < count ? texts[index] : nullptr; }

// Leaves the empty state behind, so that Load and the destructor can both call it, even twice in a
// row.
void CInfoBar::Destroy() {
  for (int i = 0; i < count; ++i) delete[] texts[i];
  delete[] texts;
  delete[] numbers;
  texts = nullptr;
  numbers = nullptr;
  count = 0;
  shownAt = 0;
}
