// The game's text string: one pointer to zero-terminated characters, preceded in
// the same heap block by a header of reference count, length and capacity. Every
// string of its own has count 1; the one shared empty string (count -1) stands for
// "no text" and is never freed.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "host/winuser.h"  // LoadString names the member as it names the call
#include "host/wintypes.h"

struct RefStringHeader {
  int32_t refs;
  int32_t length;
  int32_t capacity;
};

class CRefString {
 public:
  CRefString();
  CRefString(const CRefString& other);
  CRefString(CRefString&& other) noexcept;
  // A value below 0x10000 (MAKEINTRESOURCE) is a string-table id and is loaded.
  CRefString(const char* text);
  explicit CRefString(int stringId);
  ~CRefString();

  CRefString& operator=(const CRefString& other);
  CRefString& operator=(CRefString&& other) noexcept;
  CRefString& operator=(const char* text);
  CRefString& operator+=(const CRefString& other);
  CRefString& operator+=(const char* text);
  CRefString& operator+=(char c);

  void Assign(const CRefString& other);
  void AssignCopy(const char* text, int length);
  void ConcatInPlace(const char* text, int length);

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatId(UINT formatId, ...);
  void FormatV(const char* format, va_list args);

  char* GetBuffer(int minLength);
  void ReleaseBuffer(int length = -1);
  char* GetBufferSetLength(int length);
  void FreeExtra();
  void Release();
  void Empty();
  bool LoadString(UINT id);

  const char* c_str() const { return text_; }
  operator const char*() const { return text_; }
  int GetLength() const { return Header()->length; }
  bool IsEmpty() const { return Header()->length == 0; }
  int Capacity() const { return Header()->capacity; }
  int Refs() const { return Header()->refs; }
  bool IsSharedEmpty() const;

  friend CRefString ConcatStrings(const CRefString& a, const CRefString& b);
  friend CRefString ConcatStringText(const CRefString& a, const char* text);
  friend CRefString ConcatTextString(const char* text, const CRefString& b);
  friend CRefString ConcatStringChar(const CRefString& a, char c);
  friend CRefString ConcatCharString(char c, const CRefString& b);
  friend void DestroyRefString(CRefString* s);

 private:
  RefStringHeader* Header() const { return reinterpret_cast<RefStringHeader*>(text_) - 1; }
  void AllocBuffer(int length);
  void ConcatCopy(const char* a, int aLength, const char* b, int bLength);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int length);
  static void FreeBlock(RefStringHeader* header);

  char* text_;
};

// The location of the shared empty string.
const CRefString& GetEmptyString();

CRefString ConcatStrings(const CRefString& a, const CRefString& b);
CRefString ConcatStringText(const CRefString& a, const char* text);
CRefString ConcatTextString(const char* text, const CRefString& b);
CRefString ConcatStringChar(const CRefString& a, char c);
CRefString ConcatCharString(char c, const CRefString& b);
inline CRefString operator+(const CRefString& a, const CRefString& b) { return ConcatStrings(a, b); }
inline CRefString operator+(const CRefString& a, const char* text) { return ConcatStringText(a, text); }
inline CRefString operator+(const char* text, const CRefString& b) { return ConcatTextString(text, b); }
inline CRefString operator+(const CRefString& a, char c) { return ConcatStringChar(a, c); }
inline CRefString operator+(char c, const CRefString& b) { return ConcatCharString(c, b); }

// The same destruction, for unwinding paths that end a string's life by hand.
void DestroyRefString(CRefString* s);

// "folder\name.ext", or "name.ext" when the folder is null or empty.
CRefString FormatFileName(const char* folder, const char* name, const char* extension);

// Cuts the text at its last '.', when it has one, and returns it.
char* StripExtension(char* text);
