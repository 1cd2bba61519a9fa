// The heads-up display's one-line message box: texts from "infobtxt.lst", shown in
// green, cyan or red for 4,000 ms.
#pragma once

#include <cstdint>

class CInfoBar {
 public:
  static constexpr uint32_t kShowMs = 4000;
  CInfoBar() = default;
  ~CInfoBar();
  CInfoBar(const CInfoBar&) = delete;
  CInfoBar& operator=(const CInfoBar&) = delete;

  // The file from the data folder; one that cannot be opened ends the program.
  bool Load(const char* file);
  void Show(int index, int colorCode);
  void Update();
  // 0 outside the entries.
  int32_t GetNumber(int index) const;
  const char* GetText(int index) const;
  void Destroy();

  char** texts = nullptr;
  int32_t* numbers = nullptr;
  int16_t count = 0;
  uint32_t shownAt = 0;
};
extern CInfoBar* theInfoBar;

// The decimal value at the start of the text: leading blanks and a sign allowed,
// stopping at the first non-digit, 0 without digits, held to the 32-bit range.
int32_t InfoBarNumber(const char* text);
