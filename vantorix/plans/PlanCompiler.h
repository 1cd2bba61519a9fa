// The plan compiler: plan source text (".txt" in "Data\Plans\") to plan words, the
// compiled plan file, and the identifier symbol table built from the identifier files.
// Failures are thrown as plain texts (std::string).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "plans/PlanWords.h"
class CDiskFile;

struct PlanSymbol {
  char name[36];
  int32_t value;
};

struct PlanKeyword {
  char name[32];
  uint32_t marker;
  uint32_t opcode;
};

class PlanCompiler {
 public:
  static constexpr int kTextSize = 60000;  // at most 59,998 characters and a 0
  static constexpr int kMaxText = kTextSize - 2;
  static constexpr int kWordSize = 30000;
  static constexpr int kNameSize = 32;  // names of up to 31 characters
  static constexpr int kMaxBehaviors = 60;
  static constexpr int kMaxLocalReals = 60;
  static constexpr int kMaxInteractors = 150;
  static constexpr int kMaxKeywords = 180;
  static constexpr int kMaxSpecials = 80;
  static constexpr int kMaxSymbols = 2100;
  static constexpr int kMessageRows = kMaxBehaviors + 1;  // row 0, then one per behaviour
  static constexpr int kMessagesPerRow = 20;
  static constexpr int kTokenMax = 39;
  // A string token holds its quotes around up to 40 characters, so that an overlong
  // string reaches the string check; its buffer is larger.
  static constexpr int kStringTokenMax = 63;
  static constexpr int kTokenBuffer = kStringTokenMax + 1;

  PlanCompiler();
  ~PlanCompiler();
  PlanCompiler(const PlanCompiler&) = delete;
  PlanCompiler& operator=(const PlanCompiler&) = delete;

  void LoadIDFiles();
  bool LoadTextPlan(int16_t owner, const char* name);
  bool ReadText(CDiskFile& file);
  // Loads text given in memory, as ReadText does from a file.
  bool SetText(const char* text, size_t length);
  bool Compile();
  void WriteBinaryPlan(const char* name);
  PlanSymbol FindSymbol(const char* name) const;
  bool CollectDeclarations();

  // The tokenizer: the next token into `token` (kTokenBuffer characters: at most 39
  // characters, 63 for a string, and a 0);
  // false when the text holds no further token.
  bool NextToken(char* token);
  // Adds a name with the running number of the file being read.
  void AddSymbol(const char* name);

  // Results.
  const uint32_t* Words() const { return words.get(); }
  int WordCount() const { return wordCount; }
  PlanWords CompiledWords() const { return PlanWords(words.get(), words.get() + wordCount); }
  int16_t OwnerIndex() const { return ownerIndex; }
  int BehaviorCount() const { return CountNames(behaviorNames.get(), kMaxBehaviors); }
  const char* BehaviorName(int i) const { return behaviorNames[i]; }
  int LocalRealCount() const { return CountNames(localRealNames.get(), kMaxLocalReals); }
  const char* LocalRealName(int i) const { return localRealNames[i]; }
  int InteractorCount() const { return CountNames(interactorNames.get(), kMaxInteractors); }
  const char* InteractorName(int i) const { return interactorNames[i]; }
  const char* MessageName(int row, int i) const { return messageNames[row][i]; }
  int SymbolCount() const { return symbolCount; }
  const PlanSymbol& Symbol(int i) const { return symbols[i]; }
  int Position() const { return position; }

 private:
  using Name = char[kNameSize];

  static int CountNames(const Name* names, int max);
  static int FindName(const Name* names, int max, const char* name);
  void ClearNameTables();
  void SkipLine();
  void SkipPastBrace();
  bool AtCommentStart() const;
  bool CompileToken();
  bool Emit(uint32_t word);
  bool EmitString(const char* token);
  void LoadIDFile(const char* path, int kind);
  void StoreName(Name& slot, const char* name, const char* what);

  int16_t ownerIndex = 0;
  int textLength = 0;
  int position = 0;
  int wordCount = 0;
  std::unique_ptr<char[]> text;
  std::unique_ptr<uint32_t[]> words;
  std::unique_ptr<Name[]> behaviorNames;
  std::unique_ptr<Name[]> localRealNames;
  std::unique_ptr<Name[]> interactorNames;
  std::unique_ptr<Name[][kMessagesPerRow]> messageNames;
  int messageCounts[kMessageRows] = {};
  PlanKeyword keywords[kMaxKeywords + 1];
  PlanSymbol specials[kMaxSpecials + 1];
  std::unique_ptr<PlanSymbol[]> symbols;
  int symbolCount = 0;
  int runningNumber = 0;

  // Position counters: tokens since the last DECLARE_BEHAVIOR, CHANGE_TO_BEHAVIOR,
  // CHANGE_OF_PLAN, SET_INTERACTOR_PARAM and DECLARE_LOCAL_REALS.
  int16_t C_BEH = 100, C_CHB = 100, C_COP = 100, C_SIP = 100, C_DLR = 100;
  char changeOfPlanName[kTokenBuffer] = {};
};

// Reads a number token: hexadecimal after "0x", a real (as the bit pattern of a
// 32-bit float) when it holds a point, the integer between underscores in "_n_",
// else a decimal integer. False when the token holds other characters.
bool ParsePlanNumber(const char* token, uint32_t* value);

// Reads one line of a stream up to LF, CR or the end (a byte 0xFF ends it too) into
// buffer (at most size - 1 characters and a 0); the length, or -1 at the end.
int ReadTextLine(FILE* stream, char* buffer, int size = 256);
