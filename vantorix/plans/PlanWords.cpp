/*
 * Converts compiled plans between arrays of 32-bit words in memory and little-endian files that
 * hold a word count followed by the words. Writing first walks the top-level elements to find
 * where the plan ends, then puts the finished file in place of the old one. Reading treats the
 * stored count as a wish and keeps as many whole words as the file delivers, reporting a shortfall
 * but still returning those words.
 */
#include "plans/PlanWords.h"

#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/LittleEndian.h"
#include "shell/RefString.h"

namespace {

constexpr size_t kNoEnd = static_cast<size_t>(-1);
constexpr int kMaxNesting = 256;

void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The index after the element at pos, or kNoEnd when it runs past the words.
size_t ElementEnd(const uint32_t* words, size_t count, size_t pos, int depth) {
  // The depth limit bounds the recursion on damaged input; passing it counts as running off the
  // end.
  if (pos >= count || depth > kMaxNesting) return kNoEnd;
  uint32_t first = words[pos];
  // A string has no length word and ends at its first zero word: {PLAN_STRING, 65, 0} from index 0
  // ends at 3.
  if (first == PLAN_STRING) {
    for (size_t i = pos + 1; i < count; ++i)
      if (words[i] == 0) return i + 1;
    return kNoEnd;
  }
  if (first != PLAN_INSTRUCTION) return pos + 1;
  if (pos + 1 >= count) return kNoEnd;
  if (words[pos + 1] == END_PLAN) return pos + 2;
  if (pos + 2 >= count) return kNoEnd;
  // The arguments follow marker, opcode and count word, and may be instructions themselves. One
  // literal argument at pos 0 starts at 3 and gives 4.
  int args = ArgumentCount(words[pos + 2]);
  size_t at = pos + 3;
  for (int i = 0; i < args; ++i) {
    at = ElementEnd(words, count, at, depth + 1);
    if (at == kNoEnd) return kNoEnd;
  }
  return at;
}

}  // namespace

size_t PlanWordsToWrite(const uint32_t* words, size_t count) {
  size_t pos = 0;
  while (pos < count) {
    // Words that don't follow the layout are all kept, so nothing is cut on a guess.
    if (words[pos] != PLAN_INSTRUCTION) return count;
    if (pos + 1 < count && words[pos + 1] == END_PLAN) return pos + 2;
    pos = ElementEnd(words, count, pos, 0);
    if (pos == kNoEnd) return count;
  }
  return count;
}

bool WritePlanWordsFile(const std::string& path, const uint32_t* words, size_t count) {
  size_t n = PlanWordsToWrite(words, count);
  std::vector<unsigned char> bytes(4 + 4 * n);
  PutLE32(bytes.data(), static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) PutLE32(bytes.data() + 4 + 4 * i, words[i]);
  // The old plan stays until the new one is whole.
  auto write = [](CDiskFile& file, const void* data) {
    const auto& all = *static_cast<const std::vector<unsigned char>*>(data);
    return file.Write(all.data(), static_cast<unsigned>(all.size())) == static_cast<int>(all.size());
  };
  return ReplaceFile(path.c_str(), write, &bytes) == ReplaceResult::kReplaced;
}

PlanWords LoadBinaryPlanFile(const std::string& path, const char* name) {
  CDiskFile file;
  if (!file.Open(path.c_str(), CDiskFile::kRead)) {
    AppPrintf(&theApp, "Binary Plan %s could not be opened!", name);
    return {};
  }
  PlanWords words;
  bool haveBuffer = false;
  unsigned char head[4];
  if (file.Read(head, 4) != 4) {
    AppPrintf(&theApp, "Misread binary plan");
  } else {
    int32_t n = static_cast<int32_t>(Le32(head));
    long length = file.Length();
    // The division drops a trailing part of a word: 15 bytes leave 11 after the count, so 2 words.
    long available = length > 4 ? (length - 4) / 4 : 0;
    if (n <= 0) {
      AppPrintf(&theApp, "Misread binary plan");
    } else {
      // Never trust the count for the allocation: a short file gets what it holds.
      long want = n < available ? n : available;
      std::vector<unsigned char> bytes(static_cast<size_t>(want) * 4);
      int got = want > 0 ? file.Read(bytes.data(), static_cast<unsigned>(bytes.size())) : 0;
      if (got < 0) got = 0;
      size_t read = static_cast<size_t>(got) / 4;
      words.resize(read);
      for (size_t i = 0; i < read; ++i) words[i] = Le32(bytes.data() + 4 * i);
      // Set even when no word was read, so the last report covers only a bad count or header.
      haveBuffer = true;
      if (read < static_cast<size_t>(n)) AppPrintf(&theApp, "Misread binary plan");
    }
  }
  file.Close();
  if (!haveBuffer) AppPrintf(&theApp, "Inability to read plan %s", name);
  return words;
}

PlanWords LoadBinaryPlan(const char* name) {
  CRefString path = FormatFileName(theApp.plansFolder, name, "pbn");
  return LoadBinaryPlanFile(static_cast<const char*>(path), name);
}
