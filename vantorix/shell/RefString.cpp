// Strings of their own never share a block: copying copies the text, so a block's
// count is 1, or -1 for the shared empty string.
#include "shell/RefString.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "host/crt.h"
#include "host/winbase.h"

namespace {

// Laid out like an allocated block, header directly before text, so an empty string can be read
// through Header() like any other.
struct EmptyBlock {
  RefStringHeader header;
  char text[4];
};
// The count of -1 keeps FreeBlock from deleting this static block, and capacity 0 sends any text
// of one character or more to a new block.
EmptyBlock g_emptyBlock = {{-1, 0, 0}, {0, 0, 0, 0}};

char* EmptyText() { return g_emptyBlock.text; }

int TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
const CRefString& GetEmptyString() {
  static const CRefString empty;
  return empty;
}

CRefString::CRefString() : text_(EmptyText()) {}

CRefString::CRefString(const CRefString& other) : text_(EmptyText()) {
  AssignCopy(other.text_, other.GetLength());
}

// Takes over the block without allocating; the source is left as a valid empty string.
CRefString::CRefString(CRefString&& other) noexcept : text_(other.text_) { other.text_ = EmptyText(); }

CRefString::CRefString(const char* text) : text_(EmptyText()) {
  // Null would also pass the IS_INTRESOURCE test, which takes a pointer with only its low 16 bits
  // in use for a string id, so it is handled first.
  if (!text) return;
  if (IS_INTRESOURCE(text)) {
    LoadString(LOWORD(text));
    return;
  }
  AssignCopy(text, TextLength(text));
}

CRefString::CRefString(int stringId) : text_(EmptyText()) { LoadString(static_cast<UINT>(stringId)); }

CRefString::~CRefString() { FreeBlock(Header()); }

// Points back to the shared block after freeing, so a later destructor run finds nothing to free.
void DestroyRefString(CRefString* s) {
  CRefString::FreeBlock(s->Header());
  s->text_ = EmptyText();
}

bool CRefString::IsSharedEmpty() const { return text_ == EmptyText(); }

void CRefString::FreeBlock(RefStringHeader* header) {
  if (header == &g_emptyBlock.header || header->refs == -1) return;
  if (--header->refs <= 0) ::operator delete(header);
}

// Replaces text_ without freeing the old block: callers release it first or keep its header to
// free later. One extra byte holds the terminator, so length 10 takes the header plus 11 bytes.
void CRefString::AllocBuffer(int length) {
  if (length <= 0) {
    text_ = EmptyText();
    return;
  }
  auto* header = static_cast<RefStringHeader*>(::operator new(sizeof(RefStringHeader) + length + 1));
  header->refs = 1;
  header->length = length;
  header->capacity = length;
  text_ = reinterpret_cast<char*>(header + 1);
  text_[length] = 0;
}

void CRefString::Release() {
  FreeBlock(Header());
  text_ = EmptyText();
}

void CRefString::Empty() {
  if (IsSharedEmpty()) return;
  Release();
}

void CRefString::CopyBeforeWrite() {
  if (Header()->refs <= 1) return;
  RefStringHeader* old = Header();
  AllocBuffer(old->length);
  std::memcpy(text_, reinterpret_cast<char*>(old + 1), old->length);
  FreeBlock(old);
}

// The old text is lost when a new block is needed; GetBuffer is the one that carries it over.
void CRefString::AllocBeforeWrite(int length) {
  if (Header()->refs > 1 || length > Header()->capacity) {
    Release();
    AllocBuffer(length);
  }
}

void CRefString::AssignCopy(const char* text, int length) {
  if (length <= 0) {
    Empty();
    return;
  }
  // An unshared block that is large enough is reused: 4 characters stored in a block of 10 set
  // length to 4 and leave capacity at 10. memmove allows for text from this same block.
  if (Header()->refs == 1 && length <= Header()->capacity) {
    std::memmove(text_, text, length);
  } else {
    // The text may lie in the block being replaced: copy before freeing.
    RefStringHeader* old = Header();
    AllocBuffer(length);
    std::memcpy(text_, text, length);
    FreeBlock(old);
  }
  Header()->length = length;
  text_[length] = 0;
}

void CRefString::Assign(const CRefString& other) {
  if (&other == this) return;
  AssignCopy(other.text_, other.GetLength());
}

CRefString& CRefString::operator=(const CRefString& other) {
  Assign(other);
  return *this;
}

CRefString& CRefString::operator=(CRefString&& other) noexcept {
  if (&other != this) {
    FreeBlock(Header());
    text_ = other.text_;
    other.text_ = EmptyText();
  }
  return *this;
}

CRefString& CRefString::operator=(const char* text) {
  if (text && IS_INTRESOURCE(text)) {
    LoadString(LOWORD(text));
  } else {
    AssignCopy(text, TextLength(text));
  }
  return *this;
}

// Leaves the old block alone, since a or b may point into it; the caller frees it afterwards.
void CRefString::ConcatCopy(const char* a, int aLength, const char* b, int bLength) {
  int length = aLength + bLength;
  AllocBuffer(length);
  if (length == 0) return;
  std::memcpy(text_, a, aLength);
  std::memcpy(text_ + aLength, b, bLength);
}

void CRefString::ConcatInPlace(const char* text, int length) {
  if (length <= 0) return;
  RefStringHeader* header = Header();
  // Blocks are allocated to fit, so "abc" with capacity 3 needs 5 for "de" and moves to a new
  // block. Appending in place needs spare room left by a longer text or by GetBuffer.
  if (header->refs > 1 || header->length + length > header->capacity) {
    RefStringHeader* old = header;
    ConcatCopy(text_, old->length, text, length);
    FreeBlock(old);
  } else {
    std::memmove(text_ + header->length, text, length);
    header->length += length;
    text_[header->length] = 0;
  }
}

CRefString& CRefString::operator+=(const CRefString& other) {
  ConcatInPlace(other.text_, other.GetLength());
  return *this;
}

CRefString& CRefString::operator+=(const char* text) {
  ConcatInPlace(text, TextLength(text));
  return *this;
}

CRefString& CRefString::operator+=(char c) {
  ConcatInPlace(&c, 1);
  return *this;
}

CRefString ConcatStrings(const CRefString& a, const CRefString& b) {
  CRefString r;
  r.ConcatCopy(a.text_, a.GetLength(), b.text_, b.GetLength());
  return r;
}

CRefString ConcatStringText(const CRefString& a, const char* text) {
  CRefString r;
  r.ConcatCopy(a.text_, a.GetLength(), text, TextLength(text));
  return r;
}

CRefString ConcatTextString(const char* text, const CRefString& b) {
  CRefString r;
  r.ConcatCopy(text, TextLength(text), b.text_, b.GetLength());
  return r;
}

CRefString ConcatStringChar(const CRefString& a, char c) {
  CRefString r;
  r.ConcatCopy(a.text_, a.GetLength(), &c, 1);
  return r;
}

CRefString ConcatCharString(char c, const CRefString& b) {
  CRefString r;
  r.ConcatCopy(&c, 1, b.text_, b.GetLength());
  return r;
}

// Makes room for minLength characters and keeps the old text. The stored length does not follow
// what the caller writes, so ReleaseBuffer must come after. With minLength 0 an empty string
// returns the shared block, which must not be written to.
char* CRefString::GetBuffer(int minLength) {
  RefStringHeader* header = Header();
  if (header->refs > 1 || minLength > header->capacity) {
    RefStringHeader* old = header;
    int oldLength = old->length;
    AllocBuffer(minLength);
    std::memcpy(text_, reinterpret_cast<char*>(old + 1), oldLength);
    Header()->length = oldLength;
    text_[oldLength] = 0;
    FreeBlock(old);
  }
  return text_;
}

void CRefString::ReleaseBuffer(int length) {
  CopyBeforeWrite();
  // The shared block must keep length 0 for all the strings that point to it.
  if (IsSharedEmpty()) return;
  RefStringHeader* header = Header();
  // A negative length means measuring up to the terminator, but no further than capacity. A length
  // that is too large is cut to capacity, where the terminator still has its byte.
  if (length < 0) length = static_cast<int>(strnlen(text_, header->capacity));
  if (length > header->capacity) length = header->capacity;
  header->length = length;
  text_[length] = 0;
}

// Characters past the old text are uninitialised until the caller fills them in.
char* CRefString::GetBufferSetLength(int length) {
  GetBuffer(length);
  ReleaseBuffer(length);
  return text_;
}

// Moves the text to a block of exact size; with length 0 AllocBuffer picks the shared empty block.
void CRefString::FreeExtra() {
  RefStringHeader* old = Header();
  if (old->refs == -1 || old->length == old->capacity) return;
  AllocBuffer(old->length);
  if (old->length > 0) std::memcpy(text_, reinterpret_cast<char*>(old + 1), old->length);
  FreeBlock(old);
}

bool CRefString::LoadString(UINT id) {
  // Grow while the text fills the whole buffer: it may have been cut.
  for (int size = 256;; size += 256) {
    char* buffer = GetBuffer(size - 1);
    int n = ::LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
    // LoadStringA cuts at size - 1 characters: 255 returned for a buffer of 256 may be a cut text,
    // so 512 is tried next, while 254 is whole.
    if (size - n > 1) {
      ReleaseBuffer(n);
      if (n == 0) Empty();
      return n > 0;
    }
  }
}

void CRefString::FormatV(const char* format, va_list args) {
  if (!format) {
    Empty();
    return;
  }
  // Sized from the result itself, and built apart: the format or an argument may
  // be this string's own text.
  va_list count;
  // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
  // writing call.
  va_copy(count, args);
  int n = std::vsnprintf(nullptr, 0, format, count);
  va_end(count);
  CRefString result;
  // A length of 0 or a negative error result leaves the string empty.
  if (n > 0) {
    result.AllocBuffer(n);
    std::vsnprintf(result.text_, static_cast<size_t>(n) + 1, format, args);
  }
  *this = std::move(result);
}

void CRefString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CRefString::FormatId(UINT formatId, ...) {
  CRefString format(static_cast<int>(formatId));
  va_list args;
  va_start(args, formatId);
  FormatV(format, args);
  va_end(args);
}

// "data", "team" and "dat" give data\team.dat; without a folder the backslash goes too. The dot
// stays even when the extension is empty.
CRefString FormatFileName(const char* folder, const char* name, const char* extension) {
  CRefString path;
  if (!name) name = "";
  if (!extension) extension = "";
  if (folder && *folder) {
    path.Format("%s\\%s.%s", folder, name, extension);
  } else {
    path.Format("%s.%s", name, extension);
  }
  return path;
}

// Cuts the caller's buffer in place at the last dot: "team.v2.txt" becomes "team.v2".
char* StripExtension(char* text) {
  if (!text) return text;
  unsigned char* dot = _mbsrchr(reinterpret_cast<unsigned char*>(text), '.');
  if (dot) *dot = 0;
  return text;
}
